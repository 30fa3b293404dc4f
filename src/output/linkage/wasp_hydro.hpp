// The flow-path network and the segment values of the WASP hydrodynamic files: the paths
// between water segments (and to the outside, segment 0) with their period-mean flows [m3/s],
// exchange coefficients [m3/s] and geometry [m], and per water segment its volume [m3],
// depth [m], source and net inflow [m3/s] and speed [m/s] over the period just ended.
#pragma once

#include <cmath>

#include "common/types.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "output/linkage/wasp_versions.hpp"
#include "state/state.hpp"

namespace kova {

enum class WaspPathKind : i32 { West, East, South, North, Vertical };

// One flow path; its flow is positive from `from` to `to` (0 = outside the segment grid).
struct WaspPath {
  WaspPathKind kind;
  i32 lt;    // linkage cell whose pass lists the path
  i32 l;     // its model cell
  i32 face;  // model cell whose west (U) or south (V) face the path crosses; l when vertical
  i32 k;     // model layer; for a vertical path the interface (top of layer k)
  i32 from;
  i32 to;
};

// Walks the network in file order, calling visit(const WaspPath&) for each path. The paths
// are chosen by the set-up switches (CELLSWITCH, FACESW2, FACESW3), so the network is the same at
// every call of a run. Partners across a face are looked up on the linkage map; with no
// linkage cell there (or a type-8 position, in the versions that know boundary paths) the
// partner is segment 0 (the partners and extra paths of the flow list). Version 4 lists all west
// paths of all layers, then all south paths; the others per layer a west pass (west, then extra
// east path of each cell) and a south pass (south, then extra north path). Vertical paths follow,
// interfaces from the top down. Model cell north of linkage cell lt (LJPLUS of its cell); 0 where
// there is none.
inline i32 wasp_north_of(i32 lt) {
  const i32 ln = LJPLUS(wasp_cell(lt));
  return ln >= 2 && ln <= LA ? ln : 0;
}
// Model cell east of linkage cell lt, found on the grid map; 0 where there is none.
inline i32 wasp_east_of(i32 lt) { return wasp_cell_at(ILLT(lt) + 1, JLLT(lt)); }

template <class F>
void wasp_walk_paths(const WaspVersion& v, F&& visit) {
  auto west_pass = [&](i32 k) {
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const i32 l = wasp_cell(lt);
      const i32 s = wasp_seg_k(lt, k);
      if (FACESW2(l) == 1.0f)
        visit(WaspPath{WaspPathKind::West, lt, l, l, k, wasp_west_partner(v, lt, k), s});
      if (const i32 le = wasp_extra_east_cell(v, lt))
        visit(WaspPath{WaspPathKind::East, lt, l, le, k, s, 0});
    }
  };
  auto south_pass = [&](i32 k) {
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const i32 l = wasp_cell(lt);
      const i32 s = wasp_seg_k(lt, k);
      if (FACESW3(l) == 1.0f)
        visit(WaspPath{WaspPathKind::South, lt, l, l, k, wasp_south_partner(v, lt, k), s});
      if (const i32 ln = wasp_extra_north_cell(v, lt))
        visit(WaspPath{WaspPathKind::North, lt, l, ln, k, s, 0});
    }
  };
  if (v.layer_by_layer) {
    for (i32 k = KC; k >= 1; --k) {
      west_pass(k);
      south_pass(k);
    }
  } else {
    for (i32 k = KC; k >= 1; --k) west_pass(k);
    for (i32 k = KC; k >= 1; --k) south_pass(k);
  }
  if (KC < 2) return;
  for (i32 k = KS; k >= 1; --k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const i32 l = wasp_cell(lt);
      if (wasp_vertical_column(l))
        visit(WaspPath{WaspPathKind::Vertical, lt, l, l, k, wasp_seg_k(lt, k + 1),
                       wasp_seg_k(lt, k)});
    }
}

// Number of paths of the network.
i32 wasp_path_count(const WaspVersion& v);

// Horizontal paths of one layer (NHFACE) and cells with vertical paths (NZFACE).
struct WaspPathCounts {
  i32 nhface = 0;
  i32 nzface = 0;
};
WaspPathCounts wasp_path_counts(const WaspVersion& v);

// Period-mean flow of the path from QFU, QFV, QFW [m3/s]; a vertical path carries the
// downward flow.
f32 wasp_path_flow(const WaspPath& p);
// Exchange coefficient of the face the path crosses [m3/s]; 0 where that face is closed now
// (FACEU, FACEV, CELLSWITCH).
f32 wasp_path_excoef(const WaspPath& p);
// Length and width of the path for the listings [m].
f32 wasp_path_length(const WaspPath& p);
f32 wasp_path_width(const WaspPath& p);

// Values of the water segment of linkage cell LT in model layer K for the period just ended.
struct WaspSegmentValues {
  f32 volume = 0;  // CELLAREA HLPF LAYERFRAC [m3]
  f32 depth = 0;   // HLPF LAYERFRAC [m]
  f32 source = 0;  // QSUMLPF LAYERFRAC [m3/s]
  f32 net = 0;     // inflow through west, south and bottom plus source, less the outflow [m3/s]
  f32 speed = 0;   // magnitude of the cell-centre velocity [m/s]; 0 on a dry cell
};
WaspSegmentValues wasp_segment_values(i32 lt, i32 k);

// The writers of versions 4, 5 and 6, called at every averaging-period end: entry, segment
// files (first call), exchange file, flow files, hydrodynamic files; each clears LINKFIRST.
void WASP4();
void WASP5();
void WASP6();
// Their hydrodynamic files alone (the tail of each writer).
void wasp4_hydro_files();
void wasp5_hydro_files();
void wasp6_hydro_files();

}  // namespace kova
