// How many threads a region of the held team runs on. The results never depend on it: the
// cell blocks are fixed by the run's thread count, and every loop over them gives the same bits
// on any team. So the team takes only the threads its cores can run: every tenth of a second
// it reads how much of the run's cores other work left it (the kernel's per-core times), and
// threads beyond that sleep until the cores are free again. And each region (each place in the
// code that starts one) runs on that team only while the team runs it faster than one thread
// does: the region's time on each is measured as it runs, and the slower form is tried again
// now and then, seldom enough that the trials cost a small part of the region's time. A region
// whose barriers cost more than its work, on crowded cores or with waits that sleep, thus runs
// at the speed of one thread, and a run takes the threads back as its cores come free.
#pragma once

#include <sched.h>

#include <cstdint>

namespace kova {

// The cores this process may run on [count]: its threads' places when the OpenMP runtime binds
// them, else the calling thread's affinity; at least 1. A thread count above it only makes the
// threads wait for each other.
int usable_cores();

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
  // threads do not count against it, at least 1 and at most most; most when the kernel does
  // not give the figures.
  int threads_since_last(std::int64_t now, int most);

  // The threads [count, fractional] that cores which were free for these idle and run times
  // can take: the figure threads_since_last rounds.
  static int threads_for(double free_cores, int most);

 private:
  static constexpr int kMaxCores = CPU_SETSIZE;
  // Reads the idle and the total time of each core of the set [ticks]; false without them.
  bool read_times();
  cpu_set_t cores_{};
  int count_ = 0;
  bool known_ = false;  // the kernel gives the figures
  std::int64_t at_ = 0;
  std::int64_t window_ = kWindow;  // from the last reading to the next [ns]
  std::int64_t own_cpu_ = 0;       // the process's processor time at the last reading [ns]
  std::int64_t idle_[kMaxCores] = {};
  std::int64_t total_[kMaxCores] = {};
  std::int64_t new_idle_[kMaxCores] = {};
  std::int64_t new_total_[kMaxCores] = {};
  char text_[1 << 16] = {};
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

  // The cores came free for more threads: every region that runs on one thread tries the team
  // soon.
  void cores_freed() { ++epoch_; }

  // Samples of each form before a region chooses, after its first run (which makes its work
  // arrays and warms its data): one, so that a region called every step has chosen by the
  // fourth step. A sample that was held up is put right by the trials.
  static constexpr int kLearn = 1;
  // Runs of the region between two trials of the form not chosen, per unit of the ratio of the
  // two times: a trial costs at most a 64th of the time of the region.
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
    std::uint8_t kept = 0;  // trials in a row that kept the choice
    bool warm = false;
    bool alone = false;  // the choice: one thread
  };
  static constexpr int kSites = 512;
  Site sites_[kSites];
  unsigned epoch_ = 0;
};

}  // namespace kova
