// The older eddy viscosity: the stability functions at the neutral, floor and stable points,
// the viscosity of a neutral column, the blending options, the ceilings, the open-boundary
// diffusivity, the isolated dry cell, the centre diffusivity of two layers and the stop on a
// background viscosity of zero.
#include <gtest/gtest.h>

#include <cmath>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class CalavboldTest : public HydroTest {
 protected:
  static void make(int kc) {
    BasinSetup s;
    s.ni = 3;
    s.nj = 2;
    s.kc = kc;
    testing::make_basin(s);
    testing::set_layers(std::vector<f32>(kc, 1.0f / static_cast<f32>(kc)));
    KS = kc - 1;
    VVISC0 = 1e-4f;
    VDIFF0 = 1e-6f;
    VVISCWT = 1.0f;
    AVBOPT3 = AVBOPT4 = ITURBOPT2 = 0;
    GBUOY = 9.81f;
    for (i32 l = 1; l <= LC; ++l) {
      CELLWET(l) = true;
      WQBCMASK(l) = 1.0f;
      for (i32 k = 0; k <= KC; ++k) {
        TURBQ2(l, k) = 1e-4f;
        QQLOWER(l, k) = 0.1f;
      }
    }
  }
};

TEST_F(CalavboldTest, StabilityFunctionsAtNeutralFloorAndStablePoints) {
  struct Case {
    f32 r, sm, sh, tol;
  };
  const Case cases[] = {{0.0f, 0.39201f, 0.493928f, 1e-6f},
                        {-0.0233f, 1.9507f, 2.5720f, 1e-3f},
                        {1.0f, 0.0135f, 0.0138f, 1e-4f}};
  for (const Case& c : cases) {
    f32 sm, sh;
    avbold_stability(c.r, sm, sh);
    EXPECT_NEAR(sm, c.sm, c.tol) << c.r;
    EXPECT_NEAR(sh, c.sh, c.tol) << c.r;
  }
}

TEST_F(CalavboldTest, NeutralColumnHasTheTurbulentViscosityPlusBackground) {
  make(3);
  CALAVBOLD(3);
  const i32 l = LIJ(2, 1);
  const f32 ql = 0.1f * HP(l) * std::sqrt(1e-4f);
  for (i32 k = 1; k <= KS; ++k) {
    EXPECT_FLOAT_EQ(AV(l, k), (0.39201f * ql + VVISC0) * HPAUX(l));
    EXPECT_FLOAT_EQ(AB(l, k), (0.493928f * ql + VDIFF0) * HPAUX(l));
    EXPECT_FLOAT_EQ(UVINTF2(l, k), 2.0f / (AV(l, k) + AV(l - 1, k)));
  }
  EXPECT_FLOAT_EQ(QQWORK3(l, 2), 0.205f * (AV(l, 1) + AV(l, 2)));
  EXPECT_FLOAT_EQ(QQWORK3(l, 3), 0.205f * AV(l, 2));
  // A stable interface mixes less; an unstable one more.
  make(3);
  for (i32 c = 2; c <= LA; ++c) BUOY(c, 1) = 1e-3f;  // heavier bottom layer: stable above it
  CALAVBOLD(3);
  EXPECT_LT(AV(l, 1), (0.39201f * ql + VVISC0) * HPAUX(l));
}

TEST_F(CalavboldTest, OptionsCeilingsBoundaryAndDryCells) {
  const i32 l0 = 2;
  // Blending with the old value: arithmetic and geometric means.
  for (const i32 opt : {1, 2, 3}) {
    make(2);
    AVBOPT4 = 0;
    CALAVBOLD(3);
    const f32 fresh = AV(l0, 1);
    AV(l0, 1) = 4.0f * fresh;
    AVBOPT4 = opt;
    CALAVBOLD(3);
    const f32 want = opt == 1 ? 2.5f * fresh : opt == 2 ? 2.0f * fresh : 4.0f * fresh;
    EXPECT_NEAR(AV(l0, 1), want, 1e-6f * want) << opt;
  }
  // The minima of card C12 act as ceilings.
  make(2);
  AVBOPT3 = 1;
  VVISCMIN = 1e-5f;
  VDIFFMIN = 1e-7f;
  CALAVBOLD(3);
  EXPECT_FLOAT_EQ(AV(l0, 1), VVISCMIN * HPAUX(l0));
  EXPECT_FLOAT_EQ(AB(l0, 1), VDIFFMIN * HPAUX(l0));
  // No diffusivity at an open-boundary cell; background values at an isolated dry cell.
  make(2);
  WQBCMASK(l0) = 0.0f;
  const i32 dry = 3;
  CELLWET(dry) = false;
  CELLISTATE(dry) = 1;
  CALAVBOLD(3);
  EXPECT_EQ(AB(l0, 1), 0.0f);
  EXPECT_FLOAT_EQ(AV(dry, 1), VVISC0 * HPAUX(dry));
  EXPECT_FLOAT_EQ(AV(dry, 2), VVISC0 * HPAUX(dry));
  EXPECT_FLOAT_EQ(QQWORK3(l0, 1), QQWORK3(l0, 2));
}

TEST_F(CalavboldTest, ZeroBackgroundViscosityStops) {
  make(2);
  VVISC0 = 0.0f;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALAVBOLD(3)), ::testing::ExitedWithCode(1),
              "CARD C12 VALUE 3: VVISC0 = 0");
}

}  // namespace
}  // namespace kova
