// The cell-block loop: the block ranges, every cell 2..Lend covered exactly once
// whatever the thread count, block size and schedule, per-block sums that do not
// depend on the thread count, and the per-thread slab numbers; each on a team of the OpenMP
// runtime's and on a team held for the regions as a run holds it.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "common/block_relay.hpp"
#include "common/blocks.hpp"
#include "common/farray.hpp"
#include "common/types.hpp"

namespace kova {
namespace {

// Sets the team size for the test and puts the old one back afterwards.
class Team {
 public:
  Team() : saved_(omp_get_max_threads()) {}
  ~Team() { omp_set_num_threads(saved_); }
  void threads(int n) { omp_set_num_threads(n); }

 private:
  int saved_;
};

// Where the regions of a test find their threads: a new team of the OpenMP runtime's for each
// region, or the team held for all of them, which gives every region the threads it asks for.
enum class Teams { Runtime, Held };
const Teams kTeams[] = {Teams::Runtime, Teams::Held};
const char* name(Teams t) { return t == Teams::Runtime ? "runtime's teams" : "held team"; }

// Runs f with the regions it starts on teams of the given size.
template <class F>
void on_teams(Team& team, Teams how, int threads, F&& f) {
  team.threads(threads);
  if (how == Teams::Held)
    with_thread_team(threads, f, TeamSizing::Fixed);
  else
    f();
}

enum class Schedule { Static, StaticNowait, Dynamic };
const char* name(Schedule s) {
  return s == Schedule::Static         ? "static"
         : s == Schedule::StaticNowait ? "static nowait"
                                       : "dynamic";
}

template <class F>
void run_blocks(Schedule s, int ndomain, int domainsize, int lend, F&& body) {
  switch (s) {
    case Schedule::Static:
      blocks_static(ndomain, domainsize, lend, body);
      break;
    case Schedule::StaticNowait:
      blocks_static_nowait(ndomain, domainsize, lend, body);
      barrier();
      break;
    case Schedule::Dynamic:
      blocks_dynamic(ndomain, domainsize, lend, body);
      break;
  }
}

// Cells per block as the control-file reader sets it: whole part of (LC-2)/threads, + 1.
int model_domainsize(int lc, int threads) { return (lc - 2) / threads + 1; }

TEST(CellBlocks, BlockRangesFollowTheBlockFormulaAndMayBeEmpty) {
  struct Case {
    int nd, ds, lend, first, last;
  };
  const Case cases[] = {
      {1, 26, 102, 2, 27},                     // 4 threads, LC = 102: DOMAINSIZE 26
      {4, 26, 102, 80, 102},                   // the last block reaches the dummy cell LC
      {4, 26, 101, 80, 101},                   // through LA it stops one short
      {1, 1, 4, 2, 2},                         // 8 threads, LC = 4: DOMAINSIZE 1
      {3, 1, 4, 4, 4},       {4, 1, 4, 5, 4},  // empty: last before first
      {8, 1, 4, 9, 4},
  };
  for (const Case& c : cases) {
    const CellBlock b = cell_block(c.nd, c.ds, c.lend);
    EXPECT_EQ(b.nd, c.nd);
    EXPECT_EQ(b.first, c.first) << c.nd << " " << c.ds << " " << c.lend;
    EXPECT_EQ(b.last, c.last) << c.nd << " " << c.ds << " " << c.lend;
  }
}

TEST(CellBlocks, BlocksCoverCellsTwoToLendExactlyOnceForOneToEightThreads) {
  Team team;
  const int lcs[] = {3, 4, 17, 1001};
  const Schedule schedules[] = {Schedule::Static, Schedule::StaticNowait, Schedule::Dynamic};
  for (const Teams how : kTeams)
    for (int threads = 1; threads <= 8; ++threads) {
      on_teams(team, how, threads, [&] {
        for (const int lc : lcs) {
          for (const int lend : {lc - 1, lc}) {  // through LA and through LC
            // The model's layout (one block per thread), then fixed block sizes that do
            // and do not divide the cell count, each with one spare empty block.
            struct Layout {
              int ndomain, ds;
            };
            std::vector<Layout> layouts = {{threads, model_domainsize(lc, threads)}};
            for (const int ds : {1, 2, 5, 7, 64})
              layouts.push_back({(lend - 1 + ds - 1) / ds + 1, ds});
            for (const Layout& lay : layouts) {
              for (const Schedule s : schedules) {
                SCOPED_TRACE(::testing::Message()
                             << name(how) << ", " << threads << " threads, LC " << lc << ", Lend "
                             << lend << ", NDOMAIN " << lay.ndomain << ", DOMAINSIZE " << lay.ds
                             << ", " << name(s));
                std::unique_ptr<std::atomic<int>[]> hits(new std::atomic<int>[lend + 2]);
                for (int l = 0; l < lend + 2; ++l) hits[l] = 0;
                std::vector<int> owner(lay.ndomain + 1, -1);
                std::atomic<int> bad_block{0};
                int team_size = 0;
                parallel_region([&] {
                  single_section([&] { team_size = kova::team_size(); });
                  run_blocks(s, lay.ndomain, lay.ds, lend, [&](const CellBlock& b) {
                    const CellBlock want = cell_block(b.nd, lay.ds, lend);
                    if (b.first > b.last || b.first != want.first || b.last != want.last)
                      ++bad_block;
                    owner[b.nd] = team_thread();
                    for (int l = b.first; l <= b.last; ++l) ++hits[l];
                  });
                });
                EXPECT_EQ(team_size, threads);
                EXPECT_EQ(bad_block, 0);
                EXPECT_EQ(hits[0], 0);
                EXPECT_EQ(hits[1], 0);
                EXPECT_EQ(hits[lend + 1], 0);
                for (int l = 2; l <= lend; ++l) ASSERT_EQ(hits[l], 1) << "cell " << l;
                if (s != Schedule::Dynamic) {
                  // A static schedule gives each thread one contiguous range of blocks, in
                  // thread order; with one block per thread, block ND goes to thread ND-1.
                  int prev = 0;
                  for (int nd = 1; nd <= lay.ndomain; ++nd) {
                    if (owner[nd] < 0) continue;
                    EXPECT_GE(owner[nd], prev) << "block " << nd;
                    prev = owner[nd];
                    if (lay.ndomain == threads) {
                      EXPECT_EQ(owner[nd], nd - 1) << "block " << nd;
                    }
                  }
                }
              }
            }
          }
        }
      });
    }
}

TEST(CellBlocks, OutsideAParallelRegionTheCallerRunsEveryBlockInOrder) {
  for (const Schedule s : {Schedule::Static, Schedule::Dynamic}) {
    std::vector<int> order;
    run_blocks(s, 4, 5, 17, [&](const CellBlock& b) {
      for (int l = b.first; l <= b.last; ++l) order.push_back(l);
    });
    ASSERT_EQ(order.size(), 16u) << name(s);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(order[k], k + 2) << name(s);
  }
}

TEST(CellBlocks, PerBlockSumsAddedInBlockOrderAreBitIdenticalForOneAndFourThreads) {
  Team team;
  const int lc = 1001, lend = lc - 1, ndomain = 8;
  const int ds = (lend - 1 + ndomain - 1) / ndomain;
  // Values over many binary orders of magnitude, so the order of addition shows.
  std::vector<f32> v(lc + 1, 0.0f);
  std::uint32_t seed = 12345;
  for (int l = 2; l <= lend; ++l) {
    seed = seed * 1664525u + 1013904223u;
    const float mant = 1.0f + static_cast<float>(seed >> 8) / 16777216.0f;
    v[l] = std::ldexp(mant, static_cast<int>(seed % 41) - 20) * ((seed & 1) ? 1.0f : -1.0f);
  }
  auto block_sum = [&](int threads, Schedule s) {
    team.threads(threads);
    std::vector<f32> partial(ndomain + 1, 0.0f);
    parallel_region([&] {
      run_blocks(s, ndomain, ds, lend, [&](const CellBlock& b) {
        f32 sum = 0.0f;
        for (int l = b.first; l <= b.last; ++l) sum += v[l];
        partial[b.nd] = sum;  // written only by the thread of this block
      });
    });
    f32 total = 0.0f;
    for (int nd = 1; nd <= ndomain; ++nd) total += partial[nd];
    return total;
  };
  const f32 one = block_sum(1, Schedule::Static);
  for (const Schedule s : {Schedule::Static, Schedule::Dynamic}) {
    const f32 four = block_sum(4, s);
    EXPECT_EQ(std::memcmp(&one, &four, sizeof(f32)), 0) << name(s) << ": " << one << " " << four;
  }
  // The data is order-sensitive: summing the cells backwards gives another value,
  // so the agreement above is not an accident of the data.
  f32 backwards = 0.0f;
  for (int l = lend; l >= 2; --l) backwards += v[l];
  EXPECT_NE(backwards, one);
}

// The block relay forms its sum in increasing L on any team: bit for bit the sum of one loop
// over the cells, for teams of 1, 3 and 8 threads over as many blocks (some of them empty), a
// team of 3 over 5 blocks and a team of 4 over 2 (two threads without a block), with the
// prepared terms of every cell in place. Hundreds of runs on one relay, each with other terms,
// so that a run that read a total of the run before or started before it had ended shows.
TEST(CellBlocks, BlockRelayGivesTheSumOfOneLoopInIncreasingLOnAnyTeam) {
  Team team;
  struct Case {
    int threads, ndomain, lend;
  };
  const Case cases[] = {{1, 1, 3000}, {3, 3, 3000}, {8, 8, 3000},
                        {8, 8, 6},    {3, 5, 2500}, {4, 2, 700}};
  for (const Teams how : kTeams)
    for (const Case& c : cases) {
      const int ds = (c.lend - 1 + c.ndomain - 1) / c.ndomain;
      const int rounds = 300;
      // Terms over many binary orders of magnitude, so the order of addition shows.
      std::vector<f32> v(c.lend + 1, 0.0f);
      std::uint32_t seed = 777;
      auto refill = [&](int r) {
        for (int l = 2; l <= c.lend; ++l) {
          seed = seed * 1664525u + 1013904223u;
          const float mant = 1.0f + static_cast<float>(seed >> 8) / 16777216.0f;
          v[l] = std::ldexp(mant, static_cast<int>(seed % 41) - 20) * ((seed & 1) ? 1.0f : -1.0f) +
                 static_cast<f32>(r);
        }
      };
      std::vector<f32> want(rounds), terms(c.lend + 1, 0.0f);
      for (int r = 0; r < rounds; ++r) {
        refill(r);
        f32 sum = 0.5f;
        for (int l = 2; l <= c.lend; ++l) sum += v[l] * 2.0f;
        want[r] = sum;
      }
      seed = 777;
      BlockRelay<f32> relay;
      std::vector<f32> got(static_cast<std::size_t>(rounds) * c.threads, 0.0f);
      on_teams(team, how, c.threads, [&] {
        parallel_region([&] {
          for (int r = 0; r < rounds; ++r) {
            single_section([&] { refill(r); });
            const f32 total = relay.run(
                c.ndomain, ds, c.lend, 0.5f,
                [&](const CellBlock& b) {
                  for (int l = b.first; l <= b.last; ++l) terms[l] = v[l] * 2.0f;
                },
                [&](const CellBlock& b, f32 sum) {
                  for (int l = b.first; l <= b.last; ++l) sum += terms[l];
                  return sum;
                });
            got[static_cast<std::size_t>(r) * c.threads + team_thread()] = total;
          }
        });
      });
      int wrong = 0;
      for (int r = 0; r < rounds; ++r)
        for (int t = 0; t < c.threads; ++t)
          wrong += std::memcmp(&got[static_cast<std::size_t>(r) * c.threads + t], &want[r],
                               sizeof(f32)) != 0;
      EXPECT_EQ(wrong, 0) << name(how) << ", " << c.threads << " threads, " << c.ndomain
                          << " blocks, " << c.lend;
    }
}

TEST(CellBlocks, ThreadSlabIsThreadNumberPlusOneAndOneForSerialCallers) {
  Team team;
  for (const Teams how : kTeams) {
    SCOPED_TRACE(name(how));
    EXPECT_EQ(thread_slab(), 1);
    const int threads = 4, lcdim = 10, kcdim = 2;
    FArray<f32, 3> work("TRNTHRA");
    work.allocate(Dim(lcdim), Dim(kcdim), Dim(threads));
    std::vector<int> slab(threads, 0);
    std::vector<int> group_slab(4, 0);
    std::atomic<int> handed{0};
    on_teams(team, how, threads, [&] {
      EXPECT_EQ(thread_slab(), 1);
      parallel_region([&] {
        const int t = thread_slab();
        slab[team_thread()] = t;
        for (int k = 1; k <= kcdim; ++k)
          for (int l = 1; l <= lcdim; ++l) work(l, k, t) = static_cast<f32>(t);
        barrier();
        // Three constituent groups, each taken by one thread without waiting.
        for (int g = 1; g <= 3; ++g) single_nowait([&] { group_slab[g] = thread_slab(); });
        items_dynamic(5, [&](int) { ++handed; });
      });
    });
    EXPECT_EQ(std::set<int>(slab.begin(), slab.end()), std::set<int>({1, 2, 3, 4}));
    for (int t = 1; t <= threads; ++t)
      for (int k = 1; k <= kcdim; ++k)
        for (int l = 1; l <= lcdim; ++l) EXPECT_EQ(work(l, k, t), static_cast<f32>(t));
    for (int g = 1; g <= 3; ++g) {
      EXPECT_GE(group_slab[g], 1);
      EXPECT_LE(group_slab[g], threads);
    }
    EXPECT_EQ(handed, 5);
    EXPECT_EQ(thread_slab(), 1);
  }
}

// Every thread adds to a shared count, then waits at the block barrier: after it, all of them
// must see every addition of that round, and none may run ahead into the next round. Run with
// the spin that follows the machine's load, with sleeping at once and with a long spin (5 ms), each
// for hundreds of rounds, so a lost wake-up or a thread let through early shows.
TEST(CellBlocks, BarrierHoldsEveryThreadUntilAllHaveArrived) {
  Team team;
  const int threads = 4, rounds = 200;
  struct Spin {
    std::int64_t busy, idle;
  };
  const Spin spins[] = {{2'000, 1'000'000}, {0, 0}, {5'000'000, 5'000'000}};
  for (const Teams how : kTeams)
    for (const Spin& spin : spins) {
      g_team_barrier.set_spin(spin.busy, spin.idle);
      std::atomic<int> count{0};
      std::atomic<int> wrong{0};
      std::vector<int> written(threads * rounds, 0);
      on_teams(team, how, threads, [&] {
        parallel_region([&] {
          const int t = team_thread();
          for (int r = 0; r < rounds; ++r) {
            written[r * threads + t] = r + 1;  // a plain write the barrier must publish
            count.fetch_add(1, std::memory_order_relaxed);
            barrier();
            if (count.load(std::memory_order_relaxed) != threads * (r + 1)) ++wrong;
            for (int u = 0; u < threads; ++u)
              if (written[r * threads + u] != r + 1) ++wrong;
            barrier();
          }
        });
      });
      EXPECT_EQ(wrong, 0) << name(how) << ", spin " << spin.idle << " ns";
      EXPECT_EQ(count, threads * rounds);
    }
  g_team_barrier.set_spin(2'000, 1'000'000);
}

// The static hand-out gives thread t the items that the OpenMP runtime's static schedule gives
// it, so that work-array slabs and the blocks of a thread stay as they were, for counts below,
// at and above the team size.
TEST(CellBlocks, StaticShareIsTheRuntimeStaticSchedule) {
  Team team;
  for (int threads = 1; threads <= 8; ++threads) {
    team.threads(threads);
    for (int n = 0; n <= 19; ++n) {
      std::vector<int> runtime(n + 1, -1), ours(n + 1, -1);
#pragma omp parallel
      {
#pragma omp for schedule(static)
        for (int i = 1; i <= n; ++i) runtime[i] = omp_get_thread_num();
      }
      for (int t = 0; t < threads; ++t) {
        const ItemShare s = static_share(n, t, threads);
        for (int i = s.first; i <= s.last; ++i) ours[i] = t;
      }
      EXPECT_EQ(ours, runtime) << n << " items, " << threads << " threads";
    }
  }
}

// A region started inside a region runs on its caller alone, as a team of one that runs every
// block and uses slab 1; the outer region's place is back after it. Serial code of a held team
// runs every block itself, in order.
TEST(CellBlocks, RegionInsideARegionRunsOnItsCallerAsATeamOfOne) {
  Team team;
  for (const Teams how : kTeams) {
    SCOPED_TRACE(name(how));
    const int threads = 3;
    std::vector<int> inner_size(threads, 0), inner_slab(threads, 0), blocks(threads, 0);
    std::vector<int> after(threads, -1);
    std::vector<int> serial;
    on_teams(team, how, threads, [&] {
      blocks_static(4, 5, 17, [&](const CellBlock& b) { serial.push_back(b.nd); });
      parallel_region([&] {
        const int t = team_thread();
        parallel_region([&] {
          inner_size[t] = team_size();
          inner_slab[t] = thread_slab();
          blocks_dynamic(4, 5, 17, [&](const CellBlock&) { ++blocks[t]; });
          single_section([&] { ++blocks[t]; });
        });
        after[t] = team_thread() * 10 + team_size();
      });
    });
    EXPECT_EQ(serial, (std::vector<int>{1, 2, 3, 4}));
    for (int t = 0; t < threads; ++t) {
      EXPECT_EQ(inner_size[t], 1) << t;
      EXPECT_EQ(inner_slab[t], 1) << t;
      EXPECT_EQ(blocks[t], 5) << t;
      EXPECT_EQ(after[t], t * 10 + threads) << t;
    }
  }
}

// On a held team, regions of fewer threads, regions on the caller alone and full regions follow
// one another in any order: each gets the team it asked for and runs once on each of its
// threads, and the threads left out of a region never run a later one twice or with the
// wrong team.
TEST(CellBlocks, HeldTeamRunsRegionsOfAnySizeInTurn) {
  Team team;
  const int threads = 4, rounds = 300;
  std::vector<std::atomic<int>> runs(threads);
  std::atomic<int> wrong{0};
  long want = 0;
  on_teams(team, Teams::Held, threads, [&] {
    for (int r = 0; r < rounds; ++r) {
      const int size = r % 3 == 0 ? 2 : r % 3 == 1 ? threads : 1;
      auto body = [&] {
        if (team_size() != size) ++wrong;
        runs[team_thread()].fetch_add(1);
        barrier();
      };
      if (size == 1)
        parallel_region_if(false, body);
      else if (size == 2)
        parallel_region(2, body);
      else
        parallel_region(body);
      want += size;
    }
  });
  long total = 0;
  for (auto& n : runs) total += n;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(total, want);
  EXPECT_EQ(runs[3], rounds / 3);  // only the full regions reach thread 3
}

// Many dynamic hand-outs and single sections without barriers in a row, more than the
// hand-out keeps at once: each item is run once, each section once, on any team.
TEST(CellBlocks, HandOutsWithoutBarriersInARowRunEachItemOnce) {
  Team team;
  const int loops = 3 * WorkHandout::kSlots + 1, items = 7;
  for (const Teams how : kTeams)
    for (const int threads : {2, 5}) {
      std::vector<std::atomic<int>> hits(loops * items), sections(loops);
      on_teams(team, how, threads, [&] {
        parallel_region([&] {
          for (int k = 0; k < loops; ++k) {
            items_dynamic_nowait(items, 1 + k % 3, [&](int i) { ++hits[k * items + i - 1]; });
            single_nowait([&] { ++sections[k]; });
          }
          barrier();
        });
      });
      int wrong = 0;
      for (auto& h : hits) wrong += h != 1;
      for (auto& s : sections) wrong += s != 1;
      EXPECT_EQ(wrong, 0) << name(how) << ", " << threads << " threads";
    }
}

}  // namespace
}  // namespace kova
