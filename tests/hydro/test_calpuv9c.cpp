// The three-time-level external step with wetting and drying: a gentle seiche over a sloping
// beach floods and dries cells with its volume kept and the faces of dry cells closed, explicit
// flows of faces closed by drying carry nothing, and the volume bookkeeping adds only the
// sources of the water cells.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class Calpuv9cTest : public HydroTest {};

f64 volume() {
  f64 v = 0.0;
  for (i32 l = 2; l <= LA; ++l) v += static_cast<f64>(HP(l)) * static_cast<f64>(CELLAREA(l));
  return v;
}

// A channel of 30 cells of 100 m whose bed rises from -3 m to +0.6 m (a beach at the east
// end), the surface tilted by 0.2 m: the shore line moves up and down the beach. A dry cell
// floods when one step lifts it above the dry depth, so the dry cells start just below it.
void beach() {
  BasinSetup s;
  s.ni = 30;
  s.nj = 2;
  s.dx = s.dy = 100.0f;
  s.dt = 10.0f;
  s.bed = [](int i, int) { return -3.0f + 0.12f * static_cast<f32>(i); };
  testing::make_basin(s);
  WETDRY = 1;
  NEGDEPOPT = 2;
  HDRYMIN = 0.05f;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 eta = 0.2f * std::cos(3.14159265f * (static_cast<f32>(IL(l)) - 0.5f) / 30.0f);
    HP(l) = std::max(eta - BELV(l), 0.048f);  // dry cells just below the dry depth
    H1P(l) = H2P(l) = HP(l);
    P(l) = P1(l) = GRAV * (HP(l) + BELV(l));
  }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    HU(l) = H1U(l) = 0.5f * (HP(l) + HP(l - 1));
    HV(l) = H1V(l) = 0.5f * (HP(l) + HP(ls));
    VFLOWHD(l) = H1UAUX(l) = 1.0f / HU(l);
    UFLOWHD(l) = H1VAUX(l) = 1.0f / HV(l);
  }
}

TEST_F(Calpuv9cTest, SeicheOverABeachFloodsAndDriesWithItsVolumeKept) {
  beach();
  const f64 v0 = volume();
  int dried = 0, flooded = 0;
  std::vector<i32> was(LCDIM + 1, 0);
  for (int n = 1; n <= 600; ++n) {
    N = n;
    CALPUV9C(3);
    testing::single_layer_velocities();
    if (n % 8 == 0) {
      CALPUV9C(2);
      testing::single_layer_velocities();
    }
    for (i32 l = 2; l <= LA; ++l) {
      if (CELLDRYI(l) == 1 && was[l] == 0) ++dried;
      if (CELLDRYI(l) == 0 && was[l] == 1) ++flooded;
      was[l] = CELLDRYI(l);
      if (CELLDRYI(l) == 1) {
        EXPECT_EQ(FACEU(l), 0.0f);
        EXPECT_EQ(FACEU(l + 1), 0.0f);
        EXPECT_EQ(FACEV(l), 0.0f);
      }
    }
  }
  EXPECT_GT(dried, 0);
  EXPECT_GT(flooded, 0);
  EXPECT_LT(std::fabs(volume() - v0) / v0, 1e-6);
}

TEST_F(Calpuv9cTest, VolumeBookkeepingAddsOnlyTheSourcesOfWaterCells) {
  beach();
  const i32 l = LIJ(3, 1);
  QSUMCELL(l) = 2.0f;
  QSUMLK(l, 1) = 2.0f;
  DIVEXCELL(LC) = 5.0f;  // the cell past the last holds something: it must not enter
  PUVFACA4 = PUVFAC44 = 0.0f;
  N = 1;
  CALPUV9C(3);
  EXPECT_FLOAT_EQ(PUVFACA4, 2.0f * DT);
  EXPECT_FLOAT_EQ(PUVFAC44, 2.0f * DT);
}

TEST_F(Calpuv9cTest, SubgridChannelLinksStopTheRunUntilBuilt) {
  beach();
  NCHANCON = 1;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALPUV9C(3)), ::testing::ExitedWithCode(1),
              "CALPUV9C .THE SUBGRID-CHANNEL LINKS OF THE THREE-TIME-LEVEL STEP. IS NOT BUILT YET");
}

}  // namespace
}  // namespace kova
