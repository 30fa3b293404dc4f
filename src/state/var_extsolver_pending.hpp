// Card and side-file values that the external mode reads and whose readers declare them in
// their own headers. Each group is declared here only while its reader's header is absent, so
// no name is ever declared twice; a group goes once its reader's header is on main.
#pragma once

#include "common/types.hpp"

#if __has_include("state/var_cards_control.hpp")
#include "state/var_cards_control.hpp"
#else
namespace kova {
inline f32 PI = 0;            // 3.1415927 [-]
inline f32 GRAV = 0;          // gravity acceleration, 9.81 [m/s2]
inline f32 TWOPI = 0;         // PI + PI [-]
inline i32 PUVOPT = 0;        // 1 prints the continuity check of the external mode
inline i32 NEGDEPOPT = 0;     // >= 1 negative-depth handling; 2 stops the run
inline f32 RELAXFAC = 0;      // squared spectral radius of the relaxation schedule [-]
inline f32 RSQ_TOL = 0;       // convergence tolerance of the external-mode solvers [-]
inline i32 SOLVERMAXIT = 0;   // iteration limit of the same solvers
inline i32 SOLVERTYPE = 0;    // solver variant: 0, 9, 99 or 9999
inline f32 TIMEUNITSEC = 0;   // seconds per time unit of the run [s]
inline f32 STARTTIME = 0;     // start time of the run [time units]
inline b32 IDEBUG;            // diagnostics on
inline i32 WETDRYNEG = 0;     // 1 when card C5 gave WETDRY negative
inline i32 DYNSTEP_FLAG = 0;  // 1: dynamic time step
inline f32 HDRYMIN = 0;       // depth at or below which a cell is dry [m]
inline f32 HWETMIN = 0;       // depth a dry cell must exceed to be wet again [m]
}  // namespace kova
#endif

#if __has_include("state/var_cards_output.hpp")
#include "state/var_cards_output.hpp"
#else
namespace kova {
inline f32 DT = 0;  // time step [s]
}  // namespace kova
#endif

#if __has_include("state/var_side_grid.hpp")
#include "state/var_side_grid.hpp"
#else
namespace kova {
inline i32 GWEXCHOPT =
    0;  // groundwater exchange (gwater.inp value 1): < 0 no limit, 0 limit, > 0 store
inline f32 PUVPAR2 = 0;  // weight of the new level in the subgrid-channel link flows [-]
inline f32 PUVPAR3 = 0;  // largest seepage rate into the groundwater store [m/s]
inline f32 PUVPAR6 = 0;  // storage fraction of the ground [-]
}  // namespace kova
#endif

#if __has_include("state/var_side_forcing.hpp")
#include "state/var_side_forcing.hpp"
#else
namespace kova {
inline f32 PUVPAR1 = 0;  // ASER.INP factor; negative: evaporation computed from the wind [-]
}  // namespace kova
#endif
