// The analyses' sub-model record: the checks of their cards before the loop, the harmonic
// tidal analysis, the dispersion analysis and the least-squares samples in the output stage
// of a step, and after the loop the end of a dispersion period no call finished and the
// least-squares fits.
#include <algorithm>
#include <string>

#include "analyses/analyses.hpp"
#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

bool two_level(const StepCall& c) { return c.loop == TimeLoop::TwoLevel; }
bool dispersion_on() { return ISDISP == 2 || ISDISP == 3; }

void check_locations() {
  if (HARMV3 < 0)
    card_value_stop("C82", "VALUE 3 (HARMV3, THE ANALYSIS WINDOW IN REFERENCE PERIODS) = " +
                               std::to_string(HARMV3) +
                               " MUST NOT BE NEGATIVE: NO SAMPLE WOULD EVER BE TAKEN");
  for (i32 nl = 1; nl <= NHARMLOC; ++nl) {
    const i32 i = HARMLOC_I(nl), j = HARMLOCI(nl);
    const std::string cell = "ROW " + std::to_string(nl) +
                             ": THE ANALYSIS CELL I = " + std::to_string(i) +
                             ", J = " + std::to_string(j);
    if (i < 1 || i > IC || j < 1 || j > JC)
      card_value_stop("C83", cell + " IS OFF THE GRID (I = 1.." + std::to_string(IC) + ", J = 1.." +
                                 std::to_string(JC) + ")");
    const i32 l = LIJ(i, j);
    if (l < 2 || l > LA) card_value_stop("C83", cell + " IS NOT A WATER CELL");
  }
  const i64 window = static_cast<i64>(HARMV3) * NSTEPSPERIOD;
  if (window > NSTEPTOTAL) {
    log_warning("LSQHARM: THE ANALYSIS WINDOW OF " + std::to_string(HARMV3) +
                    " REFERENCE PERIODS (CARD C82 VALUE 3) IS LONGER THAN THE RUN OF " +
                    std::to_string(NSTEPTOTAL) + " STEPS: SAMPLING STARTS AT STEP 1",
                true);
    HDMTV4 = std::max(HDMTV4, 1);
  }
}

}  // namespace

bool analyses_on() { return HTASW == 1 || dispersion_on() || HARMSW == 1; }

void analyses_start_up(const StepCall& c) {
  if (HARMSW == 1) check_locations();
  // The three-time-level loop never runs the harmonic tidal analysis, and runs the dispersion
  // analysis only on the steps that follow a correction pass: say so rather than end a run
  // without the files asked for.
  if (HTASW == 1 && !two_level(c))
    log_warning(
        " WARNING: HTASW = 1 (CARD C82 VALUE 5): THE THREE-TIME-LEVEL LOOP RUNS NO HARMONIC "
        "TIDAL ANALYSIS: NO TIDAL ANALYSIS FILES ARE WRITTEN",
        true);
  if (dispersion_on() && !two_level(c) && NBALSTEPS < 1)
    log_warning(" WARNING: ISDISP = " + std::to_string(ISDISP) +
                    " (CARD C5 VALUE 3): WITHOUT CORRECTION PASSES (NBALSTEPS = " +
                    std::to_string(NBALSTEPS) +
                    ", CARD C7 VALUE 6) THE THREE-TIME-LEVEL LOOP NEVER CALLS THE DISPERSION "
                    "ANALYSIS: NO DISTEN.OUT IS WRITTEN AND UVTSC.OUT HOLDS ZEROS",
                true);
  if (HTASW == 1 && two_level(c) && NPERIODS % 2 != 0)
    log_warning("CALHTA: THE RUN OF " + std::to_string(NPERIODS) +
                    " REFERENCE PERIODS IS ODD: ITS LAST TWO-PERIOD WINDOW IS INCOMPLETE AND THE "
                    "TIDAL ANALYSIS FILES HOLD THE WINDOW BEFORE IT",
                true);
}

void analyses_work(Stage s, StepCall& c) {
  if (s == Stage::AfterLoop) {
    if (dispersion_on()) dispersion_finish();
    if (HARMSW == 1) LSQHARM();
    return;
  }
  if (two_level(c) && HTASW == 1) CALHTA();
  if (dispersion_on() && N >= NLASTPERSTART && NBALCOUNT == 1) {
    // The first call of the period stands for the steps between two calls of the loop.
    const i32 first = two_level(c) ? std::max(NSTEP_INCR, 1) : std::max(NBALSTEPS, 1);
    if (ISDISP == 2) CALDISP2(first);
    if (ISDISP == 3) CALDISP3(first);
  }
  // The three-time-level loop samples at the first step at or past its due step, so a due
  // step that lies behind is not lost for the rest of the run.
  if (HARMSW == 1 && (two_level(c) ? due_now(HDMTV4) : N >= HDMTV4)) {
    LSQHARM();
    move_past(HDMTV4, std::max(1, NSTEPSPERIOD / 24));
  }
}

}  // namespace kova
