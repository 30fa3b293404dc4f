// How many threads a region of the held team runs on. The results never depend on it: the
// cell blocks are fixed by the run's thread count, and every loop over them gives the same bits
// on any team. So the team takes only the threads its cores can run, within the process's CPU
// quota: every tenth of a second it reads how much of the run's cores other work left it (the
// kernel's per-core times) and how much of the time its threads could run they did run, and
// threads beyond that sleep until the cores are free again, a team that was cut trying its
// threads again now and then. And each region (each place in the code that starts one) runs on
// that team only while the team runs it faster than one thread does: the region's time on each
// is measured as it runs, and the slower form is tried again now and then, seldom enough that
// the trials cost a small part of the region's time. A region whose barriers cost more than its
// work, on crowded cores or with waits that sleep, thus runs at the speed of one thread, and a
// run takes the threads back as its cores come free.
#pragma once

#include <sched.h>

#include <cstdint>

namespace kova {

// The cores this process may run on [count]: its threads' places when the OpenMP runtime binds
// them, else the calling thread's affinity, and no more than the whole cores of the process's
// CPU quota where the kernel sets one; at least 1. A thread count above it only makes the
// threads wait for each other, or for the quota's next period.
int usable_cores();

// For tests on machines of any size: the environment variable that, set to a count, stands in
// for the cores usable_cores() finds, so that what a test expects of the thread count does not
// depend on the machine. The run's threads then share the cores it has.
inline constexpr const char* kGivenCores = "KOVA_TEST_CORES";
// The count the text gives: digits only, at least 1; 0 for none (no text, or not a count).
int given_cores(const char* text);

// The whole cores of processor time [count] that the CPU quota of the process's control group
// allows (cgroup v2 cpu.max, v1 cpu.cfs_quota_us over cpu.cfs_period_us; the least of its own
// group's and those of the groups above it), at least 1; 0 when no quota is set or none can be
// read. From the texts of /proc/self/cgroup and /proc/self/mountinfo, the groups' files read
// below the folder root ("" for the process's own).
int quota_cores(const char* cgroup, const char* mountinfo, const char* root);
int quota_cores();

// The share of the run's cores that other work leaves to it, from the kernel's time counts of
// each core (idle or not) and the run's own processor time.
class CoreShare {
 public:
  // Between readings [ns]: long against the kernel's tick, in which it counts a core's times.
  // The first reading after the start comes sooner: a run on crowded cores loses less time on
  // a team its cores cannot run, and a first figure that the few ticks make rough is put right
  // at the next reading.
  static constexpr std::int64_t kWindow = 100'000'000;
  static constexpr std::int64_t kFirstWindow = 20'000'000;

  // A first reading, at time now [ns], of the cores the process may use.
  void start(std::int64_t now);

  // Whether a reading is due at time now [ns].
  bool due(std::int64_t now) const { return now - at_ >= window_; }

  // Reads the cores again at time now [ns] and gives the threads they can run since the last
  // reading: the cores idle plus those the run used itself, so that the run's own busy
  // threads do not count against it, at least 1 and at most most and the quota's cores; most
  // (within the quota) when the kernel does not give the figures.
  int threads_since_last(std::int64_t now, int most);

  // The same two from given figures, which the two above take from the kernel: the cores of
  // the run, the whole cores of its quota (0: none), the process's processor time own [ns] and
  // the text of /proc/stat (nullptr: the kernel gave none).
  void start_from(const cpu_set_t& cores, int quota, std::int64_t now, std::int64_t own,
                  const char* stat);
  int threads_from(std::int64_t now, std::int64_t own, const char* stat, int most);

  // A reading given at time now [ns] in place of the kernel's: threads, within 1, most and
  // the quota's cores.
  int threads_given(std::int64_t now, int threads, int most);

  // The threads that cores which were free for free_cores [count, fractional] of the window
  // can take: the figure threads_from rounds.
  static int threads_for(double free_cores, int most);

  // Reads the text of /proc/stat: for each core c of cores whose line is whole (four figures at
  // least, and its end of line), its idle time (idle and iowait) in idle[c] and its total time
  // in total[c] [ticks]. The number of the cores of cores so found.
  static int parse_stat(const char* text, const cpu_set_t& cores, std::int64_t* idle,
                        std::int64_t* total);

  static constexpr int kMaxCores = CPU_SETSIZE;

  // The figures of the last reading, for the team's record: whether the kernel gave them, the
  // cores of the run, the window [ns], the cores' idle time and the run's own processor time
  // over it [cores], the share of the window that core c was idle [-].
  bool known() const { return known_; }
  const cpu_set_t& cores() const { return cores_; }
  int quota() const { return quota_; }
  std::int64_t last_window() const { return last_window_; }
  double last_idle() const { return last_idle_; }
  double last_own() const { return last_own_; }
  double idle_share(int c) const { return c >= 0 && c < kMaxCores ? share_[c] : 0.0; }

 private:
  // The kernel's /proc/stat in text_; nullptr when it cannot be read.
  const char* read_stat();
  cpu_set_t cores_{};
  int count_ = 0;
  int quota_ = 0;
  bool known_ = false;  // the kernel gives the figures
  std::int64_t at_ = 0;
  std::int64_t window_ = kWindow;  // from the last reading to the next [ns]
  std::int64_t own_cpu_ = 0;       // the process's processor time at the last reading [ns]
  std::int64_t last_window_ = 0;
  double last_idle_ = 0.0;
  double last_own_ = 0.0;
  std::int64_t idle_[kMaxCores] = {};
  std::int64_t total_[kMaxCores] = {};
  std::int64_t new_idle_[kMaxCores] = {};
  std::int64_t new_total_[kMaxCores] = {};
  double share_[kMaxCores] = {};
  char text_[1 << 16] = {};
};

// When a team that its cores' readings cut tries its threads again. A reading counts a core as
// free only while it is idle, and a core that the run's threads left (set aside, or asleep
// through the serial work) is taken by other work on a host that is busy elsewhere, and stays
// taken while they sleep: a cut team would never grow again. Only threads that run show
// whether the core is theirs when they want it. So a probe takes the threads back for the
// window to the next reading, which keeps them when it finds more threads than before the
// probe, and cuts them again when it does not; the time to the next probe doubles while the
// probes fail, so that on crowded cores they cost a small part of the run.
class GrowthProbe {
 public:
  // The shortest and the longest time from a reading that cut the team to a probe [ns].
  static constexpr std::int64_t kFirstGap = 200'000'000;
  static constexpr std::int64_t kLongestGap = 12'800'000'000;

  // A team formed at time now [ns].
  void start(std::int64_t now);

  // The threads to take at a reading at time now [ns] that gives k threads of the team's n:
  // k, or n to probe, or what a probe's reading gives.
  int after_reading(std::int64_t now, int k, int n);

  // Whether the window since the last reading is a probe, and how the last probe ended.
  bool probing() const { return probing_; }
  enum class Last : std::uint8_t { None, Kept, Failed };
  Last last() const { return last_; }
  std::int64_t gap() const { return gap_; }

 private:
  std::int64_t next_ = 0;  // the earliest time of the next probe [ns]
  std::int64_t gap_ = kFirstGap;
  int before_ = 0;  // the threads before the probe
  bool probing_ = false;
  Last last_ = Last::None;
};

// The choice, for each region, between the team and one thread, by the measured times.
class RegionChoice {
 public:
  // How a region was given its threads, for its record.
  enum class Kind : std::uint8_t { Unmeasured, Learning, Chosen, Trial };
  struct Pick {
    int threads;  // 1, or the team
    int site;     // the region's entry in the table, -1 when it has none
    Kind kind;
  };

  // Forgets every region: a new team.
  void clear();

  // The threads for a region started at the place key at time now [ns], with a team of team
  // threads standing by (more than 1).
  Pick pick(std::uintptr_t key, int team, std::int64_t now);

  // The region of pick p took ns [ns]; now [ns] is its end.
  void record(const Pick& p, std::int64_t ns, std::int64_t now);

  // What the table holds for the region of site: its mean time on one thread (form 0) or on
  // the team (form 1) [ns], -1 before it has one, and whether it runs on one thread.
  std::int64_t time_of(int site, int form) const { return sites_[site].time[form]; }
  bool alone(int site) const { return sites_[site].alone; }

  // The cores came free for more threads: every region that runs on one thread tries the team
  // soon.
  void cores_freed() { ++epoch_; }

  // Samples of each form before a region chooses, after its first run (which makes its work
  // arrays and warms its data): one, so that a region called every step has chosen by the
  // fourth step. A sample that was held up is put right by the trials.
  static constexpr int kLearn = 1;
  // Runs of a trial of the form not chosen, the shortest of which counts: the first run on the
  // team after it was set aside meets threads that are still waking, on cores that other work
  // may hold until its time slice ends.
  static constexpr int kTrialRuns = 2;
  // Runs of the region between two trials of the form not chosen, per unit of the ratio of the
  // two times and per run of a trial: a trial costs at most a 64th of the time of the region.
  static constexpr std::int64_t kCallsPerTrial = 64;
  // The shortest and the longest time between two trials of a region [ns]: the time doubles
  // while the trials keep the choice.
  static constexpr std::int64_t kFirstGap = 250'000'000;
  static constexpr std::int64_t kLongestGap = 16'000'000'000;

 private:
  struct Site {
    std::uintptr_t key = 0;
    std::int64_t time[2] = {-1, -1};  // mean time on one thread and on the team [ns]
    std::int64_t next_at = 0;         // earliest time of the next trial [ns]
    std::int64_t calls = 0;           // runs since the last trial
    int team = 0;                     // the team size of the last run on the team
    unsigned epoch = 0;
    std::uint8_t learned[2] = {0, 0};
    std::uint8_t kept = 0;        // trials in a row that kept the choice
    std::uint8_t trial = 0;       // runs of the trial under way
    std::int64_t trial_best = 0;  // the shortest of them [ns]
    bool warm = false;
    bool alone = false;  // the choice: one thread
  };
  static constexpr int kSites = 512;
  Site sites_[kSites];
  unsigned epoch_ = 0;
};

}  // namespace kova
