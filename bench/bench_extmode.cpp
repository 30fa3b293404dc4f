// Benchmark: cell-steps per second of the two-time-level external step (CALPUV2C) on a
// synthetic basin of about 200 x 200 cells with an M2 tide on its west side, a steady wind and
// implicit bottom friction, on 1 and N threads; also checks that both give the same surface.
// The bottom stress and the single-layer velocities between steps are simple stand-ins.
// Usage: bench_extmode [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/hydro/hydro_fixture.hpp"

namespace {

using namespace kova;
using kova::testing::BasinSetup;
using kova::testing::ObcCell;
using kova::testing::ObcSide;

void make_bench_basin(int ni, int nj, int threads) {
  BasinSetup s;
  s.ni = ni;
  s.nj = nj;
  s.dx = 100.0f;
  s.dy = 100.0f;
  s.dt = 5.0f;
  s.threads = threads;
  s.eta = 0.0f;
  s.ntidecon = 1;
  // A bowl 4 to 20 m deep, deepest toward the open west side.
  s.bed = [ni, nj](int i, int j) {
    const float x = static_cast<float>(i) / ni, y = (static_cast<float>(j) - 0.5f * nj) / nj;
    return -(4.0f + 16.0f * (1.0f - x) * (1.0f - 2.0f * y * y));
  };
  for (int j = 1; j <= nj; ++j) s.open.push_back(ObcCell{ObcSide::kWest, 1, j, 0});
  testing::make_basin(s);
  TIDEPERIOD(1) = 44712.0f;
  for (i32 m = 1; m <= NOBCW; ++m) OBHARMBS(m, 1) = 0.5f * GRAV;
  BSTRESSOPT = 1;
  PUVPAR4 = 0.55f;
  PUVPAR5 = 0.45f;
  for (i32 l = 2; l <= LA; ++l) {
    BOTROUGHY(l) = BOTROUGHX(l) = 0.0025f;
    WINDSTRY(l) = 1.74e-4f;
  }
  RSQ_TOL = 1e-10f;
}

// The bottom stress of the previous step, as the time loop forms it (stand-in).
void bottom_stress() {
  for (i32 l = 2; l <= LA; ++l) {
    HDMTACC3(l) = BOTROUGHY(l) * std::fabs(UVEL(l, 1)) * UVEL(l, 1);
    HDMTACC1(l) = BOTROUGHX(l) * std::fabs(VVEL(l, 1)) * VVEL(l, 1);
  }
}

double run(int ni, int nj, int threads, int steps, std::vector<f32>& p_out) {
  make_bench_basin(ni, nj, threads);
  for (int n = 0; n < 5; ++n) {  // the first calls make the work arrays
    bottom_stress();
    testing::step_external();
  }
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) {
    bottom_stress();
    testing::step_external();
  }
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  p_out.assign(P.begin(), P.end());
  return static_cast<double>(LA - 1) * steps / sec;
}

}  // namespace

int main(int argc, char** argv) {
  const int nmax = std::min(8, omp_get_max_threads());
  const int threads = argc > 1 ? std::atoi(argv[1]) : nmax;
  const int ni = argc > 3 ? std::atoi(argv[2]) : 200;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 200;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 100;
  std::vector<f32> p1, pn;
  const double r1 = run(ni, nj, 1, steps, p1);
  const double rn = run(ni, nj, threads, steps, pn);
  std::printf("external step (CALPUV2C), %d x %d cells, %d steps, %d solver iterations/step\n", ni,
              nj, steps, SOLVERITER);
  std::printf("  1 thread : %12.0f cell-steps per second\n", r1);
  std::printf("  %d threads: %12.0f cell-steps per second (speed-up %.2f)\n", threads, rn, rn / r1);
  std::printf("  surfaces of 1 and %d threads %s\n", threads,
              p1 == pn ? "bit-identical" : "DIFFER");
  return p1 == pn ? 0 : 1;
}
