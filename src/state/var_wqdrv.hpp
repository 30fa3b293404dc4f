// Scalars of the water-quality driver, its input readers and its outputs: the driver's saved
// state between calls, the positions of the time-varying inputs, and the counters and record
// numbers of the binary output files.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- The driver's saved state (model days unless stated).
inline f64 WQDAYNEXT = 0;    // model day at which the radiation history shifts next [day]
inline f64 SUNWINCUR = 0;    // centre of the current day window of atmospheric series 1 [day]
inline f64 SUNWINNEXT = 0;   // centre of the next day window [day]
inline f32 SUNMEANCUR = 0;   // mean solar radiation of the current window [W/m2]
inline f32 SUNMEANNEXT = 0;  // mean solar radiation of the next window [W/m2]
inline f32 SUNFRACCUR = 0;   // daylight fraction of the current window [-]
inline f32 SUNFRACNEXT = 0;  // daylight fraction of the next window [-]
inline i32 ATMPTR1 = 0;      // next point of atmospheric series 1 no window has used [index]
inline f32 WQTSACC = 0;      // time gathered toward the next time-series record [day]
inline i32 AGRDAYNEXT = 0;   // model day of the next block of the algal-kinetics file [day]
inline i32 STLDAYNEXT = 0;   // model day of the next block of the settling file [day]
inline i32 SMICINEXT =
    0;  // driver call count at which the next diagenesis IC block applies [count]
inline f32 BENDAYNEXT = 0;  // model day of the next block of the benthic-flux file [day]
inline i32 SUNPTR = 0;      // interpolation pointer of the daily solar table [index]

// ---- Binary outputs: one snapshot count, begin time and next record per file.
inline f32 WQBINREC =
    0;  // begin time the last opener set (read by the diagenesis writer) [time unit]
inline i32 WQBINAUX = 0;  // AUX of the average and component files [-]
inline i32 LRECAVG = 0;   // record length of the average, minimum and maximum files [byte]
inline i32 LRECDIU = 0;   // record length of WQDIURDO.BIN [byte]
inline i32 LRECCOMP = 0;  // record length of WQDOCOMP.BIN [byte]
inline i32 NRECAVG = 0;   // snapshots in WQWCAVG.BIN [count]
inline i32 NRECMIN = 0;   // snapshots in WQWCMIN.BIN [count]
inline i32 NRECMAX = 0;   // snapshots in WQWCMAX.BIN [count]
inline i32 NRECDIU = 0;   // snapshots in WQDIURDO.BIN [count]
inline i32 NRECCOMP = 0;  // snapshots in WQDOCOMP.BIN [count]
inline i32 IRECAVG = 0;   // next record of WQWCAVG.BIN [index]
inline i32 IRECMIN = 0;   // next record of WQWCMIN.BIN [index]
inline i32 IRECMAX = 0;   // next record of WQWCMAX.BIN [index]
inline i32 IRECDIU = 0;   // next record of WQDIURDO.BIN [index]
inline i32 IRECCOMP = 0;  // next record of WQDOCOMP.BIN [index]
inline f32 TBEGAVG = 0;   // begin time in record 1 of WQWCAVG.BIN [time unit]
inline f32 TBEGMIN = 0;   // begin time in record 1 of WQWCMIN.BIN [time unit]
inline f32 TBEGMAX = 0;   // begin time in record 1 of WQWCMAX.BIN [time unit]
inline f32 TBEGDIU = 0;   // begin time in record 1 of WQDIURDO.BIN [time unit]
inline f32 TBEGCOMP = 0;  // begin time in record 1 of WQDOCOMP.BIN [time unit]

// ---- Accumulator counts and the clocks of the snapshots.
inline i32 NWQAVG = 0;             // writer calls added since the last average snapshot [count]
inline f32 TWQAVG = 0;             // sum of the output times of those calls [time unit]
inline i32 NWQDIU = 0;             // writer calls added since the last diurnal reset [count]
inline f32 TWQDIU = 0;             // sum of their output times [time unit]
inline i32 NWQCOUNT = 0;           // kinetic steps added to the component accumulators [count]
inline f32 WQSCALCC = 0;           // sum of the output times of those steps [time unit]
inline bool WQBINSTARTED = false;  // the binary writer has had its first call [switch]
inline f64 WQBINLAST =
    0;  // model time of the last average snapshot, or of the writer's first call [s]
inline f64 WQDIULAST =
    0;  // model time of the last diurnal snapshot, or of the writer's first call [s]

// The switches of the sediment diagenesis that the driver tests (ISMICOPT, SMTSBEG, SMTSEND,
// SMTSFREQ) are declared with the diagenesis state.

}  // namespace kova
