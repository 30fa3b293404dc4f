// Building blocks of cell loops that read neighbours and vectorize without changing a
// result. Runs of cells whose neighbours lie at fixed distances in the cell numbering: inside
// such a run every neighbour index is the cell's own plus a constant, so a loop over the run
// reads its neighbours from contiguous memory. The cells between such runs (next to land, at
// a mapped connection) go in runs that take their neighbours from the maps. Either way each
// cell gets exactly its own neighbours. The largest and smallest of two values as selects
// (common/select.hpp), so that a loop body has no branch.
#pragma once

#include "common/select.hpp"
#include "common/types.hpp"
#include "state/state.hpp"

namespace kova {

// Cells first..last whose north and south neighbours are at fixed distances: LJPLUS(l) =
// l + dn, LJMINUS(l) = l + ds. The diagonals (northwest, southeast) come from the maps: they
// change at both ends of every row, where north and south do not, so a run goes on over whole
// stretches of rows, and the few loops that read a diagonal take it by a gather.
struct FixedRun {
  i32 first, last;
  i32 dn, ds;
  i32 north(i32 l) const { return l + dn; }
  i32 south(i32 l) const { return l + ds; }
  i32 northwest(i32 l) const { return LIMINUSJPLUS(l); }
  i32 southeast(i32 l) const { return LIPLUSJMINUS(l); }
};

// Cells first..last that take their neighbours from the maps.
struct MappedRun {
  i32 first, last;
  i32 north(i32 l) const { return LJPLUS(l); }
  i32 south(i32 l) const { return LJMINUS(l); }
  i32 northwest(i32 l) const { return LIMINUSJPLUS(l); }
  i32 southeast(i32 l) const { return LIPLUSJMINUS(l); }
};

// Fewest cells of a run at fixed distances: shorter ones join the mapped runs around them,
// where one loop over many cells beats many loops over one.
constexpr i32 kFixedRunCells = 8;

// Calls body(run) with a FixedRun or a MappedRun for runs that cover cells l0..l1, first to
// last.
template <class F>
inline void neighbour_runs(i32 l0, i32 l1, F&& body) {
  // The maps start at cell 1: element l is at l - 1.
  const i32* jp = LJPLUS.data();
  const i32* jm = LJMINUS.data();
  // The run at fixed distances that starts at cell a: its last cell.
  auto fixed_from = [&](i32 a, FixedRun& r) {
    r = FixedRun{a, a, jp[a - 1] - a, jm[a - 1] - a};
    auto same = [&](i32 l) { return jp[l - 1] - l == r.dn && jm[l - 1] - l == r.ds; };
    while (r.last < l1 && same(r.last + 1)) ++r.last;
  };
  i32 mapped = l0;  // first cell not yet handed on
  for (i32 a = l0; a <= l1;) {
    FixedRun r;
    fixed_from(a, r);
    if (r.last - r.first + 1 >= kFixedRunCells) {
      if (mapped < a) body(MappedRun{mapped, a - 1});
      body(r);
      mapped = r.last + 1;
    }
    a = r.last + 1;
  }
  if (mapped <= l1) body(MappedRun{mapped, l1});
}

}  // namespace kova
