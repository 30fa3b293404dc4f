// The held team allocates nothing once it has formed: its regions, its waits, its readings of
// the cores and the choice of each region's threads run in the step loop. This file replaces
// the global operator new of the test binary with one that counts the calls while a test asks
// it to, on any thread, and otherwise allocates as the library's does.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "common/block_relay.hpp"
#include "common/blocks.hpp"
#include "common/types.hpp"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed))
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kova {
namespace {

// The readings of the cores the team is given, one at each reading: it shrinks and grows.
struct Readings {
  static constexpr int kCount = 6;
  int threads[kCount] = {2, 4, 1, 3, 1, 4};
  int taken = 0;
  static int next(void* self, int) {
    Readings& r = *static_cast<Readings*>(self);
    return r.threads[std::min(r.taken++, kCount - 1)];
  }
};

// Regions of every kind the step loop starts (block loops, a dynamic hand-out, a single
// section, a relay, regions of one thread), on a team that sizes itself as a run's does, the
// readings of its cores given so that it shrinks to one thread and grows again, with threads
// set aside and taken back, several times: not one allocation after the first round, which
// forms the team. The real readings of the cores run with them in a second team.
TEST(ThreadTeamAllocations, RegionsOfAHeldTeamAllocateNothing) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(4);
  Readings given;
  int smallest = 4, largest = 1;
  const int lend = 2001, ndomain = 8, ds = (lend - 2) / ndomain + 1;
  std::vector<f32> v(lend + 1, 1.0f), terms(lend + 1, 0.0f);
  BlockRelay<f32> relay;
  f32 sum = 0.0f;
  long rounds = 0;
  auto regions = [&](bool given_readings) {
    std::int64_t start = 0;
    for (;; ++rounds) {
      if (rounds == 1) {
        start = steady_ns();
        g_counting.store(true);
      }
      if (given_readings ? given.taken > Readings::kCount
                         : rounds > 1 && steady_ns() - start > 300'000'000)
        break;
      int size = 0;
      parallel_region([&] {
        single_section([&] { size = team_size(); });
        blocks_static(ndomain, ds, lend, [&](const CellBlock& b) {
          for (int l = b.first; l <= b.last; ++l) v[l] = v[l] * 0.5f + 0.5f;
        });
        blocks_dynamic(ndomain, ds, lend, [&](const CellBlock& b) {
          for (int l = b.first; l <= b.last; ++l) terms[l] = v[l];
        });
        const f32 s = relay.run(
            ndomain, ds, lend, 0.0f, [](const CellBlock&) {},
            [&](const CellBlock& b, f32 t) {
              for (int l = b.first; l <= b.last; ++l) t += terms[l];
              return t;
            });
        single_section([&] { sum = s; });
      });
      parallel_region_if(false, [&] { blocks_static(ndomain, ds, lend, [](const CellBlock&) {}); });
      if (given_readings) {
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
      }
    }
    g_counting.store(false);
  };
  g_thread_team.take_readings_from(&Readings::next, &given);
  with_thread_team(4, [&] { regions(true); });
  g_thread_team.take_readings_from(nullptr, nullptr);
  rounds = 0;
  with_thread_team(4, [&] { regions(false); });
  omp_set_num_threads(saved);
  EXPECT_GT(rounds, 10);
  EXPECT_EQ(smallest, 1);
  if (quota_cores() != 1) {
    EXPECT_GT(largest, 1) << "the team grew back";
  }
  EXPECT_EQ(sum, 2000.0f);
  EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace kova
