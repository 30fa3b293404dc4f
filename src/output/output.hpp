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
// The counting rule of the interval writers (time series, dumps): true when counter has
// reached interval base steps (always for an interval below 1), and the counter moves on by
// increment, the overshoot past the interval carried over.
bool interval_due(i32& counter, i32 interval, i32 increment);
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
// Stops the run on an averaging period below one step. Called at the start of a loop that
// averages.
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

// ---- Plot files of the constituent groups and of the vertical sections

// One frame of the horizontal contour files of group k (1 salinity .. 7 non-cohesive
// sediment; card C71): a time line and a line per water cell with the top- and bottom-layer
// values of a, and bed values for groups 4 to 7. The first call of the group heads them.
void SALPLTH(i32 k, const FArray<f32, 2>& a);
// One record of the section contour files of group k ("SALCNV1.OUT" ..., card C74 to C76).
void SALPLTV(i32 k);
// One record of the section velocity files "VELCNV1.OUT" and "VELVCV1.OUT" ... (C77 to C79).
void VELPLTV();
// Stops the run on the sections and profile cells of cards C74 to C79 and C90 that the
// writers cannot use: a cell off the grid or without water, more than nine sections in a
// family that is on, more than 100 cells in a velocity section. Called before the time loop.
void check_plot_input();

// ---- Vertical profiles at chosen cells and steps (cards C88 to C90)

// Writes every profile whose step has come and that is not yet written to VSFP1.OUT (fixed
// depths) and VSFP2.OUT (layer centres); the first call of a run starts both files afresh.
void VSFP();
// A profile of a step of 1 or more is still to be written.
bool vsfp_pending();

// ---- Bed profile files (card C71A)

// One time block appended to BEDSUM.OUT and, by their switches, BEDSED.OUT, BEDSND.OUT,
// BEDVDR.OUT, BEDPOR.OUT, BEDLAY.OUT, BEDBDN.OUT and BEDARD.OUT; the first call of a run
// creates all eight with their header lines.
void BEDPLTH();

// ---- Dumps of chosen fields (card C70)

// One dump of every field selected by card C70 in the mode DUMPSW: scaled integers as text
// (1) or framed binary records (2), reals as text (3) or framed binary records (4). The first
// call of a run names the files and, with DUMPOPT2 = 0, deletes those of the mode.
void DUMP();

// ---- Tecplot files: a library routine that no time loop calls

// Appends one zone to tecplot2d.dat (water-quality, SEDZLJ or flow set), a record to
// massbal.dat (SEDZLJ set), to powerout.dat (device cells) and to the calibration files of
// TECPLOTOPT 1 to 4. The files stay open between calls and are flushed at every call.
void TECPLOT();

// ---- Three-dimensional files (card C80 and C81)

// The instantaneous fields at the elevations PROFZ: "SAL3Dnn.ASC" and its siblings and the
// level mask "CMP3Dnn.ASC" in the project folder, "OUT3D.DIA" in the output folder; with
// card C80 value 10 = 1 the group files hold level rasters over the window of card C80.
void OUT3D();
// The same for the period means of the averaging, at the end of each averaging period:
// "RSAL3Dnn.ASC" ..., "RCMP3Dnn.ASC" and "ROUT3D.DIA"; the raster rewrite runs inside it.
void ROUT3D();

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

// The layers a (lower) and b = a + 1 whose centres ZCEN bracket the depth fraction s above
// the bed, for a linear profile between layer values (KC of 2 or more): below the lowest
// centre the two bottom layers, above the highest the two top ones.
void bracketing_layers(f32 s, i32& a, i32& b);

}  // namespace kova
