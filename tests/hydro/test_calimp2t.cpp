// The semi-implicit momentum predictor and the two momentum steps in the depth-averaged run:
// the stress increments of the predictor, one layer keeping its surface stress, uniform buoyancy
// without interface terms, the external mode taking the predictor as its explicit flow, and a
// lake at rest, a seiche and a wind set-up that come out alike with either momentum step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hydro_test.hpp"
#include "momentum_fixture.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class Calimp2tTest : public HydroTest {};

BasinSetup basin(int kc) {
  BasinSetup s;
  s.ni = 6;
  s.nj = 4;
  s.kc = kc;
  s.eta = 0.0f;
  s.bed = [](int, int) { return -8.0f; };
  return s;
}

// Over the depth the stress divergence of the layers adds up to half the step times the surface
// stress less the bottom stress, whatever the shear between the layers.
TEST_F(Calimp2tTest, StressIncrementsSumToHalfStepSurfaceLessBottomStress) {
  for (int kc : {1, 3}) {
    testing::momentum_basin(basin(kc));
    if (kc == 3) testing::set_layers({0.5f, 0.3f, 0.2f});
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) UVEL(l, k) = 0.1f * static_cast<f32>(k * k) * FACEU(l);
    for (i32 l = 2; l <= LA; ++l) {
      WINDSTRY(l) = 3e-4f;
      HDMTACC3(l) = 1e-4f;
      WVEL(l, 1) = 0.01f;  // one layer: no flux through the surface
    }
    CALIMP2T();
    const i32 l = LIJ(3, 2);
    f32 sum = 0.0f;
    for (i32 k = 1; k <= KC; ++k) sum += LAYERFRAC(k) * SCRLK4(l, k);
    EXPECT_NEAR(sum, 0.5f * DT * (3e-4f - 1e-4f), 1e-8f) << kc;
    // The depth integral adds the other half of the surface stress.
    EXPECT_NEAR(EXPTERMD(l), YLENU(l) * (sum + 0.5f * DT * 3e-4f), 1e-6f) << kc;
    if (kc == 1) {
      EXPECT_EQ(MOMFX(l, 1), 0.0f);
      EXPECT_EQ(WTEMP(l, 1), 0.0f);
    }
  }
}

// Equal buoyancy everywhere: no interface term, and the layer baroclinic term of the predictor
// is the buoyancy head of the surface step between the cells.
TEST_F(Calimp2tTest, UniformBuoyancyHasNoInterfaceTerms) {
  BasinSetup s = basin(3);
  s.bed = [](int i, int) { return -8.0f + 0.25f * static_cast<float>(i); };
  testing::momentum_basin(s);
  GBUOY = GRAV;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) BUOY(l, k) = 0.01f;
  CALIMP2T();
  const i32 l = LIJ(3, 2);
  for (i32 k = 1; k <= KC - 1; ++k) {
    EXPECT_NEAR(BAROCX(l, k), 0.0f, 1e-7f);
    EXPECT_NEAR(BAROCY(l, k), 0.0f, 1e-7f);
  }
  // A flat surface over a sloping bed: the head difference is zero.
  for (i32 k = 1; k <= KC; ++k) EXPECT_NEAR(SCRLK4(l, k), 0.0f, 1e-6f) << k;
}

TEST_F(Calimp2tTest, ExternalModeTakesThePredictorAsItsExplicitFlow) {
  testing::momentum_basin(basin(1));
  TIMELOOPOPT = 2;
  for (i32 l = 2; l <= LA; ++l) {
    EXPTERMD(l) = 5.0f;
    EXPTERMC(l) = -2.0f;
    EXPTERMF(l) = 100.0f;  // nothing of the explicit-scheme terms is added
    WINDSTRY(l) = 1.0f;
    QXEXT(l) = 7.0f;
  }
  CALPUV2C();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(QXEXPL(l), FACESW2(l) * 5.0f) << l;
    EXPECT_EQ(QYEXPL(l), FACESW3(l) * -2.0f) << l;
  }
}

struct Run {
  f32 drift = 0.0f;  // largest elevation change at rest [m]
  f32 setup = 0.0f;  // mean surface difference between the ends under wind [m]
  f64 period = 0.0;  // seiche period [s]
};

// A closed basin 10 km long and 10 m deep in one row of 40 cells with steps in the bed.
BasinSetup long_basin() {
  BasinSetup s;
  s.ni = 40;
  s.nj = 1;
  s.dx = 250.0f;
  s.dy = 250.0f;
  s.dt = 10.0f;
  s.eta = 0.0f;
  s.bed = [](int, int) { return -10.0f; };
  return s;
}

void momentum_on(int option) {
  TIMELOOPOPT = option;
  HDIFFOPT = 1;
  HVISC0 = 1.0f;
  MOMSRCLOG = true;  // Coriolis 0 here: the total switches the terms off
}

f32 lake_drift(int option) {
  BasinSetup s = long_basin();
  s.nj = 3;
  s.eta = 0.5f;
  s.bed = [](int i, int j) { return -(1.0f + 3.0f * ((i / 3 + j) % 3)); };
  testing::momentum_basin(s);
  momentum_on(option);
  std::vector<f32> p0(P.begin(), P.end());
  for (int n = 0; n < 300; ++n) testing::momentum_step();
  f32 d = 0.0f;
  for (i32 l = 2; l <= LA; ++l) d = std::max(d, std::fabs(P(l) - p0[l - 1]) * GRAVINV);
  return d;
}

f64 seiche_period(int option) {
  testing::momentum_basin(long_basin());
  momentum_on(option);
  const f32 length = 10000.0f;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 x = (static_cast<f32>(IL(l)) - 0.5f) * 250.0f;
    HP(l) = H1P(l) = 10.0f + 0.05f * std::cos(3.14159265f * x / length);
    P(l) = (HP(l) + BELV(l)) * GRAV;
  }
  for (i32 l = 2; l <= LA; ++l) {
    HU(l) = 0.5f * (HP(l) + HP(l - 1));
    VFLOWHD(l) = 1.0f / std::max(HU(l), 1e-6f);
  }
  const i32 west = LIJ(1, 1);
  std::vector<f64> ups;
  f32 last = P(west) * GRAVINV;
  for (int n = 1; n <= 800; ++n) {
    testing::momentum_step();
    const f32 now = P(west) * GRAVINV;
    if (last < 0.0f && now >= 0.0f) ups.push_back((n - 1 + last / (last - now)) * 10.0);
    last = now;
  }
  return ups.size() >= 2 ? (ups.back() - ups.front()) / static_cast<f64>(ups.size() - 1) : 0.0;
}

// A wind stress raised slowly over ten seiche periods, then held: the surface tilts by
// tau L / (g H) between the ends, measured as the mean over the last seiche period.
f32 wind_setup(int option) {
  testing::momentum_basin(long_basin());
  momentum_on(option);
  const f32 tau = 1e-4f;
  const i32 w = LIJ(1, 1), e = LIJ(40, 1);
  f64 sum = 0.0;
  int count = 0;
  const int ramp = 2000, hold = 400, avg = 200;
  for (int n = 1; n <= ramp + hold; ++n) {
    const f32 r = std::min(1.0f, static_cast<f32>(n) / static_cast<f32>(ramp));
    for (i32 l = 2; l <= LA; ++l) WINDSTRY(l) = r * tau * FACEU(l);
    testing::momentum_step();
    if (n > ramp + hold - avg) {
      sum += (P(e) - P(w)) * GRAVINV;
      ++count;
    }
  }
  return static_cast<f32>(sum / count);
}

TEST_F(Calimp2tTest, EitherMomentumStepKeepsALakeAtRestAndGivesTheSeicheAndTheSetUp) {
  const f64 period = 2.0 * 10000.0 / std::sqrt(9.81 * 10.0);
  const f32 setup = 1e-4f * 9750.0f / (9.81f * 10.0f);  // between the end cell centres
  f32 setups[3] = {};
  for (int option : {1, 2}) {
    EXPECT_LT(lake_drift(option), 1e-5f) << option;
    EXPECT_NEAR(seiche_period(option) / period, 1.0, 0.01) << option;
    setups[option] = wind_setup(option);
    EXPECT_NEAR(setups[option] / setup, 1.0f, 0.03f) << option;
  }
  EXPECT_NEAR(setups[2] / setups[1], 1.0f, 0.01f);
}

}  // namespace
}  // namespace kova
