// Series at the current time through the forcing updates: the time base of each routine and
// flag, series 0 zeroed while switched-off groups keep their values, the larvae behaviour
// columns, the vegetation classes that follow a series, the elevation offset, and the
// CDIAG.OUT records under the debug switch only.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hydro/hydro.hpp"
#include "hydro/hydro_test.hpp"
#include "hydro/sources_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {
namespace {

// Series time in minutes from 0 to 1000 min; the value column is the time in seconds, so an
// interpolated value reads back the model time at which the routine read its series.
constexpr f32 kUnit = 60.0f;
constexpr i32 kPts = 3;
const f32 kTimes[kPts] = {0.0f, 400.0f, 1000.0f};

class SeriesUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    BasinSetup s;
    s.kc = 2;
    s.dt = 10.0f;
    s.nelevser = 1;
    make_source_basin(s);
    TIMEUNITSEC = 60.0f;
    STARTTIME = 2.0f;  // 120 s
    N = 7;
    TIME_SECONDS = 1234.5;

    // Elevation series 1: both columns.
    PSERNPTS(1) = kPts;
    PSERPAR(1) = kUnit;
    ELEVSERPTR(1) = 1;
    // Flow series 1 and salinity series 1, layer 2 twice layer 1.
    NFLOWSER = 1;
    QSERNPTS(1) = kPts;
    QSERPAR1(1) = kUnit;
    FLOWSERPTR(1) = 1;
    ISTRAN(1) = 1;
    CSERCOUNT(1) = 1;
    CSERNPTS(1, 1) = kPts;
    CSERPAR1(1, 1) = kUnit;
    CSERPTR(1, 1) = 1;
    // Vegetation series 1 followed by class 1.
    NVEGSERPTS = 1;
    NVEGSER = 1;
    VEGINT1(1) = 1;
    VEGNPTS(1) = kPts;
    VEGSERPAR(1) = kUnit;
    VEGINT2(1) = 1;
    for (i32 m = 1; m <= kPts; ++m) {
      const f32 t = kTimes[m - 1], sec = t * kUnit;
      PSERTAB(m, 1) = t;
      PSERTABB(m, 1) = sec;
      PSERTABA(m, 1) = 2.0f * sec;
      QSERT(m, 1) = t;
      CSERTIME(m, 1, 1) = t;
      VEGSERTAB4(m, 1) = t;
      for (i32 k = 1; k <= 2; ++k) {
        QSERTAB(m, k, 1) = k * sec;
        CSERTAB(m, k, 1, 1) = k * sec;
      }
      VEGSERTAB1(m, 1) = sec;
      VEGSERTAB2(m, 1) = 1.0f;
      VEGSERTAB3(m, 1) = 1.0e-3f;
    }
  }
};

struct TimeBaseCase {
  const char* name;
  i32 dynamic;
  i32 flag;
  f64 elevation, concentration, flow;  // seconds at which each routine reads
};

TEST_F(SeriesUpdate, EachRoutineReadsAtItsTimeBase) {
  // N = 7, DT = 10 s, start 120 s: end of step 190 s, middle 185 s, start 180 s.
  const TimeBaseCase cases[] = {
      {"two-time-level step", 0, 2, 190.0, 185.0, 185.0},
      {"three-time-level step", 0, 3, 190.0, 180.0, 180.0},
      {"dynamic step", 1, 2, 1234.5, 1234.5, 1234.5},
      {"dynamic step, flag 3", 1, 3, 1234.5, 1234.5, 1234.5},
  };
  for (const TimeBaseCase& c : cases) {
    SetUp();
    DYNSTEP_FLAG = c.dynamic;
    CALPSER(c.flag);
    CALCSER(c.flag);
    CALVEGSER(c.flag);
    CALQVS(c.flag);
    EXPECT_NEAR(PSERCELLB(1), c.elevation, 1e-4) << c.name;
    EXPECT_NEAR(PSERCELLA(1), 2.0 * c.elevation, 2e-4) << c.name;
    EXPECT_NEAR(VEGSERE(1), c.elevation, 1e-4) << c.name;
    EXPECT_NEAR(CSERNOW(1, 1, 1), c.concentration, 1e-4) << c.name;
    EXPECT_NEAR(CSERNOW(2, 1, 1), 2.0 * c.concentration, 2e-4) << c.name;
    EXPECT_NEAR(QSERLK(1, 1), c.flow, 1e-4) << c.name;
    EXPECT_NEAR(QSERLK(2, 1), 2.0 * c.flow, 2e-4) << c.name;
    EXPECT_EQ(series_seconds(SeriesInstant::kStepEnd), c.elevation) << c.name;
  }
}

// Ten years in seconds with a one-second step: series times formed in 32 bits would move
// only every 32 s, so the value would stall and jump; it moves at every step.
TEST_F(SeriesUpdate, TenYearStartInSecondsMovesTheValueEveryStep) {
  TIMEUNITSEC = 1.0f;
  STARTTIME = 3.1536e8f;  // held exactly: a multiple of 32 s
  DT = 1.0f;
  CSERNPTS(1, 1) = 2;
  CSERPAR1(1, 1) = 1.0f;
  CSERTIME(1, 1, 1) = STARTTIME;
  CSERTIME(2, 1, 1) = STARTTIME + 3200.0f;  // also a multiple of 32 s
  CSERTAB(1, 1, 1, 1) = 0.0f;
  CSERTAB(2, 1, 1, 1) = 3200.0f;
  f32 last = -1.0f;
  for (i32 n = 1; n <= 100; ++n) {
    N = n;
    CALCSER(2);
    EXPECT_GT(CSERNOW(1, 1, 1), last) << "step " << n;
    EXPECT_NEAR(CSERNOW(1, 1, 1), n - 0.5, 1e-4) << "step " << n;
    last = CSERNOW(1, 1, 1);
  }
}

TEST_F(SeriesUpdate, BankErosionFollowsTheLoopsTimeLevelNotTheArgument) {
  ISTRAN(6) = 1;
  IBANKERO = 1;
  NBANKSER = 1;
  BESERNPTS(1) = kPts;
  BESERV1(1) = kUnit;
  BESERPTS(1) = 1;
  for (i32 m = 1; m <= kPts; ++m) {
    BESERTAB3(m, 1) = kTimes[m - 1];
    BESERTAB2(m, 1) = kTimes[m - 1] * kUnit;
    BESERTAB1(m, 1) = -kTimes[m - 1] * kUnit;
  }
  NTIMELEVEL = 3;
  CALCSER(2);
  EXPECT_NEAR(CSERNOW(1, 1, 1), 185.0, 1e-4);
  EXPECT_NEAR(BESERV3(1), 180.0, 1e-4);
  EXPECT_NEAR(BESERV2(1), -180.0, 1e-4);
}

TEST_F(SeriesUpdate, SeriesZeroIsZeroAndSwitchedOffGroupsKeepTheirValues) {
  CSERCOUNT(2) = 1;  // temperature has a series but is not transported
  CSERNOW(1, 1, 2) = 7.0f;
  CSERNOW(1, 0, 1) = 5.0f;
  WRCONC(0, 3) = 5.0f;
  CALCSER(2);
  EXPECT_EQ(CSERNOW(1, 0, 1), 0.0f);
  EXPECT_EQ(WRCONC(0, 3), 0.0f);
  EXPECT_EQ(CSERNOW(1, 1, 2), 7.0f);
}

TEST_F(SeriesUpdate, LarvaeBehaviourColumnsGoToTheirParameters) {
  ISTRAN(4) = 1;
  SFBNPTS = 2;
  CSERPAR90 = 1.0f;
  CSERFLAG = 1;
  CSERFIX6(1) = 0.0f;
  CSERFIX6(2) = 1000.0f;
  Table<f32, 1, 100>* col[] = {&CSERFIX3, &CSERFIX8, &CSERFIX7, &CSERFIX1,
                               &CSERFIX2, &CSERFIX5, &CSERFIX4};
  for (int c = 0; c < 7; ++c) {
    (*col[c])(1) = 0.0f;
    (*col[c])(2) = 1000.0f * (c + 1);
  }
  CALCSER(2);  // at 185 s
  const f32 got[] = {SFLPAR3, CSERPAR268, CSERPAR264, SFLPAR1, SFLPAR2, CSERPAR64, CSERPAR58};
  for (int c = 0; c < 7; ++c) EXPECT_NEAR(got[c], 185.0 * (c + 1), 1e-3) << "column " << c + 1;
}

TEST_F(SeriesUpdate, VegetationClassesFollowTheirSeriesAndKeepTheirOwnOtherwise) {
  NVEGSER = 2;
  VEGINT1(2) = 0;
  VEGSERE(2) = 3.0f;
  VEGPAR3(1) = 2.0f;
  VEGPAR4(1) = 4.0f;
  CALVEGSER(2);  // at 190 s: density 190, diameter 1e-3, height 1
  EXPECT_NEAR(VEGSERE(1), 190.0f, 1e-4);
  EXPECT_FLOAT_EQ(VEGPAR1(1), 1.0e-3f);
  EXPECT_FLOAT_EQ(VEGSERD(1), 1.0f);
  const f32 d2e = 1.0e-3f * 1.0e-3f * VEGSERE(1);
  EXPECT_FLOAT_EQ(VEGPAR2(1), 1.0e-3f * VEGSERE(1));
  EXPECT_FLOAT_EQ(VEGSERB(1), 1.0f - 2.0f * d2e);
  EXPECT_FLOAT_EQ(VEGSERC(1), VEGSERB(1));
  EXPECT_FLOAT_EQ(VEGSERA(1), 1.0f - 4.0f * d2e);
  EXPECT_EQ(VEGSERE(2), 3.0f);
}

TEST_F(SeriesUpdate, ElevationOffsetIsAddedToBothComponentsAndSeriesZeroIsZero) {
  PSERFAC = 9.81f;
  PSERCELLB(0) = 4.0f;
  CALPSER(2);
  EXPECT_EQ(PSERCELLB(0), 0.0f);
  EXPECT_NEAR(PSERCELLB(1), 190.0 + 9.81, 1e-4);
  EXPECT_NEAR(PSERCELLA(1), 380.0 + 9.81, 1e-4);
}

class Cdiag : public HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    BasinSetup s;
    s.kc = 14;
    make_source_basin(s);
    ISTRAN(1) = 1;
    CSERCOUNT(1) = 1;
    CSERNPTS(1, 1) = 2;
    CSERPAR1(1, 1) = 1.0f;
    CSERTIME(2, 1, 1) = 100.0f;
    for (i32 k = 1; k <= KC; ++k) {
      CSERTAB(1, k, 1, 1) = static_cast<f32>(k);
      CSERTAB(2, k, 1, 1) = static_cast<f32>(k);
    }
  }
};

TEST_F(Cdiag, WrittenAtStepOneWithTheDebugSwitchOnly) {
  QSERDIAG = 1;
  IDEBUG = false;
  CALCSER(2);
  EXPECT_FALSE(std::filesystem::exists("#output/CDIAG.OUT"));

  IDEBUG = true;
  N = 2;
  CALCSER(2);
  EXPECT_FALSE(std::filesystem::exists("#output/CDIAG.OUT"));

  N = 1;
  CALCSER(2);
  const std::string text = read("#output/CDIAG.OUT");
  std::string want = "\n TRANSPORT VARIABLE ID =    1\n\n";
  want += "    1  ";
  for (int k = 1; k <= 12; ++k) want += (Fmt("(E12.4)") << static_cast<f32>(k)).str().substr(0, 12);
  want += "\n       ";
  for (int k = 13; k <= 14; ++k)
    want += (Fmt("(E12.4)") << static_cast<f32>(k)).str().substr(0, 12);
  want += "\n";
  for (int nc = 2; nc <= 4; ++nc)
    want += "\n TRANSPORT VARIABLE ID =    " + std::to_string(nc) + "\n\n";
  EXPECT_EQ(text, want);
}

}  // namespace
}  // namespace kova::testing
