// Flow data of the WASP linkage (WASPD.OUT, data group D): the period-mean flows [m3/s]
// through the open faces and interior interfaces of the segment grid, one flow path each,
// with the world outside (segment 0) across type-8 positions of the second cell map, and the
// period window [days] that switches the field on for its averaging period. Runs in the
// WASP writers at every period end, after the exchange data.
#include "common/common.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "state/state.hpp"

namespace kova {

void wasp_face_flows() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      QFU(l, k) = (VVELLPF(l, k) * PERIODFAC + QXLPF(l, k)) * YLENU(l) * LAYERFRAC(k);
      QFV(l, k) = (UVELLPF(l, k) * PERIODFAC + QYLPF(l, k)) * XLENV(l) * LAYERFRAC(k);
    }
  for (i32 k = 0; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      QFW(l, k) = (UVWAVG(l, k) * PERIODFAC + QZLPF(l, k)) * CELLAREA(l);
}

i32 wasp_west_partner(const WaspVersion& v, i32 lt, i32 k) {
  if (v.boundary_paths && wasp_boundary_at(ILLT(lt) - 1, JLLT(lt))) return 0;
  return wasp_seg_or_outside(wasp_west_lt(lt), k);
}

i32 wasp_south_partner(const WaspVersion& v, i32 lt, i32 k) {
  if (v.boundary_paths && wasp_boundary_at(ILLT(lt), JLLT(lt) - 1)) return 0;
  return wasp_seg_or_outside(wasp_south_lt(lt), k);
}

i32 wasp_extra_east_cell(const WaspVersion& v, i32 lt) {
  const i32 i = ILLT(lt) + 1, j = JLLT(lt);
  if (!v.boundary_paths || !wasp_boundary_at(i, j)) return 0;
  const i32 le = wasp_cell_at(i, j);
  return (le != 0 && FACESW2(le) == 1.0f) ? le : 0;
}

i32 wasp_extra_north_cell(const WaspVersion& v, i32 lt) {
  const i32 i = ILLT(lt), j = JLLT(lt) + 1;
  if (!v.boundary_paths || !wasp_boundary_at(i, j)) return 0;
  const i32 ln = wasp_cell_at(i, j);
  return (ln != 0 && FACESW3(ln) == 1.0f) ? ln : 0;
}

namespace {

void append(i32& n, f32 q, i32 from, i32 to) {
  ++n;
  FLOWQ(n) = q;
  FLOWFROM(n) = from;
  FLOWTO(n) = to;
}

// Per linkage cell the west path, then (with boundary positions) the extra path out through
// its east face.
void west_pass(const WaspVersion& v, i32 k, i32& n) {
  const bool fixed = wasp_setup_switches(v);
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 l = wasp_cell(lt);
    const i32 s = wasp_seg_k(lt, k);
    if ((fixed ? FACESW2(l) : FACEU(l)) == 1.0f)
      append(n, QFU(l, k), wasp_west_partner(v, lt, k), s);
    if (const i32 le = wasp_extra_east_cell(v, lt)) append(n, QFU(le, k), s, 0);
  }
}

void south_pass(const WaspVersion& v, i32 k, i32& n) {
  const bool fixed = wasp_setup_switches(v);
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 l = wasp_cell(lt);
    const i32 s = wasp_seg_k(lt, k);
    if ((fixed ? FACESW3(l) : FACEV(l)) == 1.0f)
      append(n, QFV(l, k), wasp_south_partner(v, lt, k), s);
    if (const i32 ln = wasp_extra_north_cell(v, lt)) append(n, QFV(ln, k), s, 0);
  }
}

}  // namespace

void wasp_build_flow_list(const WaspVersion& v) {
  i32 n = 0;
  if (v.layer_by_layer) {
    for (i32 k = KC; k >= 1; --k) {
      west_pass(v, k, n);
      south_pass(v, k, n);
    }
  } else {
    for (i32 k = KC; k >= 1; --k) west_pass(v, k, n);
    for (i32 k = KC; k >= 1; --k) south_pass(v, k, n);
  }
  // A positive vertical entry is downward flow, from the upper segment into the lower one.
  if (KC > 1)
    for (i32 k = KS; k >= 1; --k)
      for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
        const i32 l = wasp_cell(lt);
        if (wasp_vertical_column(l))
          append(n, -QFW(l, k), wasp_seg_k(lt, k + 1), wasp_seg_k(lt, k));
      }
  NQPATH = n;
}

void wasp_flow_file(const WaspVersion& v) {
  if (!v.flow_file_always && WDOUTSW != 1) return;
  const bool first = LINKFIRST == 1;
  WaspText f("WASPD.OUT", first);
  if (first) {
    if (v.flow_header_hydname)
      f.rec(v.waspd_head, WFLOWOPT, WNFLOW, Text<12>(WHYDNAME.view()));
    else
      f.rec(v.waspd_head, WFLOWOPT, WNFLOW);
    f.rec("(I5,2F10.4)", wasp_period_count(), WFLSCAL, WFLCONV);
  }
  f.rec("(I5)", NQPATH);
  if (NQPATH > 0) {
    // The last line is completed to four entries with zeros, which no reader takes (it reads
    // NQPATH entries).
    Fmt e(v.flow_entries);
    const i32 slots = (NQPATH + 3) / 4 * 4;
    for (i32 n = 1; n <= slots; ++n) {
      if (n <= NQPATH)
        e << FLOWQ(n) << FLOWFROM(n) << FLOWTO(n);
      else
        e << 0.0f << 0 << 0;
    }
    f.write(e);
  }
  const WaspWindow t = wasp_period_window(v);
  f.rec("(I5)", 6);
  f.rec("(4(2F10.5))", 0.0f, t[0], 0.0f, t[1], 1.0f, t[2], 1.0f, t[3]);
  f.rec("(4(2F10.5))", 0.0f, t[4], 0.0f, t[5]);
  f.close();
}

void wasp_flows(const WaspVersion& v) {
  wasp_face_flows();
  wasp_build_flow_list(v);
  wasp_flow_file(v);
}

}  // namespace kova
