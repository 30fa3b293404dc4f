// Cohesive settling options: the threshold concentration, the peak of option 1, the
// branch boundaries of options 4 and 5, a finite option 3 at zero stress, and options
// outside the set.
#include <gtest/gtest.h>

#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {
namespace {

TEST(CohesiveSettling, NoSettlingAtOrBelowTheThresholdConcentration) {
  for (i32 opt = 1; opt <= 7; ++opt) EXPECT_EQ(CSEDSET(2, 1e-4f, 0.5f, opt), 0.0f) << opt;
  // Option 1 is tiny but positive above it (closer than 1 mg/L it underflows in single
  // precision, 16/9 * log10(c / 2000)^2 being near 87 decades at 2e-4 mg/L).
  EXPECT_GT(CSEDSET(2, 1.0f, 0.0f, 1), 0.0f);
}

TEST(CohesiveSettling, OptionOnePeaksAtTwoGramsPerLitre) {
  EXPECT_NEAR(CSEDSET(2, 2000.0f, 0.0f, 1), 8e-4f, 8e-9f);
  // Symmetric in log10 of the concentration.
  EXPECT_NEAR(CSEDSET(2, 200.0f, 0.0f, 1), CSEDSET(2, 20000.0f, 0.0f, 1), 1e-9f);
  EXPECT_NEAR(CSEDSET(2, 200.0f, 0.0f, 1), 8e-4 * std::pow(10.0, -16.0 / 9.0), 1e-9);
}

TEST(CohesiveSettling, BranchBoundariesOfOptionsFourAndFive) {
  // x = 10000 * shear * sed: 40 and 400 lie in the constant middle branch of option 4.
  EXPECT_EQ(CSEDSET(2, 1.0f, 0.004f, 4), 8e-5f);
  EXPECT_EQ(CSEDSET(2, 1.0f, 0.04f, 4), 8e-5f);
  EXPECT_NEAR(CSEDSET(2, 1.0f, 0.001f, 4), 1.51e-5 * std::pow(10.0, 0.45), 1e-10);
  EXPECT_NEAR(CSEDSET(2, 1.0f, 0.1f, 4), 8.93e-7 * std::pow(1000.0, 0.75), 1e-10);
  // Option 5 at x = 3.8 takes the upper law.
  EXPECT_NEAR(CSEDSET(2, 3.8f, 1e-4f, 5), 3.024 * std::pow(3.8, 0.14) / 86400.0, 1e-10);
}

TEST(CohesiveSettling, OptionThreeIsFiniteAtZeroStress) {
  const f32 ws = CSEDSET(2, 50.0f, 0.0f, 3);
  EXPECT_TRUE(std::isfinite(ws));
  EXPECT_GT(ws, 0.0f);
}

TEST(CohesiveSettling, OptionsOutsideTheSetGiveZero) {
  for (i32 opt : {0, -1, 8, 98}) EXPECT_EQ(CSEDSET(2, 100.0f, 0.5f, opt), 0.0f) << opt;
}

}  // namespace
}  // namespace kova
