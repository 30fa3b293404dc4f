// Layer velocities of the internal mode: the layer flows add up to the external-mode flow for
// 2, 3 and 5 uneven layers, bottom friction slows the bed layer, closed faces carry nothing,
// uniform flows and evenly spread sources give no vertical velocity while a bed source lifts
// the column, the depth follows the averaged transports, dry cells (negative wetting and
// drying) close their faces, the open-boundary face profiles, one layer, the Courant maxima
// and diagnostics, and thread-count independence.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class CaluvwTest : public HydroTest {
 protected:
  void TearDown() override {
    IDEBUG = false;
    CFLOPT = CFLOPT2 = 0;
    QVARRAYOPT = 0;
    NCBS = NCBW = NCBE = NCBN = 0;
    NBBSM = NBBWM = NBBEM = NBBNM = 0;
    HydroTest::TearDown();
  }

  // A basin of ni x nj cells 5 m deep with the layers of the fractions and their start-up
  // constants, vertical viscosity nu [m2/s] and drag cd; no flow.
  static void make(int ni, int nj, const std::vector<f32>& dzc, int threads = 2, f32 cd = 0.0f,
                   f32 nu = 1e-3f) {
    BasinSetup s;
    s.ni = ni;
    s.nj = nj;
    s.kc = static_cast<int>(dzc.size());
    s.threads = threads;
    s.bed = [](int, int) { return -5.0f; };
    testing::make_basin(s);
    VVISCBKC = 0.0f;
    testing::set_layers(dzc);
    for (i32 l = 2; l <= LA; ++l) {
      BOTROUGHY(l) = BOTROUGHX(l) = cd;
      CELLWET(l) = true;
      for (i32 k = 1; k <= KC; ++k) {
        UVINTF2(l, k) = HU(l) / nu;
        UVINTF1(l, k) = HV(l) / nu;
      }
    }
  }

  // External-mode flows of the new and the old level [m3/s]: q(l) through each open U face,
  // the layers of the old level uniform; UEXT off by the factor (a mismatch the layers must
  // not keep).
  template <class F>
  static void external_flows(F q, f32 mismatch = 1.0f) {
    for (i32 l = 2; l <= LA; ++l) {
      QXEXT(l) = FACEU(l) * q(l);
      QXEXT1(l) = QXEXT(l);
      UEXT(l) = mismatch * QXEXT(l) * FACEFACU(l);
      for (i32 k = 1; k <= KC; ++k) {
        QXLAY1(l, k) = QXEXT1(l);
        UVEL1(l, k) = QXEXT1(l) * VFLOWHD(l) * FACEFACU(l);
        UVEL(l, k) = UVEL1(l, k);
      }
    }
  }

  static void call(i32 ntl = 2) {
    const i32 two = 1;
    CALUVW(ntl, two);
  }

  static f32 layer_sum(const FArray<f32, 2>& q, i32 l) {
    f32 s = 0.0f;
    for (i32 k = 1; k <= KC; ++k) s += q(l, k) * LAYERFRAC(k);
    return s;
  }
};

const std::vector<std::vector<f32>> kLayerSets = {
    {0.3f, 0.7f}, {0.2f, 0.5f, 0.3f}, {0.1f, 0.15f, 0.2f, 0.25f, 0.3f}};

TEST_F(CaluvwTest, LayerFlowsAddUpToTheExternalFlowAndFrictionSlowsTheBed) {
  for (const std::vector<f32>& dzc : kLayerSets) {
    make(6, 2, dzc, 2, 0.003f, 0.05f);
    VVISCBKC = 2e-5f;
    external_flows([](i32 l) { return 10.0f + static_cast<f32>(l); }, 1.1f);
    call();
    for (i32 l = 2; l <= LA; ++l) {
      if (FACEU(l) < 0.5f) continue;
      EXPECT_NEAR(layer_sum(QXLAY, l), QXEXT(l), 2e-6f * QXEXT(l)) << KC << " layers, cell " << l;
      EXPECT_NEAR(UEXT(l) * YLENU(l), QXEXT(l), 2e-6f * QXEXT(l));
      for (i32 k = 1; k < KC; ++k) EXPECT_LT(UVEL(l, k), UVEL(l, k + 1)) << KC << " layers";
      for (i32 k = 1; k <= KC; ++k)
        EXPECT_NEAR(UVEL(l, k), QXLAY(l, k) / (HU(l) * YLENU(l)), 1e-6f);
    }
  }
}

TEST_F(CaluvwTest, TwoLayersFollowTheSingleRowSolve) {
  make(4, 1, {0.4f, 0.6f}, 1, 0.002f);
  external_flows([](i32) { return 20.0f; });
  const i32 l = 3;
  UVEL(l, 1) = UVEL1(l, 1) = 0.05f;
  for (i32 c = 2; c <= LA; ++c) WTEMP(c, 1) = 1e-3f;
  const f32 ob = BOTROUGHY(l) * std::sqrt(0.05f * 0.05f);
  const f32 c5 = LAYERW5(1) / DT, c6 = LAYERW6(1);
  const f32 beta = 1.0f / (c5 * HU(l) * UVINTF2(l, 1) + 1.0f);
  const f32 x = (1e-3f - c6 * ob * UEXT(l) * VFLOWHD(l)) * beta;
  const f32 wu = ob * LAYERW4(1) * UVINTF2(l, 1);
  const f32 a = wu * x / (1.0f + wu * beta);
  const f32 shear = DZVARA(1) * HU(l) * UVINTF2(l, 1) * (x - a * beta);
  call();
  EXPECT_NEAR(WTEMP(l, 1), shear, 1e-6f * std::fabs(shear));
  EXPECT_NEAR(OBCELEVB(l), ob, 1e-9f);
}

TEST_F(CaluvwTest, ClosedFacesCarryNothing) {
  make(5, 3, {0.2f, 0.5f, 0.3f}, 2, 0.003f);
  const i32 shut = LIJ(3, 2);
  FACEU(shut) = 0.0f;
  external_flows([](i32) { return 7.0f; });
  UEXT(shut) = 0.5f;  // whatever the external mode left there
  for (i32 c = 2; c <= LA; ++c)
    for (i32 k = 1; k <= KS; ++k) WTEMP(c, k) = 2e-3f;
  call();
  for (i32 l = 2; l <= LA; ++l) {
    if (FACEU(l) > 0.5f) continue;
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_EQ(QXLAY(l, k), 0.0f) << "cell " << l;
      EXPECT_EQ(UVEL(l, k), 0.0f);
      EXPECT_EQ(QXTRAN(l, k), 0.0f);
    }
  }
}

TEST_F(CaluvwTest, UniformFlowsAndEvenSourcesGiveNoVerticalVelocity) {
  for (const std::vector<f32>& dzc : kLayerSets) {
    make(6, 3, dzc);
    // A flow that converges along the basin; every layer carries the same flow per fraction.
    external_flows([](i32 l) { return 40.0f - 3.0f * static_cast<f32>(IL(l)); });
    const i32 c = LIJ(3, 2);
    QSUMCELL(c) = 2.0f;
    for (i32 k = 1; k <= KC; ++k) QSUMLK(c, k) = 2.0f * LAYERFRAC(k);
    call();
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KS; ++k) EXPECT_NEAR(WVEL(l, k), 0.0f, 1e-8f) << KC << " layers";
  }
}

TEST_F(CaluvwTest, ASourceAtTheBedLiftsEveryInterface) {
  const std::vector<f32>& dzc = kLayerSets[2];
  make(3, 3, dzc);
  external_flows([](i32) { return 0.0f; });
  const i32 c = LIJ(2, 2);
  QSUMCELL(c) = 5.0f;
  QSUMLK(c, 1) = 5.0f;
  call();
  f32 below = 0.0f;
  for (i32 k = 1; k <= KS; ++k) {
    below += LAYERFRAC(k);
    EXPECT_NEAR(WVEL(c, k), 5.0f * (1.0f - below) * CELLAREAINV(c), 1e-9f);
  }
  // The depth follows the source over the step: the column rises by Q dt / A.
  EXPECT_NEAR(HP(c), 5.0f + 5.0f * DT * CELLAREAINV(c), 1e-6f);
  EXPECT_NEAR(HPAUX(c), 1.0f / HP(c), 1e-9f);
}

TEST_F(CaluvwTest, DepthFollowsTheAveragedTransports) {
  make(5, 1, {0.5f, 0.5f});
  external_flows([](i32 l) { return 3.0f * static_cast<f32>(l); });
  const i32 c = LIJ(3, 1);
  const i32 shut = LIJ(4, 1);
  CELLSWITCH(shut) = 0.0f;  // inactive: depth of its surface
  P(shut) = GRAV * 0.2f;
  call();
  const f32 inflow = QXEXT(c) - QXEXT(c + 1);
  EXPECT_NEAR(HP(c), H1P(c) + DT * CELLAREAINV(c) * inflow, 1e-6f);
  EXPECT_NEAR(HP(shut), 0.2f - BELV(shut), 1e-6f);

  // A column emptied exactly: the reciprocal depth stays finite.
  make(3, 1, {0.5f, 0.5f});
  external_flows([](i32) { return 0.0f; });
  const i32 m = LIJ(2, 1);
  QSUMCELL(m) = -5.0f * CELLAREA(m) / DT;
  for (i32 k = 1; k <= KC; ++k) QSUMLK(m, k) = QSUMCELL(m) * LAYERFRAC(k);
  call();
  EXPECT_NEAR(HP(m), 0.0f, 1e-5f);
  EXPECT_TRUE(std::isfinite(HPAUX(m)));
}

TEST_F(CaluvwTest, DryCellsCloseTheirFacesForAnyThreadCount) {
  std::vector<f32> first;
  for (int threads : {1, 4}) {
    make(7, 4, {0.3f, 0.3f, 0.4f}, threads, 0.003f);
    WETDRYNEG = 1;
    external_flows([](i32 l) { return 5.0f + static_cast<f32>(l % 5); });
    for (i32 l = 2; l <= LA; ++l) {
      QYEXT(l) = FACEV(l) * 2.0f;
      QYEXT1(l) = QYEXT(l);
      VEXT(l) = QYEXT(l) * FACEFACV(l);
      for (i32 k = 1; k <= KC; ++k) QYLAY1(l, k) = QYEXT(l);
    }
    const i32 dry = LIJ(4, 2);
    CELLWET(dry) = false;
    call();
    const i32 faces[] = {dry, dry + 1};
    for (i32 k = 1; k <= KC; ++k) {
      for (i32 f : faces) {
        EXPECT_EQ(QXTRAN(f, k), 0.0f);
        EXPECT_EQ(QXLAYFACE(f, k), 0.0f);
      }
      EXPECT_EQ(QYTRAN(dry, k), 0.0f);
      EXPECT_EQ(QYTRAN(LJPLUS(dry), k), 0.0f);
      EXPECT_EQ(QZTRAN(dry, k), 0.0f);
      EXPECT_NE(QXTRAN(dry + 2, k), 0.0f);
    }
    std::vector<f32> got;
    for (i32 l = 2; l <= LA; ++l) {
      got.push_back(HP(l));
      for (i32 k = 1; k <= KC; ++k) {
        got.push_back(UVEL(l, k));
        got.push_back(VVEL(l, k));
        got.push_back(QXTRAN(l, k));
        got.push_back(QYTRAN(l, k));
        got.push_back(WVEL(l, k));
      }
    }
    if (first.empty())
      first = got;
    else
      EXPECT_EQ(got, first);
  }
  WETDRYNEG = 0;
}

TEST_F(CaluvwTest, OpenBoundaryFacesCopyTheInteriorProfile) {
  NBBWM = NBBEM = 1;
  make(5, 1, {0.2f, 0.3f, 0.5f}, 1, 0.003f, 0.05f);
  external_flows([](i32 l) { return 10.0f + static_cast<f32>(l); });
  NCBW = 1;
  OBCCL2(1) = LIJ(1, 1);
  NCBE = 1;
  OBCCL3(1) = LIJ(5, 1);
  call();
  const i32 f = LIJ(2, 1), g = LIJ(3, 1), e = LIJ(5, 1);
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_NEAR(QXLAY(f, k) - QXEXT(f), QXLAY(g, k) - QXEXT(g), 1e-5f);
    EXPECT_NEAR(QXLAY(e, k) - QXEXT(e), QXLAY(e - 1, k) - QXEXT(e - 1), 1e-5f);
  }
  EXPECT_NEAR(layer_sum(QXLAY, f), QXEXT(f), 1e-4f);
  EXPECT_NEAR(layer_sum(QXLAY, e), QXEXT(e), 1e-4f);
}

// The transport fields of two successive two-level steps balance the volume of every layer of
// every cell with the depth change, next to a concentration open-boundary face too: the
// constituent transport keeps a uniform field uniform only on such flows.
TEST_F(CaluvwTest, TransportFlowsBalanceTheVolumeOfEveryLayer) {
  NBBWM = 1;
  make(6, 1, {0.2f, 0.5f, 0.3f}, 1, 0.003f, 0.05f);
  NCBW = 1;
  OBCCL2(1) = LIJ(1, 1);
  external_flows([](i32 l) { return 10.0f + 2.0f * static_cast<f32>(l); });
  for (int step = 1; step <= 2; ++step) {
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KS; ++k) WTEMP(l, k) = 1e-3f * static_cast<f32>(step * k + l % 3);
    call();
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        const f32 rate = (HP(l) - H1P(l)) / DT;
        const f32 net = (QXTRAN(l, k) - QXTRAN(l + 1, k) + QYTRAN(l, k) - QYTRAN(LJPLUS(l), k)) *
                            CELLAREAINV(l) +
                        (QZTRAN(l, k - 1) - QZTRAN(l, k)) * DZINTF(k);
        // Within a few roundings of the depth [m] over the step.
        EXPECT_NEAR(rate, net, 3e-6f / DT) << "step " << step << ", cell " << l << ", layer " << k;
      }
    // The next step: the new level becomes the old one, the external flows change.
    rotate_time_levels();
    for (i32 l = 2; l <= LA; ++l) {
      H1P(l) = HP(l);
      QXEXT1(l) = QXEXT(l);
      QXEXT(l) = FACEU(l) * (12.0f - static_cast<f32>(l));
      UEXT(l) = QXEXT(l) * FACEFACU(l);
    }
  }
}

// One layer keeps its layer flows and velocities; its transport flows are the mean of the
// external flows of the two levels, the flows the external step formed its depth from, and the
// depth stays the external step's.
TEST_F(CaluvwTest, OneLayerKeepsItsFlowsAndAveragesThem) {
  make(4, 2, {1.0f});
  external_flows([](i32 l) { return static_cast<f32>(l); });
  for (i32 l = 2; l <= LA; ++l) {
    QXLAY(l, 1) = 2.0f * QXEXT(l);
    UVEL(l, 1) = 0.7f;
  }
  call();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(QXLAY(l, 1), 2.0f * QXEXT(l));
    EXPECT_EQ(UVEL(l, 1), 0.7f);
    EXPECT_EQ(QXTRAN(l, 1), 0.5f * (QXEXT(l) + QXEXT1(l)));
    EXPECT_EQ(HP(l), 5.0f);
  }
}

TEST_F(CaluvwTest, CourantMaximaAndTheStepDiagnostics) {
  make(4, 2, {0.5f, 0.5f});
  external_flows([](i32) { return 250.0f; });  // 0.5 m/s through 5 m x 100 m
  QVARRAYOPT = 1;
  call();
  EXPECT_NEAR(UVWORK3(3, 1), 0.5f * DT / 100.0f, 1e-6f);
  UVEL1(3, 1) = 0.0f;
  external_flows([](i32) { return 0.0f; });
  call();
  EXPECT_NEAR(UVWORK3(3, 1), 0.5f * DT / 100.0f, 1e-6f);  // a running maximum

  // Three-level step under the debug switch: one CFL.OUT line, and at the last step CFLMP.OUT.
  make(4, 2, {0.5f, 0.5f});
  external_flows([](i32) { return 250.0f; });
  IDEBUG = true;
  CFLOPT = 1;
  CFLOPT2 = 1;
  N = 1;
  NSTEPTOTAL = 1;
  call(3);
  const std::string cfl = read("#output/CFL.OUT");
  EXPECT_TRUE(std::regex_match(
      cfl, std::regex(" MAX TIME STEP =[ 0-9.E+-]{10} SEC FOR N,I,J,K = {7}1( {4}[0-9]){3}\n")))
      << cfl;
  const std::string mp = read("#output/CFLMP.OUT");
  EXPECT_EQ(testing::occurrences(mp, "\n"), LA - 1);
  EXPECT_EQ(testing::occurrences(mp, "           1  0.10E+01"), 1) << mp;
  // Two-level steps write nothing.
  std::filesystem::remove("#output/CFL.OUT");
  call(2);
  EXPECT_FALSE(std::filesystem::exists("#output/CFL.OUT"));
}

}  // namespace
}  // namespace kova
