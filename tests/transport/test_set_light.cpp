// The light field: the short wave of a cell is absorbed by its layers or reaches the bed, the
// surface layer keeps at least its share in a cell that is not nearly dry, nothing is spread
// below 0.1 W/m2, the extinction of chlorophyll, zones and solids, and the chlorophyll from
// the algal carbon.
#include <gtest/gtest.h>

#include <cmath>

#include "heat_fixture.hpp"

namespace kova {
namespace {

using testing::HeatSetup;
using testing::make_heat_basin;
using testing::set_depth;

TEST(SetLight, LayersAndBedShareTheSurfaceShortWave) {
  for (int kc : {1, 2, 3}) {
    HeatSetup h;
    h.kc = kc;
    make_heat_basin(h);
    LIGHTPAR1 = 0.35f;
    HEATPAR2 = 0.45f;
    SOLARCELL(2) = 640.0f;
    SET_LIGHT(2);
    double sum = SWRTOP(2, 0);
    for (i32 k = 1; k <= KC; ++k) sum += HEATFLUXK(2, k);
    EXPECT_NEAR(sum / 640.0, 1.0, 1e-5) << kc;
    EXPECT_EQ(SWRTOP(2, 0), SWRBOT(2, 1)) << kc;
    for (i32 k = 1; k <= KC; ++k) EXPECT_EQ(WQLIGHTB(2, k), 0.35f) << "the base extinction";
  }
}

TEST(SetLight, SurfaceLayerOfClearWaterKeepsItsShareUnlessNearlyDry) {
  HeatSetup h;
  h.kc = 3;
  make_heat_basin(h);
  LIGHTPAR1 = 0.0f;  // clear water: every layer would pass everything
  HEATPAR2 = 0.4f;
  HDRYMIN = 0.05f;
  SOLARCELL(2) = 500.0f;
  SET_LIGHT(2);
  EXPECT_NEAR(HEATFLUXK(2, 3), 200.0f, 1e-3f);
  EXPECT_NEAR(SWRTOP(2, 0), 300.0f, 1e-3f);
  set_depth(0.09f);  // below twice the dry depth
  SET_LIGHT(2);
  EXPECT_EQ(HEATFLUXK(2, 3), 0.0f);
  EXPECT_EQ(SWRTOP(2, 0), 500.0f);
}

TEST(SetLight, BelowATenthOfAWattNothingIsSpread) {
  HeatSetup h;
  h.kc = 2;
  make_heat_basin(h);
  SOLARCELL(2) = 300.0f;
  SET_LIGHT(2);
  ASSERT_GT(HEATFLUXK(2, 2), 0.0f);
  WQLIGHTB(2, 1) = 9.0f;
  SOLARCELL(2) = 0.05f;
  SET_LIGHT(2);
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_EQ(SWRTOP(2, k), 0.0f);
    EXPECT_EQ(SWRBOT(2, k), 0.0f);
    EXPECT_EQ(HEATFLUXK(2, k), 0.0f);
  }
  EXPECT_EQ(WQLIGHTB(2, 1), 9.0f) << "the extinction keeps its last value";
}

TEST(SetLight, ExtinctionOfWaterQualityChlorophyllZonesAndSolids) {
  HeatSetup h;
  h.kc = 2;
  h.nwq = 22;
  h.nwqz = 3;
  make_heat_basin(h);
  ISTRAN(8) = 1;
  for (i32 z = 1; z <= 3; ++z) EXTBASE(z) = 0.0f;

  // The fixed chlorophyll formula.
  KECHL = -1.0f;
  LIGHTEXT(2, 1) = 8.0f;
  GET_EXT_COEFF(2, 1);
  EXPECT_NEAR(WQLIGHTB(2, 1), 0.2864f, 1e-4f);
  // A negative chlorophyll counts as none.
  LIGHTEXT(2, 1) = -3.0f;
  GET_EXT_COEFF(2, 1);
  EXPECT_EQ(WQLIGHTB(2, 1), 0.0f);

  // The zone of the layer, organic carbon, dissolved carbon, solids and a power law.
  EXTBASE(3) = 0.7f;
  LIGHTPAR1 = 5.0f;  // not used with water quality
  WQZONEMAP(2, 2) = 3;
  WQCONC(2, 2, 4) = 1.0f;
  WQCONC(2, 2, 5) = 2.0f;
  WQCONC(2, 2, 6) = 4.0f;
  KEPOM = 0.1f;
  KEFIFTH = 0.01f;
  KECHL = 0.02f;
  KECHLE = 1.0f;
  LIGHTEXT(2, 2) = 5.0f;
  ISTRAN(6) = 1;
  WQLIGHT(2, 2) = 10.0f;
  SNDCONC0(2, 2) = 5.0f;
  KETSS = 0.02f;
  GET_EXT_COEFF(2, 2);
  EXPECT_NEAR(WQLIGHTB(2, 2), 0.3f + 0.7f + 0.3f + 0.04f + 0.1f, 1e-5f);
  // A layer without a zone map entry takes zone 1.
  WQZONEMAP(2, 2) = 0;
  EXTBASE(1) = 0.25f;
  GET_EXT_COEFF(2, 2);
  EXPECT_NEAR(WQLIGHTB(2, 2), 0.3f + 0.25f + 0.3f + 0.04f + 0.1f, 1e-5f);

  // Without water quality: base and solids.
  ISTRAN(8) = 0;
  LIGHTPAR1 = 0.5f;
  LIGHTPAR2 = 0.1f;
  GET_EXT_COEFF(2, 2);
  EXPECT_NEAR(WQLIGHTB(2, 2), 0.5f + 1.5f, 1e-5f);
  ISTRAN(6) = 0;
}

TEST(SetLight, ChlorophyllFromAlgalCarbonEachHeatStep) {
  HeatSetup h;
  h.kc = 2;
  h.nwq = 22;
  make_heat_basin(h);
  ISTRAN(8) = 1;
  CCHLC = 0.1f;
  CCHLD = 0.2f;
  CCHLG = 0.3f;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      WQCONC(l, k, 1) = 1.0f;
      WQCONC(l, k, 2) = 2.0f;
      WQCONC(l, k, 3) = 3.0f;
    }
  ::testing::internal::CaptureStdout();
  CALHEAT(2);
  ::testing::internal::GetCapturedStdout();
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) EXPECT_NEAR(LIGHTEXT(l, k), 1.4f, 1e-6f);
  ISTRAN(8) = 0;
}

}  // namespace
}  // namespace kova
