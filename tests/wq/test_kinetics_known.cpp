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

using testing::KinBox;
using testing::kinetic_step;
using testing::make_kinetics_box;

std::vector<f32> conc_copy() { return std::vector<f32>(WQCONC.begin(), WQCONC.end()); }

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

// The column of two layers: the upper zone (1) settles, the bottom zone (2) has no velocity.
void closed_column(bool lit) {
  KinBox b;
  b.kc = 2;
  make_kinetics_box(b);
  for (i32 l = 2; l <= LA; ++l) {
    WQZONEMAP(l, 1) = 2;
    WQZONEMAP(l, 2) = 1;
    for (i32 k = 1; k <= KC; ++k) WQLIGHTB(l, k) = 0.6f;
  }
  for (FArray<f32, 1>* w : {&WSC, &WSD, &WSG, &WSRP, &WSLP}) (*w)(1) = 0.4f;
  for (i32 z = 1; z <= 2; ++z) {
    PMC(z) = 1.8f, PMD(z) = 2.0f, PMG(z) = 2.2f;
    BMRC(z) = 0.05f, BMRD(z) = 0.06f, BMRG(z) = 0.07f;
    PRRC(z) = 0.03f, PRRD(z) = 0.04f, PRRG(z) = 0.02f;
  }
  IWQACT(22) = 0;  // no carbon dioxide limitation
  RADCURR = lit ? 300.0f : 0.0f;
  RADWT0 = 1.0f;
  RADOPTMIN = 40.0f;
  DOPTC = DOPTD = DOPTG = 1.0f;
  KHNC = 0.02f, KHND = 0.03f, KHNG = 0.025f;
  KHPC = 0.002f, KHPD = 0.003f, KHPG = 0.0025f;
  KHS = 0.05f;
  // Carbon: predation to the pools, metabolism to DOC, labile hydrolysis; no oxidation.
  FCRP = 0.35f, FCLP = 0.55f, FCDP = 0.1f;
  FCDC = FCDD = FCDG = 1.0f;
  WQRC1PAR1 = WQRC1PAR2 = WQRC1PAR3 = 0.0f;
  KHRC = KHRD = KHRG = 0.5f;
  KLC = 0.08f;
  KHORDO = 0.5f;
  // Phosphorus at a constant P:C ratio.
  CPPRM1 = 40.0f, CPPRM2 = 10.0f, CPPRM3 = 0.0f;
  FPRC = FPRD = FPRG = 0.1f, FPLC = FPLD = FPLG = 0.2f, FPDC = FPDD = FPDG = 0.3f;
  FPIC = FPID = FPIG = 0.4f;
  FPRP = 0.25f, FPLP = 0.25f, FPDP = 0.2f, FPIP = 0.3f;
  KRP = 0.02f, KLP = 0.05f, KDP = 0.1f;
  // Nitrogen with nitrification.
  ANCC = 0.167f, ANCD = 0.15f, ANCG = 0.16f;
  FNRC = FNRD = FNRG = 0.1f, FNLC = FNLD = FNLG = 0.2f, FNDC = FNDD = FNDG = 0.3f;
  FNIC = FNID = FNIG = 0.4f;
  FNRP = 0.25f, FNLP = 0.25f, FNDP = 0.2f, FNIP = 0.3f;
  KRN = 0.02f, KLN = 0.05f, KDN = 0.1f;
  WQTTAB06.fill(0.07f);
  KHNITDO = 1.0f, KHNITN = 1.0f;
  // Silica.
  FSPD = 0.6f, FSID = 0.4f, FSPP = 0.7f, FSIP = 0.3f;
  SICRATIO = 0.5f;
  WQTTAB16.fill(0.05f);
  const f32 start[23] = {0,    1.0f, 1.2f, 0.8f, 0.5f, 0.4f, 2.0f, 0.05f, 0.04f, 0.03f, 0.06f, 0.1f,
                         0.1f, 0.2f, 0.1f, 0.3f, 0.5f, 0.8f, 0.2f, 8.0f,  0.0f,  0.0f,  0.5f};
  for (i32 n = 1; n <= 22; ++n)
    for (i32 k = 1; k <= KC; ++k) WQCONC(2, k, n) = start[n] * (k == 1 ? 0.7f : 1.3f);
  for (i32 k = 1; k <= KC; ++k) WQCELLK2(2, k) = WQCONC(2, k, 10);
  for (i32 k = 1; k <= KC; ++k) WQCELLK1(2, k) = WQCONC(2, k, 17);
}

struct Totals {
  double n = 0, p = 0, si = 0, c = 0;
};

Totals totals() {
  Totals t;
  for (i32 k = 1; k <= KC; ++k) {
    const double h = static_cast<double>(LAYERFRAC(k)) * HP(2);
    const auto q = [&](i32 n) { return static_cast<double>(WQCONC(2, k, n)); };
    const double alg_n = ANCC * q(1) + ANCD * q(2) + ANCG * q(3);
    const double alg = q(1) + q(2) + q(3);
    t.n += h * (alg_n + q(11) + q(12) + q(13) + q(14) + q(15));
    t.p += h * (static_cast<double>(WQCELL5(2)) * alg + q(7) + q(8) + q(9) + q(10));
    t.si += h * (q(16) + q(17) + SICRATIO * q(2));
    t.c += h * (alg + q(4) + q(5) + q(6));
  }
  return t;
}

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
    if (!lit) {
      EXPECT_NEAR(t1.c / t0.c, 1.0, 1e-5);
    }
    // Something moved: the lower layer gained settled carbon, and the lit algae grew.
    EXPECT_GT(WQCONC(2, 1, 4), 0.5f * 0.7f);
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
        EXPECT_NEAR(WQCELL3(2), option == 1 ? 9.101f : 9.093f, 1.5e-3f);
      }
    }
}

TEST(WqKinetics, IceStopsOxygenReaerationButNotCarbonDioxide) {
  make_kinetics_box(KinBox{});
  ICEOPT = 1;
  ICECELL(2) = 1.0f;
  KRO(1) = 2.0f;
  WQCONC(2, 1, 19) = 4.0f;
  kinetic_step(1);
  EXPECT_EQ(WQCONC(2, 1, 19), 4.0f);
  EXPECT_GT(WQCONC(2, 1, 22), 0.0f);
}

// ---- 4. Formulas.

TEST(WqKinetics, WindTermAndItsCapInOptionOneOnly) {
  struct Case {
    i32 option;
    f32 wind, term;
  };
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
  const double is = 400.0 * std::exp(-0.7 * 0.5), hgt = 2.0;
  const int n = 4000;
  double sum = 0;
  for (int i = 0; i <= n; ++i) {
    const double z = hgt * i / n;
    const double r = 400.0 * std::exp(-0.7 * z) / is;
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
  EXPECT_EQ(WQDEPFLX4(2), 0.5f * WQCONC(2, 1, 4));
  EXPECT_EQ(WQDEPFLX4(3), 0.0f);
  EXPECT_NEAR(WQCELLK3(2, 1), WQCONC(2, 1, 20) - 0.3f * std::exp(-0.5f), 1e-6f);
  EXPECT_EQ(WQCELLK3(2, 2), 0.0f);  // anoxic: min(0.3, 0.1) dissolved, all of it
}

}  // namespace
}  // namespace kova
