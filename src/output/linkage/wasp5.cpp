// WASP5: the linkage writer for version 5 of WASP, called at every averaging-period end. Its
// hydrodynamic files hold the flow-path network with the open-boundary paths to the outside
// (segment 0) at the first call, then per period one flow per path [m3/s] and the volume [m3],
// depth [m] and speed [m/s] of every water segment: WASPDH.OUT for WASP, WASPDHD.OUT as a
// listing with grid indices (WDHDSW = 1), ADVMOD.WSP with one line per path.
#include <optional>
#include <string>

#include "common/fatal.hpp"
#include "common/files.hpp"
#include "common/format.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp_hydro.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// WASP layer (1 = surface) of model layer K.
i32 wasp_layer(i32 k) { return KC + 1 - k; }

// The header line of WASPDH.OUT and WASPDHD.OUT: segments, paths, step and run times [s].
Fmt header(const WaspVersion& v, i32 nqpath) {
  const f32 tstart = STARTTIME * TIMEUNITSEC;
  const f32 tend = static_cast<f32>(NSTEPTOTAL) * DT + tstart;
  Fmt f(v.hyd_head);
  f << wasp_nwseg() << nqpath << DT << tstart << tend << 0;
  return f;
}

// ADVMOD.WSP: the two segments of the path, a factor 1.00 and the cells and layer it joins.
Fmt advmod_line(const WaspPath& p) {
  const i32 i = ILLT(p.lt), j = JLLT(p.lt);
  if (p.kind == WaspPathKind::Vertical) {
    const i32 m = KC - p.k;  // WASP layer above interface k
    Fmt f("(2I5,2X,F6.2,'   ! I,J = ',2I5,' FROM LAYER = ',I5,' TO LAYER = ',I5)");
    f << p.from << p.to << 1.0f << i << j << m << m + 1;
    return f;
  }
  i32 fi = i, fj = j, ti = i, tj = j;
  switch (p.kind) {
    case WaspPathKind::West:
      fi = i - 1;
      break;
    case WaspPathKind::East:
      ti = i + 1;
      break;
    case WaspPathKind::South:
      fj = j - 1;
      break;
    default:
      tj = j + 1;
      break;
  }
  Fmt f("(2I5,2X,F6.2,'   ! FROM I,J = ',2I5,' TO I,J = ',2I5,' LAYER = ',I5)");
  f << p.from << p.to << 1.0f << fi << fj << ti << tj << wasp_layer(p.k);
  return f;
}

// The listing line of a path's flow: 0, the flow, and the grid indices of the path.
Fmt listing_flow(const WaspPath& p, f32 q) {
  const i32 i = ILLT(p.lt), j = JLLT(p.lt);
  Fmt f("(I5,2X,F20.8,10I5)");
  f << 0 << q;
  switch (p.kind) {
    case WaspPathKind::West:
      f << i - 1 << i << j << p.k;
      break;
    case WaspPathKind::East:
      f << i << i + 1 << j << p.k;
      break;
    case WaspPathKind::South:
      f << i << j - 1 << j << p.k;
      break;
    case WaspPathKind::North:
      f << i << j + 1 << j << p.k;
      break;
    case WaspPathKind::Vertical:
      f << i << 0 << j << p.k;
      break;
  }
  return f;
}

// A type-8 cell east or north of a cell is a segment of its own in this version and also the
// outside: the open face between them carries two paths, one to segment 0 and the type-8
// cell's own path from the cell. WASP reads both; the run log names each such face once.
void log_double_faces(const WaspVersion& v) {
  wasp_walk_paths(v, [&](const WaspPath& p) {
    if (p.k != KC || (p.kind != WaspPathKind::East && p.kind != WaspPathKind::North)) return;
    const i32 i = ILLT(p.lt), j = JLLT(p.lt);
    const i32 ti = p.kind == WaspPathKind::East ? i + 1 : i;
    const i32 tj = p.kind == WaspPathKind::North ? j + 1 : j;
    if (wasp_lt_at(ti, tj) == 0) return;
    log_warning("WASP5: THE FACE BETWEEN I,J = " + std::to_string(i) + "," + std::to_string(j) +
                " AND THE TYPE-8 CELL I,J = " + std::to_string(ti) + "," + std::to_string(tj) +
                " HAS TWO FLOW PATHS IN EVERY LAYER: ONE TO THE OUTSIDE (SEGMENT 0) AND ONE"
                " INTO THE SEGMENT OF THE TYPE-8 CELL");
  });
}

void first_call(const WaspVersion& v, bool listing) {
  log_double_faces(v);
  // The listing is a file only when it is switched on; an old one never outlives the run's
  // first call.
  std::optional<WaspText> dhd;
  if (listing)
    dhd.emplace("WASPDHD.OUT", true);
  else
    remove_if_exists(out_path("WASPDHD.OUT"));
  WaspText dh("WASPDH.OUT", true);
  WaspText adv("ADVMOD.WSP", true);

  const i32 nqpath = wasp_path_count(v);
  const Fmt h = header(v, nqpath);
  if (dhd) dhd->write(h);
  dh.write(h);

  i32 ifp = 0;
  wasp_walk_paths(v, [&](const WaspPath& p) {
    ++ifp;
    if (dhd)
      dhd->rec("(I5,2X,3F20.8,3I5)", ifp, wasp_path_length(p), wasp_path_width(p), 0.0f, p.from,
               p.to);
    dh.rec(v.hyd_path, p.from, p.to);
    adv.write(advmod_line(p));
  });

  for (i32 k = KC; k >= 1; --k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const WaspSegmentValues s = wasp_segment_values(lt, k);
      if (dhd) dhd->rec("(I5,2X,F20.8,10I5)", wasp_seg_k(lt, k), s.volume, ILLT(lt), JLLT(lt));
      dh.rec(v.hyd_segment0, s.volume, 0.0f, s.depth, 0.0f);
    }
  if (dhd) dhd->close();
  dh.close();
  adv.close();
}

void period_block(const WaspVersion& v, bool listing) {
  std::optional<WaspText> dhd;
  if (listing) dhd.emplace("WASPDHD.OUT", false);
  WaspText dh("WASPDH.OUT", false);
  wasp_walk_paths(v, [&](const WaspPath& p) {
    const f32 q = wasp_path_flow(p);
    if (dhd) dhd->write(listing_flow(p, q));
    dh.rec(v.hyd_flow, q);
  });
  for (i32 k = KC; k >= 1; --k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const WaspSegmentValues s = wasp_segment_values(lt, k);
      if (dhd) dhd->rec("(I5,2X,F20.8,10I5)", wasp_seg_k(lt, k), s.volume, ILLT(lt), JLLT(lt), k);
      dh.rec(v.hyd_segment, s.volume, 0.0f, s.depth, s.speed);
    }
  if (dhd) dhd->close();
  dh.close();
}

}  // namespace

void wasp5_hydro_files() {
  const WaspVersion& v = wasp_version(5);
  const bool listing = WDHDSW == 1;
  if (LINKFIRST == 1) first_call(v, listing);
  period_block(v, listing);
}

void WASP5() {
  const WaspVersion& v = wasp_version(5);
  wasp_entry();
  if (LINKFIRST == 1) wasp_segment_files();
  wasp_exchange_file(v);
  wasp_flows(v);
  wasp5_hydro_files();
  LINKFIRST = 0;
}

}  // namespace kova
