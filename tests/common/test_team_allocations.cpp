// The held team allocates nothing once it has formed: its regions, its waits, its readings of
// the cores and the choice of each region's threads run in the step loop. This file replaces
// the global operator new of the test binary with one that counts the calls while a test asks
// it to, on any thread, and otherwise allocates as the library's does.
#include <gtest/gtest.h>
#include <omp.h>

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

// Regions of every kind the step loop starts (block loops, a dynamic hand-out, a single
// section, a relay, regions of one thread), for more than three tenths of a second so that the
// team reads its cores several times and may shrink and grow, on a team that sizes itself as a
// run's does: not one allocation after the first round, which forms the team.
TEST(ThreadTeamAllocations, RegionsOfAHeldTeamAllocateNothing) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(4);
  const int lend = 2001, ndomain = 8, ds = (lend - 2) / ndomain + 1;
  std::vector<f32> v(lend + 1, 1.0f), terms(lend + 1, 0.0f);
  BlockRelay<f32> relay;
  f32 sum = 0.0f;
  long rounds = 0;
  with_thread_team(4, [&] {
    std::int64_t start = 0;
    for (;; ++rounds) {
      if (rounds == 1) {
        start = steady_ns();
        g_counting.store(true);
      }
      if (rounds > 1 && steady_ns() - start > 300'000'000) break;
      parallel_region([&] {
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
    }
    g_counting.store(false);
  });
  omp_set_num_threads(saved);
  EXPECT_GT(rounds, 10);
  EXPECT_EQ(sum, 2000.0f);
  EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace kova
