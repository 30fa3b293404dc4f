// The dispersion analysis called as each loop calls it: the Taylor coefficient of a steady
// linear shear for three diffusivities, two layer sets, both variants and both loops; zero
// coefficients without shear or with one layer; the files' layouts; the screening.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis_fixture.hpp"

namespace kova::testing {
namespace {

using DispersionTest = AnalysisTest;

// u = U z / H at the layer centres (U = 1 m/s, v = 0) and Kz at every interface, in a single
// cell of depth 10 m; 744 steps of 60 s a period, one period.
void shear(AnalysisTest& t, int isdisp, const std::vector<f32>& layers, f32 kz, f32 u0) {
  t.make({.ni = 1,
          .nj = 1,
          .kc = static_cast<int>(layers.size()),
          .isdisp = isdisp,
          .nsp = 744,
          .refperiod = 744 * 60.0f,
          .layers = layers});
  NPERIODS = 1;
  NSTEPTOTAL = NSTEPSPERIOD;
  NLASTPERSTART = NSTEPTOTAL - NSTEPSPERIOD + 2;
  f32 z = 0.0f;
  for (i32 k = 1; k <= KC; ++k) {
    const f32 zc = z + 0.5f * LAYERFRAC(k);
    z += LAYERFRAC(k);
    for (i32 l = 1; l <= LC; ++l) {
      UVEL(l, k) = u0 * zc;
      VVEL(l, k) = 0.0f;
    }
  }
  for (i32 l = 1; l <= LC; ++l)
    for (i32 k = 1; k <= KS; ++k) AB(l, k) = kz / 10.0f;
}

// The loops' output stage over the run: every step in the two-time-level loop, every
// NBALSTEPS steps in the three-time-level one; then the end of the loop.
void run(TimeLoop loop, i32 nbalsteps) {
  StepCall call{loop};
  NBALSTEPS = nbalsteps;
  NBALCOUNT = 1;
  for (i32 n = 1; n <= NSTEPTOTAL; ++n) {
    N = n;
    analyses_work(Stage::Outputs, call);
    if (loop == TimeLoop::ThreeLevel) NBALCOUNT = NBALCOUNT >= NBALSTEPS ? 1 : NBALCOUNT + 1;
  }
  HARMFLAG = 1;
  analyses_work(Stage::AfterLoop, call);
}

TEST_F(DispersionTest, SteadyShearGivesTaylorCoefficient) {
  const std::vector<f32> equal(10, 0.1f);
  const std::vector<f32> unequal{0.05f, 0.05f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.15f, 0.15f};
  struct Loop {
    TimeLoop loop;
    i32 nbal;
  };
  for (const f32 kz : {1e-2f, 1e-3f, 2e-4f})
    for (const auto* layers : {&equal, &unequal})
      for (const int twin : {2, 3})
        for (const Loop lp : {Loop{TimeLoop::TwoLevel, 1}, Loop{TimeLoop::ThreeLevel, 1},
                              Loop{TimeLoop::ThreeLevel, 4}}) {
          SCOPED_TRACE(::testing::Message()
                       << "Kz " << kz << " layers " << layers->front() << " CALDISP" << twin
                       << " loop " << static_cast<int>(lp.loop) << " nbal " << lp.nbal);
          shear(*this, twin, *layers, kz, 1.0f);
          run(lp.loop, lp.nbal);
          const f64 taylor = 1.0 * 100.0 / (120.0 * kz);
          EXPECT_NEAR(DXX(2), taylor, 0.01 * taylor);
          EXPECT_LT(std::fabs(DYY(2)), 1e-3 * taylor);
          EXPECT_LT(std::fabs(DXY(2)), 1e-3 * taylor);
          EXPECT_LT(std::fabs(DYX(2)), 1e-3 * taylor);
          EXPECT_EQ(DISPSTATE, 2);
        }
}

TEST_F(DispersionTest, TwinsAgreeInBothLoopsAndLeaveTheStepAlone) {
  const std::vector<f32> layers(6, 1.0f / 6.0f);
  struct Loop {
    TimeLoop loop;
    i32 nbal;
  };
  for (const Loop lp : {Loop{TimeLoop::TwoLevel, 1}, Loop{TimeLoop::ThreeLevel, 1},
                        Loop{TimeLoop::ThreeLevel, 4}}) {
    SCOPED_TRACE(lp.nbal);
    shear(*this, 2, layers, 1e-3f, 0.5f);
    DTSTEP = 12.5f;
    run(lp.loop, lp.nbal);
    EXPECT_EQ(DTSTEP, 12.5f);
    const f32 d2 = DXX(2);
    shear(*this, 3, layers, 1e-3f, 0.5f);
    DTSTEP = 12.5f;
    run(lp.loop, lp.nbal);
    EXPECT_EQ(DTSTEP, 12.5f);
    EXPECT_NEAR(DXX(2), d2, 1e-3 * d2);
    // The length of the imposed gradient drops out.
    shear(*this, 3, layers, 1e-3f, 0.5f);
    HMINDEPTH = 1.0f;
    run(lp.loop, lp.nbal);
    EXPECT_NEAR(DXX(2), d2, 1e-3 * d2);
  }
}

TEST_F(DispersionTest, SingularCellIsNamedOnceAndGetsZeros) {
  for (const int twin : {2, 3}) {
    SCOPED_TRACE(twin);
    kovalog().create();  // a fresh run log for each variant
    kovalog().release();
    make({.ni = 2, .nj = 1, .kc = 4, .isdisp = twin, .nsp = 744, .refperiod = 744 * 60.0f});
    NPERIODS = 1;
    NSTEPTOTAL = NSTEPSPERIOD;
    NLASTPERSTART = 2;
    for (i32 l = 1; l <= LC; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        UVEL(l, k) = 0.25f * static_cast<f32>(k);
        if (k <= KS) AB(l, k) = l == 2 ? std::nanf("") : 1e-4f;
      }
    run(TimeLoop::TwoLevel, 1);
    EXPECT_EQ(DXX(2), 0.0f);
    EXPECT_GT(DXX(3), 0.0f);
    EXPECT_EQ(occurrences(log_text(), "SINGULAR MATRIX."), 1) << log_text();
    EXPECT_NE(log_text().find("AT CELL I = 1, J = 1 (L = 2)"), std::string::npos);
  }
}

TEST_F(DispersionTest, NoShearOrOneLayerGivesZeros) {
  for (const int twin : {2, 3}) {
    SCOPED_TRACE(twin);
    shear(*this, twin, std::vector<f32>(4, 0.25f), 1e-3f, 0.0f);
    for (i32 l = 1; l <= LC; ++l)
      for (i32 k = 1; k <= KC; ++k) UVEL(l, k) = 0.7f;
    run(TimeLoop::TwoLevel, 1);
    EXPECT_EQ(DXX(2), 0.0f);
    EXPECT_EQ(DYY(2), 0.0f);
    shear(*this, twin, {1.0f}, 1e-3f, 1.0f);
    run(TimeLoop::ThreeLevel, 1);
    EXPECT_EQ(DXX(2), 0.0f);
    EXPECT_EQ(DXY(2), 0.0f);
    EXPECT_EQ(log_text().find("SINGULAR"), std::string::npos);
  }
}

TEST_F(DispersionTest, UnequalLayersKeepAUniformProfileUnderMixing) {
  // After the period the propagator product still maps a uniform profile onto itself.
  const std::vector<f32> layers{0.05f, 0.05f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.15f, 0.15f};
  shear(*this, 3, layers, 1e-2f, 1.0f);
  NSTEPTOTAL = 1000000;  // the period does not end
  StepCall call{TimeLoop::TwoLevel};
  for (N = 2; N <= 30; ++N) analyses_work(Stage::Outputs, call);
  for (i32 i = 1; i <= KC; ++i) {
    f32 s = 0;
    for (i32 j = 1; j <= KC; ++j) s += DISPPROP(i, j, 2);
    EXPECT_NEAR(s, 1.0f, 1e-5);
  }
}

TEST_F(DispersionTest, SingularValuesWrapAtEightAndFilesHaveTheirLayouts) {
  shear(*this, 2, std::vector<f32>(10, 0.1f), 1e-3f, 1.0f);
  run(TimeLoop::TwoLevel, 1);
  const auto s = lines_of("#output/SINVAL.OUT");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].size(), 8u + 8u * 14u);
  EXPECT_EQ(s[1].size(), 2u * 14u);
  const auto d = lines_of("#output/DISTEN.OUT");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0], "   I   J   LON         LAT         DXX          DXY          DYX          DYY");
  EXPECT_EQ(d[1].substr(0, 32), "   1   1   2.000E+03   2.002E+03");
  const auto u = lines_of("#output/UVERV.OUT");
  ASSERT_EQ(u.size(), 2u);
  EXPECT_EQ(u[1].size(), 32u + 5u * 14u);
  EXPECT_EQ(lines_of("#output/UVTSC.OUT")[1].size(), 32u + 6u * 14u);
}

TEST_F(DispersionTest, ScreeningReplacesImplausibleValuesByOpenNeighbours) {
  // A row of three cells; the middle one mixes so weakly that its DXX passes 10000 m2/s.
  for (const int twin : {2, 3}) {
    SCOPED_TRACE(twin);
    make({.ni = 3, .nj = 1, .kc = 5, .isdisp = twin, .nsp = 744, .refperiod = 744 * 60.0f});
    NPERIODS = 1;
    NSTEPTOTAL = NSTEPSPERIOD;
    NLASTPERSTART = 2;
    for (i32 l = 1; l <= LC; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        UVEL(l, k) = 0.2f * static_cast<f32>(k) - 0.1f;
        if (k <= KS) AB(l, k) = (l == 3 ? 1e-5f : 1e-2f) / 10.0f;
      }
    run(TimeLoop::TwoLevel, 1);
    const f32 taylor = 100.0f / (120.0f * 1e-2f);
    EXPECT_NEAR(DXX(2), taylor, 0.02f * taylor);
    EXPECT_NEAR(DXX(4), taylor, 0.02f * taylor);
    if (twin == 3) {
      EXPECT_FLOAT_EQ(DXX(3), 0.5f * (DXX(2) + DXX(4)));
      const auto d = lines_of("#output/DISDIA.OUT");
      ASSERT_EQ(d.size(), 1u);
      EXPECT_EQ(d[0].substr(0, 24), "  I=    2  J=    1  DXX=");
      EXPECT_GT(std::stod(d[0].substr(24)), 10000.0);
    } else {
      EXPECT_GT(DXX(3), 10000.0f);  // the singular-value variant does not screen
    }
  }
}

}  // namespace
}  // namespace kova::testing
