// The three-dimensional files of both descriptions: the coding of sampled values, the names
// past call 24, the sampling of a profile linear in height (extensions below the lowest and
// above the highest layer centre included), one layer, the diagnostic file, long records, the
// level rasters (the worked examples, the marker, wide and inverted windows, the global grid
// with duplicate entries) and the residual fields read from the period means.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/out3d.hpp"
#include "snapshot_fixture.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

// A missing file and an empty one both give no lines, so tests that care about the file itself ask
// fs::exists.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  for (std::string s; std::getline(f, s);) v.push_back(s);
  return v;
}

// Binary mode keeps the line ends as written, for comparisons byte by byte; a missing file reads
// as an empty string.
std::string whole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Tests call grid() first, then turn on the groups they need and overwrite single fields; grid()
// resets all of these through make().
class Out3dTest : public SnapshotTest {
 protected:
  // A flat bed 10 m down, depth 10 m, nl levels from the bed to the surface, every group off.
  void grid(int ni, int nj, int kc, int nl) {
    // The level dimension must be set before make(), and it stays at 1 or more.
    OUT3DDIMA = std::max(1, nl);
    NGCELLMPDIM = 4;
    make({.ni = ni, .nj = nj, .kc = kc});
    // Layer centres as fractions of the depth: 0.25 and 0.75 for two layers. With two levels the
    // heights below are -7.5 and -2.5, right on those centres, so samples there equal the layer
    // values.
    for (i32 k = 1; k <= KC; ++k) ZCEN(k) = (static_cast<f32>(k) - 0.5f) / static_cast<f32>(KC);
    OUT3DV4 = nl;
    C80PAR12 = -10.0f;
    C80VAL11 = 0.0f;
    for (i32 n = 1; n <= nl; ++n)
      PROFZ(n) = -10.0f + (static_cast<f32>(n) - 0.5f) * 10.0f / static_cast<f32>(nl);
    for (i32 l = 1; l <= LC; ++l) {
      BELV(l) = -10.0f;
      HP(l) = 10.0f;
      // The reciprocal of the depth; a test that changes HP has to change this with it.
      HPAUX(l) = 0.1f;
      HLPF(l) = 10.0f;
      OUT3DFLAG(l) = 1;
      OUT3DINT(l) = 0;
    }
    for (i32* sw :
         {&O3DSW1, &O3DSW2, &O3DSW3, &O3DSW4, &O3DSW5, &O3DSW6, &O3DSW7, &O3DSW8, &O3DSW9})
      *sw = 0;
    // Call numbers restart, so the first files of a test end in 01.
    NCALL3D = NRCAL3D = 0;
    O3DPAR10 = 0;
    LXLYOPT = 0;
    OUT3DOPT = 0;
    // The raster window is the whole grid, columns 1 to ni and rows 1 to nj.
    O3DPAR6 = 1;
    O3DPAR7 = ni;
    OUT3DV8 = 1;
    OUT3DV9 = nj;
    IJCT.fill(0);
    // Water cells are marked 5 in the cell-type map, everything else stays 0.
    for (i32 l = 2; l <= LA; ++l) IJCT(IL(l), JL(l)) = 5;
  }
  // Salinity on with option 2 over 0..254: the code of a value v is 1 + v rounded.
  static void salinity_codes() {
    // The range 254 matches the 254 steps between codes 1 and 255, so a value of 9 is written as
    // 10 and 30 as 31.
    O3DSW4 = 1;
    OUT3DN4 = 2;
    OUT3DLO4 = 254.0f;  // the high bound
    OUT3DHI4 = 0.0f;    // the low bound
  }
};

// The code is 1 + 254 (v - lo) / (hi - lo), rounded: 12 between 5 and 35 gives 1 + 59.27, hence
// 60. Values above the range stop at 255, values below run on past 1, so -10 gives -9. Equal
// bounds give 1.
TEST(Out3dCode, ScalesBetweenTheBoundsAndLimitsOnlyFromAbove) {
  struct Case {
    f32 v, hi, lo;
    i32 code;
  };
  const Case cases[] = {
      {0.0f, 255.0f, 0.0f, 1},      {100.0f, 255.0f, 0.0f, 101}, {255.0f, 255.0f, 0.0f, 255},
      {1000.0f, 255.0f, 0.0f, 255}, {-10.0f, 255.0f, 0.0f, -9},  {35.0f, 255.0f, 0.0f, 36},
      {5.0f, 35.0f, 5.0f, 1},       {12.0f, 35.0f, 5.0f, 60},    {20.0f, 35.0f, 5.0f, 128},
      {35.0f, 35.0f, 5.0f, 255},    {7.0f, 3.0f, 3.0f, 1},  // equal bounds
  };
  // The high bound is passed before the low one.
  for (const Case& c : cases) EXPECT_EQ(out3d_code(c.v, c.hi, c.lo), c.code) << c.v;
}

// Two digits are a minimum width, so call 100 lengthens the name.
TEST(Out3dName, TwoDigitsAndMoreFromCallOneHundred) {
  EXPECT_EQ(out3d_name("SAL", 7), "SAL3D07.ASC");
  EXPECT_EQ(out3d_name("RCMP", 24), "RCMP3D24.ASC");
  EXPECT_EQ(out3d_name("SAL", 25), "SAL3D25.ASC");
  EXPECT_EQ(out3d_name("TOX", 100), "TOX3D100.ASC");
}

// Ten levels sit at 0.05 to 0.95 of the depth, where the profile is 5 to 95 and the codes 6 to 96.
// With two layers the centres are at 0.25 and 0.75, so the outer levels come from extending the
// slope; with any layer count the line must be the same.
TEST_F(Out3dTest, ProfileLinearInHeightIsSampledExactlyWithItsExtensions) {
  for (int kc : {2, 3, 5}) {
    SCOPED_TRACE(kc);
    grid(1, 1, kc, 10);
    salinity_codes();
    // 100 times the height above the bed as a fraction of the depth.
    for (i32 k = 1; k <= KC; ++k) SAL(2, k) = 100.0f * ZCEN(k);
    OUT3D();
    const std::vector<std::string> v = lines_of("SAL3D01.ASC");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], "   6  16  26  36  46  56  66  76  86  96");
    EXPECT_EQ(lines_of("CMP3D01.ASC")[0], "   1   1   1 1 1 1 1 1 1 1 1 1");
  }
}

TEST_F(Out3dTest, OneLayerGivesItsValueAtEveryLevelOfTheColumn) {
  grid(1, 1, 1, 4);
  salinity_codes();
  SAL(2, 1) = 30.0f;
  // The surface drops to -5 while the levels stay at -8.75, -6.25, -3.75 and -1.25; those above
  // the water get code 0 and mask 0.
  HP(2) = 5.0f;  // levels 1 and 2 lie in the water
  HPAUX(2) = 0.2f;
  OUT3D();
  EXPECT_EQ(lines_of("SAL3D01.ASC")[0], "  31  31   0   0");
  EXPECT_EQ(lines_of("CMP3D01.ASC")[0], "   1   1   1 1 0 0");
}

TEST_F(Out3dTest, DiagnosticFileHeadsTheFirstCallAndAppendsLaterOnes) {
  grid(2, 1, 2, 2);
  O3DSW4 = 1;
  // Option 1 writes the extremes it finds into the bound variables, as the checks on OUT3DLO4 and
  // OUT3DHI4 show: 10 * 3 + 2 = 32 and 10 * 2 + 1 = 21.
  OUT3DN4 = 1;  // bounds from the field
  O3DSW1 = 1;
  OUT3DN1 = 0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) SAL(l, k) = 10.0f * static_cast<f32>(l) + static_cast<f32>(k);
  UVEL.fill(0.5f);
  OUT3D();
  OUT3D();
  // The grid size and the level heights come once, from the first call; each call then adds its
  // number and the ranges of its groups.
  EXPECT_EQ(whole("#output/OUT3D.DIA"),
            "IAD =     2  JAD =     1\n\n\n"
            "NCALL3D =     1\n\n"
            "    1 -7.50E+00\n"
            "    2 -2.50E+00\n"
            "SALMAX =      32.0000  SALMIN =      21.0000\n\n"
            "UUUMAX =       0.5000  UUUMIN =       0.5000\n\n"
            "NCALL3D =     2\n\n"
            "SALMAX =      32.0000  SALMIN =      21.0000\n\n"
            "UUUMAX =       0.5000  UUUMIN =       0.5000\n\n");
  EXPECT_EQ(OUT3DLO4, 32.0f);
  EXPECT_EQ(OUT3DHI4, 21.0f);
  // The velocity group runs with option 0, whose high bound is 255 whatever the field holds.
  EXPECT_EQ(UUU3DHI, 255.0f);
  EXPECT_TRUE(fs::exists("SAL3D02.ASC"));
  EXPECT_TRUE(fs::exists("UUU3D01.ASC"));
  EXPECT_FALSE(fs::exists("TEM3D01.ASC"));
}

TEST_F(Out3dTest, EightyLevelsTakeTwoLinesPerRecord) {
  grid(1, 1, 2, 80);
  salinity_codes();
  OUT3D();
  const std::vector<std::string> mask = lines_of("CMP3D01.ASC");
  ASSERT_EQ(mask.size(), 2u);
  // Two four-character cell indices, two blanks and 72 mask values of two characters.
  EXPECT_EQ(mask[0].size(), 8u + 2 + 72 * 2);
  EXPECT_EQ(mask[1], "   1   1   1 1 1 1 1 1");
  const std::vector<std::string> sal = lines_of("SAL3D01.ASC");
  ASSERT_EQ(sal.size(), 2u);
  EXPECT_EQ(sal[0].size(), 72u * 4);
  EXPECT_EQ(sal[1].size(), 8u * 4);
}

// 100 * 0.26 = 26 appears as 0.3E+02, because the field has one significant digit.
TEST_F(Out3dTest, RealFormWritesTheHighBoundTimesTheValueAndOptionFourNothing) {
  grid(1, 1, 2, 2);
  O3DSW4 = 1;
  OUT3DN4 = 3;
  OUT3DLO4 = 100.0f;
  SAL(2, 1) = 0.26f;
  SAL(2, 2) = 0.5f;
  O3DSW5 = 1;
  OUT3DN5 = 4;
  OUT3D();
  EXPECT_EQ(lines_of("SAL3D01.ASC")[0], "0.3E+02 .5E+02");
  EXPECT_EQ(whole("TEM3D01.ASC"), "");
}

TEST_F(Out3dTest, RastersOfTheWorkedExamples) {
  struct Cell {
    int i, j;
    f32 level1, level2;
  };
  // level1 and level2 are the salinities of the two layers, which the two levels hit exactly.
  struct Case {
    const char* what;
    std::vector<Cell> cells;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"water at (1,1), (2,1) and (3,2)",
       {{1, 1, 9, 10}, {2, 1, 19, 20}, {3, 2, 29, 30}},
       {"  30   0   0", "   0  20  10", "  31   0   0", "   0  21  11"}},
      {"no cell at the window's first position",
       {{2, 1, 19, 20}, {3, 2, 29, 30}},
       {"  30   0   0", "   0  20 255", "  31   0   0", "   0  21   0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OUT3DDIMA = 2;
    NGCELLMPDIM = 4;
    BasinSetup b;
    b.ni = 3;
    b.nj = 2;
    b.kc = 2;
    // Only the listed cells become water, so LIJ can be used for them alone.
    b.water = [&](int i, int j) {
      for (const Cell& w : c.cells)
        if (w.i == i && w.j == j) return true;
      return false;
    };
    make_basin(b);
    set_switches();
    // grid() for this basin without remaking it
    for (i32 k = 1; k <= KC; ++k) ZCEN(k) = (static_cast<f32>(k) - 0.5f) / 2.0f;
    OUT3DV4 = 2;
    PROFZ(1) = -7.5f;
    PROFZ(2) = -2.5f;
    for (i32 l = 1; l <= LC; ++l) {
      BELV(l) = -10.0f;
      HP(l) = 10.0f;
      HPAUX(l) = 0.1f;
      OUT3DFLAG(l) = 1;
      OUT3DINT(l) = 0;
    }
    NCALL3D = 0;
    O3DPAR10 = 1;
    LXLYOPT = OUT3DOPT = 0;
    O3DPAR6 = 1;
    O3DPAR7 = 3;
    OUT3DV8 = 1;
    OUT3DV9 = 2;
    IJCT.fill(0);
    for (const Cell& w : c.cells) {
      IJCT(w.i, w.j) = 5;
      SAL(LIJ(w.i, w.j), 1) = w.level1;
      SAL(LIJ(w.i, w.j), 2) = w.level2;
    }
    // Has to follow set-up, with O3DPAR10 = 1 above choosing rasters over cell records.
    salinity_codes();
    OUT3D();
    EXPECT_EQ(lines_of("SAL3D01.ASC"), c.lines);
    // Option 0 never gets the marker.
    OUT3DN4 = 0;
    // A second call, hence file 02; the last four characters of its second row are the first
    // window position.
    OUT3D();
    EXPECT_NE(lines_of("SAL3D02.ASC")[1].substr(8), " 255");
  }
}

TEST_F(Out3dTest, RasterWindowsWideInvertedAndOutsideTheGrid) {
  grid(2, 1, 2, 1);
  salinity_codes();
  SAL(2, 1) = SAL(2, 2) = 9.0f;
  SAL(3, 1) = SAL(3, 2) = 19.0f;
  O3DPAR10 = 1;
  struct Case {
    const char* what;
    i32 i0, i1, j0, j1;
    std::vector<std::string> lines;
  };
  const std::string blank79(79 * 4, ' ');
  std::string wide = std::string(72 * 4, ' ');
  // Columns run down from 80, so the first line holds columns 80 to 9, all zeros in four-character
  // fields.
  for (int k = 0; k < 72; ++k) wide[k * 4 + 3] = '0';
  // The remaining eight columns, 8 to 1: six zeros, then cells 2 and 1.
  std::string wide2 = "   0   0   0   0   0   0  20  10";
  const Case cases[] = {
      {"the window of the grid", 1, 2, 1, 1, {"  20  10"}},
      {"eighty columns, beyond the grid", 1, 80, 1, 1, {wide, wide2}},
      {"inverted in I: empty rows", 2, 1, 1, 1, {""}},
      {"inverted in J: no rows", 1, 2, 1, 0, {}},
      {"beyond the grid in J: zeros", 1, 2, 1, 2, {"   0   0", "  20  10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    O3DPAR6 = c.i0;
    O3DPAR7 = c.i1;
    OUT3DV8 = c.j0;
    OUT3DV9 = c.j1;
    OUT3D();
    // Every call raises NCALL3D, so each window has a file of its own.
    EXPECT_EQ(lines_of(out3d_name("SAL", NCALL3D)), c.lines);
  }
}

TEST_F(Out3dTest, GlobalGridTakesTheLaterOfTwoEntriesAndAlwaysMarksTheFirstPosition) {
  grid(2, 1, 2, 2);
  salinity_codes();
  SAL(2, 1) = 9.0f;
  SAL(2, 2) = 10.0f;
  SAL(3, 1) = 19.0f;
  SAL(3, 2) = 20.0f;
  O3DPAR10 = 1;
  LXLYOPT = 1;
  // Three entries, each with its global column in GCELL_I, its global row in GLOBALI and its cell
  // number in GLOBALJ.
  OUT3DOPT = 3;
  // Global positions: cell 2 at (1,1) and (3,1); cell 3 also at (3,1), read later.
  GCELL_I(1) = 1, GLOBALI(1) = 1, GLOBALJ(1) = 2;
  GCELL_I(2) = 3, GLOBALI(2) = 1, GLOBALJ(2) = 2;
  GCELL_I(3) = 3, GLOBALI(3) = 1, GLOBALJ(3) = 3;
  O3DPAR6 = 1;
  O3DPAR7 = 3;
  OUT3DV8 = OUT3DV9 = 1;
  OUT3D();
  // Column 3 shows cell 3, the later entry (19 + 1 = 20). Column 1 holds water with code 10 on the
  // first level, yet the marker replaces it; on the second level its 11 stays.
  EXPECT_EQ(lines_of("SAL3D01.ASC"), (std::vector<std::string>{"  20   0 255", "  21   0  11"}));
}

TEST_F(Out3dTest, RasterBytesEqualThoseOfTheCellRecordsReadBackAndRewritten) {
  grid(3, 1, 2, 2);
  O3DSW4 = 1;
  OUT3DN4 = 3;
  // A bound of 1 leaves the values unscaled in the real form.
  OUT3DLO4 = 1.0f;
  for (i32 l = 2; l <= LA; ++l) {
    SAL(l, 1) = 12.34f * static_cast<f32>(l);
    SAL(l, 2) = -0.0567f * static_cast<f32>(l);
  }
  OUT3D();
  // Read the cell records back in fields of seven characters and lay them out as rasters.
  const std::vector<std::string> rec = lines_of("SAL3D01.ASC");
  ASSERT_EQ(rec.size(), 3u);
  std::string expect;
  for (int n = 0; n < 2; ++n) {
    Fmt row("(72E7.1)");
    for (int c = 2; c >= 0; --c) row << static_cast<f32>(std::stof(rec[c].substr(7 * n, 7)));
    expect += row.str();
  }
  O3DPAR10 = 1;
  OUT3D();
  EXPECT_EQ(whole("SAL3D02.ASC"), expect);
}

TEST_F(Out3dTest, ResidualDescriptionReadsThePeriodMeans) {
  grid(2, 1, 2, 2);
  salinity_codes();
  O3DSW3 = 1;
  OUT3DN3 = 2;
  WWW3DHI = 254.0f;
  WWW3DLO = 0.0f;
  O3DSW7 = 1;
  OUT3DN7 = 2;
  OUT3DLO7 = 254.0f;
  OUT3DHI7 = 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    SALLPF(l, 1) = 4.0f;
    SALLPF(l, 2) = 6.0f;
    SAL(l, 1) = SAL(l, 2) = 99.0f;  // not read
    // Flat surface and bed: only the sigma velocity remains, 10 and 30 at the interfaces.
    QZLPF(l, 0) = 10.0f;
    QZLPF(l, 1) = 30.0f;
    QZLPF(l, 2) = 50.0f;
    SEDLPF(l, 1, 1) = 7.0f;
    SEDLPF(l, 2, 1) = 7.0f;
  }
  ROUT3D();
  // The codes of 4 and 6; the instantaneous 99 would have shown as 100.
  EXPECT_EQ(lines_of("RSAL3D01.ASC")[0], "   5   7");
  EXPECT_EQ(lines_of("RWWW3D01.ASC")[0], "  21  41");
  EXPECT_EQ(lines_of("RSED3D01.ASC")[0], "   8   8");
  EXPECT_EQ(lines_of("RCMP3D01.ASC").size(), 2u);
  const std::string dia = whole("#output/ROUT3D.DIA");
  EXPECT_EQ(dia.substr(0, 27), "IAD =     2  JAD =     1\n\n\n");
  EXPECT_NE(dia.find("NRCAL3D =     1\n\n"), std::string::npos);
  EXPECT_NE(dia.find("RSALMAX =       6.0000  RSALMIN =       4.0000\n\n"), std::string::npos);
  // The residual files keep a call count of their own, so they leave the numbering of the
  // instantaneous ones alone.
  EXPECT_EQ(NRCAL3D, 1);
  EXPECT_EQ(NCALL3D, 0);
  EXPECT_FALSE(fs::exists("SAL3D01.ASC"));
}

}  // namespace
}  // namespace kova::testing
