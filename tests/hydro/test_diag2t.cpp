// Diagnostic files of the time loops: the ZVOLBAL.OUT record with its interpolation in the
// area-volume table and both time bases, CFLMAX.OUT with one and with fourteen layers and a
// value too wide for its field, and DRYLOSS.OUT, each record exactly.
#include <gtest/gtest.h>

#include <string>

#include "hydro_test.hpp"
#include "loop_fixture.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class Diag2tTest : public HydroTest {
 protected:
  void make(int kc) {
    BasinSetup s;
    s.ni = 2;
    s.nj = 1;
    s.kc = kc;
    testing::make_loop_basin(s, testing::LoopSetup{});
  }
};

TEST_F(Diag2tTest, VolumeRecordInterpolatesLevelAndAreaAndAppends) {
  make(1);
  remove_if_exists(out_path("ZVOLBAL.OUT"));
  HDMTFLAG2 = 2;
  const f32 vol[] = {0.0f, 100.0f, 300.0f}, lev[] = {-2.0f, -1.0f, 0.0f},
            area[] = {10.0f, 50.0f, 90.0f};
  for (int i = 1; i <= 3; ++i) {
    CELLAUX1(i) = vol[i - 1];
    HDMTAUX1(i) = lev[i - 1];
    HDMTAUX2(i) = area[i - 1];
  }
  DT = 10.0f;
  TSERTIMEUNIT = 3600.0f;
  N = 12;
  PUVFACA4 = 200.0f;
  PUVFAC44 = 150.0f;
  write_zvolbal_record();
  // Outside the table the level and the area of the last record stay.
  PUVFACA4 = 500.0f;
  N = 360;
  write_zvolbal_record();
  // With the dynamic step the time comes from the 64-bit model time.
  DYNSTEP_FLAG = 1;
  TIME_SECONDS = 7200.0;
  write_zvolbal_record();
  EXPECT_EQ(read("#output/ZVOLBAL.OUT"),
            "      0.0333    -0.50000    0.7000E+02    0.2000E+03    0.1500E+03\n"
            "      1.0000    -0.50000    0.7000E+02    0.5000E+03    0.1500E+03\n"
            "      2.0000    -0.50000    0.7000E+02    0.5000E+03    0.1500E+03\n");
}

TEST_F(Diag2tTest, CourantMaximaFileHasFourRecordsPerCell) {
  make(1);
  for (i32 l = 2; l <= 3; ++l) {
    UVWORK3(l, 1) = 0.25f * static_cast<f32>(l);
    UVWORK2(l, 1) = 1.5f;
    UVWORK1(l, 1) = 12345.0f;  // too wide for F8.3
    UVWORK4(l, 1) = -0.001f;
  }
  write_cflmax();
  EXPECT_EQ(read("#output/CFLMAX.OUT"),
            "    1    1   0.500\n"
            "             1.500\n"
            "          1.23E+04\n"
            "            -0.001\n"
            "    2    1   0.750\n"
            "             1.500\n"
            "          1.23E+04\n"
            "            -0.001\n");
}

TEST_F(Diag2tTest, CourantMaximaBeyondTwelveLayersContinueOnIndentedLines) {
  make(14);
  for (i32 k = 1; k <= 14; ++k)
    for (i32 l = 2; l <= 3; ++l)
      UVWORK3(l, k) = UVWORK2(l, k) = UVWORK1(l, k) = UVWORK4(l, k) = static_cast<f32>(k);
  write_cflmax();
  const std::string twelve =
      "   1.000   2.000   3.000   4.000   5.000   6.000   7.000   8.000   9.000  10.000  11.000"
      "  12.000\n";
  const std::string rest = "            13.000  14.000\n";
  const std::string other = "          " + twelve + rest;
  const std::string cell1 = "    1    1" + twelve + rest + other + other + other;
  const std::string cell2 = "    2    1" + twelve + rest + other + other + other;
  EXPECT_EQ(read("#output/CFLMAX.OUT"), cell1 + cell2);
}

TEST_F(Diag2tTest, DryingLossFileHasOneRecordPerCellAndReplacesTheLastOne) {
  make(1);
  DRYLOSSVOL(2) = 0.0f;
  DRYLOSSVOL(3) = 1234.5f;
  write_dryloss();
  write_dryloss();
  EXPECT_EQ(read("#output/DRYLOSS.OUT"),
            "    1    1  0.00000E+00\n"
            "    2    1  0.12345E+04\n");
}

}  // namespace
}  // namespace kova
