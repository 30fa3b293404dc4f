// Near-bed equilibrium concentration of sand: no suspension while the settling
// velocity exceeds the shear velocity, the limits of the excess-stress law, hiding,
// the power-5 laws and the jump of the transport-stage law across D* = 10.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {
namespace {

TEST(EquilibriumConcentration, NoneWhileSettlingOutrunsShearVelocity) {
  // ws = 0.03 > sqrt(4e-4) = 0.02
  for (i32 opt = 1; opt <= 5; ++opt) {
    EXPECT_EQ(CSNDEQC(2e-4f, 2.65f, 0.03f, 1e-4f, 4e-4f, 2e-4f, 1.0f, 0.05f, 0.8f, opt, 1), 0.0f)
        << opt;
  }
}

TEST(EquilibriumConcentration, ExcessStressLawLimits) {
  EXPECT_EQ(CSNDEQC(2e-4f, 2.65f, 0.0f, 1e-4f, 1e-4f, 2e-4f, 1.0f, 0.05f, 0.8f, 2, 0), 0.0f);
  EXPECT_EQ(CSNDEQC(2e-4f, 2.65f, 0.0f, 1e-4f, 5e-5f, 2e-4f, 1.0f, 0.05f, 0.8f, 2, 0), 0.0f);
  const f32 big = CSNDEQC(2e-4f, 2.65f, 0.0f, 1e-4f, 1e4f, 2e-4f, 1.0f, 0.05f, 0.8f, 2, 0);
  EXPECT_NEAR(big, 1e6 * 2.65 * 0.65, 1e-3 * 1e6 * 2.65 * 0.65);
}

TEST(EquilibriumConcentration, HidingFactorIsOneForTheMeanGrain) {
  const f32 ws = SETSTVEL(2e-4f, 2.65f);
  const f32 off = CSNDEQC(2e-4f, 2.65f, ws, 1e-4f, 4e-3f, 5e-4f, 1.0f, 0.05f, 0.8f, 1, 0);
  const f32 same = CSNDEQC(2e-4f, 2.65f, ws, 1e-4f, 4e-3f, 2e-4f, 1.0f, 0.05f, 0.8f, 1, 1);
  EXPECT_EQ(off, same);
  EXPECT_GT(off, 0.0f);
  // A finer class than the bed mean is hidden.
  EXPECT_LT(CSNDEQC(2e-4f, 2.65f, ws, 1e-4f, 4e-3f, 5e-4f, 1.0f, 0.05f, 0.8f, 1, 1), off);
}

TEST(EquilibriumConcentration, PowerFiveLawsAgreeAboveStageOneOnly) {
  // Stage R * D*^1.333 with R = sqrt(tau) / ws >= 1 (below that no option suspends).
  const f32 d = 2e-4f, ws = 0.02f, tau = 0.04f;  // D* about 5.06, R = 10
  const f32 h4 = CSNDEQC(d, 2.65f, ws, 1e-4f, tau, d, 1.0f, 0.05f, 0.8f, 4, 0);
  const f32 h5 = CSNDEQC(d, 2.65f, ws, 1e-4f, tau, d, 1.0f, 0.05f, 0.8f, 5, 0);
  EXPECT_GT(h4, 0.0f);
  EXPECT_EQ(h4, h5);
  // A silt grain, D* about 0.25, at R = 2: stage about 0.3.
  const f32 silt = 1e-5f;
  const f32 l4 = CSNDEQC(silt, 2.65f, 0.01f, 1e-4f, 4e-4f, silt, 1.0f, 0.05f, 0.8f, 4, 0);
  const f32 l5 = CSNDEQC(silt, 2.65f, 0.01f, 1e-4f, 4e-4f, silt, 1.0f, 0.05f, 0.8f, 5, 0);
  EXPECT_LT(l4, 0.0f);
  EXPECT_EQ(l5, 0.0f);
}

TEST(EquilibriumConcentration, TransportStageJumpsUpAcrossDStarTen) {
  // D* = 10000 d (1.65 * 9.8)^0.333 is 10 near d = 3.95e-4 m; with the same ws and tau
  // the critical stress falls to about a tenth above it, so the stage rises.
  const f32 ws = 0.05f, tau = 0.01f;
  const f32 below = CSNDEQC(3.9e-4f, 2.65f, ws, 0.0f, tau, 3.9e-4f, 1.0f, 0.05f, 0.8f, 3, 0);
  const f32 above = CSNDEQC(4.0e-4f, 2.65f, ws, 0.0f, tau, 4.0e-4f, 1.0f, 0.05f, 0.8f, 3, 0);
  EXPECT_GT(above, 10.0f * below);
}

TEST(EquilibriumConcentrationDeathTest, BadOptionStops) {
  EXPECT_EXIT(
      {
        ::dup2(2, 1);  // the stop's console line, where the death test can see it
        CSNDEQC(2e-4f, 2.65f, 0.01f, 1e-4f, 4e-3f, 2e-4f, 1.0f, 0.05f, 0.8f, 6, 0);
      },
      ::testing::ExitedWithCode(1), "BAD CSNDEQC OPTION");
}

TEST(HinderedSettling, FactorOfTheVolumeFraction) {
  EXPECT_EQ(CSNDSET(0.0f, 1.0f / 2.65e6f, 4), 1.0f);
  EXPECT_FLOAT_EQ(CSNDSET(2.65e5f, 1.0f / 2.65e6f, 2), 0.81f);
}

}  // namespace
}  // namespace kova
