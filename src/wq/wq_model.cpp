// The water-quality sub-model record: the checks before the loop, the driver at the hand-over
// of the transport fields, and the water-column, diagenesis and rooted-plant restarts with
// their clocks beside every hydrodynamic restart.
#include "common/common.hpp"
#include "state/state.hpp"
#include "wq/diagenesis.hpp"
#include "wq/wq.hpp"

namespace kova {

bool wq_on() { return ISTRAN(GRP_WQ) > 0; }

void wq_start_up(const StepCall&) { wq_check_before_loop(); }

void wq_work(Stage s, StepCall&) {
  if (s == Stage::Outputs) {
    wq_keep_mass_over_correction();
    return;
  }
  WQ3D(NTIMELEVEL, TWOLEVEL_ARG);
}

void wq_restart() {
  if (IWQORST == 1) {
    WWQRST();
    WWQCLKRST();
    WWQBINRST();
  }
  if (IWQBEN == 1 && ISMORST == 1) {
    WSMRST();
    WSMCLKRST();
  }
  if (IRPEM == 1) WRPEMRST();
}

}  // namespace kova
