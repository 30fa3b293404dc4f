// Finite-strain consolidation through both routines (CALBED options 2..97, CALBED9 modes 2 and
// above): a Terzaghi column against the analytic degree of consolidation, solids kept and the
// water balance of every layer, the one-layer system, the explicit self-weight step without a
// stress slope, layers without solids, a layer new since the previous level, the two-kind
// mixture, and the closed surface of the mapped cells.
#include <gtest/gtest.h>

#include <cmath>

#include "bed_fixture.hpp"
#include "sediment/bed_thickness.hpp"

namespace kova {
namespace {

using testing::BedSetup;
using testing::make_bed;
using testing::set_layer;
using testing::solids;

enum class Route { Calbed, Calbed9 };

// Thickness of every layer of every cell before the last step, remainders included [m].
std::vector<std::vector<double>>& thickness_before() {
  static std::vector<std::vector<double>> h;
  return h;
}

// Runs one consolidation step of the given route with finite-strain surface option or mode.
void step(Route r) {
  thickness_before().assign(LA + 1, std::vector<double>(KB + 1, 0.0));
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KB; ++k) thickness_before()[l][k] = layer_thickness(l, k);
  if (r == Route::Calbed)
    CALBED();
  else
    CALBED9();
}
void select(Route r, i32 option) {
  if (r == Route::Calbed) {
    IBEDCONSOL = option;
  } else {
    IBEDCONSOL = 9;
    for (i32 l = 2; l <= LA; ++l) CONSOLMAPFLAG(l) = option;
  }
}

// Linear laws: effective stress 10 exp(-(e - 3) / 10), conductivity 1e-8 exp((e - 3) / 10)
// without the 1 / (1 + e): their product, the diffusivity in solids coordinates, is 1e-8 m2/s
// at every void ratio.
void linear_laws() {
  BEDCONSP1 = 10.0f;
  BEDCONSP2 = 3.0f;
  BEDCONSP3 = 10.0f;
  BEDCONSP4 = 1.0e-8f;
  BEDCONSP5 = 3.0f;
  BEDCONSP6 = 10.0f;
  ICONSOLFN = 1;
}

// 20 layers of 0.01 m solids at void ratio 3, specific gravity 1 (no self-weight), surface
// held at void ratio 2, closed base, steps of 4000 s.
void terzaghi_column(Route r) {
  make_bed(BedSetup{.ni = 1, .nj = 1, .kb = 20, .nsed = 1, .sg = 1.0f, .dt = 4000.0f});
  linear_laws();
  SEDCLASSP2(1) = 2.0f;
  for (i32 k = 1; k <= 20; ++k) set_layer(2, k, 0.04f, 3.0f);
  KBT(2) = 20;
  select(r, 2);
}

double mean_degree() {
  double e = 0.0;
  for (i32 k = 1; k <= 20; ++k) e += VRDBED(2, k);
  return (3.0 - e / 20.0) / (3.0 - 2.0);
}

// After every step: solids of every layer kept and each layer's thickness change (with the
// thickness's remainder) equal to the net discharge through its faces.
void expect_balances(i32 l, const std::vector<double>& s0) {
  double qmax = 1e-30;
  for (i32 k = 0; k <= KBT(l); ++k) qmax = std::max(qmax, std::abs(double{BEDLAYE(l, k)}));
  for (i32 k = 1; k <= KBT(l); ++k) {
    ASSERT_TRUE(std::isfinite(VRDBED(l, k))) << "layer " << k;
    EXPECT_NEAR(solids(l, k), s0[k], 1e-5 * s0[k] + 1e-12) << "layer " << k;
    const double dh = (layer_thickness(l, k) - thickness_before()[l][k]) / DTSTEP;
    EXPECT_NEAR(dh, double{BEDLAYE(l, k - 1)} - BEDLAYE(l, k), 1e-5 * qmax) << "layer " << k;
  }
}
std::vector<double> all_solids(i32 l) {
  std::vector<double> s(KB + 1, 0.0);
  for (i32 k = 1; k <= KB; ++k) s[k] = solids(l, k);
  return s;
}

TEST(FiniteStrain, TerzaghiColumnReachesTheAnalyticDegreeOfConsolidation) {
  for (Route r : {Route::Calbed, Route::Calbed9}) {
    SCOPED_TRACE(r == Route::Calbed ? "CALBED" : "CALBED9");
    terzaghi_column(r);
    const std::vector<double> s0 = all_solids(2);
    // T_v = c_v t / H^2 with H = 0.2 m of solids: 0.2 after 200 steps, 0.5 after 500.
    for (int n = 1; n <= 500; ++n) {
      step(r);
      expect_balances(2, s0);
      if (n == 200) {
        EXPECT_NEAR(mean_degree(), 0.504, 0.01 * 0.504);
        EXPECT_NEAR(mean_degree(), 0.503, 0.0015);
      }
    }
    EXPECT_NEAR(mean_degree(), 0.764, 0.01 * 0.764);
    EXPECT_NEAR(mean_degree(), 0.763, 0.0015);
    EXPECT_EQ(BEDLAYE(2, 0), 0.0f);
    EXPECT_GT(BEDLAYE(2, 20), 0.0f);  // water leaves through the surface
  }
}

// Self-weight of quartz over a column of uneven layers, groundwater entering the base; every
// surface condition of both routes keeps solids and balances.
TEST(FiniteStrain, SelfWeightColumnKeepsSolidsAndWaterBalanceForEverySurface) {
  for (Route r : {Route::Calbed, Route::Calbed9})
    for (i32 option : {2, 3, 4, 50}) {
      SCOPED_TRACE(option);
      make_bed(BedSetup{.ni = 2, .nj = 1, .kb = 6, .nsed = 1, .dt = 3600.0f});
      BEDCONSP1 = 0.0f;  // built-in laws
      BEDCONSP4 = 0.0f;
      SEDCLASSP2(1) = 4.0f;
      for (i32 l = 2; l <= LA; ++l) {
        for (i32 k = 1; k <= 5; ++k) set_layer(l, k, 0.02f * k, 5.0f + 0.4f * k);
        KBT(l) = 5;
      }
      BEDQVS(3) = 1.0e-4f;
      select(r, option);
      const std::vector<double> s2 = all_solids(2), s3 = all_solids(3);
      for (int n = 0; n < 20; ++n) {
        step(r);
        expect_balances(2, s2);
        expect_balances(3, s3);
      }
      for (i32 k = 6; k <= 6; ++k) EXPECT_EQ(HBED(2, k), 0.0f);
      EXPECT_EQ(PORBED(2, 6), 0.0f);
      if (r == Route::Calbed9 && option >= 4) {
        EXPECT_NEAR(BEDLAYE(2, 5), 0.0f, 1e-6 * std::abs(BEDLAYE(2, 4)) + 1e-12);
      }
    }
}

// Options 4 to 97 take the zero-stress surface of option 3 in the system as in the discharge.
TEST(FiniteStrain, HigherOptionsTakeTheZeroStressSurfaceThroughout) {
  std::vector<unsigned char> ref;
  for (i32 option : {3, 4, 97}) {
    make_bed(BedSetup{.ni = 1, .nj = 1, .kb = 4, .nsed = 1, .dt = 1000.0f});
    linear_laws();
    for (i32 k = 1; k <= 4; ++k) set_layer(2, k, 0.03f, 2.0f + 0.5f * k);
    KBT(2) = 4;
    IBEDCONSOL = option;
    for (int n = 0; n < 10; ++n) CALBED();
    if (option == 3)
      ref = testing::bytes_of(VRDBED);
    else
      EXPECT_EQ(ref, testing::bytes_of(VRDBED)) << option;
  }
}

TEST(FiniteStrain, OneLayerSystemHasItsClosedForm) {
  for (Route r : {Route::Calbed, Route::Calbed9}) {
    make_bed(BedSetup{.ni = 1, .nj = 1, .kb = 2, .nsed = 1, .dt = 2000.0f});
    linear_laws();
    SEDCLASSP2(1) = 1.0f;
    set_layer(2, 1, 0.05f, 2.5f);
    BEDQVS(2) = 3.0e-5f * CELLAREA(2);
    select(r, 2);
    const float z = 0.05f / 3.5f, e = 2.5f, es = 1.0f, dt = 2000.0f;
    const float k = FHYDCN(e, BEDCONSP4, BEDCONSP5, BEDCONSP6, 1);
    const float d = 2.0f * FDSTRSE(e, BEDCONSP1, BEDCONSP2, BEDCONSP3) * k / z;
    const float q1 = (2.65f - 1.0f) * k, q0 = 3.0e-5f;
    const float u = (e + dt * (q0 - q1) / z + dt * d * es / z) / (1.0f + dt * d / z);
    step(r);
    EXPECT_NEAR(VRDBED(2, 1), u, 1e-5f * u);
    EXPECT_NEAR(BEDLAYE(2, 1), q1 - (es - u) * d, 1e-4 * std::abs(q1 - (es - u) * d));
  }
}

// With no stress slope (the stress law underflows) the zero-stress surface adds no term and
// the step is the explicit self-weight one: u = e + dt (Q below - Q above) / z.
TEST(FiniteStrain, NoStressSlopeGivesTheExplicitSelfWeightStep) {
  for (Route r : {Route::Calbed, Route::Calbed9}) {
    make_bed(BedSetup{.ni = 1, .nj = 1, .kb = 3, .nsed = 1, .dt = 500.0f});
    BEDCONSP1 = 1.0f;
    BEDCONSP2 = -200.0f;  // exp(-(e + 200)) is 0 in single precision
    BEDCONSP3 = 1.0f;
    BEDCONSP4 = 1.0e-7f;
    BEDCONSP5 = 1.0f;
    BEDCONSP6 = 5.0f;
    ICONSOLFN = 0;
    for (i32 k = 1; k <= 3; ++k) set_layer(2, k, 0.02f, 1.0f + 0.5f * k);
    KBT(2) = 3;
    select(r, 3);
    float q[4] = {0, 0, 0, 0};
    float z[4], kh[4];
    for (i32 k = 1; k <= 3; ++k) {
      z[k] = HBED(2, k) / (1.0f + VRDBED(2, k));
      kh[k] = FHYDCN(VRDBED(2, k), BEDCONSP4, BEDCONSP5, BEDCONSP6, 0);
    }
    const float g = 1.65f;
    for (i32 k = 1; k <= 2; ++k) {
      const float kf = (z[k] + z[k + 1]) / (z[k] / kh[k] + z[k + 1] / kh[k + 1]);
      q[k] = (z[k] * g + z[k + 1] * g) * kf / (z[k] + z[k + 1]);
    }
    q[3] = g * kh[3];
    float e[4];
    for (i32 k = 1; k <= 3; ++k) e[k] = VRDBED(2, k) + 500.0f * (q[k - 1] - q[k]) / z[k];
    step(r);
    for (i32 k = 1; k <= 3; ++k) EXPECT_NEAR(VRDBED(2, k), e[k], 1e-5f * e[k]) << k;
    EXPECT_NEAR(BEDLAYE(2, 3), q[3], 1e-4f * q[3]);
  }
}

// A layer without solids inside the column and a top layer new since the previous level
// (no previous thickness) stay finite; the empty layer passes on the discharge from below.
TEST(FiniteStrain, EmptyAndNewLayersStayOutOfTheDivisions) {
  for (Route r : {Route::Calbed, Route::Calbed9}) {
    make_bed(BedSetup{.ni = 1, .nj = 1, .kb = 5, .nsed = 1, .dt = 1000.0f});
    linear_laws();
    SEDCLASSP2(1) = 1.5f;
    set_layer(2, 1, 0.04f, 3.0f);
    set_layer(2, 2, 0.0f, 0.0f);
    set_layer(2, 3, 0.04f, 3.0f);
    set_layer(2, 4, 0.02f, 2.5f);
    HBED1(2, 4) = 0.0f;  // made by a split this step
    VRDBED1(2, 4) = 0.0f;
    KBT(2) = 4;
    select(r, 2);
    const std::vector<double> s0 = all_solids(2);
    for (int n = 0; n < 5; ++n) {
      step(r);
      expect_balances(2, s0);
      EXPECT_EQ(HBED(2, 2), 0.0f);
      EXPECT_FLOAT_EQ(BEDLAYE(2, 2), BEDLAYE(2, 1));
    }
    EXPECT_LT(VRDBED(2, 1), 3.0f);
  }
}

// Both kinds moving: the cohesive void ratio is solved; a layer without sand (and no sand
// grain size) stays finite, one without cohesive solids keeps the sand void ratio, and the
// cohesive void ratio never falls below the sand one.
TEST(FiniteStrain, MixedBedSolvesTheCohesiveVoidRatio) {
  for (Route r : {Route::Calbed, Route::Calbed9}) {
    make_bed(BedSetup{.ni = 1, .nj = 1, .kb = 4, .nsed = 1, .nsnd = 1, .dt = 2000.0f});
    linear_laws();
    SEDCLASSP2(1) = 1.0f;
    const float es = 0.6f;
    const float fc[4] = {0.0f, 0.0f, 1.0f, 0.6f};  // layer 1 all sand, 2 no sand
    for (i32 k = 1; k <= 3; ++k) {
      const float c = fc[k];
      set_layer(2, k, 0.03f, c * 2.5f + (1.0f - c) * es, {c, 1.0f - c});
      BEDLAYH(2, k) = c;
      BEDLAYG(2, k) = 1.0f - c;
      BEDCONSAUX2(2, k) = es;
      BEDVOIDAUX(2, k) = c > 0.0f ? 2.5f : 0.0f;
      BEDLAYA(2, k) = c < 1.0f ? 2.0e-4f : 0.0f;
    }
    KBT(2) = 3;
    select(r, 2);
    const std::vector<double> s0 = all_solids(2);
    for (int n = 0; n < 10; ++n) {
      step(r);
      expect_balances(2, s0);
    }
    EXPECT_EQ(BEDVOIDAUX(2, 1), 0.0f);
    EXPECT_FLOAT_EQ(VRDBED(2, 1), es);
    for (i32 k = 2; k <= 3; ++k) {
      EXPECT_GE(BEDVOIDAUX(2, k), es);
      EXPECT_FLOAT_EQ(VRDBED(2, k), BEDLAYH(2, k) * BEDVOIDAUX(2, k) + BEDLAYG(2, k) * es);
    }
    EXPECT_LT(BEDVOIDAUX(2, 3), 2.5f);
  }
}

// A layer split off by the layer management has a previous level of its own, so the next
// finite-strain step (either scheme) divides by no zero previous solids.
TEST(FiniteStrain, LayerSplitOffByTheLayerManagementConsolidates) {
  for (Route r : {Route::Calbed, Route::Calbed9}) {
    make_bed(BedSetup{.ni = 1, .nj = 1, .kb = 3, .nsed = 1, .dt = 1000.0f});
    linear_laws();
    SEDCLASSP2(1) = 1.5f;
    C37PAR4 = 0.1f;
    set_layer(2, 1, 0.15f, 3.0f);
    CALBLAY();
    ASSERT_EQ(KBT(2), 2);
    EXPECT_GT(HBED1(2, 2), 0.0f);
    select(r, 2);
    const std::vector<double> s0 = all_solids(2);
    for (int n = 0; n < 5; ++n) {
      step(r);
      expect_balances(2, s0);
    }
  }
}

TEST(FiniteStrain, ClosedSurfaceOfOneWeightlessLayerKeepsItsState) {
  make_bed(BedSetup{.ni = 1, .nj = 1, .kb = 2, .nsed = 1, .sg = 1.0f, .dt = 1000.0f});
  linear_laws();
  set_layer(2, 1, 0.05f, 2.0f);
  select(Route::Calbed9, 4);
  CALBED9();
  EXPECT_FLOAT_EQ(VRDBED(2, 1), 2.0f);
  EXPECT_FLOAT_EQ(HBED(2, 1), 0.05f);
  EXPECT_EQ(BEDLAYE(2, 1), 0.0f);
}

TEST(FiniteStrain, OneAndFourThreadsAgree) {
  std::vector<unsigned char> ref[2];
  for (int threads : {1, 4}) {
    make_bed(BedSetup{.ni = 8, .nj = 6, .kb = 6, .nsed = 1, .threads = threads, .dt = 3000.0f});
    linear_laws();
    SEDCLASSP2(1) = 1.5f;
    for (i32 l = 2; l <= LA; ++l) {
      for (i32 k = 1; k <= 6; ++k) set_layer(l, k, 0.01f * (1 + (l + k) % 4), 2.0f + 0.1f * k);
      KBT(l) = 1 + l % 6;
    }
    IBEDCONSOL = 3;
    for (int n = 0; n < 10; ++n) CALBED();
    const std::vector<unsigned char> now[2] = {testing::bytes_of(VRDBED),
                                               testing::bytes_of(BEDLAYE)};
    for (int i = 0; i < 2; ++i) {
      if (threads == 1)
        ref[i] = now[i];
      else
        EXPECT_EQ(ref[i], now[i]);
    }
  }
}

}  // namespace
}  // namespace kova
