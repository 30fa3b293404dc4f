// Cards C43 to C45D of the control file: the toxic contaminants, their initial values
// and losses, partitioning to every sediment class and to organic carbon, and the
// organic-carbon fractions per class. With the multi-class bed model on, the cards are
// sought but their rows are not read.
#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// C45C and C45D: one echo header per card, and each row's values echoed after the row
// has read well.
void read_carbon_fractions(InputFile& in, const char* id, FArray<f32, 2>& frac) {
  Card card(in, id);
  card.rows_on(RowLines::Whole);
  echo_card_header(card);
  if (SEDZLJON) return;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    CardRow r = card.row();
    r.skip_int();
    for (i32 n = 1; n <= NSED + NSND; ++n) r >> frac(n, nt);
    r.check();
    r.echo_values_only();
  }
}

// The starting values and the two loss rates of a toxic cannot be negative: a negative rate
// k makes the step's decay factor 1 / (1 + dt k) a growth, and infinite at dt k = -1.
void check_toxic_amounts(const Card& c43, i32 nt) {
  const struct {
    int k;
    f32 v;
    const char* what;
  } values[] = {{4, TOXPAR3(nt), "INITIAL CONCENTRATION (VALUE 4)"},
                {5, TOXBIDEF(nt), "INITIAL BED VALUE (VALUE 5)"},
                {6, TOXCARDA(nt), "WATER-COLUMN LOSS RATE (VALUE 6)"},
                {8, TOXCARDB(nt), "BED LOSS RATE (VALUE 8)"}};
  for (const auto& x : values)
    if (!(x.v >= 0.0f))
      c43.stop_at(x.k, "ROW " + std::to_string(nt) + ": " + x.what + " =" + list_text(x.v) +
                           " IS NEGATIVE");
}

}  // namespace

void read_cards_c43_c45d(InputFile& in) {
  if (NTOX <= 0) return;
  const bool rows = !SEDZLJON;
  const i32 nclass = NSED + NSND;

  Card c43(in, "43");
  c43.rows_on(RowLines::One);
  c43.check_count("NTOX", NTOX, TOXPAR3.extent(1));
  for (i32 nt = 1; rows && nt <= NTOX; ++nt) {
    CardRow r = c43.row();
    r.skip_int() >> TOXC43V1(nt) >> TOXC43V2(nt) >> TOXPAR3(nt) >> TOXBIDEF(nt);
    r >> TOXCARDA(nt) >> TOXC43V7(nt) >> TOXCARDB(nt) >> TOXC43V9(nt);
    r.done();
    if (ISTRAN(GRP_TOX) > 0) check_toxic_amounts(c43, nt);
  }

  Card c44(in, "44");
  c44.rows_on(RowLines::One);
  for (i32 nt = 1; rows && nt <= NTOX; ++nt) {
    CardRow r = c44.row();
    r.skip_int() >> TOXC44OPT(nt) >> TOXC44V3(nt) >> TOXC44V4(nt) >> TOXC44V5(nt);
    r >> TOXC44V6(nt) >> TOXBPAR3(nt) >> TOXBPAR2(nt) >> TOXCARDC(nt) >> TOXBPAR1(nt);
    r.done();
    PMIXTOX(nt) = TOXCARDC(nt) < 0.0f ? 1 : 0;
    TOXC44I(nt) = 0;
    if (TOXBPAR2(nt) < 0.0f) {
      TOXBPAR2(nt) = -TOXBPAR2(nt);
      TOXC44I(nt) = 1;
    }
  }

  // Toxic by toxic, the cohesive classes first.
  Card c45(in, "45");
  c45.rows_on(RowLines::One);
  c45.check_count("NSED + NSND", nclass, TOXKPWC.extent(1));
  for (i32 nt = 1; rows && nt <= NTOX; ++nt) {
    for (i32 n = 1; n <= nclass; ++n) {
      CardRow r = c45.row();
      r.skip_int().skip_int() >> TOXSEDOPT(n, nt) >> TOXKPWC(n, nt) >> TOXPARTCOEF(n, nt);
      r >> TOXSEDOPTB(n, nt) >> TOXKPBED(n, nt) >> TOXPARTCOEFB(n, nt);
      r.done();
    }
  }

  Card c45a(in, "45A");
  if (rows) {
    CardRow r = c45a.row();
    r >> DOCWOPT >> POCWOPT >> DOCBOPT >> POCBOPT >> TOXOPT5 >> TOXOPT6 >> TOXOPT7 >> TOXOPT8;
    r.done();
  }

  // Dissolved (k = 1) and particulate (k = 2) organic carbon.
  Card c45b(in, "45B");
  c45b.rows_on(RowLines::One);
  for (i32 nt = 1; rows && nt <= NTOX; ++nt) {
    for (i32 k = 1; k <= 2; ++k) {
      CardRow r = c45b.row();
      r.skip_int().skip_int() >> TOXSEDPAR(k, nt) >> TOXOCPARW(k, nt) >> TOXPARTPAR(k, nt);
      r >> TOXSEDPARB(k, nt) >> TOXOCPARB(k, nt) >> TOXPARTPARB(k, nt);
      r.done();
    }
  }

  // A toxic partitioned to organic carbon takes the particulate-carbon coefficient for
  // every class, whatever C45 held.
  read_carbon_fractions(in, "45C", TOXPARTA);
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    if (TOXC44OPT(nt) < 2) continue;
    for (i32 n = 1; n <= nclass; ++n) {
      TOXSEDOPT(n, nt) = 0;
      TOXKPWC(n, nt) = TOXOCPARW(2, nt);
      TOXPARTCOEF(n, nt) = 0.0f;
    }
  }
  read_carbon_fractions(in, "45D", TOXPARTB);
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    if (TOXC44OPT(nt) < 2) continue;
    for (i32 n = 1; n <= nclass; ++n) {
      TOXSEDOPTB(n, nt) = 0;
      TOXKPBED(n, nt) = TOXOCPARB(2, nt);
      TOXPARTCOEFB(n, nt) = 0.0f;
    }
  }
}

}  // namespace kova
