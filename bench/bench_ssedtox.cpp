// Benchmark: cell-class steps per second of the whole sediment step SSEDTOX (preparation pass,
// cohesive and sand steps with bed load, bed update, layer management, consolidation) on
// 100 x 100 cells, 10 water layers, 5 bed layers, 2 cohesive and 2 sand classes under a
// uniform current, on 1 and N threads; also checks that both thread counts give the same
// water and bed.
// Usage: bench_ssedtox [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../tests/transport/transport_fixture.hpp"
#include "common/sediment_formulas.hpp"
#include "sediment/sediment.hpp"

namespace {

using namespace kova;

// Measures one thread count: builds the basin through the shared test fixture, overwrites the
// model's global arrays with a synthetic flow and bed, calls SSEDTOX once untimed and then steps
// times under the clock. The main routine calls it for one thread and then for the requested
// count, and compares the fields copied into out. Those copies are needed because both runs work
// on the same global arrays.
double run(int ni, int nj, int threads, int steps, std::vector<f32>& out) {
  testing::TransportSetup s;
  s.ni = ni;
  s.nj = nj;
  s.kc = 10;
  s.kb = 5;
  s.nsed = 2;
  s.nsnd = 2;
  s.threads = threads;
  testing::make_transport_basin(s);
  ISTRAN(GRP_SED) = ISTRAN(GRP_SND) = 1;
  NSEDSTEP = 1;
  QQCONST23 = std::pow(16.6f, 2.0f / 3.0f);
  SEDC13V1 = 0.4f;
  WAVEC14A1 = 2.5e-5;
  C37PAR5 = 0.4f;
  C37PAR6 = 0.5f;
  C37PAR7 = 0.2f;
  IBEDCONSOL = 0;
  ICOHERO(1) = 4;
  IBEDLOAD = 1;
  BEDLOADOPT = 0;
  const f32 dsand[2] = {2e-4f, 5e-4f};
  for (i32 c = 1; c <= 4; ++c) {
    SEDCLASSP1(c) = 2.65f;
    SEDCLASPA(c) = 1.0f / 2.65e6f;
    SEDCLASSP2(c) = 0.6667f;
  }
  for (i32 ns = 1; ns <= 2; ++ns) {
    SEDCLSP4(ns) = 1e-5f * static_cast<f32>(ns);
    SEDCLASSP3(ns) = 1e-4f;
    SEDCLASSP7(ns) = 5e-5f;
    SEDCLSINI(ns) = 1e-3f;
    SEDCLASSP5(ns) = 1.0f;
  }
  for (i32 nx = 1; nx <= 2; ++nx) {
    // Sand classes follow the two cohesive ones in the shared class arrays, so nx = 1, 2 gives c =
    // 3, 4, while the bed-load arrays BLCARD2, BLCARD4 and BLCARD5 are indexed by nx itself.
    const i32 c = 2 + nx;
    SEDCLASPC(c) = dsand[nx - 1];
    SEDCLSP4(c) = SETSTVEL(dsand[nx - 1], 2.65f);
    SNDCLASSP1(c) = 0.047f;
    f32 dstar = 0, ustar = 0;
    SETSHLD(SEDCLASSP3(c), SNDCLASSP1(c), SEDCLASPC(c), SEDCLASSP1(c), dstar, ustar);
    SNDC42V1(c) = 1;
    SNDC42V2(c) = 1;
    BLCARD2(nx) = 1.5f;
    BLCARD4(nx) = 1.0f;
    BLCARD5(nx) = 1.0f;
  }
  // The fixed seed and the serial order of the draws give every run identical input; without that
  // the comparison between thread counts would mean nothing.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 l = 1; l <= LC; ++l) {
    BCWGTW(l) = BCWGTE(l) = BCWGTS(l) = BCWGTN(l) = 1.0f;
    BEDCHG1(l) = BEDCHG2(l) = BEDCHG3(l) = BEDCHG4(l) = 1.0f;
    CELLFLAGB(l) = 1.0f;
    SEDTMPA(l) = 1.0f;
    const f32 speed = 0.4f + 0.4f * u(rng);
    for (i32 k = 1; k <= KC; ++k) UVEL(l, k) = speed;
    // Near-bed turbulence grows with the square of the cell's speed: at 0.6 the value is about
    // 6.507 * 0.003 * 0.36 = 0.0070.
    TURBQ2(l, 0) = QQCONST23 * 3e-3f * speed * speed;
  }
  for (i32 l = 2; l <= LA; ++l) {
    KBT(l) = 5;
    for (i32 k = 1; k <= KB; ++k) {
      HBED(l, k) = HBED1(l, k) = 0.05f;
      // The bed values agree with each other: porosity 0.4 gives a void ratio of 0.4 / 0.6 =
      // 0.6667, and a bulk density of 0.4 * 1000 + 0.6 * 2650 = 1990.
      VRDBED(l, k) = VRDBED1(l, k) = 0.6667f;
      PORBED(l, k) = PORBED1(l, k) = 0.4f;
      BDENBED(l, k) = BDENBED1(l, k) = 1990.0f;
      for (i32 c = 1; c <= 2; ++c) {
        // One draw fills both arrays, so they start equal.
        SEDB(l, k, c) = SEDB1(l, k, c) = 10000.0f + 5000.0f * u(rng);
        SNDB(l, k, c) = SNDB1(l, k, c) = 20000.0f + 5000.0f * u(rng);
      }
      TAUCRSURF(l, k) = TAUCRMASS(l, k) = 1e-4f;
      ERATESURF(l, k) = 1e-3f;
    }
    for (i32 k = 1; k <= KC; ++k)
      for (i32 c = 1; c <= 2; ++c) {
        SED(l, k, c) = 20.0f * u(rng);
        SND(l, k, c) = 10.0f * u(rng);
      }
  }
  SSEDTOX(2, 1, 1.0f);  // first call (saved work) outside the timing
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) SSEDTOX(2, 1, 1.0f);
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out.assign(SED.begin(), SED.end());
  out.insert(out.end(), SND.begin(), SND.end());
  out.insert(out.end(), SEDB.begin(), SEDB.end());
  out.insert(out.end(), SNDB.begin(), SNDB.end());
  out.insert(out.end(), HBED.begin(), HBED.end());
  // Cells 2..LA times four classes: 10000 cells and 20 steps make 800000 cell-class steps, divided
  // by the seconds.
  return static_cast<double>(LA - 1) * 4.0 * steps / t;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::min(4, omp_get_max_threads());
  // Grid sizes count only as a pair; a lone ni is ignored.
  const int ni = argc > 3 ? std::atoi(argv[2]) : 100;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 100;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 20;
  std::vector<f32> f1, fn;
  const double r1 = run(ni, nj, 1, steps, f1);
  const double rn = run(ni, nj, threads, steps, fn);
  bool finite = true;
  // Checking f1 is enough, since success also requires fn to equal it. A NaN never equals itself,
  // so it also reports DIFFER.
  for (const f32 v : f1) finite = finite && std::isfinite(v);
  std::printf(
      "SSEDTOX, %d x %d cells x 10 layers, 5 bed layers, 2 + 2 classes, bed load, %d steps\n", ni,
      nj, steps);
  std::printf("  1 thread : %12.0f cell-class steps per second\n", r1);
  std::printf("  %d threads: %12.0f cell-class steps per second (speed-up %.2f)\n", threads, rn,
              rn / r1);
  std::printf("  water and bed of 1 and %d threads %s%s\n", threads,
              f1 == fn ? "bit-identical" : "DIFFER", finite ? "" : " (NOT FINITE)");
  return f1 == fn && finite ? 0 : 1;
}
