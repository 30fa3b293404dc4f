// Benchmark: a run pinned to two cores of its own. The program pins itself to the last two cores
// it may use, keeps every other core busy with a spinning process of its own at nice 19 (work
// elsewhere on the host, which the run's cores do not share; --idle leaves them idle), and times
// the upwelling basin (41 x 80 water cells, 16 layers) on 2 threads with the program's own
// waiting, on 2 threads with OMP_WAIT_POLICY=ACTIVE, and on 1 thread, each run a child process,
// the three in turn for the given number of rounds. Wanted: the own waiting within 10 % of
// ACTIVE. With another build's bench_pinned given, each round times its three runs too, the two
// builds taking turns first, for a comparison on the same load. The project is read from the
// shared bench folder next to the repository (../shared/bench/upwelling-twin/fresh), or from the
// folder given.
// Usage: bench_pinned [--idle] [steps [rounds [project folder [other bench_pinned]]]]
//        (defaults 288 7)
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basin_bench.hpp"
#include "child_runs.hpp"

namespace {

namespace fs = std::filesystem;
using kova::bench::run_child;
using kova::bench::start_child;

// The child: one run of the basin in a scratch copy of the project, its seconds on stdout.
int child(int threads, int steps, const char* project) {
  kova::set_wait_policy();
  kova::bench::ScratchFolder dir;
  if (!dir.ok()) return 2;
  for (const auto& f : fs::directory_iterator(project))
    if (f.is_regular_file()) fs::copy_file(f.path(), f.path().filename());
  return kova::bench::print_basin_seconds(threads, steps);
}

// Runs one timed child of program to its end; its seconds, or a negative value when it failed.
double timed(const char* program, const std::vector<std::string>& args, const cpu_set_t& set,
             const std::vector<std::string>& vars) {
  const kova::bench::ChildEnd end = run_child(args, set, vars, 3600.0, program);
  return end.ok ? std::atof(end.out.c_str()) : -1.0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The times of one build: 2 threads with its own waiting, with ACTIVE, and 1 thread [s].
struct Times {
  std::string program;
  std::vector<double> own, active, one;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--load") == 0) {
    // Work elsewhere on the host: it gives way to any other work that wants its core, in its
    // session's group too where the kernel groups sessions (autogroup), whose own nice holds
    // between the groups.
    ::setpriority(PRIO_PROCESS, 0, 19);
    if (std::FILE* group = std::fopen("/proc/self/autogroup", "w")) {
      std::fputs("19", group);
      std::fclose(group);
    }
    kova::bench::spin_load();
  }
  if (argc > 4 && std::strcmp(argv[1], "--child") == 0)
    return child(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  const bool idle = argc > 1 && std::strcmp(argv[1], "--idle") == 0;
  if (idle) {
    --argc;
    ++argv;
  }
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 288;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const fs::path project =
      argc > 3 ? fs::absolute(argv[3])
               : fs::path(KOVA_SOURCE_DIR) / ".." / "shared" / "bench" / "upwelling-twin" / "fresh";
  if (!fs::exists(project / "KOVA.INP")) {
    std::fprintf(stderr, "no project in %s\n", project.string().c_str());
    return 2;
  }
  std::vector<Times> builds(1);
  builds[0].program = "/proc/self/exe";
  if (argc > 4) {
    builds.emplace_back();
    builds[1].program = fs::absolute(argv[4]).string();
  }
  const std::vector<int> cpus = kova::bench::allowed_cores();
  if (cpus.size() < 3) {
    std::printf("%zu cores available, at least 3 needed\n", cpus.size());
    return 2;
  }
  cpu_set_t run2, run1;
  CPU_ZERO(&run2);
  CPU_ZERO(&run1);
  CPU_SET(cpus[cpus.size() - 2], &run2);
  CPU_SET(cpus.back(), &run2);
  CPU_SET(cpus.back(), &run1);
  auto loads = std::make_unique<kova::bench::Loads>();
  for (std::size_t k = 0; !idle && k + 2 < cpus.size(); ++k)
    loads->add(start_child({argv[0], "--load"}, kova::bench::core_set({cpus[k]}), {}, nullptr,
                           "/proc/self/exe", true));
  const std::string n = std::to_string(steps), dir = project.string();
  const std::vector<std::string> own = {"OMP_WAIT_POLICY=", "GOMP_SPINCOUNT="};
  const std::vector<std::string> active = {"OMP_WAIT_POLICY=ACTIVE", "GOMP_SPINCOUNT="};
  bool failed = false;
  for (int r = 0; r < rounds && !failed; ++r)
    for (std::size_t k = 0; k < builds.size() && !failed; ++k) {
      Times& b = builds[(k + r) % builds.size()];
      const char* program = b.program.c_str();
      const std::vector<std::string> two = {b.program, "--child", "2", n, dir};
      const std::vector<std::string> one = {b.program, "--child", "1", n, dir};
      b.own.push_back(timed(program, two, run2, own));
      b.active.push_back(timed(program, two, run2, active));
      b.one.push_back(timed(program, one, run1, own));
      failed = b.own.back() <= 0.0 || b.active.back() <= 0.0 || b.one.back() <= 0.0;
    }
  const std::size_t loaded = loads->size();
  loads.reset();
  if (failed) {
    std::printf("a run failed\n");
    return 1;
  }
  auto range = [](const std::vector<double>& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "median %7.3f s  (%.3f .. %.3f)", median(v),
                  *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    return std::string(buf);
  };
  std::printf(
      "upwelling basin, %d steps, pinned to cores %d and %d, %zu other cores loaded at nice 19, "
      "%d rounds\n",
      steps, cpus[cpus.size() - 2], cpus.back(), loaded, rounds);
  double own_vs_active = 0.0;
  for (std::size_t k = 0; k < builds.size(); ++k) {
    const Times& b = builds[k];
    if (builds.size() > 1) std::printf(" %s\n", k == 0 ? "this build" : builds[k].program.c_str());
    std::printf("  2 threads, own waiting           : %s\n", range(b.own).c_str());
    std::printf("  2 threads, OMP_WAIT_POLICY=ACTIVE: %s\n", range(b.active).c_str());
    std::printf("  1 thread                         : %s\n", range(b.one).c_str());
    const double ratio = median(b.own) / median(b.active);
    std::printf("  own waiting against ACTIVE: %.2f x the time (at most 1.10 wanted)\n", ratio);
    std::printf("  speed against 1 thread: own waiting %.2f x, ACTIVE %.2f x\n",
                median(b.one) / median(b.own), median(b.one) / median(b.active));
    if (k == 0) own_vs_active = ratio;
  }
  return own_vs_active <= 1.10 ? 0 : 1;
}
