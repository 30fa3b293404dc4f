// Benchmark: cell-layer steps per second of the coastal upwelling basin (41 x 80 water cells,
// 16 layers, the two-time-level loop with the turbulence closure and the antidiffusive
// correction of salinity and temperature) on 1, 2, 4 and 8 threads, and the check that every
// thread count ends in the same state. The project is read from the shared bench folder next
// to the repository (../shared/bench/upwelling-twin/fresh), or from the folder given.
// Usage: bench_upwelling [steps [project folder [threads ...]]]   (defaults 100, 1 2 4 8)
#include <cstdlib>

#include "basin_bench.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  kova::set_wait_policy();
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const fs::path project =
      argc > 2 ? fs::absolute(argv[2])
               : fs::path(KOVA_SOURCE_DIR) / ".." / "shared" / "bench" / "upwelling-twin" / "fresh";
  std::vector<int> counts;
  for (int a = 3; a < argc; ++a) counts.push_back(std::max(1, std::atoi(argv[a])));
  if (counts.empty()) counts = {1, 2, 4, 8};
  if (!fs::exists(project / "KOVA.INP")) {
    std::fprintf(stderr, "no project in %s\n", project.string().c_str());
    return 2;
  }
  kova::bench::ScratchFolder dir;
  if (!dir.ok()) return 2;
  for (const auto& f : fs::directory_iterator(project))
    if (f.is_regular_file()) fs::copy_file(f.path(), f.path().filename());
  std::vector<kova::f32> first, state;
  std::vector<double> rates;
  long cells = 0;
  bool same = true;
  for (int t : counts) {
    std::fflush(stdout);
    const double sec = kova::bench::run_basin(t, steps, state, cells);
    rates.push_back(static_cast<double>(cells) * kova::KC * steps / sec);
    if (first.empty())
      first = state;
    else
      same = same && state == first;
  }
  std::printf("coastal upwelling basin %ld cells x %d layers, %d steps\n", cells, kova::KC, steps);
  for (std::size_t n = 0; n < counts.size(); ++n)
    std::printf("  %d threads: %12.0f cell-layer steps per second (%.2f ms a step), %.2fx\n",
                counts[n], rates[n], 1e3 * cells * kova::KC / rates[n], rates[n] / rates[0]);
  std::printf("  states of all thread counts %s\n", same ? "bit-identical" : "DIFFER");
  return same ? 0 : 1;
}
