// Cell blocks: the one way cell loops are split among threads. Block ND = 1..ndomain
// covers cells 2+(ND-1)*size .. min(lend, 1+ND*size); a block whose last cell comes
// before its first is empty and is skipped. Inside a block L runs upwards over
// contiguous memory. Results never depend on which thread ran which block.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cstdint>

namespace kova {

struct CellBlock {
  int nd;     // block number, from 1
  int first;  // first cell of the block
  int last;   // last cell of the block (inclusive)
};

inline CellBlock cell_block(int nd, int domainsize, int lend) {
  return CellBlock{nd, 2 + (nd - 1) * domainsize, std::min(lend, 1 + nd * domainsize)};
}

// Slab of the per-thread work arrays for the calling thread: thread number + 1,
// and 1 outside a parallel region.
inline int thread_slab() { return omp_get_thread_num() + 1; }

// Runs body(block) for every non-empty block. Called inside a parallel region by
// every thread of the team (an orphaned worksharing loop), or outside one, where it
// runs all blocks on the calling thread. Ends with a barrier unless nowait is given.
template <class F>
inline void blocks_static(int ndomain, int domainsize, int lend, F&& body) {
#pragma omp for schedule(static)
  for (int nd = 1; nd <= ndomain; ++nd) {
    const CellBlock b = cell_block(nd, domainsize, lend);
    if (b.last >= b.first) body(b);
  }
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
#pragma omp for schedule(dynamic, 1)
  for (int nd = 1; nd <= ndomain; ++nd) {
    const CellBlock b = cell_block(nd, domainsize, lend);
    if (b.last >= b.first) body(b);
  }
}

// Generic dynamic hand-out of items 1..n (constituents, classes), one per hand-out.
template <class F>
inline void items_dynamic(int n, F&& body) {
#pragma omp for schedule(dynamic, 1)
  for (int i = 1; i <= n; ++i) body(i);
}

// As items_dynamic, chunk items per hand-out and without the closing barrier: the threads
// that finish go on to the next worksharing loop of the region at once.
template <class F>
inline void items_dynamic_nowait(int n, int chunk, F&& body) {
#pragma omp for schedule(dynamic, chunk) nowait
  for (int i = 1; i <= n; ++i) body(i);
}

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

// One static worksharing loop over the cell blocks, in a parallel region of its own.
template <class F>
inline void blocks_parallel(int ndomain, int domainsize, int lend, F&& body) {
  parallel_region([&] { blocks_static(ndomain, domainsize, lend, body); });
}

inline void barrier() {
#pragma omp barrier
}

// Runs f on one thread of the team (whichever arrives first, not necessarily the
// master); the others wait at its end.
template <class F>
inline void single_section(F&& f) {
#pragma omp single
  { f(); }
}

// As single_section but without the closing barrier: the other threads go on at
// once, so successive sections (one constituent group each) run on different threads.
template <class F>
inline void single_nowait(F&& f) {
#pragma omp single nowait
  { f(); }
}

}  // namespace kova
