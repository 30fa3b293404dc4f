// Benchmark: cell-steps per second of the water-quality transport (CALWQC) on a closed basin
// of 100 x 100 cells and 10 layers with a steady layered circulation, 22 constituents of which
// 21 are advected, all mixed over the depth, on 1 and N threads; also checks that both give
// the same fields.
// Usage: bench_calwqc [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../tests/transport/heat_fixture.hpp"

namespace {

using namespace kova;

double run(int ni, int nj, int threads, int steps, std::vector<f32>& out) {
  testing::HeatSetup h;
  h.ni = ni;
  h.nj = nj;
  h.kc = 10;
  h.threads = threads;
  h.nwq = 22;
  testing::make_heat_basin(h);
  ISTRAN(2) = 0;
  ISTRAN(8) = 1;
  IWQKINOPT = 1;
  IWQACT.fill(0);
  for (i32 nw = 1; nw <= 21; ++nw) IWQACT(nw) = 1;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 nw = 1; nw <= 22; ++nw)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, nw) = u(rng);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) AB(l, k) = 1e-4f;
  testing::FlowDriver flows(7, 0.3f, 0.0f, 1.0f);  // steady, divergence-free in every layer
  flows.step(1, 2);
  for (i32 l = 2; l <= LA; ++l) HWQSTEP(l) = HP(l);
  for (int n = 0; n < 3; ++n) CALWQC(2, 1);  // the first calls make the work lists
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) CALWQC(2, 1);
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out.assign(WQCONC.begin(), WQCONC.end());
  return static_cast<double>(LA - 1) * steps / sec;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::min(4, omp_get_max_threads());
  const int ni = argc > 3 ? std::atoi(argv[2]) : 100;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 100;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 20;
  std::vector<f32> f1, fn;
  const double r1 = run(ni, nj, 1, steps, f1);
  const double rn = run(ni, nj, threads, steps, fn);
  std::printf(
      "water-quality transport (CALWQC), %d x %d cells x 10 layers, 22 constituents, %d steps\n",
      ni, nj, steps);
  std::printf("  1 thread : %12.0f cell-steps per second\n", r1);
  std::printf("  %d threads: %12.0f cell-steps per second (speed-up %.2f)\n", threads, rn, rn / r1);
  std::printf("  fields of 1 and %d threads %s\n", threads, f1 == fn ? "bit-identical" : "DIFFER");
  return f1 == fn ? 0 : 1;
}
