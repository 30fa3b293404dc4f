// The CE-QUAL-ICM linkage writer: its control and map files, read and checked at start-up,
// and the writer the averaging calls once before the first period end and then at every
// period end.
#pragma once

#include "common/types.hpp"

namespace kova {

// Reads kova.icm (output folder) and the maps kova_c_icm.inp and kova_f_icm.inp (project
// folder) into the control values and the face map, and checks them: a missing file, a
// short file, a value that is not an integer, a count beyond its table or a face outside the
// grid stops the run naming the file and the line. Needs the cell map (LA) and KC.
void ceqicm_read_control();

// The writer: at its first call (LINKFIRST set) the grid description, the resets of the
// per-period files and the log; at every later call one averaging period.
void CEQICM();

namespace icm {

// The time stamp of the call: model time [days].
f32 time_stamp();
// The time since the writer's previous call, the length of the averaging period that ends
// now [s]: NAVGINT steps when the three-time-level loop averages every other step, half of it
// in the two-time-level loop, which averages every step while the count advances by two.
f32 period_seconds();
// Notes the step and time of this call for the next period length.
void mark_call();
// The geometry records at the head of kovahyd.inp (and KOVAHYD.ASC), and the tracked depth.
void write_geometry();
// One period of kovahyd.inp, kovaflw.inp and kovarme.inp (and their twins): volumes and
// vertical flows by continuity of the period-mean flows.
void write_period_hydrodynamics();
// The period-mean salinity and temperature records (and twins).
void write_salinity_temperature();
// Removes the four salinity and temperature files the run writes.
void reset_salinity_temperature();

}  // namespace icm
}  // namespace kova
