// The surface-elevation bookkeeping of the RCA hydrodynamic file: the elevation at the start
// of the period (SELS) and its change over the period (DSEL), both in m relative to the initial
// depth. The change is the period's volume budget of the same period-mean flows the files
// deliver (faces, channel links, rain, evaporation, infiltration, sources, structures and
// withdrawal/return pairs) over the cell's area, so RCA's water balance closes. The tracked
// depth lives in RCADEPTH, which no other part of the model writes.
#include "common/common.hpp"
#include "output/linkage/intflow.hpp"
#include "output/linkage/rcahq_parts.hpp"
#include "state/state.hpp"

namespace kova::rca {
namespace {

// Adds v at the grid position (i, j).
void add_at(i32 i, i32 j, f32 v) { RCAMAP(i, j) = RCAMAP(i, j) + v; }

// The DSEL map: the change of each switched cell's elevation over the period [m].
void elevation_change() {
  const f32 p = tavglen();
  map_background(0.0f);
  for (i32 l = 2; l <= LA; ++l)
    map_store(l, CELLSWITCH(l) * p * CELLAREAINV(l) *
                     ((((SCRL4(l) - SCRL3(l)) + RAINLPF(l)) - EVPSLPF(l)) - RINFLPF(l)));

  // A source's inflow, then its internal-flow row (its outflow part, zero or negative).
  for (i32 n = 1; n <= NQSIJ; ++n) {
    const i32 i = QSIJ_I(n), j = QSI(n);
    const i32 l = LIJ(i, j);
    add_at(i, j, CELLSWITCH(l) * p * CELLAREAINV(l) * QINFLOW(n));
  }
  for (i32 n = 1; n <= NQSIJ; ++n) {
    const i32 i = QSIJ_I(n), j = QSI(n);
    const i32 l = LIJ(i, j);
    for (i32 k = 1; k <= KC; ++k) add_at(i, j, p * CELLSWITCH(l) * CELLAREAINV(l) * QINTFL(n, k));
  }
  // A structure moves water from its upstream cell to its downstream cell, or out of the grid.
  for (i32 ns = 1; ns <= NSTRUCT; ++ns) {
    const i32 nf = NQSIJ + ns;
    const i32 iu = STRUCT_IU(ns), ju = STRV1(ns);
    const i32 lu = LIJ(iu, ju);
    const bool downstream = STRUCT_ID(ns) > 0;
    const i32 id = STRUCT_ID(ns), jd = STRV3(ns);
    const i32 ld = downstream ? LIJ(id, jd) : 0;
    for (i32 k = 1; k <= KC; ++k) {
      add_at(iu, ju, -(p * CELLSWITCH(lu) * CELLAREAINV(lu) * QINTFL(nf, k)));
      if (downstream) add_at(id, jd, p * CELLSWITCH(ld) * CELLAREAINV(ld) * QINTFL(nf, k));
    }
  }
  // A pair's row holds its flow in the withdrawal layer only. The return cell receives the
  // whole row, whatever its return layer, so the water withdrawn is never lost.
  for (i32 nw = 1; nw <= NWRCELL; ++nw) {
    const i32 nf = NQSIJ + NSTRUCT + nw;
    const i32 ku = WRJUP(nw);
    if (ku < 1 || ku > KC) continue;
    const i32 iu = WR_IU(nw), ju = WRIUP(nw);
    const i32 lu = LIJ(iu, ju);
    add_at(iu, ju, -(CELLSWITCH(lu) * p * CELLAREAINV(lu) * QINTFL(nf, ku)));
    const i32 id = WR_ID(nw), jd = WRIDN(nw);
    const i32 ld = LIJ(id, jd);
    f32 row = 0.0f;
    for (i32 k = 1; k <= KC; ++k) row = row + QINTFL(nf, k);
    add_at(id, jd, CELLSWITCH(ld) * p * CELLAREAINV(ld) * row);
  }
}

}  // namespace

void write_elevations(RecordOut& f, TextOut* twin) {
  map_background(0.0f);
  for (i32 l = 2; l <= LA; ++l) {
    SCRL1(l) = RCADEPTH(l) - HCELLINIT(l);
    map_store(l, SCRL1(l));
  }
  write_map(f);
  if (twin)
    cell_block(*twin, "(' L,I(ROW),J(COL),SURFELV START AVG INTERVAL',/)", 1,
               [](i32 l, i32) { return SCRL1(l); });

  elevation_change();
  // A switched cell advances by the budget; the others take the model depth.
  for (i32 l = 2; l <= LA; ++l) {
    const f32 s = CELLSWITCH(l);
    RCADEPTH(l) = (1.0f - s) * HP(l) + (RCADEPTH(l) + map_value(l)) * s;
    SCRL2(l) = RCADEPTH(l) - HCELLINIT(l);
  }
  write_map(f);
  if (twin) {
    cell_block(*twin, "(' L,I(ROW),J(COL),DEL SURFELV OVER INTERVAL',/)", 1,
               [](i32 l, i32) { return map_value(l); });
    // Four values under a header that names three: SELS, the new tracked depth, DSEL, SELE.
    cell_block(*twin, "(' L,I(ROW),J(COL),SELS(I,J),SELE(I,J),DSEL(I,J) ',/)", 4, [](i32 l, i32 k) {
      switch (k) {
        case 1:
          return SCRL1(l);
        case 2:
          return RCADEPTH(l);
        case 3:
          return map_value(l);
        default:
          return SCRL2(l);
      }
    });
  }
}

}  // namespace kova::rca
