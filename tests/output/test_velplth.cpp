// The horizontal vector writer VELPLTH: known centre averages and rotations in the text files,
// closed-face weights, cells outside the averaging, the wave, bed-load and single-layer files,
// the header counts, and the face-velocity snapshot file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "snapshot_fixture.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

using VelplthTest = SnapshotTest;

// A file that can't be opened yields an empty vector, so the tests assert the line count before
// they index into the result.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  for (std::string s; std::getline(f, s);) v.push_back(s);
  return v;
}

// The numbers of a text line.
std::vector<double> numbers(const std::string& line) {
  // Extraction stops at the first token that isn't a number, so a title line gives an empty
  // vector, not an error.
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// Uniform flow along I of u m/s, unit weights, every cell averaged, no rotation.
void uniform_flow(f32 u) {
  // The loop covers 1 to LC, not just the inner cells 2 to LA, because a cell's average also reads
  // the face of its neighbour, such as UVEL(l + 1, k).
  for (i32 l = 1; l <= LC; ++l) {
    for (i32 k = 1; k <= KC; ++k) {
      UVEL(l, k) = u;
      VVEL(l, k) = 0.0f;
    }
    UEXT(l) = u;
    VFLOWHD(l) = 1.0f;
    VEXT(l) = 0.0f;
    UFLOWHD(l) = 1.0f;
    HDMTACC3(l) = 0.0f;
    HDMTACC1(l) = 0.0f;
    // With both face weights at 1 the average is 0.5 * (1 * u + 1 * u) = u, so 1 m/s must be
    // printed as 100 cm/s.
    BCWGTW(l) = BCWGTE(l) = BCWGTS(l) = BCWGTN(l) = 1.0f;
    CELLFLAGB(l) = 1.0f;
    ROTUE(l) = ROTVN(l) = 1.0f;
    ROTVE(l) = ROTUN(l) = 0.0f;
  }
}

TEST_F(VelplthTest, UniformFlowGivesOneHundredCmPerSecondEastAndARightAngleTurnsItNorth) {
  make({});
  uniform_flow(1.0f);
  VELPLTH();
  for (i32 l = 1; l <= LC; ++l) {
    // A quarter turn: with VVEL at zero, only ROTUN carries the flow, so the 100 cm/s moves from
    // the east column to the north one.
    ROTUE(l) = ROTVN(l) = 0.0f;
    ROTVE(l) = -1.0f;
    ROTUN(l) = 1.0f;
  }
  VELPLTH();
  const std::vector<std::string> v = lines_of("#output/VELVECH.OUT");
  // Three header lines are written once, then each of the two calls appends a time line and three
  // cell lines. Cell 2 is therefore at index 4 after the first call and at index 8 after the
  // second.
  ASSERT_EQ(v.size(), 3u + 2 * 4);
  // The title is 34 characters, padded with 46 blanks to a width of 80.
  EXPECT_EQ(v[0], "INSTANTANEOUS HORIZ VELOCITY CM/S " + std::string(46, ' '));
  EXPECT_EQ(v[1], "         3         2");
  EXPECT_EQ(v[2], "      0.0000     99.0000");
  EXPECT_EQ(v[4].substr(0, 28), "    100.000000      0.000000");
  EXPECT_EQ(v[4], v[5]);
  EXPECT_EQ(v[8].substr(0, 28), "      0.000000    100.000000");
  // The grid components stay as they are in VELVECH.COC.
  const std::vector<std::string> c = lines_of("#output/VELVECH.COC");
  EXPECT_EQ(numbers(c[8]), (std::vector<double>{100, 0, 100, 0, 100, 0, 0, 0}));
}

TEST_F(VelplthTest, AClosedWestFaceLeavesTheOpenEastFaceWithTwiceItsWeight) {
  make({});
  uniform_flow(0.0f);
  const i32 l = 2;
  BCWGTW(l) = 0.0f;
  BCWGTE(l) = 2.0f;
  CELLFLAGB(l) = 0.5f;
  // If the zero weight were ignored, this large value would show up in the average at once.
  UVEL(l, KC) = 9.0f;  // the closed face's value is not used
  UVEL(l + 1, KC) = 0.7f;
  VELPLTV4 = 1;
  VELPLTH();
  const std::vector<std::string> c = lines_of("#output/VELVECH.COC");
  // The factor 50 is 100 cm per m times the half of a two-face mean. The east weight of 2 cancels
  // that half, and CELLFLAGB scales the rest: 50 * 0.5 * 1.4 = 35 cm/s.
  const f32 us = 50.0f * 0.5f * (2.0f * 0.7f);
  // The cut keeps one record of 123 characters: two indices of 5, a blank and eight fields of 14.
  // Only the first pair is nonzero, as only layer KC has flow.
  EXPECT_EQ(c[4], (Fmt("(2I5,1X,8F14.6)")
                   << IL(l) << JL(l) << us << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f)
                      .str()
                      .substr(0, 10 + 1 + 8 * 14));
  EXPECT_NEAR(numbers(c[4])[2], 100.0 * 0.5 * 0.7, 1e-5);
}

TEST_F(VelplthTest, ACellOutsideTheAveragingGetsZeroAveragesButItsStoredStresses) {
  make({});
  uniform_flow(1.0f);
  for (i32 l = 1; l <= LC; ++l) {
    HDMTACC3(l) = HDMTACC1(l) = 0.01f;
    // Different factors per array and per cell expose a swapped column or row. Cell 3 holds
    // 0.0003, 0.0006 and 0.0009, printed in reverse order as 9, 6 and 3 after the factor of 10000.
    BEDSTRESS1(l) = 0.0001f * static_cast<f32>(l);
    BEDSTRESS2(l) = 0.0002f * static_cast<f32>(l);
    BEDSTRESS3(l) = 0.0003f * static_cast<f32>(l);
  }
  CELLFLAGB(3) = 0.0f;
  VELPLTH();
  const std::vector<std::string> v = lines_of("#output/VELVECH.OUT");
  EXPECT_EQ(numbers(v[5]), std::vector<double>(6, 0.0));
  const std::vector<std::string> t = lines_of("#output/TAUVECH.OUT");
  ASSERT_EQ(t.size(), 3u + 4);
  EXPECT_EQ(t[0], "INSTANTANEOUS BOTTOM STRESS CM2/S2" + std::string(46, ' '));
  EXPECT_EQ(t[1], "         3         1");
  EXPECT_EQ(t[2], "      0.0000");
  const std::vector<double> cell3 = numbers(t[5]);
  ASSERT_EQ(cell3.size(), 5u);
  EXPECT_EQ(cell3[0], 0.0);
  EXPECT_EQ(cell3[1], 0.0);
  EXPECT_NEAR(cell3[2], BEDSTRESS3(3) * 10000.0, 1e-5);
  EXPECT_NEAR(cell3[3], BEDSTRESS2(3) * 10000.0, 1e-5);
  EXPECT_NEAR(cell3[4], BEDSTRESS1(3) * 10000.0, 1e-5);
  const std::vector<double> cell2 = numbers(t[4]);
  // 10000 converts m2/s2 to cm2/s2 and half of it averages two faces: 5000 * (0.01 + 0.01) = 100.
  EXPECT_NEAR(cell2[0], 5000.0 * 0.02, 1e-4);
  EXPECT_NEAR(cell2[1], 5000.0 * 0.02, 1e-4);
}

TEST_F(VelplthTest, WaveFilesGetCellLinesOnlyWithTheirOwnWaveOptions) {
  for (int iswave : {1, 2, 3, 4}) {
    SCOPED_TRACE(iswave);
    make({});
    uniform_flow(1.0f);
    ISWAVE = iswave;
    VELPLTV4 = 1;
    VELPLTH();
    // Options 1 and 3 still produce the headers and the time line, so the files have 4 lines
    // without cells and 7 with them.
    const bool lines = iswave == 2 || iswave == 4;
    for (const char* name : {"ZBREFFH.OUT", "CCUSTRH.OUT", "WCUSTRH.OUT"}) {
      const std::vector<std::string> v = lines_of(std::string("#output/") + name);
      ASSERT_EQ(v.size(), 3u + 1 + (lines ? 3 : 0)) << name;
    }
    if (lines) {
      const std::vector<double> z = numbers(lines_of("#output/ZBREFFH.OUT")[4]);
      EXPECT_EQ(z, (std::vector<double>{1, 1, 1002, 2002, 2.0}));  // WVCELLA 0.02 m in cm
      const std::vector<double> w = numbers(lines_of("#output/WCUSTRH.OUT")[4]);
      EXPECT_NEAR(w[4], WAVEHGT(2) * 100.0 / QQCONST13, 1e-5);
      const std::vector<double> cc = numbers(lines_of("#output/CCUSTRH.OUT")[4]);
      EXPECT_NEAR(cc[4], TURBQ(2, 0) * 100.0 / QQCONST13, 1e-5);
    }
  }
}

TEST_F(VelplthTest, BedLoadOfASingleSandClassLeavesTheSecondPairZero) {
  make({.nsnd = 1});
  uniform_flow(0.0f);
  ISTRAN(7) = 1;
  VELPLTH();
  const std::vector<std::string> v = lines_of("#output/SBLVECH.OUT");
  ASSERT_EQ(v.size(), 3u + 4);
  EXPECT_EQ(v[0].substr(0, 22), "BEDLOAD TRANSPORT KG/S");
  EXPECT_EQ(v[1], "         3         2");
  const std::vector<double> q = numbers(v[4]);
  ASSERT_EQ(q.size(), 4u);
  // 0.0005 combines the half of a two-face mean with a factor of 0.001. Cell 2 lies between x
  // faces 2 and 3, and between y faces 2 and LJPLUS(2).
  const double qx = 0.0005 * (QSBDLDX(3, 1) + QSBDLDX(2, 1));
  const double qy = 0.0005 * (QSBDLDY(LJPLUS(2), 1) + QSBDLDY(2, 1));
  EXPECT_NEAR(q[0], qx, 1e-5);
  EXPECT_NEAR(q[1], qy, 1e-5);
  EXPECT_EQ(q[2], 0.0);
  EXPECT_EQ(q[3], 0.0);
}

TEST_F(VelplthTest, OneLayerLinesCarryIndicesAndSwitchTwoCountsEveryCell) {
  make({.kc = 1});
  uniform_flow(1.0f);
  VELPLTOPT = 2;
  VELPLTV4 = 0;
  VELPLTH();
  const std::vector<std::string> v = lines_of("#output/VELVECH.OUT");
  // The second count is 2 here even though KC is 1, so it must not be read as the number of
  // layers.
  EXPECT_EQ(v[1], "         3         2");
  EXPECT_EQ(numbers(v[4]), (std::vector<double>{1, 1, 100, 0}));
  const std::vector<std::string> c = lines_of("#output/VELVECH.COC");
  EXPECT_EQ(numbers(c[4]), (std::vector<double>{1, 1, 100, 0, 0, 0}));
}

TEST_F(VelplthTest, TextOptionsTwoAndNegativeWriteTimeLinesOnlyAndFourNothing) {
  for (int option : {2, -1}) {
    make({});
    VELPLTV4 = option;
    VELPLTH();
    VELPLTH();
    // Two calls add one time line each to the three header lines, with no cell lines.
    EXPECT_EQ(lines_of("#output/VELVECH.OUT").size(), 3u + 2) << option;
    EXPECT_EQ(lines_of("#output/TAUVECH.OUT").size(), 3u + 2) << option;
    EXPECT_FALSE(fs::exists("#output/SBLVECH.OUT"));
  }
  make({});
  for (const char* name : {"VELVECH.OUT", "VELVECH.COC", "TAUVECH.OUT"})
    fs::remove(std::string("#output/") + name);
  // The files were removed first, so one that exists after this call can only have been written by
  // it.
  VELPLTV4 = 4;
  VELPLTH();
  EXPECT_FALSE(fs::exists("#output/VELVECH.OUT"));
  EXPECT_FALSE(fs::exists("#output/QV_VEL.OUT"));
  // A call with option 4 must leave the first-call flag at 1.
  EXPECT_EQ(VELPLTHFIRST, 1);
}

TEST_F(VelplthTest, FaceVelocitySnapshotIs60BytesWithTwoLayersAndTwoCells) {
  make({.ni = 2});
  VELPLTV4 = 3;
  VELPLTHFIRST = 0;  // the solver's call with VELPLTOPT 0: the file is still made with its header
  N = 5;
  VELPLTH();
  N = 6;
  VELPLTH();
  const Bytes b = out("QV_VEL.OUT");
  ASSERT_EQ(LA, 3);
  // After 20 header bytes come four weight arrays of 4-byte reals, 16 bytes per entry of LCDIM.
  // Each snapshot is 12 bytes of its own header plus 2 cells * 2 layers * 3 components * 4 bytes =
  // 48, which makes 60.
  ASSERT_EQ(b.size(), 20u + 16u * LCDIM + 2 * 60);
  const VelFile f = decode_vel(b, LCDIM);
  ASSERT_TRUE(f.exact);
  EXPECT_EQ(f.format, 103);
  EXPECT_EQ(f.kc, 2);
  EXPECT_EQ(f.cells, 2);
  // The weights are stored for the full dimension LCDIM, not just for the cells 2 to LA, and the
  // decoded vectors start at 0.
  for (i32 l = 1; l <= LCDIM; ++l) {
    EXPECT_EQ(f.east[l - 1], BCWGTE(l));
    EXPECT_EQ(f.west[l - 1], BCWGTW(l));
    EXPECT_EQ(f.south[l - 1], BCWGTS(l));
    EXPECT_EQ(f.north[l - 1], BCWGTN(l));
  }
  ASSERT_EQ(f.snaps.size(), 2u);
  EXPECT_EQ(f.snaps[1].n, 6);
  EXPECT_EQ(f.snaps[1].dt, DT);
  // The running index fixes the order of the values: cells outermost, then layers from 1 up, then
  // U, V and W together.
  std::size_t i = 0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_EQ(f.snaps[1].v[i++], UVEL(l, k));
      EXPECT_EQ(f.snaps[1].v[i++], VVEL(l, k));
      EXPECT_EQ(f.snaps[1].v[i++], WVEL(l, k));
    }
}

}  // namespace
}  // namespace kova::testing
