// Benchmark: cell-steps per second of the bed's run-time work per sediment step, the layer
// management CALBLAY followed by the consolidation CALBED, with relaxation (option 1) and with
// finite strain (option 3), on 100 x 100 cells and 10 bed layers of cohesive sediment, on 1 and
// N threads; also checks that both thread counts give the same bed.
// Usage: bench_calbed [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../tests/transport/transport_fixture.hpp"
#include "sediment/sediment.hpp"

namespace {

using namespace kova;

struct Rates {
  double calblay, calbed;  // cell-steps per second of each routine
};

Rates run(i32 option, int ni, int nj, int threads, int steps, std::vector<f32>& out) {
  testing::TransportSetup s;
  s.ni = ni;
  s.nj = nj;
  s.kb = 10;
  s.nsed = 1;
  s.threads = threads;
  NSTDIM = 3;
  testing::make_transport_basin(s);
  ISTRAN(6) = 1;
  SEDCLASSP1(1) = 2.65f;
  SEDCLASPA(1) = 1.0f / 2.65e6f;
  SEDCLASSP2(1) = 3.0f;
  DTSTEP = 600.0f;
  DTSTEPINV = 1.0f / DTSTEP;
  C37PAR4 = 0.05f;
  IBEDCONSOL = option;
  EVOIDFINAL = 1.0f;
  CONSOLRATE = 86400.0f;
  BEDCONSP1 = 0.0f;  // built-in stress and conductivity laws
  BEDCONSP4 = 0.0f;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 l = 2; l <= LA; ++l) {
    KBT(l) = 8;
    for (i32 k = 1; k <= KB; ++k) {
      const f32 e = k <= 8 ? 2.0f + 3.0f * u(rng) : 0.0f;
      const f32 h = k <= 8 ? 0.01f + 0.03f * u(rng) : 0.0f;
      HBED(l, k) = HBED1(l, k) = h;
      VRDBED(l, k) = VRDBED1(l, k) = e;
      PORBED(l, k) = PORBED1(l, k) = e / (1.0f + e);
      SEDB(l, k, 1) = SEDB1(l, k, 1) = h / (1.0f + e) / SEDCLASPA(1);
      BEDVOLFRAC(l, k, 1) = k <= 8 ? 1.0f : 0.0f;
    }
  }
  // First calls outside the timing.
  CALBLAY();
  CALBED();
  double tlay = 0.0, tbed = 0.0;
  for (int n = 0; n < steps; ++n) {
    const auto t0 = std::chrono::steady_clock::now();
    CALBLAY();
    const auto t1 = std::chrono::steady_clock::now();
    CALBED();
    const auto t2 = std::chrono::steady_clock::now();
    tlay += std::chrono::duration<double>(t1 - t0).count();
    tbed += std::chrono::duration<double>(t2 - t1).count();
  }
  out.assign(HBED.begin(), HBED.end());
  out.insert(out.end(), VRDBED.begin(), VRDBED.end());
  out.insert(out.end(), BEDLAYE.begin(), BEDLAYE.end());
  const double cells = static_cast<double>(LA - 1) * steps;
  return Rates{cells / tlay, cells / tbed};
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::min(4, omp_get_max_threads());
  const int ni = argc > 3 ? std::atoi(argv[2]) : 100;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 100;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 50;
  bool same = true;
  for (i32 option : {1, 3}) {
    std::vector<f32> f1, fn;
    const Rates r1 = run(option, ni, nj, 1, steps, f1);
    const Rates rn = run(option, ni, nj, threads, steps, fn);
    std::printf("CALBLAY, then CALBED option %d (%s), %d x %d cells x 10 bed layers, %d steps\n",
                option, option == 1 ? "relaxation" : "finite strain", ni, nj, steps);
    std::printf("  1 thread : CALBLAY %12.0f, CALBED %12.0f cell-steps per second\n", r1.calblay,
                r1.calbed);
    std::printf(
        "  %d threads: CALBLAY %12.0f, CALBED %12.0f cell-steps per second (speed-up %.2f, "
        "%.2f)\n",
        threads, rn.calblay, rn.calbed, rn.calblay / r1.calblay, rn.calbed / r1.calbed);
    std::printf("  bed of 1 and %d threads %s\n", threads, f1 == fn ? "bit-identical" : "DIFFER");
    same = same && f1 == fn;
  }
  return same ? 0 : 1;
}
