// Cards C27 to C29 of the control file: the jet/plume sources with their geometry,
// plume-model controls and withdrawal cell, and their flows and series. A type-2
// source draws its flow from the withdrawal cell, so its constant flow is held apart.
#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {

void read_cards_c27_c29(InputFile& in) {
  if (NQJPIJ <= 0) return;

  Card c27(in, "27");
  c27.rows_on(RowLines::One);
  c27.check_count("NQJPIJ", NQJPIJ, JP_I.extent(1));
  for (i32 njp = 1; njp <= NQJPIJ; ++njp) {
    CardRow r = c27.row();
    r.skip_int() >> JP_I(njp) >> JP_J(njp) >> JETA3(njp) >> JETA4(njp) >> JETA5(njp);
    r >> JETREAL7(njp) >> JETREAL8(njp) >> JETPAR(njp) >> JETCARDC(njp) >> JETPAR10(njp);
    r >> JETA11(njp) >> JETA12(njp) >> JETA13(njp);
    r.done();
  }

  Card c28(in, "28");
  c28.rows_on(RowLines::One);
  for (i32 njp = 1; njp <= NQJPIJ; ++njp) {
    CardRow r = c28.row();
    r.skip_int() >> JETB1(njp) >> JETB2(njp) >> JPPARI3(njp) >> JPPARI4(njp) >> JETB5(njp);
    r >> JPPARI6(njp) >> JETB7(njp) >> JPPARI8(njp) >> JPPARI9(njp) >> JETB10(njp);
    r >> JETB11(njp);
    r.done();
  }

  Card c29(in, "29");
  c29.rows_on(RowLines::One);
  c29.check_count("4 + NTOX + NSED + NSND", 4 + NTOX + NSED + NSND, JETCSER.ubound(2));
  i32 toxser = 0, sedser = 0, sndser = 0;
  for (i32 njp = 1; njp <= NQJPIJ; ++njp) {
    CardRow r = c29.row();
    r.skip_int() >> JETCARDB(njp) >> JETC2(njp) >> JETC3(njp);
    for (i32 m = 1; m <= 4; ++m) r >> JETCSER(njp, m);
    r >> toxser >> sedser >> sndser;
    r.echo();
    JETCAUX(njp) = 1;
    r.check();
    for (i32 m = 1; m <= NTOX; ++m) JETCSER(njp, TOXCONIDX(m)) = toxser;
    for (i32 m = 1; m <= NSED; ++m) JETCSER(njp, SEDCONIDX(m)) = sedser;
    for (i32 m = 1; m <= NSND; ++m) JETCSER(njp, SNDCONIDX(m)) = sndser;
    if (JP_I(njp) == 2) {
      JETCARDA(njp) = JETCARDB(njp);
      JETCARDB(njp) = 0.0f;
    } else {
      JETCARDA(njp) = 0.0f;
    }
  }
  // The plume model is rerun on the first source's interval for all of them.
  for (i32 njp = 2; njp <= NQJPIJ; ++njp) JETB5(njp) = JETB5(1);
}

}  // namespace kova
