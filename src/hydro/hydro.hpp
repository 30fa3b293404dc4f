// The hydrodynamic step: the two-time-level external mode (surface potential, face flows and
// depths with wetting and drying), its elevation-system solvers, the open-boundary elevation
// conditions, the negative-depth stop and the dump files of the elevation system; the explicit
// momentum terms, horizontal momentum diffusion and hydrokinetic devices of the two-time-level
// scheme and the subgrid-channel links of its external mode.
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

// ---- Momentum terms of the two-time-level scheme, diffusion, devices, channel links.

// Explicit momentum terms MOMFX, MOMFY of every face and layer, their depth sums EXPTERMC..F and
// drag frequencies EXPTERMA, EXPTERMB for the external mode, and with more than one layer the
// baroclinic interface terms and the interface shear forcing WTEMP, DZAUXLK.
void CALEXP2T();
// Forgets the work arrays CALEXP2T keeps, so that its next call is the first call of a run again.
void calexp2t_new_run();
// Semi-implicit alternative of CALEXP2T: layer predictors SCRLK4, SCRLK3, their depth integrals
// EXPTERMD, EXPTERMC (m3/s) and the interface right-hand sides WTEMP, DZAUXLK.
void CALIMP2T();
// Horizontal eddy viscosity AHCELL and the momentum diffusion terms HDMFLKA..HDMFLKD.
void CALHDMF();
// Device drag coefficients, depth totals MHKDRAGU1..MHKDRAGV2, powers and energy of the run;
// adds the per-layer device corrections to MOMFX, MOMFY. Not to be run on two threads at once.
void MHKPWRDIS();
// Forgets the device lists and the debug file of MHKPWRDIS (a new run in the same process).
void mhkpwrdis_new_run();
// Rotor energy and support energy loss of all devices over the run [MWh].
f64 mhk_rotor_energy();
f64 mhk_support_energy();
// Link terms of one pass of the external mode: conductance, friction factor and coupling CCCHAN
// of each link, added to PSURFBC and FP. Arguments: start-of-step flows of the type-1 and
// type-2 links, out the conducting flag per link, implicit and explicit weight, step length, out
// the number of conducting links.
void SUBCHAN(const FArray<f32, 1>& qchanoldb, const FArray<f32, 1>& qchanolda,
             FArray<i32, 1>& ichanwet, const f32& theta, const f32& thetax, const f32& dtstep,
             i32& nconduct);
// Conjugate-gradient solve of the elevation system with the link couplings CCCHAN; stops the
// run when it does not converge within SOLVERMAXIT iterations.
void CONGRADC();

}  // namespace kova
