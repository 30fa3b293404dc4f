// Mixture viscosity: clear-water value, continuity across the range ends, no clipping.
#include <gtest/gtest.h>

#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {
namespace {

TEST(MixtureViscosity, ClearWaterAndContinuityAtTheRangeEnds) {
  EXPECT_FLOAT_EQ(CSEDVIS(0.0f), 1e-6f);
  for (f32 c : {25667.0f, 36667.0f}) {
    // The adjacent floats on either side of c sample both branches, whichever one owns c itself.
    const f32 below = CSEDVIS(std::nextafter(c, 0.0f));
    const f32 at = CSEDVIS(c);
    const f32 above = CSEDVIS(std::nextafter(c, 1e9f));
    EXPECT_NEAR(below, at, 1e-5 * at) << c;
    EXPECT_NEAR(above, at, 1e-5 * at) << c;
  }
  // 10^3.000036 is about 1000.08, so the viscosity is near 1e-3 and the tolerance again 1e-5
  // relative.
  EXPECT_NEAR(CSEDVIS(25667.0f), 1e-6 * std::pow(10.0, 3.000036), 1e-5 * 1e-3);
  EXPECT_NEAR(CSEDVIS(36667.0f), 1e-6 * std::pow(10.0, 3.1809707), 1e-5 * 1.5e-3);
  // Extrapolated below clear water: a negative concentration is not raised to zero first.
  EXPECT_LT(CSEDVIS(-100.0f), 1e-6f);
}

}  // namespace
}  // namespace kova
