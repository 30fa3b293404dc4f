// The state after start-up of the closed basin of the shipped example (4 x 3 cells of
// 100 m x 100 m, two layers, bed -5 m, depth 5 m, wetting and drying on): the area-volume
// table against its known answer, the face conductances and open faces, the surface-elevation
// system's balance and symmetry, and the layer geometry.
#include <cmath>

#include "grid/startup_fixture.hpp"

namespace kova {
namespace {

class ClosedBasinStartup : public testing::StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    testing::draw_basin(testing::closed_basin_rows(), 2, 100.0f, 100.0f, 5.0f, -5.0f);
    WETDRY = 1;
    DT = 8.0f;
    testing::run_startup();
  }
};

TEST_F(ClosedBasinStartup, AreaVolumeTableHasItsKnownAnswer) {
  ASSERT_EQ(HDMTFLAG2, 12);
  for (i32 n = 1; n <= 12; ++n) {
    EXPECT_EQ(HDMTAUX1(n), -5.0f);
    EXPECT_FLOAT_EQ(HDMTAUX2(n), 1.0e4f * n);
    EXPECT_EQ(CELLAUX1(n), 0.0f);
  }
  EXPECT_EQ(HDMTAUX1(13), 5.0f);
  EXPECT_FLOAT_EQ(HDMTAUX2(13), 1.2e5f);
  EXPECT_FLOAT_EQ(CELLAUX1(13), 1.2e6f);
  EXPECT_NEAR(HDMTPAR54, 0.0f, 1e-5f);  // bed + depth
  EXPECT_FLOAT_EQ(STEPPAR2, 1.2e5f);
  EXPECT_FLOAT_EQ(PUVFACA4, 6.0e5f);
  const std::string file = testing::slurp("#output/AVSEL.OUT");
  EXPECT_EQ(testing::count_in(file, " -.50000E+01 "), 12);
  EXPECT_EQ(testing::count_in(file, "\n  13 0.50000E+01   120000.0000  1200000.0000\n"), 1);
  EXPECT_EQ(
      testing::count_in(file, "\n\n\n 0.00000E+00   120000.0000   600000.0000   600000.0000\n"), 1);
}

TEST_F(ClosedBasinStartup, FacesConductancesAndTheSurfaceSystem) {
  i32 open_u = 0, open_v = 0;
  for (i32 l = 2; l <= LA; ++l) {
    SCOPED_TRACE(l);
    EXPECT_FLOAT_EQ(CELLAREA(l), 1.0e4f);
    open_u += FACEU(l) > 0.5f;
    open_v += FACEV(l) > 0.5f;
    // An open U face between two water cells conducts depth x width / length = 5 m.
    EXPECT_FLOAT_EQ(SMOOTHB(l), FACEU(l) > 0.5f ? 5.0f : 0.0f);
    EXPECT_FLOAT_EQ(SMOOTHA(l), FACEV(l) > 0.5f ? 5.0f : 0.0f);
    const f32 sum = std::fabs(OBCPSUM1(l)) + std::fabs(OBCPSUM2(l)) + std::fabs(OBCPSUM3(l)) +
                    std::fabs(OBCPSUM4(l));
    EXPECT_NEAR(PSURFBC(l) - sum, 1.0f, 1e-6f);
    EXPECT_NEAR(CGWORK(l) * CCC(l), 1.0f, 1e-6f);
    // The coupling of two neighbours is symmetric once scaled by their areas.
    if (l < LA) {
      EXPECT_FLOAT_EQ(CELLAREA(l) * OBCPSUM4(l), CELLAREA(l + 1) * OBCPSUM1(l + 1));
    }
    const i32 ln = LJPLUS(l);
    if (ln != LC) {
      EXPECT_FLOAT_EQ(CELLAREA(l) * OBCPSUM3(l), CELLAREA(ln) * OBCPSUM2(ln));
    }
  }
  EXPECT_EQ(open_u, 9);
  EXPECT_EQ(open_v, 8);
  EXPECT_EQ(NOPENBC, 0);
  EXPECT_EQ(NBCLIST, 0);
}

TEST_F(ClosedBasinStartup, LayerGeometryOfTwoEqualLayers) {
  EXPECT_EQ(ZINTF(0), 0.0f);
  EXPECT_EQ(ZINTF(1), 0.5f);
  EXPECT_EQ(ZINTF(2), 1.0f);
  EXPECT_EQ(LAYERW2(1), -0.5f);
  EXPECT_EQ(LAYERW6(1), -0.5f);
}

}  // namespace
}  // namespace kova
