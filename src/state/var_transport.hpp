// Scalars of the constituent transport: the time since the last sediment step that the
// transport driver keeps for the sediment step. The start-up's step constants, component
// timers and boundary-list count that the transport reads come from the start-up's headers.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 SEDSTEPACC = 0;  // transport time since the last sediment step [s]

}  // namespace kova

// The start-up declares these; they are declared here only while its headers are absent, so
// no name is declared twice.
#if __has_include("state/var_startup_a.hpp")
#include "state/var_startup_a.hpp"
#else
namespace kova {
inline i32 KS = 0;          // interior interfaces: KC - 1, and 1 with one layer [-]
inline f32 DTTWICE = 0;     // 2 DT [s]
inline i32 NBALCOUNT = 0;   // steps since the last two-level correction step [-]
inline f64 THEATPRCS = 0;   // CPU seconds per thread in the heat exchange [s]
inline f64 TADVTRANSP = 0;  // CPU seconds per thread in the constituent advection [s]
inline f64 TVERTDFUSN = 0;  // CPU seconds per thread in the constituent vertical diffusion [s]
}  // namespace kova
#endif
#if __has_include("state/var_startup_b.hpp")
#include "state/var_startup_b.hpp"
#else
namespace kova {
inline i32 NBCLIST = 0;  // entries of the boundary-cell list LBCFLAG [-]
}  // namespace kova
#endif
