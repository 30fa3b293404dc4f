// Benchmark: the share of a step of the coastal upwelling basin (41 x 80 water cells, 16 layers,
// the two-time-level loop) that the explicit-limit check of the horizontal momentum diffusion
// takes: the check each step runs (the gate of the depths' drift), CALHDMF whole, and the search
// a step runs only when the gate reaches the limit's margin (the rows formed anew and brought
// to the largest rate); on 1 and 8 threads, with the limit it finds. The project is read from
// the shared bench folder next to the repository (../shared/bench/upwelling-twin/fresh), or
// from the folder given.
// Usage: bench_hdmf_limit [steps [project folder [threads ...]]]   (defaults 50, 1 8)
#include <chrono>
#include <cstdlib>

#include "basin_bench.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double seconds_of(int times, F&& f) {
  const auto t0 = Clock::now();
  for (int n = 0; n < times; ++n) f();
  return std::chrono::duration<double>(Clock::now() - t0).count() / times;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace kova;
  set_wait_policy();
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const fs::path project =
      argc > 2 ? fs::absolute(argv[2])
               : fs::path(KOVA_SOURCE_DIR) / ".." / "shared" / "bench" / "upwelling-twin" / "fresh";
  std::vector<int> counts;
  for (int a = 3; a < argc; ++a) counts.push_back(std::max(1, std::atoi(argv[a])));
  if (counts.empty()) counts = {1, 8};
  if (!fs::exists(project / "KOVA.INP")) {
    std::fprintf(stderr, "no project in %s\n", project.string().c_str());
    return 2;
  }
  bench::ScratchFolder dir;
  if (!dir.ok()) return 2;
  for (const auto& f : fs::directory_iterator(project))
    if (f.is_regular_file()) fs::copy_file(f.path(), f.path().filename());
  for (int t : counts) {
    new_run();
    ::mkdir("#output", 0777);
    kova_out().create();
    kovalog().create();
    THREADCOUNT = t;
    omp_set_num_threads(t);
    // The uniform viscosity of the project, then with the deformation term (card C12 value 2 =
    // 0.2), whose viscosity the gate takes from the viscosity's loop every step.
    for (const f32 coef : {0.0f, 0.2f}) {
      double step = 0.0, check = 0.0, routine = 0.0, search = 0.0;
      DiffusionLimit d;
      f32 most = 0.0f;
      with_thread_team(t, [&] {
        if (coef == 0.0f) {
          start_up();
          hdmt2t_startup();
        }
        HVISCCOEF = coef;
        for (int n = 0; n < 3; ++n) hdmt2t_step();
        step = seconds_of(steps, [] { hdmt2t_step(); });
        check = seconds_of(steps * 20, [] { momentum_diffusion_check(false); });
        routine = seconds_of(steps, [] { CALHDMF(); });
        search = seconds_of(3, [&] { d = momentum_diffusion_limit(false); });
        most = AHCELL(d.l, d.k);
      });
      std::printf(
          "coastal upwelling basin %d x %d cells x %d layers, %d threads, card C12 value 2 = %.1f: "
          "a step %.3f ms\n"
          "  the check of a step  %9.2f us  %6.3f %% of the step\n"
          "  CALHDMF whole        %9.2f us  %6.3f %%\n"
          "  a search (near the limit only) %9.2f ms  %6.1f %%\n"
          "  share of the limit of the step %.5f at the viscosity %.3g m2/s of cell %d %d %d: its "
          "limit %.2f m2/s\n",
          IC - 2, JC - 2, KC, t, double(coef), 1e3 * step, 1e6 * check, 100.0 * check / step,
          1e6 * routine, 100.0 * routine / step, 1e3 * search, 100.0 * search / step, d.share,
          double(most), IL(d.l), JL(d.l), d.k, double(most) / d.share);
    }
    kova_out().release();
    kovalog().release();
  }
  return 0;
}
