// Cell blocks: the one way cell loops are split among threads. Block ND = 1..ndomain
// covers cells 2+(ND-1)*size .. min(lend, 1+ND*size); a block whose last cell comes
// before its first is empty and is skipped. Inside a block L runs upwards over
// contiguous memory. Results never depend on which thread ran which block.
#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>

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

// Waits until ready(v) holds for the value v of a: looks at a between pauses until spin ns have
// passed since start, then sleeps on a, counted in sleepers so that the thread that changes a
// knows to wake it (it changes a, then notifies when sleepers is above 0). What that thread
// wrote before its change is visible once this returns.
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
    a.wait(v);
  sleepers.fetch_sub(1, std::memory_order_relaxed);
  (void)a.load(std::memory_order_acquire);
}

// The barrier every block helper below closes with, shared by the threads of the current
// team. A waiting thread spins while the run's threads have their cores to themselves (the
// next pass usually starts within microseconds, and a thread woken from sleep takes tens of
// microseconds to run again), and sleeps at once while they share them with other work: then
// the cores go to the threads that work, this run's or another's. Whether the cores are shared
// is looked at by every waiting thread every few milliseconds, off the path of the last
// arrival: a thread that, once runnable, waited long for its core saw it taken by another.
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
      if (sleepers_.load(std::memory_order_seq_cst) > 0) generation_.notify_all();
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
    between_busy_ = busy == idle ? busy : std::max(busy, kBetweenRegionsBusy);
  }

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
    return busy_.load(std::memory_order_relaxed) ? between_busy_ : max_spin_;
  }

  // Whether a recent look found the run's threads sharing their cores.
  bool machine_busy() const { return busy_.load(std::memory_order_relaxed); }

  // Takes the cores as the run's own until a look finds them shared: for a test of the team's
  // form of a routine that runs alone on a busy machine.
  void take_machine_as_idle() {
    busy_.store(false, std::memory_order_relaxed);
    shared_at_.store(kNever, std::memory_order_relaxed);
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
  // The calling thread's look, at most every kLookEvery: its own wait for a core since its
  // last look.
  void look_at_core(std::int64_t now);
  std::int64_t min_spin_ = 2'000;
  std::int64_t max_spin_ = 1'000'000;
  std::int64_t between_busy_ = kBetweenRegionsBusy;
  alignas(64) std::atomic<int> arrived_{0};
  alignas(64) std::atomic<unsigned> generation_{0};
  alignas(64) std::atomic<int> sleepers_{0};
  alignas(64) std::atomic<std::int64_t> shared_at_{kNever};  // time a look last found sharing
  std::atomic<bool> busy_{false};
};

// The cores this process may run on [count]: its threads' places when the OpenMP runtime binds
// them, else the calling thread's affinity; at least 1. A thread count above it only makes the
// threads wait for each other.
int usable_cores();

// One barrier serves every team: teams do not nest, so only one is ever waiting at it.
inline TeamBarrier g_team_barrier;

// The closing barrier of the block helpers, for the team the calling thread belongs to (none
// outside a parallel region).
inline void team_barrier() { g_team_barrier.wait(team_size()); }

// The shared hand-out of the worksharing constructs that give work to whichever thread asks
// first (dynamic loops, single sections). Every thread of a team meets the same constructs in
// the same order; the n-th construct of a region takes slot n of a ring, which is made ready
// for construct n + kSlots once every thread has left construct n. A thread that runs that far
// ahead of the last one (only nowait constructs between them) waits for it there.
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
    while (s.tag.load(std::memory_order_acquire) != construct) spin_pause();
    return s.next;
  }

  void leave(unsigned construct) {
    Slot& s = slots_[construct % kSlots];
    if (s.left.fetch_add(1, std::memory_order_acq_rel) == team_size() - 1) {
      s.left.store(0, std::memory_order_relaxed);
      s.next.store(0, std::memory_order_relaxed);
      s.tag.store(construct + kSlots, std::memory_order_release);
    }
  }

 private:
  struct alignas(64) Slot {
    std::atomic<unsigned> tag{0};  // the construct the slot serves now
    std::atomic<int> next{0};      // hand-outs taken
    std::atomic<int> left{0};      // threads that have left the construct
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

// The team that runs the parallel regions of a run: its threads start once and wait between
// the regions, so that the wait between two regions of a step is the block barrier's, which
// spins while the cores are the run's own and sleeps soon while they are shared, and not the
// OpenMP runtime's, which has one fixed spin for the whole run. The holding thread runs the
// serial code as number 0 of the team and hands each region to the others.
class ThreadTeam {
 public:
  // Runs f on the calling thread with a team of n threads (as many as the OpenMP runtime gives)
  // standing by for the parallel regions that f starts. Inside a region, or with a team held
  // already, f just runs.
  template <class F>
  void hold(int n, F&& f) {
    if (n <= 1 || size_ > 0 || t_team_place.in_region) {
      f();
      return;
    }
    std::exception_ptr thrown;
    first_call_ = call_.load(std::memory_order_relaxed);
#pragma omp parallel num_threads(n)
    {
      const int t = omp_get_thread_num();
      if (t == 0) {
        size_ = omp_get_num_threads();
        try {
          f();
        } catch (...) {
          thrown = std::current_exception();
        }
        stop_.store(true, std::memory_order_relaxed);
        call_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) call_.notify_all();
      } else {
        serve(t);
      }
    }
    size_ = 0;
    stop_.store(false, std::memory_order_relaxed);
    if (thrown) std::rethrow_exception(thrown);
  }

  // Threads of the held team, or 0 when the calling thread holds none (or runs in a region).
  int held() const { return size_ > 0 && !t_team_place.in_region && holder() ? size_ : 0; }

  // Runs body on threads 0..n-1 of the held team, the calling thread as number 0, and returns
  // when all of them have finished it and the others have seen that they take no part (so that
  // none of them still reads this region's figures as the next region is handed out).
  template <class F>
  void run(int n, F& body) {
    n = std::clamp(n, 1, size_);
    body_ = [](void* b) { (*static_cast<F*>(b))(); };
    arg_ = &body;
    region_size_ = n;
    finished_.store(0, std::memory_order_relaxed);
    g_work_handout.reset();
    call_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) call_.notify_all();
    const TeamPlace serial = t_team_place;
    t_team_place = TeamPlace{0, n, true, 0};
    body();
    t_team_place = serial;
    const int others = size_ - 1;
    if (finished_.load(std::memory_order_acquire) != others) {
      const std::int64_t now = steady_ns();
      spin_then_sleep(finished_, finish_sleepers_, now, g_team_barrier.spin_at(now),
                      [others](int f) { return f == others; });
    }
  }

 private:
  // The holding thread is number 0 of the runtime's team that hold() opened.
  bool holder() const { return omp_get_thread_num() == 0 && omp_get_level() == 1; }

  // Thread t of the team: waits for each region and runs its part, until the holder is done.
  void serve(int t) {
    unsigned seen = first_call_;
    for (;;) {
      if (call_.load(std::memory_order_acquire) == seen) {
        const std::int64_t now = steady_ns();
        spin_then_sleep(call_, sleepers_, now, g_team_barrier.spin_between_at(now),
                        [seen](unsigned c) { return c != seen; });
      }
      seen = call_.load(std::memory_order_acquire);
      if (stop_.load(std::memory_order_relaxed)) return;
      const int n = region_size_;
      if (t < n) {
        t_team_place = TeamPlace{t, n, true, 0};
        body_(arg_);
        t_team_place = TeamPlace{};
      }
      finished_.fetch_add(1, std::memory_order_seq_cst);
      if (finish_sleepers_.load(std::memory_order_seq_cst) > 0) finished_.notify_all();
    }
  }

  int size_ = 0;  // threads of the held team, 0 while none is held
  void (*body_)(void*) = nullptr;
  void* arg_ = nullptr;
  int region_size_ = 0;
  unsigned first_call_ = 0;  // regions handed out before the team was held
  std::atomic<bool> stop_{false};
  alignas(64) std::atomic<unsigned> call_{0};  // regions handed out
  alignas(64) std::atomic<int> sleepers_{0};
  alignas(64) std::atomic<int> finished_{0};  // threads other than 0 done with the region
  alignas(64) std::atomic<int> finish_sleepers_{0};
};

inline ThreadTeam g_thread_team;

// Runs f with a team of n threads held for the parallel regions it starts (see ThreadTeam).
template <class F>
inline void with_thread_team(int n, F&& f) {
  g_thread_team.hold(n, f);
}

struct CellBlock {
  int nd;     // block number, from 1
  int first;  // first cell of the block
  int last;   // last cell of the block (inclusive)
};

inline CellBlock cell_block(int nd, int domainsize, int lend) {
  return CellBlock{nd, 2 + (nd - 1) * domainsize, std::min(lend, 1 + nd * domainsize)};
}

// The cache of one core [bytes]. A sequence of passes over a block with no stencil between
// them runs run by run over cells whose fields fit in it, so that each pass of the sequence
// finds what the one before wrote still in the cache instead of in main memory.
constexpr long kCoreCacheBytes = 512L * 1024;

// Cells of such a run for a sequence that touches the given number of 4-byte fields of the
// given number of layers; at least 64, so that the loops over a run stay long.
inline int cache_run_cells(int fields, int layers) {
  const long per_cell = 4L * std::max(fields, 1) * std::max(layers, 1);
  return static_cast<int>(std::max(64L, kCoreCacheBytes / per_cell));
}

// Runs body(run) over the runs of at most cells cells of block b, first to last. Each element
// is computed as in one loop over the block: only the order of independent work changes.
template <class F>
inline void cache_runs(const CellBlock& b, int cells, F&& body) {
  for (int first = b.first; first <= b.last; first += cells)
    body(CellBlock{b.nd, first, std::min(b.last, first + cells - 1)});
}

// A value carried through the cell blocks in their order, for a sum that must be formed over
// the cells in increasing L whatever the number of threads. Each thread first prepares its
// blocks (the work that needs no carried value, such as the terms of the sum), then adds its
// blocks' cells in order to the total of the blocks before, waiting only for the block just
// before its first one, and hands the total on: the sum is the one of a single loop over all
// cells, and no thread reads the terms another wrote. Called by every thread of the team with
// the same arguments (outside a parallel region the calling thread does all blocks, run by
// run, each run prepared and added in one pass); returns the total to each thread after a
// closing barrier. Any team size works: threads without a block only wait for the total.
template <class T>
class BlockRelay {
 public:
  template <class Prepare, class Add>
  T run(int ndomain, int domainsize, int lend, T start, Prepare&& prepare, Add&& add) {
    return run(ndomain, domainsize, lend, start, prepare, add, [&](const CellBlock& r, T total) {
      prepare(r);
      return add(r, total);
    });
  }

  // As above, with fused(r, total) doing prepare(r) and then add(r, total) in one pass over
  // the cells of r, for the team of one thread: the terms join the sum as they are formed, so their
  // forming runs under the chain of additions instead of before it. It must give every cell the
  // operations of prepare and add in their order, which keeps the sum's bits.
  template <class Prepare, class Add, class Fused>
  T run(int ndomain, int domainsize, int lend, T start, Prepare&& prepare, Add&& add,
        Fused&& fused) {
    if (team_size() == 1) {
      T total = start;
      for (int nd = 1; nd <= ndomain; ++nd)
        cache_runs(cell_block(nd, domainsize, lend), kRunCells,
                   [&](const CellBlock& r) { total = fused(r, total); });
      return total;
    }
    static_items(ndomain, [&](int nd) {
      const CellBlock b = cell_block(nd, domainsize, lend);
      if (b.last >= b.first) prepare(b);
    });
    // The same static hand-out gives every thread the same blocks as the loop above.
    static_items(ndomain, [&](int nd) {
      wait_for(nd - 1);
      T total = nd == 1 ? start : carry_;
      const CellBlock b = cell_block(nd, domainsize, lend);
      if (b.last >= b.first) total = add(b, total);
      carry_ = total;
      if (nd == ndomain) {
        // The last block: every block is done, so the count starts again for the next run,
        // which begins after the barrier below.
        result_ = total;
        done_.store(0, std::memory_order_relaxed);
      } else {
        done_.store(nd, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) done_.notify_all();
      }
    });
    // A thread with a block of the next run takes the result before it starts that block, so
    // the next run cannot overwrite the result before it is read; a team with more threads
    // than blocks waits for every thread to have read it.
    team_barrier();
    const T total = result_;
    if (team_size() > ndomain) team_barrier();
    return total;
  }

 private:
  static constexpr int kRunCells = 2048;
  // Waits until the given number of blocks are done: spins as the block barrier does, then
  // sleeps.
  void wait_for(int blocks) {
    if (done_.load(std::memory_order_acquire) == blocks) return;
    spin_then_sleep(done_, sleepers_, steady_ns(), g_team_barrier.spin_now(),
                    [blocks](int d) { return d == blocks; });
  }

  alignas(64) std::atomic<int> done_{0};  // blocks of the current run that are done
  alignas(64) std::atomic<int> sleepers_{0};
  alignas(64) T carry_{};  // total of the blocks done
  T result_{};             // total of all blocks, for every thread
};

// Slab of the per-thread work arrays for the calling thread: thread number + 1,
// and 1 outside a parallel region.
inline int thread_slab() { return team_thread() + 1; }

// Runs body(block) for every non-empty block. Called inside a parallel region by
// every thread of the team (an orphaned worksharing loop), or outside one, where it
// runs all blocks on the calling thread. Ends with a barrier unless nowait is given.
template <class F>
inline void blocks_static_nowait(int ndomain, int domainsize, int lend, F&& body) {
  static_items(ndomain, [&](int nd) {
    const CellBlock b = cell_block(nd, domainsize, lend);
    if (b.last >= b.first) body(b);
  });
}

template <class F>
inline void blocks_static(int ndomain, int domainsize, int lend, F&& body) {
  blocks_static_nowait(ndomain, domainsize, lend, body);
  team_barrier();
}

// Dynamic schedule: one block per hand-out, for loops whose blocks differ in cost.
template <class F>
inline void blocks_dynamic(int ndomain, int domainsize, int lend, F&& body) {
  dynamic_items(ndomain, 1, [&](int nd) {
    const CellBlock b = cell_block(nd, domainsize, lend);
    if (b.last >= b.first) body(b);
  });
  team_barrier();
}

// Generic dynamic hand-out of items 1..n (constituents, classes), one per hand-out.
template <class F>
inline void items_dynamic(int n, F&& body) {
  dynamic_items(n, 1, body);
  team_barrier();
}

// Static hand-out of items 1..n in contiguous runs, one per thread (drifters): which thread
// takes an item never changes a result.
template <class F>
inline void items_static(int n, F&& body) {
  static_items(n, body);
  team_barrier();
}

// As items_dynamic, chunk items per hand-out and without the closing barrier: the threads
// that finish go on to the next worksharing loop of the region at once.
template <class F>
inline void items_dynamic_nowait(int n, int chunk, F&& body) {
  dynamic_items(n, std::max(chunk, 1), body);
}

// Runs f on one thread of the team (whichever arrives first, not necessarily the
// master); the others wait at its end.
template <class F>
inline void single_section(F&& f) {
  first_arrival(f);
  team_barrier();
}

// As single_section but without the closing barrier: the other threads go on at
// once, so successive sections (one constituent group each) run on different threads.
template <class F>
inline void single_nowait(F&& f) {
  first_arrival(f);
}

// For a routine that runs either on the whole team (every thread calls it with the same
// arguments) or on one thread alone (inside a single section or one item of a hand-out): with
// team set the blocks are shared out as in blocks_static, closing barrier included; without,
// the calling thread runs every block in order. Both give the same results.
template <class F>
inline void blocks_shared(bool team, int ndomain, int domainsize, int lend, F&& body) {
  if (team) {
    blocks_static(ndomain, domainsize, lend, body);
    return;
  }
  for (int nd = 1; nd <= ndomain; ++nd) {
    const CellBlock b = cell_block(nd, domainsize, lend);
    if (b.last >= b.first) body(b);
  }
}

// The serial part of such a routine: one thread of the team with the others waiting at its
// end, or the calling thread alone.
template <class F>
inline void single_shared(bool team, F&& f) {
  if (team) {
    single_section(f);
    return;
  }
  f();
}

// Less work than this many cells (cells x layers for a loop over the layers) and a loop of the
// step runs on the calling thread alone: waking the team and the barriers would cost more than
// the share of the work they take off it. The choice depends on the grid only, so it is the
// same on every thread count.
constexpr long kTeamMinWork = 1024;

inline bool team_pays(long cells) { return cells >= kTeamMinWork; }

// Runs body as a region of a team of one, on the calling thread: a region started inside a
// region, or one that is not wanted.
template <class F>
inline void region_alone(F& body) {
  const TeamPlace outer = t_team_place;
  t_team_place = TeamPlace{0, 1, true, 0};
  body();
  t_team_place = outer;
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
    t_team_place = TeamPlace{omp_get_thread_num(), omp_get_num_threads(), true, 0};
    body();
    t_team_place = TeamPlace{};
  }
}

// One parallel region: the one way a loop gets a thread team. Everything inside runs on
// every thread; worksharing goes through the block helpers above. Without a team size the
// region takes the default team that the program set, or the held team (with_thread_team);
// with one (the run's THREADCOUNT) it asks for that many threads. A region started inside a
// region runs on its caller alone, as a team of one.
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

// One static worksharing loop over the cell blocks, in a parallel region of its own.
template <class F>
inline void blocks_parallel(int ndomain, int domainsize, int lend, F&& body) {
  parallel_region([&] { blocks_static(ndomain, domainsize, lend, body); });
}

// The same for a loop of a handful of operations per cell over the cells alone: a team only
// when the cells are enough to pay for it.
template <class F>
inline void blocks_parallel_light(int ndomain, int domainsize, int lend, F&& body) {
  parallel_region_if(team_pays(lend - 1), [&] { blocks_static(ndomain, domainsize, lend, body); });
}

inline void barrier() { team_barrier(); }

}  // namespace kova
