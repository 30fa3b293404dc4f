// How busy the machine is, for the block barrier's choice between spinning and sleeping: the
// runnable threads of the whole machine (the fourth field of /proc/loadavg, "running/total")
// against the cores this process may run on. Read with plain system calls into a buffer on
// the stack, so nothing is allocated in the step.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/blocks.hpp"

namespace kova {
namespace {

// Runnable threads of the machine now, or -1 when the count cannot be read.
int runnable_threads() {
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* p = text;
  for (int field = 0; field < 3; ++field) {
    p = std::strchr(p, ' ');
    if (p == nullptr) return -1;
    ++p;
  }
  return std::atoi(p);
}

// Looks in a row that found the machine idle. A busy machine is believed at once, an idle one
// only after kIdleLooks looks: while the runs that share the cores all wait, their threads
// sleep and a look finds the machine idle for a moment; spinning then would take the cores
// back from the threads that work.
constexpr int kIdleLooks = 25;
std::atomic<int> idle_looks{kIdleLooks};

// Every core of the OpenMP places in set; false when the runtime has no places (threads not
// bound).
bool cores_of_places(cpu_set_t& set) {
  const int places = omp_get_num_places();
  if (places <= 0) return false;
  CPU_ZERO(&set);
  int ids[CPU_SETSIZE];
  for (int p = 0; p < places; ++p) {
    const int n = omp_get_place_num_procs(p);
    if (n < 1 || n > CPU_SETSIZE) continue;
    omp_get_place_proc_ids(p, ids);
    for (int i = 0; i < n; ++i)
      if (ids[i] >= 0 && ids[i] < CPU_SETSIZE) CPU_SET(ids[i], &set);
  }
  return CPU_COUNT(&set) > 0;
}

}  // namespace

int usable_cores() {
  int count = 1;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = std::max(count, CPU_COUNT(&set));
  // Bound threads: the runtime binds every thread to its place, the initial one too as the
  // runtime loads, so no thread's own set shows the cores of the run; the places together do.
  if (cores_of_places(set)) count = std::max(count, CPU_COUNT(&set));
  return count;
}

bool widen_affinity_to_places() {
  cpu_set_t set;
  return cores_of_places(set) && sched_setaffinity(0, sizeof set, &set) == 0;
}

void TeamBarrier::look_at_machine(std::int64_t now) {
  std::int64_t last = looked_.load(std::memory_order_relaxed);
  // One waiting thread looks; the others go on with the last verdict.
  if (!looked_.compare_exchange_strong(last, now, std::memory_order_relaxed)) return;
  static const int cores = usable_cores();
  const int runnable = runnable_threads();
  // The waiting threads themselves are runnable while they spin: a machine is busy when it has
  // more runnable threads than the cores this run may use, with one to spare for the system.
  if (runnable < 0) return;
  if (runnable > cores + 1) {
    idle_looks.store(0, std::memory_order_relaxed);
    busy_.store(true, std::memory_order_relaxed);
  } else if (idle_looks.fetch_add(1, std::memory_order_relaxed) + 1 >= kIdleLooks) {
    busy_.store(false, std::memory_order_relaxed);
  }
}

}  // namespace kova
