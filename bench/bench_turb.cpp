// Benchmark: cell-steps per second of the eddy viscosity (CALAVB) and the two-time-level
// turbulence closure (CALQQ2T) on a synthetic basin of 200 x 200 cells and ten layers with a
// sheared, stratified flow and open boundaries on the west and east sides, on 1 and N threads;
// also checks that both give the same turbulence state. Only the two routines are timed.
// Usage: bench_turb [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/hydro/turb_fixture.hpp"

namespace {

using namespace kova;
using kova::testing::LayeredSetup;
using kova::testing::ObcSide;

void make_bench_basin(int ni, int nj, int kc, int threads) {
  LayeredSetup s;
  s.basin.ni = ni;
  s.basin.nj = nj;
  s.basin.kc = kc;
  s.basin.dt = 5.0f;
  s.basin.threads = threads;
  s.basin.bed = [ni, nj](int i, int j) {
    const float x = static_cast<float>(i) / ni, y = (static_cast<float>(j) - 0.5f * nj) / nj;
    return -(4.0f + 16.0f * (1.0f - x) * (1.0f - 2.0f * y * y));
  };
  for (int j = 1; j <= nj; ++j) {
    s.conc.push_back({ObcSide::kWest, 1, j});
    s.conc.push_back({ObcSide::kEast, ni, j});
  }
  testing::make_layered(s);
  GBUOY = 9.81f * 7.5e-4f;
  ITURBOPT2 = 2;
  for (i32 l = 2; l <= LA; ++l) {
    H1P(l) = HP(l);
    const f32 x = static_cast<f32>(IL(l)) / static_cast<f32>(ni);
    for (i32 k = 1; k <= KC; ++k) {
      const f32 z = (static_cast<f32>(k) - 0.5f) / static_cast<f32>(KC);
      UVEL(l, k) = 0.5f * std::log(1.0f + 30.0f * z) / std::log(31.0f);
      VVEL(l, k) = 0.05f * (x - 0.5f) * z;
      QXTRAN(l, k) = UVEL(l, k) * HP(l) * 100.0f;
      QYTRAN(l, k) = VVEL(l, k) * HP(l) * 100.0f;
      BUOY(l, k) = 1e-3f * (1.0f - z) * x;
    }
    TURBQ2(l, 0) = 5e-3f;
    TURBQ2(l, KC) = 1e-4f;
  }
}

struct Rates {
  double avb = 0, qq = 0;
};

Rates run(int ni, int nj, int threads, int steps, std::vector<f32>& out) {
  make_bench_basin(ni, nj, 10, threads);
  using clk = std::chrono::steady_clock;
  double clock[2] = {0, 0};
  const i32 ntl = 2;
  for (int n = -3; n < steps; ++n) {
    N = n + 4;
    const auto t0 = clk::now();
    CALAVB(ntl);
    const auto t1 = clk::now();
    CALQQ2T(ntl);
    const auto t2 = clk::now();
    if (n >= 0) {
      clock[0] += std::chrono::duration<double>(t1 - t0).count();
      clock[1] += std::chrono::duration<double>(t2 - t1).count();
    }
  }
  out.assign(TURBQ2.begin(), TURBQ2.end());
  out.insert(out.end(), QQLOWER.begin(), QQLOWER.end());
  out.insert(out.end(), AV.begin(), AV.end());
  const double cs = static_cast<double>(LA - 1) * steps;
  return Rates{cs / clock[0], cs / clock[1]};
}

}  // namespace

int main(int argc, char** argv) {
  const int nmax = std::min(8, omp_get_max_threads());
  const int threads = argc > 1 ? std::atoi(argv[1]) : nmax;
  const int ni = argc > 3 ? std::atoi(argv[2]) : 200;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 200;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 50;
  std::vector<f32> o1, on;
  const Rates r1 = run(ni, nj, 1, steps, o1);
  const Rates rn = run(ni, nj, threads, steps, on);
  std::printf("eddy viscosity and turbulence closure, %d x %d cells, %d layers, %d steps\n", ni, nj,
              KC, steps);
  std::printf("  cell-steps per second     1 thread   %d threads\n", threads);
  std::printf("  CALAVB               %12.0f %12.0f\n", r1.avb, rn.avb);
  std::printf("  CALQQ2T              %12.0f %12.0f\n", r1.qq, rn.qq);
  std::printf("  turbulence state of 1 and %d threads %s\n", threads,
              o1 == on ? "bit-identical" : "DIFFER");
  return o1 == on ? 0 : 1;
}
