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

// With the CE-QUAL-ICM linkage every averaging call counts two steps towards NAVGINT: the
// three-time-level loop averages every second step, the two-time-level loop every step, so
// that its periods last half of NAVGINT steps. The echo states the period that results.
void echo_icm_period(const StepCall& c) {
  if (ICM_LINK <= 0) return;
  const bool two = c.loop == TimeLoop::TwoLevel;
  const i32 calls = (NAVGINT + 1) / 2;
  const i32 steps = two ? calls : 2 * calls;
  std::string hours = fmt("(F14.4)", static_cast<f32>(steps) * DT / 3600.0f);
  hours.erase(0, hours.find_first_not_of(' '));
  hours.erase(hours.find_last_not_of(" \n") + 1);
  kova_out().line(std::string(" CE-QUAL-ICM LINKAGE: THE ") + (two ? "TWO" : "THREE") +
                  "-TIME-LEVEL LOOP COUNTS TWO STEPS PER AVERAGING CALL: EACH PERIOD OF "
                  "NAVGINT = " +
                  std::to_string(NAVGINT) + " (CARD C7 VALUE 9) LASTS " + std::to_string(steps) +
                  " STEPS, " + hours + " HOURS");
}

void residuals_start_up(const StepCall& c) {
  calmmt_check_input();
  echo_icm_period(c);
}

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
