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

// A restarted run does not carry its drifters over: they start again from drifter.inp.
void drifters_start_up(const StepCall&) {
  if (RESTARTINMODE != 0)
    log_warning("DRIFTERS: A RESTART RELEASES THE DRIFTERS AGAIN FROM DRIFTER.INP", true);
}

}  // namespace kova
