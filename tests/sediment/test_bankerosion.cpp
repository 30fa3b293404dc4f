// Bank erosion: the share of the eroded bank that goes into the channel's water and the rest to
// its bed, mass moved without loss between cells of different areas, the volume rates of the
// bank and the channel, and pairs sharing a bank cell that never take more than it holds.
#include <gtest/gtest.h>

#include "bed_fixture.hpp"

namespace kova {
namespace {

using testing::BedSetup;
using testing::make_bed;
using testing::set_layer;

// Three cells in a row: bank cells (1,1) and (2,1), channel cell (3,1) of twice the area; two
// bed layers, the top one 0.1 m at void ratio 1 with 40 % cohesive and 60 % sand solids;
// bank-erosion series 1 at 500 g/s with share fr; step 100 s.
void banks(int npair, float fr) {
  NBANKPAIRDIM = 2;
  NBANKSERDIM = 1;
  make_bed(BedSetup{.ni = 3, .nj = 1, .kb = 2, .nsed = 1, .nsnd = 1, .dt = 100.0f});
  for (i32 l = 2; l <= LA; ++l) {
    set_layer(l, 1, 0.2f, 1.0f, {0.4f, 0.6f});
    set_layer(l, 2, 0.1f, 1.0f, {0.4f, 0.6f});
    KBT(l) = 2;
  }
  const i32 ch = LIJ(3, 1);
  CELLAREA(ch) = 2.0f * CELLAREA(ch);
  CELLAREAINV(ch) = 1.0f / CELLAREA(ch);
  IBANKERO = 1;
  NBANKPAIR = npair;
  NBANKSER = 1;
  for (i32 n = 1; n <= npair; ++n) {
    BE_I1(n) = 1;
    BE_J1(n) = 1;
    BE_I2(n) = 3;
    BE_J2(n) = 1;
    BE_SER(n) = 1;
    BE_R5(n) = 2.0f;
  }
  BESERV3(1) = 500.0f;
  BESERV2(1) = fr;
}

// Mass [g] of class c (cohesive 1, sand 2) in cell l: bed layers and water column.
double cell_mass(i32 l, int c) {
  double m = 0.0;
  for (i32 k = 1; k <= KB; ++k) m += c == 1 ? SEDB(l, k, 1) : SNDB(l, k, 1);
  for (i32 k = 1; k <= KC; ++k)
    m += double(HP(l)) * LAYERFRAC(k) * (c == 1 ? SED(l, k, 1) : SND(l, k, 1));
  return m * CELLAREA(l);
}

TEST(BankErosion, ShareToWaterAndBedKeepsTheMass) {
  struct Case {
    const char* what;
    float fr;
    int consol;  // IBEDCONSOL 1 with CONSOLRATE < 0: volumes from BEDLAYC
  };
  const Case cases[] = {
      {"all to the channel bed", 0.0f, 0},
      {"all into suspension", 1.0f, 0},
      {"a share of 0.3", 0.3f, 0},
      {"volumes from the layer's dry density", 0.3f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    banks(1, c.fr);
    if (c.consol) {
      IBEDCONSOL = 1;
      CONSOLRATE = -1.0f;
      BEDLAYC(LIJ(1, 1), 2) = 1500.0f;
    } else {
      IBEDCONSOL = 0;
      CONSOLRATE = 0.0f;
    }
    const i32 lb = LIJ(1, 1), ch = LIJ(3, 1);
    const double bank0[2] = {cell_mass(lb, 1), cell_mass(lb, 2)};
    const double ch0[2] = {cell_mass(ch, 1), cell_mass(ch, 2)};
    BANKEROSED();
    // 1000 g/s of bank solids, 40 % cohesive: per unit area of the bank 0.04 and 0.06 g/m2/s.
    EXPECT_FLOAT_EQ(SEDBANKB(1, 1), 0.04f);
    EXPECT_FLOAT_EQ(SNDBANKB(1, 1), 0.06f);
    EXPECT_FLOAT_EQ(SEDBANKC(1, 1), c.fr * 0.02f);
    EXPECT_FLOAT_EQ(SNDBANKA(1, 1), -(1.0f - c.fr) * 0.03f);
    for (int k = 0; k < 2; ++k) {
      const double lost = bank0[k] - cell_mass(lb, k + 1);
      const double gained = cell_mass(ch, k + 1) - ch0[k];
      EXPECT_NEAR(lost, 100.0 * 1000.0 * (k == 0 ? 0.4 : 0.6), 1e-2);
      EXPECT_NEAR(gained, lost, 1e-6 * ch0[k]);
    }
    const float l6 = c.consol ? 0.001f * 0.1f / 1500.0f : 0.1f / 2.65e6f;
    EXPECT_FLOAT_EQ(BANKL6(1), l6);
    EXPECT_FLOAT_EQ(BANKL3(1), l6);  // void ratio 1
    // Per unit area of the channel, of twice the bank's area.
    EXPECT_FLOAT_EQ(BANKL5(1), -(1.0f - c.fr) * 0.5f * l6);
    EXPECT_FLOAT_EQ(BANKL2(1), -(1.0f - c.fr) * 0.5f * l6);
    EXPECT_FLOAT_EQ(BANKL4(1), c.fr * 0.5f * l6);
    EXPECT_FLOAT_EQ(BANKL1(1), c.fr * 0.5f * l6);
    if (c.fr == 1.0f) {
      EXPECT_EQ(BANKL5(1), 0.0f);
    }
    if (c.fr == 0.0f) {
      EXPECT_EQ(BANKL4(1), 0.0f);
      EXPECT_EQ(SED(ch, 1, 1), 0.0f);
    }
  }
}

// Two pairs share a bank cell whose top layer holds enough of the cohesive class for one of
// them: the first takes its share, the second finds too little left and takes none of it, while
// both take sand.
TEST(BankErosion, PairsSharingABankCellNeverOverdrawIt) {
  banks(2, 0.5f);
  const i32 lb = LIJ(1, 1), ch = LIJ(3, 1);
  SEDB(lb, 2, 1) = 6.0f;  // each pair wants 100 s x 0.04 g/m2/s = 4 g/m2
  const double bank0 = cell_mass(lb, 1), ch0 = cell_mass(ch, 1);
  BANKEROSED();
  EXPECT_FLOAT_EQ(SEDBANKB(1, 1), 0.04f);
  EXPECT_EQ(SEDBANKB(2, 1), 0.0f);
  EXPECT_EQ(SEDBANKA(2, 1), 0.0f);
  EXPECT_EQ(SEDBANKC(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(SNDBANKB(2, 1), 0.06f);
  EXPECT_NEAR(SEDB(lb, 2, 1), 2.0f, 1e-5);
  EXPECT_NEAR(cell_mass(ch, 1) - ch0, bank0 - cell_mass(lb, 1), 1e-6 * ch0);
  EXPECT_FLOAT_EQ(BANKL6(2), 0.06f / 2.65e6f);
}

TEST(BankErosion, NoPairsLeavesEverything) {
  banks(0, 0.5f);
  const i32 ch = LIJ(3, 1);
  const float before = SEDB(ch, 2, 1);
  BANKEROSED();
  EXPECT_EQ(SEDB(ch, 2, 1), before);
  EXPECT_EQ(BANKL6(1), 0.0f);
}

}  // namespace
}  // namespace kova
