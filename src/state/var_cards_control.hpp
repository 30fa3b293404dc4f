// Settings of the run-control, grid, forcing and open-boundary cards of KOVA.INP (C1 to
// C23) that the pre-scan does not read, the settings the reader derives from them, and
// the constants it sets on entry. Zero (false) until the control-file reader runs; the
// values marked "read and echoed only" are kept for the echo and the restart of a card.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- Constants set by the control-file reader on entry.
inline f32 PI = 0;     // 3.1415927 [-]
inline f32 GRAV = 0;   // gravity acceleration, 9.81 [m/s2]
inline f32 TWOPI = 0;  // PI + PI [-]

// ---- Card C1A (time-stepping loop).
inline i32 C1AV1 = 0;  // read and echoed only [as read]
inline i32 C1AV2 = 0;  // read and echoed only [as read]
inline i32 C1AV3 = 0;  // read and echoed only [as read]
inline i32 TIMELOOPOPT =
    0;  // 0 three-time-level loop; > 0 two-time-level loop, 2 implicit terms [code]
inline i32 BEDINITOPT = 0;  // bed initialisation switch (tested == 0) [switch]

// ---- Card C2 (restart, diagnostics, balances).
inline i32 RESTARTINMODE = 0;   // 0 cold start; 1 or -1, 2, 10 restart readers [code]
inline i32 RESTARTOUTMODE = 0;  // > 0 restart every so many reference periods; -1, -11, -2 [code]
inline i32 RESIDOPT3 = 0;       // 1: residual (mean mass transport) output [switch]
inline i32 AVBOPT = 0;          // > 0 selects a branch of the vertical-mixing routines [code]
inline i32 PUVOPT = 0;          // 1 selects a branch of the external-mode routines [code]
inline i32 NEGDEPOPT = 0;       // >= 1 negative-depth handling [switch]
inline i32 RUNDIAGOPT =
    0;  // diagnostics; a negative value turns them on and is stored as 0 [switch]
inline i32 BALANCESWITCH = 0;  // >= 1 mass, volume and energy balances [switch]
inline i32 SHOWSW = 0;         // > 0 console value display every step [switch]

// ---- Card C3 (external-mode solver).
inline f32 RELAXFAC = 0;     // relaxation factor of the relaxation iteration [-]
inline f32 RSQ_TOL = 0;      // convergence tolerance of the external-mode solvers [-]
inline i32 SOLVERMAXIT = 0;  // iteration limit of the same solvers [count]
inline i32 SOLVERTYPE = 0;   // solver variant: 0, 9, 99 or 9999 [code]
inline f32 C3V5 = 0;         // read and echoed only [as read]
inline f32 C3V6 = 0;         // read and echoed only [as read]
inline i32 C3V7 = 0;         // steps at the fixed step before dynamic stepping, at least 1 [count]
inline i32 C3V8 = 0;         // read and echoed only [as read]
inline i32 C3V9 = 0;         // read and echoed only [as read]
inline i32 PUV9OPT = 0;      // option of the wetting-and-drying external-mode solvers [code]
inline f32 C3V11 = 0;        // read and echoed only [as read]

// ---- Card C8 (time base).
inline f32 TIMEUNITSEC = 0;  // seconds per time unit of the run [s]
inline f32 STARTTIME = 0;    // start time of the run [time units]
inline f32 REFPERIOD = 0;    // length of the reference period [s]
inline f32 IC8V4 = 0;        // working value of the explicit momentum routines [as read]
inline i32 C8OPT5 = 0;       // 1 changes the main program [switch]
inline i32 C8OPT6 = 0;       // non-zero selects a branch of the explicit momentum routines [switch]
inline i32 CFLOPT = 0;       // > 0 Courant-number diagnostic [switch]
inline i32 CFLOPT2 = 0;      // option of that diagnostic [code]
inline f32 DTSAFETY = 0;     // safety factor of the dynamic step; > 0 turns it on [-]
inline f32 DHDT_LIMIT_FLAG = 0;  // > 0 depth-change limit of the dynamic step, and its size [m]

// ---- Settings derived from cards C2 to C8.
inline b32 IDEBUG;         // diagnostics on (card C2 value 8 negative) [switch]
inline i32 WETDRYNEG = 0;  // 1 when card C5 gave WETDRY negative [switch]
inline i32 ICM_LINK = 0;   // 1: CE-QUAL-ICM linkage (WASP_OPTION 99) [switch]
inline i32 RCA_LINK = 0;   // 1: RCA linkage (WASP_OPTION 10) [switch]
inline i32 WAVEFIRST = 0;  // first-call flag of the wave routines [switch]
inline i32 HIADVFLAG = 0;  // 1: some group of card C6 uses an advection scheme above 3 [switch]
inline i32 ANYTRAN = 0;    // 1: some constituent group 1 to 8 is transported [switch]
inline i32 DYNSTEP_FLAG =
    0;  // 1: dynamic time step (DTSAFETY > 0 with the two-time-level loop) [switch]

// ---- Card C11 (cell size, grid-file scales and offsets, wet/dry depths).
inline f32 CELLDX0 = 0;      // default cell size in x [m]
inline f32 CELLDY0 = 0;      // default cell size in y [m]
inline f32 DXYSCALE = 0;     // scale of the default and DXDY.INP cell sizes [-]
inline i32 MODDXDYSW = 0;    // > 0 reads the cell-size multipliers MODDXDY.INP [switch]
inline f32 INITC11V3 = 0;    // default roughness, and offset of the DXDY.INP roughness [m]
inline f32 ROUGHSCALE = 0;   // scale of the DXDY.INP roughness [-]
inline f32 HMINDEPTH = 0;    // lowest initial depth from DXDY.INP [m]
inline f32 DEPTHOFFSET = 0;  // offset of the scaled DXDY.INP depths [m]
inline f32 DEPTHSCALE = 0;   // scale of the DXDY.INP depths [-]
inline f32 HDRYMIN = 0;      // depth at or below which a cell is dry [m]
inline f32 HWETMIN = 0;      // depth a dry cell must exceed to be wet again [m]
inline f32 BELVOFFSET = 0;   // offset of the scaled DXDY.INP bottom elevations [m]
inline f32 BELVSCALE = 0;    // scale of the DXDY.INP bottom elevations [-]

// ---- Cards C11A, C11B (momentum options, corner cells).
inline i32 C11AV1 = 0;    // > 0 replaces MOMFLAG2 [switch]
inline f32 C11APAR2 = 0;  // parameter of the added momentum terms [as read]
inline f32 C11APAR3 = 0;  // as C11APAR2 [as read]
inline f32 C11APAR4 = 0;  // as C11APAR2 [as read]
inline f32 C11AV5 = 0;    // read and echoed only [as read]
inline f32 C11AV6 = 0;    // read and echoed only [as read]
inline f32 C11AV7 = 0;    // read and echoed only [as read]
inline f32 C11APAR8 = 0;  // as C11APAR2 [as read]
inline f32 C11APAR9 = 0;  // as C11APAR2 [as read]
inline i32 MOMFLAG2 =
    0;  // added momentum terms: 1 after a negative layer count, or C11AV1 [switch]
inline i32 CORNEROPT = 0;  // > 0 boundary-corner cell mask; 2 with diagnostics writes it [code]
inline i32 C11BV2 = 0;     // read and echoed only [as read]
inline f32 IC11BV3 = 0;    // read by the main program [-]

// ---- Card C12 (eddy viscosity and diffusivity).
inline f32 HVISC0 = 0;     // horizontal eddy viscosity parameter [m2/s]
inline f32 HVISCCOEF = 0;  // coefficient of the horizontal momentum diffusion [-]
inline f32 VVISC0 = 0;     // vertical eddy viscosity [m2/s]
inline f32 VDIFF0 = 0;     // vertical eddy diffusivity [m2/s]
inline f32 VVISCMIN = 0;   // lower bound of the vertical eddy viscosity [m2/s]
inline f32 VDIFFMIN = 0;   // lower bound of the vertical eddy diffusivity [m2/s]
inline f32 TBXYC12V7 = 0;  // parameter of the bottom stress [as read]
inline f32 VVISCWT = 0;    // weight of the vertical mixing and bottom stress [-]
inline f32 WALLRDIV = 0;   // divisor of the side-wall roughness [-]

// ---- Card C12A (turbulence routines, boundary weight).
inline i32 AVBOPT2 = 0;     // vertical-mixing option [code]
inline i32 AVBOPT3 = 0;     // vertical-mixing option [code]
inline i32 AVBOPT4 = 0;     // vertical-mixing option [code]
inline i32 QVARRAYOPT = 0;  // 2 writes the array snapshot file [code]
inline i32 ITURBOPT2 = 0;   // turbulence-closure option [code]
inline i32 IC12A7 = 0;      // tested once by the main program [as read]
inline i32 C12AV8 = 0;      // read and echoed only [as read]
inline f32 BCWEIGHT = 0;    // weight of the boundary set-up, clamped to 0 .. 1 [-]

// ---- Card C13 (turbulence closure).
inline f32 SEDC13V1 = 0;  // constant of the sediment routines [as read]
inline f32 QQCONST = 0;   // closure constant [-]
inline f32 IC13V3 = 0;    // read by the initialisation [as read]
inline f32 QQPAR4 = 0;    // closure parameter [-]
inline f32 C13V5 = 0;     // read and echoed only [as read]
inline f32 QQPAR6 = 0;    // closure parameter [-]
inline f32 QQPAR7 = 0;    // closure parameter [-]
inline f32 QQPAR8 = 0;    // read by the main program [as read]
inline f32 QQPAR9 = 0;    // closure parameter [-]
inline f32 QQMIN = 0;     // lower bound of the turbulence intensity [m2/s2]
inline f32 QQLMIN = 0;    // lower bound of the turbulence length scale term [m3/s2]
inline f32 QQPAR12 = 0;   // closure parameter [-]

// ---- Cards C14A, C14B (waves; read only under the wave options, not echoed).
inline i32 WAVEFLAG =
    0;  // wave flag of the bottom-stress and wave routines, 0 at every run [switch]
inline f64 WAVEC14A1 = 0;   // wave bottom roughness height, default 2.5E-5 as a REAL*4 [m]
inline i32 C14AV2 = 0;      // non-zero: wave-cell file with the wind-wave model [switch]
inline i32 WAVEV1 = 0;      // option of the radiation-stress routines [code]
inline i32 WAVEV2 = 0;      // option of the radiation-stress routines [code]
inline f32 WAVEC14B3 = 0;   // parameter of the radiation stress and wave bed shear [as read]
inline f32 WAVEC14B4 = 0;   // wave-induced horizontal mixing [as read]
inline f32 WAVEC14B5 = 0;   // wave-induced horizontal mixing [as read]
inline i32 WAVESXYOPT = 0;  // > 0 adds the wave term to the layer velocities [switch]

// ---- Card C16 (open boundaries), besides the pre-scanned counts.
inline i32 NOBCHSER = 0;  // harmonic forcing series (rows of card C17 per constituent) [count]

}  // namespace kova
