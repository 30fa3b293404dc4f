// A model state for the two-time-level loop tests and its benchmark, built without the
// start-up: the basin of sources_fixture.hpp (room for series, sources and structures, all off)
// plus what the loop reads itself: the clock and its cards (periods, steps, start time, time
// units), the derived ramp and schedule constants, face weights, wet flags, the snapshot table
// with its stop entry and the switches of the outputs, all off unless a test turns them on.
#pragma once

#include <limits>

#include "hydro/sources_fixture.hpp"

namespace kova::testing {

struct LoopSetup {
  int nperiods = 1;
  int nstepsperiod = 4;
  int ndtmult = 1;
  float refperiod = 40.0f;  // [s]
  float timeunitsec = 1.0f;
  float starttime = 0.0f;
};

// DT as the control-file reader forms it, and the loop's own settings at plain values.
inline void loop_settings(const LoopSetup& t) {
  RESTARTINMODE = 0;              // a cold start: the start-up forms set every field they own
  ISWAVE = 0;                     // no waves unless a test switches them on
  NSTEPSBEFORE = 0;               // the ramps count from this run's first step
  NCBS = NCBW = NCBE = NCBN = 0;  // no concentration open boundaries unless a test sets them
  NPERIODS = t.nperiods;
  NSTEPSPERIOD = t.nstepsperiod;
  NDTMULT = t.ndtmult;
  REFPERIOD = t.refperiod;
  TIMEUNITSEC = t.timeunitsec;
  STARTTIME = t.starttime;
  NSTEPTOTAL = t.nperiods * t.nstepsperiod;
  DT = static_cast<f32>(NDTMULT) * REFPERIOD / static_cast<f32>(NSTEPSPERIOD);
  DTDYN = DT;
  DTTWICE = 2.0f * DT;
  DTMIN = DT;
  TIMELOOPOPT = 1;
  DYNSTEP_FLAG = 0;
  DTSAFETY = 0.0f;
  DHDT_LIMIT_FLAG = 0.0f;
  C3V7 = 1;
  NWINSTARTSTEP = 0;
  NWINENDSTEP = 0;
  NBALWIN = 0;
  STEPPAR5 = 0.0f;
  QQCONST = 16.6f;
  QQCONST23 = 6.51f;
  KS = std::max(1, KC - 1);
  VVISCBKC = 0.0f;
  NLASTPERSTART = std::numeric_limits<i32>::max();
  NBALCOUNT = 1;
  MMTOPT = 2;
  RESTARTOUTMODE = 0;
  TSOUTOPT = 0;
  DUMPSW = 0;
  HARMSW = 0;
  O3DSW = 0;
  BEDPLTSW = 0;
  C77V3 = 0;
  SHOWSW = 0;
  QVARRAYOPT = 0;
  TSERTIMEUNIT = 1.0f;
  HDMTPAR348 = HDMTPAR350 = 0.0;
  THDMT = TPUVVELS = TEXPLICIT = TCVERTVD = TCALCUVW = TTURBQQQ = TPARTTRK = THORIZDIF = 0.0;
  TTBSHEAR = 0.0f;
  DTLIMMOM = DTLIMADV = DTLIMBOT = DTLIMDHDT = 0.0f;
  DYNSTEP1 = DYNSTEP2 = DYNSTEP3 = DYNSTEP4 = DYNSTEP5 = 0;
  for (int k = 1; k <= 7; ++k) IHPLOT(k) = IVPLOTSW(k) = 0;
  for (i32 l = 1; l <= LC; ++l) {
    BCWGTW(l) = BCWGTE(l) = BCWGTS(l) = BCWGTN(l) = 1.0f;
    CELLWET(l) = true;
    CELLFLAGB(l) = 1.0f;
  }
  // No snapshot time, only the stop entry a day after the run.
  NSNAPSHOTS = 0;
  SNAPSHOT_INDEX = 1;
  SNAPSHOT_TIMES(1) =
      (static_cast<f64>(STARTTIME) * TIMEUNITSEC + static_cast<f64>(NPERIODS) * REFPERIOD) /
          86400.0 +
      1.0;
}

inline void make_loop_basin(const BasinSetup& s, const LoopSetup& t) {
  make_source_basin(s);
  loop_settings(t);
}

}  // namespace kova::testing
