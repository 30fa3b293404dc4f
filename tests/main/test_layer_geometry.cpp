// Layer geometry: the one-layer coefficients, equal fractions, the wall-proximity profile,
// the starting length scale of a cold start, the three-dimensional output levels, and the
// stops on the card values the profile and the levels divide by.
#include <cmath>

#include "grid/startup_fixture.hpp"

namespace kova {
namespace {

using testing::literally;

class LayerGeometry : public testing::StartupTest {
 protected:
  static void basin(i32 kc) {
    testing::draw_basin({"9999", "9559", "9999"}, kc, 100, 100, 5, -5, {.out3d = 4});
  }
};

TEST_F(LayerGeometry, OneLayer) {
  basin(1);
  LAYERTURB.fill(7.0f);
  LAYER_GEOMETRY();
  EXPECT_EQ(DZINTF(1), 1.0f);
  EXPECT_EQ(DZVARA(1), 0.5f);
  EXPECT_EQ(DZINTFB(1), 2.0f);
  EXPECT_EQ(DZVARB(1), 1.0f);
  EXPECT_EQ(LAYERW2(1), -1.0f);
  EXPECT_EQ(LAYERW6(1), 0.0f);
  EXPECT_TRUE(std::signbit(LAYERW6(1)));
  EXPECT_EQ(LAYERW5(1), 0.0f);
  EXPECT_EQ(LAYERW8(1), 0.0f);
  EXPECT_EQ(LAYERW4(1), 0.0f);
  EXPECT_EQ(LAYERW9(1), 1.0f);
  EXPECT_EQ(LAYERW1(1), 0.0f);
  EXPECT_EQ(LAYERTURB(1), 7.0f);
  EXPECT_EQ(ZINTF(1), 1.0f);
  EXPECT_EQ(ZCEN(1), 0.5f);
}

TEST_F(LayerGeometry, EqualFractions) {
  basin(4);
  SEDC13V1 = 0.4f;
  LAYER_GEOMETRY();
  for (i32 k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(DZVARA(k), 0.25f);
    EXPECT_FLOAT_EQ(LAYERW2(k), -0.5f);
    EXPECT_FLOAT_EQ(LAYERW6(k), -0.5f);
    EXPECT_FLOAT_EQ(LAYERW9(k), 0.25f * k);
    EXPECT_FLOAT_EQ(LAYERW4(k), (0.25f * k - 1.0f) * 0.25f * -0.5f);
    EXPECT_FLOAT_EQ(LAYERW1(k), 16.0f);
  }
  EXPECT_EQ(LAYERW1(4), 0.0f);
  EXPECT_EQ(LAYERW3(1), 0.0f);
  EXPECT_FLOAT_EQ(LAYERW3(2), 16.0f);
  for (i32 k = 0; k <= 4; ++k) EXPECT_FLOAT_EQ(ZINTF(k), 0.25f * k);
  for (i32 k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(ZCEN(k), (k - 0.5f) * 0.25f);
  // Cold start: the length scale of every cell, the dummy cells included, 0 at bed and top.
  for (i32 l : {1, 2, 4}) {
    EXPECT_EQ(QQLOWER(l, 0), 0.0f);
    EXPECT_FLOAT_EQ(QQLOWER(l, 2), 0.4f * 0.5f * 0.5f);
    EXPECT_EQ(QQLOWER(l, 4), 0.0f);
  }
  // A restart keeps what its file gave.
  QQLOWER.fill(3.0f);
  RESTARTINMODE = 1;
  LAYER_GEOMETRY();
  EXPECT_EQ(QQLOWER(2, 2), 3.0f);
}

TEST_F(LayerGeometry, WallProximityProfiles) {
  struct Case {
    i32 option;
    f32 at_middle;  // interface 1 of two layers, Z = 0.5
  };
  const f32 kappa = 0.4f;
  const Case cases[] = {
      {0, 0.0f},
      {1, 1.0f / ((kappa * 0.5f * 0.5f) * (kappa * 0.5f * 0.5f))},
      {2, 1.0f / (0.2f * 0.2f) + (0.5f / (1.0f + 1e-5f)) * (1.0f / (0.2f * 0.2f))},
      {3, 9.0f},  // other values leave it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    basin(2);
    LAYERTURB.fill(9.0f);
    IC12A7 = c.option;
    SEDC13V1 = kappa;
    QQPAR7 = 1.0f;
    QQPAR8 = 0.5f;
    LAYER_GEOMETRY();
    EXPECT_FLOAT_EQ(LAYERTURB(1), c.at_middle);
  }
}

TEST_F(LayerGeometry, OutputLevelsAndTheLevelOfEachBed) {
  basin(2);
  OUT3DV4 = 4;
  O3DSW = 1;
  C80PAR12 = -6.0f;
  C80VAL11 = 2.0f;
  BELV(2) = -6.0f;  // exactly the lowest elevation
  BELV(3) = -4.0f;  // one level higher
  LAYER_GEOMETRY();
  for (i32 k = 0; k <= 4; ++k) EXPECT_FLOAT_EQ(OUT3DZ(k), -6.0f + 2.0f * k);
  EXPECT_FLOAT_EQ(PROFZ(1), -5.0f);
  EXPECT_FLOAT_EQ(PROFZ(4), 1.0f);
  EXPECT_EQ(OUT3DFLAG(2), 1);
  EXPECT_EQ(OUT3DFLAG(3), 2);
  // Equal bounds, or no levels, with the output off: no grid, nothing touched.
  for (const auto& [levels, top] : {std::pair{4, -6.0f}, std::pair{0, 2.0f}}) {
    basin(2);
    OUT3DV4 = levels;
    O3DSW = 0;
    C80PAR12 = -6.0f;
    C80VAL11 = top;
    OUT3DFLAG.fill(-9);
    LAYER_GEOMETRY();
    EXPECT_EQ(OUT3DFLAG(2), -9);
    EXPECT_EQ(OUT3DZ(0), 0.0f);
  }
}

TEST_F(LayerGeometry, StopsOnCardValuesItWouldDivideBy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  basin(2);
  IC12A7 = 1;
  SEDC13V1 = 0.0f;
  EXPECT_EXIT(dying([] { LAYER_GEOMETRY(); }), ::testing::ExitedWithCode(1),
              literally("VALUE 1 (THE CONSTANT OF THE LENGTH-SCALE PROFILE) IS 0, WHILE CARD C12A "
                        "VALUE 7 = 1 ASKS FOR A WALL-PROXIMITY PROFILE THAT DIVIDES BY IT\n ON "
                        "CARD C13 OF KOVA.INP"));
  IC12A7 = 0;
  OUT3DV4 = 0;
  RO3DSW = 1;
  EXPECT_EXIT(dying([] { LAYER_GEOMETRY(); }), ::testing::ExitedWithCode(1),
              literally("VALUE 4 (THE NUMBER OF OUTPUT LEVELS) = 0 MUST BE AT LEAST 1 WITH "
                        "THREE-DIMENSIONAL OUTPUT ON (VALUE 1 = 0, VALUE 2 = 1)\n ON CARD C80"));
  // Levels need a top above their bottom.
  OUT3DV4 = 4;
  C80PAR12 = -6.0f;
  C80VAL11 = -6.0f;
  EXPECT_EXIT(dying([] { LAYER_GEOMETRY(); }), ::testing::ExitedWithCode(1),
              literally("VALUE 11 (THE TOP OF THE OUTPUT LEVELS) = -6.000000 MUST LIE ABOVE VALUE "
                        "12 (THEIR BOTTOM) = -6.000000\n ON CARD C80"));
  // Real values do not fit the rasters of the global grid.
  C80VAL11 = 2.0f;
  O3DPAR10 = 1;
  LXLYOPT = 1;
  OUT3DOPT = 3;
  O3DSW4 = 1;
  OUT3DN4 = 3;
  EXPECT_EXIT(dying([] { LAYER_GEOMETRY(); }), ::testing::ExitedWithCode(1),
              literally("LINE 4, VALUE 3 (THE OPTION) = 3 ASKS FOR REAL VALUES, WHICH THE RASTERS "
                        "OF THE GLOBAL OUTPUT GRID (CARD C80 VALUE 10 = 1 WITH GCELLMP.INP) CANNOT "
                        "HOLD\n ON CARD C81"));
  O3DSW4 = 0;  // a group that is off may keep any option
  LAYER_GEOMETRY();
}

// Every call of a three-dimensional writer leaves a set of files named by a two-digit call
// number in the project folder; a schedule of more than 99 calls stops before the run.
TEST_F(LayerGeometry, ThreeDimensionalFileSetsAreBoundedByTheTwoDigitNumber) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    i32 instant, per_period, residual, mmtopt, navgint, icm, steps;
    const char* message;  // null: no stop
  } cases[] = {
      {"99 instantaneous outputs per period", 1, 99, 0, 0, 1, 0, 100000, nullptr},
      {"100 instantaneous outputs per period", 1, 100, 0, 0, 1, 0, 100000,
       "VALUE 3 (THE THREE-DIMENSIONAL OUTPUTS PER REFERENCE PERIOD) = 100 EXCEEDS 99, THE MOST "
       "FILE SETS THE TWO-DIGIT FILE NUMBER CAN NAME\n ON CARD C80"},
      {"99 averaging periods", 0, 1, 1, 0, 10, 0, 999, nullptr},
      {"144 averaging periods", 0, 1, 1, 0, 10, 0, 1440,
       "VALUE 2 = 1 WRITES THE RESIDUAL THREE-DIMENSIONAL FILES AT EVERY AVERAGING PERIOD, AND THE "
       "RUN OF 1440 STEPS HOLDS 144 PERIODS OF NAVGINT = 10 (CARD C7 VALUE 9)"},
      {"only the last period writes", 0, 1, 1, 1, 10, 0, 1440, nullptr},
      {"residuals off", 0, 1, 1, 2, 10, 0, 1440, nullptr},
      // With the linkage each call of the three-level loop counts two steps: 10 calls of 20.
      {"linkage periods of the three-level loop", 0, 1, 1, 0, 20, 1, 1980, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    basin(2);
    OUT3DV4 = 4;
    C80PAR12 = -6.0f;
    C80VAL11 = 2.0f;
    O3DSW = c.instant;
    OUT3DV3 = c.per_period;
    RO3DSW = c.residual;
    MMTOPT = c.mmtopt;
    NAVGINT = c.navgint;
    ICM_LINK = c.icm;
    TIMELOOPOPT = 0;
    NSTEPTOTAL = c.steps;
    if (c.message == nullptr) {
      LAYER_GEOMETRY();
    } else {
      EXPECT_EXIT(dying([] { LAYER_GEOMETRY(); }), ::testing::ExitedWithCode(1),
                  literally(c.message));
    }
  }
}

}  // namespace
}  // namespace kova
