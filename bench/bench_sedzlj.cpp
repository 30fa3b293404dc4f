// Benchmark: cell-steps per second of the multi-class bed model's sediment step SEDZLJ_MAIN
// (stress, slope, bed load, settling, erosion and deposition of every cell, bed change) on
// 100 x 100 cells, 5 water layers, 8 bed layers and 4 size classes under a current above the
// critical stresses, on 1 and N threads; also checks that both thread counts give the same
// bed and water column.
// Usage: bench_sedzlj [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/hydro/hydro_fixture.hpp"
#include "sediment/sedzlj/sedzlj.hpp"

namespace {

using namespace kova;

// Puts the model's global state back to the same start before each run, so the second thread count
// does not begin from the bed and water column that the first has already changed.
void make(int ni, int nj, int threads) {
  SEDZLJON = true;
  ZLJMODE = 1;
  ZLJDIMA = 4;
  ZLJDIMB = 4;
  KB = 8;
  KBDIM = 9;
  NSED = 4;
  NSEDDIM = 4;
  NSND = 0;
  NSNDDIM = 1;
  NTOX = 0;
  NTOXDIM = 1;
  NSTDIM = 4;
  testing::BasinSetup b;
  b.ni = ni;
  b.nj = nj;
  b.kc = 5;
  b.threads = threads;
  b.bed = [](int i, int j) { return -3.0f + 0.001f * static_cast<float>(i + j); };
  testing::make_basin(b);
  VARZEROKEB();
  for (i32 k = 1; k <= KC; ++k) DZINTF(k) = 1.0f / LAYERFRAC(k);
  ISTRAN(6) = 1;
  DTSTEP = 30.0f;
  DTSTEPINV = 1.0f / DTSTEP;
  ZLJRHOS = 2650.0;
  ZLJPAR168 = 1000.0;
  ZLJTACTM = 2.0;
  ZLJDEPMULT = 1.0;
  ZLJBEDLOAD = 1;
  ZLJMORPH = 1;
  ZLJSLOPE = 1;
  ZLJZ0 = 200.0;
  IGRPOPT(6) = 1;
  // Diameters are in micrometres; dividing by 1.0e4 gives centimetres, to match gravity as 980 and
  // a viscosity of 0.01 in CGS units.
  const double diam[4] = {10.0, 40.0, 150.0, 300.0};
  const double x = 1.65 * 980.0 / 1.0e-4;
  for (i32 k = 1; k <= 4; ++k) {
    ZLJDIAM(k) = diam[k - 1];
    ZLJTCRE(k) = 0.3 * k;
    ZLJTCRSUS(k) = 0.5 * k;
    DISTAR(k) = diam[k - 1] / 1.0e4 * std::cbrt(x);
    // The settling speed follows from the dimensionless diameter. For 150 micrometres DISTAR is
    // about 3.79 and y about 1.50, so the speed is 0.01 / 0.015 * 1.84, about 1.23 cm/s.
    const double y = std::sqrt(DISTAR(k) * DISTAR(k) * 1.2 + 25.0) - 5.0;
    ZLJWSET(k) = 0.01 / (diam[k - 1] * 1.0e-4) * std::sqrt(y) * y;
    SEDCLASSP1(k) = 2.65f;
    SEDCLASSP2(k) = 1.0f;
  }
  for (i32 i = 1; i <= 4; ++i) ZLJTAULIST(i) = std::pow(4.0, i - 1);
  for (i32 m = 1; m <= 4; ++m) {
    ZLJINSIZE(m) = 10.0 * std::pow(3.0, m - 1);
    ZLJINTCRE(m) = 0.3 * m;
    // Rates grow fivefold per stress entry and fall with the size index: m = 2, i = 3 gives 1.0e-5
    // * 25 / 2 = 1.25e-4.
    for (i32 i = 1; i <= 4; ++i) ZLJINERATE(m, i) = 1.0e-5 * std::pow(5.0, i - 1) / m;
  }
  for (i32 l = 2; l <= LA; ++l) {
    HBEDT(l) = 0.0f;
    for (i32 k = 1; k <= KB; ++k) {
      ZLJBEDDEN(k, l) = 1.2;
      ZLJTAUCRL(k, l) = 0.5 + 0.2 * k;
      // The top two layers start empty and are flagged 0 below; layers 3 to 8 hold 5.0 each.
      ZLJBEDA(k, l) = ZLJBEDMASS0(k, l) = k <= 2 ? 0.0 : 5.0;
      ZLJBEDB(k, l) = k <= 2 ? 0 : 1;
      for (i32 j = 1; j <= 4; ++j) ZLJFRAC(j, k, l) = 0.25;
      for (i32 i = 1; i <= 4; ++i) ZLJERATE(k, l, i) = 1.0e-4 * std::pow(3.0, i - 1);
      VRDBED(l, k) = 1.0f;
      // Mass over density gives centimetres and 0.01 turns them into metres: 5.0 / 1.2 is about
      // 0.042 m a layer, 0.25 m for the six filled ones.
      HBEDT(l) += static_cast<f32>(0.01 * ZLJBEDA(k, l) / 1.2);
    }
    KBT(l) = KB;
    ZBEDB(l) = BELV(l) - HBEDT(l);
    CELLWET(l) = true;
    for (i32 ns = 1; ns <= 4; ++ns)
      for (i32 k = 1; k <= KC; ++k) SED(l, k, ns) = 20.0f;
  }
  // Covers the entries at 1 and LC too, outside the water cells 2 to LA. The depth-integrated
  // flows are the layer velocities times the face depths, so both describe the same current.
  for (i32 l = 1; l <= LC; ++l) {
    UEXT(l) = 0.8f * HU(l);
    VEXT(l) = 0.1f * HV(l);
    CELLFLAGB(l) = 1.0f;
    for (i32 k = 1; k <= KC; ++k) {
      UVEL(l, k) = 0.8f;
      VVEL(l, k) = 0.1f;
    }
  }
}

double run(int ni, int nj, int threads, int steps, std::vector<double>& out) {
  make(ni, nj, threads);
  N = 1;
  SEDZLJ_MAIN();  // first call outside the timing
  const auto t0 = std::chrono::steady_clock::now();
  // N goes on from the untimed call, so exactly steps calls are timed.
  for (int n = 2; n <= steps + 1; ++n) {
    N = n;
    SEDZLJ_MAIN();
  }
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Bed masses and concentrations go into one vector; widening the floats to double is exact, so
  // the comparison in main stays bitwise strict.
  out.assign(ZLJBEDA.begin(), ZLJBEDA.end());
  out.insert(out.end(), SED.begin(), SED.end());
  return static_cast<double>(LA - 1) * steps / sec;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
  const int ni = argc > 3 ? std::atoi(argv[2]) : 100;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 100;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 50;
  std::vector<double> one, many;
  const double r1 = run(ni, nj, 1, steps, one);
  const double rn = run(ni, nj, threads, steps, many);
  std::printf(
      "SEDZLJ_MAIN %d x %d cells, KC 5, KB 8, 4 classes: %.3g cell-steps/s on 1 thread, "
      "%.3g on %d\n",
      ni, nj, r1, rn, threads);
  // No tolerance is allowed, and a NaN in either result also counts as a difference.
  if (one != many) {
    std::printf("THREAD COUNTS DIFFER\n");
    return 1;
  }
  return 0;
}
