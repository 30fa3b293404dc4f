// Consolidation options 0, 1 and 99 and the common tail: the relaxation law against its
// closed form, solids kept, the top face carrying all the water the layers expel, the
// constant-porosity top layer, the layer totals and bulk densities, the boundary-cell reset.
#include <gtest/gtest.h>

#include <cmath>

#include "bed_fixture.hpp"

namespace kova {
namespace {

using testing::BedSetup;
using testing::make_bed;
using testing::set_layer;
using testing::solids;

// 2 x 2 cells of three layers with different void ratios; cohesive sediment only.
void three_layer_bed(float dt = 100.0f) {
  make_bed(BedSetup{.ni = 2, .nj = 2, .kb = 3, .nsed = 1, .dt = dt});
  for (i32 l = 2; l <= LA; ++l) {
    set_layer(l, 1, 0.05f, 1.2f);
    set_layer(l, 2, 0.08f, 1.5f + 0.1f * static_cast<float>(l));
    set_layer(l, 3, 0.04f, 2.5f);
    KBT(l) = 3;
  }
  KBT(3) = 2;  // one cell with an empty top slot
  HBED(3, 3) = 0.0f;
  VRDBED(3, 3) = 0.0f;
}

// Water expelled by the layers of cell l in one step, from the void ratios before and after.
double expelled(i32 l, const std::vector<float>& e_before) {
  double q = 0.0;
  for (i32 k = 1; k <= KBT(l); ++k) q += solids(l, k) * (e_before[k] - VRDBED(l, k));
  return q / DTSTEP;
}
std::vector<float> void_ratios(i32 l) {
  std::vector<float> e(KB + 1, 0.0f);
  for (i32 k = 1; k <= KB; ++k) e[k] = VRDBED(l, k);
  return e;
}

TEST(Calbed, RelaxationFollowsTheExponentialLawAndKeepsSolids) {
  three_layer_bed(100.0f);
  IBEDCONSOL = 1;
  EVOIDFINAL = 0.8f;
  CONSOLRATE = 3600.0f;
  const i32 l = 2;
  const std::vector<float> e0 = void_ratios(l);
  std::vector<double> s0;
  for (i32 k = 1; k <= 3; ++k) s0.push_back(solids(l, k));
  for (int n = 1; n <= 30; ++n) {
    const std::vector<float> before = void_ratios(l);
    CALBED();
    for (i32 k = 1; k <= 3; ++k) {
      const double want = 0.8 + (e0[k] - 0.8) * std::exp(-n * 100.0 / 3600.0);
      EXPECT_NEAR(VRDBED(l, k) - 0.8, want - 0.8, 1e-5 * (want - 0.8));
      EXPECT_NEAR(solids(l, k), s0[k - 1], 1e-6 * s0[k - 1]);
      EXPECT_FLOAT_EQ(VRDBED1(l, k), before[k]);
      EXPECT_FLOAT_EQ(PORBED(l, k), VRDBED(l, k) / (1.0f + VRDBED(l, k)));
      EXPECT_FLOAT_EQ(PORBED1(l, k), before[k] / (1.0f + before[k]));
    }
    // No groundwater: the top face carries all the water the layers gave off.
    EXPECT_EQ(BEDLAYE(l, 0), 0.0f);
    EXPECT_NEAR(BEDLAYE(l, 3), expelled(l, before), 1e-5 * expelled(l, before));
  }
}

TEST(Calbed, RelaxationAtOnceAndToTheStoredVoidRatio) {
  for (const float rate : {1.0e-4f, 0.0f}) {
    three_layer_bed();
    IBEDCONSOL = 1;
    EVOIDFINAL = 0.9f;
    CONSOLRATE = rate;
    CALBED();
    for (i32 k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(VRDBED(2, k), 0.9f);
  }
  // A negative rate returns only the two top layers to their stored void ratios.
  three_layer_bed();
  IBEDCONSOL = 1;
  CONSOLRATE = -1.0f;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= 3; ++k) BEDCONSAUX(l, k) = 0.7f + 0.1f * static_cast<float>(k);
  KBT(4) = 1;
  CALBED();
  EXPECT_FLOAT_EQ(VRDBED(2, 1), 1.2f);
  EXPECT_FLOAT_EQ(VRDBED(2, 2), 0.9f);
  EXPECT_FLOAT_EQ(VRDBED(2, 3), 1.0f);
  EXPECT_FLOAT_EQ(VRDBED(4, 1), 0.8f);
  EXPECT_FLOAT_EQ(VRDBED(4, 2), 1.9f);  // above the top: untouched
}

TEST(Calbed, ConstantPorosityTopLayerGivesOffItsWaterThroughTheSurface) {
  three_layer_bed();
  IBEDCONSOL = 0;
  C37PAR5 = 0.4f;
  const float e0 = 0.4f / 0.6f;
  BEDQVS(2) = 2.0e-3f;  // groundwater into the base of cell 2 [m3/s]
  const float base = 2.0e-3f / CELLAREA(2);
  const double s_top = solids(2, 3);
  const float h_below = HBED(2, 2);
  // Cell 4's top layer is already at e0: nothing to give off.
  set_layer(4, 3, 0.04f, e0);
  const float h4 = HBED(4, 3);
  CALBED();
  EXPECT_FLOAT_EQ(VRDBED(2, 3), e0);
  EXPECT_NEAR(solids(2, 3), s_top, 1e-6 * s_top);
  EXPECT_NEAR(BANKFLUXA(2), s_top * (2.5 - e0) / DTSTEP, 1e-5 * s_top * (2.5 - e0) / DTSTEP);
  EXPECT_FLOAT_EQ(BEDLAYE(2, 3), BANKFLUXA(2) + base);
  for (i32 k = 0; k <= 2; ++k) EXPECT_FLOAT_EQ(BEDLAYE(2, k), base);
  EXPECT_FLOAT_EQ(HBED(2, 2), h_below);
  // The porosity follows the void ratio, so the bulk density is the compacted layer's.
  EXPECT_FLOAT_EQ(PORBED(2, 3), 0.4f);
  const float dry = 0.001f * SEDB(2, 3, 1) / HBED(2, 3);
  EXPECT_FLOAT_EQ(BDENBED(2, 3), 1000.0f * 0.4f + dry);
  EXPECT_NEAR(dry, 0.6f * 2650.0f, 0.01f);
  EXPECT_FLOAT_EQ(HBED(4, 3), h4);
  EXPECT_EQ(BANKFLUXA(4), 0.0f);
}

TEST(Calbed, PowerLawPorosityOfTheCohesiveShare) {
  three_layer_bed();
  IBEDCONSOL = 99;
  BEDCONSP1 = 0.3f;
  BEDCONSP2 = 2.0f;
  BEDCONSP3 = 0.35f;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= 3; ++k) BEDLAYH(l, k) = 0.25f * static_cast<float>(k);
  const i32 l = 2;
  const std::vector<float> before = void_ratios(l);
  std::vector<double> s0;
  for (i32 k = 1; k <= 3; ++k) s0.push_back(solids(l, k));
  CALBED();
  for (i32 k = 1; k <= 3; ++k) {
    const float fc = 0.25f * static_cast<float>(k);
    const float p = 0.3f * fc * fc + 0.35f;
    EXPECT_NEAR(PORBED(l, k), p, 1e-6);
    EXPECT_NEAR(solids(l, k), s0[k - 1], 1e-6 * s0[k - 1]);
  }
  EXPECT_NEAR(BEDLAYE(l, 3), expelled(l, before), 1e-5 * std::abs(expelled(l, before)));
}

TEST(Calbed, NothingMovesWithoutSedimentTransport) {
  three_layer_bed();
  IBEDCONSOL = 1;
  EVOIDFINAL = 0.5f;
  ISTRAN(6) = 0;
  BEDLDFLAG = 1;
  BEDLOADSW1(1) = 2;
  const auto h = testing::bytes_of(HBED), e = testing::bytes_of(VRDBED),
             d = testing::bytes_of(BDENBED);
  CALBED();
  EXPECT_EQ(h, testing::bytes_of(HBED));
  EXPECT_EQ(e, testing::bytes_of(VRDBED));
  EXPECT_EQ(d, testing::bytes_of(BDENBED));
}

TEST(Calbed, TailRebuildsTotalsAndDensitiesAndResetsBoundaryCells) {
  // An option outside every range runs the tail alone.
  for (const i32 option : {98, 100, -3}) {
    SCOPED_TRACE(option);
    three_layer_bed();
    IBEDCONSOL = option;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= 3; ++k) {
        BEDLAYTOT(l, k) = -1.0f;
        BDENBED(l, k) = -1.0f;
        HBEDINIT(l, k) = 0.1f;
        PORBEDINIT(l, k) = 0.5f;
        VRDBEDINIT(l, k) = 1.0f;
        BDENBEDINIT(l, k) = 1800.0f;
        SEDB1(l, k, 1) = 77.0f;
      }
    BEDLDFLAG = 2;
    BEDLOADSW1(1) = 0;  // no cell: skipped
    BEDLOADSW1(2) = 4;
    const float e2 = VRDBED(2, 2);
    float mass4[4];
    for (i32 k = 1; k <= 3; ++k) mass4[k] = SEDB(4, k, 1);
    CALBED();
    EXPECT_FLOAT_EQ(VRDBED(2, 2), e2);
    EXPECT_FLOAT_EQ(BEDLAYTOT(2, 2), SEDB(2, 2, 1));
    EXPECT_FLOAT_EQ(BDENBED(2, 2), 1000.0f * PORBED(2, 2) + 0.001f * SEDB(2, 2, 1) / HBED(2, 2));
    EXPECT_EQ(BDENBED(3, 3), 0.0f);  // no thickness, no density
    // The connection cell keeps its solids at its initial void ratio: no mass is made or
    // lost, and the bulk density stays below the grain density.
    for (i32 k = 1; k <= 3; ++k) {
      EXPECT_EQ(SEDB(4, k, 1), mass4[k]);
      EXPECT_EQ(VRDBED(4, k), 1.0f);
      EXPECT_EQ(PORBED(4, k), 0.5f);
      EXPECT_NEAR(HBED(4, k), 2.0 * mass4[k] * SEDCLASPA(1), 1e-6 * HBED(4, k));
      EXPECT_NEAR(BDENBED(4, k), 500.0 + 0.5 * 1000.0 * SEDCLASSP1(1), 0.01);
      EXPECT_LT(BDENBED(4, k), 1000.0f * SEDCLASSP1(1));
    }
  }
}

// The options of the parallel loops give the bits of one thread on four.
TEST(Calbed, ParallelOptionsAgreeOnOneAndFourThreads) {
  for (const i32 option : {0, 1, 99}) {
    SCOPED_TRACE(option);
    std::vector<unsigned char> ref[3];
    for (int threads : {1, 4}) {
      make_bed(BedSetup{.ni = 9, .nj = 7, .kb = 4, .nsed = 1, .threads = threads});
      for (i32 l = 2; l <= LA; ++l) {
        for (i32 k = 1; k <= 4; ++k) {
          set_layer(l, k, 0.01f * static_cast<float>(k + l % 5), 1.0f + 0.03f * (l % 11));
          BEDLAYH(l, k) = 0.1f * static_cast<float>(k);
        }
        KBT(l) = 1 + l % 4;
      }
      IBEDCONSOL = option;
      C37PAR5 = 0.45f;
      EVOIDFINAL = 0.7f;
      CONSOLRATE = 5000.0f;
      BEDCONSP1 = 0.2f;
      BEDCONSP2 = 1.5f;
      BEDCONSP3 = 0.4f;
      for (int n = 0; n < 5; ++n) CALBED();
      const std::vector<unsigned char> now[3] = {
          testing::bytes_of(HBED), testing::bytes_of(BEDLAYE), testing::bytes_of(BDENBED)};
      for (int i = 0; i < 3; ++i) {
        if (threads == 1)
          ref[i] = now[i];
        else
          EXPECT_EQ(ref[i], now[i]);
      }
    }
  }
}

}  // namespace
}  // namespace kova
