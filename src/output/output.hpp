// Output writers: time series at chosen cells, the binary snapshot files of the pre- and
// post-processing program (water column, bed, SEDZLJ, water quality, diagenesis, RPEM, model
// arrays, depths, face velocities) and the surface-contour and horizontal vector text files
// written at the same snapshot times, with the helpers the writers of this folder share.
#pragma once

#include <string_view>

#include "common/binio.hpp"
#include "common/farray.hpp"
#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// ---- Time series at chosen cells (cards C84 to C87)
// Appends one record per location whose time window is open and per family it has switched
// on; the first call of a run checks the cards, names the files and, in create mode, makes
// them afresh with their four header lines.
void TMSR();
// The schedule of TMSR in both time loops: true when the writer is due at this step. The
// counter HDMTV5 counts the base steps since the last record; increment is the number of base
// steps the current step advanced N (1 without the dynamic time step).
bool tmsr_due(i32 increment);
// Stops the run on time-series cards that the writer cannot use (location count, cells,
// window sets, interval, time unit); warns of windows that never open. Called before the
// time loop when TSOUTOPT >= 1, after the cell map.
void tmsr_check_input();

// ---- Snapshot files and the surface and velocity writers.

// Snapshot writer. Mode 1 creates the snapshot files with their headers and writes the
// start-time snapshot; 0 appends one snapshot; -1 appends the last one before a fatal stop
// (bed and diagenesis snapshots forced). The first call of a run in mode 0 or -1 creates the
// files first, as mode 1 does, without the start-time snapshot. Sets DTSTEP.
void QVXPOUT(i32 mode);

// Surface writer: SURFCON.OUT (SURFPLTOPT 0 to 2, and time lines only below 0) or the depth
// snapshot QV_WS.OUT (SURFPLTOPT 3; sets DTSTEP). Nothing for SURFPLTOPT above 3.
void SURFPLT();

// Horizontal vector writer: VELVECH.OUT, VELVECH.COC, TAUVECH.OUT and, by their switches,
// SBLVECH.OUT, ZBREFFH.OUT, CCUSTRH.OUT, WCUSTRH.OUT (VELPLTV4 up to 2), or the face-velocity
// snapshot QV_VEL.OUT (VELPLTV4 3; sets DTSTEP). Nothing for VELPLTV4 above 3.
void VELPLTH();

// Start of a run for the snapshot writers: forgets which files an earlier run in this
// process created, and writes one console and KOVALOG.OUT line for each layout option of
// cards C72 and C73 outside its listed values, saying which files will not be written.
void snapshot_startup();

// ---- Mean-mass-transport averaging and the residual files.

// Adds the step to the period sums; at a period end forms the period means (and, over a
// reference period or more, the vector-potential transports) and writes RESTRAN.OUT and the
// residual files that are switched on.
void CALMMT();
// Stops the run on input the averaging or its residual writers cannot use (averaging period,
// residual section counts and cells). Called at the start of a loop that averages.
void calmmt_check_input();
// The record of the averaging in the sub-model table: on unless MMTOPT is 2; checks the input
// at the loop's start-up; averages at the output phase (three-level loop with the ICM
// linkage: after its even leapfrog passes).
bool residuals_on();
void residuals_start_up(const StepCall& call);
void residuals_work(Stage s, StepCall& call);

// Residual writers, called at an output period end. RSALPLTH: horizontal contours of group
// igrp (1..7) from its period-mean field (cell, layer); RSURFPLT: mean surface elevation;
// RVELPLTH: residual horizontal vectors; RSALPLTV: vertical-section contours of group g;
// RVELPLTV: vertical-section velocities.
void RSALPLTH(i32 igrp, const FArray<f32, 2>& clpf);
void RSURFPLT();
void RVELPLTH();
void RSALPLTV(i32 g);
void RVELPLTV();

// ---- Shared by the writers of this folder.

// Each writer forgets the files it created in an earlier run of this process.

// Writes the bytes to OUTFOLDER + name: Create starts the file afresh (replacing an old one),
// Append writes on at its end (created when missing). Open, write and close are checked; a
// failure stops the run naming the file and the system's reason. With a non-empty
// write_fault the stop message is that text followed by the file and the reason.
void write_output_file(std::string_view name, FileMode mode, const ByteBuffer& bytes,
                       std::string_view write_fault = {});

// Time stamp of the binary snapshot files in days, in single precision: TIME_SECONDS with the
// dynamic step, else N DT + TIMEUNITSEC STARTTIME; the start time alone when start_only.
f32 snapshot_day(bool start_only);

// Model time in the run's time unit for the text files, in single precision.
f32 snapshot_time_in_units();

// DTSTEP := DTDYN with the dynamic step, else DT.
void set_snapshot_step();

}  // namespace kova
