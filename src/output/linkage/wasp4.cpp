// WASP4: the linkage writer for version 4 of WASP, called at every averaging-period end. After
// the segment, exchange and flow files it writes the hydrodynamic files: the flow-path network
// (WASPDHD.OUT, and the heads of WASPDH.OUT and WASPDHU.OUT) at the first call, then per
// period the segment volumes [m3], sources and net inflows [m3/s], depths [m], speeds [m/s]
// and one flow per path [m3/s] in text (WASPDH.OUT) and in unformatted records (WASPDHU.OUT).
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp_hydro.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr i32 kPathsPerSegment = 10;

// Enters path ifp in the path list of segment s; the outside (segment 0) has no list.
void enter_path(i32 s, i32 ifp) {
  if (s <= 0) return;
  const i32 n = NFPSEG(s) + 1;
  if (n > kPathsPerSegment)
    fatal_stop("WASP4: WASP SEGMENT " + std::to_string(s) + " IS TOUCHED BY MORE THAN " +
               std::to_string(kPathsPerSegment) + " FLOW PATHS");
  NFPSEG(s) = n;
  IFPSEG(s, n) = ifp;
}

// Network description at the first call: heads, one record per path, one per segment. The
// network is fixed here by the set-up face switches, so every period block holds one flow
// per path whatever dries later.
void first_call(const WaspVersion& v) {
  WaspText dhd("WASPDHD.OUT", true);
  WaspText dh("WASPDH.OUT", true);
  WaspRecords dhu("WASPDHU.OUT", true);

  const i32 nseg_rows = NLINKCELL2 * KC;
  for (i32 s = 1; s <= nseg_rows; ++s) {
    NFPSEG(s) = 0;
    for (i32 c = 1; c <= kPathsPerSegment; ++c) IFPSEG(s, c) = 0;
  }
  const i32 nwseg = wasp_nwseg();
  const i32 nqpath = wasp_path_count(v);
  const f32 tstart = STARTTIME * TIMEUNITSEC / 86400.0f;
  const i32 zero = 0;

  dhd.rec(v.dhd_head, nwseg, nqpath);
  dh.rec(v.hyd_head, nwseg, nqpath, DT, zero, NSTEPTOTAL, zero, NDTMULT, tstart);
  dhu.rec(nwseg, nqpath, DT, zero, NSTEPTOTAL, zero, NDTMULT, tstart);

  i32 ifp = 0;
  wasp_walk_paths(v, [&](const WaspPath& p) {
    ++ifp;
    enter_path(p.from, ifp);
    enter_path(p.to, ifp);
    const f32 len = wasp_path_length(p), wid = wasp_path_width(p);
    dhd.rec("(I5,2X,3E12.4,2I5)", ifp, len, wid, 0.0f, p.from, p.to);
    dh.rec(v.hyd_path, len, wid, 0.0f, p.from, p.to);
    dhu.rec(len, wid, 0.0f, p.from, p.to);
  });

  ByteBuffer b;
  for (i32 k = KC; k >= 1; --k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const i32 s = wasp_seg_k(lt, k);
      const f32 area = CELLAREA(wasp_cell(lt));
      Fmt d("(I5,2X,E12.4,10I5)");
      Fmt h(v.hyd_segment0);
      d << s << area;
      h << area;
      b.clear();
      b.put(area);
      for (i32 c = 1; c <= kPathsPerSegment; ++c) {
        d << IFPSEG(s, c);
        h << IFPSEG(s, c);
        b.put(IFPSEG(s, c));
      }
      dhd.write(d);
      dh.write(h);
      dhu.record(b);
    }
  dhd.close();
  dh.close();
  dhu.close();
}

// One period block: the time line (text only), the segment values, the path flows.
void period_block(const WaspVersion& v) {
  WaspText dh("WASPDH.OUT", false);
  WaspRecords dhu("WASPDHU.OUT", false);
  dh.rec("(I5)", N - NAVGINT);
  for (i32 k = KC; k >= 1; --k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const WaspSegmentValues s = wasp_segment_values(lt, k);
      dh.rec(v.hyd_segment, s.volume, s.source, s.net, s.depth, s.speed);
      dhu.rec(s.volume, s.source, s.net, s.depth, s.speed);
    }
  wasp_walk_paths(v, [&](const WaspPath& p) {
    const f32 q = wasp_path_flow(p);
    dh.rec(v.hyd_flow, q);
    dhu.rec(q);
  });
  dh.close();
  dhu.close();
}

}  // namespace

void wasp4_hydro_files() {
  const WaspVersion& v = wasp_version(4);
  if (LINKFIRST == 1) first_call(v);
  period_block(v);
}

void WASP4() {
  const WaspVersion& v = wasp_version(4);
  wasp_entry();
  if (LINKFIRST == 1) wasp_segment_files();
  wasp_exchange_file(v);
  wasp_flows(v);
  wasp4_hydro_files();
  LINKFIRST = 0;
}

}  // namespace kova
