// Salinity smoothing: neighbour averaging with its weights at land and at the grid edge,
// the diffusion fill against the straight line between fixed ends, the cells held at their
// initial salinity, the instability warning, and the newsalt.inp records.
#include <cmath>

#include "grid/startup_fixture.hpp"

namespace kova {
namespace {

class SaltSmth : public testing::StartupTest {
 protected:
  // Face conductances of the diffusion fill, as the start-up computes them.
  static void geometry() {
    AINIT();
    SETBCS();
    FACE_GEOMETRY();
  }
  static std::string smooth(i32 passes, f32 w) {
    NSALTSMOOTH = passes;
    SMOOTHWT = w;
    return quietly([] { SALTSMTH(); });
  }
};

// 3 x 3 water cells in a frame of land; the centre cell (3,3) sees four water neighbours.
TEST_F(SaltSmth, AveragingWeightsTheFourNeighbours) {
  for (f32 w : {0.0f, 1.0f, 0.5f}) {
    SCOPED_TRACE(w);
    testing::draw_basin({"99999", "95559", "95559", "95559", "99999"}, 1);
    for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = static_cast<f32>(l * l);
    const f32 centre = SAL(cell(3, 3), 1);
    const f32 mean =
        0.25f * (SAL(cell(3, 4), 1) + SAL(cell(3, 2), 1) + SAL(cell(4, 3), 1) + SAL(cell(2, 3), 1));
    // The corner (2,2) has land to the west and south, which count as its own value.
    const f32 corner = SAL(cell(2, 2), 1);
    const f32 corner_mean = 0.25f * (SAL(cell(2, 3), 1) + corner + SAL(cell(3, 2), 1) + corner);
    smooth(1, w);
    EXPECT_FLOAT_EQ(SAL(cell(3, 3), 1), (1 - w) * centre + w * mean);
    EXPECT_FLOAT_EQ(SAL1(cell(3, 3), 1), SAL(cell(3, 3), 1));
    EXPECT_FLOAT_EQ(SAL(cell(2, 2), 1), (1 - w) * corner + w * corner_mean);
  }
  EXPECT_FALSE(std::filesystem::exists("#output/newsalt.inp"));
}

// Water on the outermost row and column of the grid: the positions beyond the grid count as
// the cell's own value, so a uniform field stays uniform, as it does next to land.
TEST_F(SaltSmth, UniformFieldStaysUniformAtLandAndAtTheGridEdge) {
  testing::draw_basin({"5559", "5559", "9999"}, 2);
  SAL.fill(0.0f);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) SAL(l, k) = 17.5f;
  smooth(10, 0.8f);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(SAL(l, k), 17.5f) << l << " " << k;
}

// A one-cell-wide channel of ten cells with fixed salinities 30 and 10 at its ends fills
// towards the straight line between them.
TEST_F(SaltSmth, DiffusionFillOfAChannelConvergesToTheStraightLine) {
  testing::draw_basin({"999999999999", "955555555559", "999999999999"}, 1, 50.0f, 50.0f, 2.0f);
  geometry();
  SALINIT(2, 1) = 30.0f;
  SALINIT(11, 1) = 10.0f;
  for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = SALINIT(l, 1);
  const std::string console = smooth(4000, 0.4f);
  for (i32 l = 2; l <= LA; ++l)
    EXPECT_NEAR(SAL(l, 1), 30.0f - 20.0f * static_cast<f32>(l - 2) / 9.0f, 1e-3f) << l;
  EXPECT_EQ(SAL(2, 1), 30.0f);
  EXPECT_EQ(console, " COMPLE V2 SMOOTHING LAYER     1 NSM =  4001\n\n");
  EXPECT_EQ(testing::count_in(log_text(), "UNSTABLE"), 0);
  // One layer: one line of 21 columns per cell after the flag record.
  const std::string file = testing::slurp("#output/newsalt.inp");
  EXPECT_EQ(file.substr(0, 6), "    1\n");
  EXPECT_EQ(file.substr(6, 22), "    2    2    2 30.00\n");
}

TEST_F(SaltSmth, CellsOfPositiveInitialSalinityAreHeld) {
  testing::draw_basin({"9999", "9559", "9559", "9999"}, 2);
  geometry();
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) SAL(l, k) = SALINIT(l, k) = static_cast<f32>(l + 10 * k);
  smooth(11, 0.1f);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(SAL(l, k), SALINIT(l, k));
}

TEST_F(SaltSmth, UnstableFillIsReported) {
  testing::draw_basin({"99999", "95559", "99999"}, 1, 50.0f, 50.0f, 2.0f);
  geometry();
  smooth(11, 0.8f);  // the middle cell: 0.8 x (2 + 2) / 2 = 1.6
  EXPECT_EQ(testing::count_in(log_text(),
                              "SALTSMTH: THE DIFFUSION FILL IS UNSTABLE: SMOOTHWT x FACE WEIGHTS / "
                              "DEPTH =    1.6000 AT CELL I,J =    3    2 EXCEEDS 1"),
            1);
}

TEST_F(SaltSmth, MoreThanTwelveLayersContinueUnderTheSalinityColumns) {
  testing::draw_basin({"999", "959", "999"}, 13);
  geometry();
  for (i32 k = 1; k <= KC; ++k) SAL(2, k) = SALINIT(2, k) = static_cast<f32>(k);
  smooth(11, 0.1f);
  EXPECT_EQ(testing::slurp("#output/newsalt.inp"),
            "    1\n"
            "    2    2    2  1.00  2.00  3.00  4.00  5.00  6.00  7.00  8.00  9.00 10.00 11.00 "
            "12.00\n"
            "                13.00\n");
}

}  // namespace
}  // namespace kova
