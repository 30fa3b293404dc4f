// The water a cell closed by the dry test may still give: the test shuts its four faces to the
// new level's flows, but the level the step starts from keeps its share of the step's transport
// through them. The old outflow of a cell that was draining fast can take more than the cell
// holds in that share of the step: taken whole, it would leave a negative depth (on a flat whose
// surface starts below the next cell's bed, -0.22 m), and a layered run would stop on the square
// root of a negative face depth. Both loops limit such a cell's old outflows to the water it
// holds, sources included, above a tenth of the dry depth: a film that keeps the depths and the
// concentrations of the cell defined, well below the dry depth, so the cell stays dry; a cell
// that holds its old outflow gives it whole. The limited flows are the face flows of both
// neighbours, so what the cell keeps the neighbour does not receive and the water is kept.
#pragma once

#include <algorithm>

#include "state/state.hpp"

namespace kova {

// The reference level of the step's continuity: its face flows [m3/s] and their layer flows
// (flow per unit depth fraction, summing over the layers to the face flows), the time they act
// over in the depth [s] and the factor of their net outflow in the old-level right-hand side
// FPOLD [m/s2].
struct ReferenceFlows {
  FArray<f32, 1>& qx;
  FArray<f32, 1>& qy;
  FArray<f32, 2>& qxlay;
  FArray<f32, 2>& qylay;
  f32 share;
  f32 rhs;
};

// The depth a closed cell keeps at least, unless it starts shallower [m].
inline f32 closed_cell_depth() { return 0.1f * HDRYMIN; }

// Limits the old outflows of cell l, which a dry test has just closed, to its water above
// closed_cell_depth() (none when it starts no deeper): depth is its depth at the reference
// level [m], sources the volume its sources bring over the step [m3]. Each face's flow is
// scaled with its layer flows, and FPOLD of both cells of the face follows, so the next pass
// solves with the flows the depths are formed from. A face's old flow leaves only one of its
// cells, so each face is scaled at most once, by the cell it leaves. The tests call it on one
// thread in increasing L. True when a flow was changed.
inline bool limit_closed_cell_outflows(i32 l, f32 depth, f32 sources, const ReferenceFlows& f) {
  const i32 ln = LJPLUS(l), ls = LJMINUS(l);
  // Outflow of each face: west and south faces out when negative, east and north when positive.
  const f32 ow = std::max(-f.qx(l), 0.0f), oe = std::max(f.qx(l + 1), 0.0f);
  const f32 os = std::max(-f.qy(l), 0.0f), on = std::max(f.qy(ln), 0.0f);
  const f32 out = f.share * (((ow + oe) + os) + on);
  const f32 avail = (depth - closed_cell_depth()) * CELLAREA(l) + sources;
  if (!(out > avail)) return false;
  const f32 r = std::max(avail, 0.0f) / out;
  // Face x between cells s (west or south) and e (east or north).
  const auto scale_u = [&](i32 x) {
    const f32 d = (r - 1.0f) * f.qx(x);
    f.qx(x) = r * f.qx(x);
    for (i32 k = 1; k <= KC; ++k) f.qxlay(x, k) = r * f.qxlay(x, k);
    FPOLD(x) = FPOLD(x) + f.rhs * d;
    FPOLD(x - 1) = FPOLD(x - 1) - f.rhs * d;
  };
  const auto scale_v = [&](i32 x, i32 s) {
    const f32 d = (r - 1.0f) * f.qy(x);
    f.qy(x) = r * f.qy(x);
    for (i32 k = 1; k <= KC; ++k) f.qylay(x, k) = r * f.qylay(x, k);
    FPOLD(x) = FPOLD(x) + f.rhs * d;
    FPOLD(s) = FPOLD(s) - f.rhs * d;
  };
  if (ow > 0.0f) scale_u(l);
  if (oe > 0.0f) scale_u(l + 1);
  if (os > 0.0f) scale_v(l, ls);
  if (on > 0.0f) scale_v(ln, l);
  return true;
}

}  // namespace kova
