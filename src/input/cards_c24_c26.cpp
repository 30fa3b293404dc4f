// Cards C24 to C26 of the control file: the volume source/sink cells with their
// constant flow spread over the layers, flow factors and series, and the constant
// inflow concentrations of every constituent. Read only when C23 counts sources.
#include <string>

#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Highest constituent position of the class groups: salinity, temperature, dye and
// larvae, then the toxic, cohesive and non-cohesive classes.
i32 last_constituent() { return 4 + NTOX + NSED + NSND; }

}  // namespace

void read_cards_c24_c26(InputFile& in) {
  if (NQSIJ <= 0) return;

  Card c24(in, "24");
  c24.rows_on(RowLines::One);
  c24.check_count("NQSIJ", NQSIJ, QSIJ_I.extent(1));
  c24.check_count("4 + NTOX + NSED + NSND", last_constituent(), QSCSER.ubound(2));
  // Work values of the row: the constant flow and the group series numbers, kept from
  // row to row like the variables they stand for.
  f32 qconst = 0.0f;
  i32 toxser = 0, sedser = 0, sndser = 0;
  for (i32 n = 1; n <= NQSIJ; ++n) {
    CardRow r = c24.row();
    r >> QSIJ_I(n) >> QSI(n) >> qconst >> QSJ(n) >> QSINT5(n) >> QSV4(n);
    for (i32 m = 1; m <= 4; ++m) r >> QSCSER(n, m);
    r >> toxser >> sedser >> sndser >> QSIJFRAC(n);
    r.done();
    for (i32 k = 1; k <= KC; ++k) QSIJBAL(k, n) = qconst * LAYERFRAC(k);
    for (i32 m = 1; m <= NTOX; ++m) QSCSER(n, TOXCONIDX(m)) = toxser;
    for (i32 m = 1; m <= NSED; ++m) QSCSER(n, SEDCONIDX(m)) = sedser;
    for (i32 m = 1; m <= NSND; ++m) QSCSER(n, SNDCONIDX(m)) = sndser;
  }

  // Every layer of a source takes the same inflow concentration.
  Card c25(in, "25");
  c25.rows_on(RowLines::Whole);
  for (i32 n = 1; n <= NQSIJ; ++n) {
    CardRow r = c25.row();
    for (i32 m = 1; m <= 4 + NTOX; ++m) r >> CONCROW(m);
    r.done();
    for (i32 m = 1; m <= 4 + NTOX; ++m)
      for (i32 k = 1; k <= KC; ++k) QSCONC(k, n, m) = CONCROW(m);
  }

  // Without sediment classes each row is an empty record that still takes a line.
  Card c26(in, "26");
  c26.rows_on(RowLines::Whole);
  for (i32 n = 1; n <= NQSIJ; ++n) {
    CardRow r = c26.row();
    for (i32 m = 5 + NTOX; m <= last_constituent(); ++m) r >> CONCROW(m);
    r.done();
    for (i32 m = 5 + NTOX; m <= last_constituent(); ++m)
      for (i32 k = 1; k <= KC; ++k) QSCONC(k, n, m) = CONCROW(m);
  }
}

}  // namespace kova
