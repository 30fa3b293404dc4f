// Suspended and bed-load shares of a sand class: the ramp ends, the split modes that
// add up to one, the threshold of mode 3 and modes outside the set.
#include <gtest/gtest.h>

#include "common/sediment_formulas.hpp"

namespace kova {
namespace {

TEST(SedimentMode, SplitModesAddUpToOne) {
  const f32 ws = 0.01f;
  for (f32 u : {0.0f, 0.004f, 0.01f, 0.05f, 0.1f, 0.5f}) {
    for (i32 mode : {3, 4}) {
      const f32 sus = FSEDMODE(ws, u, 0.0f, 2.0f, mode, 0, 2);
      const f32 bed = FSEDMODE(ws, u, 0.0f, 2.0f, mode, 0, 1);
      EXPECT_FLOAT_EQ(sus + bed, 1.0f) << "mode " << mode << " u " << u;
    }
  }
}

TEST(SedimentMode, RampEndsAndThreshold) {
  const f32 ws = 0.5f;  // a power of two keeps the ratios exact
  EXPECT_EQ(FSEDMODE(ws, 0.2f, 0.0f, 2.0f, 4, 0, 2), 0.0f);  // R = 0.4
  EXPECT_EQ(FSEDMODE(ws, 5.0f, 0.0f, 2.0f, 4, 0, 2), 1.0f);  // R = 10
  EXPECT_EQ(FSEDMODE(ws, 5.0f, 0.0f, 2.0f, 2, 0, 1), 1.0f);
  // isel other than 0 takes the second shear velocity.
  EXPECT_EQ(FSEDMODE(ws, 0.0f, 5.0f, 2.0f, 4, 1, 2), 1.0f);
  // Mode 3 at R = RCRIT: suspended.
  EXPECT_EQ(FSEDMODE(ws, 1.0f, 0.0f, 2.0f, 3, 0, 2), 1.0f);
  EXPECT_EQ(FSEDMODE(ws, 1.0f, 0.0f, 2.0f, 3, 0, 1), 0.0f);
}

TEST(SedimentMode, ZeroSettlingAndUnknownModesGiveZero) {
  EXPECT_EQ(FSEDMODE(0.0f, 0.1f, 0.1f, 2.0f, 0, 0, 1), 0.0f);
  for (i32 mode : {5, -1}) {
    EXPECT_EQ(FSEDMODE(0.01f, 0.1f, 0.1f, 2.0f, mode, 0, 1), 0.0f);
    EXPECT_EQ(FSEDMODE(0.01f, 0.1f, 0.1f, 2.0f, mode, 0, 2), 0.0f);
  }
}

}  // namespace
}  // namespace kova
