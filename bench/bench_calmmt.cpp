// Benchmark: the cost of the mean-mass-transport averaging in a two-time-level step. The
// synthetic bowl basin at 100 x 100 cells and 10 layers runs its steps once without the
// averaging (MMTOPT 2) and once with it on the long path (NAVGINT = NSTEPSPERIOD, so that
// every step also adds the velocity, displacement and product sums), and CALMMT alone is
// timed on the same state.
// Usage: bench_calmmt [threads [ni nj steps [layers]]]   (defaults 1 100 100 50 10)
#include <cstdio>

#include "hydro/hydro.hpp"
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
  s.kc = g_kc;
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

double time_calmmt(int calls) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < calls; ++n) CALMMT();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  kova::set_wait_policy(argv);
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
  std::printf("two-time-level step (HDMT2T), %d x %d x %d cells, %d steps, %d thread(s)\n", g_ni,
              g_nj, g_kc, steps, threads);
  std::printf("  without averaging       : %8.2f ms a step\n", 1e3 * off);
  std::printf("  with long-path averaging: %8.2f ms a step (%+.1f %%)\n", 1e3 * on,
              100.0 * (on - off) / off);
  std::printf("  CALMMT alone            : %8.2f ms a call\n", 1e3 * alone);
  return 0;
}
