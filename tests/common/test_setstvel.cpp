// Settling velocity of sand grains: known values across the three diameter ranges and
// the jumps at the range boundaries.
#include <gtest/gtest.h>

#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {
namespace {

TEST(SettlingVelocity, MatchesKnownValuesAcrossTheRanges) {
  struct Case {
    f32 d;
    f32 ws;
  };
  const Case cases[] = {{5e-5f, 0.002250417f},
                        {1e-4f, 0.007797495f},
                        {2e-4f, 0.02576675f},
                        {5e-4f, 0.07220358f},
                        {1e-3f, 0.1400201f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(SETSTVEL(c.d, 2.65f), c.ws, 1e-5 * c.ws) << "d = " << c.d;
  }
}

TEST(SettlingVelocity, BoundariesBelongToTheUpperRange) {
  // Just below each boundary the lower law holds; at it the upper one, with a jump.
  const f32 below4 = SETSTVEL(std::nextafter(1e-4f, 0.0f), 2.65f);
  const f32 at4 = SETSTVEL(1e-4f, 2.65f);
  EXPECT_GT(below4, at4 * 1.05f);  // Stokes overestimates at 0.1 mm
  const f32 below3 = SETSTVEL(std::nextafter(1e-3f, 0.0f), 2.65f);
  const f32 at3 = SETSTVEL(1e-3f, 2.65f);
  EXPECT_LT(below3, at3 * 0.95f);
  // The upper law is 1.1 sqrt((sg - 1) g d) with g = 9.82.
  EXPECT_FLOAT_EQ(at3, 1.1f * std::sqrt(1.65f * 9.82f * 1e-3f));
}

}  // namespace
}  // namespace kova
