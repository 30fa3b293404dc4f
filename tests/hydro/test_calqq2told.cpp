// The older two-time-level closure: turbulence without shear decays monotonically to its floor
// whatever the shared work arrays held (every cell gets its right-hand side, with and without
// waves), open-boundary cells copy their neighbour, and the closure constants it divides by
// must be positive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class Calqq2toldTest : public HydroTest {
 protected:
  static void make(int kc) {
    BasinSetup s;
    s.ni = 4;
    s.nj = 3;
    s.kc = kc;
    testing::make_basin(s);
    testing::set_layers(std::vector<f32>(kc, 1.0f / static_cast<f32>(kc)));
    KS = kc - 1;
    for (i32 k = 1; k <= KC; ++k) DZINTF(k) = 1.0f / LAYERFRAC(k);
    for (i32 k = 1; k <= KS; ++k) {
      DZVARB(k) = 0.25f * DZINTFB(k) * DZINTFB(k);
      LAYERW1(k) = DZINTF(k) * DZINTFB(k);
      LAYERW7(k) = DZINTFB(k) * DZINTF(k + 1);
    }
    QQCONST = 16.6f;
    QQMIN = 1e-8f;
    QQLMIN = 1e-12f;
    QQPAR12 = 1e-4f;
    QQPAR4 = 1.8f;
    QQPAR7 = 1.33f;
    GBUOY = 9.81f;
    DT = 600.0f;
    for (i32 l = 1; l <= LC; ++l) {
      CELLWET(l) = true;
      for (i32 k = 0; k <= KC; ++k) {
        TURBQ2(l, k) = 1e-3f;
        QQLOWER(l, k) = 0.1f;
        TURBQ2L(l, k) = 1e-4f;
        TURBQ(l, k) = std::sqrt(1e-3f);
      }
      for (i32 k = 1; k <= KC; ++k) {
        QQWORK2(l, k) = QQCONST;
        QQWORK3(l, k) = 1.0f * HPAUX(std::max(l, 2));  // 1 m2/s: diffusion toward the ends
        AV(l, k) = 1e-4f;
        AB(l, k) = 1e-6f;
      }
      TURBQ2(l, 0) = TURBQ2(l, KC) = 0.0f;  // no turbulence from the bed or the surface
    }
  }
};

TEST_F(Calqq2toldTest, TurbulenceWithoutShearDecaysMonotonicallyToItsFloor) {
  for (const i32 kc : {2, 4}) {
    for (const i32 wave : {0, 2, 5}) {
      SCOPED_TRACE(std::to_string(kc) + " layers, ISWAVE " + std::to_string(wave));
      make(kc);
      ISWAVE = wave;
      for (i32 l = 1; l <= LC; ++l) WAVEMASK(l) = (l % 2) == 0;
      // Stale values in the shared right-hand sides must not enter.
      QQADVX.fill(std::numeric_limits<f32>::quiet_NaN());
      QQADVY.fill(std::numeric_limits<f32>::quiet_NaN());
      const i32 l = LIJ(2, 2);
      f32 last = TURBQ2(l, 1);
      for (int n = 0; n < 400; ++n) {
        CALQQ2TOLD(2);
        for (i32 c = 2; c <= LA; ++c)
          for (i32 k = 1; k <= KS; ++k) ASSERT_TRUE(std::isfinite(TURBQ2(c, k))) << c << " " << k;
        EXPECT_LE(TURBQ2(l, 1), last);
        last = TURBQ2(l, 1);
      }
      EXPECT_EQ(TURBQ2(l, 1), QQMIN);
      EXPECT_FLOAT_EQ(TURBQ(l, 1), std::sqrt(QQMIN));
    }
  }
}

TEST_F(Calqq2toldTest, OpenBoundaryCellCopiesItsInteriorNeighbour) {
  make(3);
  NCBW = 1;
  OBCCL2.allocate(1);
  OBCCL2(1) = LIJ(1, 2);
  for (i32 k = 1; k <= KS; ++k) TURBQ2(LIJ(2, 2), k) = 5e-3f;
  CALQQ2TOLD(2);
  for (i32 k = 1; k <= KS; ++k) {
    EXPECT_EQ(TURBQ2(LIJ(1, 2), k), TURBQ2(LIJ(2, 2), k));
    EXPECT_EQ(QQLOWER(LIJ(1, 2), k), QQLOWER(LIJ(2, 2), k));
  }
}

TEST_F(Calqq2toldTest, ClosureConstantsItDividesByMustBePositive) {
  struct Case {
    f32* value;
    const char* message;
  };
  const Case cases[] = {{&QQMIN, "CARD C13 VALUE 10: QQMIN = 0"},
                        {&QQPAR12, "CARD C13 VALUE 12: QQPAR12 = 0"},
                        {&QQCONST, "CARD C13 VALUE 2: QQCONST = 0"}};
  for (const Case& c : cases) {
    make(2);
    *c.value = 0.0f;
    QQLMIN = 0.0f;  // the length-scale floor of QQPAR12 matters only without QQLMIN
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALQQ2TOLD(2)), ::testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
}  // namespace kova
