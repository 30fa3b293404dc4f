// Known answers of the water-column kinetics, options 0 and 1, on box fixtures without
// transport: unchanged constituents with zero rates, closed mass in a settling column,
// reaeration to saturation, and the formulas of the rates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "wq/kinetics_fixture.hpp"

namespace kova {
namespace {

using testing::closed_column;
using testing::KinBox;
using testing::kinetic_step;
using testing::make_kinetics_box;
using testing::Totals;
using testing::totals;

// Copies the whole array, border cells included, so a stray write outside the water cells shows up
// too.
std::vector<f32> conc_copy() { return std::vector<f32>(WQCONC.begin(), WQCONC.end()); }

// Compares the bytes: unlike ==, this tells 0.0 from -0.0 and accepts a NaN that is unchanged.
bool same_bits(f32 a, f32 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- 1. All rates, loads and fluxes zero.

TEST(WqKinetics, ZeroRatesReturnEveryConstituentBitExact) {
  struct Case {
    i32 option, kc;
  };
  for (const Case c : {Case{0, 1}, Case{0, 2}, Case{1, 1}, Case{1, 2}}) {
    SCOPED_TRACE(::testing::Message() << "option " << c.option << ", KC " << c.kc);
    KinBox b;
    b.kc = c.kc;
    b.cells = 2;
    b.macroalgae = c.option == 1;
    make_kinetics_box(b);
    WQCELL0.fill(1.0f);
    // The start values differ by constituent, layer and cell, 0.387 for n = 1, k = 1, l = 2, so a
    // value stored in the wrong place cannot pass as unchanged.
    for (i32 n = 1; n <= NWQCONSTDIM; ++n)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, n) = 0.37f * n + 0.011f * k + 0.003f * l;
    const std::vector<f32> before = conc_copy();
    for (int step = 0; step < 3; ++step) kinetic_step(c.option);
    const std::vector<f32> after = conc_copy();
    for (std::size_t i = 0; i < before.size(); ++i)
      ASSERT_TRUE(same_bits(before[i], after[i])) << "element " << i;
  }
}

TEST(WqKinetics, BoundaryCellKeepsItsValuesWithDoFlooredAtZero) {
  for (const i32 option : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "option " << option);
    KinBox b;
    b.cells = 2;
    make_kinetics_box(b);
    KRO(1) = 2.0f;
    WQKAOPT(1) = 1.0f;
    KDC(1) = 0.3f;
    KHORDO = 0.5f;
    WQTTAB06.fill(0.2f);
    BENFLUX4.fill(-2.0f);
    // A mask of 0 makes cell 3 a boundary cell, where the decay, reaeration and benthic flux set
    // above must have no effect. Both cells start alike, apart from the oxygen set below, so a
    // difference in constituent 6 at the end comes from the reactions in cell 2.
    WQBCMASK(3) = 0.0f;
    for (i32 n = 1; n <= 22; ++n) WQCONC(2, 1, n) = WQCONC(3, 1, n) = 1.0f + 0.1f * n;
    WQCONC(3, 1, 19) = -0.5f;
    kinetic_step(option);
    for (i32 n = 1; n <= 22; ++n)
      if (n != 19) {
        EXPECT_EQ(WQCONC(3, 1, n), 1.0f + 0.1f * n) << "constituent " << n;
      }
    EXPECT_EQ(WQCONC(3, 1, 19), 0.0f);
    EXPECT_NE(WQCONC(2, 1, 6), WQCONC(3, 1, 6));  // the open cell reacts
  }
}

// ---- 2. Option 1: mass closes in a closed column.

TEST(WqKinetics, ClosedColumnKeepsNitrogenPhosphorusSilicaAndDarkCarbon) {
  for (const bool lit : {true, false}) {
    SCOPED_TRACE(lit ? "lit, growing" : "dark");
    closed_column(lit);
    kinetic_step(1);  // the P:C ratio is set by the first step; it is constant
    const Totals t0 = totals();
    for (int step = 0; step < 50; ++step) kinetic_step(1);
    const Totals t1 = totals();
    EXPECT_NEAR(t1.n / t0.n, 1.0, 1e-5);
    EXPECT_NEAR(t1.p / t0.p, 1.0, 1e-5);
    EXPECT_NEAR(t1.si / t0.si, 1.0, 1e-5);
    // Carbon is checked in the dark alone: growth brings in carbon from outside the pools that
    // totals() adds up, whereas nitrogen, phosphorus and silica are taken from pools it includes.
    if (!lit) {
      EXPECT_NEAR(t1.c / t0.c, 1.0, 1e-5);
    }
    // Something moved: the lower layer gained settled carbon, and the lit algae grew.
    EXPECT_GT(WQCONC(2, 1, 4), 0.5f * 0.7f);
    // The three groups start at 1.0 + 1.2 + 0.8 = 3.0, scaled by 0.7 in the bottom layer and 1.3
    // in the upper one, which makes 3.0 x 2.0 = 6.0 over both. Growth has to lift the sum above
    // that, and losses in the dark have to bring it below.
    const double algae = [] {
      double s = 0;
      for (i32 k = 1; k <= KC; ++k) s += WQCONC(2, k, 1) + WQCONC(2, k, 2) + WQCONC(2, k, 3);
      return s;
    }();
    if (lit) {
      EXPECT_GT(algae, 3.0 * 2.0);
    } else {
      EXPECT_LT(algae, 3.0 * 2.0);
    }
  }
}

// ---- 3. Reaeration alone.

TEST(WqKinetics, ReaerationRelaxesToSaturationAtTheTrapezoidalRate) {
  for (const i32 option : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "option " << option);
    make_kinetics_box(KinBox{});
    IWQKA(1) = 0;
    KRO(1) = 1.5f;
    WQKAOPT(1) = 1.0f;
    WQCONC(2, 1, 19) = 4.0f;
    kinetic_step(option);
    const f32 sat = WQCELL3(2);
    const double ka = 1.5 / 2.0, h = 0.05;
    // The rate is KRO over the depth, 1.5 / 2 = 0.75 per day, and h is half the step. The deficit
    // shrinks by (1 - 0.0375) / (1 + 0.0375) = 0.928 in a step. Saturation is read after the step
    // because the step computes it.
    const double expect = sat + (4.0 - sat) * (1 - ka * h) / (1 + ka * h);
    EXPECT_NEAR(WQCONC(2, 1, 19), expect, 2e-6 * sat);
    WQCONC(2, 1, 19) = sat;
    kinetic_step(option);
    EXPECT_NEAR(WQCONC(2, 1, 19), sat, 2e-6 * sat);
  }
}

TEST(WqKinetics, SaturationOfBothOptionsAtTheirFormulas) {
  struct Case {
    f32 t, table;
  };
  for (const i32 option : {0, 1})
    for (const Case c : {Case{0, 14.62f}, Case{10, 11.29f}, Case{20, 9.09f}, Case{30, 7.56f}}) {
      KinBox b;
      b.temp = c.t;
      make_kinetics_box(b);
      kinetic_step(option);
      EXPECT_NEAR(WQCELL3(2) / c.table, 1.0, 0.005) << "option " << option << " at " << c.t;
      if (c.t == 20) {
        // The two formulas differ by 0.008 at 20 degC; the tolerance of 0.0015 is tight enough to
        // notice if one option used the other's.
        EXPECT_NEAR(WQCELL3(2), option == 1 ? 9.085f : 9.093f, 1.5e-3f);
      }
    }
}

// Sea water at 8 degC and salinity 35 holds 9.432 g/m3 of oxygen (9.185 g per kg of water
// times its density of 1027 kg/m3): every option gives it per volume.
TEST(WqKinetics, SeaWaterSaturationIsPerCubicMetre) {
  for (const i32 option : {0, 1, 2}) {
    KinBox b;
    b.temp = 8.0f;
    make_kinetics_box(b);
    SAL(2, 1) = 35.0f;
    kinetic_step(option);
    // A value per kilogram, 9.185, would miss by about 0.25, fifty times the tolerance.
    EXPECT_NEAR(WQCELL3(2), 9.432f, 0.005f) << "option " << option;
  }
}

TEST(WqKinetics, IceStopsOxygenReaerationButNotCarbonDioxide) {
  make_kinetics_box(KinBox{});
  ICEOPT = 1;
  ICECELL(2) = 1.0f;
  KRO(1) = 2.0f;
  WQCONC(2, 1, 19) = 4.0f;
  kinetic_step(1);
  // Oxygen starts well under saturation, so any reaeration would change it; exact equality shows
  // there was none. Carbon dioxide starts at 0 and must still rise.
  EXPECT_EQ(WQCONC(2, 1, 19), 4.0f);
  EXPECT_GT(WQCONC(2, 1, 22), 0.0f);
}

// ---- 4. Formulas.

TEST(WqKinetics, WindTermAndItsCapInOptionOneOnly) {
  struct Case {
    i32 option;
    f32 wind, term;
  };
  // At a wind of 1 this gives 0.728 + 0.0372 - 0.317 = 0.4482. Option 1 holds the wind at 11, so a
  // wind of 20 gives 3.43 there and 11.80 in option 0. The depth of 1 m leaves the term undivided,
  // and WQKIN13 holds it with a minus sign.
  const auto wt = [](double w) { return 0.728 * std::sqrt(w) + (0.0372 * w - 0.317) * w; };
  for (const Case c :
       {Case{1, 1, 0.4482f}, Case{0, 1, 0.4482f}, Case{1, 20, static_cast<f32>(wt(11))},
        Case{0, 20, static_cast<f32>(wt(20))}}) {
    KinBox b;
    b.depth = 1.0f;
    make_kinetics_box(b);
    IWQKA(1) = 1;
    WQKAOPT(1) = 1.0f;
    WINDSPD(2) = c.wind;
    kinetic_step(c.option);
    EXPECT_NEAR(-WQKIN13(2), c.term, 2e-6f * c.term) << "option " << c.option << ", " << c.wind;
  }
}

TEST(WqKinetics, OConnorDobbinsInOneLayer) {
  for (const i32 option : {0, 1}) {
    make_kinetics_box(KinBox{});
    IWQKA(1) = 2;
    KRO(1) = 3.933f;
    WQKAOPT(1) = 1.0f;
    // Both faces of cell 2 get the same flow, so its speed is 0.3 however the faces are combined.
    // The expected rate is 3.933 x 0.5477 / 2.828 = 0.762 per day.
    UVEL(2, 1) = UVEL(3, 1) = 0.3f;
    kinetic_step(option);
    EXPECT_NEAR(-WQKIN13(2), 3.933 * std::sqrt(0.3) / std::pow(2.0, 1.5), 1e-5) << option;
  }
}

TEST(WqKinetics, CarbonDioxideSolubilityAndSaturationAt25Degrees) {
  KinBox b;
  b.temp = 25.0f;
  make_kinetics_box(b);
  kinetic_step(1);
  EXPECT_NEAR(WQKHCO2(2), 1.4656f, 1e-4f);
  EXPECT_NEAR(WQCO2SAT(2), 0.5344f, 1e-4f);
}

TEST(WqKinetics, FirstOrderDecayIsTrapezoidal) {
  // Refractory carbon hydrolysis alone, and the bacteria die-off at 20 degC.
  make_kinetics_box(KinBox{});
  KRC = 0.4f;
  KFCB = 1.2f;
  const i32 i20 = wq_temperature_index(20.0f);
  // The die-off reads its trapezoidal factors from the tables, which the box fills with 1, so they
  // are set here at the entry for 20 degC: 1 - 0.06 = 0.94 and 1 / 1.06. The 1000 bacteria become
  // 886.8; the carbon goes from 3.0 to 2.882.
  WQTTAB15(i20) = 1.0f - KFCB * DTWQHALF;
  WQTTAB14(i20) = 1.0f / (1.0f + KFCB * DTWQHALF);
  WQCONC(2, 1, 4) = 3.0f;
  WQCONC(2, 1, 21) = 1000.0f;
  kinetic_step(1);
  const auto decayed = [](double c, double k) { return c * (1 - k * 0.05) / (1 + k * 0.05); };
  EXPECT_NEAR(WQCONC(2, 1, 4), decayed(3.0, 0.4), 1e-6);
  EXPECT_NEAR(WQCONC(2, 1, 21), decayed(1000.0, 1.2), 1e-3);
  for (const i32 n : {5, 6, 22}) EXPECT_EQ(WQCONC(2, 1, n), 0.0f) << "constituent " << n;
}

TEST(WqKinetics, AmmoniumPreference) {
  struct Case {
    f32 nh4, no3, pref;
  };
  // The third case has neither form of nitrogen, where a share of ammonium in the total would be
  // 0/0; the preference expected is 0.
  for (const Case c : {Case{0.5f, 0.0f, 1.0f}, Case{0.0f, 0.5f, 0.0f}, Case{0.0f, 0.0f, 0.0f}}) {
    make_kinetics_box(KinBox{});
    KHNC = 0.02f;
    WQCONC(2, 1, 14) = c.nh4;
    WQCONC(2, 1, 15) = c.no3;
    kinetic_step(1);
    EXPECT_NEAR(WQKIN12(2), c.pref, 1e-6f) << c.nh4 << " " << c.no3;
  }
}

TEST(WqKinetics, LightFactorIsTheLayerMeanOfTheSteeleCurve) {
  make_kinetics_box(KinBox{});
  RADCURR = 400.0f;
  RADWT0 = 1.0f;
  DOPTC = 0.5f;
  const f32 kess = 0.7f;
  WQLIGHTB(2, 1) = kess;
  kinetic_step(1);
  // The optimum is the light at the depth DOPTC = 0.5 m, 400 x exp(-0.35) = 281.9. The ratio r
  // thus runs from 1.42 at the surface through 1, the peak of the curve, to 0.35 at the bottom.
  const double is = 400.0 * std::exp(-0.7 * 0.5), hgt = 2.0;
  const int n = 4000;
  double sum = 0;
  for (int i = 0; i <= n; ++i) {
    const double z = hgt * i / n;
    const double r = 400.0 * std::exp(-0.7 * z) / is;
    // Simpson's rule with weights 1, 4, 2, ..., 4, 1, which needs an even n. The integral is sum x
    // (hgt / n) / 3, and dividing by hgt for the mean leaves sum / (3n).
    sum += (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2)) * r * std::exp(1 - r);
  }
  EXPECT_NEAR(WQCMPACC17(2, 1), sum / (3.0 * n), 1e-5);
}

TEST(WqKinetics, DepositionalFluxAndDissolvedMetal) {
  KinBox b;
  b.kc = 2;
  b.cells = 2;
  make_kinetics_box(b);
  IWQBEN = 1;
  IWQSRP = 1;
  WSRP(1) = 0.5f;
  TAMSOLANOX = 0.3f;
  TAMSOLDO = 0.1f;
  WQBCMASK(3) = 0.0f;
  for (i32 l = 2; l <= 3; ++l)
    for (i32 k = 1; k <= 2; ++k) {
      WQCONC(l, k, 4) = 1.0f;
      WQCONC(l, k, 19) = k == 1 ? 5.0f : 0.0f;
      WQCONC(l, k, 20) = k == 1 ? 1.0f : 0.1f;
    }
  kinetic_step(1);
  // The bed takes what the bottom layer lost: the velocity times the step's mean.
  EXPECT_FLOAT_EQ(WQDEPFLX4(2), 0.5f * (1.0f + WQCONC(2, 1, 4)) / 2.0f);
  EXPECT_EQ(WQDEPFLX4(3), 0.0f);
  // The partition is made from the concentrations at the end of the step: at an oxygen of 5 the
  // solubility is 0.3 x exp(-0.1 x 5) = 0.182, and the rest of the metal is particulate.
  EXPECT_NEAR(WQCELLK3(2, 1), WQCONC(2, 1, 20) - 0.3f * std::exp(-0.5f), 1e-6f);
  EXPECT_EQ(WQCELLK3(2, 2), 0.0f);  // anoxic: min(0.3, 0.1) dissolved, all of it
}

}  // namespace
}  // namespace kova
