// Cell blocks: the one way cell loops are split among threads. Block ND = 1..ndomain
// covers cells 2+(ND-1)*size .. min(lend, 1+ND*size); a block whose last cell comes
// before its first is empty and is skipped. Inside a block L runs upwards over
// contiguous memory. Results never depend on which thread ran which block.
#pragma once

#include <algorithm>

#include "common/thread_team.hpp"

namespace kova {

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

}  // namespace kova
