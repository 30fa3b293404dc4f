// RCAHQ: the RCA linkage writer, run by the averaging at every period end on the main thread.
// The first call writes the flow map, the log KOVARCA.LOG, the inflow locations INFLWIJ.DAT
// and the grid geometry GCM_GEOM, and empties the per-period files; every call then appends
// the period's inflows, internal flows, hydrodynamics (kovahyd.inp) and hydrology. Times are in
// days, flows in m3/s, depths and elevations in m.
#include "output/linkage/rcahq.hpp"

#include "common/common.hpp"
#include "output/linkage/intflow.hpp"
#include "output/linkage/rcahq_parts.hpp"
#include "state/state.hpp"

namespace kova {
namespace rca {

namespace {

// The bytes of one map record, kept from call to call so that a period allocates nothing.
struct Work {
  ByteBuffer record;
};
state::RunWork<Work> work{"RCAHQ"};

// Square root of one half in single precision: the cell sizes of the triangular cell types.
constexpr f32 kHalfRoot = 0.70710677f;

void write_log_header() {
  TextOut log;
  log.open_or_stop(out_path("KOVARCA.LOG"), FileMode::Create);
  log.write(Fmt("(' NROW,NCOL,NLAYR = ',3I10,/)") << IC << JC << KC);
  log.write(Fmt("(' NO INTERNAL FLOWS, NINTFL (LINES) IN FLWMAP.INP = ',I10,/)") << NINTFL);
  log.write(Fmt("(' ROW, COLUMN INDICES OF DUMP CELL = ',2I10,/)") << IDUMP << JDUMP);
  log.write(Fmt("(' SIMULATION STARTING TIME IN DAYS = ',F12.6,/)")
            << TIMEUNITSEC * STARTTIME / 86400.0f);
  log.close();
}

// Layer thicknesses and interface spacings, surface first, then the four maps of the grid.
void write_geometry() {
  RecordOut f;
  f.open_or_stop(out_path("GCM_GEOM"), FileMode::Create);

  ByteBuffer& b = work->record;
  b.clear();
  const i32 n = KC + 2;
  for (i32 j = 1; j <= n; ++j) b.put(j <= KC ? LAYERFRAC(KC + 1 - j) : 0.0f);
  // DZGRCA(1) is the surface and DZGRCA(KC+1) the bed, both 0; between them the interior
  // interfaces from the top down.
  for (i32 j = 1; j <= n; ++j) {
    const i32 k = KS + 2 - j;  // interface of element j
    b.put(KC > 1 && j >= 2 && j <= KC ? DZVARA(k) : 0.0f);
  }
  f.record(b);

  // Each map walks the grid positions by their cell type, not the cells.
  auto geometry_map = [&](f32 background, auto value) {
    map_background(background);
    for (i32 j = 1; j <= JC; ++j)
      for (i32 i = 1; i <= IC; ++i) {
        const i32 t = IJCT(i, j);
        const i32 l = LIJ(i, j);
        if (t >= 1 && t <= 5 && l >= 2) RCAMAP(i, j) = value(t, l);
      }
    write_map(f);
  };
  geometry_map(1.0e-6f, [](i32, i32 l) { return HCELLINIT(l); });
  geometry_map(CELLDX0, [](i32 t, i32 l) { return t == 5 ? DXCELL(l) : kHalfRoot * DXCELL(l); });
  geometry_map(CELLDY0, [](i32 t, i32 l) { return t == 5 ? DYCELL(l) : kHalfRoot * DYCELL(l); });
  geometry_map(0.0f, [](i32, i32) { return 1.0f; });
  f.close();
}

void first_call() {
  LINKFIRST = 0;
  linkage::write_flow_map(IDUMP, JDUMP);
  write_log_header();
  linkage::write_inflow_locations("INFLWIJ.DAT");
  // The bookkeeping depth starts from the initial depth: the first SELS is 0 everywhere.
  for (i32 l = 1; l <= LC; ++l) RCADEPTH(l) = HCELLINIT(l);
  write_geometry();

  const bool twins = IRCAASC == 1;
  linkage::reset_file("kovahyd.inp");
  if (twins) linkage::reset_file("KOVAHYD.ASC");
  linkage::reset_file("INFLOW.DAT");
  linkage::reset_file("hydrlgy.inp");
  if (twins) linkage::reset_file("HYDRLGY.ASC");
  linkage::reset_file("intflw.inp");
  if (twins) linkage::reset_file("INTFLW.ASC");
}

}  // namespace

f32 tavgmid() {
  return (static_cast<f32>(N - NAVGINT / 2) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f;
}

f32 tavgend() {
  if (DYNSTEP_FLAG != 0) return static_cast<f32>(TIME_SECONDS / 86400.0);
  return (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f;
}

// The period length [s]: NAVGINT base steps, or under the dynamic step, whose steps span
// several base steps each, the base steps the period actually covered.
f32 tavglen() {
  if (DYNSTEP_FLAG == 0) return static_cast<f32>(NAVGINT) * DT;
  return static_cast<f32>(N - NMMTLAST) * DT;
}

void map_background(f32 background) {
  for (i32 j = 1; j <= JC; ++j)
    for (i32 i = 1; i <= IC; ++i) RCAMAP(i, j) = background;
}

void write_map(RecordOut& f) {
  ByteBuffer& b = work->record;
  b.clear();
  for (i32 j = 1; j <= JC + 1; ++j)
    for (i32 i = 1; i <= IC + 1; ++i) b.put(RCAMAP(i, j));
  f.record(b);
}

void write_reals(RecordOut& f, const f32* v, i32 n) {
  ByteBuffer& b = work->record;
  b.clear();
  b.items(v, n);
  f.record(b);
}

}  // namespace rca

void RCAHQ() {
  using namespace rca;
  // RCA reads the extra row IC+1 and column JC+1 of every map as 0.
  RCAMAP.fill(0.0f);
  if (LINKFIRST != 0) first_call();

  const f32 tmid = tavgmid();
  {
    TextOut log;
    log.open_or_stop(out_path("KOVARCA.LOG"), FileMode::Append);
    log.write(Fmt(kMidTimeLine) << tmid);
    log.close();
  }
  linkage::append_inflows(tavgend());
  linkage::append_internal_flows(tmid, IRCAASC == 1, linkage::TimeLine::PeriodMiddle);
  write_kovahyd(tmid);
  write_hydrology(tmid);
  LINKFIRST = 0;
}

}  // namespace kova
