// Deposition probability: one half where the log-stress variable is zero, near one
// just above the critical stress and near zero far above it.
#include <gtest/gtest.h>

#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {
namespace {

TEST(DepositionProbability, HalfAtTheMedianAndTendsToItsLimits) {
  // Y = 0 where 0.25 * (taub / taud - 1) * exp(1.27 * taud) = 1.
  const f32 taud = 0.1f;
  const f32 taub = taud * (1.0f + 4.0f / std::exp(1.27f * taud));
  EXPECT_NEAR(FPROBDEP(taud, taub), 0.5f, 1e-3f);
  EXPECT_GT(FPROBDEP(taud, taud * 1.0001f), 0.999f);
  EXPECT_LT(FPROBDEP(taud, taud * 1000.0f), 1e-3f);
  // Falls as the bed stress rises.
  EXPECT_GT(FPROBDEP(taud, 0.3f), FPROBDEP(taud, 0.6f));
}

}  // namespace
}  // namespace kova
