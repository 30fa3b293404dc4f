// Cards C66A to C70 of KOVA.INP: relaxation of the concentration toward a target at
// chosen cells, the drifter switch and its table, the origin and spacing of the cell
// centres, and the dump-file window.
#include <string>

#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// A location nudged toward a series (target kind 0) takes, in each of the seven columns of
// a transported constituent, series 0 or below (none) or one of the concentration series
// of that constituent.
void check_target_series(const Card& card, i32 m) {
  const i32 ncon = 4 + NTOX + NSED + NSND;
  for (i32 nc = 1; nc <= 7 && nc <= ncon; ++nc) {
    const i32 ns = CONCMAPSW(m, nc);
    const i32 group = constituent_group(nc);
    if (ns <= 0 || ISTRAN(group) <= 0) continue;
    card.check_series_number(m, "COLUMN " + std::to_string(nc) + " TARGET", ns, CSERCOUNT(nc),
                             concentration_series_file(group));
  }
}

}  // namespace

void read_cards_c66a_c70(InputFile& in) {
  {
    Card card(in, "66A");
    CardRow r = card.row();
    r >> CONCOPT66A >> CONCC66A2;
    for (int k = 1; k <= 7; ++k) r >> IC6EXTRA(k);
    r.done();
    card.check_count("CONCOPT66A", CONCOPT66A, NC66ADIM);
  }
  if (CONCOPT66A > 0) {
    // The one table card whose echo header stands once, before its rows.
    Card card(in, "66B");
    card.rows_on(RowLines::One);
    echo_card_header(card);
    for (i32 m = 1; m <= CONCOPT66A; ++m) {
      CardRow r = card.row();
      r >> CONCLOC_L(m) >> CONCLOC_I(m) >> CONCMAPI(m) >> CONCLOC_V(m) >> CONCMAPK(m);
      for (int k = 1; k <= 7; ++k) r >> CONCMAPSW(m, k);
      r.echo_values_only();
      r.check();
      if (CONCLOC_L(m) == 0) check_target_series(card, m);
    }
  }
  {
    Card card(in, "67");
    CardRow r = card.row();
    r >> ISDRIFT >> DRIFTERV2 >> DRIFTERV3 >> DRIFTERV4 >> DRIFTOPT5 >> DRIFTOPT6 >> DRIFTOPT7 >>
        DRIFTERV8 >> DRIFTERV9 >> DRIFTERV10 >> DRIFTOPT11;
    r.done();
    card.check_count("DRIFTERV2", DRIFTERV2, NC67DIM);
  }
  if (DRIFTERV2 > 0) {
    Card card(in, "68");
    card.rows_on(RowLines::One);
    for (i32 m = 1; m <= DRIFTERV2; ++m) {
      CardRow r = card.row();
      r >> C68VAL1(m) >> C68VAL2(m) >> C68VAL3(m);
      r.done();
    }
  }
  {
    Card card(in, "69");
    CardRow r = card.row();
    r >> C69PAR1 >> C69PAR2 >> C69PAR3 >> C69PAR4 >> C69PAR5 >> C69PAR6;
    r.done();
  }
  {
    Card card(in, "70");
    CardRow r = card.row();
    r >> DUMPSW >> DUMPOPT2 >> C70V3 >> HDMTC70V4 >> HDMTC70V5 >> DUMPOPT6 >> DUMPOPT7 >>
        DUMPOPT8 >> DUMPOPT9 >> DUMPOPT10;
    r.done();
    DUMPOPT = 1;
    HDMTV3 = 1;
  }
}

}  // namespace kova
