// WASP7: the linkage writer of WASP version 7. At every averaging-period end it hands WASP
// the period means: the segment and exchange files at the first call, the flow file, and the
// hydrodynamic file named in KOVA.WSP with per path a flow [m3/s], a flow rate per unit length
// [1/s] and an exchange coefficient [m3/s], and per water segment a volume [m3], depth [m] and
// speed [m/s]. The hydrodynamic part here serves the EPA variant too (wasp7epa.cpp).
#include "output/linkage/wasp7.hpp"

#include <cmath>
#include <string>

#include "common/common.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

enum class PathKind { West, East, South, North, Vertical };

// One flow path: the linkage cell LT whose pass lists it (at I, J, model cell L), the cell C
// whose face carries it, its layer K (the interface k for a vertical path) and its segments.
struct Path {
  PathKind kind;
  i32 lt, i, j, l, c, k;
  i32 from, to;
};

const char* label(PathKind p) {
  switch (p) {
    case PathKind::West:
      return "U 0";
    case PathKind::East:
      return "U+1";
    case PathKind::South:
      return "V 0";
    case PathKind::North:
      return "V+1";
    case PathKind::Vertical:
      return "W 0";
  }
  return "";
}

i32 kind_code(PathKind p) {
  if (p == PathKind::West || p == PathKind::East) return 1;
  if (p == PathKind::South || p == PathKind::North) return 2;
  return 3;
}

bool open_switch(f32 s) { return s == 1.0f; }

// The horizontal paths of model layer K in list order: per linkage cell its west path and
// extra east path (U pass), then per cell its south path and extra north path (V pass). The
// set is fixed by the set-up face switches, so every call lists the same paths. Partners are
// looked up on the map; a face with no linkage cell across it leads to segment 0.
template <class F>
void horizontal_paths(const WaspVersion& v, i32 k, F&& f) {
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 i = ILLT(lt), j = JLLT(lt), l = wasp_cell(lt);
    const i32 s = wasp_seg_k(lt, k);
    if (open_switch(FACESW2(l)))
      f(Path{PathKind::West, lt, i, j, l, l, k, wasp_west_partner(v, lt, k), s});
    const i32 le = wasp_extra_east_cell(v, lt);
    if (le > 0) f(Path{PathKind::East, lt, i, j, l, le, k, s, 0});
  }
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 i = ILLT(lt), j = JLLT(lt), l = wasp_cell(lt);
    const i32 s = wasp_seg_k(lt, k);
    if (open_switch(FACESW3(l)))
      f(Path{PathKind::South, lt, i, j, l, l, k, wasp_south_partner(v, lt, k), s});
    const i32 ln = wasp_extra_north_cell(v, lt);
    if (ln > 0) f(Path{PathKind::North, lt, i, j, l, ln, k, s, 0});
  }
}

// The vertical paths of interface k (between model layers k and k + 1), in cell order: from
// the upper segment to the lower one, at the cells that are not open-boundary cells.
template <class F>
void vertical_paths(i32 k, F&& f) {
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 l = wasp_cell(lt);
    if (open_switch(FACESW1(l)))
      f(Path{PathKind::Vertical, lt, ILLT(lt), JLLT(lt), l, l, k, wasp_seg_k(lt, k + 1),
             wasp_seg_k(lt, k)});
  }
}

// Every path in list order: the horizontal paths of all layers from the surface down, then
// (between them, the EPA variant's source and structure paths) the vertical paths of the
// interfaces from the top down.
template <class F>
void all_paths(const WaspVersion& v, F&& f) {
  for (i32 k = KC; k >= 1; --k) horizontal_paths(v, k, f);
}
template <class F>
void all_vertical_paths(F&& f) {
  if (KC <= 1) return;
  for (i32 k = KS; k >= 1; --k) vertical_paths(k, f);
}

// A quotient whose divisor may be 0 (a dry or empty cell): 0 there.
f32 ratio(f32 a, f32 b) { return b != 0.0f ? a / b : 0.0f; }

// Period-mean flow of a path [m3/s], positive from its from-segment to its to-segment.
f32 path_flow(const Path& p) {
  switch (p.kind) {
    case PathKind::West:
    case PathKind::East:
      return QFU(p.c, p.k);
    case PathKind::South:
    case PathKind::North:
      return QFV(p.c, p.k);
    case PathKind::Vertical:
      return -QFW(p.l, p.k);
  }
  return 0.0f;
}

// Flow rate per unit length [1/s]: the face-mean velocity over the distance between the
// centres the face joins; the vertical rate keeps the sign of the upward flow.
f32 path_rate(const Path& p) {
  const f32 pf = PERIODFAC;
  const i32 c = p.c, k = p.k;
  switch (p.kind) {
    case PathKind::West:
    case PathKind::East:
      return ratio(2.0f * (pf * VVELLPF(c, k) + QXLPF(c, k)) * XLENVINV(c), HLPF(c) + HLPF(c - 1));
    case PathKind::South:
      return ratio(2.0f * (pf * UVELLPF(c, k) + QYLPF(c, k)) * YLENVINV(c),
                   HLPF(c) + HLPF(LJMINUS(c)));
    case PathKind::North:
      return ratio(2.0f * (pf * UVELLPF(c, k) + QYLPF(c, k)) * YLENVINV(c), HLPF(c) + HLPF(p.l));
    case PathKind::Vertical:
      return ratio((pf * UVWAVG(c, k) + QZLPF(c, k)) * DZINTFB(k), HLPF(c));
  }
  return 0.0f;
}

// Exchange coefficient of the face the path crosses [m3/s], 0 where that face is closed now
// (drying) or the cell takes no vertical exchange.
f32 path_exchange(const Path& p) {
  switch (p.kind) {
    case PathKind::West:
    case PathKind::East:
      return open_switch(FACEU(p.c)) ? wasp_excoef_west(p.c, p.k) : 0.0f;
    case PathKind::South:
    case PathKind::North:
      return open_switch(FACEV(p.c)) ? wasp_excoef_south(p.c, p.k) : 0.0f;
    case PathKind::Vertical:
      return open_switch(CELLSWITCH(p.l)) ? wasp_excoef_vertical(p.l, p.k) : 0.0f;
  }
  return 0.0f;
}

// Length and width of a path for the listing [m].
void path_geometry(const Path& p, f32& length, f32& width) {
  switch (p.kind) {
    case PathKind::West:
    case PathKind::East:
      length = XLENU(p.c);
      width = YLENU(p.c);
      return;
    case PathKind::South:
    case PathKind::North:
      length = YLENV(p.c);
      width = XLENV(p.c);
      return;
    case PathKind::Vertical:
      length = HLPF(p.l) * DZVARA(p.k);
      width = std::sqrt(CELLAREA(p.l));
      return;
  }
}

// The four grid indices of a path in the listing.
void path_indices(const Path& p, i32 (&g)[4]) {
  switch (p.kind) {
    case PathKind::West:
      g[0] = p.i - 1, g[1] = p.i, g[2] = p.j, g[3] = p.k;
      return;
    case PathKind::East:
      g[0] = p.i, g[1] = p.i + 1, g[2] = p.j, g[3] = p.k;
      return;
    case PathKind::South:
      g[0] = p.i, g[1] = p.j - 1, g[2] = p.j, g[3] = p.k;
      return;
    case PathKind::North:
      g[0] = p.i, g[1] = p.j, g[2] = p.j + 1, g[3] = p.k;
      return;
    case PathKind::Vertical:
      g[0] = p.i, g[1] = p.j, g[2] = p.k, g[3] = p.k + 1;
      return;
  }
}

// Counts of the network: horizontal paths of one layer, and vertical paths (bed cells).
struct Counts {
  i32 nhface = 0;
  i32 nzface = 0;
};
Counts count_paths(const WaspVersion& v) {
  Counts n;
  horizontal_paths(v, KC, [&](const Path&) { ++n.nhface; });
  for (i32 lt = 2; lt <= NLINKCELL; ++lt)
    if (open_switch(FACESW1(wasp_cell(lt)))) ++n.nzface;
  return n;
}

bool long_period() { return NAVGINT >= NSTEPSPERIOD; }

// Water segments in segment order: WASP layer m = 1 (the surface, model layer KC) down, cells
// inner.
template <class F>
void segments(F&& f) {
  i32 s = 0;
  for (i32 k = KC; k >= 1; --k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) f(++s, lt, wasp_cell(lt), k);
}

// Speed of the water of segment (L, K) over the period [m/s]: the horizontal components from
// the face transports of its four faces over the cell's whole depth, the vertical one from the
// interfaces below and above the layer.
f32 segment_speed(i32 lt, i32 l, i32 k) {
  if (HLPF(l) == 0.0f) return 0.0f;
  const f32 pf = PERIODFAC;
  // The east and north faces are those of the cells at (I + 1, J) and (I, J + 1): a closed
  // face carries nothing, and where there is no cell there is no face.
  const i32 le = wasp_cell_at(ILLT(lt) + 1, JLLT(lt)), ln = wasp_cell_at(ILLT(lt), JLLT(lt) + 1);
  f32 su = pf * VVELLPF(l, k) + QXLPF(l, k);
  if (le > 0) su = su + QXLPF(le, k) + pf * VVELLPF(le, k);
  f32 sv = pf * UVELLPF(l, k) + QYLPF(l, k);
  if (ln > 0) sv = sv + QYLPF(ln, k) + pf * UVELLPF(ln, k);
  const f32 u = 0.5f * su / HLPF(l);
  const f32 v = 0.5f * sv / HLPF(l);
  const f32 w = 0.5f * (pf * UVWAVG(l, k - 1) + QZLPF(l, k - 1) + QZLPF(l, k) + pf * UVWAVG(l, k));
  return std::sqrt(u * u + v * v + w * w);
}

f32 start_time(const WaspVersion& v) {
  return v.reads_delay ? wasp7epa_start_time() : STARTTIME * TIMEUNITSEC;
}
f32 end_time() { return static_cast<f32>(NSTEPTOTAL) * DT + STARTTIME * TIMEUNITSEC; }

// ---- First call: headers, the path records and the initial segments of the hydrodynamic
// file and its listing, and the whole of WASPB.MRM.
void first_call(const WaspVersion& v) {
  if (WFLOWOPT != 3 && WFLOWOPT != 4)
    log_warning(std::string(v.name) + ": WFLOWOPT = " + std::to_string(WFLOWOPT) +
                " (KOVA.WSP RECORD 3): NO HYDRODYNAMIC FILE IS WRITTEN, ONLY WASPDHD.OUT AND "
                "WASPB.MRM");
  WaspText dhd("WASPDHD.OUT", true);
  Wasp7HydFile hyd(true);
  WaspText mrm("WASPB.MRM", true);

  mrm.write(Fmt("(I5,10X,A50)", TextAlign::Left)
            << WNEXCH << "DATA GROUP B: EXCHANGE COEFFICIENTS");
  mrm.write(Fmt("(I5,2F10.4)") << 1 << WEXSCAL << WEXCONV);

  const Counts n = count_paths(v);
  const i32 extra = v.segment_map ? wasp7epa_paths_per_layer() : 0;
  const i32 nwseg = wasp_nwseg();
  const i32 nmrm = KC * n.nhface + (KC - 1) * n.nzface;
  const i32 nqpath = KC * (n.nhface + extra) + (KC - 1) * n.nzface;
  const f32 period = static_cast<f32>(NAVGINT) * DT;
  const f32 tstart = start_time(v), tend = end_time();

  dhd.write(Fmt(v.dhd_head) << nwseg << nqpath);
  if (hyd.formatted()) {
    if (v.reads_delay)
      hyd.write(Fmt(v.hyd_head) << nwseg << nqpath << NAVGINT << DT << tstart << tend << KC);
    else
      hyd.write(Fmt(v.hyd_head) << nwseg << nqpath << period << tstart << tend << 0);
  } else if (hyd.unformatted()) {
    if (v.reads_delay)
      hyd.rec(nwseg, nqpath, NAVGINT, DT, tstart, tend, KC);
    else
      hyd.rec(nwseg, nqpath, period, tstart, tend, i32{0});
  }
  mrm.write(Fmt("(I5)") << nmrm);

  i32 number = 0;
  auto path_record = [&](const Path& p) {
    if (WDHDSW == 1) {
      f32 length = 0.0f, width = 0.0f;
      path_geometry(p, length, width);
      dhd.write(Fmt("(I5,2X,3F20.8,3I5)") << ++number << length << width << 0.0f << p.from << p.to);
    } else if (WDHDSW == 2 && p.kind != PathKind::Vertical) {
      dhd.write(Fmt("(2I5)") << p.from << p.to);
    }
    if (hyd.formatted()) {
      hyd.write(Fmt(v.hyd_path) << p.from << p.to << p.i << p.j << p.k << label(p.kind));
    } else if (hyd.unformatted()) {
      hyd.rec(p.from, p.to);
    }
    mrm.write(Fmt(v.mrm_path) << 1.0f << 1.0f << p.from << p.to << 1.0f << p.i << p.j << p.k
                              << label(p.kind));
  };
  all_paths(v, path_record);
  if (v.segment_map) wasp7epa_path_records(hyd);
  all_vertical_paths(path_record);

  // The bed field, in every layering: with one layer too the external model needs its time
  // function and its water-to-bed contacts.
  const f32 t0 = tstart / TIMEUNITSEC, t1 = tend / TIMEUNITSEC;
  mrm.write(Fmt("(I5)") << 2);
  mrm.write(Fmt("(4(E10.3,F10.5))") << 0.0f << t0 << 0.0f << t1);
  mrm.write(Fmt("(I5,2F10.4)") << 1 << WEXSCAL << WEXCONV);
  mrm.write(Fmt("(I5)") << n.nzface);
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 l = wasp_cell(lt);
    if (!open_switch(FACESW1(l))) continue;
    mrm.write(Fmt(v.mrm_path) << CELLAREA(l) << WBENDEP << wasp_seg_k(lt, 1)
                              << wasp_benthic_seg(lt));
  }
  mrm.write(Fmt("(I5)") << 2);
  mrm.write(Fmt("(4(E10.3,F10.5))") << WBENDIFF << t0 << WBENDIFF << t1);
  {
    Fmt z("(16I5)");
    for (int q = 0; q < 16; ++q) z << 0;
    mrm.write(z);
  }

  // Initial segments; the EPA variant with a start delay writes its starting state later.
  if (!(v.reads_delay && WDELAYPER > 0)) {
    segments([&](i32 s, i32 lt, i32 l, i32 k) {
      const f32 d0 = (long_period() ? HLPF(l) : HCELLINIT(l)) * LAYERFRAC(k);
      const f32 v0 = CELLAREA(l) * d0;
      if (WDHDSW == 1) dhd.write(Fmt("(I5,2X,F20.8,10I5)") << s << v0 << ILLT(lt) << JLLT(lt));
      if (hyd.formatted()) {
        hyd.write(Fmt(v.hyd_segment0) << v0 << d0 << 0.0f);
      } else if (hyd.unformatted()) {
        hyd.rec(v0, d0, 0.0f);
      }
    });
  }
  dhd.close();
  hyd.close();
  mrm.close();
}

// ---- Every call: the flows of the period and the segments at its end.
void period_records(const WaspVersion& v, bool with_flows) {
  WaspText dhd("WASPDHD.OUT", false);
  Wasp7HydFile hyd(false);

  if (with_flows) {
    i32 number = 0;
    auto flow_record = [&](const Path& p) {
      const f32 q = path_flow(p), rate = path_rate(p), e = path_exchange(p);
      if (WDHDSW == 1) {
        i32 g[4] = {0, 0, 0, 0};
        path_indices(p, g);
        dhd.write(Fmt("(I5,2X,F20.8,10I5)") << ++number << q << g[0] << g[1] << g[2] << g[3]);
      }
      if (hyd.formatted()) {
        hyd.write(Fmt(v.hyd_flow) << q << rate << e << kind_code(p.kind));
      } else if (hyd.unformatted()) {
        hyd.rec(q, rate, e, kind_code(p.kind));
      }
    };
    all_paths(v, flow_record);
    if (v.segment_map) wasp7epa_flow_records(hyd);
    if (KC > 1) {
      for (i32 k = KS; k >= 1; --k) {
        if (WDHDSW == 2)
          for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
            const i32 l = wasp_cell(lt);
            if (open_switch(CELLSWITCH(l)))
              dhd.write(Fmt("(4I5,E13.4)") << ILLT(lt) << JLLT(lt) << k << l << WMMT(l, k));
          }
        vertical_paths(k, flow_record);
      }
    }
  }

  segments([&](i32 s, i32 lt, i32 l, i32 k) {
    const f32 vol = CELLAREA(l) * (long_period() ? HLPF(l) : HP(l)) * LAYERFRAC(k);
    const f32 dep = HLPF(l) * LAYERFRAC(k);
    const f32 vel = segment_speed(lt, l, k);
    VOLSEG(s) = vol;
    DEPSEG(s) = dep;
    VELSEG(s) = vel;
    if (WDHDSW == 1) dhd.write(Fmt("(I5,2X,F20.8,10I5)") << s << vol << ILLT(lt) << JLLT(lt) << k);
    if (hyd.formatted()) {
      hyd.write(Fmt(v.hyd_segment) << vol << dep << vel);
    } else if (hyd.unformatted()) {
      hyd.rec(vol, dep, vel);
    }
  });
  dhd.close();
  hyd.close();
}

}  // namespace

// Files of the linkage family and the run logs the output folder holds; the hydrodynamic file
// must not take the name of one of them.
constexpr const char* kTakenNames[] = {"KOVA.WSP",    "WASPB.OUT",   "WASPC.OUT",   "WASPP.OUT",
                                       "WASPSEG.OUT", "WASPD.OUT",   "WASPD.MRM",   "WASPB.MRM",
                                       "WASPDH.OUT",  "WASPDHU.OUT", "WASPDHD.OUT", "ADVMOD.WSP",
                                       "KOVA.OUT",    "KOVALOG.OUT", "TIME.LOG",    "ERROR.LOG"};

std::string wasp7_hydname_fault(std::string_view name) {
  if (name.empty()) return "IS EMPTY";
  if (name == "." || name == "..") return "NAMES A FOLDER, NOT A FILE";
  for (const char ch : name) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '/' || ch == '\\' || ch == ':')
      return "HOLDS THE CHARACTER '" + std::string(1, ch) +
             "': IT MUST BE A PLAIN FILE NAME (THE FILE IS WRITTEN IN THE OUTPUT FOLDER)";
    if (b < 0x20 || b == 0x7F) return "HOLDS A CONTROL CHARACTER";
  }
  const std::string u = upper(name);
  for (const char* taken : kTakenNames)
    if (u == taken)
      return "IS THE NAME OF " + std::string(taken) + ", WHICH THE RUN WRITES OR READS";
  return "";
}

void wasp7_check_hydname() {
  if (WASP_OPTION != 7 && WASP_OPTION != 17) return;
  const std::string name = WHYDNAME.str();
  const std::string fault = wasp7_hydname_fault(name);
  if (fault.empty()) return;
  fatal_stop("KOVA.WSP: RECORD 3, VALUE 5 (WHYDNAME): THE HYDRODYNAMIC FILE NAME '" +
             printable(name) + "' " + fault);
}

Wasp7HydFile::Wasp7HydFile(bool fresh) {
  const std::string name = WHYDNAME.str();
  if (WFLOWOPT == 3) text_.emplace(name, fresh);
  if (WFLOWOPT == 4) records_.emplace(name, fresh);
}

void Wasp7HydFile::close() {
  if (text_) text_->close();
  if (records_) records_->close();
}

void wasp7_hydro_files(const WaspVersion& v) {
  wasp_face_flows();
  if (LINKFIRST == 1) first_call(v);
  const Wasp7Delay d = v.reads_delay ? wasp7epa_delay() : Wasp7Delay::Everything;
  if (d == Wasp7Delay::Nothing) return;
  period_records(v, d == Wasp7Delay::Everything);
}

void wasp7_sections(const WaspVersion& v) {
  wasp_entry();
  if (LINKFIRST == 1) wasp_segment_files();
  wasp_exchange_file(v);
  wasp_flows(v);
  if (LINKFIRST == 1) wasp_settling_file();
  wasp7_hydro_files(v);
  LINKFIRST = 0;
}

void WASP7() { wasp7_sections(wasp_version(7)); }

}  // namespace kova
