// Scalars of the turbulence closure that no other part of the state declares: the time-level
// weight the two-time-level closure clears for the sediment and toxics routines. The length of
// the wave start-up ramp is declared with the layer velocities or the momentum terms; until one
// of their headers is part of the state it is declared here, so no name is declared twice.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 WSEDPAR1 = 0;  // time-level weight of the three-time-level closure; 0 on two levels [-]

}  // namespace kova

#if __has_include("state/var_internal.hpp")
#include "state/var_internal.hpp"
#elif __has_include("state/var_momentum2t.hpp")
#include "state/var_momentum2t.hpp"
#else
namespace kova {
inline i32 WAVECOUNT = 0;  // steps of the cosine start-up ramp of the wave terms [-]
}  // namespace kova
#endif
