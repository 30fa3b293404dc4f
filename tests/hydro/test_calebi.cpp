// Column integrals of the buoyancy: one layer, a uniform column over uneven layers, zero
// buoyancy, and cells outside the water cells never written.
#include <gtest/gtest.h>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class CalebiTest : public HydroTest {};

void make_column(int kc, const std::vector<f32>& fractions) {
  BasinSetup s;
  s.ni = 3;
  s.nj = 2;
  s.kc = kc;
  s.threads = 2;
  testing::make_basin(s);
  ZINTF(0) = 0.0f;
  for (int k = 1; k <= kc; ++k) {
    LAYERFRAC(k) = fractions[k - 1];
    ZINTF(k) = ZINTF(k - 1) + LAYERFRAC(k);
  }
}

TEST_F(CalebiTest, OneLayer) {
  make_column(1, {1.0f});
  for (i32 l = 2; l <= LA; ++l) BUOY(l, 1) = 0.004f * static_cast<f32>(l);
  CALEBI();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(BUOYAVG(l), BUOY(l, 1));
    EXPECT_EQ(BUOYINT1(l), 0.5f * BUOY(l, 1));
    EXPECT_EQ(BUOYINT2(l), BUOY(l, 1));
  }
}

TEST_F(CalebiTest, UniformColumnOverUnevenLayers) {
  make_column(5, {0.1f, 0.3f, 0.25f, 0.15f, 0.2f});
  const f32 b = 0.0213f;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) BUOY(l, k) = b;
  BUOYAVG(1) = BUOYAVG(LC) = 9.0f;
  CALEBI();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_NEAR(BUOYAVG(l), b, 1e-7f);
    EXPECT_NEAR(BUOYINT1(l), 0.5f * b, 1e-7f);
    EXPECT_NEAR(BUOYINT2(l), b, 1e-7f);
  }
  EXPECT_EQ(BUOYAVG(1), 9.0f);
  EXPECT_EQ(BUOYAVG(LC), 9.0f);
}

TEST_F(CalebiTest, ZeroBuoyancyGivesExactZeros) {
  make_column(3, {0.2f, 0.5f, 0.3f});
  for (i32 l = 2; l <= LA; ++l) BUOYINT1(l) = 1.0f;
  CALEBI();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(BUOYAVG(l), 0.0f);
    EXPECT_EQ(BUOYINT1(l), 0.0f);
    EXPECT_EQ(BUOYINT2(l), 0.0f);
  }
}

}  // namespace
}  // namespace kova
