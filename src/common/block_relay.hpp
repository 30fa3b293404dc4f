// The block relay: a value carried through the cell blocks in their order, for a sum that must
// be formed over the cells in increasing L whatever the number of threads. It guarantees the sum
// of one loop over all cells, bit for bit, on a team of any size (more threads than blocks
// too): each thread prepares its blocks, adds its blocks' cells to the total of the blocks
// before, waiting (spin, then sleep) only for the block just before its first one, and hands the
// total on; every thread gets the total after a closing barrier, and a run of the relay never
// reads a total of the run before it.
#pragma once

#include <atomic>

#include "common/blocks.hpp"

namespace kova {

// Called by every thread of the team with the same arguments; outside a parallel region the
// calling thread does all blocks, run by run, each run prepared and added in one pass. Threads
// without a block only wait for the total. No thread reads the terms another wrote.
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
        wake_sleepers(done_, sleepers_);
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

}  // namespace kova
