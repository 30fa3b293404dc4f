// Top bed layer update from the step's net solids and pore-water fluxes: the volume balance of
// the top layer, its void ratio, the emptied one-layer bed, the armour refill from the parent
// layer that never takes more of a class than a layer holds, and the same bits on 1 and 4
// threads.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "bed_fixture.hpp"
#include "sediment/bed_thickness.hpp"

namespace kova {
namespace {

using testing::BedSetup;
using testing::column;
using testing::make_bed;
using testing::set_layer;

void plain(int kb, int threads = 1) {
  make_bed(
      BedSetup{.ni = 3, .nj = 1, .kb = kb, .nsed = 1, .nsnd = 1, .threads = threads, .dt = 100.0f});
  ISNDAL = 0;
  WSEDPAR2 = 1.0f;
}

TEST(TopLayer, VolumeBalanceAndVoidRatio) {
  struct Case {
    const char* what;
    float solids, water;  // BANKFLUXB, BANKFLUXA [m/s]
    float h, e;           // expected thickness and void ratio of the top layer
  };
  // Top layer 0.1 m at void ratio 1: 0.05 m of solids. Step 100 s.
  const Case cases[] = {
      {"no flux keeps the layer", 0.0f, 0.0f, 0.1f, 1.0f},
      {"erosion at the layer's void ratio", 1e-5f, 1e-5f, 0.098f, 1.0f},
      // Solids 0.05 - 0.001 = 0.049 m, thickness 0.1 - 0.0015 m.
      {"erosion with less water", 1e-5f, 0.5e-5f, 0.0985f, 0.0985f / 0.049f - 1.0f},
      {"deposition", -2e-5f, -1e-5f, 0.103f, 0.103f / 0.052f - 1.0f},
      // More solids than the layer holds: void ratio 0, thickness from the balance alone.
      {"all the solids eroded", 6e-4f, 0.0f, 0.04f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plain(2);
    const i32 l = 3;
    set_layer(l, 1, 0.2f, 0.8f, {0.5f, 0.5f});
    set_layer(l, 2, 0.1f, 1.0f, {0.5f, 0.5f});
    KBT(l) = 2;
    BANKFLUXB(l) = c.solids;
    BANKFLUXA(l) = c.water;
    HBED1(l, 1) = 7.0f;  // the buried layer's previous level is refreshed
    sediment_top_layer();
    EXPECT_EQ(HBED1(l, 2), 0.1f);
    EXPECT_EQ(VRDBED1(l, 2), 1.0f);
    EXPECT_NEAR(HBED(l, 2), c.h, 1e-6);
    EXPECT_NEAR(VRDBED(l, 2), c.e, 2e-5);
    EXPECT_EQ(HBED(l, 1), 0.2f);
    EXPECT_EQ(HBED1(l, 1), 0.2f);
    EXPECT_EQ(TOXCELLA(l), 0.0f);
    EXPECT_EQ(TOXCELLB(l), 0.0f);
  }
}

// A thick top layer (0.6 m, a single-precision spacing of 6e-8 m) gaining or losing 1e-9 m a
// step at its own void ratio: over 2,000 steps it takes every step's change, its stored
// thickness within half a spacing of the exact one, and its void ratio stays.
TEST(TopLayer, ThickLayerTakesChangesBelowItsSpacing) {
  for (const float q : {-5e-12f, 5e-12f}) {
    SCOPED_TRACE(q < 0.0f ? "deposition" : "erosion");
    plain(2);
    const i32 l = 2;
    set_layer(l, 1, 0.5f, 1.0f, {0.5f, 0.5f});
    set_layer(l, 2, 0.6f, 1.0f, {0.5f, 0.5f});
    KBT(l) = 2;
    BANKFLUXB(l) = BANKFLUXA(l) = q;
    const int steps = 2000;
    for (int n = 0; n < steps; ++n) sediment_top_layer();
    const double want = double(0.6f) - steps * 100.0 * 2.0 * double(q);
    EXPECT_NEAR(layer_thickness(l, 2), want, 1e-12);
    EXPECT_NEAR(HBED(l, 2), want, 3e-8);
    EXPECT_NEAR(VRDBED(l, 2), 1.0f, 1.2e-7);
    EXPECT_EQ(HBED(l, 1), 0.5f);
  }
}

TEST(TopLayer, CorrectionStepKeepsBuriedPreviousLevel) {
  plain(2);
  const i32 l = 2;
  set_layer(l, 1, 0.2f, 0.8f);
  set_layer(l, 2, 0.1f, 1.0f);
  KBT(l) = 2;
  HBED1(l, 1) = 7.0f;
  WSEDPAR2 = 0.0f;
  sediment_top_layer();
  EXPECT_EQ(HBED1(l, 1), 7.0f);
}

TEST(TopLayer, ThinOneLayerBedIsEmptied) {
  plain(1);
  const i32 l = 2;
  set_layer(l, 1, 0.1f, 1.0f);
  PORBED(l, 1) = 0.5f;
  BEDORGC1(l, 1) = BEDORGC2(l, 1) = 3.0f;
  // Solids and water leave at the layer's void ratio, to 5e-6 m of thickness.
  BANKFLUXB(l) = BANKFLUXA(l) = (0.1f - 5e-6f) / 200.0f;
  sediment_top_layer();
  EXPECT_EQ(HBED(l, 1), 0.0f);
  EXPECT_EQ(PORBED(l, 1), 0.0f);
  EXPECT_EQ(BEDORGC1(l, 1), 0.0f);
  EXPECT_EQ(BEDORGC2(l, 1), 0.0f);
  EXPECT_EQ(VRDBED(l, 1), 0.0f);  // -1 from the emptied thickness, outside the bounds
}

// Armour: the top layer loses Q = 2e-5 m/s of volume; the parent (void ratio 1) refills it with
// solids Q / 2 at its own composition, classes by their fractions.
TEST(TopLayer, ArmourRefillFromTheParentLayer) {
  plain(3);
  ISNDAL = 2;
  SSEDOPT3 = 0;
  const i32 l = 2;
  set_layer(l, 1, 0.3f, 0.8f, {0.5f, 0.5f});
  set_layer(l, 2, 0.2f, 1.0f, {0.2f, 0.8f});
  set_layer(l, 3, 0.01f, 1.0f, {0.5f, 0.5f});
  KBT(l) = 3;
  BANKFLUXB(l) = BANKFLUXA(l) = 1e-5f;
  const double sed0 = column(SEDB, SEDBREM, l, 1), snd0 = column(SNDB, SNDBREM, l, 1);
  const float parent_sed = SEDB(l, 2, 1);
  sediment_top_layer();
  const float g = 2.65e6f;
  EXPECT_NEAR(SEDCLA(l, 1), 1e-5f * 0.2f * g, 1e-3);
  EXPECT_NEAR(SNDBEDFLX(l, 1), 1e-5f * 0.8f * g, 1e-3);
  EXPECT_NEAR(TOXCELLB(l), 1e-5f, 1e-11);
  EXPECT_NEAR(TOXCELLA(l), 1e-5f, 1e-11);  // pore water at the parent's void ratio
  EXPECT_NEAR(SEDB(l, 2, 1), parent_sed - 100.0f * SEDCLA(l, 1), 1e-2);
  // Top layer back to its thickness, parent 0.002 m thinner; masses moved, none lost.
  EXPECT_NEAR(HBED(l, 3), 0.01f, 1e-7);
  EXPECT_NEAR(HBED(l, 2), 0.198f, 1e-7);
  EXPECT_NEAR(column(SEDB, SEDBREM, l, 1), sed0, 1e-15 * sed0);
  EXPECT_NEAR(column(SNDB, SNDBREM, l, 1), snd0, 1e-15 * snd0);
  EXPECT_EQ(HBED1(l, 2), 0.2f);
  EXPECT_EQ(HBED1(l, 1), 0.3f);  // below the parent: refreshed
}

// A refill that would take more of a class than the donor layer holds takes what is there;
// the volume fluxes follow the limited mass flux, and no mass goes below 0.
TEST(TopLayer, ArmourRefillNeverOverdrawsALayer) {
  struct Case {
    const char* what;
    float q;  // BANKFLUXB = BANKFLUXA [m/s]
  };
  for (const Case& c : {Case{"loss drains the parent's sand", 5e-5f},
                        Case{"gain drains the top layer's sand", -5e-5f}}) {
    SCOPED_TRACE(c.what);
    plain(2);
    ISNDAL = 2;
    SSEDOPT3 = 1;
    const i32 l = 2;
    set_layer(l, 1, 0.02f, 1.0f, {0.5f, 0.5f});
    set_layer(l, 2, 0.02f, 1.0f, {0.5f, 0.5f});
    KBT(l) = 2;
    // The donor holds a tenth of a gram of sand per m2 while its fractions say half.
    const i32 donor = c.q > 0.0f ? 1 : 2;
    SNDB(l, donor, 1) = 0.1f;
    BANKFLUXB(l) = BANKFLUXA(l) = c.q;
    const double snd0 = column(SNDB, SNDBREM, l, 1);
    sediment_top_layer();
    EXPECT_EQ(SNDB(l, donor, 1), 0.0f);
    EXPECT_EQ(SNDBREM(l, donor, 1), 0.0);
    EXPECT_GE(SNDB(l, 3 - donor, 1), 0.0f);
    EXPECT_NEAR(column(SNDB, SNDBREM, l, 1), snd0, 1e-15 * snd0);
    const float fsnd = (c.q > 0.0f ? 1.0f : -1.0f) * 0.1f / 100.0f;
    EXPECT_FLOAT_EQ(SNDBEDFLX(l, 1), fsnd);
    // The cohesive class is not limited: q / 2 of it.
    const float fsed = 0.5f * c.q * 2.65e6f;
    EXPECT_FLOAT_EQ(SEDCLA(l, 1), fsed);
    EXPECT_FLOAT_EQ(TOXCELLB(l), (fsed + fsnd) / 2.65e6f);
    EXPECT_FLOAT_EQ(TOXCELLA(l), TOXCELLB(l));  // void ratio 1 in both layers
  }
}

// The refill over a thick parent layer moves a class's mass with its remainder: the column
// (every layer's mass and remainder) keeps exactly what it held, to the last place of the
// double-precision sum, where the single-precision masses alone are far coarser than a step's
// transfer. A donor the refill empties keeps no remainder.
TEST(TopLayer, ArmourRefillOverAThickParentKeepsTheColumnExactly) {
  struct Case {
    const char* what;
    float parent;  // sand of the parent layer [g/m2]
    float q;       // BANKFLUXB = BANKFLUXA [m/s]; positive draws on the parent
    double rem;    // remainder the donor holds beside its mass [g/m2]
  };
  // The top layer 0.01 m thick; the parent half sand, half cohesive, void ratio 1: a loss of
  // 2e-7 m/s over 100 s moves some 13.25 g/m2 of sand up, far from a multiple of the parent's
  // single-precision spacing.
  const Case cases[] = {
      {"parent of 1.3e6 g/m2 refills the top", 1.3e6f, 1.00017e-7f, 0.03},
      {"parent of 1.32e5 g/m2 refills the top", 1.32e5f, 1.00017e-7f, -0.004},
      {"a gain goes down onto a parent of 1.3e6 g/m2", 1.3e6f, -1.00017e-7f, 0.001},
      {"the refill empties the donor and its remainder", 1.3e6f, 5e-2f, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plain(2);
    ISNDAL = 2;
    SSEDOPT3 = 0;
    const i32 l = 2;
    const float hp = 2.0f * c.parent * SEDCLASPA(2) / 0.5f;
    set_layer(l, 1, hp, 1.0f, {0.5f, 0.5f});
    set_layer(l, 2, 0.01f, 1.0f, {0.5f, 0.5f});
    KBT(l) = 2;
    const bool up = c.q > 0.0f;
    SNDBREM(l, up ? 1 : 2, 1) = c.rem;
    SEDBREM(l, 1, 1) = 0.5 * c.rem;
    if (c.q > 1e-3f) {  // the donor holds less than the refill asks
      SNDB(l, 1, 1) = 20.0f;
      SNDBREM(l, 1, 1) = 0.0123;
    }
    BANKFLUXB(l) = BANKFLUXA(l) = c.q;
    const auto held = [&](const FArray<f32, 3>& m, const FArray<f64, 3>& r, i32 k) {
      return double(m(l, k, 1)) + r(l, k, 1);
    };
    const double snd0 = held(SNDB, SNDBREM, 1) + held(SNDB, SNDBREM, 2);
    const double sed0 = held(SEDB, SEDBREM, 1) + held(SEDB, SEDBREM, 2);
    const double top0 = held(SNDB, SNDBREM, 2);
    sediment_top_layer();
    const double snd1 = held(SNDB, SNDBREM, 1) + held(SNDB, SNDBREM, 2);
    const double sed1 = held(SEDB, SEDBREM, 1) + held(SEDB, SEDBREM, 2);
    EXPECT_NEAR(snd1, snd0, 1e-15 * snd0);
    EXPECT_NEAR(sed1, sed0, 1e-15 * sed0);
    // The top layer gained what the flux says; an emptied donor gave all it held.
    const double moved = held(SNDB, SNDBREM, 2) - top0;
    if (c.q > 1e-3f) {
      EXPECT_EQ(SNDB(l, 1, 1), 0.0f);
      EXPECT_EQ(SNDBREM(l, 1, 1), 0.0);
      EXPECT_NEAR(moved, 20.0123, 1e-9);
      EXPECT_FLOAT_EQ(100.0f * SNDBEDFLX(l, 1), 20.0123f);
    } else {
      EXPECT_NEAR(moved, 100.0 * double(SNDBEDFLX(l, 1)), 1e-12 * std::fabs(moved));
      EXPECT_NEAR(std::fabs(moved), 13.25, 0.01);
    }
  }
}

TEST(TopLayer, ArmourSkipsOneLayerCells) {
  plain(2);
  ISNDAL = 2;
  const i32 l = 2;
  set_layer(l, 1, 0.1f, 1.0f);
  KBT(l) = 1;
  SEDCLA(l, 1) = 5.0f;
  BANKFLUXB(l) = BANKFLUXA(l) = 1e-5f;
  sediment_top_layer();
  EXPECT_EQ(TOXCELLA(l), 0.0f);
  EXPECT_EQ(TOXCELLB(l), 0.0f);
  EXPECT_EQ(SEDCLA(l, 1), 5.0f);  // kept where no refill runs
  EXPECT_NEAR(HBED(l, 1), 0.098f, 1e-7);
}

void random_run(int threads) {
  make_bed(BedSetup{.ni = 12, .nj = 9, .kb = 4, .nsed = 1, .nsnd = 2, .threads = threads});
  ISNDAL = 2;
  WSEDPAR2 = 1.0f;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 l = 2; l <= LA; ++l) {
    const int n = 1 + static_cast<int>(u(rng) * 4.0f);
    for (int k = 1; k <= n; ++k)
      set_layer(l, k, 0.005f + 0.05f * u(rng), 0.5f + u(rng), {0.3f, 0.3f, 0.4f});
    KBT(l) = n;
  }
  for (int step = 0; step < 20; ++step) {
    for (i32 l = 2; l <= LA; ++l) {
      BANKFLUXB(l) = (u(rng) - 0.4f) * 2e-5f;
      BANKFLUXA(l) = BANKFLUXB(l) * u(rng);
    }
    sediment_top_layer();
  }
}

TEST(TopLayer, OneAndFourThreadsAgreeBitForBit) {
  random_run(1);
  const auto h = testing::bytes_of(HBED), e = testing::bytes_of(VRDBED),
             s = testing::bytes_of(SNDB), c = testing::bytes_of(SEDB),
             t = testing::bytes_of(TOXCELLA);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KB; ++k) {
      ASSERT_GE(SEDB(l, k, 1), 0.0f);
      ASSERT_GE(SNDB(l, k, 1), 0.0f);
      ASSERT_GE(SNDB(l, k, 2), 0.0f);
    }
  random_run(4);
  EXPECT_EQ(h, testing::bytes_of(HBED));
  EXPECT_EQ(e, testing::bytes_of(VRDBED));
  EXPECT_EQ(s, testing::bytes_of(SNDB));
  EXPECT_EQ(c, testing::bytes_of(SEDB));
  EXPECT_EQ(t, testing::bytes_of(TOXCELLA));
}

}  // namespace
}  // namespace kova
