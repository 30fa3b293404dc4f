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

// Mass [g] of class c (cohesive 1, sand 2) in cell l: bed layers with their remainders and
// water column.
double cell_bed(i32 l, int c) {
  double m = 0.0;
  for (i32 k = 1; k <= KB; ++k)
    m += c == 1 ? double(SEDB(l, k, 1)) + SEDBREM(l, k, 1)
                : double(SNDB(l, k, 1)) + SNDBREM(l, k, 1);
  return m * CELLAREA(l);
}
double cell_mass(i32 l, int c) {
  double m = 0.0;
  for (i32 k = 1; k <= KC; ++k)
    m += double(HP(l)) * LAYERFRAC(k) * (c == 1 ? SED(l, k, 1) : SND(l, k, 1));
  return m * CELLAREA(l) + cell_bed(l, c);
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
    EXPECT_NEAR(SEDBANKB(1, 1), 0.04f, 1e-6 * 0.04);
    EXPECT_NEAR(SNDBANKB(1, 1), 0.06f, 1e-6 * 0.06);
    EXPECT_NEAR(SEDBANKC(1, 1), c.fr * 0.02f, 1e-6 * 0.02);
    EXPECT_NEAR(SNDBANKA(1, 1), -(1.0f - c.fr) * 0.03f, 1e-6 * 0.03);
    for (int k = 0; k < 2; ++k) {
      const double lost = bank0[k] - cell_mass(lb, k + 1);
      const double gained = cell_mass(ch, k + 1) - ch0[k];
      EXPECT_NEAR(lost, 100.0 * 1000.0 * (k == 0 ? 0.4 : 0.6), 1e-2);
      EXPECT_NEAR(gained, lost, 1e-6 * ch0[k]);
    }
    const float l6 = c.consol ? 0.001f * 0.1f / 1500.0f : 0.1f / 2.65e6f;
    const double tol = 1e-3 * l6;
    EXPECT_NEAR(BANKL6(1), l6, tol);
    EXPECT_FLOAT_EQ(BANKL3(1), BANKL6(1));  // void ratio 1
    // Per unit area of the channel, of twice the bank's area.
    EXPECT_NEAR(BANKL5(1), -(1.0f - c.fr) * 0.5f * l6, tol);
    EXPECT_NEAR(BANKL2(1), -(1.0f - c.fr) * 0.5f * l6, tol);
    EXPECT_NEAR(BANKL4(1), c.fr * 0.5f * l6, tol);
    EXPECT_NEAR(BANKL1(1), c.fr * 0.5f * l6, tol);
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
  EXPECT_NEAR(SEDBANKB(1, 1), 0.04f, 1e-6);
  EXPECT_EQ(SEDBANKB(2, 1), 0.0f);
  EXPECT_EQ(SEDBANKA(2, 1), 0.0f);
  EXPECT_EQ(SEDBANKC(2, 1), 0.0f);
  EXPECT_NEAR(SNDBANKB(2, 1), 0.06f, 1e-3 * 0.06);
  EXPECT_NEAR(SEDB(lb, 2, 1), 2.0f, 1e-5);
  EXPECT_NEAR(cell_mass(ch, 1) - ch0, bank0 - cell_mass(lb, 1), 1e-6 * ch0);
  EXPECT_NEAR(BANKL6(2), 0.06f / 2.65e6f, 1e-3 * 0.06f / 2.65e6f);
}

// A day of short steps, each moving a small mass against the layers' masses (as in a tidal
// channel): every class keeps its mass between bank and channel, bed and water, to 1e-8 of it
// (the rounding of the water's single-precision concentrations), the layers' remainders keeping
// what their single-precision masses cannot.
TEST(BankErosion, ManySmallStepsKeepEachClassMass) {
  struct Case {
    float fr;
  };
  for (const Case c : {Case{0.5f}, Case{0.0f}, Case{1.0f}}) {
    SCOPED_TRACE(::testing::Message() << "share in suspension " << c.fr);
    banks(1, c.fr);
    DTSTEP = 30.0f;
    DTSTEPINV = 1.0f / DTSTEP;
    BESERV3(1) = 20.0f;  // 40 g/s of solids: about 0.05 g/m2 a step on 5e4 g/m2 layers
    const i32 lb = LIJ(1, 1), ch = LIJ(3, 1);
    const double m0[2] = {cell_mass(lb, 1) + cell_mass(ch, 1), cell_mass(lb, 2) + cell_mass(ch, 2)};
    const double bank0[2] = {cell_mass(lb, 1), cell_mass(lb, 2)};
    constexpr int kSteps = 2880;
    for (int n = 0; n < kSteps; ++n) BANKEROSED();
    for (int k = 0; k < 2; ++k) {
      const double moved = bank0[k] - cell_mass(lb, k + 1);
      const double want = kSteps * 30.0 * 40.0 * (k == 0 ? 0.4 : 0.6);
      EXPECT_NEAR(moved, want, 0.05 * want) << "class " << k + 1;
      const double total = cell_mass(lb, k + 1) + cell_mass(ch, k + 1);
      EXPECT_NEAR(total, m0[k], 1e-8 * m0[k]) << "class " << k + 1;
    }
  }
}

// A channel bed so heavy that its last place exceeds what the pair puts on it each step: the
// bed still takes all it is given (its remainder keeps it), the clear water takes nothing, and
// no mass is created or lost.
TEST(BankErosion, AHeavyChannelBedTakesWhatItIsGiven) {
  banks(1, 0.0f);
  DTSTEP = 1.0f;
  DTSTEPINV = 1.0f;
  BESERV3(1) = 700.0f;  // 840 g/s of sand: 0.042 g/m2 a step on the channel, last place 0.0625
  const i32 lb = LIJ(1, 1), ch = LIJ(3, 1);
  SNDB(ch, 2, 1) = 1.0e6f;
  for (i32 k = 1; k <= KC; ++k) SND(ch, k, 1) = 0.0f;
  const double m0 = cell_mass(lb, 2) + cell_mass(ch, 2), bank0 = cell_mass(lb, 2);
  const double chan0 = cell_bed(ch, 2);
  for (int n = 0; n < 100; ++n) BANKEROSED();
  const double moved = bank0 - cell_mass(lb, 2);
  EXPECT_NEAR(moved, 100.0 * 840.0, 0.05 * 100.0 * 840.0);
  EXPECT_NEAR(cell_bed(ch, 2) - chan0, moved, 1e-9 * m0);
  EXPECT_NEAR(cell_mass(lb, 2) + cell_mass(ch, 2), m0, 1e-9 * m0);
  EXPECT_EQ(SND(ch, 1, 1), 0.0f);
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
