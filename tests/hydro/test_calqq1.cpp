// The three-time-level closures: a column without diffusion decays by its dissipation alone,
// the length-scale diffusion factor touches only the length-scale system, no turbulence enters
// through an open boundary, every wet cell gets its right-hand side whatever the wave option,
// turbulence without shear decays monotonically to its floor, and the older form differs from
// the current one where its table says.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class Calqq1Test : public HydroTest {
 protected:
  static void make(int kc, f32 diffusivity) {
    BasinSetup s;
    s.ni = 4;
    s.nj = 3;
    s.kc = kc;
    testing::make_basin(s);
    testing::set_layers(std::vector<f32>(kc, 1.0f / static_cast<f32>(kc)));
    KS = kc - 1;
    DTTWICE = 2.0f * DT;
    for (i32 k = 1; k <= KC; ++k) DZINTF(k) = 1.0f / LAYERFRAC(k);
    for (i32 k = 1; k <= KS; ++k) {
      DZVARB(k) = 0.25f * DZINTFB(k) * DZINTFB(k);
      LAYERW1(k) = DZINTF(k) * DZINTFB(k);
      LAYERW7(k) = DZINTFB(k) * DZINTF(k + 1);
      LAYERTURB(k) = 1.0f;
    }
    QQCONST = 16.6f;
    QQMIN = 1e-8f;
    QQLMIN = 1e-12f;
    QQPAR12 = 1e-4f;
    QQPAR4 = 1.8f;
    QQPAR6 = 1.33f;
    QQPAR7 = 1.33f;
    QQPAR9 = 0.25f;
    GBUOY = 9.81f;
    ISADVSCHEME(0) = 0;
    for (i32 l = 1; l <= LC; ++l) {
      CELLWET(l) = true;
      for (i32 k = 0; k <= KC; ++k) {
        TURBQ2(l, k) = TURBQ2P(l, k) = 1e-3f;
        TURBQ2L(l, k) = TURBQ2LP(l, k) = 1e-4f;
        QQLOWER(l, k) = 0.1f;
        TURBQ(l, k) = std::sqrt(1e-3f);
      }
      TURBQ2(l, 0) = TURBQ2(l, KC) = TURBQ2P(l, 0) = TURBQ2P(l, KC) = 0.0f;
      for (i32 k = 1; k <= KC; ++k) {
        QQWORK2(l, k) = QQCONST;
        QQWORK3(l, k) = diffusivity * HPAUX(std::max(l, 2));
        AV(l, k) = 1e-4f;
        AB(l, k) = 1e-6f;
      }
    }
  }
};

TEST_F(Calqq1Test, ColumnWithoutDiffusionDecaysByItsDissipation) {
  for (const i32 level : {3, 2}) {
    make(3, 0.0f);
    const i32 l = LIJ(2, 2);
    const f32 h = level == 3 ? H2P(l) : H1P(l);
    const f32 dt = level == 3 ? DTTWICE : DT;
    const f32 r = TURBQ(l, 1) / (QQWORK2(l, 1) * QQLOWER(l, 1) * HP(l));
    const f32 expl = TURBQ2P(l, 1) * h;  // no flow, no shear, no stratification
    CALQQ1(level);
    EXPECT_NEAR(TURBQ2(l, 1), std::max(expl / (1.0f + 2.0f * dt * r) / HP(l), QQMIN), 1e-9f);
  }
  make(2, 0.0f);
  for (i32 l = 2; l <= LA; ++l) TURBQ2P(l, 1) = 1e-12f;
  CALQQ1(3);
  EXPECT_EQ(TURBQ2(LIJ(2, 2), 1), QQMIN);
}

// A column of uniform q^2 at every level, bed and surface included, without flow, shear,
// buoyancy or dissipation: under strong vertical diffusion both passes of the three-level
// closure hand the field back unchanged, bit for bit.
TEST_F(Calqq1Test, UniformQ2ColumnComesBackExactlyUnderStrongDiffusion) {
  for (const int kc : {3, 8, 16})
    for (const i32 level : {3, 2}) {
      SCOPED_TRACE(::testing::Message() << kc << " layers, time level " << level);
      make(kc, 1.0f);
      const f32 q0 = 3.7e-3f;
      for (i32 l = 1; l <= LC; ++l) {
        H2P(l) = H1P(l) = HP(l);
        for (i32 k = 0; k <= KC; ++k) TURBQ2(l, k) = TURBQ2P(l, k) = TURBQ2B(l, k) = q0;
        for (i32 k = 1; k <= KC; ++k) QQWORK2(l, k) = 1e30f;  // no dissipation
      }
      const i32 l = LIJ(2, 2);
      for (int n = 0; n < 10; ++n) {
        CALQQ1(level);
        for (i32 k = 1; k < KC; ++k)
          ASSERT_EQ(TURBQ2(l, k), q0) << "step " << n << " interface " << k;
      }
    }
}

TEST_F(Calqq1Test, LengthScaleDiffusionFactorScalesOnlyTheLengthScaleSystem) {
  make(4, 0.5f);
  IGRPOPT(0) = 1;
  CALQQ1(3);
  const i32 l = LIJ(2, 2);
  const f32 q1 = TURBQ2(l, 2), ql1 = TURBQ2L(l, 2);
  make(4, 0.5f);
  IGRPOPT(0) = 3;
  CALQQ1(3);
  EXPECT_EQ(TURBQ2(l, 2), q1);
  EXPECT_NE(TURBQ2L(l, 2), ql1);
}

TEST_F(Calqq1Test, NoTurbulenceEntersThroughAnOpenBoundary) {
  make(3, 0.0f);
  const i32 b = LIJ(1, 2), e = LIJ(2, 2);
  NCBW = 1;
  OBCCL2.allocate(1);
  OBCCL2(1) = b;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) QXTRAN(l, k) = 50.0f;  // flow into the domain from the west
  for (i32 k = 0; k <= KC; ++k) TURBQ2B(b, k) = TURBQ2P(b, k) = 1.0f;  // strong turbulence
  CALQQ1(3);
  for (i32 k = 1; k <= KS; ++k) {
    EXPECT_EQ(TURBCOEFB(e, k), 0.0f);
    EXPECT_EQ(TURBQ2(b, k), TURBQ2(e, k));
    EXPECT_LT(TURBQ2(e, k), 1e-3f);
  }
}

TEST_F(Calqq1Test, TurbulenceWithoutShearDecaysMonotonicallyToItsFloorInBothForms) {
  for (const bool older : {false, true})
    for (const i32 wave : {0, 2, 4, 5}) {
      SCOPED_TRACE(std::to_string(older) + " ISWAVE " + std::to_string(wave));
      make(4, 1.0f);
      ISWAVE = wave;
      for (i32 l = 1; l <= LC; ++l) WAVEMASK(l) = l == 3;
      QQADVX.fill(std::numeric_limits<f32>::quiet_NaN());
      const i32 l = LIJ(2, 2);
      // The steps of the loop: a leapfrog pass, and every fifth step a correction pass. A
      // leapfrog level is compared with the one two steps before it, from which it is advanced.
      std::vector<f32> q = {TURBQ2(l, 2), TURBQ2(l, 2)};
      for (int n = 1; n <= 300; ++n) {
        N = n;
        qq1_step(3, older);
        if (n % 5 == 0) qq1_step(2, older);
        for (i32 c = 2; c <= LA; ++c) ASSERT_TRUE(std::isfinite(TURBQ2(c, 2))) << c;
        q.push_back(TURBQ2(l, 2));
        EXPECT_LE(q[q.size() - 1], q[q.size() - 3] * (1.0f + 1e-6f)) << n;
      }
      EXPECT_EQ(TURBQ2(l, 2), QQMIN);
    }
}

// Rows of the older form's table on a neutral column without clipping: the same q^2 (same
// production, same solve), another length-scale quantity (one depth factor in place of two).
TEST_F(Calqq1Test, OlderFormDiffersFromTheCurrentOneByItsTable) {
  auto run = [](bool older) {
    make(3, 0.2f);
    for (i32 l = 2; l <= LA; ++l) H2P(l) = 1.1f * HP(l);  // the level the step starts from
    qq1_step(3, older);
    const i32 l = LIJ(2, 2);
    return std::array<f32, 2>{TURBQ2(l, 2), TURBQ2L(l, 2)};
  };
  const auto now = run(false), old = run(true);
  EXPECT_FLOAT_EQ(now[0], old[0]);
  EXPECT_NE(now[1], old[1]);
}

}  // namespace
}  // namespace kova
