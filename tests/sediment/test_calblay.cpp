// Top and armour bed-layer management: splits, bottom and thin-top merges, the armour parent
// layer, conservation of every cell's masses, toxics and thickness at both levels, and the
// same bits on 1 and 4 threads.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "bed_fixture.hpp"

namespace kova {
namespace {

using testing::BedSetup;
using testing::column;
using testing::make_bed;
using testing::set_layer;

// Per-cell totals that every layer operation must keep: thickness and masses at both
// levels, toxics at both levels.
struct Totals {
  double h, h1, sed, sed1, snd, snd1, tox, tox1;
};
// Sums class 1 of each kind over the cell's column, so a bed with more classes would need more
// terms. A kind with no class gives 0 without its array being read, as for sand in plain_bed.
Totals totals(i32 l) {
  return {column(HBED, l),
          column(HBED1, l),
          NSED > 0 ? column(SEDB, l, 1) : 0.0,
          NSED > 0 ? column(SEDB1, l, 1) : 0.0,
          NSND > 0 ? column(SNDB, l, 1) : 0.0,
          NSND > 0 ? column(SNDB1, l, 1) : 0.0,
          NTOX > 0 ? column(TOXB, l, 1) : 0.0,
          NTOX > 0 ? column(TOXB1, l, 1) : 0.0};
}
void expect_kept(const Totals& a, const Totals& b) {
  // The relative part allows for single-precision rounding when masses are divided or added; the
  // small absolute part keeps the tolerance above zero for a total that is itself zero, such as
  // sand in a cohesive bed.
  const double tol = 2e-6;
  EXPECT_NEAR(b.h, a.h, tol * a.h + 1e-12);
  EXPECT_NEAR(b.h1, a.h1, tol * a.h1 + 1e-12);
  EXPECT_NEAR(b.sed, a.sed, tol * a.sed + 1e-9);
  EXPECT_NEAR(b.sed1, a.sed1, tol * a.sed1 + 1e-9);
  EXPECT_NEAR(b.snd, a.snd, tol * a.snd + 1e-9);
  EXPECT_NEAR(b.snd1, a.snd1, tol * a.snd1 + 1e-9);
  EXPECT_NEAR(b.tox, a.tox, tol * a.tox + 1e-9);
  EXPECT_NEAR(b.tox1, a.tox1, tol * a.tox1 + 1e-9);
}

// Pore water plus dry solids, with masses in g/m2 turned to kg/m3 by 0.001 over the thickness.
// With porosity 0.5 and 132500 g/m2 in 0.1 m this is 500 + 1325 = 1825. A layer without thickness
// must give 0 instead of a division by zero. The layer totals have to be up to date as well, since
// the expected value is built from them.
void expect_top_density(i32 l) {
  const i32 t = KBT(l);
  const float want = HBED(l, t) > 0.0f ? 1000.0f * PORBED(l, t) +
                                             0.001f * (BEDLAYTOT(l, t) + SNDBTOT(l, t)) / HBED(l, t)
                                       : 0.0f;
  EXPECT_FLOAT_EQ(BDENBED(l, t), want);
}

// Cohesive only, ISTRAN(7) = 0 and C37PAR4 = 0.1: minimum layer 0.01 m, split above 0.11 m.
void plain_bed(int kb) {
  // KBT is not set here: a test that fills more than one layer sets it after this call.
  make_bed(BedSetup{.ni = 3, .nj = 1, .kb = kb, .nsed = 1, .nsnd = 0, .ntox = 1});
  C37PAR4 = 0.1f;
  ISNDAL = 0;
}

struct SplitCase {
  float h, lower, upper;
};

TEST(Calblay, ThickTopLayerSplitsByThicknessCarryingBothLevels) {
  // At 0.15 m the lower part keeps 0.10 and the new top gets the remaining 0.05; at 0.25 m the new
  // top gets 0.10 and the lower part keeps 0.15.
  for (const SplitCase& c : {SplitCase{0.15f, 0.10f, 0.05f}, SplitCase{0.25f, 0.15f, 0.10f}}) {
    SCOPED_TRACE(c.h);
    plain_bed(3);
    const i32 l = 2;
    set_layer(l, 1, c.h, 1.5f, {}, 30.0f);
    HBED1(l, 1) = 0.9f * c.h;  // the previous level differs from the current one
    VRDBED1(l, 1) = 1.8f;
    PORBED1(l, 1) = 1.8f / 2.8f;
    IBEDCONSOL = 1;  // relaxation to the stored void ratio: the new layer takes the stored one
    CONSOLRATE = -1.0f;
    BEDCONSAUX(l, 1) = 0.77f;
    const float m = SEDB(l, 1, 1);
    const Totals before = totals(l);
    CALBLAY();
    // One split per call: in the second case the lower part is still 0.15 m, above the split
    // thickness, and stays whole.
    EXPECT_EQ(KBT(l), 2);
    EXPECT_NEAR(HBED(l, 1), c.lower, 1e-6);
    EXPECT_NEAR(HBED(l, 2), c.upper, 1e-6);
    // The same two shares apply to thickness, sediment and toxics at both levels. For 0.15 m, fn
    // is 1/3, so the new top holds 10 of the 30 toxic units and 0.045 of the previous level's
    // 0.135 m.
    const float fn = c.upper / c.h, fo = c.lower / c.h;
    EXPECT_NEAR(SEDB(l, 1, 1), fo * m, 1e-6 * m);
    EXPECT_NEAR(SEDB(l, 2, 1), fn * m, 1e-6 * m);
    EXPECT_NEAR(TOXB(l, 2, 1), fn * 30.0f, 1e-5);
    EXPECT_NEAR(TOXB1(l, 2, 1), fn * 30.0f, 1e-5);
    EXPECT_NEAR(SEDB1(l, 2, 1), fn * m, 1e-6 * m);
    EXPECT_NEAR(HBED1(l, 2), fn * 0.9f * c.h, 1e-6);
    // The two levels keep their own void ratios; copying the current level into the previous one
    // would give 1.5 in both places.
    EXPECT_FLOAT_EQ(VRDBED(l, 2), 1.5f);
    EXPECT_FLOAT_EQ(VRDBED1(l, 2), 1.8f);
    EXPECT_FLOAT_EQ(PORBED1(l, 2), PORBED1(l, 1));
    EXPECT_FLOAT_EQ(BEDLAYTOT(l, 2), SEDB(l, 2, 1));
    // With a negative CONSOLRATE, CALBED relaxes the two top layers to this value, so a new layer
    // without it would consolidate towards a wrong void ratio.
    EXPECT_FLOAT_EQ(BEDCONSAUX(l, 2), 0.77f);
    expect_kept(before, totals(l));
    expect_top_density(l);
  }
}

TEST(Calblay, TopLayerExactlyAtSplitThicknessOrMinimumStays) {
  plain_bed(3);
  set_layer(2, 1, 0.11f, 1.0f);
  set_layer(3, 1, 0.05f, 1.0f);
  // In single precision 0.1f * 0.1f is slightly more than 0.01f, so a literal 0.01f would lie
  // under the minimum and be merged.
  set_layer(3, 2, 0.1f * C37PAR4, 1.0f);  // the minimum thickness as the routine forms it
  KBT(3) = 2;
  CALBLAY();
  EXPECT_EQ(KBT(2), 1);
  EXPECT_FLOAT_EQ(HBED(2, 1), 0.11f);
  EXPECT_EQ(KBT(3), 2);
  EXPECT_FLOAT_EQ(HBED(3, 2), 0.1f * C37PAR4);
}

TEST(Calblay, FullColumnMergesItsTwoBottomLayers) {
  // All KB slots are in use and the 0.2 m top is above the split thickness, so there is no slot
  // for a split. The call frees one by merging at the bottom and leaves the thick top unsplit.
  for (int kb : {2, 3}) {
    SCOPED_TRACE(kb);
    plain_bed(kb);
    const i32 l = 2;
    // Layers 1 and 2 merge; with KB 3 the thick top then moves down to slot 2.
    const float h2 = kb == 2 ? 0.2f : 0.03f, e2 = kb == 2 ? 2.0f : 3.0f;
    set_layer(l, 1, 0.05f, 1.0f, {}, 4.0f);
    set_layer(l, 2, h2, e2, {}, 2.0f);
    if (kb == 3) set_layer(l, 3, 0.2f, 2.0f, {}, 1.0f);
    KBT(l) = kb;
    // Solids thickness is h / (1 + e), and weighting the void ratio by it keeps both solids and
    // pore water. With KB 3 the solids are 0.025 and 0.0075, the merged void ratio is 0.0475 /
    // 0.0325 = 1.46, and 0.0325 x 2.46 gives back 0.08 m.
    const float s1 = 0.05f / 2.0f, s2 = h2 / (1.0f + e2);
    const float top_mass = SEDB(l, kb, 1);
    const Totals before = totals(l);
    CALBLAY();
    EXPECT_EQ(KBT(l), kb == 2 ? 1 : 2);
    EXPECT_NEAR(VRDBED(l, 1), (1.0f * s1 + e2 * s2) / (s1 + s2), 1e-6);
    EXPECT_NEAR(VRDBED1(l, 1), VRDBED(l, 1), 1e-6);
    EXPECT_NEAR(HBED(l, 1), 0.05f + h2, 1e-6);
    EXPECT_NEAR(HBED1(l, 1), 0.05f + h2, 1e-6);
    if (kb == 3) {
      EXPECT_FLOAT_EQ(HBED(l, 2), 0.2f);
      EXPECT_FLOAT_EQ(SEDB(l, 2, 1), top_mass);
      EXPECT_FLOAT_EQ(SEDB1(l, 2, 1), top_mass);
      EXPECT_FLOAT_EQ(TOXB1(l, 2, 1), 1.0f);
    }
    // The vacated slot must be cleared at both levels, or the moved material would be there twice.
    EXPECT_EQ(HBED(l, kb), 0.0f);
    EXPECT_EQ(HBED1(l, kb), 0.0f);
    EXPECT_EQ(SEDB1(l, kb, 1), 0.0f);
    EXPECT_EQ(TOXB1(l, kb, 1), 0.0f);
    expect_kept(before, totals(l));
  }
}

TEST(Calblay, ThinTopLayerJoinsTheLayerBelow) {
  plain_bed(3);
  const i32 l = 2;
  set_layer(l, 1, 0.05f, 1.0f, {}, 5.0f);
  set_layer(l, 2, 0.004f, 3.0f, {}, 1.0f);
  KBT(l) = 2;
  const Totals before = totals(l);
  CALBLAY();
  EXPECT_EQ(KBT(l), 1);
  EXPECT_NEAR(HBED(l, 1), 0.054f, 1e-7);
  EXPECT_NEAR(TOXB(l, 1, 1), 6.0f, 1e-6);
  EXPECT_EQ(HBED(l, 2), 0.0f);
  EXPECT_EQ(BDENBED(l, 2), 0.0f);
  EXPECT_EQ(BEDLAYTOT(l, 2), 0.0f);
  EXPECT_EQ(SEDB1(l, 2, 1), 0.0f);
  EXPECT_FLOAT_EQ(BEDLAYTOT(l, 1), SEDB(l, 1, 1));
  expect_kept(before, totals(l));
  expect_top_density(l);
}

// With no layer below to join, a negative thickness is set to zero together with the void ratio,
// porosity and BEDORGC1. The sediment and toxics stay, so the cell loses no mass.
TEST(Calblay, NegativeSingleLayerLosesItsGeometryNotItsMass) {
  plain_bed(3);
  const i32 l = 2;
  set_layer(l, 1, 0.02f, 1.0f, {}, 5.0f);
  // Set after set_layer, so the layer still has the mass of 0.02 m.
  HBED(l, 1) = -0.001f;
  BEDORGC1(l, 1) = 3.0f;
  const float m = SEDB(l, 1, 1);
  CALBLAY();
  EXPECT_EQ(KBT(l), 1);
  EXPECT_EQ(HBED(l, 1), 0.0f);
  EXPECT_EQ(VRDBED(l, 1), 0.0f);
  EXPECT_EQ(PORBED(l, 1), 0.0f);
  EXPECT_EQ(BEDORGC1(l, 1), 0.0f);
  EXPECT_EQ(SEDB(l, 1, 1), m);
  EXPECT_EQ(TOXB(l, 1, 1), 5.0f);
  EXPECT_EQ(BDENBED(l, 1), 0.0f);
}

// The solids-weighted mean would be 0 / 0 here, so the merge has to fall back on the lower layer's
// 0.8 at both levels.
TEST(Calblay, MergeOfTwoLayersWithoutSolidsKeepsTheLowerVoidRatio) {
  plain_bed(3);
  const i32 l = 2;
  set_layer(l, 1, 0.0f, 0.8f);
  set_layer(l, 2, 0.0f, 2.0f);
  KBT(l) = 2;
  CALBLAY();
  EXPECT_EQ(KBT(l), 1);
  EXPECT_FLOAT_EQ(VRDBED(l, 1), 0.8f);
  EXPECT_FLOAT_EQ(VRDBED1(l, 1), 0.8f);
  EXPECT_FLOAT_EQ(PORBED(l, 1), 0.8f / 1.8f);
}

// ISNDAL 2 with sand moving, ACTLAYERTHK 0.01 and C37PAR4 0.1: minimum 0.02 m, split 0.12 m.
void armour_bed(int kb) {
  make_bed(BedSetup{.ni = 3, .nj = 1, .kb = kb, .nsed = 1, .nsnd = 1, .ntox = 1});
  C37PAR4 = 0.1f;
  ISNDAL = 2;
  // Both limits are those of the plain bed raised by this thickness: 0.01 + 0.01 and 0.11 + 0.01.
  // They are applied to the parent, the layer just under the top one.
  ACTLAYERTHK = 0.01f;
}

// The parent's upper part goes into slot 2, where the active layer lies, so the active layer must
// first reach slot 3 with both levels intact. The parent's 0.15 m becomes 0.10 and 0.05, which
// puts a third of its contents, such as 3 of 9 toxic units, in the new parent.
TEST(Calblay, ThickArmourParentSplitsUnderTheRaisedActiveLayer) {
  armour_bed(4);
  const i32 l = 2;
  set_layer(l, 1, 0.15f, 1.0f, {0.3f, 0.7f}, 9.0f);
  set_layer(l, 2, 0.01f, 0.6f, {0.1f, 0.9f}, 1.0f);
  KBT(l) = 2;
  const float parent_sed = SEDB(l, 1, 1), parent_snd = SNDB(l, 1, 1);
  const float active_snd = SNDB(l, 2, 1);
  const Totals before = totals(l);
  CALBLAY();
  EXPECT_EQ(KBT(l), 3);
  EXPECT_FLOAT_EQ(HBED(l, 1), 0.10f);
  EXPECT_NEAR(HBED(l, 2), 0.05f, 1e-7);
  EXPECT_FLOAT_EQ(HBED(l, 3), 0.01f);
  EXPECT_FLOAT_EQ(VRDBED(l, 3), 0.6f);
  EXPECT_FLOAT_EQ(SNDB(l, 3, 1), active_snd);
  EXPECT_FLOAT_EQ(SNDB1(l, 3, 1), active_snd);
  EXPECT_FLOAT_EQ(VRDBED(l, 2), 1.0f);
  EXPECT_NEAR(SEDB(l, 2, 1), parent_sed / 3.0f, 1e-5 * parent_sed);
  EXPECT_NEAR(SNDB(l, 2, 1), parent_snd / 3.0f, 1e-5 * parent_snd);
  EXPECT_NEAR(SNDB1(l, 2, 1), parent_snd / 3.0f, 1e-5 * parent_snd);
  EXPECT_NEAR(TOXB(l, 2, 1), 3.0f, 1e-5);
  EXPECT_NEAR(HBED1(l, 2), 0.05f, 1e-7);
  expect_kept(before, totals(l));
  expect_top_density(l);
}

TEST(Calblay, ThinArmourParentWithTwoLayersMergesOnlyUnderTheActiveThickness) {
  // The sums are 0.007 m, under ACTLAYERTHK, and 0.011 m, above it. For the second sum this loop
  // checks the totals alone.
  for (const float active : {0.005f, 0.009f}) {
    SCOPED_TRACE(active);
    armour_bed(3);
    const i32 l = 2;
    set_layer(l, 1, 0.002f, 1.0f, {0.5f, 0.5f}, 2.0f);
    set_layer(l, 2, active, 0.7f, {0.2f, 0.8f}, 1.0f);
    KBT(l) = 2;
    const Totals before = totals(l);
    CALBLAY();
    if (0.002f + active < 0.01f) {
      EXPECT_EQ(KBT(l), 1);
      EXPECT_FLOAT_EQ(HBED(l, 1), 0.002f + active);
      // Unlike the bottom merge, this one takes the active layer's void ratio; a solids-weighted
      // mean would be about 0.78.
      EXPECT_FLOAT_EQ(VRDBED(l, 1), 0.7f);
      EXPECT_FLOAT_EQ(VRDBED1(l, 1), 0.7f);
      EXPECT_EQ(HBED(l, 2), 0.0f);
      EXPECT_EQ(VRDBED(l, 2), 0.0f);
      EXPECT_EQ(SNDB1(l, 2, 1), 0.0f);
    }
    expect_kept(before, totals(l));
  }
  // Together at least the active thickness: nothing moves.
  armour_bed(3);
  set_layer(2, 1, 0.004f, 1.0f, {0.5f, 0.5f});
  set_layer(2, 2, 0.008f, 0.7f, {0.5f, 0.5f});
  KBT(2) = 2;
  CALBLAY();
  EXPECT_EQ(KBT(2), 2);
  EXPECT_FLOAT_EQ(HBED(2, 2), 0.008f);
}

// The 0.01 m parent is under the 0.02 m minimum and joins layer 1, giving 0.09 m and 4 + 2 = 6
// toxic units. The active layer must come down to slot 2 unmixed, with its own void ratio, sand
// and toxics.
TEST(Calblay, ThinArmourParentOverTwoLayersMovesTheActiveLayerDown) {
  armour_bed(4);
  const i32 l = 3;
  set_layer(l, 1, 0.08f, 1.0f, {0.5f, 0.5f}, 4.0f);
  set_layer(l, 2, 0.01f, 2.0f, {0.5f, 0.5f}, 2.0f);
  set_layer(l, 3, 0.01f, 0.6f, {0.1f, 0.9f}, 1.0f);
  KBT(l) = 3;
  const float active_snd = SNDB(l, 3, 1);
  const Totals before = totals(l);
  CALBLAY();
  EXPECT_EQ(KBT(l), 2);
  EXPECT_FLOAT_EQ(HBED(l, 1), 0.09f);
  EXPECT_FLOAT_EQ(HBED(l, 2), 0.01f);
  EXPECT_FLOAT_EQ(VRDBED(l, 2), 0.6f);
  EXPECT_FLOAT_EQ(SNDB(l, 2, 1), active_snd);
  EXPECT_FLOAT_EQ(TOXB(l, 2, 1), 1.0f);
  EXPECT_FLOAT_EQ(TOXB(l, 1, 1), 6.0f);
  EXPECT_EQ(HBED(l, 3), 0.0f);
  EXPECT_EQ(BDENBED(l, 3), 0.0f);
  EXPECT_EQ(SNDB1(l, 3, 1), 0.0f);
  expect_kept(before, totals(l));
}

TEST(Calblay, SingleLayerArmourCellOnlyGetsItsDensity) {
  armour_bed(3);
  set_layer(2, 1, 0.5f, 1.0f, {0.5f, 0.5f});
  // Cleared first so that the check fails unless the call computes it. The 0.5 m layer is far
  // above the split thickness but has no parent under it, so it is not split.
  BDENBED(2, 1) = 0.0f;
  CALBLAY();
  EXPECT_EQ(KBT(2), 1);
  EXPECT_FLOAT_EQ(HBED(2, 1), 0.5f);
  expect_top_density(2);
}

// Random beds pushed through many calls with random erosion and deposition of the top: every
// cell keeps its totals, and 4 threads give the bits of 1 thread.
void random_run(int threads, int isndal) {
  make_bed(
      BedSetup{.ni = 12, .nj = 9, .kb = 5, .nsed = 1, .nsnd = 1, .ntox = 1, .threads = threads});
  C37PAR4 = 0.05f;
  ISNDAL = isndal;
  ACTLAYERTHK = 0.01f;
  BEDSCAL38 = 0.0005f;
  // The fixed seed, with all draws made outside CALBLAY, gives both thread counts the same beds
  // and changes. Another compiler or library may draw other numbers, so the checks do not rest on
  // particular values.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 l = 2; l <= LA; ++l) {
    // One to three layers out of five slots, so columns start with room to split and can fill up
    // later.
    const int n = 1 + static_cast<int>(u(rng) * 3.0f);
    for (int k = 1; k <= n; ++k)
      set_layer(l, k, 0.005f + 0.15f * u(rng), 0.5f + u(rng), {0.4f, 0.6f}, u(rng));
    KBT(l) = n;
  }
  for (int step = 0; step < 40; ++step) {
    std::vector<Totals> before;
    for (i32 l = 2; l <= LA; ++l) {
      // Deposit or erode the top layer (or the parent) at constant composition.
      const i32 k = isndal >= 2 && KBT(l) > 1 ? KBT(l) - 1 : KBT(l);
      // Between 0.6 and 1.8. Scaling thickness and masses alike leaves void ratio and porosity
      // valid, and the mean of 1.2 tends to thicken the beds, which keeps splits and merges
      // coming. The previous level is left alone, so the two levels differ.
      const float f = 0.6f + 1.2f * u(rng);
      HBED(l, k) *= f;
      SEDB(l, k, 1) *= f;
      SNDB(l, k, 1) *= f;
      TOXB(l, k, 1) *= f;
      // Taken after the change, so the comparison covers what CALBLAY does and not the erosion or
      // deposition.
      before.push_back(totals(l));
    }
    CALBLAY();
    for (i32 l = 2; l <= LA; ++l) {
      expect_kept(before[l - 2], totals(l));
      // A failed ASSERT leaves random_run only; the calling test goes on to its comparisons.
      ASSERT_GE(KBT(l), 1);
      ASSERT_LE(KBT(l), KB);
    }
  }
}

TEST(Calblay, RandomBedsKeepTotalsAndAgreeOnOneAndFourThreads) {
  for (int isndal : {0, 2}) {
    SCOPED_TRACE(isndal);
    random_run(1, isndal);
    // These copies must be taken before the next run, which rebuilds the same global arrays.
    const auto h = testing::bytes_of(HBED), h1 = testing::bytes_of(HBED1),
               e1 = testing::bytes_of(VRDBED1), s1 = testing::bytes_of(SNDB1),
               t = testing::bytes_of(TOXB), d = testing::bytes_of(BDENBED),
               kbt = testing::bytes_of(KBT);
    random_run(4, isndal);
    EXPECT_EQ(h, testing::bytes_of(HBED));
    EXPECT_EQ(h1, testing::bytes_of(HBED1));
    EXPECT_EQ(e1, testing::bytes_of(VRDBED1));
    EXPECT_EQ(s1, testing::bytes_of(SNDB1));
    EXPECT_EQ(t, testing::bytes_of(TOXB));
    EXPECT_EQ(d, testing::bytes_of(BDENBED));
    EXPECT_EQ(kbt, testing::bytes_of(KBT));
  }
}

}  // namespace
}  // namespace kova
