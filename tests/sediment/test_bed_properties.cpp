// Bed-property functions: the density thresholds of the erosion laws, the void-ratio
// options that agree when both void ratios are equal, the constitutive laws of
// consolidation against their derivatives and the conductivity's (1 + e) flag, and the
// stops on unknown options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "sediment/sediment.hpp"

namespace kova {
namespace {

TEST(BedErosionProperties, DensityThresholdsCountAsBelow) {
  EXPECT_EQ(CSEDTAUS(1065.0f, 0.2f, 1.0f, 2.0f, 2.0f, 1, 2), 1.0e-12f);
  EXPECT_EQ(CSEDRESS(1065.0f, 0.2f, 1.0f, 2.0f, 2.0f, 1), 0.62f);
  EXPECT_EQ(CSEDTAUB(1013.0f, 0.2f, 1.0f, 2.0f, 2.0f, 1), 0.0f);
  // Above the thresholds: the formulas at 1.5 g/cm3.
  const double taus = 0.001 * (0.883 * std::pow(1.5 - 1.065, 0.2) + 0.05);
  EXPECT_NEAR(CSEDTAUS(1500.0f, 0.2f, 1.0f, 2.0f, 2.0f, 1, 2), taus, 1e-5 * taus);
  const double ress = 6.4e-4 * std::pow(10.0, std::exp(0.198 / (1.5 - 1.0023)));
  EXPECT_NEAR(CSEDRESS(1500.0f, 0.2f, 1.0f, 2.0f, 2.0f, 1), ress, 1e-5 * ress);
  EXPECT_NEAR(CSEDTAUB(1500.0f, 0.2f, 1.0f, 2.0f, 2.0f, 2), 0.001 * (9.808 * 1.5 - 9.934), 1e-8);
  // Just above 1065 kg/m3 the surface rate jumps to about 1e20.
  EXPECT_GT(CSEDRESS(1066.0f, 0.2f, 1.0f, 2.0f, 2.0f, 1), 1e19f);
}

TEST(BedErosionProperties, VoidRatioOptionsAgreeForEqualVoidRatios) {
  struct Case {
    f32 bden, ref, e0, e;
  };
  const Case cases[] = {
      {1200.0f, 0.3f, 1.0f, 3.0f}, {1800.0f, 1e-3f, 2.5f, 0.5f}, {1000.0f, 5.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    const f32 t2 = CSEDTAUS(c.bden, c.ref, c.e0, c.e, c.e, 2, 2);
    EXPECT_EQ(t2, CSEDTAUS(c.bden, c.ref, c.e0, c.e, c.e, 3, 2));
    EXPECT_FLOAT_EQ(t2, c.ref * (1 + c.e0) / (1 + c.e));
    EXPECT_EQ(CSEDRESS(c.bden, c.ref, c.e0, c.e, c.e, 2),
              CSEDRESS(c.bden, c.ref, c.e0, c.e, c.e, 3));
    const f32 r4 = CSEDRESS(c.bden, c.ref, c.e0, c.e, c.e, 4);
    EXPECT_EQ(r4, CSEDRESS(c.bden, c.ref, c.e0, c.e, c.e, 5));
    const double ratio = (1.0 + c.e0) / (1.0 + c.e);
    EXPECT_NEAR(r4, c.ref * ratio * std::exp(-ratio), 1e-6 * c.ref);
    // Options 4 and 5 of the critical stress return the reference unchanged.
    EXPECT_EQ(CSEDTAUS(c.bden, c.ref, c.e0, c.e, 7.0f, 4, 2), c.ref);
    EXPECT_EQ(CSEDTAUS(c.bden, c.ref, c.e0, 9.0f, c.e, 5, 2), c.ref);
    // The mass-erosion options agree; the mass rate is zero.
    EXPECT_EQ(CSEDTAUB(c.bden, c.ref, c.e0, c.e, c.e, 1),
              CSEDTAUB(c.bden, c.ref, c.e0, c.e, c.e, 2));
    EXPECT_EQ(CSEDRESB(c.bden, c.ref, c.e0, c.e, c.e, 1), 0.0f);
  }
  // Options 2 and 3 read the first and the second void ratio.
  EXPECT_FLOAT_EQ(CSEDTAUS(1200.0f, 1.0f, 1.0f, 3.0f, 0.0f, 2, 2), 0.5f);
  EXPECT_FLOAT_EQ(CSEDTAUS(1200.0f, 1.0f, 1.0f, 3.0f, 0.0f, 3, 2), 2.0f);
  EXPECT_EQ(CSEDRESS(1200.0f, 1.0f, 1.0f, 3.0f, 0.0f, 7), 0.0f);
}

TEST(ConsolidationLaws, SlopeIsMinusTheNumericalDerivative) {
  struct Case {
    f32 s0, e0, de;
  };
  const Case cases[] = {
      {10.0f, 3.0f, 10.0f}, {2.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.0f}, {-1.0f, 9.0f, 9.0f}};
  for (const Case& c : cases) {
    for (f32 e : {0.3f, 1.0f, 2.5f, 5.0f, 9.0f}) {
      const double h = 1e-3;
      const double d =
          (FSTRSE(e + h, c.s0, c.e0, c.de) - FSTRSE(e - h, c.s0, c.e0, c.de)) / (2 * h);
      const f32 slope = FDSTRSE(e, c.s0, c.e0, c.de);
      EXPECT_GT(slope, 0.0f);
      EXPECT_NEAR(slope, -d, 2e-3 * std::fabs(d) + 1e-6) << c.s0 << " " << e;
    }
  }
  EXPECT_FLOAT_EQ(FSTRSE(3.0f, 10.0f, 3.0f, 10.0f), 10.0f);
  // The built-in laws ignore e0 and de.
  EXPECT_EQ(FSTRSE(2.0f, 0.0f, 1.0f, 1.0f), FSTRSE(2.0f, -3.0f, 7.0f, 0.0f));
  EXPECT_EQ(FHYDCN(2.0f, 0.0f, 1.0f, 1.0f, 0), FHYDCN(2.0f, -1.0f, 5.0f, 2.0f, 1));
  const double k = std::exp(0.00816448 * 8 - 0.232453 * 4 + 2.5759 * 2 - 28.581);
  EXPECT_NEAR(FHYDCN(2.0f, 0.0f, 0.0f, 0.0f, 0), k, 1e-5 * k);
}

TEST(ConsolidationLaws, ConductivityFlagIsTheFactorOnePlusE) {
  for (f32 e : {0.0f, 0.7f, 3.0f, 6.0f}) {
    const f32 per_solids = FHYDCN(e, 1e-8f, 3.0f, 10.0f, 0);
    const f32 plain = FHYDCN(e, 1e-8f, 3.0f, 10.0f, 1);
    EXPECT_FLOAT_EQ(plain, (1.0f + e) * per_solids);
    EXPECT_NEAR(plain, 1e-8 * std::exp((e - 3.0) / 10.0), 1e-14);
  }
}

TEST(BedErosionPropertiesDeathTest, UnknownOptionsStop) {
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        CSEDTAUS(1500.0f, 0.2f, 1.0f, 2.0f, 2.0f, 6, 2);
      },
      ::testing::ExitedWithCode(1), "CSEDTAUS: BAD SEDIMENT RESUSPENSION OPTION! STOPPING!");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        CSEDTAUB(1500.0f, 0.2f, 1.0f, 2.0f, 2.0f, 3);
      },
      ::testing::ExitedWithCode(1), "CSEDTAUB: BAD SEDIMENT CRITICAL STRESS OPTION! STOPPING!");
}

}  // namespace
}  // namespace kova
