// The waits of the thread team: a thread that waits for another (at the block barrier, for the
// next region, for a slot of the hand-out ring, for the block before its own in a relay, for the
// end of a region) looks at a shared word between pauses for a while, then sleeps on it in the
// kernel until the thread that changes the word wakes it. No wait gives its core away while it
// spins (no yield to the scheduler), so a thread keeps its core and its place in the scheduler's
// queue while the wait is short, and a sleeping thread costs its core nothing. What the waking
// thread wrote before its change is visible once the wait returns. How long a wait spins follows
// the look at the cores below, or the user's fixed setting.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace kova {

// Now on the steady clock [ns].
inline std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Tells the core that this thread is waiting in a spin, so that it slows the loop and gives
// its resources to the other thread of the core: the processor's pause or yield hint, and
// nothing where there is none.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield" ::: "memory");
#endif
}

// Sleeps in the kernel while the 4-byte word at word holds old; may return early. Wakes every
// thread that sleeps on the word.
void sleep_on_word(const void* word, std::uint32_t old);
void wake_word(const void* word);

template <class T>
inline std::uint32_t word_bits(T v) {
  static_assert(sizeof(T) == 4 && sizeof(std::atomic<T>) == 4, "a wait word has 4 bytes");
  return static_cast<std::uint32_t>(v);
}

// Waits until ready(v) holds for the value v of a: looks at a between pauses until spin ns have
// passed since start, then sleeps on a, counted in sleepers so that the thread that changes a
// knows to wake it (it changes a, then calls wake_sleepers). What that thread wrote before its
// change is visible once this returns.
template <class T, class Ready>
inline void spin_then_sleep(const std::atomic<T>& a, std::atomic<int>& sleepers, std::int64_t start,
                            std::int64_t spin, Ready ready) {
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (ready(a.load(std::memory_order_acquire))) return;
      spin_pause();
    }
    if (steady_ns() - start >= spin) break;
  }
  sleepers.fetch_add(1, std::memory_order_seq_cst);
  for (T v = a.load(std::memory_order_seq_cst); !ready(v); v = a.load(std::memory_order_seq_cst))
    sleep_on_word(&a, word_bits(v));
  sleepers.fetch_sub(1, std::memory_order_relaxed);
  (void)a.load(std::memory_order_acquire);
}

// After a change of a (made seq_cst): wakes the threads that sleep on it, if any.
template <class T>
inline void wake_sleepers(std::atomic<T>& a, const std::atomic<int>& sleepers) {
  if (sleepers.load(std::memory_order_seq_cst) > 0) wake_word(&a);
}

// The barrier every block helper closes with, shared by the threads of the current team, and
// the spin of every wait of the team. A waiting thread spins while the run's threads have their
// cores to themselves (the next pass usually starts within microseconds, and a thread woken
// from sleep takes tens of microseconds to run again), and sleeps soon while they share them
// with other work. Whether the cores are shared is looked at by every waiting thread every few
// milliseconds, off the path of the last arrival: a thread that, once runnable, waited long for
// its core saw it taken by another.
class TeamBarrier {
 public:
  // Called by every thread of a team of the given size; returns when all have arrived.
  // What a thread wrote before the barrier is visible to every thread after it.
  void wait(int team) {
    if (team <= 1) return;
    const unsigned gen = generation_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) == team - 1) {
      arrived_.store(0, std::memory_order_relaxed);
      generation_.store(gen + 1, std::memory_order_seq_cst);
      wake_sleepers(generation_, sleepers_);
      return;
    }
    const std::int64_t now = steady_ns();
    spin_then_sleep(generation_, sleepers_, now, spin_at(now),
                    [gen](unsigned g) { return g != gen; });
  }

  // The spin [ns] while the cores are shared and while they are not: set once, before any
  // team forms. Equal values fix the spin whatever the machine does, between regions too.
  void set_spin(std::int64_t busy, std::int64_t idle) {
    min_spin_ = busy;
    max_spin_ = idle;
    fixed_ = busy == idle;
    between_busy_ = fixed_ ? busy : std::max(busy, kBetweenRegionsBusy);
  }

  // The spin while the cores are the run's own and while they are shared [ns].
  std::int64_t spin_idle() const { return max_spin_; }
  std::int64_t spin_busy() const { return min_spin_; }

  // How long a waiting thread spins now [ns], by the last look at the cores.
  std::int64_t spin_now() const {
    return busy_.load(std::memory_order_relaxed) ? min_spin_ : max_spin_;
  }

  // The same for a thread that begins to wait at time now [ns], here or for the end of a
  // region: its look at its core first, when its last look is old.
  std::int64_t spin_at(std::int64_t now) {
    look_at_core(now);
    return spin_now();
  }

  // The spin of a thread that begins to wait for the next region at time now [ns]. While the
  // cores are shared it is longer than at the barrier: most serial gaps between the regions of
  // a step last a few microseconds, and a region that began by waking its threads would wait
  // tens of microseconds for them.
  std::int64_t spin_between_at(std::int64_t now) {
    look_at_core(now);
    if (busy_.load(std::memory_order_relaxed)) return between_busy_;
    // While the readings find that the cores give the team its threads, a thread spins through
    // the serial work of a step (a few milliseconds): one that slept would leave its core to
    // other work on a host busy elsewhere, and wait for it once woken.
    return fixed_ || !cores_fit_.load(std::memory_order_relaxed)
               ? max_spin_
               : std::max(max_spin_, kBetweenRegionsFit);
  }

  // Whether the last reading of the cores found that they gave the team all the threads it
  // took: set by the holder at each reading. While they do, the cores are the run's when its
  // threads want them, whatever other work does in between, and a look that finds a thread
  // waiting for its core does not make the waits sleep: sleeping would leave the core to that
  // other work, and the thread would wait for it again when woken.
  void set_cores_fit(bool fit) {
    cores_fit_.store(fit, std::memory_order_relaxed);
    if (fit) busy_.store(false, std::memory_order_relaxed);
  }
  bool cores_fit() const { return cores_fit_.load(std::memory_order_relaxed); }

  // Whether a recent look found the run's threads sharing their cores.
  bool machine_busy() const { return busy_.load(std::memory_order_relaxed); }

  // Takes the cores as the run's own until a look finds them shared: for a test of the team's
  // form of a routine that runs alone on a busy machine.
  void take_machine_as_idle() {
    busy_.store(false, std::memory_order_relaxed);
    shared_at_.store(kNever, std::memory_order_relaxed);
  }

  // What the waiting threads' looks at their cores found since the last call: the looks, those
  // that found the core shared, and, over the time between each thread's looks, the time the
  // threads ran and the time they waited for a core once runnable [ns] and the times they were
  // put on one [count]. A thread that ran nearly whenever it could run had its core; the share
  // of time run in the time runnable is what the cores gave the team's threads, however much
  // other work took while they slept.
  struct Looks {
    std::int64_t looks = 0, shared = 0, run = 0, wait = 0, slices = 0;
  };
  Looks take_looks() {
    Looks l;
    l.looks = looks_.exchange(0, std::memory_order_relaxed);
    l.shared = shared_looks_.exchange(0, std::memory_order_relaxed);
    l.run = look_run_.exchange(0, std::memory_order_relaxed);
    l.wait = look_wait_.exchange(0, std::memory_order_relaxed);
    l.slices = look_slices_.exchange(0, std::memory_order_relaxed);
    return l;
  }

  // Between looks of one thread [ns].
  static constexpr std::int64_t kLookEvery = 4'000'000;
  // A look finds the core shared when the thread, each time it became runnable, waited on
  // average longer than this for a core [ns]: far more than a wake-up on an idle core takes,
  // far less than the time slice of another thread that holds the core.
  static constexpr std::int64_t kSharedWait = 250'000;
  // How long the cores count as shared after a look last found them so [ns]. Threads that sleep
  // at once do not meet the other work at their cores; only spinning again shows that it has
  // gone, and that costs the other work a look's time on the cores.
  static constexpr std::int64_t kStayShared = 500'000'000;

  // Whether a thread that waited wait ns for its core in slices times it became runnable, over
  // window ns, found its core shared.
  static bool core_shared(std::int64_t wait, std::int64_t slices, std::int64_t window) {
    return window > 0 && wait > kSharedWait * std::max<std::int64_t>(slices, 1);
  }

 private:
  static constexpr std::int64_t kNever = -(std::int64_t{1} << 62);
  static constexpr std::int64_t kBetweenRegionsBusy = 20'000;
  static constexpr std::int64_t kBetweenRegionsFit = 10'000'000;
  // The calling thread's look, at most every kLookEvery: its own wait for a core since its
  // last look.
  void look_at_core(std::int64_t now);
  std::int64_t min_spin_ = 2'000;
  std::int64_t max_spin_ = 1'000'000;
  std::int64_t between_busy_ = kBetweenRegionsBusy;
  bool fixed_ = false;  // the user's setting fixes the spin
  alignas(64) std::atomic<int> arrived_{0};
  alignas(64) std::atomic<unsigned> generation_{0};
  alignas(64) std::atomic<int> sleepers_{0};
  alignas(64) std::atomic<std::int64_t> shared_at_{kNever};  // time a look last found sharing
  std::atomic<bool> busy_{false};
  std::atomic<bool> cores_fit_{false};
  alignas(64) std::atomic<std::int64_t> looks_{0};
  std::atomic<std::int64_t> shared_looks_{0};
  std::atomic<std::int64_t> look_run_{0};
  std::atomic<std::int64_t> look_wait_{0};
  std::atomic<std::int64_t> look_slices_{0};
};

// One barrier serves every team: teams do not nest, so only one is ever waiting at it.
inline TeamBarrier g_team_barrier;

}  // namespace kova
