// Shellfish larvae: what settles out through the bed is what the column loses, swimming keeps
// the column content within the speed cap, both to the last place over a long run in a
// circulating basin, mortality, the daily window and its ends, the
// direction masks by layer weight and by the wrapped angle, the bottom-layer slowing, and a
// single layer that keeps its surface closed.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "heat_fixture.hpp"

namespace kova {
namespace {

using testing::HeatSetup;
using testing::make_heat_basin;

// A still basin of larvae: no flow, no mixing, sinking and swimming at the given speeds.
void larvae_basin(int kc, float depth = 4.0f) {
  HeatSetup h;
  h.kc = kc;
  h.depth = depth;
  h.ni = 2;
  h.nj = 2;
  make_heat_basin(h);
  ISTRAN(2) = 0;
  ISTRAN(4) = 1;
  SFTFLAG = 0;
  SFTOPT = 0;
  SFTPARF4 = 0.25f;
  SFTPARF8 = 0.75f;
  SFLPAR3 = -1.0f;
  CSERPAR268 = 1e-4f;
  CSERPAR264 = 0.0f;
  SFLPAR1 = SFLPAR2 = 0.0f;
  CSERPAR64 = 1.0f;
  CSERPAR58 = 1.0f;
  for (i32 l = 1; l <= LC; ++l) {
    ROTUE(l) = ROTVN(l) = 1.0f;
    ROTVE(l) = ROTUN(l) = 0.0f;
    CELLFLAGB(l) = 1.0f;
    SFLAUX(l) = 0.0f;
    for (i32 k = 1; k <= KC; ++k) SFL(l, k) = SFL1(l, k) = 10.0f * static_cast<f32>(k);
  }
}

double column(i32 l) {
  double s = 0;
  for (i32 k = 1; k <= KC; ++k) s += HWQSTEP(l) * LAYERFRAC(k) * SFL(l, k);
  return s;
}

TEST(Calsft, SettledLarvaeAreWhatTheColumnLoses) {
  for (int kc : {1, 2, 5}) {
    larvae_basin(kc);
    CSERPAR268 = 1e-3f;
    const double before = column(2);
    testing::transport_driver_step();
    CALSFT(2, 1);
    const double lost = before - column(2);
    EXPECT_GT(lost, 0.0) << kc;
    EXPECT_NEAR(SFLAUX(2), lost, 1e-5 * before) << kc;
    for (i32 k = 1; k <= KC; ++k) EXPECT_EQ(SFL1(2, k), SFL(2, k));
  }
  // Without the switch larvae still leave, but are not booked.
  larvae_basin(2);
  CSERPAR58 = 0.0f;
  const double before = column(2);
  testing::transport_driver_step();
  CALSFT(2, 1);
  EXPECT_LT(column(2), before);
  EXPECT_EQ(SFLAUX(2), 0.0f);
}

TEST(Calsft, SwimmingKeepsTheColumnAndTheSpeedCap) {
  struct Case {
    int kc;
    float swim, sink;
    int window;    // 1: step time outside the window, 0 inside
    float toward;  // reference direction [rad]; the current runs east
  };
  const Case cases[] = {{3, 1.0f, 0.0f, 0, 0.0f}, {3, 1.0f, 0.0f, 1, 0.0f},
                        {3, 1.0f, 0.0f, 1, 3.1f}, {5, -0.5f, 1e-4f, 1, 0.0f},
                        {1, 1.0f, 0.0f, 1, 0.0f}, {2, 2e-4f, 1e-4f, 0, 3.1f}};
  for (const Case& c : cases) {
    larvae_basin(c.kc);
    SFTFLAG = 1;
    SFTOPT = 1;
    CSERPAR264 = c.swim;
    CSERPAR268 = c.sink;
    N = c.window == 0 ? 2160 : 1080;  // 0.25 and 0.125 of a day at DT = 10 s
    for (i32 l = 2; l <= LA; ++l) {
      SFLAUX2(l, 1) = SFLAUX2(l, 2) = c.toward;
      for (i32 k = 1; k <= KC; ++k) SFTAUX2(l, k) = 1.0f;
    }
    const double before = column(2);
    testing::transport_driver_step();
    CALSFT(2, 1);
    EXPECT_NEAR(column(2), before, 1e-5 * before) << c.kc << " " << c.swim;
    const f32 cap = HWQSTEP(2) / (4.0f * static_cast<f32>(KC) * DT);
    for (i32 k = 0; k <= KC; ++k) EXPECT_LE(std::fabs(DEPTHAVGK(2, k)), cap * 1.000001f);
    EXPECT_EQ(DEPTHAVGK(2, 0), 0.0f);
    EXPECT_EQ(DEPTHAVGK(2, KC), 0.0f) << "the surface stays closed";
    EXPECT_EQ(SFLAUX(2), 0.0f);
  }
  N = 0;
}

// Larvae of a closed 5 x 4 basin of three layers, moved by a circulation that also moves the
// surface and the water between the layers, sinking and settling into the bed or swimming,
// mixed, mortality off, 3,000 steps of the two-level loop or of the three-level loop (whose
// larvae step covers two steps, at the mean depth of the levels): the water column and the bed,
// each value with its remainder, keep the larvae within double-precision rounding, and the
// stored values alone within single-precision rounding.
TEST(Calsft, ClosedBasinKeepsItsLarvaeInTheColumnAndTheBedToTheLastPlace) {
  struct Case {
    const char* name;
    float sink, swim;
    int istl;
  };
  for (const Case& c : {Case{"settling", 2e-4f, 0.0f, 2}, Case{"swimming", 1e-4f, 2e-4f, 2},
                        Case{"settling, three-level", 2e-4f, 0.0f, 3}}) {
    HeatSetup h;
    h.kc = 3;
    h.ni = 5;
    h.nj = 4;
    make_heat_basin(h);
    ISTRAN(2) = 0;
    ISTRAN(4) = 1;
    LAYERFRAC(1) = 0.25f;
    LAYERFRAC(2) = 0.35f;
    LAYERFRAC(3) = 0.4f;
    testing::set_layer_geometry();
    SFTFLAG = SFTOPT = c.swim > 0.0f ? 1 : 0;
    SFTPARF4 = 0.25f;
    SFTPARF8 = 0.75f;
    SFLPAR3 = -1.0f;
    CSERPAR268 = c.sink;
    CSERPAR264 = c.swim;
    SFLPAR1 = SFLPAR2 = 2.0f;
    CSERPAR64 = 1.0f;
    CSERPAR58 = 1.0f;
    for (i32 l = 1; l <= LC; ++l) {
      ROTUE(l) = ROTVN(l) = 1.0f;
      ROTVE(l) = ROTUN(l) = 0.0f;
      CELLFLAGB(l) = 1.0f;
      SFLAUX(l) = 0.0f;
      SFLAUX2(l, 1) = SFLAUX2(l, 2) = 0.5f;
      for (i32 k = 1; k <= KC; ++k) AB(l, k) = 1e-4f;
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(100.0f, 300.0f);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) SFL(l, k) = SFL1(l, k) = u(rng);
    auto larvae = [](bool rem) {
      const double fsum = layer_fraction_sum();
      double s = 0.0;
      for (i32 l = 2; l <= LA; ++l) {
        const double depth = rem ? depth_total(l) : HP(l);
        for (i32 k = 1; k <= KC; ++k) {
          const double v = rem ? store_total(SFL(l, k), SFLREM(l, k)) : SFL(l, k);
          const double share = rem ? layer_share(k, fsum) : LAYERFRAC(k);
          s += v * depth * share * CELLAREA(l);
        }
        s += (rem ? store_total(SFLAUX(l), SFLAUXREM(l)) : SFLAUX(l)) * CELLAREA(l);
      }
      return s;
    };
    const double exact0 = larvae(true), stored0 = larvae(false);
    double worst_exact = 0.0, worst_stored = 0.0;
    testing::FlowDriver flows(3, 0.3f, 0.05f, 1200.0f);
    const bool three = c.istl == 3;
    TIMELOOPOPT = three ? 0 : 1;
    for (int n = 1; n <= 3000; ++n) {
      N = n;
      flows.step(n, c.istl);
      if (three) {
        CALCONC(3, 0);
        if (n % 2 == 1) continue;
      } else {
        testing::transport_driver_step();
      }
      for (i32 l = 2; l <= LA; ++l) {
        HWQSTEP(l) = three ? 0.25f * (2.0f * H1P(l) + H2P(l) + HP(l)) : HP(l);
        for (i32 k = 1; k <= KC; ++k) {
          SFTAUX2(l, k) = QXLAYFACE(l, k);
          SFTAUX1(l, k) = QYLAYFACE(l, k);
        }
      }
      CALSFT(c.istl, three ? 0 : 1);
      worst_exact = std::max(worst_exact, std::fabs(larvae(true) - exact0) / exact0);
      worst_stored = std::max(worst_stored, std::fabs(larvae(false) - stored0) / stored0);
    }
    EXPECT_LT(worst_exact, 1e-12) << c.name;
    EXPECT_LT(worst_stored, 1.2e-7) << c.name;
    double bed = 0.0;
    for (i32 l = 2; l <= LA; ++l) bed += SFLAUX(l) * CELLAREA(l);
    if (c.swim == 0.0f)
      EXPECT_GT(bed, 0.2 * exact0) << "a good part settled";
    else
      EXPECT_EQ(bed, 0.0) << "swimming larvae never reach the bed";
  }
  N = 0;
}

TEST(Calsft, MortalityDividesByOnePlusRateTimesStep) {
  for (float rate : {0.0f, 1e-3f}) {
    larvae_basin(2);
    CSERPAR268 = 0.0f;
    SFLPAR3 = rate;
    testing::transport_driver_step();
    CALSFT(2, 1);
    for (i32 k = 1; k <= KC; ++k)
      EXPECT_FLOAT_EQ(SFL(2, k), 10.0f * static_cast<f32>(k) / (1.0f + DT * rate));
  }
}

// The window flag seen through the interface velocities: inside the window larvae deeper than
// the limit swim; outside it they swim only where the layer runs toward its reference.
TEST(Calsft, WindowEndsBelongToTheWindow) {
  struct Case {
    int n;  // step; DT = 10 s
    bool inside;
  };
  // 0.25 and 0.75 of a day are the window's ends; 0.2 lies before it, 0.8 after it.
  for (const Case& c : {Case{2160, true}, Case{6480, true}, Case{1728, false}, Case{6912, false},
                        Case{4320, true}}) {
    larvae_basin(3, 9.0f);
    SFTFLAG = 1;
    SFTOPT = 1;
    CSERPAR264 = 1e-3f;
    N = c.n;
    for (i32 l = 2; l <= LA; ++l) SFLAUX2(l, 1) = SFLAUX2(l, 2) = 3.1f;  // against the current
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) SFTAUX2(l, k) = 1.0f;
    testing::transport_driver_step();
    CALSFT(2, 1);
    for (i32 k = 1; k <= KC - 1; ++k)
      EXPECT_EQ(DEPTHAVGK(2, k), c.inside ? 1e-3f : -1e-4f) << c.n << " interface " << k;
  }
  N = 0;
}

TEST(Calsft, DirectionMasksByLayerWeightAndWrappedAngle) {
  struct Case {
    int kc;
    float bottom, surface;  // reference directions [deg]
    float current;          // current direction [deg]
    int mask[5];
  };
  const Case cases[] = {
      // Weights 1, .75, .5, .25, 0 of the bottom direction: 0, 22.5, 45, 67.5, 90 degrees from
      // a reference of 0 at the bottom and 90 at the surface, against a current toward -30.
      {5, 0, 90, -30, {1, 1, 1, 0, 0}},
      {2, 0, 180, 10, {1, 0, 0, 0, 0}},
      // 270 deg is within a quarter turn of a current toward 280 deg, as -90 deg is.
      {1, 270, 270, 280, {1, 0, 0, 0, 0}},
      {1, -90, -90, 280, {1, 0, 0, 0, 0}},
      {1, 170, 170, -170, {1, 0, 0, 0, 0}},
      {1, 90, 90, -90, {0, 0, 0, 0, 0}},
  };
  const f32 rad = 0.0174533f;
  for (const Case& c : cases) {
    larvae_basin(c.kc);
    SFTFLAG = 1;
    for (i32 l = 1; l <= LC; ++l) {
      SFLAUX2(l, 1) = c.bottom * rad;
      SFLAUX2(l, 2) = c.surface * rad;
      for (i32 k = 1; k <= KC; ++k) {
        SFTAUX2(l, k) = std::cos(c.current * rad);
        SFTAUX1(l, k) = std::sin(c.current * rad);
      }
    }
    testing::transport_driver_step();
    CALSFT(2, 1);
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_EQ(QQADVX(2, k), static_cast<f32>(c.mask[k - 1]))
          << c.kc << " " << c.bottom << " " << k;
      EXPECT_EQ(QQADVY(2, k), 1.0f - QQADVX(2, k));
    }
  }
}

TEST(Calsft, BottomCopiesSlowWhereTheCurrentRunsAgainstTheReference) {
  larvae_basin(2);
  SFTFLAG = 1;
  CSERPAR64 = 0.25f;
  const i32 l2 = 2, l3 = 3;
  for (i32 l = 1; l <= LC; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      SFTAUX2(l, k) = 1.0f;
      UVEL2(l, k) = VVEL2(l, k) = 2.0f;
    }
  SFLAUX2(l2, 1) = 0.0f;  // with the current
  SFLAUX2(l3, 1) = 3.0f;  // against it
  testing::transport_driver_step();
  CALSFT(2, 1);
  EXPECT_EQ(UVEL2(l2, 1), 2.0f);
  EXPECT_EQ(UVEL2(l3, 1), 0.5f);
  EXPECT_EQ(VVEL2(l3, 1), 0.5f);
  EXPECT_EQ(SFTAUX2(l3, 1), 0.25f);
  EXPECT_EQ(UVEL2(l3, 2), 2.0f) << "only the bottom layer";
}

}  // namespace
}  // namespace kova
