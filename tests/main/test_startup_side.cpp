// Start-up side files and metric terms on a basin of 3 x 2 water cells: rotation angles on
// either side of the half-turn cut, the Coriolis-curvature switch by magnitude (southern
// hemisphere, narrowing grid), the debug cell map, corner coefficients, food-chain zones in
// list and map form, larvae angles, and the stops on bad records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "main/main_fixture.hpp"

namespace kova {
namespace {

using testing::literally;
using testing::numbered_grid;
using testing::slurp;

// Water cells L = 2, 3, 4 at J = 2 and 5, 6, 7 at J = 3, columns I = 2 to 4.
const std::vector<std::string> kBasin = {"99999", "95559", "95559", "99999"};

class StartupSide : public testing::MainStepTest {
 protected:
  void SetUp() override {
    MainStepTest::SetUp();
    reset();
  }
  static void reset() {
    numbered_grid(kBasin);
    LXLYOPT = 0;
    DXDYOPT = 6;
    C8OPT5 = 0;
    IC8V4 = 0.0f;
    IDEBUG = false;
    CORNEROPT = 0;
    IC11BV3 = 0.0f;
    IFOODCHAIN = 0;
    FOODCHAINOPT = 0;
    ISTRAN(4) = 0;
    SFTFLAG = 0;
    KB = 0;
    MOMSRCLOG = false;
  }
  // One lxly.inp record for cell (i, j) whose I direction makes angle a and J direction
  // angle b [deg] with east and north.
  static std::string lxly_record(int i, int j, double a, double b, const std::string& extra = "") {
    const double r = 3.14159265358979 / 180.0;
    char buf[200];
    std::snprintf(buf, sizeof buf, "%d %d 1000.0 2000.0 %.9f %.9f %.9f %.9f 7.5%s\n", i, j,
                  std::cos(a * r), -std::sin(b * r), std::sin(a * r), std::cos(b * r),
                  extra.c_str());
    return buf;
  }
  static std::string header(int n) {
    std::string s;
    for (int k = 1; k <= n; ++k) s += "HEADER LINE " + std::to_string(k) + "\n";
    return s;
  }
  static void side_files() {
    capture();
    startup_side_files();
    captured();
  }
};

TEST_F(StartupSide, RotationIsTheMeanOfTheTwoGridAnglesAcrossTheHalfTurnCut) {
  struct Case {
    double a, b;      // angles of the I and J directions [deg]
    double expected;  // cell angle [deg]
  };
  const std::vector<Case> cases = {
      {30, 30, 30}, {179, -179, 180}, {-179, 179, 180}, {-20, -40, -30}};
  std::string file = header(4);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const i32 l = static_cast<i32>(k) + 2;
    file += lxly_record(IL(l), JL(l), cases[k].a, cases[k].b);
  }
  write("lxly.inp", file);
  LXLYOPT = 1;
  DXDYOPT = 4;
  IC8V4 = 1.0e-4f;
  side_files();
  for (int k = 0; k < 4; ++k) {
    const i32 l = k + 2;
    const double t = cases[static_cast<std::size_t>(k)].expected * 3.14159265358979 / 180.0;
    EXPECT_NEAR(ROTUE(l), std::cos(t), 2e-6) << k;
    EXPECT_NEAR(ROTVE(l), -std::sin(t), 2e-6) << k;
    EXPECT_NEAR(ROTUN(l), std::sin(t), 2e-6) << k;
    EXPECT_NEAR(ROTVN(l), std::cos(t), 2e-6) << k;
    EXPECT_EQ(XCELL(l), 1000.0f);
    EXPECT_EQ(YCELL(l), 2000.0f);
    EXPECT_EQ(CELLANGLE(l), 7.5f);
    EXPECT_EQ(EXPTERMG(l), 1.0e-4f);
  }
  EXPECT_EQ(ROTUE(6), 1.0f);  // a cell the file does not name keeps the identity
  EXPECT_EQ(EXPTERMG(6), 0.0f);
  EXPECT_EQ(EXPTERMG(1), EXPTERMG(2));
  EXPECT_EQ(EXPTERMG(LC), EXPTERMG(LA));
}

// The switch looks at the size of the Coriolis parameter: south of the equator it is
// negative. A file that ends before its count of records is taken as it is.
TEST_F(StartupSide, CoriolisParameterOfEitherSignTurnsTheTermOn) {
  struct Case {
    i32 lxly;
    i32 own_column;
    f32 card;
    const char* tenth;
    bool on;
  };
  for (const Case c : {Case{0, 0, 1.0e-4f, "", false}, Case{1, 0, -1.0e-4f, "", true},
                       Case{1, 0, 1.0e-4f, "", true}, Case{1, 1, 0.0f, " -1.0E-4", true},
                       Case{1, 1, 1.0e-4f, " 0.0", false}}) {
    reset();
    write("lxly.inp",
          header(4) + lxly_record(2, 2, 0, 0, c.tenth) + lxly_record(3, 2, 0, 0, c.tenth));
    LXLYOPT = c.lxly;
    C8OPT5 = c.own_column;
    IC8V4 = c.card;
    side_files();
    EXPECT_EQ(static_cast<bool>(MOMSRCLOG), c.on) << c.lxly << " " << c.card << c.tenth;
  }
}

TEST_F(StartupSide, DebugMapListsEveryCellWithItsPosition) {
  IDEBUG = true;
  side_files();
  const std::string map = slurp("#output/LIJMAP.OUT");
  EXPECT_EQ(map.substr(0, 52), "    2    2    2      0.00\n    3    3    2      0.00\n");
  EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 6);
  reset();
  std::remove("#output/LIJMAP.OUT");
  side_files();
  EXPECT_FALSE(std::filesystem::exists("#output/LIJMAP.OUT"));
}

TEST_F(StartupSide, CornerCoefficientsFromTheCardAndUnderDebugFromTheirFile) {
  CORNEROPT = 2;  // without the debug switch the file is not read (there is none)
  IC11BV3 = 0.25f;
  side_files();
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(HDMT2TCELL(l), 0.25f);
  write("cornerc.inp", header(4) + "2\n3 2 0.5\n4 3 0.75\n");
  IDEBUG = true;
  side_files();
  EXPECT_EQ(HDMT2TCELL(3), 0.5f);
  EXPECT_EQ(HDMT2TCELL(7), 0.75f);
  EXPECT_EQ(HDMT2TCELL(2), 0.25f);
  CORNEROPT = 1;
  IC11BV3 = 0.1f;
  side_files();
  EXPECT_EQ(HDMT2TCELL(7), 0.1f);
}

TEST_F(StartupSide, FoodChainZonesFromAListOrAMapWhereGridCode7HasNone) {
  IFOODCHAIN = 1;
  FOODCHAINOPT = 3;
  write("foodchain.inp", header(4) + "2\n2 2 3\n4 3 1\n");
  side_files();
  EXPECT_EQ(FOODZONE(2), 3);
  EXPECT_EQ(FOODZONE(7), 1);
  EXPECT_EQ(FOODZONE(3), 0);

  reset();
  IFOODCHAIN = 2;
  FOODCHAINOPT = 3;
  KB = 1;
  for (i32 l = 2; l <= LA; ++l) BEDORGC1(l, 1) = 10.0f;
  ZLJGRID(4, 2) = 7;
  // Rows J = 4 down to 1; a blank reads as zone 0.
  write("foodchain.inp", header(4) + "  4  00000\n  3  0123 \n  2  01220\n  1  00000\n");
  capture();
  startup_side_files();
  const std::string out = captured();
  EXPECT_NE(out.find("READING FOODCHAIN.INP"), std::string::npos);
  EXPECT_EQ(FOODZONE(2), 1);         // (2, 2)
  EXPECT_EQ(FOODZONE(3), 2);         // (3, 2)
  EXPECT_EQ(FOODZONE(4), 0);         // (4, 2): grid code 7
  EXPECT_EQ(FOODZONE(6), 2);         // (3, 3)
  EXPECT_EQ(FOODZONE(7), 3);         // (4, 3)
  EXPECT_EQ(BEDORGC1(2, 1), 10.0f);  // zone 1 keeps its bed carbon
  EXPECT_EQ(BEDORGC1(3, 1), 1.0f);   // zones above 1 a tenth
  EXPECT_EQ(BEDORGC1(4, 1), 10.0f);  // grid code 7 keeps it
  EXPECT_NE(echo_text().find("   0  01230\n   0  01220\n"), std::string::npos) << echo_text();
  ZLJGRID(4, 2) = 0;
}

TEST_F(StartupSide, LarvaeAnglesAreStoredInRadians) {
  ISTRAN(4) = 1;
  SFTFLAG = 1;
  std::string file;
  for (i32 l = 2; l <= LA; ++l)
    file +=
        std::to_string(IL(l)) + " " + std::to_string(JL(l)) + " 90.0 " + std::to_string(l) + "\n";
  write("fldang.inp", file);
  side_files();
  EXPECT_FLOAT_EQ(SFLAUX2(2, 1), 90.0f * 0.0174533f);
  EXPECT_FLOAT_EQ(SFLAUX2(7, 2), 7.0f * 0.0174533f);
  ISTRAN(4) = 0;
}

TEST_F(StartupSide, BadRecordsAndMissingFilesStopNamingTheFile) {
  struct Case {
    const char* what;
    void (*setup)();
    const char* file;
    std::string text;
    std::string message;
  };
  const std::string h = header(4);
  const std::vector<Case> cases = {
      {"missing lxly.inp", [] { LXLYOPT = 1; }, "", "", "INPUT FILE NOT FOUND: LXLY.INP"},
      {"lxly.inp record on the frame", [] { LXLYOPT = 1; }, "lxly.inp",
       h + lxly_record(2, 2, 0, 0) + lxly_record(1, 2, 0, 0),
       "LXLY.INP: RECORD 2: I,J = 1 2 IS NOT A WATER CELL"},
      {"lxly.inp record off the grid", [] { LXLYOPT = 1; }, "lxly.inp", h + lxly_record(8, 2, 0, 0),
       "LXLY.INP: RECORD 1: I,J = 8 2 IS NOT A WATER CELL"},
      {"lxly.inp value that does not read", [] { LXLYOPT = 1; }, "lxly.inp",
       h + "2 2 1000.0 2000.0 1.0 0.0 X 1.0 0.0\n",
       "  READ ERROR FOR FILE LXLY.INP \n LINE 5 OF LXLY.INP: 2 2 1000.0 2000.0 1.0 0.0 X 1.0 0.0"},
      {"cornerc.inp record on no cell", [] { CORNEROPT = 2, IDEBUG = true; }, "cornerc.inp",
       h + "1\n5 5 0.5\n", "CORNERC.INP: RECORD 1: I,J = 5 5 IS NOT A WATER CELL"},
      {"missing cornerc.inp", [] { CORNEROPT = 2, IDEBUG = true; }, "", "",
       "INPUT FILE NOT FOUND: CORNERC.INP"},
      {"foodchain.inp list record on the frame", [] { IFOODCHAIN = 1; }, "foodchain.inp",
       h + "1\n1 1 2\n", "FOODCHAIN.INP: RECORD 1: I,J = 1 1 IS NOT A WATER CELL"},
      {"foodchain.inp map with a letter", [] { IFOODCHAIN = 2; }, "foodchain.inp",
       h + "  4  00000\n  3  01x30\n",
       " READ ERROR FOR FILE FOODCHAIN.INP\n LINE 6 OF FOODCHAIN.INP:   3  01x30"},
      {"foodchain.inp list zone above the count of card C71B",
       [] { IFOODCHAIN = 1, FOODCHAINOPT = 3; }, "foodchain.inp", h + "2\n2 2 3\n4 3 4\n",
       "FOODCHAIN.INP: RECORD 2: ZONE 4 IS ABOVE THE 3 FOOD-CHAIN ZONES OF CARD C71B"},
      {"foodchain.inp map zone above the count of card C71B",
       [] { IFOODCHAIN = 2, FOODCHAINOPT = 2; }, "foodchain.inp",
       h + "  4  00000\n  3  0123 \n  2  01220\n  1  00000\n",
       "FOODCHAIN.INP: THE ROW OF J = 3, COLUMN I = 4: ZONE 3 IS ABOVE THE 2 FOOD-CHAIN ZONES OF "
       "CARD C71B"},
      {"foodchain.inp map cut short", [] { IFOODCHAIN = 2; }, "foodchain.inp", h + "  4  00000\n",
       "UNEXPECTED END OF INPUT FILE: FOODCHAIN.INP"},
      {"zone map wider than its layout", [] { IC = 114, IFOODCHAIN = 2; }, "", "",
       "FOODCHAIN.INP: THE ZONE MAP HOLDS AT MOST 113 COLUMNS A ROW, THE GRID HAS IC = 114"},
      {"fldang.inp cut short", [] { ISTRAN(4) = 1, SFTFLAG = 1; }, "fldang.inp", "2 2 0.0 0.0\n",
       "UNEXPECTED END OF INPUT FILE: FLDANG.INP"},
      {"fldang.inp record off the grid", [] { ISTRAN(4) = 1, SFTFLAG = 1; }, "fldang.inp",
       "2 2 0.0 0.0\n0 2 0.0 0.0\n", "FLDANG.INP: RECORD 2: I,J = 0 2 IS NOT A WATER CELL"},
      {"fldang.inp value that does not read", [] { ISTRAN(4) = 1, SFTFLAG = 1; }, "fldang.inp",
       "2 2 east 0.0\n", "  READ ERROR FOR FILE FLDANG.INP \n LINE 1 OF FLDANG.INP: 2 2 east"},
  };
  for (const Case& c : cases) {
    reset();
    c.setup();
    if (*c.file != '\0') write(c.file, c.text);
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([] { startup_side_files(); }), ::testing::ExitedWithCode(1),
                literally(c.message))
        << c.what;
    EXPECT_EQ(folder_listing(), before) << c.what;  // nothing created
    if (*c.file != '\0') std::remove(c.file);
  }
}

TEST_F(StartupSide, MetricTermsVanishOnAUniformGridAndTurnTheTermOnWhereItNarrows) {
  metric_terms();
  for (i32 l = 1; l <= LC; ++l) {
    EXPECT_EQ(GEOMU1(l), 0.0f);
    EXPECT_EQ(GEOMV1(l), 0.0f);
  }
  EXPECT_FALSE(MOMSRCLOG);

  // The cell width across J shrinks eastwards, 100, 90, 80 m, in both rows.
  for (i32 l = 2; l <= LA; ++l) {
    const i32 i = IL(l);
    DYCELL(l) = 100.0f - 10.0f * static_cast<f32>(i - 2);
    YLENU(l) = i == 2 ? DYCELL(l) : 0.5f * (DYCELL(l) + DYCELL(l - 1));
  }
  metric_terms();
  EXPECT_FLOAT_EQ(GEOMU1(2), -5.0f);   // only the east neighbour: 100 - 100 + 100 (-10) / 200
  EXPECT_FLOAT_EQ(GEOMU1(3), -10.0f);  // both: 85 - 95
  EXPECT_FLOAT_EQ(GEOMU1(4), -10.0f);  // only the west neighbour: 80 + 100 (-10) / 200 - 85
  EXPECT_FLOAT_EQ(GEOMU1(5), -5.0f);
  EXPECT_EQ(GEOMV1(3), 0.0f);  // the width along I does not change
  EXPECT_TRUE(MOMSRCLOG);      // negative terms count by their size
}

}  // namespace
}  // namespace kova
