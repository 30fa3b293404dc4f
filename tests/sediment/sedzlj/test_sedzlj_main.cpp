// The step of the multi-class bed model on small closed basins: the sediment of water, bed,
// bed-load layer and pending exchange is kept through erosion and deposition, settling, bed
// load on uniform and stretched grids and the bed change; the erosion of an hour does not
// depend on how it is cut into sediment steps; thread counts give identical results; the
// settling-only variant loses what a single layer settles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sediment/sedzlj/zlj_fixture.hpp"

namespace kova {
namespace {

using testing::make_zlj;
using testing::ZljSetup;

class ZljStep : public testing::SedStepTest {};

// A 5 x 5 basin with a sand and a fine class over thick core layers, a current along x that
// rises above the critical stresses and falls below them again.
void make_basin5(int kc, bool stretched, int threads = 1) {
  ZljSetup z;
  z.ni = 5;
  z.nj = 5;
  z.kc = kc;
  z.kb = 4;
  z.diam = {20.0, 300.0};
  z.h = 2.0f;
  z.dt = 30.0f;
  z.threads = threads;
  make_zlj(z);
  ZLJTAUCONST = 0.0;
  ZLJZ0 = 200.0;
  ZLJBEDLOAD = 1;
  ZLJMORPH = 1;
  ZLJSLOPE = 1;
  ISWAVE = 0;
  ZLJTCRE(2) = 1.5;
  ZLJTCRSUS(2) = 4.0;
  for (i32 l = 2; l <= LA; ++l) {
    if (stretched) {
      const f32 dx = 50.0f + 25.0f * static_cast<f32>(IL(l));
      DXCELL(l) = dx;
      CELLAREA(l) = dx * DYCELL(l);
      CELLAREAINV(l) = 1.0f / CELLAREA(l);
    }
    BELV(l) = -2.0f + 0.002f * static_cast<f32>(IL(l) + JL(l));
    HP(l) = 2.0f;
    HPAUX(l) = 0.5f;
    ZBEDB(l) = BELV(l);
    HBEDT(l) = 0.0f;
    for (i32 k = 1; k <= KB; ++k) {
      ZLJBEDA(k, l) = ZLJBEDMASS0(k, l) = k <= 2 ? 0.0 : 20.0 + static_cast<f64>(l);
      ZLJBEDB(k, l) = k <= 2 ? 0 : 1;
      ZLJTAUCRL(k, l) = 0.8;
      HBEDT(l) += static_cast<f32>(0.01 * ZLJBEDA(k, l) / ZLJBEDDEN(k, l));
    }
    ZBEDB(l) = BELV(l) - HBEDT(l);
    for (i32 ns = 1; ns <= NSEDDIM; ++ns)
      for (i32 k = 1; k <= KC; ++k)
        SED(l, k, ns) = 10.0f * static_cast<f32>(ns) + static_cast<f32>(k);
  }
  for (i32 l = 1; l <= LC; ++l) {
    HU(l) = 2.0f;
    HV(l) = 2.0f;
    CELLFLAGB(l) = 1.0f;
  }
}

// Current speed of step n of 500: up to 1.2 m/s and back to rest.
void set_current(int n, float peak = 1.2f) {
  const f32 u = peak * std::sin(3.14159265f * static_cast<f32>(n) / 500.0f);
  for (i32 l = 1; l <= LC; ++l) {
    UEXT(l) = u * 2.0f;
    VEXT(l) = 0.1f * u * 2.0f;
    for (i32 k = 1; k <= KC; ++k) {
      UVEL(l, k) = u;
      VVEL(l, k) = 0.1f * u;
    }
  }
}

TEST_F(ZljStep, ClosedBasinKeepsItsSediment) {
  for (int kc : {1, 3})
    for (bool stretched : {false, true}) {
      SCOPED_TRACE(std::to_string(kc) + (stretched ? " layers, stretched" : " layers, uniform"));
      make_basin5(kc, stretched);
      IGRPOPT(6) = 1;
      const double m0 = testing::zlj_total_mass();
      double eroded = 0.0, bedload = 0.0;
      for (int n = 1; n <= 500; ++n) {
        N = n;
        set_current(n);
        SEDZLJ_MAIN();
        for (i32 l = 2; l <= LA; ++l) {
          eroded += ZLJCELLC(l);
          bedload = std::max(bedload, ZLJBLFLUX(1, l, 2) * ZLJHBLOLD(l, 2));
        }
      }
      EXPECT_GT(eroded, 0.0);
      EXPECT_GT(bedload, 0.0);
      EXPECT_NEAR(testing::zlj_total_mass() / m0, 1.0, 1e-6);
    }
}

// One hour at a constant stress over thick layers: one, four steps per sediment step and the
// half-length steps of a three-level loop erode alike.
TEST_F(ZljStep, ErosionOfAnHourDoesNotDependOnTheSedimentStep) {
  std::vector<double> eroded;
  for (float dt : {60.0f, 240.0f, 30.0f}) {
    ZljSetup z;
    z.ni = 3;
    z.nj = 3;
    z.kb = 4;
    z.diam = {20.0};
    z.dt = 60.0f;
    make_zlj(z);
    DTSTEP = dt;
    DTSTEPINV = 1.0f / dt;
    ZLJTAUCONST = 5.0;
    for (i32 l = 2; l <= LA; ++l) {
      ZLJBEDA(3, l) = ZLJBEDMASS0(3, l) = 1000.0;
      ZLJTAUCRL(3, l) = 0.5;
    }
    const int steps = static_cast<int>(3600.0f / dt);
    for (int n = 1; n <= steps; ++n) {
      N = n;
      SEDZLJ_MAIN();
    }
    eroded.push_back(1000.0 - ZLJBEDA(3, 5));
  }
  EXPECT_GT(eroded[0], 0.0);
  EXPECT_NEAR(eroded[1] / eroded[0], 1.0, 0.02);
  EXPECT_NEAR(eroded[2] / eroded[0], 1.0, 0.02);
}

TEST_F(ZljStep, BedSedimentAndFluxesAreTheSameOnOneAndFourThreads) {
  std::vector<std::vector<double>> runs;
  for (int threads : {1, 4}) {
    make_basin5(3, true, threads);
    for (int n = 1; n <= 100; ++n) {
      N = n;
      set_current(n * 3);
      SEDZLJ_MAIN();
    }
    std::vector<double> v;
    for (i32 l = 2; l <= LA; ++l) {
      for (i32 k = 1; k <= KB; ++k) v.push_back(ZLJBEDA(k, l));
      for (i32 ns = 1; ns <= NSEDDIM; ++ns) {
        for (i32 k = 1; k <= KC; ++k) v.push_back(SED(l, k, ns));
        v.push_back(SEDFLUXK(l, 0, ns));
        v.push_back(ZLJFRAC(ns, 1, l));
      }
      v.push_back(ZLJTAU(l));
      v.push_back(HP(l));
    }
    runs.push_back(v);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (std::size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i], runs[1][i]) << i;
}

TEST_F(ZljStep, SettlingOnlyVariantOfOneLayerLosesWhatSettles) {
  ZljSetup z;
  z.ni = 1;
  z.nj = 3;
  z.kc = 1;
  z.diam = {100.0};
  z.h = 2.0f;
  z.dt = 100.0f;
  make_zlj(z);
  ZLJMODE = 2;
  ZLJTAUCONST = 1.0;
  for (i32 l = 2; l <= LA; ++l) SED(l, 1, 1) = 40.0f;
  N = 1;
  SEDZLJ_MAIN();
  const double w = ZLJWSET(1) / 100.0, h = 2.0, dt = 100.0;
  const double cnew = 40.0 - 40.0 * w * dt / (h + dt * w);
  EXPECT_NEAR(SED(2, 1, 1), cnew, 1e-4);
  EXPECT_NEAR(SEDFLUXK(2, 0, 1), -w * cnew, 1e-6);
  // With three layers nothing stops at layer 1: the column loses to the bed what the bed
  // flux says.
  z.kc = 3;
  make_zlj(z);
  ZLJMODE = 2;
  ZLJTAUCONST = 1.0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= 3; ++k) SED(l, k, 1) = 40.0f;
  N = 1;
  double before = 0.0;
  for (i32 k = 1; k <= 3; ++k) before += LAYERFRAC(k) * HP(2) * SED(2, k, 1);
  SEDZLJ_MAIN();
  double after = 0.0;
  for (i32 k = 1; k <= 3; ++k) after += LAYERFRAC(k) * HP(2) * SED(2, k, 1);
  EXPECT_LT(SEDFLUXK(2, 0, 1), 0.0f);
  EXPECT_NEAR(after - before, SEDFLUXK(2, 0, 1) * dt, 1e-3);
}

TEST_F(ZljStep, BeforeTheStartStepOnlyStressAndSlopeChange) {
  ZljSetup z;
  z.ni = 1;
  z.nj = 3;
  z.kb = 4;
  make_zlj(z);
  ZLJSTART = 5;
  ZLJTAUCONST = 7.0;
  ZLJSLOPE = 0;
  for (i32 l = 2; l <= LA; ++l) ZLJSLOPEF(l) = 3.0, SED(l, 1, 1) = 5.0f;
  N = 4;
  SEDZLJ_MAIN();
  EXPECT_EQ(ZLJTAU(2), 7.0);
  EXPECT_EQ(ZLJSLOPEF(2), 1.0);
  EXPECT_EQ(SED(2, 1, 1), 5.0f);
  EXPECT_EQ(SEDFLUXK(2, 0, 1), 0.0f);
  N = 5;
  SEDZLJ_MAIN();
  EXPECT_NE(SEDFLUXK(2, 0, 1), 0.0f);
}

}  // namespace
}  // namespace kova
