// The hydrodynamic step: the two-time-level external mode (surface potential, face flows and
// depths with wetting and drying), its elevation-system solvers, the open-boundary elevation
// conditions, the negative-depth stop and the dump files of the elevation system.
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

// ---- Series at the current time and volume sources and sinks.

// The instant of a step at which a routine reads its series: the end of the step (elevation
// and vegetation series), its middle (concentration and source series of a two-time-level
// step) or its start (those of a three-time-level step).
enum class SeriesInstant { kStepEnd, kStepMiddle, kStepStart };
// Model time [s] of that instant in 64-bit: TIME_SECONDS under the dynamic step, otherwise
// N x DT, (N - 0.5) x DT or (N - 1) x DT after the start time TIMEUNITSEC x STARTTIME.
f64 series_seconds(SeriesInstant at);
// The instant of the concentration and source series for a time-level flag: the middle of
// the step for flag 2, its start for any other flag.
SeriesInstant source_series_instant(i32 timelevel);

// Concentration series of every transported constituent (CSERNOW, WRCONC(0) zeroed), the
// shellfish-larvae behaviour series and the bank-erosion series at the current time; with
// QSERDIAG > 0 and IDEBUG at step 1 also CDIAG.OUT. Argument: time-level flag (2 or 3).
void CALCSER(const i32& timelevel);
// Vegetation series at the current time (VEGSERNOW1..3) and the properties of every class
// that follows one. The argument is not used.
void CALVEGSER(const i32& timelevel);
// Open-boundary elevation series at the current time plus PSERFAC (PSERCELLB, PSERCELLA).
// The argument is not used.
void CALPSER(const i32& timelevel);
// Volume sources and sinks of every cell and layer for this step (QSUMLK, QSUMCELL): flow
// series and source cells, groundwater and seepage, hydraulic structures with their rating
// tables, withdrawal/return pairs, jets and plumes, rain and evaporation. Stops the run with
// the rating-table records when a head lies outside its table. Argument: time-level flag.
void CALQVS(const i32& timelevel);
// The input of the series and sources checked once before the first step: every series the
// run interpolates (enough points, positive time unit, ascending times, covering the run),
// the layers, series numbers, structure types and rating tables of cards C24, C27 to C29,
// C32 and C33, the groundwater series of the cells, and the air pressure of computed
// evaporation. A fault stops the run naming the file or card, row and series. Reads only what
// INPUT has read, so it may run before the run marker "0run" is created.
void CHECK_SERIES_AND_SOURCES();

}  // namespace kova
