// Cards C22 and C23 of KOVA.INP: the numbers of toxic, cohesive and non-cohesive classes
// with the position of every class among the transported constituents, the concentration
// series counts spread to the classes, and the counts of sources, jets, flow series,
// structures and withdrawal/return pairs that the later cards and files follow.
#include <string>
#include <utility>

#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

void card_c22(InputFile& in) {
  Card card(in, "22");
  CardRow r = card.row();
  r >> NTOX >> NSED >> NSND >> CSERCOUNT(1) >> CSERCOUNT(2) >> CSERCOUNT(3) >> CSERCOUNT(4) >>
      NTOXSER >> NSEDSER >> NSNDSER >> BUDGETSWITCH;
  r.done();
  // Negative counts would shift the class positions onto each other.
  const std::pair<const char*, i32> counts[] = {{"NTOX", NTOX}, {"NSED", NSED}, {"NSND", NSND}};
  for (int k = 1; k <= 3; ++k) {
    const auto [name, n] = counts[k - 1];
    if (n < 0) card.stop_at(k, std::string(name) + " = " + std::to_string(n) + " IS NEGATIVE");
  }
  // The class tables were sized by the pre-scan of this card.
  card.check_count("NTOX", NTOX, TOXCONIDX.ubound(1));
  card.check_count("NSED", NSED, SEDCONIDX.ubound(1));
  card.check_count("NSND", NSND, SNDCONIDX.ubound(1));
  card.check_count("4 + NTOX + NSED + NSND", 4 + NTOX + NSED + NSND, CSERCOUNT.ubound(1));
  // The per-class options of the sediment cards hold 20 classes.
  if (NSED + NSND > ICOHERO.ubound())
    card.stop_at(2, "NSED + NSND = " + std::to_string(NSED + NSND) + " EXCEEDS " +
                        std::to_string(ICOHERO.ubound()) +
                        ", THE NUMBER OF SEDIMENT CLASSES THE MODEL HOLDS");
  const char* names[] = {"SALINITY SERIES", "TEMPERATURE SERIES", "DYE SERIES",
                         "SHELLFISH-LARVAE SERIES"};
  for (int nc = 1; nc <= 4; ++nc) card.check_count(names[nc - 1], CSERCOUNT(nc), NCONSERDIM);
  card.check_count("NTOXSER", NTOXSER, NCONSERDIM);
  card.check_count("NSEDSER", NSEDSER, NCONSERDIM);
  card.check_count("NSNDSER", NSNDSER, NCONSERDIM);

  for (int n = 1; n <= NTOX; ++n) TOXCONIDX(n) = 4 + n;
  for (int n = 1; n <= NSED; ++n) SEDCONIDX(n) = 4 + NTOX + n;
  for (int n = 1; n <= NSND; ++n) SNDCONIDX(n) = 4 + NTOX + NSED + n;
  for (int n = 1; n <= NTOX; ++n) CSERCOUNT(TOXCONIDX(n)) = NTOXSER;
  for (int n = 1; n <= NSED; ++n) CSERCOUNT(SEDCONIDX(n)) = NSEDSER;
  for (int n = 1; n <= NSND; ++n) CSERCOUNT(SNDCONIDX(n)) = NSNDSER;
  // The echo keeps the switch as written.
  if (ISTRAN(GRP_SED) == 0 && ISTRAN(GRP_SND) == 0) BUDGETSWITCH = 0;
}

void card_c23(InputFile& in) {
  Card card(in, "23");
  CardRow r = card.row();
  r >> NQSIJ >> NQJPIJ >> NFLOWSER >> NSTRUCT >> NCTLTAB >> NWRCELL >> NWRSER >> QSERDIAG;
  r.done();
  // The source, jet, series, structure and pair tables were sized by the pre-scan.
  card.check_count("NQSIJ", NQSIJ, NQSIJDIM);
  card.check_count("NQJPIJ", NQJPIJ, NJETDIM);
  card.check_count("NFLOWSER", NFLOWSER, NFLOWSERDIM);
  card.check_count("NSTRUCT", NSTRUCT, NSTRUCTDIM);
  card.check_count("NCTLTAB", NCTLTAB, NCTLTABDIM);
  card.check_count("NWRCELL", NWRCELL, NWRCELLDIM);
  card.check_count("NWRSER", NWRSER, NWRSERDIM);
}

}  // namespace

i32 constituent_group(i32 nc) {
  if (nc <= 4) return nc;
  if (nc <= 4 + NTOX) return GRP_TOX;
  if (nc <= 4 + NTOX + NSED) return GRP_SED;
  return GRP_SND;
}

const char* concentration_series_file(i32 group) {
  static constexpr const char* kFiles[] = {"SSER.INP",  "TSER.INP",  "DSER.INP", "SFSER.INP",
                                           "TXSER.INP", "SDSER.INP", "SNSER.INP"};
  return group >= GRP_SAL && group <= GRP_SND ? kFiles[group - GRP_SAL] : "";
}

void read_cards_c22_c23(InputFile& in) {
  card_c22(in);
  card_c23(in);
}

}  // namespace kova
