// The frame the time-loop benchmarks share: a synthetic bowl-shaped basin with a tilted surface,
// bottom drag and an inflow; the timed steps of one loop on a given thread count; and the run on
// 1 and N threads in a scratch folder with its report of cell-steps per second and the check that
// both thread counts give the same surface, velocities and turbulence.
#pragma once

#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "hydro/loop_fixture.hpp"

namespace kova::bench {

using kova::testing::BasinSetup;
using kova::testing::LoopSetup;

// One time loop as the benchmark drives it: settings made after the basin, start-up and step.
struct TimeLoop {
  const char* title;
  void (*prepare)();
  void (*startup)();
  bool (*step)();
};

inline void make_bench_basin(int ni, int nj, int threads, int steps, void (*prepare)()) {
  BasinSetup s;
  s.ni = ni;
  s.nj = nj;
  s.threads = threads;
  // A bowl 4 to 20 m deep.
  s.bed = [ni, nj](int i, int j) {
    const float x = (static_cast<float>(i) - 0.5f * ni) / ni;
    const float y = (static_cast<float>(j) - 0.5f * nj) / nj;
    return -(4.0f + 16.0f * (1.0f - 2.0f * x * x) * (1.0f - 2.0f * y * y));
  };
  LoopSetup t;
  t.nstepsperiod = 100;
  t.refperiod = 500.0f;  // DT = 5 s
  t.nperiods = steps / t.nstepsperiod + 2;
  testing::make_loop_basin(s, t);
  prepare();
  for (i32 l = 2; l <= LA; ++l) {
    P(l) += GRAV * 0.1f * std::cos(3.1415927f * static_cast<f32>(IL(l)) / static_cast<f32>(ni));
    P1(l) = P(l);
    HP(l) = P(l) * GRAVINV - BELV(l);
    H1P(l) = HP(l);
  }
  VVISCBKC = 1e-3f;
  for (i32 l = 1; l <= LC; ++l) BOTROUGHX(l) = BOTROUGHY(l) = 0.0025f;
  NQSIJ = 1;
  QSIJL(1) = LIJ(ni / 2, nj / 2);
  QSIJFRAC(1) = 1.0f;
  QSIJAUX(1) = 1.0f;
  QSIJBAL(1, 1) = 20.0f;
  RSQ_TOL = 1e-10f;
}

inline double run(const TimeLoop& loop, int ni, int nj, int threads, int steps,
                  std::vector<f32>& out) {
  make_bench_basin(ni, nj, threads, steps + 5, loop.prepare);
  loop.startup();
  for (int n = 0; n < 5; ++n) loop.step();  // the first calls make the work arrays
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) loop.step();
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out.assign(P.begin(), P.end());
  out.insert(out.end(), UVEL.begin(), UVEL.end());
  out.insert(out.end(), TURBQ2.begin(), TURBQ2.end());
  return static_cast<double>(LA - 1) * steps / sec;
}

// The benchmark's main: arguments [threads [ni nj steps]].
inline int run_benchmark(int argc, char** argv, const TimeLoop& loop) {
  const int nmax = std::min(8, omp_get_max_threads());
  const int threads = argc > 1 ? std::atoi(argv[1]) : nmax;
  const int ni = argc > 3 ? std::atoi(argv[2]) : 200;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 200;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 100;
  // The loop writes its time log into #output of a scratch folder.
  std::string dir = (std::filesystem::temp_directory_path() / "kova-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 2;
  std::filesystem::current_path(dir);
  std::filesystem::create_directory("#output");
  kova::kovalog().create();
  kova::kovalog().release();
  std::vector<f32> o1, on;
  std::fflush(stdout);
  const double r1 = run(loop, ni, nj, 1, steps, o1);
  const double rn = run(loop, ni, nj, threads, steps, on);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  std::printf("%s, %d x %d cells, %d steps\n", loop.title, ni, nj, steps);
  std::printf("  1 thread : %12.0f cell-steps per second\n", r1);
  std::printf("  %d threads: %12.0f cell-steps per second (speed-up %.2f)\n", threads, rn, rn / r1);
  std::printf("  states of 1 and %d threads %s\n", threads, o1 == on ? "bit-identical" : "DIFFER");
  return o1 == on ? 0 : 1;
}

}  // namespace kova::bench
