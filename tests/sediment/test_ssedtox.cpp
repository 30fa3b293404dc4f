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
    f32 acc, dt, w1, w2;
  };
  const Case cases[] = {
      // The three-level loop calls once per balance period: the time since the last call,
      // whatever NSEDSTEP, on the current level of a leapfrog step, the new one of a
      // correction step.
      {3, 0, 1, 0, 55.0f, 55.0f, 0.0f, 1.0f},
      {2, 0, 1, 0, 55.0f, 55.0f, 1.0f, 0.0f},
      {3, 0, 4, 0, 55.0f, 55.0f, 0.0f, 1.0f},
      {3, 0, 1, 0, 0.0f, 20.0f, 0.0f, 1.0f},  // no time known: one step of the scheme
      {2, 0, 1, 0, 0.0f, 10.0f, 1.0f, 0.0f},
      {2, 1, 1, 0, 55.0f, 10.0f, 0.0f, 1.0f},  // two-level loop, every step: one step
      {3, 1, 1, 0, 55.0f, 10.0f, 0.0f, 1.0f},  // two-level loop whatever the levels say
      {2, 1, 1, 1, 55.0f, 7.0f, 0.0f, 1.0f},   // dynamic step
      {2, 1, 4, 1, 55.0f, 55.0f, 0.0f, 1.0f},  // an interval of steps: the accumulated time
  };
  for (const Case& c : cases) {
    make_quiet();
    SEDSTEPACC = c.acc;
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
  EXPECT_EQ(ROUGHDIA.count(), static_cast<std::int64_t>(LCDIM) * KBDIM);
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
    ::testing::internal::CaptureStdout();  // the step's console lines are not looked at
    SSEDTOX(2, 1, 1.0f);
    ::testing::internal::GetCapturedStdout();
    SCOPED_TRACE(cohesive);
    if (cohesive)
      EXPECT_EQ(SND(2, 1, 1), 100.0f);  // the multi-class step in place of the sand step
    else
      EXPECT_LT(SND(2, 1, 1), 100.0f);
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

// Mass of class c (cohesive 1..NSED, then sand) in the water and every bed layer of all
// cells [g].
double class_mass(i32 c) {
  double m = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    double col = 0.0;
    for (i32 k = 1; k <= KC; ++k)
      col += double(LAYERFRAC(k)) * HP(l) * (c <= NSED ? SED(l, k, c) : SND(l, k, c - NSED));
    for (i32 k = 1; k <= KB; ++k) col += c <= NSED ? SEDB(l, k, c) : SNDB(l, k, c - NSED);
    m += col * CELLAREA(l);
  }
  return m;
}

// A closed 3 x 3 basin under a current strong enough to erode both kinds, sand bed load
// between the cells, a bank pair feeding the middle cell, thin top layers that run empty:
// every class keeps its mass over 300 sediment steps.
TEST_F(SsedtoxTest, ClosedBasinKeepsEveryClassThroughErosionBedLoadAndBank) {
  NBANKPAIRDIM = 1;
  NBANKSERDIM = 1;
  SedStepSetup s;
  s.ni = 3;
  s.nj = 3;
  s.kc = 3;
  s.kb = 4;
  s.nsed = 1;
  s.nsnd = 1;
  make_sed_column(s);
  NSEDSTEP = 1;
  DT = 20.0f;
  QQCONST23 = std::pow(16.6f, 2.0f / 3.0f);
  SEDC13V1 = 0.4f;
  WAVEC14A1 = 2.5e-5;
  C37PAR4 = 0.002f;
  C37PAR5 = 0.4f;
  IBEDCONSOL = 0;
  ICOHERO(1) = 4;
  IBEDLOAD = 1;
  IBANKERO = 1;
  NBANKPAIR = 1;
  BE_I1(1) = 1, BE_J1(1) = 2, BE_I2(1) = 2, BE_J2(1) = 2, BE_SER(1) = 1, BE_R5(1) = 1.0f;
  BESERV3(1) = 5.0f;  // g/s
  BESERV2(1) = 0.5f;
  for (i32 c = 1; c <= 2; ++c) {
    SEDCLASSP1(c) = 2.65f;
    SEDCLASPA(c) = 1.0f / 2.65e6f;
    SEDCLASSP2(c) = 0.6667f;
  }
  SEDCLSP4(1) = 1e-5f;
  SEDCLASSP3(1) = 1e-4f;  // critical stress, far below the current's
  SEDCLASSP7(1) = 5e-5f;
  SEDCLSINI(1) = 0.05f;
  SEDCLASSP5(1) = 1.0f;
  SEDCLASPC(2) = 2e-4f;
  SEDCLSP4(2) = SETSTVEL(2e-4f, 2.65f);
  SNDCLASSP1(2) = 0.047f;
  f32 dstar = 0, ustar = 0;
  SETSHLD(SEDCLASSP3(2), SNDCLASSP1(2), SEDCLASPC(2), SEDCLASSP1(2), dstar, ustar);
  SNDC42V1(2) = 1;
  SNDC42V2(2) = 1;
  BLCARD2(1) = 1.5f;
  BLCARD4(1) = BLCARD5(1) = 1.0f;
  for (i32 l = 1; l <= LC; ++l) {
    BCWGTW(l) = BCWGTE(l) = BCWGTS(l) = BCWGTN(l) = 1.0f;
    BEDCHG1(l) = BEDCHG2(l) = BEDCHG3(l) = BEDCHG4(l) = 1.0f;
    CELLFLAGB(l) = 1.0f;
    SEDTMPA(l) = 1.0f;
  }
  for (i32 l = 2; l <= LA; ++l) {
    const f32 speed = 0.5f + 0.1f * static_cast<f32>(l % 3);
    for (i32 k = 1; k <= KC; ++k) {
      if (FACEU(l) > 0.5f) UVEL(l, k) = speed;
      if (FACEV(l) > 0.5f) VVEL(l, k) = 0.3f * speed;
      SED(l, k, 1) = 20.0f;
      SND(l, k, 1) = 5.0f;
    }
    TURBQ2(l, 0) = QQCONST23 * 3e-3f * speed * speed;
    KBT(l) = 3;
    for (i32 k = 1; k <= 3; ++k) {
      // Thin top layers that the current and the bank empty.
      const f32 m = k == 3 ? 200.0f : 2000.0f;
      SEDB(l, k, 1) = SEDB1(l, k, 1) = m;
      SNDB(l, k, 1) = SNDB1(l, k, 1) = 2.0f * m;
      HBED(l, k) = HBED1(l, k) = 3.0f * m * SEDCLASPA(1) * 1.6667f;
      VRDBED(l, k) = VRDBED1(l, k) = 0.6667f;
      PORBED(l, k) = PORBED1(l, k) = 0.4f;
      BDENBED(l, k) = 1990.0f;
      TAUCRMASS(l, k) = 1e6f;  // no mass erosion
    }
  }
  const double m0[2] = {class_mass(1), class_mass(2)};
  for (int n = 1; n <= 300; ++n) {
    N = n;
    SSEDTOX(2, 1, 1.0f);
    for (i32 c = 1; c <= 2; ++c)
      ASSERT_NEAR(class_mass(c), m0[c - 1], 1e-5 * m0[c - 1]) << "class " << c << " step " << n;
  }
  // The current eroded both kinds through the thin top layers.
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_LT(KBT(l), 3) << l;
    EXPECT_GT(column_sed(l, 1), 20.0 * HP(l)) << l;
  }
}

}  // namespace
}  // namespace kova::testing
