// How busy the machine is, for the block barrier's choice between spinning and sleeping: the
// runnable threads of the whole machine (the fourth field of /proc/loadavg, "running/total")
// against the cores this process may run on. Read with plain system calls into a buffer on
// the stack, so nothing is allocated in the step.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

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

// Cores this process may run on.
int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// Looks in a row that found the machine idle. A busy machine is believed at once, an idle one
// only after kIdleLooks looks: while the runs that share the cores all wait, their threads
// sleep and a look finds the machine idle for a moment; spinning then would take the cores
// back from the threads that work.
constexpr int kIdleLooks = 25;
std::atomic<int> idle_looks{kIdleLooks};

}  // namespace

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
