// The hydrodynamic step: the two-time-level external mode (surface potential, face flows and
// depths with wetting and drying), its elevation-system solvers, the open-boundary elevation
// conditions, the negative-depth stop and the dump files of the elevation system; the
// two-time-level time loop with its field updates, diagnostic files and dynamic time step.
#pragma once

#include <string_view>

#include "common/farray.hpp"
#include "common/types.hpp"

namespace kova {

// ---- External mode of the two-time-level scheme.

// One external-mode step: new P, HP, HU, HV, QXEXT, QYEXT, UEXT, VEXT, face switches and wet
// flags from the explicit terms, stresses, sources and open-boundary forcing of the state.
void CALPUV2C();
// Forgets the work arrays CALPUV2C keeps between calls, so that its next call is the first call
// of a run again (a new model state in the same process).
void calpuv2c_new_run();
// Column integrals BUOYAVG, BUOYINT1, BUOYINT2 of the buoyancy of every water cell.
void CALEBI();
// Diagonally preconditioned conjugate-gradient solve of the elevation system for P; stops the
// run when it does not converge within SOLVERMAXIT iterations.
void CONGRAD();
// Red-black over-relaxation solve of the same system (an alternative to CONGRAD).
void RELAX2T();
// Rows of the open-boundary cells: fixed level or radiation. Arguments: step length (unused),
// half step, reciprocal step, U-face and V-face depth arrays of the caller.
void SETOPENBC(const f32& dtstep, const f32& half, const f32& rdt, const FArray<f32, 1>& hu,
               const FArray<f32, 1>& hv);
// Removes the coupling of each interior neighbour toward a fixed-level open-boundary cell.
void SETOPENBC2();
// Negative-depth check: report blocks, and with NEGDEPOPT = 2 the link table, the dump files and
// the stop. Arguments: start-of-step flows of the type-1 and type-2 links, time-level indicator.
void NEGDEP(const FArray<f32, 1>& qchanoldb, const FArray<f32, 1>& qchanolda, const i32& timelevel);

// ---- Dump files of the elevation system.

// The six-line negative-depth report block of cell l under the title, to the console and then
// to KOVALOG.OUT.
void negdep_report_block(std::string_view title, i32 l);
// EQCOEF.OUT, EQTERM.OUT and CFLMAX.OUT in the output folder, each replacing any earlier one;
// the time-level indicator goes into the two headers.
void write_extmode_dumps(i32 timelevel);

// ---- Two-time-level time loop.

// The time loop of the two-time-level scheme: start-up, steps from the start to the end of the
// run (or to a stop from the keyboard), then the final restart and diagnostic files.
void HDMT2T();
// HDMT2T in its parts, in the order it runs them (tests and benchmarks drive them one by one):
// the start-up before the first step with the loop set-up; one step, false when the run ends
// (at the end test, before the step, or at the keyboard, after it); the part after the loop.
void hdmt2t_startup();
bool hdmt2t_step();
void hdmt2t_after_loop();
// Forgets what the loop and its dynamic step keep from one call to the next (the skip lines
// already shown, the work arrays), so that the next call starts a run afresh.
void hdmt2t_new_run();

// Dynamic time step: DTDYN and NSTEP_INCR from the stability limits of the wet cells, grown by
// at most one base step a call and cut to land on the next reference-period boundary.
void CALSTEPD();
// Forgets the work arrays CALSTEPD keeps between calls.
void calstepd_new_run();

// Field updates of the two-time-level step, each over the water cells.
void boundary_cell_mask();          // BNDCELLMASK from the face weights (corner form)
void previous_level_copies();       // start-up: level 1 := level 0, Courant maxima zeroed
void face_interpolation_startup();  // EXTCOEFA/B and UVELBOT/VVELBOT of both levels
void face_interpolation();          // UVELBOT/VVELBOT := EXTCOEFA/B, then the new EXTCOEFA/B
void bottom_stress_components(bool startup);    // HDMTACC3, HDMTACC1
void slope_stress_ratios();                     // SEDTMPB, SEDTMPC
void turbulence_boundary_values(bool startup);  // bed and surface TURBQ2, bed TURBQ
void rotate_time_levels();                      // transport flows := level 1, level 1 := level 0
void single_layer_velocities();  // KC = 1: layer flows and velocities from QXEXT, QYEXT
void wq_handover_fields();       // HWQSTEP, DEPTHAVGK and the layer flows handed over
void wq_handover_done();         // HWQSTEP0 := HWQSTEP after that transport

// Diagnostic files of the time loops (written only with bit 0 of IDEBUG, by the callers).
void write_zvolbal_record();  // one record appended to ZVOLBAL.OUT
void write_cflmax();          // CFLMAX.OUT afresh: the Courant maxima of every cell and layer
void write_dryloss();         // DRYLOSS.OUT afresh: the drying loss of every cell

}  // namespace kova
