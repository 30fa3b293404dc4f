// Scalars of the turbulence closure that no other part of the state declares: the time-level
// weight the two-time-level closure clears for the sediment and toxics routines.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 WSEDPAR1 = 0;  // time-level weight of the three-time-level closure; 0 on two levels [-]

}  // namespace kova
