// Critical Shields parameter: known values, the constant above D* = 150, and the range
// boundaries D* = 4, 10, 20, 150 each taking the formula of the range below.
#include <gtest/gtest.h>

#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {
namespace {

void expect_rel(f32 got, f64 want, const char* what) {
  EXPECT_NEAR(got, want, 1e-5 * std::fabs(want)) << what;
}

TEST(ShieldsParameter, MatchesKnownValuesForFineSand) {
  f32 taucr = 0, thetac = 0, dstar = 0, ustarc = 0;
  SETSHLD(taucr, thetac, 2e-4f, 2.65f, dstar, ustarc);
  expect_rel(dstar, 5.060855, "dstar");
  expect_rel(thetac, 0.0495935, "thetac");
  expect_rel(taucr, 1.607127e-4, "taucr");
  expect_rel(ustarc, 0.01267725, "ustarc");
}

TEST(ShieldsParameter, CoarseGrainsAndTheConstantTail) {
  f32 taucr = 0, thetac = 0, dstar = 0, ustarc = 0;
  SETSHLD(taucr, thetac, 1e-3f, 2.65f, dstar, ustarc);
  expect_rel(thetac, 0.03317948, "thetac at 1 mm");
  SETSHLD(taucr, thetac, 0.02f, 2.65f, dstar, ustarc);
  EXPECT_GT(dstar, 150.0f);
  EXPECT_EQ(thetac, 0.055f);
  expect_rel(taucr, 1.65 * 9.82 * 0.02 * 0.055, "taucr at 2 cm");
  EXPECT_FLOAT_EQ(ustarc, std::sqrt(taucr));
}

// Theta of the range below (lower) and above (upper) each boundary.
f32 theta_below(f32 b, f32 ds) {
  if (b == 4.0f) return 0.24f / ds;
  if (b == 10.0f) return 0.14f / std::pow(ds, 0.64f);
  if (b == 20.0f) return 0.04f / std::pow(ds, 0.1f);
  return 0.013f * std::pow(ds, 0.29f);
}
f32 theta_above(f32 b, f32 ds) {
  if (b == 4.0f) return 0.14f / std::pow(ds, 0.64f);
  if (b == 10.0f) return 0.04f / std::pow(ds, 0.1f);
  if (b == 20.0f) return 0.013f * std::pow(ds, 0.29f);
  return 0.055f;
}

TEST(ShieldsParameter, EachBoundaryBelongsToTheRangeBelow) {
  // D* is about 25304 * d for quartz; walk the diameters near each boundary until one
  // gives D* exactly on it, then check it and its upper neighbour.
  for (f32 b : {4.0f, 10.0f, 20.0f, 150.0f}) {
    f32 d = std::nextafter(b / 25304.3f, 0.0f);
    for (int i = 0; i < 200; ++i) d = std::nextafter(d, 0.0f);
    bool hit = false;
    for (int i = 0; i < 400 && !hit; ++i, d = std::nextafter(d, 1.0f)) {
      f32 taucr, thetac, dstar, ustarc;
      SETSHLD(taucr, thetac, d, 2.65f, dstar, ustarc);
      if (dstar != b) continue;
      hit = true;
      EXPECT_FLOAT_EQ(thetac, theta_below(b, dstar)) << "D* = " << b;
      f32 d2 = d, dstar2 = b;
      while (dstar2 == b) {
        d2 = std::nextafter(d2, 1.0f);
        SETSHLD(taucr, thetac, d2, 2.65f, dstar2, ustarc);
      }
      EXPECT_FLOAT_EQ(thetac, theta_above(b, dstar2)) << "just above D* = " << b;
    }
    EXPECT_TRUE(hit) << "no diameter gives D* = " << b;
  }
}

}  // namespace
}  // namespace kova
