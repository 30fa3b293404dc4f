// The area-volume-elevation table and the starting groundwater: the table against known
// rows and its file with negative elevations, equal beds, dry starts, volumes beyond the top
// row, cells that take no part, the options that skip it, a table without cells, beds far
// above sea level, the groundwater elevations and GWELV.OUT, and the seepage totals.
#include "grid/startup_fixture.hpp"

namespace kova {
namespace {

class AvselTable : public testing::StartupTest {
 protected:
  // Three 10 m x 10 m cells in a row, (2,2) = 2, (3,2) = 3, (4,2) = 4, depth 1 m; the middle
  // one 1 m deeper than the others.
  static void row(const testing::Lists& lists = {}) {
    testing::draw_basin({"99999", "95559", "99999"}, 1, 10.0f, 10.0f, 1.0f, -2.0f, lists);
    BELV(3) = -3.0f;
    WETDRY = 1;
  }
  static void run() {
    AINIT();
    SETBCS();
    FACE_GEOMETRY();
    AVSEL_TABLE();
  }
};

TEST_F(AvselTable, RowsOfAKnownBasinAndTheElevationOfItsVolume) {
  row();
  write("#output/ZVOLBAL.OUT", "from an earlier run\n");
  run();
  EXPECT_FALSE(std::filesystem::exists("#output/ZVOLBAL.OUT"));
  EXPECT_EQ(HDMTFLAG2, 3);
  EXPECT_EQ(LBELVSORT(1), 3);
  EXPECT_EQ(LBELVSORT(2), 2);  // equal beds in increasing L
  EXPECT_EQ(LBELVSORT(3), 4);
  EXPECT_FLOAT_EQ(CELLAUX1(2), 150.0f);
  EXPECT_FLOAT_EQ(CELLAUX1(3), 150.0f);
  EXPECT_FLOAT_EQ(HDMTAUX1(4), 8.0f);
  EXPECT_FLOAT_EQ(CELLAUX1(4), 3150.0f);
  EXPECT_FLOAT_EQ(PUVFACA4, 300.0f);
  EXPECT_EQ(PUVFAC44, PUVFACA4);
  EXPECT_FLOAT_EQ(HDMTPAR54, -1.5f);
  EXPECT_FLOAT_EQ(STEPPAR2, 300.0f);
  // Negative elevations keep their sign and their columns.
  EXPECT_EQ(testing::slurp("#output/AVSEL.OUT"),
            "   M    BELSURF     ASURFEL        VOLSEL\n"
            "\n"
            "   1 -.30000E+01      100.0000        0.0000\n"
            "   2 -.20000E+01      200.0000      150.0000\n"
            "   3 -.20000E+01      300.0000      150.0000\n"
            "   4 0.80000E+01      300.0000     3150.0000\n"
            "\n"
            "\n"
            " -.15000E+01      300.0000      300.0000      300.0000\n");
}

TEST_F(AvselTable, EqualBedsRiseOnlyInTheTopRow) {
  row();
  BELV(3) = -2.0f;
  run();
  for (i32 n = 1; n <= 3; ++n) {
    EXPECT_EQ(LBELVSORT(n), n + 1);
    EXPECT_EQ(CELLAUX1(n), 0.0f);
  }
  EXPECT_FLOAT_EQ(CELLAUX1(4), 3000.0f);
  EXPECT_FLOAT_EQ(HDMTPAR54, -1.0f);  // bed + depth
}

TEST_F(AvselTable, DryStartMatchesTheFirstRow) {
  row();
  for (i32 l = 2; l <= LA; ++l) HCELLINIT(l) = HMINDEPTH;
  AINIT();
  for (i32 l = 2; l <= LA; ++l) HP(l) = 0.0f;
  SETBCS();
  FACE_GEOMETRY();
  AVSEL_TABLE();
  EXPECT_EQ(PUVFACA4, 0.0f);
  EXPECT_EQ(HDMTPAR54, -3.0f);
  EXPECT_EQ(STEPPAR2, 100.0f);
}

TEST_F(AvselTable, VolumeAboveTheTopRowLeavesTheElevation) {
  row();
  for (i32 l = 2; l <= LA; ++l) HCELLINIT(l) = 50.0f;
  HDMTPAR54 = 123.0f;
  STEPPAR2 = 4.0f;
  run();
  EXPECT_EQ(HDMTPAR54, 123.0f);
  EXPECT_EQ(STEPPAR2, 4.0f);
}

// An open-boundary cell takes no part: it is neither a row nor part of the volume; with
// every cell an open-boundary cell the table has no rows.
TEST_F(AvselTable, OpenBoundaryCellsTakeNoPart) {
  row({.nobcw = 3});
  NOBCW = 1;
  IELBW(1) = 2, OBCJ2(1) = 2, LELBW(1) = 2;
  run();
  EXPECT_EQ(HDMTFLAG2, 2);
  EXPECT_EQ(LBELVSORT(1), 3);
  EXPECT_EQ(LBELVSORT(2), 4);
  EXPECT_FLOAT_EQ(PUVFACA4, 200.0f);
  row({.nobcw = 3});
  NOBCW = 3;
  for (i32 m = 1; m <= 3; ++m) IELBW(m) = m + 1, OBCJ2(m) = 2, LELBW(m) = 2;
  run();
  EXPECT_EQ(HDMTFLAG2, 0);
  EXPECT_EQ(testing::count_in(log_text(), "AVSEL.OUT: NO WATER CELL TAKES PART"), 1);
  EXPECT_EQ(testing::slurp("#output/AVSEL.OUT"),
            "   M    BELSURF     ASURFEL        VOLSEL\n\n\n\n"
            " 0.00000E+00        0.0000        0.0000        0.0000\n");
}

TEST_F(AvselTable, OtherWettingOptionsSkipTheTable) {
  for (i32 option : {0, 99}) {
    row();
    WETDRY = option;
    write("#output/ZVOLBAL.OUT", "kept\n");
    run();
    EXPECT_TRUE(std::filesystem::exists("#output/ZVOLBAL.OUT"));
    EXPECT_FALSE(std::filesystem::exists("#output/AVSEL.OUT"));
    EXPECT_EQ(HDMTFLAG2, 0);
  }
}

// The sort has no upper bound on the elevations (a search from 100000 m down had one).
TEST_F(AvselTable, BedsFarAboveSeaLevel) {
  row();
  BELV(2) = 250000.0f;
  BELV(3) = 120000.0f;
  BELV(4) = 250000.0f;
  run();
  EXPECT_EQ(LBELVSORT(1), 3);
  EXPECT_EQ(LBELVSORT(2), 2);
  EXPECT_EQ(LBELVSORT(3), 4);
  EXPECT_FLOAT_EQ(HDMTAUX1(1), 120000.0f);
}

TEST_F(AvselTable, GroundwaterStartsAtTheBedOrTheWaterSurface) {
  row();
  GWEXCHOPT = 1;
  AINITPAR = 4.0f;
  AINIT();
  HP(2) = 0.0f;       // dry, the water surface above its groundwater layer: up to it
  HPINIT(4) = -1.0f;  // dry, its layer bottom above the water surface: stays there
  HP(4) = 0.0f;
  SETBCS();
  FACE_GEOMETRY();
  AVSEL_TABLE();
  const f32 surface = HDMTPAR54;
  EXPECT_LT(surface, -2.0f);
  EXPECT_GT(surface, -6.0f);
  EXPECT_EQ(PSURFAUX(2), surface);
  EXPECT_EQ(PSURFAUX(3), -3.0f);  // wet: its bed
  EXPECT_EQ(PSURFAUX3(4), -1.0f);
  const std::string file = testing::slurp("#output/GWELV.OUT");
  EXPECT_EQ(file.substr(0, 48), "   I   J    BELELV      BELAGW        AGWELV\n\n\n\n");
  EXPECT_EQ(testing::count_in(file, "\n     3    2 -.30000E+01 -.70000E+01 -.30000E+01\n"), 1);
  // Not on a restart.
  std::filesystem::remove("#output/GWELV.OUT");
  RESTARTINMODE = 1;
  AVSEL_TABLE();
  EXPECT_FALSE(std::filesystem::exists("#output/GWELV.OUT"));
}

TEST_F(AvselTable, SeepagePerClassBecomesSeepagePerCell) {
  row();
  WETDRY = 0;
  GWOPTION = 3;
  SEEPCLASS(3) = 0.5f;
  run();
  EXPECT_FLOAT_EQ(SEEPCLASS(3), 50.0f);
}

}  // namespace
}  // namespace kova
