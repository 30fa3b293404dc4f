// Cards C9 to C13 of KOVA.INP: the grid extents and the cell blocks of the parallel
// loops, the layers and their fractions of the depth, the default cell size with the
// scales and offsets of the grid file, the wet/dry depths, momentum options, and the
// eddy-viscosity and turbulence-closure parameters.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

void card_c9(InputFile& in) {
  Card card(in, "9");
  CardRow r = card.row();
  r >> IC >> JC >> LC >> DXDYOPT >> LXLYOPT >> NDOMAIN >> DOMAINSIZE >> SETBCOPT >> MAPPGOPT >>
      C9V10 >> NSALTSMOOTH >> GRIDC9V12 >> SMOOTHWT;
  r.done();
  // The grid arrays were sized from the pre-scan of this same card.
  card.check_count("IC", IC, ICDIM - 1);
  card.check_count("JC", JC, JCDIM - 1);
  card.check_count("LC", LC, LCDIM - 1);
  MOMFLAG2 = 0;
  // The cells 2 .. LC-1 go to the threads in THREADCOUNT blocks, whatever the card says. A
  // block is a whole number of the cell arrays' padding units, so that each block's share of
  // every layer starts a cache line of its own (the last block takes what is left).
  NDOMAIN = THREADCOUNT;
  DOMAINSIZE = static_cast<i32>(static_cast<f32>(LC - 2) / static_cast<f32>(THREADCOUNT)) + 1;
  DOMAINSIZE = static_cast<i32>((DOMAINSIZE + kPadElements - 1) / kPadElements * kPadElements);
  if (std::abs(KC) >= 2) BSTRESSOPT = 0;
}

void card_c9a(InputFile& in) {
  Card card(in, "9A");
  CardRow r = card.row();
  r >> KC >> C9AV2 >> IC9A3 >> C9AVAL4 >> C9AVAL5 >> IC9A6;
  r.done();
  if (KC < 0) {
    KC = -KC;
    MOMFLAG2 = 1;
  }
  card.check_count("KC", KC, KCDIM - 1);
}

// One row per layer, bottom first; the row's place, not its first value, is the layer.
void card_c10(InputFile& in) {
  Card card(in, "10");
  card.rows_on(RowLines::One);
  f64 sum = 0.0;
  for (int k = 1; k <= KC; ++k) {
    CardRow r = card.row();
    r.skip_int() >> LAYERFRAC(k);
    r.done();
    // Start-up divides by every fraction.
    if (!(LAYERFRAC(k) > 0.0f))
      card.stop_at(2, "LAYER FRACTION OF ROW " + std::to_string(k) +
                          " IS NOT POSITIVE:" + list_text(LAYERFRAC(k)));
    sum += LAYERFRAC(k);
  }
  // Layer depths that do not add up to the water depth are no column at all; a small
  // deviation (rounding of the written fractions) is only noted.
  if (KC >= 1 && std::fabs(sum - 1.0) > 0.01)
    card.stop("THE LAYER FRACTIONS SUM TO" + list_text(static_cast<f32>(sum)) +
              ", MORE THAN 1 % OFF 1: THE LAYERS WOULD NOT ADD UP TO THE WATER DEPTH");
  if (KC >= 1 && std::fabs(sum - 1.0) > 1e-4)
    log_warning(" WARNING: THE LAYER FRACTIONS OF CARD C10 SUM TO" +
                    list_text(static_cast<f32>(sum)) + ", NOT 1",
                true);
}

void card_c11(InputFile& in) {
  Card card(in, "11");
  CardRow r = card.row();
  r >> CELLDX0 >> CELLDY0 >> DXYSCALE >> MODDXDYSW >> INITC11V3 >> ROUGHSCALE >> HMINDEPTH >>
      DEPTHOFFSET >> DEPTHSCALE >> HDRYMIN >> HWETMIN >> BELVOFFSET >> BELVSCALE;
  r.done();
}

void card_c11a(InputFile& in) {
  Card card(in, "11A");
  CardRow r = card.row();
  r >> C11AV1 >> C11APAR2 >> C11APAR3 >> C11APAR4 >> C11AV5 >> C11AV6 >> C11AV7 >> C11APAR8 >>
      C11APAR9;
  r.done();
  if (C11AV1 > 0) MOMFLAG2 = C11AV1;
}

void card_c11b(InputFile& in) {
  Card card(in, "11B");
  CardRow r = card.row();
  r >> CORNEROPT >> C11BV2 >> IC11BV3;
  r.done();
}

void card_c12(InputFile& in) {
  Card card(in, "12");
  CardRow r = card.row();
  r >> HVISC0 >> HVISCCOEF >> VVISC0 >> VDIFF0 >> VVISCMIN >> VDIFFMIN >> TBXYC12V7 >> VVISCWT >>
      WALLRDIV;
  r.done();
  // A negative viscosity makes the horizontal diffusion anti-diffusive, whatever the step, and
  // the drifters' random walk takes its root.
  if (!(HVISC0 >= 0.0f))
    card.stop_at(1, "VALUE 1 (THE HORIZONTAL EDDY VISCOSITY HVISC0) =" + list_text(HVISC0) +
                        " MUST NOT BE NEGATIVE");
  // The side-wall drag of the horizontal diffusion divides by the roughness height.
  if (HDIFFOPT == 2 && !(WALLRDIV > 0.0f))
    card.stop_at(9, "VALUE 9: THE SIDE-WALL ROUGHNESS WALLRDIV =" + list_text(WALLRDIV) +
                        " MUST BE ABOVE 0 WITH THE WALL DRAG OF HDIFFOPT = 2 (CARD C5 VALUE 2)");
  // With layers the interface viscosities are reciprocals of the background viscosity, and the
  // background diffusivity is the least mixing of a column.
  if (KC >= 2 && !(VVISC0 > 0.0f))
    card.stop_at(3, "VALUE 3 (THE BACKGROUND VERTICAL EDDY VISCOSITY) =" + list_text(VVISC0) +
                        " MUST BE ABOVE 0 WITH TWO OR MORE LAYERS");
  if (KC >= 2 && !(VDIFF0 >= 0.0f))
    card.stop_at(4, "VALUE 4 (THE BACKGROUND VERTICAL EDDY DIFFUSIVITY) =" + list_text(VDIFF0) +
                        " MUST NOT BE NEGATIVE WITH TWO OR MORE LAYERS");
  // With layers the drag of the bed's roughness is this weight times its log law, and the rest
  // of the bottom stress that of a smooth wall of the background viscosity: at 0 the roughness
  // of DXDY.INP holds nothing back, which its column gives no sign of.
  if (KC >= 2 && VVISCWT == 0.0f)
    log_warning(" WARNING: CARD C12 VALUE 8 (VVISCWT) = 0 WITH " + std::to_string(KC) +
                " LAYERS: THE BED HAS NO ROUGHNESS DRAG (THE ONLY BOTTOM STRESS IS THAT OF A"
                " SMOOTH WALL OF THE BACKGROUND VISCOSITY, C12 VALUE 3) AND THE TURBULENCE"
                " CLOSURE ADDS NO MIXING; 1 TAKES BOTH WHOLE");
}

void card_c12a(InputFile& in) {
  Card card(in, "12A");
  CardRow r = card.row();
  r >> IGRPOPT(GRP_FLOW) >> AVBOPT2 >> AVBOPT3 >> AVBOPT4 >> QVARRAYOPT >> ITURBOPT2 >> IC12A7 >>
      C12AV8 >> BCWEIGHT;
  r.done();
  // The echo shows the weight as written.
  BCWEIGHT = std::min(1.0f, std::max(0.0f, BCWEIGHT));
  if (IGRPOPT(GRP_FLOW) > 3)
    card.stop_at(
        1, "VALUE 1 (THE TURBULENCE VARIANT) = " + std::to_string(IGRPOPT(GRP_FLOW)) +
               " IS ABOVE 3: THE EDDY VISCOSITY HAS STABILITY CONSTANTS FOR THE VARIANTS 1 TO 3");
}

// The closure divides by q^2, by l/H and by its constant, and floors at these bounds.
void check_card_c13(Card& card) {
  if (KC < 2) return;
  const struct {
    int k;
    const char* what;
    f32 v;
  } positive[] = {{2, "VALUE 2 (THE TURBULENCE CLOSURE CONSTANT)", QQCONST},
                  {10, "VALUE 10 (THE LEAST Q SQUARED)", QQMIN},
                  {11, "VALUE 11 (THE LEAST Q SQUARED TIMES THE LENGTH SCALE)", QQLMIN},
                  {12, "VALUE 12 (THE LEAST LENGTH SCALE OVER THE DEPTH)", QQPAR12}};
  for (const auto& p : positive)
    if (!(p.v > 0.0f))
      card.stop_at(p.k, std::string(p.what) + " =" + list_text(p.v) +
                            " MUST BE ABOVE 0 WITH TWO OR MORE LAYERS");
  if (ITURBOPT2 > 0 && !(QQPAR9 > 0.0f))
    card.stop_at(9, "VALUE 9 (THE STABILITY LIMIT) =" + list_text(QQPAR9) +
                        " MUST BE ABOVE 0 WHILE CARD C12A VALUE 6 = " + std::to_string(ITURBOPT2) +
                        " LIMITS BY IT");
}

void card_c13(InputFile& in) {
  Card card(in, "13");
  CardRow r = card.row();
  r >> SEDC13V1 >> QQCONST >> IC13V3 >> QQPAR4 >> C13V5 >> QQPAR6 >> QQPAR7 >> QQPAR8 >> QQPAR9 >>
      QQMIN >> QQLMIN >> QQPAR12;
  r.done();
  check_card_c13(card);
}

}  // namespace

void read_cards_c09_c13(InputFile& in) {
  card_c9(in);
  card_c9a(in);
  card_c10(in);
  card_c11(in);
  card_c11a(in);
  card_c11b(in);
  card_c12(in);
  card_c12a(in);
  card_c13(in);
}

}  // namespace kova
