// Benchmark: cell-steps per second of the three-time-level step (HDMT: explicit momentum,
// forcing updates, external mode, field updates, schedules, a correction pass every 8 steps) on
// a synthetic basin of about 200 x 200 cells with a seiche over a bowl, bottom drag and an
// inflow, on 1 and N threads; also checks that both give the same surface and velocities.
// Usage: bench_hdmt [threads [ni nj steps]]
#include "loop_bench.hpp"

namespace {

// The three-time-level loop with a correction pass every 8 steps.
void three_level_loop() {
  kova::TIMELOOPOPT = 0;
  kova::NBALSTEPS = 8;
  kova::NBALCOUNT = 1;
}

}  // namespace

int main(int argc, char** argv) {
  const kova::bench::TimeLoop loop{"three-time-level step (HDMT)", three_level_loop,
                                   kova::hdmt_startup, kova::hdmt_step};
  return kova::bench::run_benchmark(argc, argv, loop);
}
