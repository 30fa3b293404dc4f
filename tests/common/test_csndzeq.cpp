// Reference height of the near-bed concentration: fixed options, the floor, the
// excess-stress height and the bedform height.
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/sediment_formulas.hpp"

namespace kova {
namespace {

TEST(ReferenceHeight, FixedOptionsAndFloors) {
  const f32 d = 2e-4f, gpd = 1.65f * 9.8f * d;
  EXPECT_EQ(CSNDZEQ(d, gpd, 1e-4f, 1e-2f, d, 2.0f, 1, 2.65f, 0.02f), 0.05f);
  for (i32 opt : {4, 5})
    EXPECT_EQ(CSNDZEQ(d, gpd, 1e-4f, 1e-2f, d, 2.0f, opt, 2.65f, 0.02f), 0.01f);
  EXPECT_EQ(CSNDZEQ(d, gpd, 1e-4f, 1e-2f, d, 2.0f, 3, 2.65f, 0.0f), 0.01f);
  // Below the critical stress option 2 is raised to the floor.
  EXPECT_EQ(CSNDZEQ(d, gpd, 1e-4f, 5e-5f, d, 2.0f, 2, 2.65f, 0.02f), 0.01f);
}

TEST(ReferenceHeight, ExcessStressHeight) {
  const f32 d = 2e-4f, gpd = 1.65f * 9.8f * d, h = 0.01f;
  const f32 z = CSNDZEQ(d, gpd, 1e-4f, 1e-2f, d, h, 2, 2.65f, 0.02f);
  EXPECT_NEAR(z, 26.3 * (1e-2 - 1e-4) / (1.65 * 9.8) / h, 1e-5);
}

TEST(ReferenceHeight, BedformHeightWashesOutAtHighStage) {
  const f32 d = 2e-4f, gpd = 1.65f * 9.8f * d, ws = 0.02f;
  // Moderate stage: half the bedform height over a shallow depth lies above the floor.
  EXPECT_GT(CSNDZEQ(d, gpd, 0.0f, 1e-3f, d, 0.1f, 3, 2.65f, ws), 0.01f);
  // Far beyond stage 25 the bedform term is negative and the floor applies.
  EXPECT_EQ(CSNDZEQ(d, gpd, 0.0f, 10.0f, d, 0.1f, 3, 2.65f, ws), 0.01f);
}

TEST(ReferenceHeightDeathTest, BadOptionStops) {
  EXPECT_EXIT(
      {
        ::dup2(2, 1);  // the stop's console line, where the death test can see it
        CSNDZEQ(2e-4f, 3e-3f, 1e-4f, 1e-2f, 2e-4f, 2.0f, 0, 2.65f, 0.02f);
      },
      ::testing::ExitedWithCode(1), "BAD CSNDZEQ OPTION");
}

}  // namespace
}  // namespace kova
