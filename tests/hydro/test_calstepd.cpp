// The dynamic time step: the largest whole number of base steps below the safe limit, growth
// by one base step a call, the cut at the reference-period boundary, the warning records when
// the limit falls below the base step, the momentum limit of a uniform flow, the case of no
// limit at all, and the same bits with 1 and 4 threads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hydro_test.hpp"
#include "loop_fixture.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;
using testing::occurrences;

class CalstepdTest : public HydroTest {
 protected:
  // A 5 x 4 basin of 1 m cells with DT = 1 s and a uniform flow u (m/s) everywhere, the dummy
  // cells included: every cell gives the momentum limit 1 / u.
  void make(f32 u, f32 v = 0.0f) {
    BasinSetup s;
    s.ni = 5;
    s.nj = 4;
    s.dx = s.dy = 1.0f;
    testing::LoopSetup t;
    t.refperiod = 100.0f;
    t.nstepsperiod = 100;
    testing::make_loop_basin(s, t);
    DYNSTEP_FLAG = 1;
    DTSAFETY = 1.0f;
    for (i32 l = 1; l <= LC; ++l) {
      UVEL(l, 1) = u;
      VVEL(l, 1) = v;
    }
  }
};

TEST_F(CalstepdTest, StepIsTheLargestWholeNumberOfBaseStepsBelowTheSafeLimit) {
  // Limit 4 s times the safety factor: 3.4, exactly 3 and 1.2 base steps.
  struct Case {
    f32 safety;
    i32 steps;
  };
  for (const Case c : {Case{0.85f, 3}, Case{0.75f, 2}, Case{0.3f, 1}, Case{2.5f, 9}}) {
    make(0.25f);
    DTSAFETY = c.safety;
    N = 1;
    DTDYN = 50.0f;  // growth does not limit here
    CALSTEPD();
    EXPECT_EQ(NSTEP_INCR, c.steps) << c.safety;
    EXPECT_EQ(DTDYN, static_cast<f32>(c.steps) * DT) << c.safety;
    EXPECT_EQ(DTMIN, DT);
    EXPECT_EQ(DYNSTEP5, DYNSTEP1);
  }
  EXPECT_EQ(occurrences(log_text(), "TIME,DTDYN"), 0);
}

TEST_F(CalstepdTest, StepGrowsByOneBaseStepPerCall) {
  make(0.1f);  // a limit of 10 base steps
  N = 0;
  std::vector<i32> steps;
  for (int call = 0; call < 6; ++call) {
    CALSTEPD();
    steps.push_back(NSTEP_INCR);
    N += NSTEP_INCR;
  }
  EXPECT_EQ(steps, (std::vector<i32>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CalstepdTest, StepIsCutToLandOnTheNextPeriodBoundary) {
  make(0.1f);
  DTSAFETY = 0.85f;  // 8.5 base steps: 8
  N = 95;
  DTDYN = 8.0f;
  CALSTEPD();
  EXPECT_EQ(NSTEP_INCR, 5);
  EXPECT_EQ(DTDYN, 5.0f);
  N = 100;
  DTDYN = 8.0f;
  CALSTEPD();
  EXPECT_EQ(NSTEP_INCR, 8);
}

TEST_F(CalstepdTest, MomentumLimitOfAUniformFlowIsSafetyOverCourantRate) {
  make(0.3f, -0.2f);
  DTSAFETY = 0.9f;
  N = 1;
  CALSTEPD();
  EXPECT_NEAR(DTLIMMOM, 0.9 / (0.3 / 1.0 + 0.2 / 1.0), 1e-6);
  EXPECT_EQ(DYNSTEP1, 2);
  // No transported constituent: the advection limit is not evaluated.
  EXPECT_EQ(DTLIMADV, 2.0f * REFPERIOD * DTSAFETY);
  // A dry cell enters no minimum.
  for (i32 l = 2; l <= LA; ++l) CELLWET(l) = false;
  UVEL(LA, 1) = 0.01f;
  CELLWET(LA) = true;
  CALSTEPD();
  EXPECT_EQ(DYNSTEP1, LA);
}

TEST_F(CalstepdTest, LimitBelowTheBaseStepWarnsAndTakesOneBaseStep) {
  for (bool dhdt : {false, true}) {
    make(2.5f);  // 0.4 s
    DHDT_LIMIT_FLAG = dhdt ? 1.0f : 0.0f;
    N = 7;
    TIMEDAY = 1.5;
    DTDYN = 1.0f;
    ::testing::internal::CaptureStdout();
    CALSTEPD();
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(NSTEP_INCR, 1);
    EXPECT_EQ(DTDYN, DT);
    const std::string first =
        "  TIME,DTDYN,DTMIN,I,J =      1.50000  0.4000E+00  0.1000E+01      1      1\n";
    const std::string mom = "  MOM  ADV,I,J,DTM =     1    1   0.4000E+00\n";
    const std::string mass = "  MASS ADV,I,J,DTM =     0    0   0.2000E+03\n";
    // No transport: no advection limit. Every cell with an open face has the friction limit
    // of a reference period, the first of them is named.
    const std::string curv = "  CURV ACC,I,J,DTM =     1    1   0.1000E+03\n";
    std::string want = first + mom + mass + curv;
    // With the depth-change limit the fifth record follows; at rest no cell lowers it.
    if (dhdt) want += "  LIM DHDT,I,J,DTM =     0    0   0.2000E+03\n";
    EXPECT_EQ(console, want);
    const std::string log = log_text();
    EXPECT_NE(log.find(want), std::string::npos) << log;
    kovalog().create();
    kovalog().release();
  }
}

TEST_F(CalstepdTest, WithoutAnyLimitTheStepFollowsFromTwoPeriodsWithoutWarning) {
  make(0.0f);
  DTSAFETY = 2.0f;
  N = 3;
  DTDYN = 500.0f;
  for (i32 l = 1; l <= LC; ++l) CELLWET(l) = false;
  CALSTEPD();
  EXPECT_EQ(DYNSTEP5, 0);
  EXPECT_EQ(NSTEP_INCR, 97);  // the period cut: 100 - 3
  EXPECT_EQ(occurrences(log_text(), "TIME,DTDYN"), 0);
}

TEST_F(CalstepdTest, DepthChangeLimitFloorsTheDepthsOfWetCells) {
  make(0.0f);
  DHDT_LIMIT_FLAG = 0.5f;
  HDRYMIN = 0.1f;
  const i32 l = LIJ(3, 2);
  HP(l) = 0.001f;
  H1P(l) = 0.5f;
  N = 1;
  DTDYN = 4.0f;
  CALSTEPD();
  EXPECT_EQ(HP(l), HDRYMIN / 10.0f);
  EXPECT_EQ(H1P(l), 0.5f);
  // The step before (4 s) times HP / |HP - H1P| times the factor.
  EXPECT_EQ(DYNSTEP4, l);
  EXPECT_NEAR(DTLIMDHDT, 4.0 * 0.01 / 0.49 * 0.5, 1e-5);
}

// All four limits on an uneven basin with a closed cell and a subgrid link.
std::vector<f32> limits_on(int threads) {
  BasinSetup s;
  s.ni = 17;
  s.nj = 9;
  s.dx = 50.0f;
  s.dy = 40.0f;
  s.kc = 3;
  s.threads = threads;
  testing::LoopSetup t;
  t.refperiod = 3600.0f;
  t.nstepsperiod = 360;
  testing::make_loop_basin(s, t);
  DYNSTEP_FLAG = 1;
  DTSAFETY = 0.8f;
  DHDT_LIMIT_FLAG = 0.3f;
  ISTRAN(1) = 1;
  NCHANCON = 1;
  CHANTYPE(1) = 3;
  CHANLCHAN2(1) = 5;
  CHANLCHAN(1) = 9;
  CHANLHOST(1) = 12;
  CHANFLOWA(1) = 2.0f;
  CHANFLOWB(1) = -1.5f;
  const i32 closed = LIJ(8, 5);
  FACEU(closed) = FACEU(closed + 1) = FACEV(closed) = FACEV(LJPLUS(closed)) = 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 x = static_cast<f32>(l);
    for (i32 k = 1; k <= KC; ++k) {
      UVEL(l, k) = 0.4f * std::sin(0.37f * x + k);
      VVEL(l, k) = 0.3f * std::cos(0.21f * x - k);
      QXTRAN(l, k) = 20.0f * std::sin(0.5f * x * k);
      QYTRAN(l, k) = 15.0f * std::cos(0.4f * x * k);
      QZTRAN(l, k) = 0.001f * std::sin(x + k);
      QSUMLK(l, k) = -0.5f * std::cos(x);
      FXYWORK(l, k) = 50.0f * x;
    }
    TURBQ2(l, 0) = 1e-4f * x;
    HP(l) = 2.0f + 0.1f * std::sin(x);
    H1P(l) = 2.0f + 0.1f * std::cos(x);
    HPAUX(l) = 1.0f / HP(l);
  }
  N = 40;
  DTDYN = 3.0f * DT;
  CALSTEPD();
  std::vector<f32> out = {DTDYN,    DTLIMMOM,  DTLIMADV,
                          DTLIMBOT, DTLIMDHDT, static_cast<f32>(NSTEP_INCR)};
  for (i32 c : {DYNSTEP1, DYNSTEP2, DYNSTEP3, DYNSTEP4, DYNSTEP5})
    out.push_back(static_cast<f32>(c));
  for (i32 l = 2; l <= LA; ++l) {
    out.push_back(HP(l));
    out.push_back(H1P(l));
  }
  return out;
}

TEST_F(CalstepdTest, LimitsGiveTheSameBitsOnOneAndFourThreads) {
  const std::vector<f32> one = limits_on(1);
  const std::vector<f32> four = limits_on(4);
  EXPECT_EQ(one, four);
  EXPECT_LT(one[3], 2.0f * REFPERIOD * DTSAFETY);  // the closed cell gave a friction limit
}

}  // namespace
}  // namespace kova
