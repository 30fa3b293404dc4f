// Scalars of the Lagrangian drifters: the settings of drifter.inp, the drifter window and
// output interval, and the clock, first-call switch and random state of the tracking step.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- drifter.inp, block 1.
inline i32 IDRVERT =
    0;  // 1 tracks in three dimensions, else every drifter keeps its depth [switch]
inline i32 IDRRAND = 0;    // random walk: 1 or 3 horizontal, > 1 with IDRVERT 1 vertical [code]
inline i32 IDRCONSTK = 0;  // not 0: constant DRHDIFF, DRVDIFF and no gradient drift [switch]
inline f64 DRHDIFF = 0;    // constant horizontal diffusivity of the random walk [m2/s]
inline f64 DRVDIFF = 0;    // constant vertical diffusivity of the random walk [m2/s]
inline f64 DRDEPOPT =
    0;  // exactly 1.0: a drifter line gives the depth, else the elevation [switch]

// ---- drifter.inp, blocks 2 and 3.
inline f64 DRIFTT1 = 0;  // model day from which the time loops run the drifter step [day]
inline f64 DRIFTT2 = 0;  // model day up to which the time loops run the drifter step [day]
inline f64 DRDTOUT = 0;  // interval of the QV_DRIFTER.OUT records (given in minutes) [day]
inline i32 NDRGRP = 0;   // settling groups [count]

// ---- The tracking step.
inline i32 DRFIRST = 1;    // 1 until the first drifter step has done its set-up [switch]
inline f64 DRDT = 0;       // step of the drifter step: DTDYN with the dynamic step, else DT [s]
inline f64 DRNEXTOUT = 0;  // model day of the next QV_DRIFTER.OUT record [day]
inline i32 DRSEED = 1;     // state of the random generator of the random walk, 1..2^31-2 [-]

}  // namespace kova
