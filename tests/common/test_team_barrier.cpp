// The block barrier's look at the cores: a thread that waits long for its core each time it
// can run has it taken by other work, and the team then sleeps at once; waiting for a wake-up
// on an idle core, or never being taken off it, is no sharing.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "common/blocks.hpp"

namespace kova {
namespace {

TEST(TeamBarrierLook, SharedCoreIsALongWaitForTheCoreEachTimeTheThreadCanRun) {
  struct Case {
    const char* what;
    std::int64_t wait, slices, window;  // [ns], [count], [ns]
    bool shared;
  };
  const Case cases[] = {
      {"spinning alone on its core", 0, 0, 4'000'000, false},
      {"woken 200 times, 20 us each", 4'000'000, 200, 10'000'000, false},
      {"taken off twice for 3 ms slices of another thread", 6'000'000, 2, 10'000'000, true},
      {"one long wait without a new slice", 1'000'000, 0, 4'000'000, true},
      {"no time between the looks", 1'000'000, 1, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TeamBarrier::core_shared(c.wait, c.slices, c.window), c.shared) << c.what;
}

// A waiting thread that shares its one core with a thread that never stops finds the cores
// shared within a few looks, and the barrier then spins for the short time only.
TEST(TeamBarrierLook, ThreadOnACoreWithABusyThreadFindsItShared) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &all)) ++cpu;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  std::atomic<bool> stop{false};
  auto pin = [&] { pthread_setaffinity_np(pthread_self(), sizeof one, &one); };
  std::thread hog([&] {
    pin();
    while (!stop.load(std::memory_order_relaxed)) spin_pause();
  });
  bool shared = false;
  std::thread waiter([&] {
    pin();
    const std::int64_t end = steady_ns() + 5'000'000'000;
    while (!shared && steady_ns() < end) {
      g_team_barrier.spin_at(steady_ns());
      shared = g_team_barrier.machine_busy();
    }
  });
  waiter.join();
  stop = true;
  hog.join();
  EXPECT_TRUE(shared);
  EXPECT_EQ(g_team_barrier.spin_now(), 2'000);
  g_team_barrier.take_machine_as_idle();
}

}  // namespace
}  // namespace kova
