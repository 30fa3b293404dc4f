// Consolidation option 9: each cell by its mapped mode, the same per-cell results as the
// matching options of CALBED, untouched cells of negative mode, bulk densities recomputed after
// the step, and the boundary-cell reset alone without sediment transport.
#include <gtest/gtest.h>

#include <array>

#include "bed_fixture.hpp"

namespace kova {
namespace {

using testing::BedSetup;
using testing::make_bed;
using testing::set_layer;

// 2 x 2 cells, three layers each; cell L gets mode modes[L - 2].
void mapped_bed(const std::array<i32, 4>& modes) {
  make_bed(BedSetup{.ni = 2, .nj = 2, .kb = 3, .nsed = 1, .dt = 600.0f});
  for (i32 l = 2; l <= LA; ++l) {
    set_layer(l, 1, 0.05f, 1.2f);
    set_layer(l, 2, 0.06f, 1.8f);
    set_layer(l, 3, 0.04f, 2.6f);
    KBT(l) = 3;
    CONSOLMAPFLAG(l) = modes[l - 2];
    BEDLAYE(l, 1) = 7.0f;  // a value left by an earlier step
  }
  IBEDCONSOL = 9;
  C37PAR5 = 0.45f;
  EVOIDFINAL = 0.9f;
  CONSOLRATE = 2000.0f;
  BEDCONSP1 = 10.0f;
  BEDCONSP2 = 3.0f;
  BEDCONSP3 = 10.0f;
  BEDCONSP4 = 1.0e-8f;
  BEDCONSP5 = 3.0f;
  BEDCONSP6 = 10.0f;
  ICONSOLFN = 0;
  SEDCLASSP2(1) = 1.5f;
}

// Each mode gives in its cell what the matching CALBED option gives in every cell.
TEST(Calbed9, ModesMatchTheConsolidationOptions) {
  struct Case {
    i32 mode, option;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}}) {
    SCOPED_TRACE(c.mode);
    mapped_bed({c.mode, -1, c.mode, -1});
    IBEDCONSOL = c.option;
    CALBED();
    const float h = HBED(2, 3), e = VRDBED(2, 3), q = BEDLAYE(2, 3), d = BDENBED(2, 3);
    const float e1 = VRDBED(2, 1);
    mapped_bed({c.mode, -1, c.mode, -1});
    CALBED9();
    EXPECT_EQ(HBED(2, 3), h);
    EXPECT_EQ(VRDBED(2, 3), e);
    EXPECT_EQ(VRDBED(2, 1), e1);
    EXPECT_EQ(BEDLAYE(2, 3), q);
    EXPECT_EQ(BDENBED(2, 3), d);
  }
}

TEST(Calbed9, NegativeModeCellKeepsItsBedAndDischarges) {
  mapped_bed({2, -1, 1, 0});
  const float h = HBED(3, 3), e = VRDBED(3, 2);
  CALBED9();
  EXPECT_EQ(HBED(3, 3), h);
  EXPECT_EQ(VRDBED(3, 2), e);
  EXPECT_EQ(BEDLAYE(3, 1), 7.0f);
  EXPECT_EQ(BANKFLUXA(3), 0.0f);
  // The others moved: finite strain, relaxation, constant porosity of the top.
  EXPECT_LT(VRDBED(2, 3), 2.6f);
  EXPECT_LT(VRDBED(4, 3), 2.6f);
  EXPECT_FLOAT_EQ(VRDBED(5, 3), 0.45f / 0.55f);
  EXPECT_FLOAT_EQ(VRDBED(5, 2), 1.8f);
  EXPECT_GT(BANKFLUXA(5), 0.0f);
}

// The consolidated layers' bulk densities are recomputed, so erosion properties and outputs
// see the new densities.
TEST(Calbed9, BulkDensitiesFollowTheConsolidatedLayers) {
  mapped_bed({1, 1, 2, 2});
  CALBED9();
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= 3; ++k) {
      const float want = 1000.0f * PORBED(l, k) + 0.001f * SEDB(l, k, 1) / HBED(l, k);
      EXPECT_FLOAT_EQ(BDENBED(l, k), want);
      EXPECT_FLOAT_EQ(BEDLAYTOT(l, k), SEDB(l, k, 1));
    }
}

TEST(Calbed9, WithoutSedimentOnlyTheBoundaryCellsAreReset) {
  mapped_bed({1, 1, 2, 0});
  ISTRAN(6) = 0;
  BEDLDFLAG = 2;
  BEDLOADSW1(1) = 3;
  BEDLOADSW1(2) = 0;
  for (i32 k = 1; k <= 3; ++k) {
    HBEDINIT(3, k) = 0.2f;
    VRDBEDINIT(3, k) = 1.1f;
    PORBEDINIT(3, k) = 1.1f / 2.1f;
    BDENBEDINIT(3, k) = 1700.0f;
    SEDB1(3, k, 1) = 5.0f;
  }
  const float bd = BDENBED(2, 2);
  const float m = SEDB(3, 1, 1);
  CALBED9();
  EXPECT_EQ(BDENBED(2, 2), bd);
  EXPECT_FLOAT_EQ(HBED(2, 3), 0.04f);
  for (i32 k = 1; k <= 3; ++k) {
    EXPECT_EQ(HBED(3, k), 0.2f);
    EXPECT_EQ(BDENBED(3, k), 1700.0f);
  }
  EXPECT_EQ(SEDB(3, 1, 1), m);  // cohesive transport off: the masses stay
}

}  // namespace
}  // namespace kova
