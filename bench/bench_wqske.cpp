// Benchmark: cell-layer-steps per second of the water-column kinetics, options 0 (WQSKE0),
// 1 (WQSKE1), 2 (WQSKE2) and 4 (WQSKE4, over its own blocks), on 100 x 100 cells and 10 layers with
// every constituent active, lit, settling and rising algae and macroalgae, on 1 and N threads; also
// checks that both give the same fields. The driver's copy of the start values before each call is
// not timed. Usage: bench_wqske [threads [cells steps]]
#include <omp.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../tests/wq/kinetics_fixture.hpp"

namespace {

using namespace kova;

double run(int cells, int threads, int steps, i32 option, std::vector<f32>& out) {
  kova::testing::KinBox b;
  b.kc = 10;
  b.cells = cells;
  b.macroalgae = true;
  kova::testing::make_kinetics_box(b);
  DOMAINSIZE = 250;
  NDOMAIN = (cells + DOMAINSIZE - 1) / DOMAINSIZE;
  WQC4V4 = static_cast<f32>(cells / DOMAINSIZE);  // option 4's blocks cover the cells when
  WQC4V5 = static_cast<f32>(DOMAINSIZE);          // the block size divides them
  if (cells % DOMAINSIZE != 0) {
    WQC4V4 = 1.0f;
    WQC4V5 = static_cast<f32>(cells);
  }
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0.2f, 1.0f);
  for (i32 n = 1; n <= NWQCONSTDIM; ++n)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, n) = u(rng);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      WQLIGHTB(l, k) = u(rng);
      TEM(l, k) = 10.0f + 10.0f * u(rng);
    }
  WQCELL0.fill(1.0f);
  KBP.fill(10.0f);
  RADCURR = 250.0f;
  SOLARCELL.fill(120.0f);
  RADWT0 = 1.0f;
  RADOPTMIN = 50.0f;
  FD = 0.5f;
  DOPTC = DOPTD = DOPTG = 1.0f;
  PMC(1) = PMD(1) = PMG(1) = PMM(1) = 1.5f;
  BMRC(1) = BMRD(1) = BMRG(1) = BMRM(1) = 0.05f;
  KHNC = KHND = KHNG = KHNM = 0.02f;
  KHPC = KHPD = KHPG = KHPM = 0.002f;
  WSC(1) = -0.2f;
  WSD(1) = WSRP(1) = WSLP(1) = WSS(1) = 0.5f;
  KDC(1) = 0.1f;
  KHORDO = 0.5f;
  KRO(1) = 2.0f;
  WQTTAB06.fill(0.1f);
  IWQSRP = 1;
  IWQBEN = 1;
  omp_set_num_threads(threads);
  kova::testing::kinetic_step(option);  // the first call makes the saved arrays
  double sec = 0;
  for (int n = 0; n < steps; ++n) {
    for (i32 nw = 1; nw <= NWQCONSTDIM; ++nw)  // the driver's start-of-step copy, not timed
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) WQCONCOLD(l, k, nw) = WQCONC(l, k, nw);
    const auto t0 = std::chrono::steady_clock::now();
    switch (option) {
      case 0:
        WQSKE0();
        break;
      case 1:
        WQSKE1();
        break;
      case 2:
        WQSKE2();
        break;
      default:
        WQSKE4();
        break;
    }
    sec += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  out.assign(WQCONC.begin(), WQCONC.end());
  return static_cast<double>(LA - 1) * KC * steps / sec;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::min(4, omp_get_max_threads());
  const int cells = argc > 3 ? std::atoi(argv[2]) : 10000;
  const int steps = argc > 3 ? std::atoi(argv[3]) : 10;
  bool same = true;
  for (const i32 option : {0, 1, 2, 4}) {
    std::vector<f32> f1, fn;
    const double r1 = run(cells, 1, steps, option, f1);
    const double rn = run(cells, threads, steps, option, fn);
    std::printf("water-column kinetics option %d (WQSKE%d), %d cells x 10 layers, %d steps\n",
                option, option, cells, steps);
    std::printf("  1 thread : %12.0f cell-layer-steps per second\n", r1);
    std::printf("  %d threads: %12.0f cell-layer-steps per second (speed-up %.2f)\n", threads, rn,
                rn / r1);
    std::printf("  fields of 1 and %d threads %s\n", threads,
                f1 == fn ? "bit-identical" : "DIFFER");
    // A fingerprint of the fields' bits (FNV-1a), to compare two builds for the same results.
    std::uint64_t print = 1469598103934665603ull;
    for (const f32 v : f1) print = (print ^ std::bit_cast<std::uint32_t>(v)) * 1099511628211ull;
    std::printf("  fields' fingerprint %016llx\n", static_cast<unsigned long long>(print));
    same = same && f1 == fn;
  }
  return same ? 0 : 1;
}
