// Benchmark: the still column of examples/still-column (one cell 38 m deep in four layers, the
// water at rest, a constant vertical diffusivity of 1 m2/s, uniform salinity 35, temperature 14
// and dye 1) run for a year of 300 s steps on the two-time-level loop. Nothing moves and no
// gradient exists, so every layer must keep its start value: prints the largest relative change
// of S, T and dye over the run (at most 1e-6 of the value, checked after every step) and the
// cell-layer steps per second. Returns 1 when a field changed by more.
// Usage: bench_still_column [days]   (default 365)
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "basin_bench.hpp"

namespace {

struct Field {
  const char* name;
  const kova::FArray<kova::f32, 2>& c;
  double start;
  double worst;
};

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace kova;
  const int days = argc > 1 ? std::max(1, std::atoi(argv[1])) : 365;
  const fs::path project = fs::path(KOVA_SOURCE_DIR) / "examples" / "still-column";
  bench::ScratchFolder dir;
  if (!dir.ok()) return 2;
  for (const auto& f : fs::directory_iterator(project))
    if (f.is_regular_file()) fs::copy_file(f.path(), f.path().filename());
  // Card C7: the periods of one day.
  std::string inp = bench::read_text("KOVA.INP");
  if (!bench::change_card(inp, "C7 NPER", std::to_string(days) + " 288 0 0 0 0 0 0 1 1 0")) {
    std::fprintf(stderr, "no card C7 in %s\n", (project / "KOVA.INP").string().c_str());
    return 2;
  }
  bench::write_text("KOVA.INP", inp);

  new_run();
  ::mkdir("#output", 0777);
  kova_out().create();
  kovalog().create();
  THREADCOUNT = 1;
  omp_set_num_threads(1);
  start_up();
  hdmt2t_startup();
  Field fields[] = {{"salinity", SAL, 35.0, 0.0}, {"temperature", TEM, 14.0, 0.0},
                    {"dye", DYE, 1.0, 0.0}};
  long steps = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (steps < 288L * days && hdmt2t_step()) {
    ++steps;
    for (Field& f : fields)
      for (i32 l = 2; l <= LA; ++l)
        for (i32 k = 1; k <= KC; ++k)
          f.worst = std::max(f.worst, std::fabs(f.c(l, k) - f.start) / f.start);
  }
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long cells = LA - 1;
  kova_out().release();
  kovalog().release();

  std::printf("still column %ld cell x %d layers, %ld steps of 300 s (%d days)\n", cells, KC, steps,
              days);
  bool kept = true;
  for (const Field& f : fields) {
    std::printf("  %-11s largest relative change %.3e%s\n", f.name, f.worst,
                f.worst <= 1e-6 ? "" : "  ABOVE 1e-6");
    kept = kept && f.worst <= 1e-6;
  }
  std::printf("  %12.0f cell-layer steps per second\n", static_cast<double>(cells) * KC * steps / sec);
  return kept ? 0 : 1;
}
