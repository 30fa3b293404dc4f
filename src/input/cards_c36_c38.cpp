// Cards C36 to C38 of the control file: the options of the sediment and bed models
// (bed start, erosion model, bed layers, roughness, bank erosion, armouring, bed load,
// sediment step, consolidation) and the void ratios derived from the bed porosity.
#include <string>

#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {

void read_cards_c36_c38(InputFile& in) {
  if (NSED < 1 && NSND < 1) return;

  {
    Card c36(in, "36");
    CardRow r = c36.row();
    r >> BEDICOPT >> BEDINITOPT2 >> SEDZLJOPT >> WAVEBLOPT >> C36OPT5 >> ICOHSET >> SNDOPT7;
    r >> KB >> SEDTOXDIAG;
    r.done();
    c36.check_count("KB", KB, KBDIM - 1);
  }
  {
    Card c36a(in, "36A");
    CardRow r = c36a.row();
    r >> SEDROUGHOPT >> ISEDOPT36A2 >> SEDSTEPOPT >> SEDROUGHPAR >> SEDC36A5 >> IBANKERO;
    r.done();
  }
  {
    // The bed-load formula is read but not shown in the echo.
    Card c36b(in, "36B");
    CardRow r = c36b.row();
    r >> C36BOPT1 >> ISNDAL >> SSEDOPT3 >> IALSTUP;
    r.unechoed(BEDLDFORM);
    r >> ACTLAYERTHK >> BEDLOADPAR1 >> BEDLOADPAR2;
    r.done();
  }
  {
    Card c37(in, "37");
    CardRow r = c37.row();
    r >> NSEDSTEP >> IBEDCONSOL >> IBEDMORPH >> C37PAR4 >> C37PAR5 >> C37PAR6 >> C37PAR7;
    r >> C37PAR8 >> EVOIDFINAL >> CONSOLRATE;
    r.done();
    // The sand-bed void ratio n / (1 - n) needs a porosity below 1.
    if (!(C37PAR5 >= 0.0f && C37PAR5 < 1.0f))
      c37.stop("BED POROSITY (VALUE 5) =" + list_text(C37PAR5) + " MUST LIE IN 0 <= N < 1");
    c37.check_count("NSED + NSND", NSED + NSND, SEDCLASSP2.extent(1));
    // The two-time-level loop runs the sediment step every NSEDSTEP-th transport step.
    if (NSEDSTEP <= 0 && TIMELOOPOPT >= 1 && (ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1))
      c37.stop("NSEDSTEP (VALUE 1) = " + std::to_string(NSEDSTEP) +
               " MUST BE AT LEAST 1: THE SEDIMENT STEP WOULD NEVER RUN");
  }
  SEDSTEPCNT = 0;
  if (IBEDCONSOL == 0) EVOIDFINAL = C37PAR8;
  BEDSCAL3C = C37PAR5 / (1.0f - C37PAR5);
  for (i32 n = 1; n <= NSED; ++n) SEDCLASSP2(n) = C37PAR8;
  for (i32 ns = 1; ns <= NSND; ++ns) SEDCLASSP2(NSED + ns) = BEDSCAL3C;

  Card c38(in, "38");
  CardRow r = c38.row();
  r >> ICONSOLFN >> BEDCONSP1 >> BEDCONSP2 >> BEDCONSP3 >> BEDCONSP4 >> BEDCONSP5 >> BEDCONSP6;
  r.done();
}

}  // namespace kova
