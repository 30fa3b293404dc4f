// Benchmark: a run pinned to two idle cores of a busy machine. The program pins itself to the
// last two cores it may use, keeps every other core busy with a spinning process of its own, and
// times the upwelling basin (41 x 80 water cells, 16 layers) on 2 threads with the program's own
// waiting, on 2 threads with OMP_WAIT_POLICY=ACTIVE, and on 1 thread, each run a child process,
// the three in turn for the given number of rounds. Threads that take their idle cores for
// shared ones sleep at every barrier: then 2 threads are hardly faster than 1. Wanted: the own
// waiting within 10 % of ACTIVE. The project is read from the shared bench folder next to the
// repository (../shared/bench/upwelling-twin/fresh), or from the folder given.
// Usage: bench_pinned [steps [rounds [project folder]]]   (defaults 288 5)
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basin_bench.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The child: one run of the basin in a scratch copy of the project, its seconds on stdout.
int child(int threads, int steps, const char* project) {
  kova::set_wait_policy();
  kova::bench::ScratchFolder dir;
  if (!dir.ok()) return 2;
  for (const auto& f : fs::directory_iterator(project))
    if (f.is_regular_file()) fs::copy_file(f.path(), f.path().filename());
  return kova::bench::print_basin_seconds(threads, steps);
}

// The load: spins on the core it is pinned to until it is killed.
[[noreturn]] void load() {
  volatile unsigned long n = 0;
  for (;;) n = n + 1;
}

// Starts this program with the arguments, pinned to the cores of set, with the environment and
// the variables given (name=value; "name=" takes the name out). stdout comes back through out.
pid_t start(const std::vector<std::string>& args, const cpu_set_t& set,
            const std::vector<std::string>& vars, int* out) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& v : vars)
      replaced = replaced || entry.compare(0, v.find('=') + 1, v, 0, v.find('=') + 1) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& v : vars)
    if (v.back() != '=') env.push_back(v);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int fd[2] = {-1, -1};
  if (out != nullptr && ::pipe(fd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out != nullptr) {
    posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
    posix_spawn_file_actions_addclose(&fa, fd[0]);
  }
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // The child takes the cores of its parent: pin this thread for the start, then put it back.
  cpu_set_t own;
  sched_getaffinity(0, sizeof own, &own);
  sched_setaffinity(0, sizeof set, &set);
  pid_t pid = -1;
  if (posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  sched_setaffinity(0, sizeof own, &own);
  posix_spawn_file_actions_destroy(&fa);
  if (out != nullptr) {
    ::close(fd[1]);
    *out = fd[0];
  }
  return pid;
}

// Runs one timed child to its end; its seconds, or a negative value when it failed.
double timed(const std::vector<std::string>& args, const cpu_set_t& set,
             const std::vector<std::string>& vars) {
  int out = -1;
  const pid_t pid = start(args, set, vars, &out);
  if (pid < 0) return -1.0;
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(out);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return std::atof(text.c_str());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--load") == 0) load();
  if (argc > 4 && std::strcmp(argv[1], "--child") == 0)
    return child(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 288;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const fs::path project =
      argc > 3 ? fs::absolute(argv[3])
               : fs::path(KOVA_SOURCE_DIR) / ".." / "shared" / "bench" / "upwelling-twin" / "fresh";
  if (!fs::exists(project / "KOVA.INP")) {
    std::fprintf(stderr, "no project in %s\n", project.string().c_str());
    return 2;
  }
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 2;
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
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
  std::vector<pid_t> loads;
  for (std::size_t k = 0; k + 2 < cpus.size(); ++k) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[k], &one);
    loads.push_back(start({argv[0], "--load"}, one, {}, nullptr));
  }
  const std::string self = argv[0], n = std::to_string(steps), dir = project.string();
  const std::vector<std::string> two = {self, "--child", "2", n, dir};
  const std::vector<std::string> one = {self, "--child", "1", n, dir};
  const std::vector<std::string> own = {"OMP_WAIT_POLICY=", "GOMP_SPINCOUNT="};
  const std::vector<std::string> active = {"OMP_WAIT_POLICY=ACTIVE", "GOMP_SPINCOUNT="};
  std::vector<double> t_own, t_active, t_one;
  bool failed = false;
  for (int r = 0; r < rounds && !failed; ++r) {
    t_own.push_back(timed(two, run2, own));
    t_active.push_back(timed(two, run2, active));
    t_one.push_back(timed(one, run1, own));
    failed = t_own.back() <= 0.0 || t_active.back() <= 0.0 || t_one.back() <= 0.0;
  }
  for (pid_t p : loads)
    if (p > 0) ::kill(p, SIGKILL);
  for (pid_t p : loads)
    if (p > 0) ::waitpid(p, nullptr, 0);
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
      "upwelling basin, %d steps, pinned to cores %d and %d, %zu other cores loaded, %d "
      "rounds\n",
      steps, cpus[cpus.size() - 2], cpus.back(), loads.size(), rounds);
  std::printf("  2 threads, own waiting       : %s\n", range(t_own).c_str());
  std::printf("  2 threads, OMP_WAIT_POLICY=ACTIVE: %s\n", range(t_active).c_str());
  std::printf("  1 thread                     : %s\n", range(t_one).c_str());
  const double own_vs_active = median(t_own) / median(t_active);
  std::printf("  own waiting against ACTIVE: %.2f x the time (at most 1.10 wanted)\n",
              own_vs_active);
  std::printf("  speed against 1 thread: own waiting %.2f x, ACTIVE %.2f x\n",
              median(t_one) / median(t_own), median(t_one) / median(t_active));
  return own_vs_active <= 1.10 ? 0 : 1;
}
