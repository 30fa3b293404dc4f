// Benchmark: cell-steps per second of the two-time-level step (HDMT2T) on 1 and N threads, and
// the check that both give the same state. By default the stratified coastal basin at 200 x 200
// cells and 16 layers (salinity and temperature with the antidiffusive correction and its
// limiter, buoyancy, the turbulence closure, Coriolis, wind); with layers 1 the depth-averaged
// synthetic basin (a tilted surface, bottom drag and an inflow) at the size given.
// Usage: bench_hdmt2t [threads [ni nj steps [layers [once]]]]   (defaults 8 200 200, 20 or 100,
// 16); "once" runs the stratified basin on the given threads only, for a profile.
#include <cstring>

#include "basin_bench.hpp"
#include "loop_bench.hpp"

namespace {

int stratified(int threads, int ni, int nj, int steps, bool once) {
  using namespace kova::bench;
  ScratchFolder dir;
  if (!dir.ok() || !write_basin_project(ni, nj)) return 2;
  std::vector<kova::f32> s1, sn;
  long cells = 0;
  std::fflush(stdout);
  if (once) {
    const double t = run_basin(threads, steps, sn, cells);
    std::printf("  %d threads: %.1f ms a step\n", threads, 1e3 * t / steps);
    return 0;
  }
  const double t1 = run_basin(1, steps, s1, cells);
  const double tn = run_basin(threads, steps, sn, cells);
  const double r1 = static_cast<double>(cells) * steps / t1;
  const double rn = static_cast<double>(cells) * steps / tn;
  std::printf("two-time-level step (HDMT2T), stratified basin %d x %d x 16 cells, %d steps\n", ni,
              nj, steps);
  std::printf("  1 thread : %12.0f cell-steps per second (%.1f ms a step)\n", r1, 1e3 * t1 / steps);
  std::printf("  %d threads: %12.0f cell-steps per second (%.1f ms a step)\n", threads, rn,
              1e3 * tn / steps);
  std::printf("  states of 1 and %d threads %s\n", threads, s1 == sn ? "bit-identical" : "DIFFER");
  std::printf("  speed-up %.2f on %d threads\n", rn / r1, threads);
  return s1 == sn ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  kova::set_wait_policy();
  const int layers = argc > 5 ? std::atoi(argv[5]) : 16;
  if (layers == 1) {
    const kova::bench::TimeLoop loop{"two-time-level step (HDMT2T)", [] {}, kova::hdmt2t_startup,
                                     kova::hdmt2t_step};
    return kova::bench::run_benchmark(argc, argv, loop);
  }
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::min(8, omp_get_max_threads());
  const int ni = argc > 3 ? std::atoi(argv[2]) : 200;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 200;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 20;
  const bool once = argc > 6 && std::strcmp(argv[6], "once") == 0;
  return stratified(threads, ni, nj, steps, once);
}
