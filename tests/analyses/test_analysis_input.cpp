// The checks of the analysis cards before the loop: analysis cells off the grid or on land
// and a negative window stop naming card and row; a window longer than the run, an odd
// number of periods for the two-period windows and constituents the window cannot separate
// are warned of, and the run goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis_fixture.hpp"

namespace kova::testing {
namespace {

using AnalysisInputTest = AnalysisTest;

void one_location(AnalysisTest& t, i32 i, i32 j) {
  t.make({.ni = 3, .nj = 2, .ntidecon = 1, .nharmloc = 2, .harmsw = 1});
  HARMV3 = 1;
  HARMLOC_I(1) = HARMLOCI(1) = 1;
  HARMLOC_I(2) = i;
  HARMLOCI(2) = j;
}

TEST_F(AnalysisInputTest, BadAnalysisCellsAndWindowStop) {
  struct Case {
    i32 i, j, harmv3;
    const char* text;
  };
  const Case cases[] = {
      {4, 1, 1, "ROW 2: THE ANALYSIS CELL I = 4, J = 1 IS OFF THE GRID"},
      {1, 0, 1, "ROW 2: THE ANALYSIS CELL I = 1, J = 0 IS OFF THE GRID"},
      {1, 1, -1, "VALUE 3 \\(HARMV3, THE ANALYSIS WINDOW IN REFERENCE PERIODS\\) = -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    one_location(*this, c.i, c.j);
    HARMV3 = c.harmv3;
    StepCall call{TimeLoop::TwoLevel};
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(analyses_start_up(call)), ::testing::ExitedWithCode(1),
                std::string(c.text) + ".*ON CARD C8[23] OF KOVA.INP");
  }
}

TEST_F(AnalysisInputTest, LandCellStops) {
  make({.ni = 3, .nj = 2, .ntidecon = 1, .nharmloc = 1, .harmsw = 1});
  HARMLOC_I(1) = 2;
  HARMLOCI(1) = 2;
  LIJ(2, 2) = 0;  // no water there
  StepCall call{TimeLoop::ThreeLevel};
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(analyses_start_up(call)), ::testing::ExitedWithCode(1),
              "ROW 1: THE ANALYSIS CELL I = 2, J = 2 IS NOT A WATER CELL.*ON CARD C83");
}

TEST_F(AnalysisInputTest, LongWindowAndOddPeriodsAreWarnedOf) {
  one_location(*this, 2, 2);
  HARMV3 = 5;
  NPERIODS = 3;
  NSTEPTOTAL = NPERIODS * NSTEPSPERIOD;
  HDMTV4 = NSTEPTOTAL - HARMV3 * NSTEPSPERIOD;
  HTASW = 1;
  StepCall call{TimeLoop::TwoLevel};
  analyses_start_up(call);
  EXPECT_EQ(HDMTV4, 1);
  const std::string log = log_text();
  EXPECT_NE(log.find("SAMPLING STARTS AT STEP 1"), std::string::npos) << log;
  EXPECT_NE(log.find("THE RUN OF 3 REFERENCE PERIODS IS ODD"), std::string::npos) << log;
}

// The three-time-level loop never runs the harmonic tidal analysis, and without correction
// passes never the dispersion analysis: each is warned of at start-up, naming its option, and
// neither warning comes where the loop does write the files.
TEST_F(AnalysisInputTest, AnalysesTheThreeLevelLoopCannotRunAreWarnedOf) {
  struct Case {
    TimeLoop loop;
    i32 htasw, isdisp, nbalsteps;
    bool tidal, dispersion;
  };
  const Case cases[] = {
      {TimeLoop::ThreeLevel, 1, 2, 0, true, true},
      {TimeLoop::ThreeLevel, 0, 3, -1, false, true},
      {TimeLoop::ThreeLevel, 1, 3, 8, true, false},
      {TimeLoop::TwoLevel, 1, 2, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.htasw) + " " + std::to_string(c.isdisp) + " " +
                 std::to_string(c.nbalsteps));
    make({.ni = 3, .nj = 2});
    kovalog().create();  // a log of this case's own
    kovalog().release();
    HTASW = c.htasw;
    ISDISP = c.isdisp;
    NBALSTEPS = c.nbalsteps;
    StepCall call{c.loop};
    analyses_start_up(call);
    const std::string log = log_text();
    EXPECT_EQ(log.find("HTASW = 1 (CARD C82 VALUE 5): THE THREE-TIME-LEVEL LOOP RUNS NO HARMONIC "
                       "TIDAL ANALYSIS") != std::string::npos,
              c.tidal)
        << log;
    const std::string disp = "ISDISP = " + std::to_string(c.isdisp) +
                             " (CARD C5 VALUE 3): WITHOUT CORRECTION PASSES (NBALSTEPS = " +
                             std::to_string(c.nbalsteps) + ", CARD C7 VALUE 6)";
    EXPECT_EQ(log.find(disp) != std::string::npos, c.dispersion) << log;
    EXPECT_EQ(log.find("NO DISTEN.OUT IS WRITTEN") != std::string::npos, c.dispersion) << log;
  }
}

TEST_F(AnalysisInputTest, InseparableConstituentsAreNamed) {
  // M2 and a period one part in 10^6 longer cannot be told apart in two periods.
  make({.ni = 2, .nj = 1, .ntidecon = 2, .nharmloc = 1, .harmsw = 1});
  NPERIODS = 4;
  NSTEPTOTAL = 4 * NSTEPSPERIOD;
  HARMV3 = 2;
  TIDEPERIOD(1) = 44714.16f;
  TIDEPERIOD(2) = 44714.20f;
  HARMNAME(1) = "M2";
  HARMNAME(2) = "M2X";
  HARMLOC_I(1) = HARMLOCI(1) = 1;
  HDMTV4 = NSTEPTOTAL - HARMV3 * NSTEPSPERIOD;
  StepCall call{TimeLoop::TwoLevel};
  for (N = 1; N <= NSTEPTOTAL; ++N) analyses_work(Stage::Outputs, call);
  HARMFLAG = 1;
  analyses_work(Stage::AfterLoop, call);
  const std::string log = log_text();
  EXPECT_NE(log.find("CANNOT SEPARATE THE CARD C15 CONSTITUENTS M2 M2X"), std::string::npos) << log;
}

}  // namespace
}  // namespace kova::testing
