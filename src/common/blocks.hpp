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
// team. A waiting thread spins while the machine has a core for every runnable thread (the
// next pass usually starts within microseconds, and a thread woken from sleep takes tens of
// microseconds to run again), and sleeps at once while it has not: then the cores go to the
// threads that work, this run's or another's. Whether the machine is busy is looked at every
// few milliseconds, by a waiting thread, off the path of the last arrival. The OpenMP
// runtime's own barrier has one fixed spin for the whole run.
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
    if (now - looked_.load(std::memory_order_relaxed) >= kLookEvery) look_at_machine(now);
    spin_then_sleep(generation_, sleepers_, now, spin_now(),
                    [gen](unsigned g) { return g != gen; });
  }

  // The spin [ns] while the machine is busy and while it is not: set once, before any team
  // forms. Equal values fix the spin whatever the machine does.
  void set_spin(std::int64_t busy, std::int64_t idle) {
    min_spin_ = busy;
    max_spin_ = idle;
  }

  // How long a waiting thread spins now [ns], by the last look at the machine.
  std::int64_t spin_now() const {
    return busy_.load(std::memory_order_relaxed) ? min_spin_ : max_spin_;
  }

  // Whether the last look found more runnable threads than cores.
  bool machine_busy() const { return busy_.load(std::memory_order_relaxed); }

  // Takes the machine as idle until the next look, which a waiting thread makes a few
  // milliseconds later at the earliest: for a test of the team's form of a routine that runs
  // alone on a busy machine.
  void take_machine_as_idle() { busy_.store(false, std::memory_order_relaxed); }

 private:
  static constexpr std::int64_t kLookEvery = 4'000'000;  // between looks at the machine [ns]
  // Counts the machine's runnable threads against the cores this process may use.
  void look_at_machine(std::int64_t now);
  std::int64_t min_spin_ = 2'000;
  std::int64_t max_spin_ = 1'000'000;
  alignas(64) std::atomic<int> arrived_{0};
  alignas(64) std::atomic<unsigned> generation_{0};
  alignas(64) std::atomic<int> sleepers_{0};
  alignas(64) std::atomic<std::int64_t> looked_{0};  // time of the last look [ns]
  std::atomic<bool> busy_{false};
};

// The cores this process may run on [count]: its threads' places when the OpenMP runtime binds
// them, else the calling thread's affinity; at least 1.
int usable_cores();

// Lets the calling thread run on every core of the OpenMP places, when the runtime binds the
// threads (it binds the initial thread to the first place as it loads); true if it did. For a
// new start of the program, which would otherwise inherit that one place as all it may use.
bool widen_affinity_to_places();

// One barrier serves every team: teams do not nest, so only one is ever waiting at it.
inline TeamBarrier g_team_barrier;

// The closing barrier of the block helpers, for the team the calling thread belongs to (none
// outside a parallel region).
inline void team_barrier() { g_team_barrier.wait(omp_get_num_threads()); }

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
// closing barrier. A team needs no more threads than blocks.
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
    if (omp_get_num_threads() == 1) {
      T total = start;
      for (int nd = 1; nd <= ndomain; ++nd)
        cache_runs(cell_block(nd, domainsize, lend), kRunCells,
                   [&](const CellBlock& r) { total = fused(r, total); });
      return total;
    }
#pragma omp for schedule(static) nowait
    for (int nd = 1; nd <= ndomain; ++nd) {
      const CellBlock b = cell_block(nd, domainsize, lend);
      if (b.last >= b.first) prepare(b);
    }
    // The same static hand-out gives every thread the same blocks as the loop above.
#pragma omp for schedule(static) nowait
    for (int nd = 1; nd <= ndomain; ++nd) {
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
    }
    // A thread with a block of the next run takes the result before it starts that block, so
    // the next run cannot overwrite the result before it is read; a team with more threads
    // than blocks waits for every thread to have read it.
    team_barrier();
    const T total = result_;
    if (omp_get_num_threads() > ndomain) team_barrier();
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
inline int thread_slab() { return omp_get_thread_num() + 1; }

// Runs body(block) for every non-empty block. Called inside a parallel region by
// every thread of the team (an orphaned worksharing loop), or outside one, where it
// runs all blocks on the calling thread. Ends with a barrier unless nowait is given.
template <class F>
inline void blocks_static(int ndomain, int domainsize, int lend, F&& body) {
#pragma omp for schedule(static) nowait
  for (int nd = 1; nd <= ndomain; ++nd) {
    const CellBlock b = cell_block(nd, domainsize, lend);
    if (b.last >= b.first) body(b);
  }
  team_barrier();
}

template <class F>
inline void blocks_static_nowait(int ndomain, int domainsize, int lend, F&& body) {
#pragma omp for schedule(static) nowait
  for (int nd = 1; nd <= ndomain; ++nd) {
    const CellBlock b = cell_block(nd, domainsize, lend);
    if (b.last >= b.first) body(b);
  }
}

// Dynamic schedule: one block per hand-out, for loops whose blocks differ in cost.
template <class F>
inline void blocks_dynamic(int ndomain, int domainsize, int lend, F&& body) {
#pragma omp for schedule(dynamic, 1) nowait
  for (int nd = 1; nd <= ndomain; ++nd) {
    const CellBlock b = cell_block(nd, domainsize, lend);
    if (b.last >= b.first) body(b);
  }
  team_barrier();
}

// Generic dynamic hand-out of items 1..n (constituents, classes), one per hand-out.
template <class F>
inline void items_dynamic(int n, F&& body) {
#pragma omp for schedule(dynamic, 1) nowait
  for (int i = 1; i <= n; ++i) body(i);
  team_barrier();
}

// Static hand-out of items 1..n in contiguous runs, one per thread (drifters): which thread
// takes an item never changes a result.
template <class F>
inline void items_static(int n, F&& body) {
#pragma omp for schedule(static)
  for (int i = 1; i <= n; ++i) body(i);
}

// As items_dynamic, chunk items per hand-out and without the closing barrier: the threads
// that finish go on to the next worksharing loop of the region at once.
template <class F>
inline void items_dynamic_nowait(int n, int chunk, F&& body) {
#pragma omp for schedule(dynamic, chunk) nowait
  for (int i = 1; i <= n; ++i) body(i);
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
#pragma omp single nowait
    { f(); }
    team_barrier();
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

// One parallel region: the one way a loop gets a thread team. Everything inside runs on
// every thread; worksharing goes through the block helpers above. Without a team size the
// region takes the default team that the program set; with one (the run's THREADCOUNT) it
// asks for that many threads.
template <class F>
inline void parallel_region(F&& body) {
#pragma omp parallel
  { body(); }
}

template <class F>
inline void parallel_region(int team, F&& body) {
#pragma omp parallel num_threads(team)
  { body(); }
}

// As parallel_region, but on the calling thread alone unless wanted is set.
template <class F>
inline void parallel_region_if(bool wanted, F&& body) {
#pragma omp parallel if (wanted)
  { body(); }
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

// Runs f on one thread of the team (whichever arrives first, not necessarily the
// master); the others wait at its end.
template <class F>
inline void single_section(F&& f) {
#pragma omp single nowait
  { f(); }
  team_barrier();
}

// As single_section but without the closing barrier: the other threads go on at
// once, so successive sections (one constituent group each) run on different threads.
template <class F>
inline void single_nowait(F&& f) {
#pragma omp single nowait
  { f(); }
}

}  // namespace kova
