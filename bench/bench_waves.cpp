// Benchmark: cell-steps per second of the wind-wave step (WINDWAVETUR, growth and bed stress),
// of its radiation stresses (W_WAVESXY) and of a pass of the prescribed wave field (WAVESXY,
// every call a pass) on a square lake of 100 x 100 cells of 100 m and ten layers, on 1 and N
// threads; also checks that both give the same wave field and forcing. The fetch and the
// reading of wave.inp are done once, untimed. Only the three routines are timed.
// Usage: bench_waves [threads [n steps]]
#include <omp.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "input/input.hpp"
#include "state/state.hpp"
#include "waves/waves.hpp"

namespace {

using namespace kova;

// An n x n lake framed by land, 2 to 12 m deep, every cell with its corners and geometry.
void make_lake(int n, int kc, int threads) {
  IC = JC = n + 2;
  LC = n * n + 2;
  KC = kc;
  KB = 1;
  ICDIM = IC + 1;
  JCDIM = JC + 1;
  LCDIM = LC + 1;
  KCDIM = KCDIM2 = kc + 1;
  KBDIM = 2;
  for (i32* d : {&NTOXDIM, &NSEDDIM, &NSNDDIM, &NCHANDIM, &NGCELLMPDIM, &MHKCELLCNT})
    *d = std::max<i32>(*d, 1);
  NSTDIM = std::max(3, NTOXDIM + NSEDDIM + NSNDDIM);
  NCONDIM = std::max(7, 4 + NTOXDIM + NSEDDIM + NSNDDIM);
  for (state::ArrayInfo* a : state::registry())
    if (a->rule.by == state::Alloc::kVarAlloc || a->rule.by == state::Alloc::kOption ||
        a->rule.by == state::Alloc::kVarInit)
      a->allocate();
  for (i32 j = 1; j <= JC; ++j)
    for (i32 i = 1; i <= IC; ++i)
      IJCT(i, j) = IJCTLT(i, j) = (i == 1 || j == 1 || i == IC || j == JC) ? 9 : 5;
  CELLMAP();
  THREADCOUNT = threads;
  omp_set_num_threads(threads);
  NDOMAIN = threads;
  DOMAINSIZE = (LA - 1 + threads - 1) / threads;
  PI = 3.1415927f;
  GRAV = 9.81f;
  RHOWATER = 1000.0;
  QQLMIN = 1e-12f;
  HDRYMIN = 0.05f;
  WAVEC14A1 = 2.5e-5;
  WAVEC14B3 = 1.0f;
  WAVEV1 = WAVEV2 = 1;
  ISWAVE = 4;
  RESTARTINMODE = 0;
  KS = kc - 1;
  for (i32 k = 0; k <= kc; ++k) ZINTF(k) = static_cast<f32>(k) / static_cast<f32>(kc);
  for (i32 k = 1; k <= kc; ++k) LAYERFRAC(k) = 1.0f / static_cast<f32>(kc);
  for (i32 l = 1; l <= LC; ++l) {
    DXCELL(l) = DYCELL(l) = XLENU(l) = YLENU(l) = XLENV(l) = YLENV(l) = 100.0f;
    CELLAREA(l) = 1e4f;
    ROTUE(l) = ROTVN(l) = 1.0f;
    FACEU(l) = FACEV(l) = CELLSWITCH(l) = 1.0f;
  }
  for (i32 l = 2; l <= LA; ++l) {
    const f64 x0 = 100.0 * (IL(l) - 1), y0 = 100.0 * (JL(l) - 1);
    const f64 xs[4] = {x0, x0 + 100, x0 + 100, x0}, ys[4] = {y0, y0, y0 + 100, y0 + 100};
    for (i32 c = 1; c <= 4; ++c) {
      CORNX(l, c) = xs[c - 1];
      CORNY(l, c) = ys[c - 1];
    }
    CORNX(l, 5) = x0 + 50;
    CORNY(l, 5) = y0 + 50;
    CORNAREA(l) = 1e4;
    HP(l) = HCELLINIT(l) = 2.0f + 10.0f * static_cast<f32>(IL(l)) / static_cast<f32>(IC);
    WINDWAVEY(l) = 8.0f;
    WINDWAVEX(l) = 6.0f;
  }
  SNAPSHOT_INDEX = 1;
  SNAPSHOT_TIMES(1) = 1e9;
  WINDWAVEINIT();
}

struct Rates {
  double tur = 0, sxy = 0, prescribed = 0;
};

// wave.inp of the lake: every cell with waves, their energy, stresses and direction varying
// over the lake; a pass on every call.
void write_wave_inp() {
  std::ofstream f("wave.inp");
  f << "* the lake's waves\n " << LA - 1 << " 0 1 1 1 0 1.0 0 0 0 0 0\n";
  for (i32 l = 2; l <= LA; ++l) {
    const double x = static_cast<double>(IL(l)) / IC, y = static_cast<double>(JL(l)) / JC;
    const double e = 0.05 + 0.2 * x * y;
    f << ' ' << IL(l) << ' ' << JL(l) << ' ' << e << ' ' << 1500 * e << ' ' << 500 * e << ' '
      << 200 * e * (x - y) << ' ' << 0.05 * e << ' ' << 30 + 40 * y << ' ' << 4 + 2 * x << ' '
      << 25 + 30 * x << '\n';
  }
}

Rates run(int n, int threads, int steps, std::vector<f32>& out) {
  make_lake(n, 10, threads);
  // The growth and bed stress alone, then the radiation stresses alone.
  ISWAVE = 3;
  using clk = std::chrono::steady_clock;
  double t_tur = 0, t_sxy = 0;
  for (int s = -2; s < steps; ++s) {
    const auto t0 = clk::now();
    WINDWAVETUR();
    const auto t1 = clk::now();
    W_WAVESXY();
    const auto t2 = clk::now();
    if (s >= 0) {
      t_tur += std::chrono::duration<double>(t1 - t0).count();
      t_sxy += std::chrono::duration<double>(t2 - t1).count();
    }
  }
  out.assign(WVCELLC.begin(), WVCELLC.end());
  out.insert(out.end(), WAVEPER.begin(), WAVEPER.end());
  out.insert(out.end(), WAVERADA.begin(), WAVERADA.end());
  out.insert(out.end(), WAVERADB.begin(), WAVERADB.end());

  // The prescribed field: the file read at the first call, then a pass at every call.
  ISWAVE = 2;
  WAVEFIRST = 0;
  ISTRAN.fill(0);
  WAVEBLOPT = 0;
  QQCONST23 = 6.5f;
  write_wave_inp();
  WAVESXY();
  double t_pre = 0;
  for (int s = 0; s < steps; ++s) {
    for (i32 l = 2; l <= LA; ++l) HP(l) = HCELLINIT(l) + 0.01f * static_cast<f32>(s % 7);
    const auto t0 = clk::now();
    WAVESXY();
    t_pre += std::chrono::duration<double>(clk::now() - t0).count();
  }
  out.insert(out.end(), WAVEPER.begin(), WAVEPER.end());
  out.insert(out.end(), WAVEHGT.begin(), WAVEHGT.end());
  out.insert(out.end(), WVSISO.begin(), WVSISO.end());
  out.insert(out.end(), WAVERADA.begin(), WAVERADA.end());
  out.insert(out.end(), WAVERADB.begin(), WAVERADB.end());
  const double cs = static_cast<double>(LA - 1) * steps;
  return Rates{cs / t_tur, cs / t_sxy, cs / t_pre};
}

}  // namespace

int main(int argc, char** argv) {
  const int nmax = std::min(8, omp_get_max_threads());
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::min(4, nmax);
  const int n = argc > 2 ? std::atoi(argv[2]) : 100;
  const int steps = argc > 3 ? std::atoi(argv[3]) : 50;
  // The start-up writes its cell files into the output folder, and the prescribed field is
  // read from wave.inp: both in a folder of its own.
  std::string dir = (std::filesystem::temp_directory_path() / "kova-bench-waves-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 2;
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::filesystem::create_directories("#output");
  std::vector<f32> o1, on;
  const Rates r1 = run(n, 1, steps, o1);
  const Rates rn = run(n, threads, steps, on);
  std::printf("wind waves, %d x %d cells, %d layers, %d steps\n", n, n, KC, steps);
  std::printf("  cell-steps per second     1 thread   %d threads\n", threads);
  std::printf("  WINDWAVETUR          %12.0f %12.0f\n", r1.tur, rn.tur);
  std::printf("  W_WAVESXY            %12.0f %12.0f\n", r1.sxy, rn.sxy);
  std::printf("  WAVESXY (ISWAVE 2)   %12.0f %12.0f\n", r1.prescribed, rn.prescribed);
  std::printf("  wave state of 1 and %d threads %s\n", threads,
              o1 == on ? "bit-identical" : "DIFFER");
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
  return o1 == on ? 0 : 1;
}
