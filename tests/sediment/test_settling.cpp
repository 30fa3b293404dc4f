// Cohesive settling options: the class constant, the shear measures handed to CSEDSET, the
// options that keep their velocities, and the floc model's limits and guards.
#include <cmath>

#include "common/sediment_formulas.hpp"
#include "sediment/sedstep_fixture.hpp"

namespace kova::testing {
namespace {

class SedSettleTest : public SedStepTest {};

constexpr f32 kTurb = 4e-4f;  // bed turbulence stress TURBQ2(L,0) / QQCONST23 [m2/s2]

void column(int kc) {
  SedStepSetup s;
  s.kc = kc;
  make_sed_column(s);
  SEDCLSP4(1) = 1.5e-4f;
  SEDC13V1 = 0.4f;
  QQCONST23 = 2.0f;
  for (i32 l = 2; l <= LA; ++l) {
    TURBQ2(l, 0) = kTurb * QQCONST23;
    VELBED(l) = 0.3f;
    for (i32 k = 1; k <= KC; ++k) SED(l, k, 1) = 20.0f * k;
  }
  CELLSWITCH(4) = 0.0f;  // an open-boundary cell: velocities weighted to 0
}

// Options 0 to 5 without waves: every interface of every cell, weighted by the cell switch
// and copied per layer; options 6..97 and negative ones keep what was there.
TEST_F(SedSettleTest, OptionsWithoutWavesSetEveryInterface) {
  for (int kc : {1, 3})
    for (i32 opt : {0, 1, 2, 3, 4, 5, 6, 50, -1}) {
      column(kc);
      ICOHSET = opt;
      for (i32 l = 2; l <= LA; ++l)
        for (i32 k = 0; k <= KS; ++k) SEDKCLS(l, k, 1) = 7e-6f;
      SEDSETTLE(1, 2, LA);
      for (i32 l = 2; l <= LA; ++l)
        for (i32 k = 0; k <= KS; ++k) {
          const f32 h1 = HPAUX(l);
          f32 shear = 0.0f;
          if (opt == 2) shear = 2.0f * DZINTF(k + 1) * h1 * std::sqrt(kTurb) / 0.4f;
          if (opt == 3 || opt == 4) shear = 0.5f * kTurb;
          if (opt == 5) shear = std::sqrt(h1 * h1 * std::sqrt(kTurb) * 0.3f);
          f32 w = 7e-6f;  // kept
          if (opt == 0) w = 1.5e-4f;
          if (opt >= 1 && opt <= 5) w = CSEDSET(l, SED(l, k + 1, 1), shear, opt);
          w *= CELLSWITCH(l);
          EXPECT_FLOAT_EQ(SEDKCLS(l, k, 1), w) << "ICOHSET " << opt << " KC " << kc << " K " << k;
          EXPECT_EQ(SEDLKC(l, k + 1), SEDKCLS(l, k, 1));
        }
      if (kc == 1 && opt >= 1 && opt <= 5) {
        EXPECT_EQ(SEDKCLS(2, 1, 1), 0.0f);  // layer 2 holds no sediment
      }
    }
}

// A wave cell without wave stress combines to the bed turbulence stress, which options 3 and 4
// then take whole (not halved).
TEST_F(SedSettleTest, WaveCellWithoutWavesTakesTheWholeTurbulenceStress) {
  column(1);
  ISWAVE = 1;
  ICOHSET = 3;
  WAVEMASK(2) = true;
  SEDSETTLE(1, 2, LA);
  EXPECT_FLOAT_EQ(SEDKCLS(2, 0, 1), CSEDSET(2, SED(2, 1, 1), kTurb, 3));
  EXPECT_FLOAT_EQ(SEDKCLS(3, 0, 1), CSEDSET(3, SED(3, 1, 1), 0.5f * kTurb, 3));
}

void floc_column(i32 opt) {
  column(1);
  ICOHSET = opt;
  SEDCLSP4(1) = 1e-3f;
  for (i32 l = 2; l <= LA; ++l) {
    ROUGHCELL(l) = 0.01f;
    SEDLKB(l, 1) = 1e-4f;
  }
}

// Floc model limits: no sediment gives 8e-5 m/s at the default size; a damping shear so strong
// that its factor vanishes gives 80 um/s; a shear near zero gives the floc speed itself.
TEST_F(SedSettleTest, FlocModelLimits) {
  floc_column(98);
  SED(2, 1, 1) = 0.0f;
  SEDSETTLE(1, 2, 2);
  EXPECT_EQ(SEDKCLS(2, 0, 1), 8e-5f);
  EXPECT_EQ(SEDLKB(2, 1), 4e-4f);

  floc_column(98);
  SEDC39V8(1) = 3;
  ROUGHCELL(2) = 1e-7f;  // roughness shear 2.5 u* / z0: damping factor exp(-0.07 G) = 0
  SEDSETTLE(1, 2, 2);
  EXPECT_FLOAT_EQ(SEDKCLS(2, 0, 1), 80e-6f);

  floc_column(98);
  SEDC39V8(1) = 0;
  TURBQ2(2, 0) = 1e-16f * QQCONST23;
  VELBED(2) = 0.0f;
  SEDSETTLE(1, 2, 2);
  const f32 x = std::pow(10000.0f * SEDLKB(2, 1), 1.56f);
  const f32 wsfloc = 0.268f * x / (0.268f * x / 1000.0f + 1.0f);
  EXPECT_NEAR(SEDKCLS(2, 0, 1), 1e-6f * wsfloc, 1e-6f * 1e-3f * wsfloc);
}

// Option 99 rebuilds the size from the carried floc quantity and the velocity of the previous
// step: a cell never given a velocity, or without roughness, gets finite values.
TEST_F(SedSettleTest, FlocQuantityGuardsCellsWithoutVelocityOrRoughness) {
  floc_column(99);
  CELLWET(2) = false;  // dry since the start: no velocity yet
  SEDLKA(2, 1) = 5.0f;
  SEDLKC(2, 1) = 0.0f;
  ROUGHCELL(3) = 0.0f;
  SEDC39V8(1) = 3;
  for (i32 l = 2; l <= LA; ++l) SEDLKA(l, 1) = 5.0f;
  SEDSETTLE(1, 2, LA);
  EXPECT_EQ(SEDLKB(2, 1), 4e-4f);
  EXPECT_EQ(SEDLKA(2, 1), 0.0f);
  EXPECT_EQ(SEDKCLS(2, 0, 1), 0.0f);
  for (i32 l = 3; l <= LA; ++l) {
    EXPECT_TRUE(std::isfinite(SEDLKB(l, 1))) << l;
    EXPECT_TRUE(std::isfinite(SEDLKA(l, 1))) << l;
    EXPECT_TRUE(std::isfinite(SEDKCLS(l, 0, 1))) << l;
  }
  // The roughness-free cell takes the depth shear for both rates, as selector 0 does.
  const f32 w3 = SEDKCLS(3, 0, 1);
  floc_column(99);
  SEDC39V8(1) = 0;
  for (i32 l = 2; l <= LA; ++l) SEDLKA(l, 1) = 5.0f;
  SEDSETTLE(1, 2, LA);
  EXPECT_EQ(SEDKCLS(3, 0, 1), w3);
  EXPECT_GT(w3, 0.0f);
}

}  // namespace
}  // namespace kova::testing
