// The sediment step driver: its step length and time-level weights, the saved work made once,
// the routines it skips by the switches and the order of the skip lines, the timer, and the
// still-water settling column through the whole step.
#include <cmath>
#include <string>

#include "common/sediment_formulas.hpp"
#include "sediment/sedstep_fixture.hpp"

namespace kova::testing {
namespace {

class SsedtoxTest : public SedStepTest {};

// A strip of still water without transported sediment: only the driver's own work shows.
void make_quiet(int nsed = 0, int nsnd = 0) {
  SedStepSetup s;
  s.nsed = nsed;
  s.nsnd = nsnd;
  make_sed_column(s);
  DT = 10.0f;
  DTTWICE = 20.0f;
  DTDYN = 7.0f;
  SEDSTEPACC = 55.0f;
  for (i32 l = 1; l <= LC; ++l) {
    BCWGTW(l) = BCWGTE(l) = BCWGTS(l) = BCWGTN(l) = 1.0f;
    BEDCHG1(l) = BEDCHG2(l) = BEDCHG3(l) = BEDCHG4(l) = 1.0f;
  }
}

TEST_F(SsedtoxTest, StepLengthAndWeightsFollowTheSchemeAndTheInterval) {
  struct Case {
    i32 levels, twoloop, nsedstep, dynstep;
    f32 dt, w1, w2;
  };
  const Case cases[] = {
      {3, 0, 1, 0, 20.0f, 0.0f, 1.0f},  // three-level step: 2 DT on the current level
      {2, 0, 1, 0, 10.0f, 1.0f, 0.0f},  // correction step of the three-level loop
      {2, 1, 1, 0, 10.0f, 0.0f, 1.0f},  // two-level loop
      {3, 1, 1, 0, 10.0f, 0.0f, 1.0f},  // two-level loop whatever the levels say
      {2, 1, 1, 1, 7.0f, 0.0f, 1.0f},   // dynamic step
      {3, 0, 4, 0, 55.0f, 0.0f, 1.0f},  // an interval of steps: the accumulated time
      {2, 1, 4, 1, 55.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    make_quiet();
    NSEDSTEP = c.nsedstep;
    DYNSTEP_FLAG = c.dynstep;
    C37PAR6 = 4.0f;
    C37PAR7 = 9.0f;
    SSEDTOX(c.levels, c.twoloop, 1.0f);
    SCOPED_TRACE(::testing::Message() << c.levels << " " << c.twoloop << " " << c.nsedstep);
    EXPECT_EQ(DTSTEP, c.dt);
    EXPECT_EQ(DTSTEPINV, 1.0f / c.dt);
    EXPECT_EQ(WSEDPAR1, c.w1);
    EXPECT_EQ(WSEDPAR2, c.w2);
    EXPECT_EQ(NTIMELEVEL, c.levels);
    EXPECT_EQ(TWOLEVEL_ARG, c.twoloop);
    EXPECT_EQ(CSEDFULLDEP, 6.0f);
  }
}

TEST_F(SsedtoxTest, SavedWorkIsMadeOnceAndTheTimerGrows) {
  make_quiet();
  SEDCELLFAC(2) = 0.25f;
  EXPECT_FALSE(DELHBEDT.allocated());
  NSEDSTEP = 1;
  CORNEROPT = 1;
  BCWGTW(2) = 1.5f;  // exactly 1.5 does not mark a boundary cell
  BCWGTN(3) = 2.0f;
  SSEDTOX(2, 1, 1.0f);
  ASSERT_TRUE(DELHBEDT.allocated());
  EXPECT_EQ(SEDCELLFAC(2), 1.0f);
  EXPECT_EQ(VELRATIO2(2), 1.0f);  // one water layer: the ratios keep their start
  EXPECT_EQ(VELRATIOP(3), 1.0f);
  EXPECT_EQ(ROUGHDIA.size(), static_cast<std::int64_t>(LCDIM) * KBDIM);
  EXPECT_EQ(BNDCELLMASK(2), 0);
  EXPECT_EQ(BNDCELLMASK(3), 1);
  SEDCELLFAC(2) = 0.25f;
  Z0GRAIN(2) = 3.0f;
  const f64 t1 = TSSEDTOX;
  EXPECT_GE(t1, 0.0);
  for (int i = 0; i < 50; ++i) SSEDTOX(2, 1, 1.0f);
  EXPECT_EQ(SEDCELLFAC(2), 0.25f);  // later calls neither remake nor reset
  EXPECT_EQ(Z0GRAIN(2), 3.0f);
  EXPECT_GE(TSSEDTOX, t1);
}

// Sand settling in the water column shows whether the sand step ran.
TEST_F(SsedtoxTest, MultiClassBedModelSkipsTheSandStepOnlyWithCohesiveTransport) {
  for (const bool cohesive : {true, false}) {
    make_quiet(1, 1);
    ISTRAN(GRP_SED) = cohesive ? 1 : 0;
    SEDZLJON = true;
    NSEDSTEP = 1;
    SEDCLASPC(2) = 1e-4f;
    SEDCLSP4(2) = SETSTVEL(1e-4f, 2.65f);
    SNDC42V1(2) = 5;
    SEDC13V1 = 0.4f;
    for (i32 l = 2; l <= LA; ++l) SND(l, 1, 1) = 100.0f;
    ::testing::internal::CaptureStdout();
    SSEDTOX(2, 1, 1.0f);
    const std::string out = ::testing::internal::GetCapturedStdout();
    SCOPED_TRACE(cohesive);
    if (cohesive) {
      EXPECT_EQ(out, "SEDZLJ_MAIN IS NOT BUILT YET: SKIPPED\n");
      EXPECT_EQ(SND(2, 1, 1), 100.0f);
    } else {
      EXPECT_EQ(out.find("SEDZLJ_MAIN"), std::string::npos);
      EXPECT_LT(SND(2, 1, 1), 100.0f);
    }
  }
}

TEST_F(SsedtoxTest, ToxicRoutinesAreSkippedInTheirOrder) {
  for (const i32 food : {0, 1}) {
    make_quiet();
    NSEDSTEP = 1;
    ISTRAN(5) = 1;
    IFOODCHAIN = food;
    ::testing::internal::CaptureStdout();
    SSEDTOX(2, 1, 1.0f);
    SSEDTOX(2, 1, 1.0f);
    const std::string want = std::string(
                                 "CALTOX IS NOT BUILT YET: SKIPPED\n"
                                 "CALTOXB IS NOT BUILT YET: SKIPPED\n"
                                 "TOXCHEM IS NOT BUILT YET: SKIPPED\n") +
                             (food ? "FOODCHAIN IS NOT BUILT YET: SKIPPED\n" : "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), want);
  }
}

// The one-layer still-water column of the cohesive step, now through the whole sediment step:
// deposited fraction 1 - (1 + ws dt / H)^-n, water + bed constant.
TEST_F(SsedtoxTest, SettlingColumnThroughTheWholeStep) {
  make_quiet(1, 0);
  NSEDSTEP = 1;
  ICOHSET = 0;
  IDEPOPT(1) = 0;
  ICOHERO(1) = 1;
  SEDCLASPA(1) = 1.0f / 2.65e6f;
  SEDCLSP4(1) = SETSTVEL(5e-5f, 2.65f);
  SEDCLASSP7(1) = 1.0f;
  SEDCLASSP3(1) = 1.0f;  // critical stress far above the zero bed stress
  SEDCLASSP6(1) = 1.0f;
  C37PAR5 = 0.6f;
  for (i32 l = 2; l <= LA; ++l) {
    SED(l, 1, 1) = 100.0f;
    VRDBED(l, 1) = 1.5f;
    BDENBED(l, 1) = 1650.0f;
  }
  DT = 20.0f;
  const double m0 = column_sed(2, 1);
  for (int n = 1; n <= 44; ++n) {
    SSEDTOX(2, 1, 1.0f);
    ASSERT_NEAR(column_sed(2, 1) + SEDB(2, 1, 1), m0, 1e-5 * m0) << n;
  }
  EXPECT_NEAR(SEDB(2, 1, 1) / m0, 0.62439, 1e-4);
  EXPECT_GT(TAUCRSURF(2, 1), 0.0f);  // the top layer's erosion properties were formed
}

}  // namespace
}  // namespace kova::testing
