// The surface-potential restart reader: record counts of a three-layer file, depths from the
// potentials, the boundary records read and dropped, and its stops.
#include <filesystem>
#include <fstream>

#include "grid/restart_fixture.hpp"

namespace kova {
namespace {

using testing::literally;
using testing::RestartSetup;

class RestIn10 : public testing::RestartTest {
 protected:
  // A file for three cells and three layers with salinity and one boundary cell a side:
  // per cell 12 records of 6, 3, 3, 3, 3, 2, 2, 4, 4, 4, 4, 4 values and two salinity
  // records of 3, then per side the steps, the concentrations and two (east, north: four)
  // dropped records. Depths 2, 3 (depth3), 4 m over the fixture's beds.
  static std::string file(const std::string& dropped = "9.0 9.0 9.0", f32 depth3 = 3.0f) {
    std::string t = "         7 ignored\n";
    for (i32 l = 2; l <= 4; ++l) {
      const f32 d = l == 3 ? depth3 : static_cast<f32>(l);
      const f32 bed = -5.0f - 0.5f * static_cast<f32>(l);
      const std::string p = std::to_string(9.81f * (d + bed));
      const std::string p1 = std::to_string(9.81f * (static_cast<f32>(l) + 0.5f + bed));
      const std::string c = std::to_string(l);
      t += p + " " + p1 + " 1." + c + " 2." + c + " 3." + c + " 4." + c + "\n";
      for (int r = 1; r <= 4; ++r)
        t += std::to_string(r) + ".1 " + std::to_string(r) + ".2 " + std::to_string(r) + ".3\n";
      t += "0.01 0.02\n0.03 0.04\n";
      for (int r = 1; r <= 5; ++r) t += "1E-3 2E-3 3E-3 " + std::to_string(r) + "E-2\n";
      t += "30.1 30.2 -1.0\n31.1 31.2 31.3\n";
    }
    for (int side = 1; side <= 4; ++side) {
      t += "-5 -6 -7\n";
      t += std::to_string(side) + ".5 " + std::to_string(side) + ".6 " + std::to_string(side) +
           ".7\n";
      for (int e = 0; e < (side >= 3 ? 4 : 2); ++e) t += (e == 1 ? dropped : "9.0 9.0 9.0") + "\n";
    }
    return t + "lines after the last record are not read\n";
  }
  static void write_file(const std::string& text) {
    std::ofstream f("restart.inp", std::ios::binary);
    f << text;
  }
  void setup() {
    RestartSetup s;
    s.ncb = 1;
    make(s);
    for (i32 l = 2; l <= LA; ++l) BELV(l) = -5.0f - 0.5f * static_cast<f32>(l);
    RSTOVERRIDE(1) = 1;
    GRAVINV = 1.0f / 9.81f;  // as the start-up's derived constants set it
  }
};

TEST_F(RestIn10, PotentialsGiveBackTheDepths) {
  setup();
  write_file(file());
  N = 50;
  EXPECT_EQ(quietly([] { RESTIN10(); }), "READING RESTIN10 FILE: RESTART.INP\n");
  EXPECT_EQ(N, 50);  // the step counter and the clock stay
  for (i32 l = 2; l <= 4; ++l) {
    SCOPED_TRACE(l);
    EXPECT_NEAR(HP(l), static_cast<f32>(l), 2.0e-5f);
    EXPECT_NEAR(H1P(l), static_cast<f32>(l) + 0.5f, 2.0e-5f);
    EXPECT_EQ(HWQSTEP0(l), HP(l));
    EXPECT_EQ(QYEXT1(l), 4.0f + 0.1f * static_cast<f32>(l));
    EXPECT_EQ(VVEL1(l, 3), 4.3f);
    EXPECT_EQ(WVEL1(l, 2), 0.04f);
    EXPECT_EQ(QQLOWER(l, 3), 0.05f);
    EXPECT_EQ(SAL(l, 3), 0.0f);  // negative salinity cut
    EXPECT_EQ(SAL1(l, 3), 31.3f);
    EXPECT_EQ(HPAUX(l), 1.0f / HP(l));
  }
  // Face depth: water surface minus bed, both as means of the two cells.
  EXPECT_NEAR(HU(4), 3.5f, 2.0e-5f);
  EXPECT_EQ(QXLAY(4, 1), YLENU(4) * HU(4) * UVEL(4, 1));
  // The boundary records kept; the dropped ones reach nothing.
  EXPECT_EQ(OBCNLOS3(1, 2, 1), -6);
  EXPECT_EQ(OBCCLOS3(1, 3, 1), 3.7f);
  EXPECT_EQ(OBCCLOS4(1, 1, 1), 4.5f);
}

TEST_F(RestIn10, BadInputStops) {
  setup();
  // A dropped record must still hold numbers.
  write_file(file("9.0 oops 9.0"));
  EXPECT_EXIT(
      dying([] { RESTIN10(); }), ::testing::ExitedWithCode(1),
      literally("  READ ERROR ON FILE RESTART.INP \n RECORD 23D (LAYER VALUES, NOT KEPT) OF "
                "SOUTH BOUNDARY CELL M = 1, GROUP 1 (CONSTITUENT 1): VALUE 2 OF 3"));
  // A header that is not an integer.
  write_file("1.5\n" + file().substr(file().find('\n') + 1));
  EXPECT_EXIT(dying([] { RESTIN10(); }), ::testing::ExitedWithCode(1),
              literally("  READ ERROR ON FILE RESTART.INP \n THE HEADER: THE FIRST VALUE DOES NOT "
                        "READ AS AN INTEGER"));
  // Cut inside the boundary records.
  const std::string whole = file();
  write_file(whole.substr(0, whole.find("-5 -6 -7")));
  EXPECT_EXIT(dying([] { RESTIN10(); }), ::testing::ExitedWithCode(1),
              literally("  READ ERROR ON FILE RESTART.INP \n RECORD 23A (OUTFLOW STEPS OF THE "
                        "LAYERS) OF SOUTH BOUNDARY CELL M = 1, GROUP 1 (CONSTITUENT 1): THE FILE "
                        "ENDED WHERE THIS RECORD BEGINS"));
  // A potential below the bed: the depth check names the cell before any reciprocal.
  write_file(file("9.0 9.0 9.0", -1.0f));
  EXPECT_EXIT(dying([] { RESTIN10(); }), ::testing::ExitedWithCode(1),
              literally("RESTART.INP: CELL L = 3 (I,J = 3 2) GETS THE DEPTHS HP = "));
  // No file.
  std::filesystem::remove("restart.inp");
  EXPECT_EXIT(dying([] { RESTIN10(); }), ::testing::ExitedWithCode(1),
              literally("INPUT FILE NOT FOUND: RESTART.INP"));
}

}  // namespace
}  // namespace kova
