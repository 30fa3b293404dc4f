// Benchmark: drifter-steps per second of the drifter step with 10^5 drifters spread over a
// 100 x 100 grid of 100 m cells in a uniform current, with the horizontal random walk, on 1
// and N threads (a static split of the drifters). The placement at release is left out: the
// timed steps move drifters that are already in their cells.
// Usage: bench_drifterc [threads [drifters steps]]
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/common.hpp"
#include "drifters/drifters.hpp"
#include "input/input.hpp"
#include "state/state.hpp"

namespace {

using namespace kova;

constexpr i32 kN = 100;       // cells along each side
constexpr f64 kSide = 100.0;  // cell side [m]

void make_grid() {
  IC = JC = kN;
  LC = kN * kN + 2;
  KC = 2;
  KB = 1;
  ICDIM = IC + 1;
  JCDIM = JC + 1;
  LCDIM = LC + 1;
  KCDIM = KCDIM2 = KC + 1;
  KBDIM = 2;
  for (i32* n : {&NTOXDIM, &NSEDDIM, &NSNDDIM, &NCHANDIM, &NGCELLMPDIM, &MHKCELLCNT, &NOBC1DIM,
                 &NOBC2DIM, &NOBC3DIM, &NOBC4DIM, &NQSIJDIM, &NWRCELLDIM, &NWRSERDIM, &NSTRUCTDIM})
    *n = 1;
  NSTDIM = 3;
  NCONDIM = 7;
  for (state::ArrayInfo* a : state::registry())
    if (a->rule.by == state::Alloc::kVarAlloc || a->rule.by == state::Alloc::kOption ||
        a->rule.by == state::Alloc::kVarInit)
      a->allocate();
  for (i32 j = 1; j <= JC; ++j)
    for (i32 i = 1; i <= IC; ++i) IJCT(i, j) = IJCTLT(i, j) = 5;
  CELLMAP();
  for (i32 l = 2; l <= LA; ++l) {
    const f64 x0 = (IL(l) - 1) * kSide, y0 = (JL(l) - 1) * kSide;
    const f64 xs[4] = {x0, x0 + kSide, x0 + kSide, x0}, ys[4] = {y0, y0, y0 + kSide, y0 + kSide};
    for (int c = 0; c < 4; ++c) {
      CORNX(l, c + 1) = xs[c];
      CORNY(l, c + 1) = ys[c];
    }
    CORNX(l, 5) = x0 + 0.5 * kSide;
    CORNY(l, 5) = y0 + 0.5 * kSide;
    CORNAREA(l) = kSide * kSide;
    FACEU(l) = IL(l) > 1 ? 1.0f : 0.0f;
    FACEV(l) = JL(l) > 1 ? 1.0f : 0.0f;
    CELLFLAGB(l) = BCWGTW(l) = BCWGTE(l) = BCWGTS(l) = BCWGTN(l) = 1.0f;
    ROTUE(l) = ROTVN(l) = 1.0f;
    HP(l) = 4.0f;
    BELV(l) = -4.0f;
  }
  for (i32 k = 1; k <= KC; ++k) {
    LAYERFRAC(k) = 0.5f;
    ZINTF(k) = 0.5f * static_cast<f32>(k);
    ZCEN(k) = 0.5f * static_cast<f32>(k) - 0.25f;
  }
  UVEL.fill(0.02f);
  UVEL1.fill(0.02f);
  VVEL.fill(0.01f);
  VVEL1.fill(0.01f);
  DT = 10.0f;
}

// drifter.inp with n drifters on a regular spread over the middle of the grid.
void write_drifters(i32 n) {
  std::ofstream f("drifter.inp");
  f << "0 1 1 0.1 0 1.0\n0 1 1440\n" << n << " 1\n1 0\n";
  for (i32 k = 0; k < n; ++k)
    f << 1000.0 + std::fmod(k * 37.7, 8000.0) << " " << 1000.0 + std::fmod(k * 53.3, 8000.0)
      << " 1.0 0 1 1\n";
}

double run(int threads, i32 drifters, int steps) {
  new_run();
  make_grid();
  write_drifters(drifters);
  DRIFTERINP();
  omp_set_num_threads(threads);
  TIMEDAY = 1e-4;
  DRIFTERC();  // placement and header
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 1; s <= steps; ++s) {
    TIMEDAY = 1e-4 + s * 10.0 / 86400.0;
    DRIFTERC();
  }
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return static_cast<double>(drifters) * steps / sec;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
  const i32 drifters = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int steps = argc > 3 ? std::atoi(argv[3]) : 20;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kova-bench-drifters-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "#output");
  std::filesystem::current_path(dir);
  const double one = run(1, drifters, steps);
  const double many = run(threads, drifters, steps);
  std::printf("drifters %d, steps %d\n", drifters, steps);
  std::printf("1 thread:   %.3g drifter-steps/s\n", one);
  std::printf("%d threads: %.3g drifter-steps/s (x%.2f)\n", threads, many, many / one);
  std::filesystem::current_path(dir.parent_path());
  std::filesystem::remove_all(dir);
  return 0;
}
