// WASP7EPA: the linkage writer of the EPA variant of WASP 7. It writes the files of WASP7 with
// three additions: a start delay of whole reference periods during which no period records are
// appended, and in every layer a flow path from outside for each volume source and one for
// each hydraulic structure with an end in the segment grid, carrying the period-mean flow
// [m3/s], its rate over the layer volume [1/s] and an exchange coefficient [m3/s].
#include <string>

#include "common/common.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp7.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Water segment at grid position (I, J) in model layer K; 0 off the segment grid.
i32 segment_at(i32 i, i32 j, i32 k) {
  const bool on_map = i >= 1 && i <= IC && j >= 1 && j <= JC;
  return on_map ? IJKWSEG(i, j, k) : 0;
}

bool source_listed(i32 n) { return wasp_lt_at(QSIJ_I(n), QSI(n)) != 0; }

// A structure whose downstream I is 0 or less has no downstream cell.
bool has_downstream(i32 n) { return STRUCT_ID(n) > 0; }

bool structure_listed(i32 n) {
  return wasp_lt_at(STRUCT_IU(n), STRV1(n)) != 0 ||
         (has_downstream(n) && wasp_lt_at(STRUCT_ID(n), STRV3(n)) != 0);
}

f32 ratio(f32 a, f32 b) { return b != 0.0f ? a / b : 0.0f; }

// The period-mean flow of volume source n into layer K [m3/s]: its constant part and the
// inflow and outflow parts of its series.
f32 source_flow(i32 n, i32 k) {
  f32 q = QSIJBAL(k, n);
  const i32 ns = QSV4(n);
  if (ns >= 1) q = q + QSERLPFA(k, ns) + QSERLPFB(k, ns);
  return q;
}

// The flow of a path over the layer volume of cell L at its initial depth [1/s].
f32 layer_rate(f32 q, i32 l, i32 k) {
  if (l < 2) return 0.0f;
  return ratio(ratio(ratio(q, DXCELL(l)), DYCELL(l)), LAYERFRAC(k) * HCELLINIT(l));
}

struct StructureEnds {
  i32 su, sd;  // segments of the upstream and downstream ends in layer K (0 outside)
  i32 lu, ld;  // model cells of the ends (0 where none); LD = LU without a downstream cell
};

StructureEnds structure_ends(i32 n, i32 k) {
  StructureEnds e{};
  e.su = segment_at(STRUCT_IU(n), STRV1(n), k);
  e.lu = wasp_cell_at(STRUCT_IU(n), STRV1(n));
  if (has_downstream(n)) {
    e.sd = segment_at(STRUCT_ID(n), STRV3(n), k);
    e.ld = wasp_cell_at(STRUCT_ID(n), STRV3(n));
  }
  if (e.ld == 0) e.ld = e.lu;
  if (e.lu == 0) e.lu = e.ld;
  return e;
}

}  // namespace

i32 wasp7epa_paths_per_layer() {
  i32 n = 0;
  for (i32 i = 1; i <= NQSIJ; ++i)
    if (source_listed(i)) ++n;
  for (i32 i = 1; i <= NSTRUCT; ++i)
    if (structure_listed(i)) ++n;
  return n;
}

void wasp7epa_path_records(Wasp7HydFile& f) {
  const WaspVersion& v = wasp_version(17);
  auto record = [&](i32 from, i32 to, i32 i, i32 j, i32 k, const char* label) {
    if (f.formatted()) {
      f.write(Fmt(v.hyd_path) << from << to << i << j << k << label);
    } else if (f.unformatted()) {
      f.rec(from, to);
    }
  };
  for (i32 k = KC; k >= 1; --k)
    for (i32 n = 1; n <= NQSIJ; ++n)
      if (source_listed(n))
        record(0, segment_at(QSIJ_I(n), QSI(n), k), QSIJ_I(n), QSI(n), k, "u+2");
  for (i32 k = KC; k >= 1; --k)
    for (i32 n = 1; n <= NSTRUCT; ++n)
      if (structure_listed(n)) {
        const StructureEnds e = structure_ends(n, k);
        record(e.su, e.sd, STRUCT_ID(n), STRV3(n), k, "ust");
      }
}

void wasp7epa_flow_records(Wasp7HydFile& f) {
  const WaspVersion& v = wasp_version(17);
  auto record = [&](f32 q, f32 rate, f32 e) {
    if (f.formatted()) {
      f.write(Fmt(v.hyd_flow) << q << rate << e << 1);
    } else if (f.unformatted()) {
      f.rec(q, rate, e, i32{1});
    }
  };
  for (i32 k = KC; k >= 1; --k)
    for (i32 n = 1; n <= NQSIJ; ++n) {
      if (!source_listed(n)) continue;
      const i32 l = QSIJL(n);
      const f32 q = source_flow(n, k);
      const f32 e =
          l >= 2 ? ratio(DYCELL(l) * VMMT(l, k) * LAYERFRAC(k) * HLPF(l), DXCELL(l)) : 0.0f;
      record(q, layer_rate(q, l, k), e);
    }
  for (i32 k = KC; k >= 1; --k)
    for (i32 n = 1; n <= NSTRUCT; ++n) {
      if (!structure_listed(n)) continue;
      const StructureEnds s = structure_ends(n, k);
      const f32 q = QCTLLPF(k, n);
      // The rate is over the layer volume of the end that lies in the segment grid.
      const i32 lr = s.su != 0 ? s.lu : s.ld;
      f32 e = 0.0f;
      if (s.lu >= 2) {
        const f32 h = 0.5f * (HLPF(s.lu) + HLPF(s.ld));
        if (has_downstream(n) && STRUCT_IU(n) == STRUCT_ID(n))
          e = XLENV(s.lu) * UMMT(s.lu, k) * LAYERFRAC(k) * h * YLENVINV(s.lu);
        else
          e = YLENU(s.lu) * VMMT(s.lu, k) * LAYERFRAC(k) * h * XLENVINV(s.lu);
      }
      record(q, layer_rate(q, lr, k), e);
    }
}

f32 wasp7epa_start_time() {
  const f32 t0 = STARTTIME * TIMEUNITSEC;
  if (WDELAYPER <= 0) return t0;
  // The first period end at or after the delay: n whole averaging periods of NAVGINT steps.
  const i64 steps = static_cast<i64>(WDELAYPER) * NSTEPSPERIOD;
  const i64 n = NAVGINT > 0 ? (steps + NAVGINT - 1) / NAVGINT : 0;
  return static_cast<f32>(static_cast<f64>(t0) +
                          static_cast<f64>(n) * NAVGINT * static_cast<f64>(DT));
}

Wasp7Delay wasp7epa_delay() {
  const i64 open = static_cast<i64>(WDELAYPER) * NSTEPSPERIOD;
  if (N < open) return Wasp7Delay::Nothing;
  if (N < open + NAVGINT) return Wasp7Delay::SegmentsOnly;
  return Wasp7Delay::Everything;
}

void WASP7EPA() { wasp7_sections(wasp_version(17)); }

}  // namespace kova
