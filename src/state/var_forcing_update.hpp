// Scalars of the forcing updates of the time loops: the seven shellfish-larvae behaviour
// parameters at the current time, and the flag of the one-time scaling of the constant
// source flows. Zero until the updates run.
#pragma once

#include "common/types.hpp"

// The larvae series pointer and the boundary-cell count come from the start-up's headers.
#include "state/var_startup_a.hpp"
#include "state/var_startup_b.hpp"

namespace kova {

// ---- Shellfish-larvae behaviour series (SFBSER.INP) at the current time.
inline f32 SFLPAR3 = 0;     // first value column [series unit]
inline f32 CSERPAR268 = 0;  // second value column [series unit]
inline f32 CSERPAR264 = 0;  // third value column [series unit]
inline f32 SFLPAR1 = 0;     // fourth value column [series unit]
inline f32 SFLPAR2 = 0;     // fifth value column [series unit]
inline f32 CSERPAR64 = 0;   // sixth value column [series unit]
inline f32 CSERPAR58 = 0;   // seventh value column [series unit]

// ---- Volume sources.
inline i32 QSIJBALSCALED =
    0;  // 1 once the constant source flows QSIJBAL hold the factor QSIJAUX [-]

}  // namespace kova
