// Scalars of the two-time-level loop that no other part of the state declares: the time-level
// argument of the called routines, the base steps of the current step, the time-log counter
// and the constants the loop and its dynamic step set for themselves.
#pragma once

#include "common/types.hpp"
#include "state/var_startup_b.hpp"  // the area-volume table the volume log reads

namespace kova {

inline i32 TWOLEVEL_ARG = 0;   // 1 in the two-time-level loop, 0 in the three-time-level loop [-]
inline i32 NSTEP_INCR = 0;     // base steps DT taken by the current step [-]
inline i32 NTIMELOGCOUNT = 0;  // steps since the last TIME.LOG line [-]
inline f32 STEPPAR1 = 0;       // 4 / PI, set on entry to the loop [-]
inline f32 DTTIMEUNIT = 0;     // reference period as the limit no cell lowers [s]

}  // namespace kova

// The start-up declares the derived time constants, schedules, timers and dynamic-step results
// the loop reads; until its header is part of the state they are declared here, once.
#if __has_include("state/var_startup_a.hpp")
#include "state/var_startup_a.hpp"
#else
namespace kova {
inline i32 NWINSTARTSTEP = 0;  // first step of the forcing ramp [-]
inline i32 NWINENDSTEP = 0;    // last step of the forcing ramp [-]
inline i32 NBALWIN = 0;        // steps over which GBUOY is ramped up [-]
inline i32 NLASTPERSTART = 0;  // first step of the last reference period [-]
inline i32 NBALCOUNT = 0;      // correction counter of the three-time-level loop, 1 at start [-]
inline f32 STEPPAR5 = 0;       // GRAV x BUOYSCALE, full value of GBUOY [m/s2]
inline f32 QQCONST23 = 0;      // QQCONST^0.667 [-]
inline i32 KS = 0;             // interior interfaces: KC - 1, and 1 with one layer [-]
inline f32 DTTWICE = 0;        // 2 DT [s]
inline f32 DTMIN = 0;          // base step as the unit of the dynamic step [s]
inline f32 VVISCBKC = 0;       // coefficient of the linear bottom drag [m2/s]
inline f64 THDMT = 0;          // component timers of the run summary [s]
inline f64 TPUVVELS = 0;
inline f64 TEXPLICIT = 0;
inline f64 TCVERTVD = 0;
inline f64 TCALCUVW = 0;
inline f64 TTURBQQQ = 0;
inline f32 TTBSHEAR = 0;
inline f64 TPARTTRK = 0;
inline f64 THORIZDIF = 0;
inline i32 HDMT2TSTART = 0;     // step of the next bed snapshot [-]
inline i32 HDMTV6 = 0;          // step of the next vertical velocity section [-]
inline i32 HDMTV2 = 0;          // step of the next three-dimensional output [-]
inline i32 HARMFLAG = 0;        // 1 before the final harmonic analysis [-]
inline i32 HDMTV4 = 0;          // step of the next least-squares harmonic sample [-]
inline i32 SNAPSHOT_INDEX = 0;  // next entry of SNAPSHOT_TIMES [-]
inline i32 NSNAPSHOTS = 0;      // snapshot times before the stop entry [-]
inline f32 DTLIMMOM = 0;        // momentum limit of the dynamic step [s]
inline f32 DTLIMADV = 0;        // advection limit [s]
inline f32 DTLIMBOT = 0;        // bottom-friction limit [s]
inline f32 DTLIMDHDT = 0;       // depth-change limit [s]
inline i32 DYNSTEP1 = 0;        // cells of the four limits and of the limit that set the step [-]
inline i32 DYNSTEP2 = 0;
inline i32 DYNSTEP3 = 0;
inline i32 DYNSTEP4 = 0;
inline i32 DYNSTEP5 = 0;
}  // namespace kova
#endif
