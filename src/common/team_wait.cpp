// The sleep and wake of the team's waits, on the kernel's futex, and whether the run's threads
// share their cores with other work, for the choice between spinning and sleeping: each waiting
// thread looks at its own figures from the kernel's scheduler, how long it waited for a core
// each time it became runnable. Only the cores the run's threads are on count, whatever the
// rest of the machine does. Read with plain system calls into a buffer on the stack, so nothing
// is allocated in the step.
#include "common/team_wait.hpp"

#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace kova {
namespace {

// The calling thread's time run and time waited for a core since it began [ns] and the number
// of times it was put on one (the three figures of /proc/thread-self/schedstat). False when the
// kernel gives no such figures.
bool own_core_wait(std::int64_t& run, std::int64_t& wait, std::int64_t& slices) {
  const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  char* p = text;
  run = std::strtoll(text, &p, 10);
  if (p == text) return false;
  char* q = p;
  wait = std::strtoll(q, &p, 10);
  if (p == q) return false;
  q = p;
  slices = std::strtoll(q, &p, 10);
  return p != q;
}

// The times the calling thread was taken off its core while it could still run, for kernels
// without the figures above.
std::int64_t own_preemptions() {
  struct rusage use {};
  if (::getrusage(RUSAGE_THREAD, &use) != 0) return 0;
  return use.ru_nivcsw;
}

// The figures of the calling thread's last look.
struct Look {
  std::int64_t at = 0;  // when [ns]
  std::int64_t run = 0;
  std::int64_t wait = 0;
  std::int64_t slices = 0;
  bool timed = false;  // wait and slices are from the scheduler (else wait counts preemptions)
  bool made = false;
};

thread_local Look t_last_look;

}  // namespace

// The kernel's futex sleeps and wakes without the yields to the scheduler that the library's
// atomic wait makes before it sleeps: each yield hands the core to any other runnable thread for
// its whole time slice.
void sleep_on_word(const void* word, std::uint32_t old) {
  ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
}

void wake_word(const void* word) {
  ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void TeamBarrier::look_at_core(std::int64_t now) {
  Look& last = t_last_look;
  if (last.made && now - last.at < kLookEvery) return;
  Look look;
  look.at = now;
  look.made = true;
  look.timed = own_core_wait(look.run, look.wait, look.slices);
  if (!look.timed) look.wait = own_preemptions();
  bool shared = false;
  if (last.made && last.timed == look.timed) {
    const std::int64_t window = now - last.at;
    if (look.timed)
      shared = core_shared(look.wait - last.wait, look.slices - last.slices, window);
    else  // more than ten preemptions a second
      shared = (look.wait - last.wait) * 100'000'000 > window;
    looks_.fetch_add(1, std::memory_order_relaxed);
    if (shared) shared_looks_.fetch_add(1, std::memory_order_relaxed);
    if (look.timed) {
      look_run_.fetch_add(look.run - last.run, std::memory_order_relaxed);
      look_wait_.fetch_add(look.wait - last.wait, std::memory_order_relaxed);
      look_slices_.fetch_add(look.slices - last.slices, std::memory_order_relaxed);
    }
  }
  last = look;
  // While the readings find that the cores give the team its threads, a thread that waited for
  // its core met other work that comes and goes; the waits keep spinning.
  if (shared && cores_fit_.load(std::memory_order_relaxed)) shared = false;
  if (shared) {
    shared_at_.store(now, std::memory_order_relaxed);
    busy_.store(true, std::memory_order_relaxed);
  } else if (busy_.load(std::memory_order_relaxed) &&
             now - shared_at_.load(std::memory_order_relaxed) >= kStayShared) {
    busy_.store(false, std::memory_order_relaxed);
  }
}

}  // namespace kova
