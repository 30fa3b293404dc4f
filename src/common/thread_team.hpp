// The thread team: the parallel regions of a run and the worksharing inside them. A run holds
// one team whose threads start once and wait between the regions; each region runs its body on
// threads 0..n-1 of the team, the holding thread as number 0, and returns once every one of
// them has finished it. Every thread of a region meets the same worksharing constructs in the
// same order, and each item of a construct runs exactly once. The team runs a region on as many
// threads as its cores can run and the region pays for (see team_size.hpp): the results never
// depend on it. Every way out of a region puts the calling thread's place back; an exception
// that leaves a region's body, on any thread, stops the run with a message that names it, so
// that no thread is left waiting for one that will not come.
#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>

#include "common/team_log.hpp"
#include "common/team_size.hpp"
#include "common/team_wait.hpp"

namespace kova {

// Where the calling thread stands: its number in the team of the parallel region it runs in,
// the size of that team, and how many worksharing constructs with shared hand-out (dynamic
// loops, single sections) it has met in the region. Outside a region, and in a region started
// inside another (which runs on its caller alone), the thread is number 0 of a team of one.
struct TeamPlace {
  int num = 0;
  int size = 1;
  bool in_region = false;
  unsigned constructs = 0;
};

inline thread_local TeamPlace t_team_place;

// The calling thread's number in its team, from 0, and the size of its team.
inline int team_thread() { return t_team_place.num; }
inline int team_size() { return t_team_place.size; }

// Gives the calling thread its place in a region and puts the old one back when the region
// ends, whichever way it ends.
class RegionPlace {
 public:
  explicit RegionPlace(const TeamPlace& place) : outer_(t_team_place) { t_team_place = place; }
  ~RegionPlace() { t_team_place = outer_; }
  RegionPlace(const RegionPlace&) = delete;
  RegionPlace& operator=(const RegionPlace&) = delete;

 private:
  TeamPlace outer_;
};

// Stops the run for an exception that came out of the work of thread thread of a team of team
// threads (a team of one: out of serial code): the fatal stop, with a message that names the
// exception and where it came from.
[[noreturn]] void stop_on_exception(std::exception_ptr e, int thread = 0, int team = 1);

// The closing barrier of the block helpers, for the team the calling thread belongs to (none
// outside a parallel region).
inline void team_barrier() { g_team_barrier.wait(team_size()); }

inline void barrier() { team_barrier(); }

// The shared hand-out of the worksharing constructs that give work to whichever thread asks
// first (dynamic loops, single sections). Every thread of a team meets the same constructs in
// the same order; the n-th construct of a region takes slot n of a ring, which is made ready
// for construct n + kSlots once every thread has left construct n. A thread that runs that far
// ahead of the last one (only nowait constructs between them) waits for it there, as at the
// barrier: it spins, then sleeps.
class WorkHandout {
 public:
  static constexpr int kSlots = 16;

  // For a new region: every slot ready for its first construct. Called while no team runs.
  void reset() {
    for (unsigned i = 0; i < kSlots; ++i) {
      slots_[i].tag.store(i, std::memory_order_relaxed);
      slots_[i].next.store(0, std::memory_order_relaxed);
      slots_[i].left.store(0, std::memory_order_relaxed);
    }
  }

  // The next construct of the calling thread, of a team of more than one: its slot's counter
  // of hand-outs, to take from with fetch_add. Leave it with leave(construct).
  std::atomic<int>& enter(unsigned& construct) {
    construct = t_team_place.constructs++;
    Slot& s = slots_[construct % kSlots];
    if (s.tag.load(std::memory_order_acquire) != construct) {
      const std::int64_t now = steady_ns();
      spin_then_sleep(s.tag, s.sleepers, now, g_team_barrier.spin_at(now),
                      [construct](unsigned tag) { return tag == construct; });
    }
    return s.next;
  }

  void leave(unsigned construct) {
    Slot& s = slots_[construct % kSlots];
    if (s.left.fetch_add(1, std::memory_order_acq_rel) == team_size() - 1) {
      s.left.store(0, std::memory_order_relaxed);
      s.next.store(0, std::memory_order_relaxed);
      s.tag.store(construct + kSlots, std::memory_order_seq_cst);
      wake_sleepers(s.tag, s.sleepers);
    }
  }

 private:
  struct alignas(64) Slot {
    std::atomic<unsigned> tag{0};  // the construct the slot serves now
    std::atomic<int> next{0};      // hand-outs taken
    std::atomic<int> left{0};      // threads that have left the construct
    std::atomic<int> sleepers{0};  // threads asleep until the slot serves their construct
  };
  Slot slots_[kSlots];
};

inline WorkHandout g_work_handout;

// Items first..last of 1..n that the static schedule gives thread t of a team of size
// threads: contiguous runs in thread order, the first n mod threads threads one item more.
struct ItemShare {
  int first;
  int last;
};

inline ItemShare static_share(int n, int t, int threads) {
  int q = n / threads;
  const int r = n % threads;
  int skip = r;
  if (t < r) {
    ++q;
    skip = 0;
  }
  const int first = q * t + skip;
  return ItemShare{first + 1, first + q};
}

// Runs body(i) for the calling thread's static share of the items 1..n: all of them outside a
// region.
template <class F>
inline void static_items(int n, F&& body) {
  const ItemShare share = static_share(n, team_thread(), team_size());
  for (int i = share.first; i <= share.last; ++i) body(i);
}

// Runs body(i) for the items 1..n that the calling thread takes, chunk at a time, from the
// shared hand-out: all of them outside a region.
template <class F>
inline void dynamic_items(int n, int chunk, F&& body) {
  if (team_size() == 1) {
    for (int i = 1; i <= n; ++i) body(i);
    return;
  }
  unsigned construct = 0;
  std::atomic<int>& next = g_work_handout.enter(construct);
  for (int i; (i = next.fetch_add(chunk, std::memory_order_relaxed)) < n;)
    for (int j = i + 1; j <= std::min(n, i + chunk); ++j) body(j);
  g_work_handout.leave(construct);
}

// Runs f on the first thread of the team to arrive: on the calling thread outside a region.
template <class F>
inline void first_arrival(F&& f) {
  if (team_size() == 1) {
    f();
    return;
  }
  unsigned construct = 0;
  std::atomic<int>& taken = g_work_handout.enter(construct);
  const bool mine = taken.exchange(1, std::memory_order_relaxed) == 0;
  g_work_handout.leave(construct);
  if (mine) f();
}

// Runs body as a region of a team of one, on the calling thread: a region started inside a
// region, or one that is not wanted. What body throws comes out of it.
template <class F>
inline void region_alone(F& body) {
  const RegionPlace place(TeamPlace{0, 1, true, 0});
  body();
}

// How the held team sizes its regions. Measured: by its cores and the regions' times (the
// run's way). Fixed: every region gets the threads it asks for. Cycled: each region gets a
// size drawn in turn from 1 to the team, the threads beyond it set aside until a later region
// takes them back (for tests: a run must give the same results).
enum class TeamSizing { Measured, Fixed, Cycled };

// The team that runs the parallel regions of a run: its threads start once and wait between
// the regions, so that the wait between two regions of a step is the team's own, which spins
// while the cores are the run's own and sleeps soon while they are shared, and not the OpenMP
// runtime's, which has one fixed spin for the whole run. The holding thread runs the serial
// code as number 0 of the team and hands each region to the others. Threads that the team does
// not use (its cores are taken by other work, or no region ran on them for a tenth of a
// second) sleep at once until it takes them back.
class ThreadTeam {
 public:
  // Runs f on the calling thread with a team of n threads (as many as the OpenMP runtime gives)
  // standing by for the parallel regions that f starts. Inside a region, or with a team held
  // already, f just runs. What f throws outside a region comes out of hold once the team has
  // ended.
  template <class F>
  void hold(int n, F&& f, TeamSizing sizing = TeamSizing::Measured) {
    if (n <= 1 || size_ > 0 || t_team_place.in_region) {
      f();
      return;
    }
    std::exception_ptr thrown;
    first_call_ = call_.load(std::memory_order_relaxed);
    plan_cores(n);
#pragma omp parallel num_threads(n)
    {
      const int t = omp_get_thread_num();
      if (t == 0) {
        // Bound once the team has read the cores the process may use.
        begin(omp_get_num_threads(), sizing);
        ThreadCore core(*this, t);
        holder_core_ = &core;
        try {
          f();
        } catch (...) {
          thrown = std::current_exception();
        }
        end();
        holder_core_ = nullptr;
      } else {
        const ThreadCore core(*this, t);
        serve(t);
      }
    }
    size_ = 0;
    stop_.store(false, std::memory_order_relaxed);
    if (thrown) std::rethrow_exception(thrown);
  }

  // Threads of the held team, or 0 when the calling thread holds none (or runs in a region).
  int held() const { return size_ > 0 && !t_team_place.in_region && holder() ? size_ : 0; }

  // Runs body on threads 0..n-1 of the held team, the calling thread as number 0, or on fewer
  // (down to the calling thread alone) by the sizing, and returns when all of them have
  // finished it and the others have seen that they take no part (so that none of them still
  // reads this region's figures as the next region is handed out).
  template <class F>
  void run(int n, F& body) {
    const RegionChoice::Pick pick = choose(reinterpret_cast<std::uintptr_t>(&call_body<F>),
                                           std::clamp(n, 1, size_), steady_ns());
    // Timed from here: the choice may have read the cores, which is no part of the region.
    const std::int64_t start = steady_ns();
    if (pick.threads == 1)
      region_alone(body);
    else
      run_on_team(pick.threads, body);
    if (pick.site >= 0 || log_.on()) {
      const std::int64_t end = steady_ns();
      if (pick.site >= 0) choice_.record(pick, end - start, end);
      if (log_.on()) log_region(pick, end - start, end);
    }
  }

  // The line that refused the file of KOVA_TEAM_LOG, or nothing.
  const std::string& log_refusal() const { return log_.refusal(); }

  // The threads the held team takes by its last reading of the cores (holder only): those the
  // reading gives, or all of them for a probe.
  int threads_taken() const { return cores_give_; }

  // Takes the readings of the cores from threads(context, most), which gives the threads the
  // cores can run, in place of the kernel's figures (nullptr: the kernel's again), for the
  // teams held after the call: for tests of the team's shrinking and growing.
  void take_readings_from(int (*threads)(void* context, int most), void* context) {
    given_ = threads;
    given_context_ = context;
  }

 private:
  template <class F>
  static void call_body(void* b) {
    (*static_cast<F*>(b))();
  }

  template <class F>
  void run_on_team(int n, F& body) {
    body_ = &call_body<F>;
    arg_ = &body;
    region_size_ = n;
    finished_.store(0, std::memory_order_relaxed);
    g_work_handout.reset();
    const int others = listening_ - 1;
    call_.fetch_add(1, std::memory_order_seq_cst);
    wake_sleepers(call_, sleepers_);
    {
      const RegionPlace place(TeamPlace{0, n, true, 0});
      try {
        body();
      } catch (...) {
        stop_on_exception(std::current_exception(), 0, n);
      }
    }
    if (finished_.load(std::memory_order_acquire) != others) {
      const std::int64_t now = steady_ns();
      spin_then_sleep(finished_, finish_sleepers_, now, g_team_barrier.spin_at(now),
                      [others](int f) { return f == others; });
    }
    // The threads beyond the team in use have seen that and are set aside now.
    listening_ = active_.load(std::memory_order_relaxed);
  }

  // A team with a core for each of its threads, the run's cores being just as many (a run
  // pinned to cores of its own, as taskset -c 0,1 with -NT2) and the OpenMP runtime not binding
  // its threads, binds each thread to its core for the team's time: a thread that sleeps and is
  // woken again comes back to its own core, where the scheduler would put it on the core of the
  // thread that woke it when other work has taken its own meanwhile, and two threads of the team
  // would share one core. The holder is bound only while the team takes more than one thread:
  // alone, it runs on whichever of the run's cores is free. The plan, made before the team
  // forms: the core of each thread, none when the team does not bind.
  void plan_cores(int n);
  class ThreadCore {
   public:
    ThreadCore(const ThreadTeam& team, int t);
    ~ThreadCore();
    ThreadCore(const ThreadCore&) = delete;
    ThreadCore& operator=(const ThreadCore&) = delete;
    // Binds the thread to its core, or gives it its cores back.
    void bind(bool on);

   private:
    cpu_set_t saved_{};
    int core_ = -1;  // the thread's core in the plan, -1 for none
    bool bound_ = false;
  };
  ThreadCore* holder_core_ = nullptr;
  static constexpr int kMostBound = 256;
  int bound_ = 0;  // threads with a core of their own in the plan
  int core_of_[kMostBound] = {};

  // The holding thread is number 0 of the runtime's team that hold() opened.
  bool holder() const { return omp_get_thread_num() == 0 && omp_get_level() == 1; }

  // The holder, as the team forms with n threads, and as it ends.
  void begin(int n, TeamSizing sizing);
  void end();

  // The threads for a region that asks for n, started at the place key at time now [ns].
  RegionChoice::Pick choose(std::uintptr_t key, int n, std::int64_t now);

  // Takes threads 0..k-1 for the next regions: wakes those set aside that it takes back; those
  // beyond k set themselves aside at the next region.
  void use_threads(int k);

  // Thread t of the team: waits for each region and runs its part, and sleeps while the team
  // does not use it, until the holder is done.
  void serve(int t);

  // The team's record: a reading of the cores at time now [ns] that gave read threads, of
  // which the team takes k, and a region run as pick that took ns [ns], ending at end [ns].
  void log_reading(std::int64_t now, int read, int k, const TeamBarrier::Looks& looks);

  // The least time the team's threads were runnable in a window for the share they ran to
  // count [ns].
  static constexpr std::int64_t kLeastRunnable = 10'000'000;
  void log_region(const RegionChoice::Pick& pick, std::int64_t ns, std::int64_t end);

  int size_ = 0;  // threads of the held team, 0 while none is held
  TeamSizing sizing_ = TeamSizing::Measured;
  void (*body_)(void*) = nullptr;
  void* arg_ = nullptr;
  int region_size_ = 0;
  int listening_ = 0;         // threads 0..listening_-1 wait for the next region (holder only)
  int cores_give_ = 0;        // threads the cores can run, by the last reading (holder only)
  bool team_used_ = false;    // a region ran on the team since the last reading (holder only)
  unsigned first_call_ = 0;   // regions handed out before the team was held
  unsigned resume_call_ = 0;  // regions handed out when the last threads were taken back
  std::uint32_t draw_ = 0;    // the sequence of the cycled sizes
  CoreShare cores_;
  GrowthProbe probe_;
  RegionChoice choice_;
  TeamLog log_;
  int (*given_)(void*, int) = nullptr;  // the readings given in place of the kernel's
  void* given_context_ = nullptr;
  std::atomic<bool> stop_{false};
  alignas(64) std::atomic<unsigned> call_{0};  // regions handed out
  alignas(64) std::atomic<int> sleepers_{0};
  alignas(64) std::atomic<int> finished_{0};  // threads other than 0 done with the region
  alignas(64) std::atomic<int> finish_sleepers_{0};
  alignas(64) std::atomic<int> active_{0};  // threads 0..active_-1 wait for the regions
  alignas(64) std::atomic<int> aside_sleepers_{0};
};

inline ThreadTeam g_thread_team;

// Runs f with a team of n threads held for the parallel regions it starts (see ThreadTeam).
template <class F>
inline void with_thread_team(int n, F&& f, TeamSizing sizing = TeamSizing::Measured) {
  g_thread_team.hold(n, f, sizing);
}

// A region of team threads (0: the default team) on the team the caller holds, else on a team
// of the OpenMP runtime's.
template <class F>
inline void region_on_team(int team, F& body) {
  if (t_team_place.in_region) {
    region_alone(body);
    return;
  }
  if (const int held = g_thread_team.held(); held > 0) {
    const int n = team > 0 ? std::min(team, held) : held;
    if (n == 1)
      region_alone(body);
    else
      g_thread_team.run(n, body);
    return;
  }
  const int n = team > 0 ? team : omp_get_max_threads();
  if (n == 1) {
    region_alone(body);
    return;
  }
  g_work_handout.reset();
#pragma omp parallel num_threads(n)
  {
    const RegionPlace place(TeamPlace{omp_get_thread_num(), omp_get_num_threads(), true, 0});
    try {
      body();
    } catch (...) {
      stop_on_exception(std::current_exception(), omp_get_thread_num(), omp_get_num_threads());
    }
  }
}

// One parallel region: the one way a loop gets a thread team. Everything inside runs on
// every thread; worksharing goes through the block helpers. Without a team size the region
// takes the default team that the program set, or the held team (with_thread_team); with one
// (the run's THREADCOUNT) it asks for that many threads. A region started inside a region runs
// on its caller alone, as a team of one.
template <class F>
inline void parallel_region(F&& body) {
  region_on_team(0, body);
}

template <class F>
inline void parallel_region(int team, F&& body) {
  region_on_team(std::max(team, 1), body);
}

// As parallel_region, but on the calling thread alone unless wanted is set.
template <class F>
inline void parallel_region_if(bool wanted, F&& body) {
  if (wanted)
    region_on_team(0, body);
  else
    region_alone(body);
}

}  // namespace kova
