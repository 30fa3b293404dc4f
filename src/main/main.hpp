// The program driver: the steps of the start-up and of the run end, and the console value
// monitor.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/common.hpp"
#include "input/input.hpp"

namespace kova {

// The main program: start-up, time loop, run end. Returns the exit status.
int KOVA(int argc, char** argv);

// The spin of the block barrier under OMP_WAIT_POLICY=ACTIVE: an hour [ns], never reached.
inline constexpr std::int64_t kSpinForever = 3'600'000'000'000;
// The waiting of the threads: OMP_WAIT_POLICY (PASSIVE, ACTIVE) or GOMP_SPINCOUNT in the
// environment fixes the spin of the block barrier and of the wait between regions; without
// them the spin follows whether the run's cores are shared. Called first in main.
void set_wait_policy();
// The spins that a GOMP_SPINCOUNT text asks for [count]: a number with an optional k, M, G or
// T (thousand to million million), or "infinite"/"infinity" and counts beyond an hour's spin,
// which give -1; nothing for text that is none of these (the runtime ignores it too).
std::optional<std::int64_t> spin_count(const char* text);
// The time of one pause of a spinning thread [ns]: the least of a few short measurements, so
// that one in which the thread was taken off its core does not count.
double pause_ns();
// The spin [ns] of count pauses of pause ns each (-1: forever), at most kSpinForever.
std::int64_t spin_of_count(std::int64_t count, double pause);

// The start-up from the dimensioning to the end of the initial-field phase: what the main
// program runs between opening the run logs (which must be open) and the time loop. With
// threads_cut (the thread count was cut to the cores) a small grid gets a line saying that it
// runs fastest on few threads.
void start_up(bool threads_cut = false);

// ---- Start-up after the control file, in the order the main program calls them.
// Step counts of the run and its windows, writer interval counters, series pointers.
void set_time_constants();
// First due steps and first-write flags of the periodic writers, with the snapshot table.
void set_output_schedules();
// The snapshot-time table SNAPSHOT_TIMES from card C72 and snapshots.inp.
void build_snapshot_times();
// Gravity, time-step, layer and closure constants.
void set_step_constants();
// Cosine and sine tables of the harmonic tidal analysis (HTASW > 0).
void harmonic_tables();
// Weights that spread a bottom and a surface value over the layers (TRNKBUF).
void layer_weights();
// Cell centres and rotation (lxly.inp), the Coriolis-curvature switch, LIJMAP.OUT, corner
// coefficients (cornerc.inp), food-chain zones (foodchain.inp), larvae angles (fldang.inp).
void startup_side_files();
// The per-thread open-boundary copies OBCSAVE, OBCSAVE1, sized by NOPENBC.
void open_boundary_copies();
// Grid metric terms GEOMU1, GEOMV1; a non-zero one sets MOMSRCLOG.
void metric_terms();
// The initial-field phase: initial concentrations, bed, buoyancy, layer, face and cell
// geometry, the area-volume table, the surface-elevation system, salinity smoothing, water
// quality, the first snapshot records; then the run logs are released.
void initial_fields();
// The exit status of a run ended from the keyboard (the pause key struck twice); a normal end
// is 0 and a stop on an error 1.
inline constexpr int kExitKeyboardStop = 2;
// A run that a signal ended exits with this plus the signal's number (130 for SIGINT), as a
// shell reports a program the signal killed.
inline constexpr int kExitSignalBase = 128;
// Time-scheme dispatch and the run end: last snapshot, device energies, thread box, timing
// tables, time log, "0run" deleted. Returns the exit status: 0 at a normal end,
// kExitKeyboardStop when the run was ended from the keyboard, kExitSignalBase + the signal's
// number when a signal ended it, each with a line that says at which step and time.
int run_end();

// Console value monitor: one line of values at the cell of show.inp every SHOWEVERY-th
// call, the headings every 20 lines. Called by the time loops at the end of every step
// when SHOWSW > 0.
void SHOWVAL();
// Forgets what the monitor read and counted, so that its next call starts afresh.
void SHOWVAL_RESET();

// ---- Steps of the initial-field phase, called once each in start-up after the restart
// dispatch, in this order (with the bed, buoyancy and smoothing calls between them):
// INIT_CONCENTRATIONS, (BEDINIT, N := 0, CALBUOY), INIT_LARVAE_AND_DYE, LAYER_GEOMETRY,
// FACE_GEOMETRY, AVSEL_TABLE, SURFACE_SYSTEM.

// Starting concentrations of salinity, temperature, dye, toxics and sediment from their
// initial-condition fields, by transport switch, group option and restart; the outflow
// memory of every concentration open-boundary cell, and the layer blend of the constant
// boundary values at the cells without a series; the temperature option reduced below 10.
void INIT_CONCENTRATIONS();
// Shellfish larvae started as a copy of salinity (cold start, option 11) with their boundary
// slot primed, and the diagnostic dye field of ones (RUNDIAGOPT = 1).
void INIT_LARVAE_AND_DYE();
// Layer and interface coefficients from the layer fractions, the wall-proximity profile of
// the turbulence closure, the starting turbulence length scale (cold start) and the level
// grid of the three-dimensional output. Stops on card C13 value 1 = 0 with a wall profile
// that divides by it, and on card C80 value 4 below 1 with three-dimensional output on.
void LAYER_GEOMETRY();
// Face areas, reciprocal face lengths, face conductances, half-face widths and the plan
// area of every water cell.
void FACE_GEOMETRY();
// Seepage totals per cell, the area-volume-elevation table with AVSEL.OUT and the
// initial water-surface elevation (wetting and drying on), and the starting groundwater
// elevations with GWELV.OUT (groundwater exchange on, cold start).
void AVSEL_TABLE();
// Starting coefficients of the surface-elevation system (all solvers but option 9).
void SURFACE_SYSTEM();

}  // namespace kova
