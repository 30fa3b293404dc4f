// Benchmark: cell-steps per second of the surface forcing (CALTSXY), the layer velocities
// (CALUVW), the bottom stress (CALTBXY) and the buoyancy (CALBUOY) on a synthetic basin of about
// 200 x 200 cells and five uneven layers, with a wind series, an M2 tide on its west side and
// the external mode between them, on 1 and N threads; also checks that both give the same
// layer velocities and depths. Only the named routines are timed.
// Usage: bench_internal [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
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
  NWINDSER = 1;
  NWINDSERDIM = 1;
  NWINDPTS = 2;
  BasinSetup s;
  s.ni = ni;
  s.nj = nj;
  s.kc = 5;
  s.dt = 5.0f;
  s.threads = threads;
  s.ntidecon = 1;
  s.bed = [ni, nj](int i, int j) {
    const float x = static_cast<float>(i) / ni, y = (static_cast<float>(j) - 0.5f * nj) / nj;
    return -(4.0f + 16.0f * (1.0f - x) * (1.0f - 2.0f * y * y));
  };
  for (int j = 1; j <= nj; ++j) s.open.push_back(ObcCell{ObcSide::kWest, 1, j, 0});
  testing::make_basin(s);
  testing::set_layers({0.1f, 0.15f, 0.2f, 0.25f, 0.3f});
  TIDEPERIOD(1) = 44712.0f;
  for (i32 m = 1; m <= NOBCW; ++m) OBHARMBS(m, 1) = 0.5f * GRAV;
  RSQ_TOL = 1e-10f;
  BSTRESSOPT = 1;
  VVISCWT = 1.0f;
  ISTRAN(1) = ISTRAN(2) = 1;
  WSERNPTS(1) = 2;
  WSERPAR(1) = 1.0f;
  WSERTAB3(1, 1) = 0.0f;
  WSERTAB3(2, 1) = 1e9f;
  WSERTAB1(1, 1) = WSERTAB1(2, 1) = 10.0f;
  WSERTAB2(1, 1) = WSERTAB2(2, 1) = 60.0f;
  for (i32 l = 2; l <= LA; ++l) {
    ROTUE(l) = ROTVN(l) = 1.0f;
    CELLANGLE(l) = 1.0f;
    ROUGHCELL(l) = 0.01f;
    BOTROUGHX(l) = BOTROUGHY(l) = 1.0f;
    CELLWET(l) = true;
    for (i32 k = 1; k <= KC; ++k) {
      UVINTF1(l, k) = UVINTF2(l, k) = 1000.0f;
      SAL(l, k) = 30.0f - 0.01f * static_cast<f32>(IL(l));
      TEM(l, k) = 10.0f + static_cast<f32>(k);
    }
  }
  const i32 ntl = 2, two = 1;
  CALTBXY(ntl, two);
  N = -1;
  CALTSXY();
  N = 0;
  CALTSXY();
}

struct Rates {
  double forcing = 0, layers = 0, bottom = 0, buoyancy = 0;
};

// One step of the loop's order for these routines, the external mode between them; the time
// spent in each named routine is added to its clock.
void step(double* clock) {
  using clk = std::chrono::steady_clock;
  auto timed = [&](int i, auto&& f) {
    const auto t0 = clk::now();
    f();
    clock[i] += std::chrono::duration<double>(clk::now() - t0).count();
  };
  const i32 ntl = 2, two = 1;
  N = N + 1;
  TIME_SECONDS = static_cast<f64>(N) * static_cast<f64>(DT);
  TIMEDAY = TIME_SECONDS / 86400.0;
  timed(0, [] { CALTSXY(); });
  CALPUV2C();
  // The loop's copy of the time levels; the explicit shear terms of the momentum step, which
  // is not part of this benchmark, are zero.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      UVEL1(l, k) = UVEL(l, k);
      VVEL1(l, k) = VVEL(l, k);
      QXLAY1(l, k) = QXLAY(l, k);
      QYLAY1(l, k) = QYLAY(l, k);
      WVEL1(l, k) = WVEL(l, k);
      WTEMP(l, k) = 0.0f;
      DZAUXLK(l, k) = 0.0f;
    }
  timed(1, [&] { CALUVW(ntl, two); });
  timed(3, [] { CALBUOY(true); });
  timed(2, [&] { CALTBXY(ntl, two); });
}

Rates run(int ni, int nj, int threads, int steps, std::vector<f32>& out) {
  make_bench_basin(ni, nj, threads);
  double warm[4] = {0, 0, 0, 0};
  for (int n = 0; n < 3; ++n) step(warm);
  double clock[4] = {0, 0, 0, 0};
  for (int n = 0; n < steps; ++n) step(clock);
  out.assign(UVEL.begin(), UVEL.end());
  out.insert(out.end(), HP.begin(), HP.end());
  const double cs = static_cast<double>(LA - 1) * steps;
  return Rates{cs / clock[0], cs / clock[1], cs / clock[2], cs / clock[3]};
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
  std::printf("internal mode and stresses, %d x %d cells, %d layers, %d steps\n", ni, nj, KC,
              steps);
  std::printf("  cell-steps per second     1 thread   %d threads\n", threads);
  std::printf("  CALTSXY              %12.0f %12.0f\n", r1.forcing, rn.forcing);
  std::printf("  CALUVW               %12.0f %12.0f\n", r1.layers, rn.layers);
  std::printf("  CALTBXY              %12.0f %12.0f\n", r1.bottom, rn.bottom);
  std::printf("  CALBUOY              %12.0f %12.0f\n", r1.buoyancy, rn.buoyancy);
  std::printf("  velocities and depths of 1 and %d threads %s\n", threads,
              o1 == on ? "bit-identical" : "DIFFER");
  return o1 == on ? 0 : 1;
}
