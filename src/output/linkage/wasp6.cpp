// WASP6: the linkage writer for version 6 of WASP, called at every averaging-period end. Its
// hydrodynamic file (WASPDH.OUT as text with WFLOWOPT 3, WASPDHU.OUT unformatted with 4)
// holds the flow-path network at the first call, then per period a flow [m3/s] and an
// exchange coefficient [m3/s] per path and the volume [m3], depth [m] and speed [m/s] of every
// water segment; WASPDHD.OUT lists the same with grid indices (WDHDSW = 1). The first call
// also writes WASPB.MRM, the flow paths as an exchange data group with the bed exchanges.
#include <optional>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp_hydro.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The hydrodynamic file of this call: text with WFLOWOPT 3, unformatted with 4, none else.
struct HydroFile {
  std::optional<WaspText> text;
  std::optional<WaspRecords> bin;

  explicit HydroFile(bool fresh) {
    if (WFLOWOPT == 3) text.emplace("WASPDH.OUT", fresh);
    if (WFLOWOPT == 4) bin.emplace("WASPDHU.OUT", fresh);
  }
  template <class... A>
  void text_rec(std::string_view format, const A&... a) {
    if (text) text->rec(format, a...);
  }
  template <class... A>
  void record(const A&... a) {
    if (bin) bin->rec(a...);
  }
  void close() {
    if (text) text->close();
    if (bin) bin->close();
  }
};

// Grid indices of a path in the listing: west I-1, I, J, K; extra east I, I+1, J, K; south
// I, J-1, J, K; extra north I, J, J+1, K; vertical I, J, k, k+1.
void put_indices(Fmt& f, const WaspPath& p) {
  const i32 i = ILLT(p.lt), j = JLLT(p.lt);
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
      f << i << j << j + 1 << p.k;
      break;
    case WaspPathKind::Vertical:
      f << i << j << p.k << p.k + 1;
      break;
  }
}

// WASPB.MRM: the flow paths with unit area and length, active over the whole run, then the
// water-to-bed exchange of every cell with vertical flow, then the closing line. With one
// layer the bed field and closing line are written too, so the file is complete.
void exchange_paths_file(const WaspVersion& v, i32 nqpath, f32 tstart, f32 tend) {
  WaspText mrm("WASPB.MRM", true);
  mrm.write(Fmt("(I5,10X,A50)", TextAlign::Left)
            << WNEXCH << "DATA GROUP B: EXCHANGE COEFFICIENTS");
  mrm.write(Fmt("(I5,2F10.4)") << 1 << WEXSCAL << WEXCONV);
  mrm.write(Fmt("(I5)") << nqpath);
  wasp_walk_paths(
      v, [&](const WaspPath& p) { mrm.write(Fmt(v.mrm_path) << 1.0f << 1.0f << p.from << p.to); });
  const f32 t0 = tstart / TIMEUNITSEC, t1 = tend / TIMEUNITSEC;
  mrm.write(Fmt("(I5)") << 2);
  mrm.write(Fmt("(4(E10.3,F10.5))") << 0.0f << t0 << 0.0f << t1);
  mrm.write(Fmt("(I5,2F10.4)") << 1 << WEXSCAL << WEXCONV);
  const WaspPathCounts c = wasp_path_counts(v);
  mrm.write(Fmt("(I5)") << c.nzface);
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 l = wasp_cell(lt);
    if (!wasp_vertical_column(l)) continue;
    mrm.rec(v.mrm_path, CELLAREA(l), WBENDEP, wasp_seg_k(lt, 1), wasp_benthic_seg(lt));
  }
  mrm.write(Fmt("(I5)") << 2);
  mrm.write(Fmt("(4(E10.3,F10.5))") << WBENDIFF << t0 << WBENDIFF << t1);
  Fmt closing("(16I5)");
  for (int n = 0; n < 16; ++n) closing << 0;
  mrm.write(closing);
  mrm.close();
}

void first_call(const WaspVersion& v, bool listing) {
  if (WFLOWOPT != 3 && WFLOWOPT != 4)
    log_warning("WASP6: WFLOWOPT = " + std::to_string(WFLOWOPT) +
                " IN KOVA.WSP IS NEITHER 3 NOR 4: NO HYDRODYNAMIC FILE IS WRITTEN");
  WaspText dhd("WASPDHD.OUT", true);
  HydroFile hyd(true);

  const i32 nwseg = wasp_nwseg();
  const i32 nqpath = wasp_path_count(v);
  const f32 period = static_cast<f32>(NAVGINT) * DT;
  const f32 tstart = STARTTIME * TIMEUNITSEC;
  const f32 tend = static_cast<f32>(NSTEPTOTAL) * DT + tstart;

  dhd.rec(v.dhd_head, nwseg, nqpath);
  hyd.text_rec(v.hyd_head, nwseg, nqpath, period, tstart, tend, 0);
  hyd.record(nwseg, nqpath, period, tstart, tend, i32{0});

  i32 n = 0;
  wasp_walk_paths(v, [&](const WaspPath& p) {
    ++n;
    if (listing)
      dhd.rec("(I5,2X,3F20.8,3I5)", n, wasp_path_length(p), wasp_path_width(p), 0.0f, p.from, p.to);
    hyd.text_rec(v.hyd_path, p.from, p.to);
    hyd.record(p.from, p.to);
  });
  exchange_paths_file(v, nqpath, tstart, tend);

  for (i32 k = KC; k >= 1; --k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const WaspSegmentValues s = wasp_segment_values(lt, k);
      if (listing) dhd.rec("(I5,2X,F20.8,10I5)", wasp_seg_k(lt, k), s.volume, ILLT(lt), JLLT(lt));
      hyd.text_rec(v.hyd_segment0, s.volume, 0.0f, s.depth, 0.0f);
      hyd.record(s.volume, s.depth, 0.0f);
    }
  dhd.close();
  hyd.close();
}

void period_block(const WaspVersion& v, bool listing) {
  std::optional<WaspText> dhd;
  if (listing) dhd.emplace("WASPDHD.OUT", false);
  HydroFile hyd(false);
  i32 n = 0;
  wasp_walk_paths(v, [&](const WaspPath& p) {
    ++n;
    const f32 q = wasp_path_flow(p);
    const f32 e = wasp_path_excoef(p);
    if (dhd) {
      Fmt f("(I5,2X,F20.8,10I5)");
      f << n << q;
      put_indices(f, p);
      dhd->write(f);
    }
    hyd.text_rec(v.hyd_flow, q, e);
    hyd.record(q, e);
  });
  for (i32 k = KC; k >= 1; --k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const WaspSegmentValues s = wasp_segment_values(lt, k);
      if (dhd) dhd->rec("(I5,2X,F20.8,10I5)", wasp_seg_k(lt, k), s.volume, ILLT(lt), JLLT(lt), k);
      hyd.text_rec(v.hyd_segment, s.volume, 0.0f, s.depth, s.speed);
      hyd.record(s.volume, s.depth, s.speed);
    }
  if (dhd) dhd->close();
  hyd.close();
}

}  // namespace

void wasp6_hydro_files() {
  const WaspVersion& v = wasp_version(6);
  const bool listing = WDHDSW == 1;
  if (LINKFIRST == 1) first_call(v, listing);
  period_block(v, listing);
}

void WASP6() {
  const WaspVersion& v = wasp_version(6);
  wasp_entry();
  if (LINKFIRST == 1) wasp_segment_files();
  wasp_exchange_file(v);
  wasp_flows(v);
  if (LINKFIRST == 1) wasp_settling_file();
  wasp6_hydro_files();
  LINKFIRST = 0;
}

}  // namespace kova
