// Switches of the start-up that the two-time-level momentum routines read: the Coriolis-curvature
// switch, the cell-type and boundary-list counts of the face set-up and the length of the wave
// start-up ramp. Their owners declare them in headers of their own; each is declared here only
// while its owner's header is absent, so no name is ever declared twice.
#pragma once

#include "common/types.hpp"

#if __has_include("state/var_startup_a.hpp")
#include "state/var_startup_a.hpp"
#else
namespace kova {
inline b32 MOMSRCLOG;  // true: a Coriolis parameter or a metric term is not zero [switch]
}  // namespace kova
#endif

#if __has_include("state/var_startup_b.hpp")
#include "state/var_startup_b.hpp"
#else
namespace kova {
inline i32 BCEXTRAN = 0;  // 1 when some water cell has type 1 to 4 (open on two sides only) [-]
inline i32 NBCLIST = 0;   // entries of the boundary-cell list LBCFLAG, LBCFLAGU, LBCFLAGV [-]
}  // namespace kova
#endif

#if __has_include("state/var_internal.hpp")
#include "state/var_internal.hpp"
#else
namespace kova {
inline i32 WAVECOUNT = 0;  // steps of the cosine start-up ramp of the wave terms [-]
}  // namespace kova
#endif
