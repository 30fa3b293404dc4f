// Scalars of the external-mode step that no other part of the state declares: the step length
// and clock of the time loop, the ramp and buoyancy factors, the bottom-stress weights, the
// solver results and timer, the volume accumulators and the open-boundary clock. Also the names
// by which the external mode knows arrays the registry holds under other names.
#pragma once

#include "common/farray.hpp"
#include "common/types.hpp"
#include "state/var_cards_control.hpp"
#include "state/var_cards_output.hpp"
#include "state/var_global_mod.hpp"
#include "state/var_side_forcing.hpp"
#include "state/var_side_grid.hpp"

namespace kova {

// ---- Step and clock, set by the time loop (and DTSTEP, DTSTEPINV by every stepping routine).
inline i32 N = 0;             // step counter of the run [-]
inline i32 NSTEPSBEFORE = 0;  // base steps taken since the cold start before this run's first
                              // step: the restart snapshot's step count, 0 on a cold start [count]
inline i32 NTIMELEVEL = 0;    // time levels spanned by the current step: 2 or 3 [-]
inline f32 DTDYN = 0;         // length of the current step under dynamic stepping [s]
inline f32 DTSTEP = 0;        // length of the step being advanced [s]
inline f32 DTSTEPINV = 0;     // 1 / DTSTEP [1/s]
inline f64 TIME_SECONDS = 0;  // model time [s]
inline f64 TIMEDAY = 0;       // model time [day]
inline f32 GRAVINV = 0;       // 1 / GRAV, set at start-up [s2/m]
inline f32 RAMPFAC = 0;       // start-up ramp of the explicit momentum terms, 0 to 1 [-]
inline f32 GBUOY = 0;         // GRAV x buoyancy scale, ramped up over the start-up steps [m/s2]

// ---- Bottom-stress weights, set by the bottom-stress update from BSTRESSOPT.
inline f32 PUVPAR5 = 0;  // explicit weight of the bottom stress [-]
inline f32 PUVPAR4 = 0;  // implicit weight of the bottom stress [-]

// ---- Weight of the new level in the two-time-level external step (card C3 value 5; 0.5, the
// trapezoidal step, when the value is 0).
inline f32 EXTWEIGHT = 0.5f;  // weight of the new level in the surface gradient and continuity [-]

// ---- Results of the external mode.
inline f32 RSQ = 0;         // convergence measure of the last solve (solver units) [-]
inline i32 SOLVERITER = 0;  // iterations of the last solve [-]
inline f64 TCONGGRAD =
    0;                    // CPU seconds per thread spent in converged conjugate-gradient solves [s]
inline f32 PUVFACA4 = 0;  // volume accumulator of the wet/dry bookkeeping [m3]
inline f32 PUVFAC44 = 0;  // second volume accumulator of the wet/dry bookkeeping [m3]
inline f64 OBCTIME = 0;   // model time of the open-boundary tides, in double precision [s]

}  // namespace kova
