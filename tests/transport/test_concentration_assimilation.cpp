// The concentration assimilation: nudges toward a series or another cell by the weight, the
// salt added against the change of salt mass and the balance it is taken from, the period
// tables, CDATASM.DIA byte for byte, no work without locations, and the stops on bad
// locations of card C66B.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "../hydro/hydro_test.hpp"
#include "heat_fixture.hpp"

namespace kova {
namespace {

using testing::HeatSetup;
using testing::make_heat_basin;
using testing::TransportSetup;

class Assimilation : public testing::HydroTest {
 protected:
  // Two locations on a 3 x 2 grid of two layers: the first nudged toward series 1, the second
  // toward the first's cell.
  void basin(int mode1 = 0, float w = 0.5f) {
    HeatSetup h;
    h.kc = 2;
    h.nj = 2;
    h.nc66a = 2;
    h.nperiods = 3;
    make_heat_basin(h);
    ISTRAN(2) = 0;
    NSTEPSPERIOD = 4;
    CONCOPT66A = 2;
    CONCC66A2 = w;
    CONCLOC_L(1) = mode1;
    CONCLOC_I(1) = 2, CONCMAPI(1) = 1;
    CONCLOC_L(2) = 1;
    CONCLOC_I(2) = 3, CONCMAPI(2) = 2;
    CONCLOC_V(2) = 2, CONCMAPK(2) = 1;
    for (i32 mc = 1; mc <= 7; ++mc) CONCMAPSW(1, mc) = 1;
    IC6EXTRA(1) = IC6EXTRA(2) = 1;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        SAL(l, k) = 10.0f + static_cast<f32>(l + k);
        TEM(l, k) = 5.0f + static_cast<f32>(k);
      }
    for (i32 k = 1; k <= KC; ++k) {
      CSERNOW(k, 1, 1) = 30.0f;
      CSERNOW(k, 1, 2) = 20.0f;
    }
    N = 2;
    BALACC1 = BALACC2 = 0.0f;
  }
  static double salt() {
    double m = 0;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) m += SAL(l, k) * HP(l) * CELLAREA(l) * LAYERFRAC(k);
    return m;
  }
};

TEST_F(Assimilation, NudgesByModeWeightSeriesAndValue) {
  struct Case {
    const char* what;
    int mode;
    float w;
    int nser;
    float cs;
    float expect1;  // salinity of layer 1 of the first location after the call (was 14)
  };
  const Case cases[] = {
      {"W = 1 sets the series value", 0, 1.0f, 1, 30, 30},
      {"W = 0.5 goes half way", 0, 0.5f, 1, 30, 22},
      {"W = 0 changes nothing", 0, 0.0f, 1, 30, 14},
      {"no series", 0, 1.0f, 0, 30, 14},
      {"series value 0 is no target", 0, 1.0f, 1, 0, 14},
      {"mode 1 toward its own cell", 1, 1.0f, 1, 30, 14},
      {"other modes only report", 2, 1.0f, 1, 30, 14},
  };
  for (const Case& c : cases) {
    basin(c.mode, c.w);
    CONCMAPSW(1, 1) = c.nser;
    for (i32 k = 1; k <= KC; ++k) CSERNOW(k, 1, 1) = c.cs;
    if (c.mode == 1) CONCLOC_V(1) = 2, CONCMAPK(1) = 1;  // its own cell
    const i32 l1 = LIJ(2, 1), l2 = LIJ(3, 2);
    const f32 source = c.expect1;
    const f32 before2 = SAL(l2, 1);
    const double m0 = salt();
    concentration_assimilation();
    EXPECT_FLOAT_EQ(SAL(l1, 1), c.expect1) << c.what;
    // The second location takes the first's cell by the weight.
    EXPECT_FLOAT_EQ(SAL(l2, 1), c.w * source + (1 - c.w) * before2) << c.what;
    EXPECT_NEAR(ASMSALSUM, salt() - m0, 1e-5 * m0) << c.what;
  }
}

TEST_F(Assimilation, SaltAddedIsBookedInTablesAndTakenOffTheBalanceOnce) {
  basin();
  TIMELOOPOPT = 1;
  BALANCESWITCH = 1;
  const double m0 = salt();
  const i32 l1 = LIJ(2, 1);
  const f32 s1 = SAL(l1, 1), s2 = SAL(l1, 2), t1 = TEM(l1, 1), t2 = TEM(l1, 2);
  concentration_assimilation();
  const f32 first = ASMSALSUM;
  EXPECT_NEAR(first, salt() - m0, 1e-5 * m0);
  EXPECT_EQ(BALACC2, -first);
  // The sum starts afresh every call: a second call takes off only its own nudges.
  const double m1 = salt();
  concentration_assimilation();
  EXPECT_NEAR(ASMSALSUM, salt() - m1, 1e-5 * m0);
  EXPECT_FLOAT_EQ(BALACC2, -first - ASMSALSUM);
  EXPECT_EQ(NDAYA, 1);
  const f32 vol = 0.5f * 0.5f * CELLAREA(l1) * HP(l1);
  // Two calls of half-way nudges: the second starts from half the first's distance.
  EXPECT_NEAR(CONSERTC(1, 1), 1.5f * vol * ((30 - s1) + (30 - s2)),
              1e-5 * std::fabs(CONSERTC(1, 1)));
  EXPECT_NEAR(
      CONSERTA(1, 1),
      vol * ((1 - 30 / s1) + (1 - 30 / s2) + (1 - 30 / (s1 + 30) * 2) + (1 - 30 / (s2 + 30) * 2)),
      1e-5 * std::fabs(CONSERTA(1, 1)));
  EXPECT_NEAR(CONSERTB(1, 1),
              vol * ((20 - t1) + (20 - t2)) + vol * ((20 - (t1 + 20) / 2) + (20 - (t2 + 20) / 2)),
              1e-3 * std::fabs(CONSERTB(1, 1)));
  EXPECT_EQ(CONSERTA(2, 1), 0.0f);

  // The last step of a run that ends on a period boundary has no row.
  N = 12;
  const f32 c1 = CONSERTC(1, 1);
  concentration_assimilation();
  EXPECT_EQ(NDAYA, 4);
  EXPECT_EQ(CONSERTC(1, 1), c1);
  EXPECT_FLOAT_EQ(SAL(l1, 1), 28.0f) << "the cell is still nudged";
  // Fresh water adds salt but no relative change.
  N = 9;
  for (i32 k = 1; k <= KC; ++k) SAL(l1, k) = 0.0f;
  concentration_assimilation();
  EXPECT_EQ(NDAYA, 3);
  EXPECT_EQ(CONSERTA(3, 1), 0.0f);
  EXPECT_NEAR(CONSERTC(3, 1), vol * 60, 1e-5 * vol * 60);
  TIMELOOPOPT = 1;
  BALANCESWITCH = 0;
}

TEST_F(Assimilation, NoLocationsTouchNothing) {
  TransportSetup s;
  testing::make_transport_basin(s);
  ISTRAN(1) = 2;
  CONCOPT66A = 0;
  BALANCESWITCH = 1;
  BALACC2 = 3.0f;
  for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = 7.0f;
  N = 1;
  IDEBUG = true;
  ::testing::internal::CaptureStdout();
  CALCONC(2, 1);
  ::testing::internal::GetCapturedStdout();
  IDEBUG = false;
  BALANCESWITCH = 0;
  EXPECT_FALSE(std::filesystem::exists("#output/CDATASM.DIA"));
  EXPECT_EQ(BALACC2, 3.0f);
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(SAL(l, 1), 7.0f);
}

TEST_F(Assimilation, DiagnosticFileByteForByte) {
  basin(0, 1.0f);
  CONCMAPSW(2, 1) = 0;
  CONCMAPSW(2, 2) = 0;
  std::ofstream("#output/CDATASM.DIA") << "an earlier run\n";
  IDEBUG = true;
  N = 1;
  concentration_assimilation();
  const char* step1_lines[] = {
      // K = 1: location 1 before and after its nudge, location 2 (no series, mode 1) twice.
      " SAL     1    1    2    1    1 0.300E+02 0.140E+02",
      " SAL     1    1    2    1    1 0.300E+02 0.300E+02",
      " SAL     1    2    3    2    0 0.000E+00 0.180E+02",
      " SAL     1    2    3    2    0 0.000E+00 0.180E+02",
      " SAL     1    1    2    1    1 0.300E+02 0.150E+02",
      " SAL     1    1    2    1    1 0.300E+02 0.300E+02",
      " SAL     1    2    3    2    0 0.000E+00 0.190E+02",
      " SAL     1    2    3    2    0 0.000E+00 0.190E+02",
      " TEM     1    1    2    1    1 0.200E+02 0.600E+01",
      " TEM     1    1    2    1    1 0.200E+02 0.200E+02",
      " TEM     1    2    3    2    0 0.000E+00 0.600E+01",
      " TEM     1    2    3    2    0 0.000E+00 0.600E+01",
      " TEM     1    1    2    1    1 0.200E+02 0.700E+01",
      " TEM     1    1    2    1    1 0.200E+02 0.200E+02",
      " TEM     1    2    3    2    0 0.000E+00 0.700E+01",
      " TEM     1    2    3    2    0 0.000E+00 0.700E+01",
  };
  std::string step1;
  for (const char* line : step1_lines) step1 += std::string(line) + "\n";
  EXPECT_EQ(read("#output/CDATASM.DIA"), step1);
  N = 2;
  concentration_assimilation();
  EXPECT_EQ(read("#output/CDATASM.DIA"), step1) << "only the first step and the period's end";
  N = 4;
  concentration_assimilation();
  const std::string all = read("#output/CDATASM.DIA");
  ASSERT_GT(all.size(), step1.size());
  const std::string head =
      " N,NDAYA = " + std::string(11, ' ') + "4" + std::string(11, ' ') + "2\n";
  EXPECT_EQ(all.substr(step1.size(), head.size()), head);
  EXPECT_EQ(all.substr(step1.size() + head.size(), 51),
            " SAL     4    1    2    1    1 0.300E+02 0.300E+02\n");
  IDEBUG = false;
}

TEST_F(Assimilation, BadLocationsStopNamingTheCard) {
  struct Case {
    const char* what;
    int loc, i, j;  // nudged cell of the location
    int src_i, src_j;
    int nser;
    const char* message;
  };
  const Case cases[] = {
      {"nudged cell off the grid", 1, 9, 1, 2, 1, 1,
       "LOCATION 1: THE NUDGED CELL I,J = 9 1 IS NOT A WATER CELL.*ON CARD C66B"},
      {"source cell off the grid", 2, 3, 2, 0, 0, 1,
       "LOCATION 2: THE SOURCE CELL I,J = 0 0 IS NOT A WATER CELL.*ON CARD C66B"},
      {"series beyond the table", 1, 2, 1, 2, 1, 3,
       "LOCATION 1: SERIES 3 OF COLUMN 1 EXCEEDS THE 2 SERIES DIMENSIONED.*ON CARD C66B"},
  };
  for (const Case& c : cases) {
    basin();
    if (c.loc == 1) {
      CONCLOC_I(1) = c.i, CONCMAPI(1) = c.j;
      CONCMAPSW(1, 1) = c.nser;
    } else {
      CONCLOC_V(2) = c.src_i, CONCMAPK(2) = c.src_j;
    }
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(concentration_assimilation()), ::testing::ExitedWithCode(1),
                c.message)
        << c.what;
  }
  basin();
  CONCOPT66A = 3;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(concentration_assimilation()), ::testing::ExitedWithCode(1),
              "THE 3 LOCATIONS EXCEED THE 2 DIMENSIONED.*ON CARD C66B");
}

}  // namespace
}  // namespace kova
