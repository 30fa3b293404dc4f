// The Tecplot routine on a 7 x 7 grid: the flow set's header records and first zone, the zone
// of a window with land, the notice and the whole zone number from zone 10000 on, the device
// energy series of three devices, and calibration files on grids without their fixed positions.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "snapshot_fixture.hpp"

namespace kova::testing {
namespace {

// Drives TECPLOT on a 7 x 7 basin and reads its text files back line by line. The grid method
// prepares the global state, then each test changes only the option, step number or device data it
// is about before calling TECPLOT. A flow or bed zone covers a window of 3 x 3 cells, so a zone is
// two header lines plus nine records, or eight when the land cell lies in the window.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  for (std::string s; std::getline(f, s);) v.push_back(s);
  return v;
}

class TecplotTest : public SnapshotTest {
 protected:
  // A 7 x 7 grid; land at position (4, 4) when asked.
  void grid(bool land) {
    // The dimensions are set before make_basin and the values are filled after it, because the
    // fills act on arrays that must have their size by then.
    NTOX = NSED = NSND = 0;
    NTOXDIM = NSEDDIM = NSNDDIM = 1;
    NSTDIM = 3;
    KB = 1;
    KBDIM = 2;
    LCDIMWQ = 1;
    NWQCONSTDIM = 23;
    BasinSetup b;
    b.ni = 7;
    b.nj = 7;
    b.kc = 2;
    b.water = [land](int i, int j) { return !(land && i == 4 && j == 4); };
    make_basin(b);
    set_switches();
    ISTRAN.fill(0);
    SEDZLJON = false;
    TECPLOTOPT = 0;
    VEGCLASS.fill(0);
    for (i32 l = 1; l <= LC; ++l) {
      // The identity rotation: east is U and north is V, so velocities reach the records unturned.
      ROTUE(l) = ROTVN(l) = 1.0f;
      ROTVE(l) = ROTUN(l) = 0.0f;
    }
    UVEL.fill(0.5f);
    N = 0;
    STARTTIME = 0.0f;
  }
};

TEST_F(TecplotTest, FlowSetHeadersAndTheFirstZone) {
  grid(false);
  TECPLOT();
  const std::vector<std::string> v = lines_of("#output/tecplot2d.dat");
  // Two file header lines, the TEXT and ZONE lines of the zone, and 3 * 3 cell records.
  ASSERT_EQ(v.size(), 2u + 2 + 9);
  EXPECT_EQ(v[0], " TITLE = \"KOVA 2D Tecplot Flow Data\"");
  EXPECT_EQ(v[1], std::string(28, ' ') +
                      "VARIABLES=\"X\",\"Y\",\"U\",\"V\",\"SPEED\",\"SHEAR\",\"DEPTH\"");
  EXPECT_EQ(v[2], "TEXT X=9, Y=84, T=\"&(ZONENAME[0001])\", F=TIMES, CS=FRAME, H=3, ZN=0001");
  EXPECT_EQ(v[3], " ZONE T=\" 0.0 \" I=  3  J=  3  F=POINT");
  // X and Y take 12 columns each, so U and V start at column 24; they show the uniform 0.5 and 0.
  EXPECT_EQ(v[4].substr(24, 24), "    0.50E+00    0.00E+00");
}

TEST_F(TecplotTest, WindowWithLandAnnouncesItsRecordsOnOneLine) {
  grid(true);
  TECPLOT();
  const std::vector<std::string> v = lines_of("#output/tecplot2d.dat");
  ASSERT_EQ(v.size(), 2u + 2 + 8);
  // Eight cells no longer form a 3 x 3 block, so the zone is declared as one line of 8 points.
  EXPECT_EQ(v[3], " ZONE T=\" 0.0 \" I=  8  J=  1  F=POINT");
}

TEST_F(TecplotTest, ZoneTenThousandGivesTheNoticeAndItsWholeNumber) {
  grid(false);
  // This makes zones 1 to 9999 before the capture starts, so the notice found below comes from the
  // call for zone 10000.
  for (int z = 1; z < 10000; ++z) TECPLOT();
  ::testing::internal::CaptureStdout();
  TECPLOT();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Tecplot timestamp is greater than 9999"), std::string::npos);
  const std::vector<std::string> v = lines_of("#output/tecplot2d.dat");
  // The last zone takes 11 lines, TEXT, ZONE and nine records, so its TEXT line is the eleventh
  // from the end.
  const std::string& text = v[v.size() - 11];
  EXPECT_EQ(text, "TEXT X=9, Y=84, T=\"&(ZONENAME[10000])\", F=TIMES, CS=FRAME, H=3, ZN=10000");
}

TEST_F(TecplotTest, ThreeDevicesGiveTheirNumbersPositionsAndTwoEnergiesEach) {
  grid(false);
  MHKCELLCNT = 3;
  MHKPWRCELL.allocate(3);
  MHKPWRCEL2.allocate(3);
  const i32 cells[3] = {LIJ(2, 2), LIJ(5, 3), LIJ(6, 6)};
  for (int m = 0; m < 3; ++m) {
    VEGCLASS(cells[m]) = 91;
    // The two energies differ by a factor of 10, so the record shows their order: for device 2 it
    // gives 2 from MHKPWRCEL2, then 20 from MHKPWRCELL.
    MHKPWRCELL(m + 1) = 10.0 * (m + 1);
    MHKPWRCEL2(m + 1) = 1.0 * (m + 1);
  }
  // 8640 steps of 10 s make 86400 s, the 1.0 day in the first column of both files.
  N = 8640;
  DT = 10.0f;
  TECPLOTOPT = 4;  // no device neighbours in range: means of 0
  TECPLOT();
  const std::vector<std::string> p = lines_of("#output/powerout.dat");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0], "TURBINE     1           2           3");
  EXPECT_EQ(p[1], "            2     2     5     3     6     6");
  EXPECT_EQ(p[2],
            " 0.100E+01 0.1000E+01  0.1000E+02  0.2000E+01  0.2000E+02  0.3000E+01  0.3000E+02");
  const std::vector<std::string> c = lines_of("#output/CALIBRATION.DAT");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].substr(0, 10), "      1.00");
}

TEST_F(TecplotTest, DiagnosticsWithoutTheirFixedPositionsWriteZerosAndTellTheRunLog) {
  grid(false);
  kovalog().create();
  TECPLOTOPT = 3;  // the row J = 20 is beyond this grid
  TECPLOT();
  TECPLOT();
  kovalog().reset();
  const std::vector<std::string> v = lines_of("#output/TIDALREF.DAT");
  // One title line, then three rows of zeros for each of the two calls.
  ASSERT_EQ(v.size(), 1u + 2 * 3);
  EXPECT_EQ(v[0], "3 ROWS OF AVERAGE VELOCITY, TOP VELOCITY, AND DEPTH");
  EXPECT_EQ(v[1], " 0.000E+00  0.000E+00  0.000E+00");
  const std::vector<std::string> log = lines_of("#output/KOVALOG.OUT");
  std::size_t told = 0;
  for (const std::string& s : log)
    told += s.find("TECPLOTOPT = 3 NEED WATER CELLS") != std::string::npos;
  // Two calls, yet the message stands in the log once.
  EXPECT_EQ(told, 1u);
}

TEST_F(TecplotTest, BedSetWritesWaterCellsOnlyAndABalanceOfNoTimeSpanHasNoRate) {
  grid(true);
  SEDZLJON = true;
  N = 1;  // (N - 1) DT + start: a span of 0 from the zero start
  TECPLOT();
  const std::vector<std::string> v = lines_of("#output/tecplot2d.dat");
  ASSERT_EQ(v.size(), 2u + 2 + 8);
  EXPECT_EQ(v[0], " TITLE = \"KOVA 2D Tecplot Sediment Data\"");
  // The window starts at cell (3, 3), which puts the land at (4, 4) in its centre.
  EXPECT_EQ(v[4].substr(0, 9), "   3    3");
  const std::vector<std::string> b = lines_of("#output/massbal.dat");
  ASSERT_EQ(b.size(), 3u);
  // Fields are 14 wide, so the seventh starts at column 84; with a span of 0 it holds 0 in place
  // of a quotient.
  EXPECT_EQ(b[2].substr(6 * 14, 14), "       0.0000 ");  // ERATE
}

}  // namespace
}  // namespace kova::testing
