// Benchmark: the cost of the mean-mass-transport averaging. The synthetic bowl basin of the
// loop benchmarks (100 x 100 cells, one layer) runs two-time-level steps once without the
// averaging (MMTOPT 2) and once with it on the long path (NAVGINT = NSTEPSPERIOD, so that every
// step also adds the velocity, displacement and product sums); then CALMMT alone is timed at
// 100 x 100 cells and 10 layers, where it adds to its forty-odd arrays.
// Usage: bench_calmmt [threads [ni nj steps [layers]]]   (defaults 1 100 100 50 10)
#include <cstdio>

#include "hydro/hydro.hpp"
#include "hydro/hydro_fixture.hpp"
#include "loop_bench.hpp"
#include "main/main.hpp"
#include "output/output.hpp"

namespace {

using namespace kova;

int g_ni = 100, g_nj = 100, g_kc = 10;

double time_steps(bool averaging, int threads, int steps) {
  bench::BasinSetup s;
  s.ni = g_ni;
  s.nj = g_nj;
  s.threads = threads;
  s.bed = [](int i, int j) { return -(6.0f + 0.02f * static_cast<float>(i + j)); };
  bench::LoopSetup t;
  t.nstepsperiod = 100;
  t.refperiod = 500.0f;  // DT = 5 s
  t.nperiods = steps / t.nstepsperiod + 2;
  testing::make_loop_basin(s, t);
  MMTOPT = averaging ? 0 : 2;
  NAVGINT = NSTEPSPERIOD;  // the long path
  MMTCOUNT = 1;
  RESIDOPT3 = 0;
  for (i32 l = 2; l <= LA; ++l) {
    P(l) += GRAV * 0.05f * std::cos(3.1415927f * static_cast<f32>(IL(l)) / g_ni);
    P1(l) = P(l);
    HP(l) = P(l) * GRAVINV - BELV(l);
    H1P(l) = HP(l);
  }
  hdmt2t_startup();
  for (int n = 0; n < 3; ++n) hdmt2t_step();
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) hdmt2t_step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / steps;
}

// CALMMT alone on a basin of g_kc layers with moving fields, long path.
double time_calmmt(int calls) {
  bench::BasinSetup s;
  s.ni = g_ni;
  s.nj = g_nj;
  s.kc = g_kc;
  testing::make_basin(s);
  NAVGINT = NSTEPSPERIOD = calls;
  MMTOPT = 0;
  MMTCOUNT = 1;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      const f32 x = 0.001f * static_cast<f32>((l * 7 + k) % 101);
      UVEL(l, k) = x;
      VVEL(l, k) = -x;
      WVEL(l, k) = 1e-3f * x;
      UVEL2(l, k) = 10.0f * x;
      VVEL2(l, k) = -10.0f * x;
      SAL(l, k) = 30.0f + x;
      AB(l, k) = 1e-4f;
    }
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < calls; ++n) CALMMT();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  kova::set_wait_policy();
  const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
  if (argc > 3) {
    g_ni = std::atoi(argv[2]);
    g_nj = std::atoi(argv[3]);
  }
  const int steps = argc > 4 ? std::atoi(argv[4]) : 50;
  if (argc > 5) g_kc = std::atoi(argv[5]);
  std::string dir = (std::filesystem::temp_directory_path() / "kova-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 2;
  std::filesystem::current_path(dir);
  std::filesystem::create_directory("#output");
  kova::kovalog().create();
  kova::kovalog().release();
  const double off = time_steps(false, threads, steps);
  const double on = time_steps(true, threads, steps);
  const double alone = time_calmmt(steps);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  std::printf("two-time-level step (HDMT2T), %d x %d x 1 cells, %d steps, %d thread(s)\n", g_ni,
              g_nj, steps, threads);
  std::printf("  without averaging       : %8.2f ms a step\n", 1e3 * off);
  std::printf("  with long-path averaging: %8.2f ms a step (%+.1f %%)\n", 1e3 * on,
              100.0 * (on - off) / off);
  std::printf("  CALMMT alone, %d x %d x %d : %8.2f ms a call\n", g_ni, g_nj, g_kc, 1e3 * alone);
  return 0;
}
