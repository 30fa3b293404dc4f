// Benchmark: the time step on a busy machine. Two runs of the stratified coastal basin on 8
// threads each at once, on the same 8 cores, against one such run alone on them: each of the
// two should take at most 2.5 times as long as the one alone (2 would be a fair share; waiting
// threads that keep spinning on cores the other run needs make it far more). Each run is a
// child process of this program, started with the program's own waiting of the threads.
// Usage: bench_busy [ni nj steps [threads]]   (defaults 200 200 20 8)
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basin_bench.hpp"
#include "child_runs.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The child: one run, its seconds of the timed steps on stdout.
int child(int threads, int ni, int nj, int steps) {
  kova::bench::ScratchFolder dir;
  if (!dir.ok() || !kova::bench::write_basin_project(ni, nj)) return 2;
  return kova::bench::print_basin_seconds(threads, steps);
}

// A child started on the cores of this program; its start, for its deadline.
struct Child {
  pid_t pid = -1;
  int out = -1;
  Clock::time_point started;
};

Child start(const std::vector<std::string>& args, const cpu_set_t& set) {
  Child c;
  c.started = Clock::now();
  c.pid = kova::bench::start_child(args, set, {}, &c.out);
  return c;
}

// Waits for the child; its figure, or a negative value when it failed.
double finish(const Child& c) {
  const kova::bench::ChildEnd end = kova::bench::finish_child(c.pid, c.out, c.started, 3600.0);
  return end.ok ? std::atof(end.out.c_str()) : -1.0;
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
  const double alone = finish(start(args, use));
  const Child a = start(args, use), b = start(args, use);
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
