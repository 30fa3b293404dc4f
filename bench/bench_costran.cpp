// Benchmark: cell-steps per second of the higher-order advection schemes COSTRANW (scheme 4)
// and COSTRAN (scheme 5 with the limited corrective pass) on a closed basin of 100 x 100 cells
// and 10 layers with a steady layered circulation, through the transport driver, on 1 and N
// threads; also checks that both give the same fields.
// Usage: bench_costran [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../tests/transport/transport_fixture.hpp"

namespace {

using namespace kova;

double run(int scheme, int ni, int nj, int threads, int steps, std::vector<f32>& out) {
  testing::TransportSetup s;
  s.ni = ni;
  s.nj = nj;
  s.kc = 10;
  s.threads = threads;
  testing::make_transport_basin(s);
  ISTRAN(1) = 1;
  ISADVSCHEME(1) = scheme;
  ICORRPASS(1) = ILIMITPASS(1) = 1;
  HIADVFLAG = 1;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) SAL(l, k) = 30.0f * u(rng);
  testing::FlowDriver flows(7, 0.3f, 0.0f, 1.0f);  // steady, divergence-free in every layer
  flows.step(1, 2);
  for (int n = 0; n < 3; ++n) CALCONC(2, 1);
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) CALCONC(2, 1);
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out.assign(SAL.begin(), SAL.end());
  return static_cast<double>(LA - 1) * steps / sec;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::min(4, omp_get_max_threads());
  const int ni = argc > 3 ? std::atoi(argv[2]) : 100;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 100;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 50;
  bool same = true;
  for (int scheme : {4, 5}) {
    std::vector<f32> f1, fn;
    const double r1 = run(scheme, ni, nj, 1, steps, f1);
    const double rn = run(scheme, ni, nj, threads, steps, fn);
    std::printf("%s (scheme %d), salinity, %d x %d cells x 10 layers, %d steps\n",
                scheme == 4 ? "COSTRANW" : "COSTRAN", scheme, ni, nj, steps);
    std::printf("  1 thread : %12.0f cell-steps per second\n", r1);
    std::printf("  %d threads: %12.0f cell-steps per second (speed-up %.2f)\n", threads, rn,
                rn / r1);
    std::printf("  fields of 1 and %d threads %s\n", threads,
                f1 == fn ? "bit-identical" : "DIFFER");
    same = same && f1 == fn;
  }
  return same ? 0 : 1;
}
