// The held thread team: regions whose sizes change from one to the next, long chains of
// worksharing constructs without barriers on more threads than cores, what an exception does in
// and out of a region, and the choice of a region's threads by the times it takes. The cases
// that stop a run, or that pin threads to fewer cores, run in a child process (this test binary
// again, with one child test selected).
#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/block_relay.hpp"
#include "common/blocks.hpp"
#include "common/fatal.hpp"
#include "common/textio.hpp"
#include "common/types.hpp"
#include "input/project_fixture.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::count_of;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

// Sets the default team of the OpenMP runtime for the test and puts the old one back.
class RuntimeTeam {
 public:
  explicit RuntimeTeam(int n) : saved_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~RuntimeTeam() { omp_set_num_threads(saved_); }

 private:
  int saved_;
};

// The chain of the child: rounds of constructs without barriers between them, more than the
// hand-out ring holds, single sections and dynamic loops in turn.
constexpr int kChainRounds = 4000;
constexpr int kChainLength = 3 * WorkHandout::kSlots / 2;

// Runs the chain on a team of threads threads pinned to the first cores cores of the process;
// the number of sections and items that did not run exactly once.
int run_nowait_chain(int threads, int cores) {
  cpu_set_t all, few;
  CPU_ZERO(&few);
  if (sched_getaffinity(0, sizeof all, &all) != 0) return -1;
  for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cores; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &few);
      ++taken;
    }
  if (sched_setaffinity(0, sizeof few, &few) != 0) return -1;
  const int items = 5;
  std::unique_ptr<std::atomic<int>[]> sections(new std::atomic<int>[kChainRounds * kChainLength]());
  std::unique_ptr<std::atomic<int>[]> hits(
      new std::atomic<int>[kChainRounds * kChainLength * items]());
  with_thread_team(
      threads,
      [&] {
        parallel_region([&] {
          for (int r = 0; r < kChainRounds; ++r) {
            for (int k = 0; k < kChainLength; ++k) {
              const int at = r * kChainLength + k;
              if (k % 2 == 0)
                single_nowait([&] { ++sections[at]; });
              else
                items_dynamic_nowait(items, 2, [&](int i) { ++hits[at * items + i - 1]; });
            }
            barrier();
          }
        });
      },
      TeamSizing::Fixed);
  int wrong = 0;
  for (int at = 0; at < kChainRounds * kChainLength; ++at) {
    const bool section = at % kChainLength % 2 == 0;
    if (section) wrong += sections[at] != 1;
    for (int i = 0; i < items; ++i) wrong += hits[at * items + i] != (section ? 0 : 1);
  }
  return wrong;
}

// The child side: what it does is chosen by KOVA_TEAM_CHILD; run in a fresh folder. A mode
// "<thread>-<after>" throws on thread 0 or thread 2 of a region of four, with the others at a
// barrier or with no barrier after the throw, on a held team or (thread "runtime") on a team of
// the OpenMP runtime's; the serial block loop after the region shows a thread whose place was
// left as in the region.
TEST(ThreadTeamChild, RunsAsTheParentAsks) {
  const char* mode_env = std::getenv("KOVA_TEAM_CHILD");
  if (mode_env == nullptr) GTEST_SKIP() << "runs only as the child of the ThreadTeam tests";
  const std::string mode = mode_env;
  if (mode == "nowait-chain") {
    std::printf("WRONG %d\n", run_nowait_chain(8, 1));
    return;
  }
  ::mkdir("#output", 0777);
  kova_out().create();
  kovalog().create();
  const bool runtime = mode.rfind("runtime", 0) == 0;
  const int thrower = mode.rfind("worker", 0) == 0 || runtime ? 2 : 0;
  const bool barrier_after = mode.find("-barrier") != std::string::npos;
  auto body = [&] {
    if (team_thread() == thrower)
      throw std::runtime_error("THROWN ON THREAD " + std::to_string(thrower));
    if (barrier_after) barrier();
  };
  auto then_serial = [] {
    int blocks = 0;
    blocks_static(4, 5, 17, [&](const CellBlock&) { ++blocks; });
    std::printf("SERIAL BLOCKS %d\n", blocks);
  };
  if (runtime) {
    const RuntimeTeam team(4);
    parallel_region(body);
    then_serial();
  } else {
    with_thread_team(
        4,
        [&] {
          parallel_region(body);
          then_serial();
        },
        TeamSizing::Fixed);
  }
  ADD_FAILURE() << "no stop for mode " << mode;
}

// An exception out of a region's body, on the holding thread or on another, with the others
// waiting for it at a barrier or not, ends the run at once through the fatal stop (exit status
// 1, the message on the console and in the run log) with the exception's type and text and the
// thread it came from: never a hang, nor an abort.
TEST(ThreadTeam, AnExceptionInARegionStopsTheRunNamingIt) {
  struct Case {
    const char* mode;
    const char* message;
  };
  const char* kOn0 =
      " THE RUN STOPPED ON AN EXCEPTION IN THREAD 0 OF A TEAM OF 4: "
      "std::runtime_error: THROWN ON THREAD 0\n";
  const char* kOn2 =
      " THE RUN STOPPED ON AN EXCEPTION IN THREAD 2 OF A TEAM OF 4: "
      "std::runtime_error: THROWN ON THREAD 2\n";
  const Case cases[] = {
      {"holder-barrier", kOn0}, {"holder-none", kOn0},     {"worker-barrier", kOn2},
      {"worker-none", kOn2},    {"runtime-barrier", kOn2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    RunOptions o;
    o.exe = testing::self_exe_path();
    o.args = {"--gtest_filter=ThreadTeamChild.*"};
    o.cwd = dir.path();
    o.env = {{"KOVA_TEAM_CHILD", c.mode}};
    o.timeout = 30.0;  // a guard against a hang only: the stop takes a fraction of a second
    const RunResult r = testing::run_program(o);
    ASSERT_FALSE(r.timed_out) << "the run hung";
    EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, c.message), 1) << r.out;
    EXPECT_EQ(count_of(read_file(dir / "#output/KOVALOG.OUT"), c.message), 1);
    EXPECT_EQ(count_of(r.out, "SERIAL BLOCKS"), 0) << r.out;
  }
}

// An exception out of serial code, or out of a region that runs on its caller alone, comes out
// to the caller with the thread's place put back: the next block loop runs every block on the
// calling thread, and the next region and the next held team get their threads.
TEST(ThreadTeam, AnExceptionOutOfARegionOfOnePutsTheThreadsPlaceBack) {
  const RuntimeTeam runtime(3);
  std::vector<int> serial;
  int size = 0;
  EXPECT_THROW(with_thread_team(
                   3,
                   [&] {
                     EXPECT_THROW(parallel_region_if(false, [] { throw std::runtime_error("x"); }),
                                  std::runtime_error);
                     EXPECT_EQ(team_size(), 1);
                     EXPECT_FALSE(t_team_place.in_region);
                     blocks_static(4, 5, 17, [&](const CellBlock& b) { serial.push_back(b.nd); });
                     parallel_region([&] { single_section([&] { size = team_size(); }); });
                     throw std::runtime_error("out of the serial code");
                   },
                   TeamSizing::Fixed),
               std::runtime_error);
  EXPECT_EQ(serial, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(size, 3);
  EXPECT_EQ(team_size(), 1);
  size = 0;
  with_thread_team(
      3, [&] { parallel_region([&] { single_section([&] { size = team_size(); }); }); },
      TeamSizing::Fixed);
  EXPECT_EQ(size, 3);
}

// Chains of more constructs without a barrier than the hand-out ring holds, on eight threads
// pinned to one core: a thread that runs a ring ahead of the last one waits for it without
// holding the core the others need, so the chains end within a second or so (a thread that
// spun there until the last one came would hold the core for whole time slices: minutes), and
// every section and item runs once.
TEST(ThreadTeam, NowaitChainsLongerThanTheRingEndOnMoreThreadsThanCores) {
  TempDir dir;
  RunOptions o;
  o.exe = testing::self_exe_path();
  o.args = {"--gtest_filter=ThreadTeamChild.*"};
  o.cwd = dir.path();
  o.env = {{"KOVA_TEAM_CHILD", "nowait-chain"}};
  o.unset = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"};
  o.timeout = 60.0;  // a guard against a hang only
  const RunResult r = testing::run_program(o);
  ASSERT_FALSE(r.timed_out) << "the chains hung";
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(count_of(r.out, "WRONG 0\n"), 1) << r.out;
}

// Regions of changing sizes on a held team, the threads beyond each size set aside and taken
// back in any order: every region runs once on each of its threads with its own size, and the
// blocks and the relay give the results of one thread.
TEST(ThreadTeam, RegionsOfChangingSizesRunOnceOnEachThreadWithOneThreadsResults) {
  const int lend = 1001, ndomain = 6, ds = (lend - 2) / ndomain + 1, rounds = 400;
  std::vector<f32> v(lend + 1, 0.0f), terms(lend + 1, 0.0f);
  std::uint32_t seed = 99;
  for (int l = 2; l <= lend; ++l) {
    seed = seed * 1664525u + 1013904223u;
    v[l] = std::ldexp(1.0f + static_cast<float>(seed >> 8) / 16777216.0f,
                      static_cast<int>(seed % 41) - 20);
  }
  f32 want = 0.25f;
  for (int l = 2; l <= lend; ++l) want += v[l];
  for (const int threads : {3, 6}) {
    SCOPED_TRACE(threads);
    std::vector<int> sizes;
    std::unique_ptr<std::atomic<int>[]> ran(new std::atomic<int>[rounds * threads]());
    std::unique_ptr<std::atomic<int>[]> hits(new std::atomic<int>[lend + 1]());
    std::atomic<int> wrong{0};
    BlockRelay<f32> relay;
    with_thread_team(
        threads,
        [&] {
          for (int r = 0; r < rounds; ++r) {
            int size = 0;
            parallel_region([&] {
              single_section([&] { size = team_size(); });
              if (team_thread() >= team_size()) ++wrong;
              ++ran[r * threads + team_thread()];
              blocks_dynamic(ndomain, ds, lend, [&](const CellBlock& b) {
                for (int l = b.first; l <= b.last; ++l) ++hits[l];
              });
              const f32 sum = relay.run(
                  ndomain, ds, lend, 0.25f,
                  [&](const CellBlock& b) {
                    for (int l = b.first; l <= b.last; ++l) terms[l] = v[l];
                  },
                  [&](const CellBlock& b, f32 s) {
                    for (int l = b.first; l <= b.last; ++l) s += terms[l];
                    return s;
                  });
              if (std::memcmp(&sum, &want, sizeof sum) != 0) ++wrong;
            });
            sizes.push_back(size);
          }
        },
        TeamSizing::Cycled);
    EXPECT_EQ(wrong, 0);
    for (int l = 2; l <= lend; ++l) ASSERT_EQ(hits[l], rounds) << "cell " << l;
    int bad_runs = 0;
    for (int r = 0; r < rounds; ++r)
      for (int t = 0; t < threads; ++t) bad_runs += ran[r * threads + t] != (t < sizes[r] ? 1 : 0);
    EXPECT_EQ(bad_runs, 0);
    const std::set<int> seen(sizes.begin(), sizes.end());
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads)) << "every size from 1 to the team";
  }
}

// Readings of the cores given to a held team in place of the kernel's, one at each reading it
// takes, the last again once all are taken.
struct GivenReadings {
  static constexpr int kCount = 8;
  int threads[kCount] = {2, 4, 1, 3, 1, 4, 2, 4};
  int taken = 0;
  static int next(void* self, int) {
    GivenReadings& g = *static_cast<GivenReadings*>(self);
    const int at = std::min(g.taken, kCount - 1);
    ++g.taken;
    return g.threads[at];
  }
};

// Gives a held team the readings for the scope of a test.
class ReadingsGiven {
 public:
  explicit ReadingsGiven(GivenReadings& g) {
    g_thread_team.take_readings_from(&GivenReadings::next, &g);
  }
  ~ReadingsGiven() { g_thread_team.take_readings_from(nullptr, nullptr); }
};

// The team that readings of the cores give shrinks and grows with them: after each reading it
// takes the threads the reading gives (within the quota), or all of them for a probe of a cut
// team; every region runs on at most those, all of them taking part, and after a change one
// runs on just that many, the threads set aside before taken back.
TEST(ThreadTeam, TheTeamShrinksAndGrowsWithTheReadingsOfItsCores) {
  const RuntimeTeam runtime(4);
  GivenReadings given;
  const ReadingsGiven on(given);
  const int quota = quota_cores();
  const int all = quota > 0 ? std::min(quota, 4) : 4;
  // The regions, each kept where its reading, the threads taken or its size differ from the
  // region's before.
  struct Region {
    int reading, taken, size;
  };
  std::vector<Region> regions;
  long wrong_threads = 0;
  std::vector<f32> v(4001, 1.0f);
  with_thread_team(4, [&] {
    while (given.taken <= GivenReadings::kCount) {
      int size = 0;
      std::atomic<int> ran{0};
      parallel_region([&] {
        ++ran;
        single_section([&] { size = team_size(); });
        blocks_static(8, 500, 4000, [&](const CellBlock& b) {
          for (int l = b.first; l <= b.last; ++l) v[l] = v[l] * 0.5f + 0.5f;
        });
      });
      wrong_threads += ran.load() != size;
      const Region r{given.taken, g_thread_team.threads_taken(), size};
      if (regions.empty() || regions.back().reading != r.reading ||
          regions.back().taken != r.taken || regions.back().size != r.size)
        regions.push_back(r);
    }
  });
  EXPECT_EQ(wrong_threads, 0) << "regions whose threads did not all take part";
  // The regions of each reading: the threads taken, and the most any of them ran on.
  int probes = 0, changes = 0, last_taken = -1;
  for (std::size_t i = 0; i < regions.size();) {
    const int reading = regions[i].reading, taken = regions[i].taken;
    int largest = 0;
    for (; i < regions.size() && regions[i].reading == reading; ++i) {
      ASSERT_EQ(regions[i].taken, taken) << "reading " << reading;
      ASSERT_LE(regions[i].size, taken) << "reading " << reading;
      largest = std::max(largest, regions[i].size);
    }
    if (reading == 0) continue;
    const int read = std::min(given.threads[std::min(reading, GivenReadings::kCount) - 1], all);
    if (taken != read) {
      EXPECT_EQ(taken, all) << "reading " << reading << ": neither the reading nor a probe";
      ++probes;
    }
    // A region that runs on one thread tries the team when the team's size changes (after the
    // first reading, which may come while the regions still learn their times).
    if (taken != last_taken && reading > 1) {
      EXPECT_EQ(largest, taken) << "the regions after reading " << reading;
    }
    changes += taken != last_taken;
    last_taken = taken;
  }
  EXPECT_GE(changes, 5);
  if (all > 1) {
    EXPECT_GE(probes, 1) << "a cut team probes within a few tenths of a second";
  }
}

// Runs a region at the place key calls times with the given times on one thread and on the
// team (4 threads), each run taking that long on a clock of its own; the runs on each form.
struct Forms {
  int alone = 0, team = 0;
  int last = 0;  // threads of the last run
};

Forms run_site(RegionChoice& c, std::int64_t& now, int calls, std::int64_t one, std::int64_t team) {
  Forms f;
  for (int i = 0; i < calls; ++i) {
    const RegionChoice::Pick p = c.pick(0x4000, 4, now);
    const std::int64_t took = p.threads == 1 ? one : team;
    now += took;
    c.record(p, took, now);
    (p.threads == 1 ? f.alone : f.team) += 1;
    f.last = p.threads;
  }
  return f;
}

// A region runs on the form that is faster once it has measured both, and stays on the team
// when the two are about equal.
TEST(RegionChoice, ARegionRunsOnTheFasterForm) {
  struct Case {
    const char* what;
    std::int64_t one, team;  // [ns]
    int threads;
  };
  const Case cases[] = {
      {"barriers cost more than the work", 100'000, 1'000'000, 1},
      {"the team pays", 800'000, 200'000, 4},
      {"about equal", 100'000, 105'000, 4},
  };
  for (const Case& c : cases) {
    RegionChoice choice;
    choice.clear();
    std::int64_t now = 0;
    const Forms f = run_site(choice, now, 100, c.one, c.team);
    EXPECT_EQ(f.last, c.threads) << c.what;
    EXPECT_LE(std::min(f.alone, f.team), 1 + 2 * RegionChoice::kLearn) << c.what;
  }
}

// The form not chosen is tried seldom (a trial costs a small part of the region's time, and
// the time between trials grows while they keep the choice), and taken again once it has
// become the faster; cores that come free make a region on one thread try the team at once.
TEST(RegionChoice, TheOtherFormIsTriedSeldomAndTakenWhenFaster) {
  RegionChoice choice;
  choice.clear();
  std::int64_t now = 0;
  // Barriers cost ten times the work: on one thread, with the team tried seldom.
  run_site(choice, now, 20, 100'000, 1'000'000);
  const Forms slow = run_site(choice, now, 100'000, 100'000, 1'000'000);
  EXPECT_EQ(slow.last, 1);
  EXPECT_GE(slow.team, 1);
  EXPECT_LE(slow.team * 1'000'000, slow.alone * 100'000 / 32) << "trials cost much";
  // The team has become fast: a trial finds it, within the longest time between two trials,
  // and the region takes it.
  const int longest = static_cast<int>(RegionChoice::kLongestGap / 100'000);
  const Forms fast = run_site(choice, now, longest + 1000, 100'000, 20'000);
  EXPECT_EQ(fast.last, 4);
  // Slow again, then cores come free: the next run tries the team.
  run_site(choice, now, 50, 100'000, 1'000'000);
  EXPECT_EQ(run_site(choice, now, 1, 100'000, 1'000'000).last, 1);
  choice.cores_freed();
  const Forms trial = run_site(choice, now, RegionChoice::kTrialRuns, 100'000, 1'000'000);
  EXPECT_EQ(trial.team, RegionChoice::kTrialRuns) << "a trial of its runs";
  EXPECT_EQ(run_site(choice, now, 1, 100'000, 1'000'000).last, 1);
}

// A trial of the form not chosen counts the faster of its runs: the first run on the team after
// its threads were set aside meets threads that are still waking.
TEST(RegionChoice, ATrialCountsItsFasterRun) {
  RegionChoice choice;
  choice.clear();
  std::int64_t now = 0;
  EXPECT_EQ(run_site(choice, now, 50, 100'000, 1'000'000).last, 1);
  choice.cores_freed();
  for (int i = 0; i < RegionChoice::kTrialRuns; ++i) {
    const RegionChoice::Pick p = choice.pick(0x4000, 4, now);
    ASSERT_EQ(p.threads, 4) << "run " << i << " of the trial";
    const std::int64_t took = i == 0 ? 2'000'000 : 20'000;
    now += took;
    choice.record(p, took, now);
  }
  EXPECT_EQ(run_site(choice, now, 1, 100'000, 20'000).last, 4);
}

}  // namespace
}  // namespace kova
