// Vertical layer geometry of the sigma layers: per-layer and per-interface coefficients from
// the layer fractions of the depth (card C10), the wall-proximity factor of the turbulence
// closure, the dimensionless turbulence length scale of a cold start and the fixed elevation
// levels [m] of the three-dimensional output (card C80). Runs once in start-up, after the
// buoyancy and before the horizontal face geometry.
#include <cmath>
#include <string>

#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

[[noreturn]] void card_stop(const std::string& what, const char* card) {
  fatal_stop(what + "\n ON CARD " + card + " OF KOVA.INP", true);
}

// Three-dimensional output is on when either of its writers runs.
bool output_3d_on() { return O3DSW == 1 || RO3DSW > 0; }

void check_cards() {
  if ((IC12A7 == 1 || IC12A7 == 2) && KC > 1 && SEDC13V1 == 0.0f)
    card_stop(
        "VALUE 1 (THE CONSTANT OF THE LENGTH-SCALE PROFILE) IS 0, WHILE CARD C12A VALUE 7 = " +
            std::to_string(IC12A7) + " ASKS FOR A WALL-PROXIMITY PROFILE THAT DIVIDES BY IT",
        "C13");
  if (OUT3DV4 < 1 && output_3d_on())
    card_stop("VALUE 4 (THE NUMBER OF OUTPUT LEVELS) = " + std::to_string(OUT3DV4) +
                  " MUST BE AT LEAST 1 WITH THREE-DIMENSIONAL OUTPUT ON (VALUE 1 = " +
                  std::to_string(O3DSW) + ", VALUE 2 = " + std::to_string(RO3DSW) + ")",
              "C80");
  if (!output_3d_on()) return;
  // The files of each call carry a two-digit call number: more calls than 99 would leave an
  // unbounded set of files in the project folder under names no reader expects.
  constexpr i64 kMaxCalls = 99;
  if (O3DSW == 1 && OUT3DV3 > kMaxCalls)
    card_stop("VALUE 3 (THE THREE-DIMENSIONAL OUTPUTS PER REFERENCE PERIOD) = " +
                  std::to_string(OUT3DV3) + " EXCEEDS " + std::to_string(kMaxCalls) +
                  ", THE MOST FILE SETS THE TWO-DIGIT FILE NUMBER CAN NAME",
              "C80");
  if (RO3DSW > 0 && MMTOPT != 1 && MMTOPT != 2 && NAVGINT >= 1) {
    // Each averaging period leaves one set of residual files. With the CE-QUAL-ICM linkage
    // a call counts two steps, so that a period lasts (NAVGINT + 1) / 2 calls.
    const i64 calls = (i64{NAVGINT} + 1) / 2;
    const i64 steps = ICM_LINK > 0 ? (TIMELOOPOPT > 0 ? calls : 2 * calls) : i64{NAVGINT};
    const i64 periods = i64{NSTEPTOTAL} / steps;
    if (periods > kMaxCalls)
      card_stop("VALUE 2 = " + std::to_string(RO3DSW) +
                    " WRITES THE RESIDUAL THREE-DIMENSIONAL FILES AT EVERY AVERAGING PERIOD, AND "
                    "THE RUN OF " +
                    std::to_string(NSTEPTOTAL) + " STEPS HOLDS " + std::to_string(periods) +
                    " PERIODS OF NAVGINT = " + std::to_string(NAVGINT) +
                    " (CARD C7 VALUE 9); THE TWO-DIGIT FILE NUMBER NAMES AT MOST " +
                    std::to_string(kMaxCalls),
                "C80");
  }
  // The levels are the centres of equal slices from value 12 up to value 11.
  if (!(C80VAL11 > C80PAR12))
    card_stop("VALUE 11 (THE TOP OF THE OUTPUT LEVELS) = " + std::to_string(C80VAL11) +
                  " MUST LIE ABOVE VALUE 12 (THEIR BOTTOM) = " + std::to_string(C80PAR12),
              "C80");
  // The rasters of the global output grid hold coded integers only.
  const i32* sw[9] = {&O3DSW1, &O3DSW2, &O3DSW3, &O3DSW4, &O3DSW5,
                      &O3DSW6, &O3DSW7, &O3DSW8, &O3DSW9};
  const i32* opt[9] = {&OUT3DN1, &OUT3DN2, &OUT3DN3, &OUT3DN4, &OUT3DN5,
                       &OUT3DN6, &OUT3DN7, &OUT3DN8, &OUT3DN9};
  if (O3DPAR10 == 1 && LXLYOPT != 0 && OUT3DOPT != 0)
    for (int g = 0; g < 9; ++g)
      if (*sw[g] > 0 && *opt[g] == 3)
        card_stop("LINE " + std::to_string(g + 1) +
                      ", VALUE 3 (THE OPTION) = 3 ASKS FOR REAL VALUES, WHICH THE RASTERS OF "
                      "THE GLOBAL OUTPUT GRID (CARD C80 VALUE 10 = 1 WITH GCELLMP.INP) "
                      "CANNOT HOLD",
                  "C81");
}

// The level grid of the three-dimensional output: OUT3DV4 levels of equal height between
// C80PAR12 and C80VAL11, and the level of each cell's bed. Without levels (OUT3DV4 below 1,
// output off) or with both bounds equal there is no grid and the arrays keep their values.
void output_levels() {
  if (OUT3DV4 < 1) return;
  const f32 d = (C80VAL11 - C80PAR12) / static_cast<f32>(OUT3DV4);
  if (d == 0.0f) return;
  OUT3DZ(0) = C80PAR12;
  for (i32 k = 1; k <= OUT3DV4; ++k) OUT3DZ(k) = OUT3DZ(k - 1) + d;  // accumulated in f32
  for (i32 k = 1; k <= OUT3DV4; ++k) PROFZ(k) = 0.5f * (OUT3DZ(k - 1) + OUT3DZ(k));
  for (i32 l = 2; l <= LA; ++l)
    OUT3DFLAG(l) = static_cast<i32>(std::lround((BELV(l) - C80PAR12) / d + 0.5f));
}

}  // namespace

void LAYER_GEOMETRY() {
  check_cards();
  const auto F = [](i32 k) { return LAYERFRAC(k); };

  for (i32 k = 1; k <= KC; ++k) DZINTF(k) = 1.0f / F(k);
  DZINTFB(0) = 0.0f;
  DZINTFB(KC) = 0.0f;
  // With one layer F(2) is the 0 that follows the last fraction, and interface 1 is the
  // surface: the loop still runs once and overwrites DZINTFB(1).
  for (i32 k = 1; k <= KS; ++k) {
    const f32 s = F(k) + F(k + 1);
    DZVARA(k) = 0.5f * s;
    DZINTFB(k) = 1.0f / DZVARA(k);
    DZVARB(k) = 0.25f * DZINTFB(k) * DZINTFB(k);
    LAYERW2(k) = -F(k) / s;
    LAYERW6(k) = -F(k + 1) / s;
    LAYERW8(k) = F(k) * F(k + 1) / s;
    LAYERW5(k) = 0.5f * F(k) * F(k + 1);
  }
  LAYERW4(1) = F(1) - 1.0f;
  LAYERW9(1) = F(1);
  for (i32 k = 2; k <= KS; ++k) {
    LAYERW4(k) = LAYERW4(k - 1) + F(k);
    LAYERW9(k) = LAYERW9(k - 1) + F(k);
  }
  for (i32 k = 1; k <= KS; ++k) LAYERW4(k) = LAYERW4(k) * DZVARA(k) * LAYERW6(1);
  LAYERW3(1) = 0.0f;
  for (i32 k = 2; k <= KC; ++k) LAYERW3(k) = DZINTFB(k - 1) * DZINTF(k);
  for (i32 k = 1; k <= KS; ++k) {
    LAYERW1(k) = DZINTF(k) * DZINTFB(k);
    LAYERW7(k) = DZINTFB(k) * DZINTF(k + 1);
  }
  LAYERW1(KC) = 0.0f;

  const f32 kappa = SEDC13V1;
  ZINTF(0) = 0.0f;
  if (KC > 1) {
    if (IC12A7 == 0)
      for (i32 k = 1; k <= KS; ++k) LAYERTURB(k) = 0.0f;
    for (i32 k = 1; k <= KS; ++k) ZINTF(k) = ZINTF(k - 1) + F(k);
    for (i32 k = 1; k <= KS; ++k) {
      const f32 z = ZINTF(k);
      ZCEN(k) = z - 0.5f * F(k);
      if (IC12A7 == 1) {
        const f32 t = kappa * z * (1.0f - z);
        LAYERTURB(k) = 1.0f / (t * t);
      } else if (IC12A7 == 2) {
        const f32 b = kappa * z;
        const f32 t = kappa * (1.0f - z);
        LAYERTURB(k) = 1.0f / (b * b) + (QQPAR8 / (QQPAR7 + 1e-5f)) * (1.0f / (t * t));
      }
    }
  }
  // For one layer ZINTF(KS) is ZINTF(1), still 0 here: the surface is F(1) above the bed.
  ZINTF(KC) = ZINTF(KS) + F(KC);
  ZCEN(KC) = ZINTF(KC) - 0.5f * F(KC);

  if (RESTARTINMODE == 0)
    for (i32 k = 0; k <= KC; ++k) {
      const f32 q = kappa * ZINTF(k) * (1.0f - ZINTF(k));
      for (i32 l = 1; l <= LC; ++l) QQLOWER(l, k) = q;
    }

  output_levels();
}

}  // namespace kova
