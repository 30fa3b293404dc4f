// The water-quality model: its start-up from the control file wq3dwc.inp and the side files it
// names, the driver of every step with its time-varying inputs, and its text and binary
// outputs. The kinetics and the sediment diagenesis are separate sub-models it calls.
#pragma once

#include <cstdint>
#include <string>

#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// Start-up of the water-quality model, once per run before the time loop: clocks, code table,
// the control file and its side files, the time-series header and the output switches.
void WQ3DINP();
// Reads wq3dwc.inp and its side files macalgmp.inp, kinetics.inp, wqwcmap.inp, wqbenmap.inp
// into the state, echoing everything to #output/WQ3D.OUT.
void RWQC1();

// The sub-model record of the water-quality model (the table in src/main takes its line).
bool wq_on();
void wq_start_up(const StepCall& c);
void wq_work(Stage s, StepCall& c);
void wq_restart();

// One hydrodynamic step of the water-quality model: inputs, transport and, every DTWQ, the
// kinetics and the outputs. istl: time levels of the step; is2tl: 1 in the two-level loop.
void WQ3D(const i32& istl, const i32& is2tl);
// At the outputs of a three-level step that called the driver: the transported constituents
// keep their mass per area over the depth a correction pass computed after the call.
void wq_keep_mass_over_correction();
// The short name of constituent nw for messages (1 to 22, "BC" ... "CO2"; the macroalgae
// "MALG"; "" for another index).
const char* wq_constituent_name(i32 nw);

// Checks made once before the first step: a kinetic step DTWQ that is no whole number of the
// loop's calls of the driver is said in the log with the step taken; the solar options that read
// atmospheric series 1 need that series, long enough to cover the run and one day more.
void wq_check_before_loop();

// Restart of the water column: written to #output/WQWCRST.OUT, read from wqwcrst.bin or
// wqwcrst.inp; RWQRST returns the name of the file it read, for the stops that judge its values.
void WWQRST();
std::string RWQRST();
// The driver's clock: written to #output/WQWCCLKRST.OUT beside WQWCRST.OUT, and with the
// diagenesis clocks to #output/WQSDCLKRST.OUT beside WQSDRST.OUT. At the first call of a
// restarted run wq_restart_clock reads it back from wqwcclkrst.inp (or wqsdclkrst.inp), adding
// the time of that call to the time gathered; a run without the water column's file starts the
// clock anew and says so on the console.
void WWQCLKRST();
void WSMCLKRST();
void wq_restart_clock();
// A bed started from its restart (ISMICOPT = 2) needs wqsdclkrst.inp beside it: the fluxes the
// bed gave at its last step, which the water takes at the next, are there and nowhere else, so
// without the file the run stops at the start, naming it.
void wq_require_bed_clock();
// The sums of the binary outputs since their last snapshots (averages, extremes, diurnal
// terms, oxygen components): written to #output/WQBINRST.OUT beside WQWCRST.OUT and read back
// from wqbinrst.inp at the first call of a restarted run; without the file the sums start
// anew at that call, and the console says so.
void WWQBINRST();
void wq_restart_binary_sums();
// The fields the kinetics form from the concentrations before their first step: chlorophyll,
// and the dissolved phosphate and silica and the particulate metal of the sorption option.
void wq_derived_fields();
// Per-cell initial conditions from the file ICIFN.
void RWQICI();
// Time-series records of the locations and the negative-concentration log.
void WWQTS();
void WWQNC();
// Time-varying inputs.
void RWQPSL();
void RWQCSR();
void RWQAGR(i32& day);
void RWQSTL(i32& day);
void RWQSUN();
void RWQATM();
void RWQBEN2(f32 t);
// Binary outputs: openers, the writer and the resets of its accumulators.
void INITBIN();
void INITBIN2();
void INITBIN3();
void WWQTSBIN();
void WQZERO();
void WQZERO2();
void WQZERO3();
// The records of a binary file of nvar variables over cells water cells of kc layers holding
// the given snapshots: record 1, the names, units and codes, the four cell tables, then per
// snapshot a time record and a record per cell and layer. An append writes at the next one.
std::int64_t wq_bin_records(i32 nvar, i32 cells, i32 kc, i32 snapshots);

// The time-centred value of constituent n at cell l, layer k: the mean of the start and the
// end of the last kinetic step.
f32 wq_step_mean(i32 l, i32 k, i32 n);
// Model time in the time unit of the time-series files.
f32 wq_output_time();
// Model time [day] as the inputs read it, single precision.
f32 wq_model_day();

}  // namespace kova
