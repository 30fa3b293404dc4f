// Benchmark: cell-steps per second of the two-time-level step (HDMT2T: forcing updates, external
// mode, field updates, schedules) on a synthetic basin of about 200 x 200 cells with a tilted
// surface, bottom drag and an inflow, on 1 and N threads; also checks that both give the same
// surface and velocities. Routines not built yet are skipped by the loop as in a run.
// Usage: bench_hdmt2t [threads [ni nj steps]]
#include "loop_bench.hpp"

int main(int argc, char** argv) {
  const kova::bench::TimeLoop loop{"two-time-level step (HDMT2T)", [] {}, kova::hdmt2t_startup,
                                   kova::hdmt2t_step};
  return kova::bench::run_benchmark(argc, argv, loop);
}
