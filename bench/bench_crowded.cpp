// Benchmark: a run on crowded cores. The program pins itself to the last cores it may use (6 by
// default), starts busy processes on the same cores (20 by default, each spinning on any of
// them), and times a whole run of a project (examples/sediment-channel by default: small, so
// that the barriers of a step cost more than its work on crowded cores) on 1 thread, 2 threads
// and as many threads as cores, under each wait setting a user may give: none,
// OMP_WAIT_POLICY=PASSIVE, OMP_WAIT_POLICY=ACTIVE, GOMP_SPINCOUNT=300000 and
// GOMP_SPINCOUNT=infinite. Each run is a child process (the whole program, start-up to run end,
// as the user starts it), killed at the deadline; the settings and thread counts take turns
// within each round, so that a change of the machine's own load meets them all. It prints each
// run's median time against the one-thread time of its setting (wanted: at most 3 times it)
// and against the one-thread runs of all settings together, a steadier figure on a machine
// whose own load changes.
// With a program given, the runs are of that program (another build of kova) instead.
// Usage: bench_crowded [cores [busy [rounds [deadline s [project folder [program]]]]]]
//        (defaults 6 20 3 120 examples/sediment-channel)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basin_bench.hpp"
#include "child_runs.hpp"

namespace {

namespace fs = std::filesystem;

// The child: the whole program on threads threads in a scratch copy of the project, its console
// dropped; the program given, or the model linked into this one.
int child(const char* threads, const char* project, const char* program) {
  kova::bench::ScratchFolder dir;
  if (!dir.ok()) return 2;
  fs::copy(project, ".", fs::copy_options::recursive);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, 1);
  const std::string nt = std::string("-NT") + threads;
  std::string name = program != nullptr ? program : "kova", nop = "-NOP";
  char* argv[] = {name.data(), nop.data(), const_cast<char*>(nt.c_str()), nullptr};
  if (program == nullptr) {
    kova::set_wait_policy();
    return kova::KOVA(3, argv);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return 2;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Setting {
  const char* name;
  std::vector<std::string> vars;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--load") == 0) kova::bench::spin_load();
  if (argc > 3 && std::strcmp(argv[1], "--child") == 0)
    return child(argv[2], argv[3], argc > 4 ? argv[4] : nullptr);
  const int cores = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
  const int busy = argc > 2 ? std::max(0, std::atoi(argv[2])) : 20;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const double deadline = argc > 4 ? std::max(1.0, std::atof(argv[4])) : 120.0;
  const fs::path project = argc > 5 ? fs::absolute(argv[5])
                                    : fs::path(KOVA_SOURCE_DIR) / "examples" / "sediment-channel";
  const std::string program = argc > 6 ? fs::absolute(argv[6]).string() : std::string();
  if (!fs::exists(project / "KOVA.INP")) {
    std::fprintf(stderr, "no project in %s\n", project.string().c_str());
    return 2;
  }
  const std::vector<int> cpus = kova::bench::allowed_cores();
  if (static_cast<int>(cpus.size()) < cores) {
    std::printf("%zu cores available, %d needed\n", cpus.size(), cores);
    return 2;
  }
  const std::vector<int> used(cpus.end() - cores, cpus.end());
  const cpu_set_t set = kova::bench::core_set(used);

  const std::vector<std::string> own = {"OMP_WAIT_POLICY=", "GOMP_SPINCOUNT="};
  const std::vector<Setting> settings = {
      {"own waiting", own},
      {"OMP_WAIT_POLICY=PASSIVE", {"OMP_WAIT_POLICY=PASSIVE", "GOMP_SPINCOUNT="}},
      {"OMP_WAIT_POLICY=ACTIVE", {"OMP_WAIT_POLICY=ACTIVE", "GOMP_SPINCOUNT="}},
      {"GOMP_SPINCOUNT=300000", {"OMP_WAIT_POLICY=", "GOMP_SPINCOUNT=300000"}},
      {"GOMP_SPINCOUNT=infinite", {"OMP_WAIT_POLICY=", "GOMP_SPINCOUNT=infinite"}},
  };
  std::vector<int> counts = {1, 2, cores};
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());

  const std::string before = load_average();
  kova::bench::Loads loads;
  for (int k = 0; k < busy; ++k)
    loads.add(kova::bench::start_child({argv[0], "--load"}, set, {}, nullptr));
  const std::string self = argv[0], dir = project.string();
  // One run first, to bring the project and the program into the file cache.
  auto args = [&](int threads) {
    std::vector<std::string> a = {self, "--child", std::to_string(threads), dir};
    if (!program.empty()) a.push_back(program);
    return a;
  };
  kova::bench::run_child(args(1), set, own, deadline);
  // times[setting][count]: the seconds of each round; a run past the deadline counts as it.
  std::vector<std::vector<std::vector<double>>> times(
      settings.size(), std::vector<std::vector<double>>(counts.size()));
  std::vector<std::vector<int>> late(settings.size(), std::vector<int>(counts.size(), 0));
  bool failed = false;
  for (int r = 0; r < rounds; ++r)
    for (std::size_t s = 0; s < settings.size(); ++s)
      for (std::size_t c = 0; c < counts.size(); ++c) {
        const kova::bench::ChildEnd end =
            kova::bench::run_child(args(counts[c]), set, settings[s].vars, deadline);
        if (!end.ok && !end.timed_out) failed = true;
        late[s][c] += end.timed_out;
        times[s][c].push_back(end.seconds);
      }
  const std::size_t loaded = loads.size();

  if (!program.empty()) std::printf("program %s\n", program.c_str());
  std::printf(
      "%s, whole runs, pinned to %d cores (%d..%d) with %zu busy processes on them, "
      "%d rounds, deadline %.0f s\n",
      project.filename().string().c_str(), cores, used.front(), used.back(), loaded, rounds,
      deadline);
  std::printf("load average before: %s, after: %s\n", before.c_str(), load_average().c_str());
  // One thread does not wait, so its time is the same under every setting but for the
  // machine's own changes: the one-thread runs of all settings together give the steadier
  // figure, printed beside each setting's own.
  std::vector<double> all_one;
  for (const auto& t : times) all_one.insert(all_one.end(), t[0].begin(), t[0].end());
  const double pooled = median(all_one);
  std::printf("  one thread, all settings: median %.2f s (%.2f .. %.2f)\n", pooled,
              *std::min_element(all_one.begin(), all_one.end()),
              *std::max_element(all_one.begin(), all_one.end()));
  std::printf("  %-26s %8s  %16s  %-18s %s\n", "wait setting", "threads", "median",
              "(fastest .. slowest)", "against 1 thread: own, all");
  double worst = 0.0;
  for (std::size_t s = 0; s < settings.size(); ++s) {
    const double one = median(times[s][0]);
    for (std::size_t c = 0; c < counts.size(); ++c) {
      const std::vector<double>& v = times[s][c];
      const double t = median(v);
      const double ratio = t / one;
      worst = std::max(worst, ratio);
      const char* over = late[s][c] * 2 >= rounds ? ">" : " ";
      std::printf("  %-26s %8d  %s%13.2f s  (%6.2f .. %6.2f)  %s%6.2f x  %s%6.2f x\n",
                  c == 0 ? settings[s].name : "", counts[c], over, t,
                  *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                  over, ratio, over, t / pooled);
    }
  }
  std::printf("  slowest against one thread of its setting: %.2f x (at most 3 wanted)\n", worst);
  if (failed) std::printf("  a run failed\n");
  return !failed && worst <= 3.0 ? 0 : 1;
}
