// Cards C36 to C38 of the control file: the options of the sediment and bed models
// (bed start, erosion model, bed layers, roughness, bank erosion, armouring, bed load,
// sediment step, consolidation) and the void ratios derived from the bed porosity.
#include <cmath>
#include <string>

#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {

void read_cards_c36_c38(InputFile& in) {
  if (NSED < 1 && NSND < 1) return;
  const bool sediment = ISTRAN(GRP_SED) > 0 || ISTRAN(GRP_SND) > 0;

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
    // The armour start-up divides by the active-layer thickness.
    if (ISNDAL == 2 && IALSTUP > 0 && ACTLAYERTHK <= 0.0f)
      c36b.stop_at(6, "ACTIVE-LAYER THICKNESS (VALUE 6) =" + list_text(ACTLAYERTHK) +
                          " MUST BE POSITIVE WITH ARMOURING 2 AND THE ARMOUR START-UP ON");
  }
  {
    Card c37(in, "37");
    CardRow r = c37.row();
    r >> NSEDSTEP >> IBEDCONSOL >> IBEDMORPH >> C37PAR4 >> C37PAR5 >> C37PAR6 >> C37PAR7;
    r >> C37PAR8 >> EVOIDFINAL >> CONSOLRATE;
    r.done();
    // The sand-bed void ratio n / (1 - n) needs a porosity below 1.
    if (!(C37PAR5 >= 0.0f && C37PAR5 < 1.0f))
      c37.stop_at(5, "BED POROSITY (VALUE 5) =" + list_text(C37PAR5) + " MUST LIE IN 0 <= N < 1");
    c37.check_count("NSED + NSND", NSED + NSND, SEDCLASSP2.extent(1));
    // A layered bed splits a layer grown beyond this thickness: at 0 or below it merges and
    // splits its layers at every sediment step.
    if (sediment && KB > 1 && !SEDZLJON && !(C37PAR4 > 0.0f))
      c37.stop_at(4, "BED-LAYER SPLIT THICKNESS (VALUE 4) =" + list_text(C37PAR4) +
                         " MUST BE POSITIVE WITH KB = " + std::to_string(KB) + " BED LAYERS");
    // The two-time-level loop runs the sediment step every NSEDSTEP-th transport step.
    if (NSEDSTEP <= 0 && TIMELOOPOPT >= 1 && (ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1))
      c37.stop_at(1, "NSEDSTEP (VALUE 1) = " + std::to_string(NSEDSTEP) +
                         " MUST BE AT LEAST 1: THE SEDIMENT STEP WOULD NEVER RUN");
    // A bed of the bed class files without consolidation is built from their masses; the
    // thicknesses-and-fractions form reads thicknesses only a consolidating bed is given.
    if (sediment && IBEDCONSOL == 0 && BEDICOPT >= 2 && BEDINITOPT2 != 0)
      c37.stop_at(2, "CARD C36 VALUE 2 = " + std::to_string(BEDINITOPT2) + " WITH C36 VALUE 1 = " +
                         std::to_string(BEDICOPT) + " AND CONSOLIDATION (VALUE 2) 0: " +
                         (BEDINITOPT2 == 1 ? "NO LAYER THICKNESSES ARE READ, THE BED WOULD BE EMPTY"
                                           : "IT MUST BE 0, NO LAYERS WOULD BE BUILT"));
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
  if (!sediment) return;
  // The exponential laws of finite strain divide by their void-ratio scales.
  if (IBEDCONSOL >= 2 && IBEDCONSOL <= 97) {
    if (BEDCONSP1 > 0.0f && BEDCONSP3 <= 0.0f)
      c38.stop_at(4, "STRESS LAW: VOID-RATIO SCALE (VALUE 4) =" + list_text(BEDCONSP3) +
                         " MUST BE POSITIVE WITH A REFERENCE STRESS (VALUE 2) ABOVE 0");
    if (BEDCONSP4 > 0.0f && BEDCONSP6 == 0.0f)
      c38.stop_at(7,
                  "CONDUCTIVITY LAW: VOID-RATIO SCALE (VALUE 7) = 0 WITH A REFERENCE CONDUCTIVITY "
                  "(VALUE 5) ABOVE 0");
  }
  // The power law of option 99 gives porosities P1 * share^P2 + P3 for cohesive shares 0..1;
  // it is monotone in the share, so its two ends bound it.
  if (IBEDCONSOL == 99) {
    for (const f32 share : {0.0f, 1.0f}) {
      const f32 n = BEDCONSP1 * std::pow(share, BEDCONSP2) + BEDCONSP3;
      if (!(n >= 0.0f && n < 1.0f))
        c38.stop_at(2, "POROSITY LAW OF CONSOLIDATION 99 GIVES" + list_text(n) +
                           " FOR A COHESIVE SHARE" + list_text(share) +
                           ": IT MUST LIE IN 0 <= N < 1");
    }
  }
}

}  // namespace kova
