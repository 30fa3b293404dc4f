// The least-squares harmonic analysis called as the loops call it: given constituents with a
// mean, a linear trend at any start time, the sample steps, and the layout of LSHA.OUT.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "analysis_fixture.hpp"

namespace kova::testing {
namespace {

using LsqharmTest = AnalysisTest;
constexpr f64 kPi = 3.14159265358979323846;

// M2 = the reference period, M4 its half; one location, the surface only.
void setup(AnalysisTest& t, int trend, f32 start_days) {
  t.make({.ni = 2, .nj = 1, .ntidecon = 2, .nharmloc = 1, .harmsw = 1});
  NPERIODS = 4;
  NSTEPTOTAL = NPERIODS * NSTEPSPERIOD;
  STARTTIME = start_days;
  HARMV3 = 2;
  HARMOPT4 = trend;
  TIDEPERIOD(1) = 44714.16f;
  TIDEPERIOD(2) = 22357.08f;
  HARMNAME(1) = "M2";
  HARMNAME(2) = "M4";
  HARMLOC_I(1) = 1;
  HARMLOCI(1) = 1;
  // Selects the surface record for this location. The salinity and east-current tests clear it and
  // set HARMLOCV3 or HARMLOCV4 instead.
  HARMLOCJ(1) = 1;
  HARMLOCNAME(1) = "MOUTH";
  // The step at which sampling starts, here 192 - 2 * 48 = 96. It is not derived again later, so a
  // test that changes HARMV3 or NSTEPTOTAL must set it anew.
  HDMTV4 = NSTEPTOTAL - HARMV3 * NSTEPSPERIOD;
}

// Runs the loop's output stage over the whole run with the surface z(T), then the final call.
int run(const std::function<f64(f64)>& z) {
  StepCall call{TimeLoop::TwoLevel};
  for (i32 n = 1; n <= NSTEPTOTAL; ++n) {
    N = n;
    // P holds the surface times GRAV. It is filled after N is set, so that the time belongs to
    // this step, and before the output stage, which samples it.
    for (i32 l = 2; l <= LA; ++l) P(l) = static_cast<f32>(GRAV * z(analysis_time()));
    analyses_work(Stage::Outputs, call);
  }
  // Marks the end of the run for the final call. The fit results and LSHA.OUT are read only after
  // that call.
  HARMFLAG = 1;
  analyses_work(Stage::AfterLoop, call);
  return static_cast<int>(LSQNSAMP);
}

TEST_F(LsqharmTest, RecoversMeanAndTwoConstituents) {
  setup(*this, 0, 0.0f);
  const f64 z0 = 0.35, a1 = 1.2, p1 = 0.7, a2 = 0.15, p2 = -2.0;
  const int n = run([&](f64 t) {
    return z0 + a1 * std::cos(2 * kPi * std::fmod(t, 44714.16f) / 44714.16f - p1) +
           a2 * std::cos(2 * kPi * std::fmod(t, 22357.08f) / 22357.08f - p2);
  });
  // Steps 96 to 192 are sampled every 48 / 24 = 2 steps with both ends included: 96 / 2 + 1 = 49.
  EXPECT_EQ(n, 49);
  EXPECT_NEAR(LSQCOEF(1), z0, 1e-4);
  EXPECT_NEAR(LSQAMPL(1), a1, 1e-4);
  EXPECT_NEAR(LSQAMPL(2), a2, 1e-4);
  // Phases come back as times in seconds: 0.7 / (2 pi) * 44714.16 is about 4982 s.
  EXPECT_NEAR(LSQPHSL(1), p1 / (2 * kPi) * 44714.16, 10.0);
  // A negative phase is listed one period later: (-2 + 2 pi) / (2 pi) * 22357.08 is about 15241 s.
  EXPECT_NEAR(LSQPHSL(2), (p2 + 2 * kPi) / (2 * kPi) * 22357.08, 10.0);

  const auto v = lines_of("#output/LSHA.OUT");
  ASSERT_GT(v.size(), 20u);
  EXPECT_EQ(v[0], " TREND NOT REMOVED" + std::string(63, ' '));
  EXPECT_EQ(v[3], "  SINGULAR VALUES");
  // Five coefficients, the mean and a cosine and sine for each of two constituents, give five
  // singular values, one to a line.
  for (int i = 6; i < 11; ++i) EXPECT_EQ(v[i].size(), 13u) << v[i];
  for (int i = 11; i < 16; ++i) EXPECT_EQ(v[i], "") << i;
  EXPECT_EQ(v[16].substr(0, 44), " FREE SURFACE DISPLACEMENT, NO TREND REMOVED");
  EXPECT_EQ(v[19], " MOUTH                   I=    1    J=    1");
  EXPECT_EQ(v[22].substr(0, 8), "  MEAN= ");
  EXPECT_EQ(v[25], "  SYMBOL   TCP            AMPLITUDE      PHASE");
  EXPECT_EQ(v[27].substr(56), "    M2");
  EXPECT_EQ(v[28].substr(56), "    M4");
}

TEST_F(LsqharmTest, TrendIsRemovedAtAnyStartTime) {
  // At a start of 1000 days b * t is already about 173 m, while the window adds only 0.18 m. The
  // late start shows whether the slope survives such a large offset.
  for (const f32 start : {0.0f, 1000.0f}) {
    SCOPED_TRACE(start);
    setup(*this, 1, start);
    const f64 a = 0.4, b = 2.0e-6;
    run([&](f64 t) { return a + b * t; });
    EXPECT_NEAR(LSQZP1(1), b, 1e-4 * b);
    // Two periods, 89428 s, over which the trend rises about 0.179 m. The amplitudes left after
    // its removal must stay below a ten-thousandth of that.
    const f64 window = HARMV3 * static_cast<f64>(REFPERIOD);
    EXPECT_LT(LSQAMPL(1), 1e-4 * b * window);
    EXPECT_LT(LSQAMPL(2), 1e-4 * b * window);
    const auto v = lines_of("#output/LSHA.OUT");
    EXPECT_EQ(v[0].substr(0, 27), " TREND, P0+P1DT1*T, REMOVED");
    // Two coefficients per constituent: four singular values.
    EXPECT_EQ(v[6].size(), 13u);
    EXPECT_EQ(v[9].size(), 13u);
    EXPECT_EQ(v[10], "");
  }
}

TEST_F(LsqharmTest, SalinityPhaseOfSixHoursListsInHours) {
  setup(*this, 0, 0.0f);
  // Switches the location from the surface to salinity. The test has its own loop because run()
  // imposes only a surface.
  HARMLOCJ(1) = 0;
  HARMLOCV3(1) = 1;
  StepCall call{TimeLoop::TwoLevel};
  for (i32 n = 1; n <= NSTEPTOTAL; ++n) {
    N = n;
    const f64 t = analysis_time();
    for (i32 l = 2; l <= LA; ++l)
      SAL(l, 1) =
          static_cast<f32>(20.0 + 2.0 * std::cos(2 * kPi * std::fmod(t, 44714.16) / 44714.16 -
                                                 2 * kPi * 21600.0 / 44714.16));
    analyses_work(Stage::Outputs, call);
  }
  HARMFLAG = 1;
  analyses_work(Stage::AfterLoop, call);
  const std::string text = read("#output/LSHA.OUT");
  // The imposed lag of 21600 s is 6 h. The line break in the search text ties the value to the end
  // of its line.
  EXPECT_NE(text.find("    0.600E+01\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" SALINITY, NO TREND REMOVED"), std::string::npos);
  EXPECT_NE(text.find("K=    1"), std::string::npos);
}

TEST_F(LsqharmTest, SampleEveryHourOfThePeriodAtLeastEveryStep) {
  struct Case {
    int nsp, harmv3, samples;
  };
  // The sampling interval is nsp / 24 steps but at least 1. 48 steps give every second step, 96 /
  // 2 + 1 = 49; a window of 0 leaves the last step alone; 12 steps would give 0, so each step
  // counts, 12 + 1 = 13.
  for (const Case c : {Case{48, 2, 49}, Case{48, 0, 1}, Case{12, 1, 13}}) {
    SCOPED_TRACE(c.nsp);
    make({.ni = 2, .nj = 1, .ntidecon = 1, .nharmloc = 1, .harmsw = 1, .nsp = c.nsp});
    NPERIODS = 3;
    NSTEPTOTAL = NPERIODS * NSTEPSPERIOD;
    TIDEPERIOD(1) = REFPERIOD;
    HARMV3 = c.harmv3;
    HARMLOC_I(1) = HARMLOCI(1) = 1;
    HDMTV4 = NSTEPTOTAL - HARMV3 * NSTEPSPERIOD;
    EXPECT_EQ(run([](f64) { return 0.0; }), c.samples);
  }
}

TEST_F(LsqharmTest, NoConstituentsGiveTheMeanAlone) {
  make({.ni = 2, .nj = 1, .ntidecon = 0, .nharmloc = 1, .harmsw = 1});
  NPERIODS = 2;
  NSTEPTOTAL = 96;
  HARMV3 = 1;
  HARMLOC_I(1) = HARMLOCI(1) = 1;
  HARMLOCJ(1) = 1;
  HDMTV4 = 48;
  run([](f64) { return 0.25; });
  EXPECT_NEAR(LSQCOEF(1), 0.25, 1e-6);
  const auto v = lines_of("#output/LSHA.OUT");
  // Title, singular values (1), the record's title, location, mean and an empty table.
  EXPECT_EQ(v[6].size(), 13u);
  // With one singular value instead of five, everything below moves up four lines against the
  // two-constituent listing: the title from 16 to 12, the mean from 22 to 18.
  EXPECT_EQ(v[7], "");
  EXPECT_EQ(v[12].substr(0, 26), " FREE SURFACE DISPLACEMENT");
  EXPECT_EQ(v[18], "  MEAN=        0.2500");
  EXPECT_EQ(v[21], "  SYMBOL   TCP            AMPLITUDE      PHASE");
}

TEST_F(LsqharmTest, EastCurrentEllipseAndItsPhaseListInHours) {
  setup(*this, 0, 0.0f);
  HARMLOCJ(1) = 0;
  HARMLOCV4(1) = 1;
  const f64 a = 0.6, phi0 = 1.1;
  StepCall call{TimeLoop::TwoLevel};
  for (i32 n = 1; n <= NSTEPTOTAL; ++n) {
    N = n;
    const f64 th = 2 * kPi * std::fmod(analysis_time(), 44714.16) / 44714.16;
    set_current(static_cast<f32>(a * std::cos(th - phi0)), 0.0f);
    analyses_work(Stage::Outputs, call);
  }
  HARMFLAG = 1;
  analyses_work(Stage::AfterLoop, call);
  // 1.1 / (2 pi) * 44714.16 is about 7828 s. With no north component the ellipse collapses to a
  // line along east, so its phase and that of the east current are the same.
  const f64 ptime = phi0 / (2 * kPi) * 44714.16;
  EXPECT_NEAR(LSQMAJ(1), a, 1e-4);
  EXPECT_NEAR(LSQMIN(1), 0.0, 1e-4);
  EXPECT_NEAR(LSQANG(1), 0.0, 1e-2);
  EXPECT_NEAR(LSQPHE(1), ptime, 10.0);
  EXPECT_NEAR(LSQPHU(1), ptime, 10.0);
  // The fourth tail list holds the ellipse phase in hours, E12.3, as every current record.
  const std::string text = read("#output/LSHA.OUT");
  // The expected text is formatted from the fitted phase, about 2.17 h, not from the imposed one,
  // so the fit's tolerance cannot upset the comparison of digits.
  Fmt want("(1X,E12.3)");
  want << static_cast<f32>(LSQPHE(1) / 3600.0f);
  EXPECT_NE(text.find(want.str()), std::string::npos) << text;
  EXPECT_NE(text.find(" HORIZONTAL EXTERNAL MODE VELOCITY, NO TREND REMOVED"), std::string::npos);
}

TEST_F(LsqharmTest, OneSampleTrendIsFlatAndDryCellHasNoCurrent) {
  setup(*this, 1, 0.0f);
  // A window of no periods leaves the last step as the single sample, so the start step set by
  // setup() has to move there.
  HARMV3 = 0;
  HDMTV4 = NSTEPTOTAL;
  HARMLOCV4(1) = 1;
  for (i32 l = 2; l <= LA; ++l) HP(l) = 0.0f;
  // The imposed current is not zero, so the zeros expected below can only come from the zero
  // depth.
  set_current(0.3f, 0.2f);
  EXPECT_EQ(run([](f64) { return 0.42; }), 1);
  // One sample cannot fix a slope: it must be exactly 0, with the intercept taking the sample
  // itself, 0.42.
  EXPECT_EQ(LSQZP1(1), 0.0);
  EXPECT_NEAR(LSQZP0(1), 0.42, 1e-6);
  EXPECT_EQ(LSQUE(1), 0.0);
  EXPECT_EQ(LSQVE(1), 0.0);
}

}  // namespace
}  // namespace kova::testing
