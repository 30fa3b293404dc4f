// Scalars of the two-time-level loop that no other part of the state declares: the time-level
// argument of the called routines, the base steps of the current step, the time-log counter
// and the constants the loop and its dynamic step set for themselves.
#pragma once

#include "common/types.hpp"

namespace kova {

inline i32 TWOLEVEL_ARG = 0;   // 1 in the two-time-level loop, 0 in the three-time-level loop [-]
inline i32 NSTEP_INCR = 0;     // base steps DT taken by the current step [-]
inline i32 NTIMELOGCOUNT = 0;  // steps since the last TIME.LOG line [-]
inline f32 STEPPAR1 = 0;       // 4 / PI, set on entry to the loop [-]
inline f32 DTTIMEUNIT = 0;     // reference period as the limit no cell lowers [s]

}  // namespace kova
