// Column integrals of the buoyancy: every cell as its column loop gives it, one layer, a
// uniform column over uneven layers, zero buoyancy, and cells outside the water cells never
// written.
#include <gtest/gtest.h>

#include <vector>

#include "hydro_test.hpp"
#include "momentum_fixture.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class CalebiTest : public HydroTest {};

void make_column(int kc, const std::vector<f32>& fractions, int ni = 3, int nj = 2,
                 int threads = 2) {
  BasinSetup s;
  s.ni = ni;
  s.nj = nj;
  s.kc = kc;
  s.threads = threads;
  testing::make_basin(s);
  ZINTF(0) = 0.0f;
  for (int k = 1; k <= kc; ++k) {
    LAYERFRAC(k) = fractions[k - 1];
    ZINTF(k) = ZINTF(k - 1) + LAYERFRAC(k);
  }
}

// The column loop of one cell as the integrals are defined: the layer terms, their sums down
// from the surface to the layer centres, then the three integrals up from the bed.
void column_reference(i32 l, f32& avg, f32& int1, f32& int2) {
  std::vector<f32> b(KC + 1), c(KC + 1);
  for (i32 k = 1; k <= KC; ++k) b[k] = LAYERFRAC(k) * BUOY(l, k);
  f32 s = 0.0f;
  for (i32 k = KC; k >= 1; --k) {
    s = s + b[k];
    c[k] = s - 0.5f * b[k];
  }
  avg = int1 = int2 = 0.0f;
  for (i32 k = 1; k <= KC; ++k) {
    avg = avg + b[k];
    const f32 t = LAYERFRAC(k) * c[k];
    int1 = int1 + t;
    int2 = int2 + (t + 0.5f * (ZINTF(k - 1) + ZINTF(k)) * b[k]);
  }
}

// Blocks longer than the runs of cells the routine takes at once, blocks of every remainder,
// one and three threads: every cell's integrals are those of its column loop, to the bit.
TEST_F(CalebiTest, EveryCellGetsItsColumnLoopToTheBit) {
  for (int threads : {1, 3}) {
    make_column(7, {0.11f, 0.17f, 0.13f, 0.19f, 0.07f, 0.2f, 0.13f}, 23, 17, threads);
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) BUOY(l, k) = testing::noise(l, k, 41, -0.01f, 0.03f);
    CALEBI();
    for (i32 l = 2; l <= LA; ++l) {
      f32 avg, int1, int2;
      column_reference(l, avg, int1, int2);
      ASSERT_EQ(BUOYAVG(l), avg) << threads << " threads, cell " << l;
      ASSERT_EQ(BUOYINT1(l), int1) << threads << " threads, cell " << l;
      ASSERT_EQ(BUOYINT2(l), int2) << threads << " threads, cell " << l;
    }
  }
  testing::set_threads(1);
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
