// Cards C30 to C35 of the control file: the discharge concentrations of the jet/plume
// sources (per layer for a type-1 source, per source otherwise), the hydraulic
// structures, and the withdrawal/return pairs with their concentration rises.
#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// One row of concentrations per jet source for positions first..last: a type-1 source
// discharges into its layers, any other through the plume model.
void read_jet_concentrations(InputFile& in, const char* id, i32 first, i32 last) {
  Card card(in, id);
  card.rows_on(RowLines::Whole);
  card.check_count("4 + NTOX + NSED + NSND", last, JETCONC.ubound(2));
  for (i32 njp = 1; njp <= NQJPIJ; ++njp) {
    CardRow r = card.row();
    for (i32 m = first; m <= last; ++m) r >> CONCROW(m);
    r.done();
    const bool layered = JP_I(njp) == 1;
    for (i32 m = first; m <= last; ++m) {
      for (i32 k = 1; k <= KC; ++k) JETCONCK(k, njp, m) = layered ? CONCROW(m) : 0.0f;
      JETCONC(njp, m) = layered ? 0.0f : CONCROW(m);
    }
  }
}

}  // namespace

void read_cards_c30_c35(InputFile& in) {
  const i32 ncon = 4 + NTOX + NSED + NSND;
  if (NQJPIJ > 0) {
    read_jet_concentrations(in, "30", 1, 4 + NTOX);
    read_jet_concentrations(in, "31", 5 + NTOX, ncon);
  }

  if (NSTRUCT > 0) {
    Card c32(in, "32");
    c32.rows_on(RowLines::One);
    c32.check_count("NSTRUCT", NSTRUCT, STRUCT_IU.extent(1));
    for (i32 ns = 1; ns <= NSTRUCT; ++ns) {
      CardRow r = c32.row();
      r >> STRUCT_IU(ns) >> STRV1(ns) >> STRUCT_ID(ns) >> STRV3(ns) >> STRV4(ns) >> STRV5(ns);
      r >> STRV6(ns) >> STRINT8(ns) >> STRINT9(ns) >> STRREAL10(ns) >> STRREAL11(ns);
      r.done();
      for (i32 k = 1; k <= KC; ++k) {
        QCTLCARD(k, ns) = 0.0f;
        QCTLLK(k, ns) = 0.0f;
      }
    }
  }

  if (NWRCELL > 0) {
    Card c33(in, "33");
    c33.rows_on(RowLines::One);
    c33.check_count("NWRCELL", NWRCELL, WR_IU.extent(1));
    for (i32 nwr = 1; nwr <= NWRCELL; ++nwr) {
      CardRow r = c33.row();
      r >> WR_IU(nwr) >> WRIUP(nwr) >> WRJUP(nwr) >> WR_ID(nwr) >> WRIDN(nwr) >> WRJDN(nwr);
      r >> WRCARD(nwr) >> WRSERID(nwr) >> WRINT8(nwr) >> WRINT9(nwr) >> WRREAL10(nwr);
      r >> WRREAL11(nwr) >> WRREAL12(nwr);
      r.done();
      // The jet momentum of a face divides by the width factor of its side.
      if ((WRINT8(nwr) > 0 && WRREAL10(nwr) == 0.0f) || (WRINT9(nwr) > 0 && WRREAL11(nwr) == 0.0f))
        c33.stop_at(
            9, "ROW " + std::to_string(nwr) + ": A JET FACE CODE ABOVE 0 (VALUES 9 AND 10: " +
                   std::to_string(WRINT8(nwr)) + " " + std::to_string(WRINT9(nwr)) +
                   ") NEEDS A WIDTH FACTOR NOT 0 (VALUES 11 AND 12:" + list_text(WRREAL10(nwr)) +
                   list_text(WRREAL11(nwr)) + ")");
    }
    Card c34(in, "34");
    c34.rows_on(RowLines::Whole);
    c34.check_count("4 + NTOX + NSED + NSND", ncon, WRCONCADD.ubound(2));
    for (i32 nwr = 1; nwr <= NWRCELL; ++nwr) {
      CardRow r = c34.row();
      for (i32 m = 1; m <= 4 + NTOX; ++m) r >> WRCONCADD(nwr, m);
      r.done();
    }
    Card c35(in, "35");
    c35.rows_on(RowLines::Whole);
    for (i32 nwr = 1; nwr <= NWRCELL; ++nwr) {
      CardRow r = c35.row();
      for (i32 m = 5 + NTOX; m <= ncon; ++m) r >> WRCONCADD(nwr, m);
      r.done();
    }
  }
}

}  // namespace kova
