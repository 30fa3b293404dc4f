// The sub-model record of the drifters: drifter.inp read with the side files, and the drifter
// step at the output stage of both time loops while the model day lies in the drifter window,
// timed as particle tracking.
#include "drifters/drifters.hpp"
#include "input/input.hpp"
#include "state/state.hpp"

namespace kova {

bool drifters_on() { return ISDRIFT >= 2; }

void drifters_work(Stage, StepCall&) {
  if (TIMEDAY < DRIFTT1 || TIMEDAY > DRIFTT2) return;
  const ScopedTimer timer(TPARTTRK);
  DRIFTERC();
}

void drifters_read_input() { DRIFTERINP(); }

}  // namespace kova
