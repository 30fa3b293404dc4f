// Buoyancy: the seawater equation of state at known densities, the four forms by the transport
// switches (a negative switch counts as off), the linear form, the sediment load, the copy of
// the old buoyancy and thread-count independence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class CalbuoyTest : public HydroTest {
 protected:
  void TearDown() override {
    NSEDDIM = NSNDDIM = NSTDIM = 0;
    NSED = NSND = 0;
    for (int g = 0; g <= 8; ++g) ISTRAN(g) = 0;
    HydroTest::TearDown();
  }
  // A 3 x 2 basin of kc layers with room for one cohesive and one sand class.
  static void make(int kc, int threads = 2) {
    NSEDDIM = NSNDDIM = 1;
    NSTDIM = 3;
    BasinSetup s;
    s.ni = 3;
    s.nj = 2;
    s.kc = kc;
    s.threads = threads;
    testing::make_basin(s);
    NSED = NSND = 1;
    for (int g = 0; g <= 8; ++g) ISTRAN(g) = 0;
    BUOYLINEAR = 0;
    REFTEM = 0.0f;
  }
  static void fill(f32 sal, f32 tem) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        SAL(l, k) = sal;
        TEM(l, k) = tem;
      }
  }
  // Density of the first cell [kg/m3], back from its buoyancy.
  static f64 density() { return (1.0 + static_cast<f64>(BUOY(2, 1))) * RHOREF; }
};

TEST_F(CalbuoyTest, EquationOfStateGivesKnownDensities) {
  struct Case {
    const char* name;
    int salt, heat;
    f32 sal, tem, reftem;
    f64 rho;
  };
  const Case cases[] = {
      {"fresh, 5 C", 0, 1, 0.0f, 5.0f, 0.0f, 999.96675},
      {"S 35, 5 C", 1, 1, 35.0f, 5.0f, 0.0f, 1027.67547},
      {"S 35, 25 C", 1, 1, 35.0f, 25.0f, 0.0f, 1023.34306},
      {"salt only at |REFTEM| = 25", 1, 0, 35.0f, 0.0f, -25.0f, 1023.34306},
      {"negative salinity counts as fresh", 1, 1, -3.0f, 5.0f, 0.0f, 999.96675},
  };
  for (const Case& c : cases) {
    make(2);
    ISTRAN(1) = c.salt;
    ISTRAN(2) = c.heat;
    REFTEM = c.reftem;
    fill(c.sal, c.tem);
    CALBUOY(false);
    EXPECT_NEAR(density(), c.rho, 1e-3) << c.name;
    EXPECT_EQ(BUOY(LA, KC), BUOY(2, 1)) << c.name;
  }
}

TEST_F(CalbuoyTest, ReferenceStateAndSwitchesOffGiveZero) {
  struct Case {
    const char* name;
    int salt, heat;
    f32 sal, tem, reftem;
  };
  const Case cases[] = {
      {"nothing transported", 0, 0, 30.0f, 20.0f, 10.0f},
      {"salinity only, fresh water", 1, 0, 0.0f, 20.0f, -10.0f},
      {"temperature only at |REFTEM|", 0, 1, 30.0f, 12.0f, 12.0f},
      {"negative switches count as off", -1, -2, 30.0f, 20.0f, 10.0f},
  };
  for (const Case& c : cases) {
    make(3);
    ISTRAN(1) = c.salt;
    ISTRAN(2) = c.heat;
    REFTEM = c.reftem;
    fill(c.sal, c.tem);
    for (i32 l = 2; l <= LA; ++l) BUOY(l, 2) = 0.5f;  // an old value that must not survive
    CALBUOY(false);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(BUOY(l, k), 0.0f) << c.name;
  }
}

TEST_F(CalbuoyTest, WarmerThanReferenceIsLighter) {
  make(1);
  ISTRAN(2) = 1;
  REFTEM = 10.0f;
  fill(0.0f, 20.0f);
  TEM(3, 1) = 10.0f;
  CALBUOY(false);
  EXPECT_LT(BUOY(2, 1), 0.0f);
  EXPECT_EQ(BUOY(3, 1), 0.0f);
}

TEST_F(CalbuoyTest, LinearFormIsProportionalToSalinityAlone) {
  make(2);
  BUOYLINEAR = 1;
  ISTRAN(1) = ISTRAN(2) = ISTRAN(6) = 1;
  fill(20.0f, 25.0f);
  SAL(3, 2) = -4.0f;
  for (i32 l = 2; l <= LA; ++l) {
    SED(l, 1, 1) = 5000.0f;
    DENSAUX(l, 1) = 7.0f;
  }
  SEDCLASPA(1) = 3.77e-7f;
  SEDCLASSP1(1) = 2.65f;
  CALBUOY(true);
  EXPECT_EQ(BUOY(2, 1), 7.5e-4f * 20.0f);
  EXPECT_EQ(BUOY(3, 2), 7.5e-4f * -4.0f);
  EXPECT_EQ(DENSAUX(2, 1), 7.0f);
}

TEST_F(CalbuoyTest, SedimentAddsItsExcessDensityByVolume) {
  make(2);
  ISTRAN(6) = ISTRAN(7) = 1;
  const f32 pa_mud = 1.0f / 2.65e6f, pa_sand = 1.0f / 2.65e6f;
  SEDCLASPA(1) = pa_mud;
  SEDCLASSP1(1) = 2.65f;
  SEDCLASPA(2) = pa_sand;
  SEDCLASSP1(2) = 2.0f;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SED(l, k, 1) = 2650.0f;  // volume fraction 1e-3
      SND(l, k, 1) = 0.0f;
    }
  SND(3, 1, 1) = 5300.0f;  // sand adds 2e-3 at 1.0 excess
  CALBUOY(false);
  EXPECT_NEAR(BUOY(2, 1), 1.65e-3f, 1e-8f);
  EXPECT_NEAR(BUOY(3, 1), 1.65e-3f + 2e-3f, 1e-8f);
  EXPECT_NEAR(SCRLK3(3, 1), 3e-3f, 1e-9f);

  // A switch on with concentrations 0: the water value, and the scratch sums zeroed.
  make(2);
  ISTRAN(6) = 1;
  for (i32 l = 2; l <= LA; ++l) SCRLK3(l, 1) = SCRLK4(l, 1) = 9.0f;
  CALBUOY(false);
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(BUOY(l, 1), 0.0f);
    EXPECT_EQ(SCRLK3(l, 1), 0.0f);
    EXPECT_EQ(SCRLK4(l, 1), 0.0f);
  }
}

TEST_F(CalbuoyTest, OldBuoyancyLagsOneCallAndThreadsAgree) {
  std::vector<f32> first;
  for (int threads : {1, 3}) {
    make(3, threads);
    ISTRAN(1) = ISTRAN(2) = 1;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        SAL(l, k) = 10.0f + static_cast<f32>(l + 3 * k);
        TEM(l, k) = 4.0f + 0.7f * static_cast<f32>(l * k);
      }
    CALBUOY(true);
    std::vector<f32> b1;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) b1.push_back(BUOY(l, k));
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) SAL(l, k) += 1.0f;
    CALBUOY(true);
    std::size_t i = 0;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l, ++i) {
        EXPECT_EQ(DENSAUX(l, k), b1[i]);
        EXPECT_GT(BUOY(l, k), b1[i]);
      }
    if (first.empty())
      first = b1;
    else
      EXPECT_EQ(first, b1);
  }
}

// The half-step buoyancy of the two-time-level loop from three levels: a buoyancy changing
// steadily in time lands half a step ahead; three equal levels (a cold start) give the present
// one back to the bit; the levels move back one, and the step's end restores the present one.
TEST_F(CalbuoyTest, HalfStepBuoyancyExtrapolatesFromThreeLevels) {
  make(2);
  struct Case {
    const char* name;
    f32 b2, b1, b0, half;
  };
  const Case cases[] = {
      {"steady rise", 1.0e-3f, 1.2e-3f, 1.4e-3f, 1.5e-3f},
      {"steady fall", 2.0e-2f, 1.9e-2f, 1.8e-2f, 1.75e-2f},
      {"at rest", 2.6e-2f, 2.6e-2f, 2.6e-2f, 2.6e-2f},
      // A flip each step, the grid-scale internal wave: (23 + 16 + 5) / 12 of it, not 2.
      {"flip", 1.0e-3f, -1.0e-3f, 1.0e-3f, 44.0f / 12.0f * 1.0e-3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        DENSAUX2(l, k) = c.b2;
        DENSAUX(l, k) = c.b1;
        BUOY(l, k) = c.b0;
      }
    buoyancy_to_half_step();
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        if (c.b2 == c.b0 && c.b1 == c.b0)
          EXPECT_EQ(BUOY(l, k), c.b0);
        else
          EXPECT_NEAR(BUOY(l, k), c.half, 1e-8f);
        EXPECT_EQ(DENSAUX(l, k), c.b0);
        EXPECT_EQ(DENSAUX2(l, k), c.b1);
      }
    buoyancy_back_from_half_step();
    EXPECT_EQ(BUOY(LA, KC), c.b0);
  }
}

}  // namespace
}  // namespace kova
