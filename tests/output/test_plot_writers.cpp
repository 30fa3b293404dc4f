// The horizontal contour and the section writers: values per cell line by group and layer
// count, the class files of the sand group, layout options that write nothing or only time
// lines, a group without classes, cells without a bed; section velocities of a uniform flow
// at angles 0 and 90, a flat steady field without vertical velocity, the vector title cut to
// 40 characters, a block per class in the section contour files; and the stops on section and
// profile cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "snapshot_fixture.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  for (std::string s; std::getline(f, s);) v.push_back(s);
  return v;
}

// The number of F14.6 values of a cell line of option 0.
std::size_t values_of(const std::string& line) { return (line.size() - 1) / 14; }

using ContourTest = SnapshotTest;

TEST_F(ContourTest, ValuesPerCellLineByGroupAndLayers) {
  struct Case {
    i32 kc, group;
    const char* file;
    std::size_t values;
  };
  const Case cases[] = {
      {1, 1, "SALCONH.OUT", 1}, {1, 6, "SEDCONH.OUT", 3}, {1, 7, "SNDCONH.OUT", 2},
      {1, 4, "SFLCONH.OUT", 3}, {1, 5, "TOXCONH.OUT", 4}, {1, 5, "TXPCONH.OUT", 2},
      {3, 1, "SALCONH.OUT", 2}, {3, 6, "SEDCONH.OUT", 4}, {3, 7, "SNDCONH.OUT", 3},
      {3, 5, "TOXCONH.OUT", 4}, {3, 5, "TXPCONH.OUT", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " KC " + std::to_string(c.kc));
    make({.kc = c.kc, .nsed = 1, .nsnd = 1, .ntox = 1});
    IHPLOTOPT.fill(0);
    IHPLTFIRST.fill(1);
    SALPLTH(c.group, c.group == 6 ? SEDCONC0 : c.group == 7 ? SNDCONC0 : SAL);
    const std::vector<std::string> v = lines_of(std::string("#output/") + c.file);
    ASSERT_EQ(v.size(), 3u + 1 + 3);
    EXPECT_EQ(v[1], c.group <= 3 ? "         3         2" : "         3         3");
    EXPECT_EQ(values_of(v[4]), c.values);
  }
}

TEST_F(ContourTest, SandClassFilesCarryClassesOneTwoAndTheLast) {
  make({.kc = 2, .nsnd = 4});
  IHPLOTOPT.fill(0);
  IHPLTFIRST.fill(1);
  for (i32 c = 1; c <= 4; ++c) SND(2, 1, c) = 10.0f * static_cast<f32>(c);
  SALPLTH(7, SNDCONC0);
  const struct {
    const char* file;
    const char* bottom;
  } cases[] = {{"SNDCONH01.OUT", "10.000000"},
               {"SNDCONH02.OUT", "20.000000"},
               {"SNDCONH03.OUT", "40.000000"}};
  for (const auto& c : cases) {
    const std::vector<std::string> v = lines_of(std::string("#output/") + c.file);
    ASSERT_EQ(v.size(), 3u + 1 + 3) << c.file;
    EXPECT_EQ(values_of(v[4]), 6u);
    EXPECT_EQ(v[4].substr(15, 14), std::string(14 - 9, ' ') + c.bottom) << c.file;
  }
}

TEST_F(ContourTest, OptionsAboveTwoWriteNothingAndNegativeOnlyTimeLines) {
  make({});
  IHPLTFIRST.fill(1);
  IHPLOTOPT.fill(3);
  SALPLTH(1, SAL);
  EXPECT_FALSE(fs::exists("#output/SALCONH.OUT"));
  EXPECT_EQ(IHPLTFIRST(1), 0);
  IHPLOTOPT(2) = -1;
  IHPLTFIRST(2) = 1;
  SALPLTH(2, TEM);
  SALPLTH(2, TEM);
  EXPECT_EQ(lines_of("#output/TEMCONH.OUT").size(), 3u + 2);
}

TEST_F(ContourTest, SandGroupWithoutClassesHeadsItsFileAndCellsWithoutBedWriteZero) {
  make({.kc = 1});
  IHPLOTOPT.fill(0);
  IHPLTFIRST.fill(1);
  std::ofstream("#output/SNDCONH.OUT") << "left by an earlier run\n";
  KBT.fill(0);
  SNDBTOT.fill(7.0f);
  SALPLTH(7, SNDCONC0);
  const std::vector<std::string> v = lines_of("#output/SNDCONH.OUT");
  ASSERT_EQ(v.size(), 3u + 1 + 3);
  EXPECT_EQ(v[0].substr(0, 49), "INSTANTANEOUS HORIZ NONCOH SEDIMENT CONC CONTOURS");
  EXPECT_EQ(v[4].substr(15), "      0.000000");
}

using SectionTest = SnapshotTest;

class VelocitySection : public SnapshotTest {
 protected:
  // A row of three cells, KC layers, uniform 1 m/s along I, at rest otherwise.
  void setup(f32 angle) {
    make({.ni = 3, .nj = 1, .kc = 2});
    for (i32 k = 1; k <= KC; ++k) ZCEN(k) = (static_cast<f32>(k) - 0.5f) / 2.0f;
    UVEL.fill(1.0f);
    VVEL.fill(0.0f);
    WVEL.fill(0.0f);
    for (i32 l = 1; l <= LC; ++l) {
      P(l) = P1(l) = 0.0f;
      BELV(l) = -5.0f;
      HCELLINIT(l) = 5.0f;
    }
    DTINV = 1.0f / 60.0f;
    NSECTVELV = 1;
    IVPLOTVEL(1) = 1;
    VELPLTVFIX1(1) = angle;
    VVPLTTEXT1(1) = "ROW";
    VVPLTTEXT2(1) = "ROW";
    VSECTVEL(1, 1) = 2;
    VPROFJ(1, 1) = 1;
    VELPLTVFIRST = 1;
    SALPLTVFIX(1) = 1.0f;
  }
};

TEST_F(VelocitySection, UniformFlowAlongIAtAnglesZeroAndNinety) {
  struct Case {
    f32 angle;
    const char* vn;
    const char* vt;
  };
  for (const Case& c : {Case{0.0f, "    100.0000    100.0000", "      0.0000      0.0000"},
                        Case{90.0f, "     -0.0000", "   -100.0000   -100.0000"}}) {
    SCOPED_TRACE(c.angle);
    setup(c.angle);
    VELPLTV();
    const std::vector<std::string> n = lines_of("#output/VELCNV1.OUT");
    const std::vector<std::string> t = lines_of("#output/VELVCV1.OUT");
    ASSERT_EQ(n.size(), 3u + 1 + 2);
    ASSERT_EQ(t.size(), 3u + 1 + 3);
    EXPECT_EQ(n[0], "INSTANTANEOUS NORMAL VELOCITY CONTOURS    ROW                 ");
    EXPECT_EQ(t[0], "INSTANTANEOUS TANGENTIAL VELOCITY VECTOR  ROW                 ");
    if (c.angle == 0.0f) {
      EXPECT_EQ(n[5], c.vn);
    }
    EXPECT_EQ(t[5], c.vt);
    EXPECT_EQ(t[6], "      0.0000      0.0000");  // a flat steady field has no W
    // The surface lies at its initial level: SURF 0, and the initial depth.
    EXPECT_EQ(n[4].substr(39), "      0.000000      5.000000");
  }
}

TEST_F(SectionTest, ConstituentSectionWritesABlockPerClassAndNothingWithoutTransport) {
  make({.kc = 2, .ntox = 3});
  NSECTSALV = 2;
  IVPLOT(1) = 2;
  IVPLOT(2) = 0;
  VSECTTITLE(1) = "ACROSS";
  VSECTSAL(1, 1) = 1, SPROFJ(1, 1) = 1;
  VSECTSAL(2, 1) = 3, SPROFJ(2, 1) = 1;
  IVPLTFIRST.fill(1);
  ISTRAN.fill(0);
  ISTRAN(5) = 1;
  SALPLTV(5);
  SALPLTV(5);
  const std::vector<std::string> v = lines_of("#output/TOXCNV1.OUT");
  // Header 3 lines; each record a time line and per cell a cell line and three blocks.
  ASSERT_EQ(v.size(), 3u + 2 * (1 + 2 * 4));
  EXPECT_EQ(v[0].substr(0, 42), "INSTANT TOXIC CONTAM CONC CONTOURS        ");
  EXPECT_EQ(lines_of("#output/TOXCNV2.OUT").size(), 3u + 2);  // an empty section
  SALPLTV(6);                                                 // not transported
  EXPECT_FALSE(fs::exists("#output/SEDCNV1.OUT"));
  EXPECT_EQ(IVPLTFIRST(6), 0);
}

TEST_F(SectionTest, SectionAndProfileCellsThatTheWritersCannotUseStop) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* what;
    void (*set)();
    const char* message;
  };
  const Case cases[] = {
      {"a constituent cell off the grid",
       [] {
         IVPLOTSW(1) = 1;
         NSECTSALV = 1;
         IVPLOT(1) = 1;
         VSECTSAL(1, 1) = 9;
         SPROFJ(1, 1) = 1;
       },
       "ROW 1 \\(SECTION 1, CELL 1\\): I = 9, J = 1 LIES OFF THE GRID\n ON CARD C76"},
      {"a velocity cell without water",
       [] {
         C77V3 = 1;
         NSECTVELV = 1;
         IVPLOTVEL(1) = 2;
         VSECTVEL(1, 1) = 1, VPROFJ(1, 1) = 1;
         VSECTVEL(2, 1) = 2, VPROFJ(2, 1) = 1;
         LIJ(2, 1) = 0;
       },
       "ROW 2 \\(SECTION 1, CELL 2\\): I = 2, J = 1 IS NO WATER CELL\n ON CARD C79"},
      {"ten velocity sections",
       [] {
         C77V4 = 1;
         NSECTVELV = 10;
       },
       "THE NUMBER OF VELOCITY SECTIONS IS 10: FILES EXIST FOR 9 SECTIONS\n ON CARD C77"},
      {"a velocity section of 101 cells",
       [] {
         C77V3 = 1;
         NSECTVELV = 1;
         IVPLOTVEL(1) = 101;
       },
       "ROW 1, VALUE 2 \\(THE NUMBER OF CELLS\\) = 101: A VELOCITY SECTION HOLDS AT MOST 100 "
       "CELLS\n ON CARD C78"},
      {"a profile cell off the grid",
       [] {
         VSFPOPT = 1;
         VSFPV3 = 1;
         VSFPLIST(1) = 0;
         VSFPINT(1) = 1;
       },
       "ROW 1, VALUES 3 AND 4: I = 0, J = 1 LIES OFF THE GRID\n ON CARD C90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VSFPPTDIM = 1;
    make({});
    IVPLOTSW.fill(0);
    IC74V4.fill(0);
    C77V3 = C77V4 = VSFPOPT = 0;
    NSECTSALV = NSECTVELV = 0;
    check_plot_input();  // nothing on: nothing to stop
    c.set();
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(check_plot_input()), ::testing::ExitedWithCode(1),
                c.message);
  }
}

}  // namespace
}  // namespace kova::testing
