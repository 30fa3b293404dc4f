// Bottom stress coefficients: the log law over the bed roughness for one and more layers, the
// smooth-bed law, the step-length limit, the first call, the wave cells (without waves or dry
// they take the current-only drag), the vegetation drag, the subgrid-channel links and
// thread-count independence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class CaltbxyTest : public HydroTest {
 protected:
  void TearDown() override {
    ISWAVE = 0;
    VEGOPTION = 0;
    CALTBXYFIRST = 0;
    NVEGCLASSMAX = 0;
    HydroTest::TearDown();
  }
  // One row of ni cells of depth h over a bed of roughness z0 [m], wet, at rest, drag
  // multipliers 1.
  static void make(int ni, int kc, f32 h, f32 z0, int threads = 2) {
    NVEGCLASSMAX = 8;  // vegetation classes 0 to 8
    BasinSetup s;
    s.ni = ni;
    s.nj = 1;
    s.kc = kc;
    s.threads = threads;
    s.eta = 0.0f;
    s.bed = [h](int, int) { return -h; };
    testing::make_basin(s);
    CALTBXYFIRST = 0;
    ISWAVE = 0;
    VEGOPTION = 0;
    VVISCWT = 1.0f;
    TBXYC12V7 = 1e-6f;
    SEDROUGHPAR = 1.0f;
    for (i32 l = 1; l <= LC; ++l) {
      ROUGHCELL(l) = z0;
      DXCELL(l) = s.dx;
      DYCELL(l) = s.dy;
    }
    for (i32 l = 2; l <= LA; ++l) {
      BOTROUGHX(l) = BOTROUGHY(l) = 1.0f;
      CELLWET(l) = true;
    }
  }
  static void call() {
    const i32 ntl = 2, two = 1;
    CALTBXY(ntl, two);
  }
};

// The one-layer log law of the text.
f32 one_layer_drag(f32 h, f32 z0) {
  const f32 a = std::log(std::max(7.5f, std::max(z0, h) / z0)) - 1.0f;
  return 0.16f / (a * a);
}

TEST_F(CaltbxyTest, OneLayerLogLawOverTheRoughness) {
  struct Case {
    f32 h, z0;
  };
  // Deep water, H/z0 below 7.5, and a depth below the roughness.
  const Case cases[] = {{10.0f, 0.01f}, {2.0f, 0.02f}, {0.1f, 0.02f}, {0.01f, 0.02f}};
  for (const Case& c : cases) {
    make(4, 1, c.h, c.z0);
    call();
    for (i32 l = 3; l <= LA; ++l) {
      EXPECT_NEAR(BOTROUGHY(l), one_layer_drag(c.h, c.z0), 1e-6f * one_layer_drag(c.h, c.z0))
          << "H " << c.h << " z0 " << c.z0;
    }
  }
  EXPECT_NEAR(one_layer_drag(10.0f, 0.01f), 0.16f / std::pow(std::log(1000.0f) - 1.0f, 2.0f),
              1e-9f);
}

TEST_F(CaltbxyTest, LayeredLogLawUsesHalfTheBottomLayerAndTheWeight) {
  make(4, 4, 8.0f, 0.01f);
  VVISCWT = 0.5f;
  LAYERFRAC(1) = 0.1f;
  call();
  const f32 a = std::log(1.0f + 0.5f * 0.1f * 8.0f / 0.01f);
  for (i32 l = 3; l <= LA; ++l) EXPECT_NEAR(BOTROUGHY(l), 0.5f * 0.16f / (a * a), 1e-8f);
}

TEST_F(CaltbxyTest, SmoothBedAndStepLimit) {
  make(4, 1, 2.0f, 0.0f);
  for (i32 l = 2; l <= LA; ++l) UVEL1(l, 1) = 0.5f;
  call();
  const f32 su = std::sqrt(0.25f + 1e-12f);
  const f32 smooth = 0.0258f * 0.2857143f * 1e-6f / (2.0f * su);
  for (i32 l = 3; l <= LA; ++l) EXPECT_NEAR(BOTROUGHY(l), smooth, 1e-6f * smooth);

  // A fast flow over a thin rough layer: the drag that would reverse the flow within a step
  // is cut to the limit 0.5 H / (dt |u|).
  make(4, 1, 0.05f, 0.05f);
  DT = DTDYN = 100.0f;
  for (i32 l = 2; l <= LA; ++l) UVEL1(l, 1) = 2.0f;
  call();
  const f32 limit = 0.5f * 0.05f / (100.0f * std::sqrt(4.0f + 1e-12f));
  for (i32 l = 3; l <= LA; ++l) EXPECT_NEAR(BOTROUGHY(l), limit, 1e-6f * limit);
}

TEST_F(CaltbxyTest, FirstCallTakesTheMultipliersAndDryCellsKeepTheirDrag) {
  struct Case {
    int bstressopt;
    f32 puvpar4, puvpar5;
  };
  const Case cases[] = {{0, 0.0f, 1.0f}, {1, 0.55f, 0.45f}, {2, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    make(4, 1, 5.0f, 0.01f);
    BSTRESSOPT = c.bstressopt;
    BOTROUGHY(3) = 2.0f;  // a cell with twice the drag
    CELLWET(4) = false;
    N = 7;
    call();
    EXPECT_EQ(N, -2);
    EXPECT_EQ(CALTBXYFIRST, 1);
    EXPECT_EQ(PUVPAR4, c.puvpar4);
    EXPECT_EQ(PUVPAR5, c.puvpar5);
    EXPECT_EQ(BOTROUGHY0(3), 2.0f);
    EXPECT_NEAR(BOTROUGHY(3), 2.0f * one_layer_drag(5.0f, 0.01f), 1e-8f);
    EXPECT_EQ(BOTROUGHY(4), 0.0f);
    // Wet again, it takes the drag; dry again, it keeps it.
    CELLWET(4) = true;
    call();
    const f32 d = BOTROUGHY(4);
    EXPECT_GT(d, 0.0f);
    CELLWET(4) = false;
    UVEL1(4, 1) = 0.3f;
    call();
    EXPECT_EQ(BOTROUGHY(4), d);
  }
}

TEST_F(CaltbxyTest, WaveCellsWithoutWavesOrDryTakeTheCurrentOnlyDrag) {
  for (int iswave : {2, 4}) {
    make(5, 1, 5.0f, 0.01f);
    ISWAVE = iswave;
    QQCONST13 = std::pow(8.0f, 0.333f);
    QQCONST23 = std::pow(8.0f, 0.667f);
    WAVECOUNT = 1;
    N = 0;
    const i32 calm = 3, dry = 4, outside = 5;
    WAVEMASK(calm) = WAVEMASK(dry) = true;
    CELLWET(dry) = false;
    WAVEQTY2(dry) = 0.5f;
    call();
    EXPECT_NEAR(BOTROUGHY(calm), one_layer_drag(5.0f, 0.01f), 1e-8f);
    EXPECT_NEAR(BOTROUGHY(dry), one_layer_drag(5.0f, 0.01f), 1e-8f);
    EXPECT_EQ(BOTROUGHY(outside), 0.0f);  // no wave cell: not updated under these options
    EXPECT_EQ(WAVEHGT(calm), QQLMIN);
  }
}

TEST_F(CaltbxyTest, WavesRaiseTheDragWithinItsCap) {
  make(5, 1, 5.0f, 0.0001f);
  const f32 current_only = one_layer_drag(5.0f, 0.0001f);
  ISWAVE = 2;
  QQCONST = 16.6f;
  QQCONST13 = std::pow(QQCONST, 0.333f);
  QQCONST23 = std::pow(QQCONST, 0.667f);
  WAVECOUNT = 1;
  WAVEC14A1 = 0.003;
  N = 10;
  for (i32 l = 2; l <= LA; ++l) {
    WAVEMASK(l) = true;
    WAVEQTY2(l) = 0.25f;  // orbital velocity 0.5 m/s
    WVCELLB(l) = 2.0f * 3.1415927f / 6.0f;
    WVCELLC(l) = 1.0f;
    WVCELLD(l) = 1.2f;
    TURBQ2(l, 0) = 1e-3f;  // the current's own q2 at the bed
    UVEL1(l, 1) = 0.3f;
  }
  call();
  call();
  for (i32 l = 3; l <= LA; ++l) {
    EXPECT_GT(BOTROUGHY(l), current_only);
    EXPECT_LE(BOTROUGHY(l), 0.11f);
    EXPECT_GT(WAVEHGT(l), 0.0f);
  }
}

TEST_F(CaltbxyTest, VegetationDragOfStemsThroughTheDepth) {
  make(4, 2, 2.0f, 0.01f);
  VEGOPTION = 1;
  TBXYOPT = 0;
  WAVEFLAG2 = 7;
  for (i32 l = 2; l <= LA; ++l) VEGCLASS(l) = 1;
  VEGCLASS(LA) = 7;   // a class without drag
  VEGSERD(1) = 1.5f;  // stems end in the upper layer
  VEGSERF(1) = 1.0f;
  VEGPAR2(1) = 0.02f;
  VEGSERA(1) = 1.0f;
  VEGSERA(0) = 1.0f;
  for (i32 l = 2; l <= LA; ++l) EXPLKA(l, 2) = 9.0f;
  call();
  // Layer 1 is full of stems (1 m), layer 2 holds the 0.5 m above.
  EXPECT_NEAR(EXPLKB(3, 1), 0.5f * 1.0f * 0.02f, 1e-8f);
  EXPECT_NEAR(EXPLKB(3, 2), 0.5f * 0.5f * 0.02f, 1e-8f);
  EXPECT_EQ(EXPLKB(LA, 1), 0.0f);
  EXPECT_EQ(EXPLKA(LA, 2), 0.0f);
}

TEST_F(CaltbxyTest, ChannelLinkDragIsTheLogLawAtLeast) {
  make(4, 1, 3.0f, 0.03f);
  NCHANCON = 1;
  CHANTYPE(1) = 1;
  CHANLCHAN2(1) = 2;
  CHANLCHAN(1) = 4;
  CHANWIDTH(1) = 50.0f;
  CHANFLOWB(1) = 1e6f;  // fast link: the log law
  call();
  CHANTYPE(1) = 3;  // another type: left alone
  CHANREAL2(1) = 4.0f;
  call();
  EXPECT_EQ(CHANREAL2(1), 4.0f);
  CHANTYPE(1) = 1;
  call();
  const f32 lg = std::log(std::max(7.5f, 3.0f / 0.03f)) - 1.0f;
  EXPECT_NEAR(CHANREAL2(1), std::max(0.16f / (lg * lg), 0.1f), 1e-8f);
  CHANFLOWB(1) = 0.0f;  // still link: the stopping drag
  call();
  EXPECT_NEAR(CHANREAL2(1), 9.0f * 100.0f / (1e-12f * 10.0f), 1e-3f * CHANREAL2(1));
}

TEST_F(CaltbxyTest, OneAndThreeThreadsAgree) {
  std::vector<f32> first;
  for (int threads : {1, 3}) {
    make(9, 3, 4.0f, 0.02f, threads);
    VEGOPTION = 1;
    for (i32 l = 2; l <= LA; ++l) {
      UVEL1(l, 1) = 0.1f * static_cast<f32>(l % 4);
      VVELBOT(l) = 0.05f * static_cast<f32>(l % 3);
      VEGCLASS(l) = l % 2;
      H1U(l) = 4.0f + 0.1f * static_cast<f32>(l);
    }
    VEGSERD(1) = 2.0f;
    VEGSERF(1) = 1.0f;
    VEGPAR2(1) = 0.03f;
    VEGSERA(1) = VEGSERA(0) = 1.0f;
    call();
    std::vector<f32> got;
    for (i32 l = 2; l <= LA; ++l) {
      got.push_back(BOTROUGHY(l));
      got.push_back(BOTROUGHX(l));
      for (i32 k = 1; k <= KC; ++k) got.push_back(EXPLKB(l, k));
    }
    if (first.empty())
      first = got;
    else
      EXPECT_EQ(got, first);
  }
}

}  // namespace
}  // namespace kova
