// The team's readings of its cores: the kernel's per-core times read from fixed texts of
// /proc/stat, the threads that two readings give, and the CPU quota of the process's control
// group read from fixed trees of cgroup files.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/team_size.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

cpu_set_t set_of(const std::vector<int>& cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int c : cores) CPU_SET(c, &set);
  return set;
}

// A /proc/stat of four cores as a kernel writes it: the line of all cores, a line per core
// (user nice system idle iowait irq softirq steal guest guest_nice), then other counts.
const char* kStat =
    "cpu  400 0 40 1200 8 0 4 0 0 0\n"
    "cpu0 100 0 10 300 2 0 1 0 7 0\n"
    "cpu1 110 0 20 250 1 0 2 3 0 0\n"
    "cpu2 90 0 5 350 5 0 1 0 0 0\n"
    "cpu3 100 0 5 300 0 0 0 0 0 0\n"
    "intr 123456 0 0 0\n"
    "ctxt 987654\n"
    "cpu9 1 1 1 1 1 1 1 1\n";

TEST(CoreShare, ParsesALinePerCoreOfTheRunsCores) {
  std::int64_t idle[CoreShare::kMaxCores] = {}, total[CoreShare::kMaxCores] = {};
  EXPECT_EQ(CoreShare::parse_stat(kStat, set_of({1, 3}), idle, total), 2);
  // Idle and iowait; the total of the first eight figures (guest time is in user already).
  EXPECT_EQ(idle[1], 251);
  EXPECT_EQ(total[1], 110 + 20 + 250 + 1 + 2 + 3);
  EXPECT_EQ(idle[3], 300);
  EXPECT_EQ(total[3], 405);
  EXPECT_EQ(idle[0], 0) << "a core not of the run is not read";
  EXPECT_EQ(CoreShare::parse_stat(kStat, set_of({0}), idle, total), 1);
  EXPECT_EQ(total[0], 100 + 10 + 300 + 2 + 1) << "guest time not counted twice";
  // The lines after the cores' are no core's, whatever they look like.
  EXPECT_EQ(CoreShare::parse_stat(kStat, set_of({2, 9}), idle, total), 1);
}

TEST(CoreShare, ParsesOnlyWholeLines) {
  struct Case {
    const char* what;
    const char* text;
    int found;               // of cores 0 and 1
    std::int64_t idle, all;  // of core 1 when found
  };
  const Case cases[] = {
      {"a missing core (taken off line)", "cpu  1 1 1 1\ncpu0 5 0 5 10 0 0 0 0\n", 1, 0, 0},
      {"a short line", "cpu0 5 0 5 10 0 0 0 0\ncpu1 5 0\n", 1, 0, 0},
      {"a line cut at the buffer's end", "cpu0 5 0 5 10 0 0 0 0\ncpu1 5 0 5 10 0 0 0", 1, 0, 0},
      {"a figure that is no number", "cpu0 5 0 5 10\ncpu1 5 0 x 10 0 0 0 0\n", 1, 0, 0},
      {"an old kernel's four figures", "cpu0 5 0 5 10\ncpu1 6 0 4 20\n", 2, 20, 30},
      {"no text", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::int64_t idle[CoreShare::kMaxCores] = {}, total[CoreShare::kMaxCores] = {};
    EXPECT_EQ(CoreShare::parse_stat(c.text, set_of({0, 1}), idle, total), c.found) << c.what;
    if (c.found == 2) {
      EXPECT_EQ(idle[1], c.idle) << c.what;
      EXPECT_EQ(total[1], c.all) << c.what;
    }
  }
}

// A /proc/stat of cores 0..3 whose idle times are idle[c] and whose totals are 1000 + t.
std::string stat_text(const std::vector<int>& idle, int t) {
  std::string s = "cpu  0 0 0 0 0 0 0 0\n";
  for (int c = 0; c < 4; ++c)
    s += "cpu" + std::to_string(c) + " " + std::to_string(1000 + t - idle[c]) + " 0 0 " +
         std::to_string(idle[c]) + " 0 0 0 0 0 0\n";
  return s + "intr 0\n";
}

// Two readings 100 ms apart, 100 ticks each: the threads the cores give are the cores idle
// plus the run's own processor time, a core taking a thread when it was free for seven tenths
// of the window, within 1, the team and the quota.
TEST(CoreShare, ThreadsFromTwoReadings) {
  struct Case {
    const char* what;
    std::vector<int> idle;  // ticks of the 100 each core was idle
    double own;             // the run's processor time over the window [cores]
    int quota, most, threads;
  };
  const Case cases[] = {
      {"idle cores", {100, 100, 100, 100}, 0.0, 0, 4, 4},
      {"the run's own work counts for it", {0, 0, 100, 100}, 2.0, 0, 4, 4},
      {"two cores taken by others", {0, 0, 100, 100}, 0.0, 0, 4, 2},
      {"a core free three quarters", {75, 0, 0, 0}, 1.0, 0, 4, 2},
      {"a core free six tenths", {60, 0, 0, 0}, 1.0, 0, 4, 1},
      {"all taken: still one", {0, 0, 0, 0}, 0.0, 0, 4, 1},
      {"no more than the team", {100, 100, 100, 100}, 0.0, 0, 3, 3},
      {"no more than the quota", {100, 100, 100, 100}, 0.0, 2, 4, 2},
      {"own time beyond the cores counts as the cores", {0, 0, 0, 0}, 9.0, 0, 8, 4},
  };
  for (const Case& c : cases) {
    CoreShare share;
    const std::string before = stat_text({0, 0, 0, 0}, 0), after = stat_text(c.idle, 100);
    share.start_from(set_of({0, 1, 2, 3}), c.quota, 0, 5'000'000, before.c_str());
    ASSERT_TRUE(share.known()) << c.what;
    EXPECT_FALSE(share.due(CoreShare::kFirstWindow - 1)) << c.what;
    EXPECT_TRUE(share.due(CoreShare::kFirstWindow)) << c.what;
    const std::int64_t own = 5'000'000 + static_cast<std::int64_t>(c.own * 100'000'000);
    EXPECT_EQ(share.threads_from(100'000'000, own, after.c_str(), c.most), c.threads) << c.what;
    EXPECT_NEAR(share.last_idle(), (c.idle[0] + c.idle[1] + c.idle[2] + c.idle[3]) / 100.0, 1e-9);
    EXPECT_FALSE(share.due(100'000'000 + CoreShare::kWindow - 1)) << "the window after the first";
  }
}

// Without the kernel's figures for every core of the run the team keeps its threads (within
// the quota), and a later reading without them changes nothing either.
TEST(CoreShare, WithoutTheFiguresTheTeamKeepsItsThreads) {
  const std::string some = "cpu0 5 0 5 10 0 0 0 0\ncpu1 5 0 5 10 0 0 0 0\n";
  CoreShare missing;
  missing.start_from(set_of({0, 1, 2}), 0, 0, 0, some.c_str());
  EXPECT_FALSE(missing.known());
  EXPECT_EQ(missing.threads_from(100'000'000, 0, some.c_str(), 3), 3);
  CoreShare none;
  none.start_from(set_of({0, 1}), 1, 0, 0, nullptr);
  EXPECT_EQ(none.threads_from(100'000'000, 0, nullptr, 2), 1) << "the quota holds";
  CoreShare later;
  const std::string first = stat_text({0, 0, 0, 0}, 0);
  later.start_from(set_of({0, 1, 2, 3}), 0, 0, 0, first.c_str());
  EXPECT_EQ(later.threads_from(100'000'000, 0, some.c_str(), 4), 4);
  EXPECT_EQ(later.threads_given(200'000'000, 9, 4), 4);
  EXPECT_EQ(later.threads_given(300'000'000, 0, 4), 1);
}

// A team cut by its readings takes its threads back for the window to the next reading now and
// then: the reading at the window's end keeps them when it finds more than before the probe,
// else cuts them again, and the time to the next probe doubles while the probes fail, so that on
// crowded cores the probes take a small part of the run.
TEST(GrowthProbe, ACutTeamTriesItsThreadsAgainSeldomerWhileTheProbesFail) {
  constexpr std::int64_t w = CoreShare::kWindow;
  GrowthProbe probe;
  probe.start(0);
  std::int64_t now = w;
  EXPECT_EQ(probe.after_reading(now, 4, 4), 4) << "the whole team: nothing to probe";
  // Cut to one thread on cores that stay crowded: readings every window for a minute.
  std::vector<std::int64_t> probes;
  int windows = 0;
  for (now += w; now < 60'000'000'000; now += w, ++windows) {
    const int k = probe.after_reading(now, 1, 4);
    if (probe.probing()) {
      EXPECT_EQ(k, 4);
      probes.push_back(now);
    } else {
      EXPECT_EQ(k, 1);
    }
  }
  ASSERT_GE(probes.size(), 4u);
  EXPECT_EQ(probes[0], w + GrowthProbe::kFirstGap) << "the first probe after the shortest gap";
  for (std::size_t i = 1; i < probes.size(); ++i) {
    // Each gap runs from the failed probe's reading, a window after the probe began.
    const std::int64_t gap = std::min(GrowthProbe::kFirstGap << i, GrowthProbe::kLongestGap);
    EXPECT_EQ(probes[i] - probes[i - 1], w + gap) << "probe " << i;
  }
  EXPECT_LE(probes.size() * 50, static_cast<std::size_t>(windows)) << "probes cost much";
  // The cores have come free: the next probe's reading keeps the threads.
  for (;; now += w)
    if (probe.after_reading(now, 1, 4) == 4) break;
  EXPECT_EQ(probe.after_reading(now += w, 3, 4), 3);
  EXPECT_EQ(probe.last(), GrowthProbe::Last::Kept);
  EXPECT_EQ(probe.gap(), GrowthProbe::kFirstGap);
  // A probe whose reading finds no more than before fails, even short of one thread.
  EXPECT_EQ(probe.after_reading(now += GrowthProbe::kFirstGap, 3, 4), 4);
  EXPECT_EQ(probe.after_reading(now += w, 3, 4), 3);
  EXPECT_EQ(probe.last(), GrowthProbe::Last::Failed);
  EXPECT_EQ(probe.gap(), 2 * GrowthProbe::kFirstGap);
}

// A fixed tree of a control group's files under a fresh folder, and the texts of the
// process's /proc/self/cgroup and /proc/self/mountinfo that point into it.
struct QuotaCase {
  const char* what;
  const char* cgroup;
  const char* mountinfo;
  std::vector<std::pair<std::string, std::string>> files;  // path below the folder, text
  int cores;
};

TEST(Quota, TheLeastQuotaOfTheGroupAndThoseAboveItInWholeCores) {
  const char* v2_mount = "30 1 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
  const char* v1_mounts =
      "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
      "38 36 0:34 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n";
  const QuotaCase cases[] = {
      {"v2, no quota", "0::/\n", v2_mount, {{"sys/fs/cgroup/cpu.max", "max 100000\n"}}, 0},
      {"v2, two cores", "0::/\n", v2_mount, {{"sys/fs/cgroup/cpu.max", "200000 100000\n"}}, 2},
      {"v2, two and a half cores: two",
       "0::/\n",
       v2_mount,
       {{"sys/fs/cgroup/cpu.max", "250000 100000\n"}},
       2},
      {"v2, half a core: one",
       "0::/\n",
       v2_mount,
       {{"sys/fs/cgroup/cpu.max", "50000 100000\n"}},
       1},
      {"v2, the group above sets it",
       "0::/user.slice/run\n",
       v2_mount,
       {{"sys/fs/cgroup/user.slice/run/cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n"},
        {"sys/fs/cgroup/cpu.max", "max 100000\n"}},
       3},
      {"v2, the least of the group and above",
       "0::/a/b\n",
       v2_mount,
       {{"sys/fs/cgroup/a/b/cpu.max", "150000 50000\n"},
        {"sys/fs/cgroup/a/cpu.max", "800000 100000\n"}},
       3},
      {"v1, no quota",
       "4:cpu,cpuacct:/\n3:cpuset:/\n0::/\n",
       v1_mounts,
       {{"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       0},
      {"v1, a container's own view of its group",
       "4:cpu,cpuacct:/docker/abc\n0::/\n",
       "37 36 0:33 /docker/abc /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n",
       {{"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "400000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       4},
      {"v1, a group below the mount",
       "4:cpu,cpuacct:/batch/job\n",
       v1_mounts,
       {{"sys/fs/cgroup/cpu,cpuacct/batch/job/cpu.cfs_quota_us", "150000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/batch/job/cpu.cfs_period_us", "100000\n"}},
       1},
      {"v1 with v2 beside it, the cpu controller on v1",
       "1:cpu:/\n0::/\n",
       "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
       "46 36 0:42 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "200000\n"},
        {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       2},
      {"the files missing", "0::/\n", v2_mount, {}, 0},
      {"no cgroup file system mounted",
       "0::/\n",
       "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n",
       {{"sys/fs/cgroup/cpu.max", "100000 100000\n"}},
       0},
      {"a cpuacct group is not the cpu group",
       "2:cpuacct:/\n",
       "38 36 0:34 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n",
       {{"sys/fs/cgroup/cpuacct/cpu.cfs_quota_us", "100000\n"},
        {"sys/fs/cgroup/cpuacct/cpu.cfs_period_us", "100000\n"}},
       0},
  };
  for (const QuotaCase& c : cases) {
    const testing::TempDir root;
    for (const auto& [path, text] : c.files) {
      std::filesystem::create_directories(std::filesystem::path(root / path).parent_path());
      testing::write_file(root / path, text);
    }
    EXPECT_EQ(quota_cores(c.cgroup, c.mountinfo, root.path().c_str()), c.cores) << c.what;
  }
}

// The cores a run may use are within its affinity and its quota.
TEST(Quota, TheUsableCoresAreWithinTheQuota) {
  cpu_set_t own;
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  const int quota = quota_cores();
  EXPECT_GE(usable_cores(), 1);
  EXPECT_LE(usable_cores(), CPU_COUNT(&own));
  if (quota > 0) {
    EXPECT_LE(usable_cores(), quota);
  }
}

}  // namespace
}  // namespace kova
