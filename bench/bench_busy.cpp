// Benchmark: the time step on a busy machine. Two runs of the stratified coastal basin on 8
// threads each at once, on the same 8 cores, against one such run alone on them: each of the
// two should take at most 2.5 times as long as the one alone (2 would be a fair share; waiting
// threads that keep spinning on cores the other run needs make it far more). Each run is a
// child process of this program, started with the program's own waiting of the threads.
// Usage: bench_busy [ni nj steps [threads]]   (defaults 200 200 20 8)
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basin_bench.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The child: one run, its seconds of the timed steps on stdout.
int child(int threads, int ni, int nj, int steps) {
  kova::bench::ScratchFolder dir;
  if (!dir.ok() || !kova::bench::write_basin_project(ni, nj)) return 2;
  return kova::bench::print_basin_seconds(threads, steps);
}

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child start(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fd[2];
  Child c;
  if (::pipe(fd) != 0) return c;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
  posix_spawn_file_actions_addclose(&fa, fd[0]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&c.pid, "/proc/self/exe", &fa, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  ::close(fd[1]);
  c.out = fd[0];
  return c;
}

// Waits for the child; its figure, or a negative value when it failed.
double finish(const Child& c) {
  if (c.pid < 0) return -1.0;
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(c.out, buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(c.out);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return std::atof(text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  kova::set_wait_policy();
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0 && argc > 5)
    return child(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  const int ni = argc > 3 ? std::atoi(argv[1]) : 200;
  const int nj = argc > 3 ? std::atoi(argv[2]) : 200;
  const int steps = argc > 3 ? std::atoi(argv[3]) : 20;
  const int threads = argc > 4 ? std::atoi(argv[4]) : 8;

  // The first cores this program may use, as many as the threads; the children inherit them.
  cpu_set_t allowed, use;
  CPU_ZERO(&use);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 2;
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < threads; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &use);
      ++taken;
    }
  if (taken < threads) {
    std::printf("only %d cores available, %d needed\n", taken, threads);
    return 2;
  }
  if (sched_setaffinity(0, sizeof use, &use) != 0) return 2;

  const std::vector<std::string> args = {argv[0],
                                         "--child",
                                         std::to_string(threads),
                                         std::to_string(ni),
                                         std::to_string(nj),
                                         std::to_string(steps)};
  const double alone = finish(start(args));
  const Child a = start(args), b = start(args);
  const double ta = finish(a), tb = finish(b);
  if (alone <= 0.0 || ta <= 0.0 || tb <= 0.0) {
    std::printf("a run failed\n");
    return 1;
  }
  const char* spin = std::getenv("GOMP_SPINCOUNT");
  const char* policy = std::getenv("OMP_WAIT_POLICY");
  std::printf("stratified basin %d x %d x 16 cells, %d steps, %d threads, on %d cores\n", ni, nj,
              steps, threads, taken);
  std::printf("  waiting: OMP_WAIT_POLICY=%s GOMP_SPINCOUNT=%s\n", policy ? policy : "(unset)",
              spin ? spin : "(unset)");
  std::printf("  one run alone  : %8.3f s\n", alone);
  std::printf("  two runs at once: %8.3f s and %8.3f s\n", ta, tb);
  const double worst = std::max(ta, tb) / alone;
  std::printf("  slowest of the two against one alone: %.2f x (at most 2.5 wanted)\n", worst);
  return worst <= 2.5 ? 0 : 1;
}
