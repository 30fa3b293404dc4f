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
#include "output/linkage/wasp_hydro.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using Kind = WaspPathKind;

const char* label(Kind p) {
  switch (p) {
    case Kind::West:
      return "U 0";
    case Kind::East:
      return "U+1";
    case Kind::South:
      return "V 0";
    case Kind::North:
      return "V+1";
    case Kind::Vertical:
      return "W 0";
  }
  return "";
}

i32 kind_code(Kind p) {
  if (p == Kind::West || p == Kind::East) return 1;
  if (p == Kind::South || p == Kind::North) return 2;
  return 3;
}

bool open_switch(f32 s) { return s == 1.0f; }

// A quotient whose divisor may be 0 (a dry or empty cell): 0 there.
f32 ratio(f32 a, f32 b) { return b != 0.0f ? a / b : 0.0f; }

// Flow rate per unit length [1/s]: the face-mean velocity over the distance between the
// centres the face joins; the vertical rate keeps the sign of the upward flow.
f32 path_rate(const WaspPath& p) {
  const f32 pf = PERIODFAC;
  const i32 c = p.face, k = p.k;
  switch (p.kind) {
    case Kind::West:
    case Kind::East:
      return ratio(2.0f * (pf * VVELLPF(c, k) + QXLPF(c, k)) * XLENVINV(c), HLPF(c) + HLPF(c - 1));
    case Kind::South:
      return ratio(2.0f * (pf * UVELLPF(c, k) + QYLPF(c, k)) * YLENVINV(c),
                   HLPF(c) + HLPF(LJMINUS(c)));
    case Kind::North:
      return ratio(2.0f * (pf * UVELLPF(c, k) + QYLPF(c, k)) * YLENVINV(c), HLPF(c) + HLPF(p.l));
    case Kind::Vertical:
      break;
  }
  return ratio((pf * UVWAVG(c, k) + QZLPF(c, k)) * DZINTFB(k), HLPF(c));
}

// The four grid indices of a path in the listing.
void path_indices(const WaspPath& p, i32 (&g)[4]) {
  const i32 i = ILLT(p.lt), j = JLLT(p.lt);
  switch (p.kind) {
    case Kind::West:
      g[0] = i - 1, g[1] = i, g[2] = j, g[3] = p.k;
      return;
    case Kind::East:
      g[0] = i, g[1] = i + 1, g[2] = j, g[3] = p.k;
      return;
    case Kind::South:
      g[0] = i, g[1] = j - 1, g[2] = j, g[3] = p.k;
      return;
    case Kind::North:
      g[0] = i, g[1] = j, g[2] = j + 1, g[3] = p.k;
      return;
    case Kind::Vertical:
      g[0] = i, g[1] = j, g[2] = p.k, g[3] = p.k + 1;
      return;
  }
}

// Walks the paths in the order of the hydrodynamic file: the shared network, with between its
// horizontal and its vertical paths the EPA variant's source and structure paths (between(),
// called once whether or not there are vertical paths), and before the vertical paths of each
// interface k the work of that interface (interface(k), for every interface from the top down).
template <class P, class B, class I>
void walk(const WaspVersion& v, P&& path, B&& between, I&& interface) {
  bool done = false;
  i32 next = KC > 1 ? KS : 0;  // the next interface whose work is due
  wasp_walk_paths(v, [&](const WaspPath& p) {
    if (p.kind == Kind::Vertical) {
      if (!done) between();
      done = true;
      for (; next >= p.k; --next) interface(next);
    }
    path(p);
  });
  if (!done) between();
  for (; next >= 1; --next) interface(next);
}

bool long_period() { return NAVGINT >= NSTEPSPERIOD; }

// Water segments in segment order: WASP layer m = 1 (the surface, model layer KC) down, cells
// inner.
template <class F>
void wasp7_segments(F&& f) {
  i32 s = 0;
  for (i32 k = KC; k >= 1; --k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) f(++s, lt, wasp_cell(lt), k);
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

  const WaspPathCounts n = wasp_path_counts(v);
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
  walk(
      v,
      [&](const WaspPath& p) {
        const i32 i = ILLT(p.lt), j = JLLT(p.lt);
        if (WDHDSW == 1) {
          dhd.write(Fmt("(I5,2X,3F20.8,3I5)") << ++number << wasp_path_length(p)
                                              << wasp_path_width(p) << 0.0f << p.from << p.to);
        } else if (WDHDSW == 2 && p.kind != Kind::Vertical) {
          dhd.write(Fmt("(2I5)") << p.from << p.to);
        }
        if (hyd.formatted()) {
          hyd.write(Fmt(v.hyd_path) << p.from << p.to << i << j << p.k << label(p.kind));
        } else if (hyd.unformatted()) {
          hyd.rec(p.from, p.to);
        }
        mrm.write(Fmt(v.mrm_path) << 1.0f << 1.0f << p.from << p.to << 1.0f << i << j << p.k
                                  << label(p.kind));
      },
      [&] {
        if (v.segment_map) wasp7epa_path_records(hyd);
      },
      [](i32) {});

  // The bed field, in every layering: with one layer too the external model needs its time
  // function and its water-to-bed contacts.
  const f32 t0 = tstart / TIMEUNITSEC, t1 = tend / TIMEUNITSEC;
  mrm.write(Fmt("(I5)") << 2);
  mrm.write(Fmt("(4(E10.3,F10.5))") << 0.0f << t0 << 0.0f << t1);
  mrm.write(Fmt("(I5,2F10.4)") << 1 << WEXSCAL << WEXCONV);
  mrm.write(Fmt("(I5)") << n.nzface);
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 l = wasp_cell(lt);
    if (!wasp_vertical_column(l)) continue;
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
    wasp7_segments([&](i32 s, i32 lt, i32 l, i32 k) {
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
    walk(
        v,
        [&](const WaspPath& p) {
          const f32 q = wasp_path_flow(p), rate = path_rate(p), e = wasp_path_excoef(p);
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
        },
        [&] {
          if (v.segment_map) wasp7epa_flow_records(hyd);
        },
        [&](i32 k) {
          // The vertical mixing of every cell that takes part in it, with a vertical path or
          // not.
          if (WDHDSW != 2) return;
          for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
            const i32 l = wasp_cell(lt);
            if (open_switch(CELLSWITCH(l)))
              dhd.write(Fmt("(4I5,E13.4)") << ILLT(lt) << JLLT(lt) << k << l << WMMT(l, k));
          }
        });
  }

  wasp7_segments([&](i32 s, i32 lt, i32 l, i32 k) {
    const WaspSegmentValues w = wasp_segment_values(lt, k);
    // Over a period shorter than a reference period the depth at the call stands for the mean.
    const f32 vol = long_period() ? w.volume : CELLAREA(l) * HP(l) * LAYERFRAC(k);
    const f32 dep = w.depth;
    const f32 vel = w.speed;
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
