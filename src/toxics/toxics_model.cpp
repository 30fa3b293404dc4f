// The toxics sub-model record: on while toxics are transported. Its stages in the step are
// those of the sediment step, which calls the toxic routines; its end of run closes the last
// food-chain period of the two-time-level loop.
#include "state/state.hpp"
#include "toxics/toxics.hpp"

namespace kova {

bool toxics_on() { return ISTRAN(GRP_TOX) >= 1; }

void toxics_end(const StepCall& c) {
  if (c.loop == TimeLoop::TwoLevel && IFOODCHAIN >= 1) FOODCHAIN(1);
}

}  // namespace kova
