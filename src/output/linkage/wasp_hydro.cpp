// Flows, exchange coefficients and geometry of the WASP flow paths, and the period values of
// the water segments, for the hydrodynamic files of the WASP linkage writers.
#include "output/linkage/wasp_hydro.hpp"

#include <cmath>

namespace kova {

i32 wasp_path_count(const WaspVersion& v) {
  i32 n = 0;
  wasp_walk_paths(v, [&](const WaspPath&) { ++n; });
  return n;
}

WaspPathCounts wasp_path_counts(const WaspVersion& v) {
  WaspPathCounts c;
  wasp_walk_paths(v, [&](const WaspPath& p) {
    if (p.kind != WaspPathKind::Vertical && p.k == KC) ++c.nhface;
  });
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) c.nzface += wasp_vertical_column(wasp_cell(lt)) ? 1 : 0;
  return c;
}

f32 wasp_path_flow(const WaspPath& p) {
  switch (p.kind) {
    case WaspPathKind::West:
    case WaspPathKind::East:
      return QFU(p.face, p.k);
    case WaspPathKind::South:
    case WaspPathKind::North:
      return QFV(p.face, p.k);
    case WaspPathKind::Vertical:
      break;
  }
  return -QFW(p.l, p.k);
}

f32 wasp_path_excoef(const WaspPath& p) {
  switch (p.kind) {
    case WaspPathKind::West:
    case WaspPathKind::East:
      return FACEU(p.face) == 1.0f ? wasp_excoef_west(p.face, p.k) : 0.0f;
    case WaspPathKind::South:
    case WaspPathKind::North:
      return FACEV(p.face) == 1.0f ? wasp_excoef_south(p.face, p.k) : 0.0f;
    case WaspPathKind::Vertical:
      break;
  }
  return CELLSWITCH(p.l) == 1.0f ? wasp_excoef_vertical(p.l, p.k) : 0.0f;
}

f32 wasp_path_length(const WaspPath& p) {
  switch (p.kind) {
    case WaspPathKind::West:
    case WaspPathKind::East:
      return XLENU(p.face);
    case WaspPathKind::South:
    case WaspPathKind::North:
      return YLENV(p.face);
    case WaspPathKind::Vertical:
      break;
  }
  return HLPF(p.l) * DZVARA(p.k);
}

f32 wasp_path_width(const WaspPath& p) {
  switch (p.kind) {
    case WaspPathKind::West:
    case WaspPathKind::East:
      return YLENU(p.face);
    case WaspPathKind::South:
    case WaspPathKind::North:
      return XLENV(p.face);
    case WaspPathKind::Vertical:
      break;
  }
  return std::sqrt(CELLAREA(p.l));
}

WaspSegmentValues wasp_segment_values(i32 lt, i32 k) {
  const i32 l = wasp_cell(lt);
  // The east and north faces of L are the west face of the cell east of it and the south
  // face of the cell north of it; with no such cell the face is land and carries nothing.
  const i32 le = wasp_east_of(lt);
  const i32 ln = wasp_north_of(lt);
  const f32 lf = LAYERFRAC(k);
  const f32 pf = PERIODFAC;
  WaspSegmentValues s;
  s.volume = CELLAREA(l) * HLPF(l) * lf;
  s.depth = HLPF(l) * lf;
  s.source = QSUMLPF(l) * lf;
  const f32 qfu_east = le > 0 ? QFU(le, k) : 0.0f;
  const f32 qfv_north = ln > 0 ? QFV(ln, k) : 0.0f;
  s.net = QFU(l, k) + s.source + QFV(l, k) + QFW(l, k - 1) - qfu_east - qfv_north - QFW(l, k);
  if (HLPF(l) > 0.0f) {
    const f32 qx_east = le > 0 ? pf * VVELLPF(le, k) : 0.0f;
    const f32 qx_east2 = le > 0 ? QXLPF(le, k) : 0.0f;
    const f32 qy_north = ln > 0 ? pf * UVELLPF(ln, k) : 0.0f;
    const f32 qy_north2 = ln > 0 ? QYLPF(ln, k) : 0.0f;
    const f32 u = 0.5f * (pf * VVELLPF(l, k) + QXLPF(l, k) + qx_east2 + qx_east) / HLPF(l);
    const f32 v = 0.5f * (pf * UVELLPF(l, k) + QYLPF(l, k) + qy_north2 + qy_north) / HLPF(l);
    const f32 w =
        0.5f * (pf * UVWAVG(l, k - 1) + QZLPF(l, k - 1) + QZLPF(l, k) + pf * UVWAVG(l, k));
    s.speed = std::sqrt(u * u + v * v + w * w);
  }
  return s;
}

}  // namespace kova
