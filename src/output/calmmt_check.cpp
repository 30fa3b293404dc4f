// The sub-model record of the mean-mass-transport averaging and the check of its averaging
// period, made at the start of a time loop that will call it. The sections and the 3-D output
// of the residual writers are checked with those of the plot writers.
#include <string>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {

void calmmt_check_input() {
  if (NAVGINT < 1)
    card_value_stop("C7", "THE AVERAGING PERIOD NAVGINT (VALUE 9) IS " + std::to_string(NAVGINT) +
                              ": WITH MMTOPT " + std::to_string(MMTOPT) +
                              " THE MEAN-MASS-TRANSPORT AVERAGING NEEDS AT LEAST 1 STEP");
}

bool residuals_on() { return MMTOPT != 2; }

void residuals_start_up(const StepCall&) { calmmt_check_input(); }

void residuals_work(Stage s, StepCall& c) {
  // With the ICM linkage the three-time-level loop averages after its even leapfrog passes,
  // each call standing for two steps; else every loop averages in the output phase.
  if (s == Stage::AfterTransport) return;  // the hand-over of the layer flows is all it needs
  if (s == Stage::PassEnd) {
    if (ICM_LINK > 0) CALMMT();
    return;
  }
  if (c.loop == TimeLoop::TwoLevel || ICM_LINK == 0) CALMMT();
}

}  // namespace kova
