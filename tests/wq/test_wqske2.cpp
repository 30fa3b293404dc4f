// Known answers of the water-column kinetics, options 2 to 4, on box fixtures without
// transport: unchanged constituents with zero rates and switched-off constituents, closed
// mass in a settling column, the metal of a settling column, reaeration to saturation, the
// layer-mean light, the limits of the rates, the end-of-step outputs and files, options 3 and
// 4 against option 2, the independence of cell order, and the stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.hpp"
#include "wq/kinetics_fixture.hpp"

namespace kova {
namespace {

using testing::closed_column;
using testing::KinBox;
using testing::kinetic_step;
using testing::KinFolder;
using testing::make_kinetics_box;
using testing::Totals;
using testing::totals;

constexpr i32 kFull[] = {2, 3, 4};

bool same_bits(f32 a, f32 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The option-4 blocks of the fixture: one block over all its cells.
void one_block() {
  WQC4V4 = 1;
  WQC4V5 = static_cast<f32>(LA - 1);
}

double column_total(i32 n, i32 l = 2) {
  double s = 0;
  for (i32 k = 1; k <= KC; ++k) s += static_cast<double>(LAYERFRAC(k)) * HP(l) * WQCONC(l, k, n);
  return s;
}

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// ---- 1. Zero rates, and constituents switched off.

TEST(WqKinetics24, ZeroRatesReturnEveryConstituentBitExact) {
  for (const i32 option : kFull)
    for (const i32 kc : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "option " << option << ", KC " << kc);
      KinBox b;
      b.kc = kc;
      b.cells = 2;
      b.macroalgae = true;
      make_kinetics_box(b);
      one_block();
      WQCELL0.fill(1.0f);
      for (i32 n = 1; n <= NWQCONSTDIM; ++n)
        for (i32 k = 1; k <= KC; ++k)
          for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, n) = 0.37f * n + 0.011f * k + 0.003f * l;
      const std::vector<f32> before(WQCONC.begin(), WQCONC.end());
      for (int step = 0; step < 3; ++step) kinetic_step(option);
      const std::vector<f32> after(WQCONC.begin(), WQCONC.end());
      for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_TRUE(same_bits(before[i], after[i])) << "element " << i;
      // Old + new of every reacted constituent; TAM (no sorption) and CO2 are not reacted.
      for (i32 n = 1; n <= NWQCONSTDIM; ++n)
        for (i32 k = 1; k <= KC; ++k) {
          if (n == MACALGIDX && k > 1) continue;
          const f32 c = WQCONC(2, k, n);
          const f32 expect = (n == 20 || n == 22) ? c : 2.0f * c;
          EXPECT_TRUE(same_bits(WQCONCOLD(2, k, n), expect)) << "constituent " << n << " K " << k;
        }
    }
}

TEST(WqKinetics24, SwitchedOffConstituentKeepsItsValueWhateverItsStartCopyHeld) {
  for (const i32 option : kFull) {
    SCOPED_TRACE(::testing::Message() << "option " << option);
    make_kinetics_box(KinBox{});
    one_block();
    KDC(1) = 0.3f;  // DOC would be respired
    KHORDO = 0.5f;
    KRN = 0.2f;  // RPON would be hydrolysed
    IWQACT(6) = IWQACT(11) = 0;
    WQCONC(2, 1, 6) = 3.0f;
    WQCONC(2, 1, 11) = 0.5f;
    WQCONC(2, 1, 19) = 8.0f;
    WQCONCOLD(2, 1, 6) = 99.0f;  // what an earlier step may have left there
    WQCONCOLD(2, 1, 11) = -7.0f;
    for (int step = 0; step < 5; ++step) kinetic_step(option);
    EXPECT_EQ(WQCONC(2, 1, 6), 3.0f);
    EXPECT_EQ(WQCONC(2, 1, 11), 0.5f);
    EXPECT_EQ(WQCONCOLD(2, 1, 6), 6.0f);
    // The held RPON still feeds DON, as a prescribed concentration would.
    EXPECT_GT(WQCONC(2, 1, 13), 0.0f);
  }
}

// ---- 2. Closed columns.

TEST(WqKinetics24, NitrogenChangesOnlyByDenitrification) {
  for (const i32 option : kFull)
    for (const i32 kc : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "option " << option << ", KC " << kc);
      KinBox b;
      b.kc = kc;
      make_kinetics_box(b);
      one_block();
      KRN = 0.1f, KLN = 0.2f, KDN = 0.3f;
      WQTTAB06.fill(0.15f);
      KHNITDO = KHNITN = 1.0f;
      KDC(1) = 0.4f, KHORDO = 0.5f, AANOX = 0.5f, KHDNN = 0.1f;
      NO3PERDOC = 0.933f;
      const f32 start[] = {0, 0.4f, 0.3f, 0.5f, 0.6f, 0.7f};  // RPON .. NO3
      for (i32 k = 1; k <= KC; ++k) {
        for (i32 n = 11; n <= 15; ++n) WQCONC(2, k, n) = start[n - 10] * (1.0f + 0.2f * k);
        WQCONC(2, k, 6) = 2.0f + k;
        WQCONC(2, k, 19) = 0.8f;  // low oxygen: denitrification
      }
      const auto total_n = [] {
        double s = 0;
        for (i32 k = 1; k <= KC; ++k)
          for (i32 n = 11; n <= 15; ++n) s += static_cast<double>(LAYERFRAC(k)) * WQCONC(2, k, n);
        return s;
      };
      const double n0 = total_n();
      // The denitrification term of each layer, from the rates of that layer alone.
      double loss = 0;
      for (i32 k = KC; k >= 1; --k) {
        const double doc = WQCONC(2, k, 6), no3 = WQCONC(2, k, 15);
        const double r = 0.4 / (0.5 + 0.8) * 0.5 * no3 / (0.1 + no3);  // AANOX x R x NO3 term
        const double docn =
            doc * (1 - 0.05 * (r + 0.4 * 0.8 / 1.3)) / (1 + 0.05 * (r + 0.4 * 0.8 / 1.3));
        loss += static_cast<double>(LAYERFRAC(k)) * 0.933 * r * (doc + docn) * 0.05;
      }
      kinetic_step(option);
      EXPECT_NEAR(total_n() - n0, -loss, 2e-6 * n0);
      EXPECT_LT(total_n(), n0);
    }
}

TEST(WqKinetics24, ClosedColumnKeepsNitrogenPhosphorusSilicaAndCarbon) {
  for (const i32 option : kFull)
    for (const bool lit : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "option " << option << (lit ? ", lit" : ", dark"));
      closed_column(lit);
      one_block();
      KRC = 0.05f;  // refractory carbon hydrolysis feeds DOC here
      kinetic_step(option);
      const Totals t0 = totals();
      for (int step = 0; step < 50; ++step) kinetic_step(option);
      const Totals t1 = totals();
      EXPECT_NEAR(t1.n / t0.n, 1.0, 1e-5);
      EXPECT_NEAR(t1.p / t0.p, 1.0, 1e-5);
      EXPECT_NEAR(t1.si / t0.si, 1.0, 1e-5);
      if (!lit) {
        EXPECT_NEAR(t1.c / t0.c, 1.0, 1e-5);
      }
      double algae = 0;
      for (i32 k = 1; k <= KC; ++k) algae += WQCONC(2, k, 1) + WQCONC(2, k, 2) + WQCONC(2, k, 3);
      if (lit) {
        EXPECT_GT(algae, 3.0 * 2.0);
      } else {
        EXPECT_LT(algae, 3.0 * 2.0);
      }
    }
}

TEST(WqKinetics24, UpperLayerSettlingLossIsTheLowerLayerGain) {
  for (const i32 option : kFull) {
    KinBox b;
    b.kc = 2;
    make_kinetics_box(b);
    one_block();
    WQZONEMAP(2, 1) = 2;  // the bottom layer keeps what it gets
    WSRP(1) = 0.8f, WSC(1) = 0.6f;
    WQCONC(2, 2, 4) = 2.0f;
    WQCONC(2, 2, 1) = 1.0f;
    const f32 h = 1.0f;  // each layer's thickness
    kinetic_step(option);
    for (const i32 n : {1, 4}) {
      const f32 c0 = n == 4 ? 2.0f : 1.0f;
      EXPECT_NEAR((c0 - WQCONC(2, 2, n)) * h, WQCONC(2, 1, n) * h, 1e-6f) << option << " " << n;
      EXPECT_NEAR(
          WQCONC(2, 2, n),
          c0 * (1 - 0.05 * 0.8 * (n == 4 ? 1 : 0.75)) / (1 + 0.05 * 0.8 * (n == 4 ? 1 : 0.75)),
          1e-6)
          << option << " " << n;
    }
  }
}

// ---- 3. Total active metal.

TEST(WqKinetics24, DissolvedMetalDoesNotSettleAndAColumnKeepsItsMetal) {
  for (const i32 option : kFull) {
    SCOPED_TRACE(::testing::Message() << "option " << option);
    KinBox b;
    b.kc = 2;
    make_kinetics_box(b);
    one_block();
    IWQSRP = 1;
    WSS(1) = 0.5f;
    WQCONC(2, 1, 19) = WQCONC(2, 2, 19) = 5.0f;
    // Wholly dissolved: no particulate part, so settling moves nothing.
    for (i32 k = 1; k <= KC; ++k) WQCONC(2, k, 20) = 1.0f;
    TAMSOLANOX = 10.0f;
    for (int step = 0; step < 3; ++step) kinetic_step(option);
    for (i32 k = 1; k <= KC; ++k) EXPECT_NEAR(WQCONC(2, k, 20), 1.0f, 1e-6f) << k;
    // Mostly particulate, the bottom layer not settling out: the column keeps its metal
    // while the upper layer loses.
    WQZONEMAP(2, 1) = 2;
    TAMSOLANOX = 0.3f;
    kinetic_step(option);  // the partition of the new values
    const double m0 = column_total(20);
    for (int step = 0; step < 20; ++step) kinetic_step(option);
    EXPECT_NEAR(column_total(20) / m0, 1.0, 1e-6);
    EXPECT_LT(WQCONC(2, 2, 20), 0.9f);
    EXPECT_GT(WQCONC(2, 2, 20), 0.3f - 1e-6f);  // the dissolved part stays
  }
}

// ---- 4. Reaeration.

TEST(WqKinetics24, ReaerationRelaxesToSaturationAtTheTrapezoidalRate) {
  for (const i32 option : kFull) {
    SCOPED_TRACE(::testing::Message() << "option " << option);
    make_kinetics_box(KinBox{});
    one_block();
    IWQKA(1) = 0;
    KRO(1) = 1.5f;
    WQCONC(2, 1, 19) = 4.0f;
    kinetic_step(option);
    const f32 sat = WQCELL3(2);
    EXPECT_NEAR(sat, 9.093f, 1.5e-3f);
    const double ka = 1.5 / 2.0, h = 0.05;
    EXPECT_NEAR(WQCONC(2, 1, 19), sat + (4.0 - sat) * (1 - ka * h) / (1 + ka * h), 2e-6 * sat);
    WQCONC(2, 1, 19) = sat;
    kinetic_step(option);
    EXPECT_NEAR(WQCONC(2, 1, 19), sat, 2e-6 * sat);
  }
}

TEST(WqKinetics24, ReaerationRateItsMultiplierAndTheUncappedWind) {
  struct Case {
    i32 ka;
    f32 mult, wind, rate;  // rate per m of depth [m/day]
  };
  const auto wt = [](double w) { return 0.728 * std::sqrt(w) + (0.0372 * w - 0.317) * w; };
  const Case cases[] = {{0, 1, 5, 1.5f},  // formula 0 ignores the wind
                        {0, 2, 5, 3.0f},  // the multiplier scales the whole rate
                        {1, 1, 20, static_cast<f32>(1.5 + wt(20))},
                        {1, 2, 1, static_cast<f32>(2 * (1.5 + wt(1)))}};
  for (const i32 option : kFull)
    for (const Case& c : cases) {
      KinBox b;
      b.depth = 1.0f;
      make_kinetics_box(b);
      one_block();
      IWQKA(1) = c.ka;
      KRO(1) = 1.5f;
      WQKAOPT(1) = c.mult;
      WINDSPD(2) = c.wind;
      kinetic_step(option);
      EXPECT_NEAR(-WQKIN13(2), c.rate, 2e-6f * c.rate) << option << " " << c.ka << " " << c.wind;
    }
}

TEST(WqKinetics24, OptionThreeTakesNoOxygenUnderIce) {
  make_kinetics_box(KinBox{});
  ICEOPT = 1;
  ICECELL(2) = 1.0f;
  KRO(1) = 2.0f;
  WQCONC(2, 1, 19) = 4.0f;
  kinetic_step(3);
  EXPECT_EQ(WQKIN13(2), 0.0f);
  EXPECT_EQ(WQKIN20(2), 0.0f);
  EXPECT_EQ(WQCONC(2, 1, 19), 4.0f);
  kinetic_step(2);  // option 2 knows no ice
  EXPECT_GT(WQCONC(2, 1, 19), 4.0f);
}

// ---- 5. Light.

// The state of a lit column of three layers of 1 m with their own extinction.
void lit_column(i32 cells) {
  KinBox b;
  b.kc = 3;
  b.depth = 3.0f;
  b.cells = cells;
  make_kinetics_box(b);
  one_block();
  RADCURR = 400.0f;
  RADWT0 = 1.0f;
  DOPTC = 0.5f;
  FD = 0.6f;
  SOLARCELL.fill(200.0f);
  const f32 ke[] = {0, 1.1f, 0.8f, 0.5f};
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) WQLIGHTB(l, k) = ke[k];
}

TEST(WqKinetics24, LightFactorOfEveryLayerIsTheLayerMeanOfTheSteeleCurve) {
  for (const i32 option : kFull) {
    SCOPED_TRACE(::testing::Message() << "option " << option);
    lit_column(1);
    kinetic_step(option);
    double top = 400.0;
    for (i32 k = KC; k >= 1; --k) {
      const double ke = WQLIGHTB(2, k);
      const double is = 400.0 * std::exp(-ke * 0.5);
      const int n = 4000;
      double sum = 0;
      for (int i = 0; i <= n; ++i) {
        const double x = top * std::exp(-ke * i / n) / (0.6 * is);
        sum += (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2)) * 2.718 * x * std::exp(-x);
      }
      EXPECT_NEAR(WQCMPACC17(2, k), 0.6 * sum / (3.0 * n), 1e-5) << "layer " << k;
      top *= std::exp(-ke);
    }
    EXPECT_NEAR(WQCELL1(2), top, 1e-3);
  }
}

TEST(WqKinetics24, DarkCellAndZeroExtinction) {
  for (const i32 option : kFull) {
    SCOPED_TRACE(::testing::Message() << "option " << option);
    lit_column(2);
    SOLARCELL(2) = 0.0009f;  // below the daylight threshold
    for (i32 k = 1; k <= KC; ++k) WQLIGHTB(3, k) = 0.0f;
    PMC(1) = 2.0f;
    WQCONC(2, 3, 14) = WQCONC(3, 3, 14) = 1.0f;
    WQCELLK2(2, 3) = WQCELLK2(3, 3) = 1.0f;
    kinetic_step(option);
    for (i32 k = 1; k <= KC; ++k) EXPECT_EQ(WQCMPACC17(2, k), 0.0f) << k;
    EXPECT_EQ(WQCELLA4(2), 0.0f);
    EXPECT_EQ(WQCELL1(2), 400.0f);  // passed down unchanged
    // No extinction: the factor is its limit at the top light, finite in every layer.
    const double x = 400.0 / (0.6 * 400.0);
    for (i32 k = 1; k <= KC; ++k)
      EXPECT_NEAR(WQCMPACC17(3, k), 0.6 * 2.718 * x * std::exp(-x), 1e-6) << k;
  }
}

TEST(WqKinetics24, OptionFourShadesTheLightFactors) {
  lit_column(2);
  HEATSHADE(2) = 0.5f;
  HEATSHADE(3) = 0.0f;
  kinetic_step(2);
  const f32 unshaded = WQCMPACC17(2, 3);
  lit_column(2);
  HEATSHADE(2) = 0.5f;
  HEATSHADE(3) = 0.0f;
  kinetic_step(4);
  EXPECT_FLOAT_EQ(WQCMPACC17(2, 3), 0.5f * unshaded);
  EXPECT_EQ(WQCMPACC17(3, 3), 0.0f);
  // With the cell's own solar light, unshaded at the surface; a fully shaded cell is dark.
  lit_column(2);
  ASEROPT4 = true;
  WQSOLARPAR = 0.5f;
  HEATSHADE(2) = 0.5f;
  HEATSHADE(3) = 0.0f;
  kinetic_step(4);
  EXPECT_EQ(RADCURR, 400.0f);
  EXPECT_TRUE(std::isfinite(WQCMPACC17(3, 3)));
  EXPECT_EQ(WQCMPACC17(3, 3), 0.0f);
  EXPECT_GT(WQCMPACC17(2, 3), 0.0f);
}

// ---- 6. Limits of the rates.

TEST(WqKinetics24, AmmoniumPreferencePhosphorusRatioAndAnoxicDenitrification) {
  struct Pref {
    f32 nh4, no3, pref;
  };
  for (const i32 option : kFull) {
    for (const Pref c : {Pref{0.5f, 0.0f, 1.0f}, Pref{0.0f, 0.5f, 0.0f}, Pref{0.0f, 0.0f, 0.0f}}) {
      make_kinetics_box(KinBox{});
      one_block();
      KHNC = 0.02f;
      WQCONC(2, 1, 14) = c.nh4;
      WQCONC(2, 1, 15) = c.no3;
      kinetic_step(option);
      EXPECT_NEAR(WQKIN12(2), c.pref, 1e-6f) << option << " " << c.nh4 << " " << c.no3;
    }
    make_kinetics_box(KinBox{});
    one_block();
    CPPRM1 = 40.0f, CPPRM2 = 10.0f, CPPRM3 = 2.0f;
    KDC(1) = 0.3f, KHORDO = 0.5f, AANOX = 0.5f, KHDNN = 0.1f;
    WQTTAB06.fill(0.2f);
    WQTTABZ2.fill(0.4f);
    KHCOD(1) = 1.0f;
    WQCONC(2, 1, 15) = 0.4f;
    WQCONC(2, 1, 19) = -1.0f;  // negative oxygen acts as 0
    kinetic_step(option);
    EXPECT_FLOAT_EQ(WQCELL5(2), 1.0f / 50.0f);
    EXPECT_EQ(WQKIN25(2), 0.0f);
    EXPECT_EQ(WQKIN15(2), 0.0f);
    EXPECT_EQ(WQKIN14(2), 0.0f);
    EXPECT_NEAR(WQCELL4(2), 0.5 * 0.3 / 0.5 * 0.4 / 0.5, 1e-6) << option;
  }
}

// ---- 7. End of the step.

TEST(WqKinetics24, ChlorophyllAndDepositionalFluxes) {
  for (const i32 option : kFull)
    for (const i32 srp : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "option " << option << ", IWQSRP " << srp);
      KinBox b;
      b.kc = 2;
      b.cells = 2;
      b.macroalgae = true;
      make_kinetics_box(b);
      one_block();
      WQCELL0.fill(1.0f);
      IWQBEN = 1;
      IWQSRP = srp;
      CCHLC = 0.02f, CCHLD = 0.03f, CCHLG = 0.04f;
      WSC(1) = 0.1f, WSD(1) = 0.2f, WSG(1) = 0.3f, WSRP(1) = 0.4f, WSLP(1) = 0.5f, WSS(1) = 0.6f;
      WQSETLSCAL = 0.05f;
      SEDCLSP4(1) = 0.7f / 86400.0f;  // m/s: 0.7 m/day
      KPO4P = 2.0f;
      TAMSOLANOX = 0.1f;
      WQBCMASK(3) = 0.0f;
      for (i32 l = 2; l <= LA; ++l)
        for (i32 k = 1; k <= KC; ++k) {
          for (i32 n = 1; n <= NWQCONSTDIM; ++n) WQCONC(l, k, n) = 0.1f * n;
          WQLIGHT(l, k) = 1.5f;
        }
      // The sorbed share of phosphate over the step: that of the partition the step starts
      // from.
      WQCELLK3(2, 1) = 0.4f;
      const f32 s = srp == 1 ? 2.0f * 0.4f : 2.0f * 1.5f;
      const f64 share = s / (1.0f + s);
      kinetic_step(option);
      for (i32 k = 1; k <= KC; ++k)
        EXPECT_FLOAT_EQ(LIGHTEXT(2, k), WQCONC(2, k, 1) * 0.02f + WQCONC(2, k, 2) * 0.03f +
                                            WQCONC(2, k, 3) * 0.04f);
      // The bed takes what the bottom layer lost: each velocity times the step's mean.
      const f64 ws = srp == 1 ? 0.6f : 86400.0f * (0.7f / 86400.0f);
      const auto mean = [](i32 l, i32 n) {
        return (f64(0.1f * f32(n)) + f64(WQCONC(l, 1, n))) / 2.0;
      };
      EXPECT_FLOAT_EQ(WQDEPFLX5(2), f32(0.5 * mean(2, 8) + ws * share * mean(2, 10)));
      EXPECT_FLOAT_EQ(WQDEPFLX10(2), f32(0.1 * mean(2, 1)));
      // The boundary cell: no flux but the macroalgae part.
      for (const f32 f : {WQDEPFLX1(3), WQDEPFLX2(3), WQDEPFLX5(3), WQDEPFLX10(3)})
        EXPECT_EQ(f, 0.0f);
      EXPECT_FLOAT_EQ(WQDEPFLX8(3), f32(0.05 * mean(3, MACALGIDX)));
    }
}

// ---- Options against option 2, and the order of the cells.

void random_basin(i32 kc, i32 cells) {
  KinBox b;
  b.kc = kc;
  b.cells = cells;
  b.macroalgae = true;
  make_kinetics_box(b);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.2f, 1.0f);
  for (i32 n = 1; n <= NWQCONSTDIM; ++n)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, n) = u(rng);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      WQLIGHTB(l, k) = u(rng);
      TEM(l, k) = 10.0f + 10.0f * u(rng);
      WQCELLK2(l, k) = 0.1f * u(rng);
    }
  for (i32 l = 2; l <= LA; ++l) {
    SOLARCELL(l) = 100.0f * u(rng);
    WINDSPD(l) = 5.0f * u(rng);
  }
  WQCELL0.fill(1.0f);
  RADCURR = 250.0f;
  RADWT0 = 1.0f;
  RADOPTMIN = 50.0f;
  DOPTC = DOPTD = DOPTG = 1.0f;
  FD = 0.5f;
  for (i32 z = 1; z <= 2; ++z) {
    PMC(z) = PMD(z) = PMG(z) = PMM(z) = 1.5f;
    WQKPAR1(z) = WQKPAR2(z) = WQKPAR3(z) = WQKPAR4(z) = 0.05f;
    WSC(z) = WSD(z) = WSRP(z) = WSLP(z) = WSS(z) = 0.5f;
    KDC(z) = 0.1f;
    KRO(z) = 2.0f;
    IWQKA(z) = 1;
  }
  KHNC = KHND = KHNG = KHNM = 0.02f;
  KHPC = KHPD = KHPG = KHPM = 0.002f;
  KHORDO = 0.5f;
  AANOX = 0.5f;
  KRC = KLC = 0.05f;
  IWQSRP = 1;
  TAMSOLANOX = 0.3f;
  WQTTAB06.fill(0.1f);
  WQCELLP8.fill(10.0f);
}

std::vector<f32> state_after(i32 option, int steps) {
  for (int s = 0; s < steps; ++s) kinetic_step(option);
  std::vector<f32> v(WQCONC.begin(), WQCONC.end());
  v.insert(v.end(), WQCONCOLD.begin(), WQCONCOLD.end());
  v.insert(v.end(), WQCMPACC17.begin(), WQCMPACC17.end());
  v.insert(v.end(), DOTRANSACC2.begin(), DOTRANSACC2.end());
  return v;
}

TEST(WqKinetics24, OptionFourOverItsBlocksEqualsOptionTwoBitForBit) {
  random_basin(3, 12);
  const std::vector<f32> two = state_after(2, 3);
  random_basin(3, 12);
  WQC4V4 = 3;
  WQC4V5 = 4;
  const std::vector<f32> four = state_after(4, 3);
  EXPECT_TRUE(two == four);
}

TEST(WqKinetics24, OptionThreeEqualsOptionTwoWithoutIce) {
  random_basin(2, 5);
  const std::vector<f32> two = state_after(2, 3);
  random_basin(2, 5);
  const std::vector<f32> three = state_after(3, 3);
  EXPECT_TRUE(two == three);
}

TEST(WqKinetics24, SwappedCellsGiveSwappedResultsAndLeaveTheDailyRadiation) {
  for (const i32 option : kFull) {
    SCOPED_TRACE(::testing::Message() << "option " << option);
    const auto run = [&](bool swap) {
      random_basin(2, 2);
      one_block();
      ASEROPT4 = true;
      WQSOLARPAR = 0.45f;
      IWQSOLAR = 2;
      SOLARCELL(2) = 300.0f;
      SOLARCELL(3) = 0.0f;  // a cell in the dark: the night test takes its own light
      if (swap) {
        std::swap(SOLARCELL(2), SOLARCELL(3));
        for (i32 k = 1; k <= KC; ++k) {
          std::swap(TEM(2, k), TEM(3, k));
          std::swap(WQLIGHTB(2, k), WQLIGHTB(3, k));
          std::swap(WQCELLK2(2, k), WQCELLK2(3, k));
          for (i32 n = 1; n <= NWQCONSTDIM; ++n) std::swap(WQCONC(2, k, n), WQCONC(3, k, n));
        }
        std::swap(WINDSPD(2), WINDSPD(3));
      }
      RADCURR = 0.0005f;  // the daily radiation says night
      kinetic_step(option);
      EXPECT_EQ(RADCURR, 0.0005f);
      std::vector<f32> a, c;
      for (i32 k = 1; k <= KC; ++k)
        for (i32 n = 1; n <= NWQCONSTDIM; ++n) {
          a.push_back(WQCONC(2, k, n));
          c.push_back(WQCONC(3, k, n));
        }
      return std::pair{a, c};
    };
    const auto straight = run(false);
    const auto swapped = run(true);
    EXPECT_TRUE(straight.first == swapped.second);
    EXPECT_TRUE(straight.second == swapped.first);
    // The lit cell grew by its own light although the daily radiation is night.
    EXPECT_GT(WQCELLA4(3) + WQCELLA3(3) + WQCELLA2(3), 0.0f);
  }
}

// ---- Diagnostic files.

// The DO of layer k in cell l, and a file-friendly box of kc layers and two cells.
void file_box(i32 kc) {
  KinBox b;
  b.kc = kc;
  b.cells = 2;
  make_kinetics_box(b);
  one_block();
  NSTEPSPERIOD = 2;  // a period of one kinetic step per unit of WQC4V6, WQC4V7
  KETSS = 0.1f;
  EXTBASE(1) = 0.25f;
  EXTBASE(2) = 0.5f;
  KECHL = 0.02f;
  CCHLC = 0.05f;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      WQCONC(l, k, 19) = 7.9f + 0.1f * k + (l == 3 ? 1.0f : 0.0f);
      WQCONC(l, k, 1) = 2.0f;
      WQLIGHT(l, k) = 3.0f;
      WQZONEMAP(l, k) = k == KC ? 2 : 1;  // the surface layer has its own background
      WQWORK1(l, k) = 1.0e6f;
      WQWORK2(l, k) = -1.0e6f;
    }
}

// The records of cells 2 and 3 from their fields, twelve to a line.
std::string records(const std::vector<std::string>& cell2, const std::vector<std::string>& cell3) {
  std::string s;
  for (const auto* c : {&cell2, &cell3}) {
    s += c == &cell3 && &cell3 != &cell2 ? "    3    2" : "    2    2";
    for (std::size_t i = 0; i < c->size(); ++i) {
      const std::string& v = (*c)[i];
      if (i > 0 && i % 12 == 0) {
        s += "\n          ";
        // After the blanks of a continuation line a value keeps its own E7.2 form.
        if (v.size() == 7 && v.ends_with("0E0")) {
          s += std::string(".") + v[1] + v[3] + "E+01";
          continue;
        }
      }
      s += v;
    }
    s += "\n";
  }
  return s;
}

TEST(WqKinetics24, DiurnalOxygenAndLightFilesOfTwoAndEightLayers) {
  for (const i32 kc : {2, 8}) {
    SCOPED_TRACE(::testing::Message() << "KC " << kc);
    KinFolder folder;
    file_box(kc);
    WQC4V6 = 1;
    WQC4V7 = 1;
    kinetic_step(2);
    const std::string head = "         100 .1000E+00\n";
    // Oxygen: minima equal maxima with a period of one step.
    std::vector<std::string> d2, d3;
    for (int twice = 0; twice < 2; ++twice)
      for (i32 k = 1; k <= kc; ++k) {
        char b2[16], b3[16];
        // E7.2 after a number keeps a blank: ".80E+01" goes to the short form " 8.00E0".
        std::snprintf(b2, sizeof b2, " %d.%d0E0", (79 + k) / 10, (79 + k) % 10);
        std::snprintf(b3, sizeof b3, " %d.%d0E0", (89 + k) / 10, (89 + k) % 10);
        d2.push_back(b2);
        d3.push_back(b3);
      }
    EXPECT_EQ(read_text(out_path("DIURNDO.OUT")), head + records(d2, d3));
    // Light: 0.1 x 3 + the layer's background, then the chlorophyll 0.05 x 2 x 0.02 on top.
    std::vector<std::string> e;
    for (i32 k = 1; k <= kc; ++k) e.push_back(k == kc ? "      0.8000" : "      0.5500");
    for (i32 k = 1; k <= kc; ++k) e.push_back(k == kc ? "      0.8020" : "      0.5520");
    const std::vector<std::string> e3 = e;
    EXPECT_EQ(read_text(out_path("LIGHT.OUT")), head + records(e, e3));
    EXPECT_EQ(WQWORK1(2, 1), 1.0e6f);  // a new period starts
  }
}

TEST(WqKinetics24, DiurnalPeriodCollectsTheRangeOfItsSteps) {
  KinFolder folder;
  file_box(1);
  WQC4V6 = 2;  // two kinetic steps
  kinetic_step(2);
  EXPECT_FALSE(std::filesystem::exists(out_path("DIURNDO.OUT")));
  EXPECT_EQ(WQDIURNCNT, 1);
  WQCONC(2, 1, 19) = 6.5f;
  WQCONC(3, 1, 19) = 9.5f;
  kinetic_step(2);
  EXPECT_EQ(WQDIURNCNT, 0);
  EXPECT_EQ(read_text(out_path("DIURNDO.OUT")),
            "         100 .1000E+00\n    2    2 6.50E0 8.00E0\n    3    2 9.00E0 9.50E0\n");
}

// ---- Reports and stops.

void dying(void (*f)()) {
  KinFolder folder;
  kova_out().create();
  kovalog().create();
  std::fflush(stdout);
  ::dup2(2, 1);
  f();
}

TEST(WqKinetics24, OutOfTableTemperatureGoesToTheErrorLogInOptionTwoOnly) {
  for (const i32 option : kFull) {
    KinFolder folder;
    KinBox b;
    b.cells = 2;
    b.temp = 60.0f;
    make_kinetics_box(b);
    one_block();
    CELLWET(3) = false;  // dry cells are not reported
    kinetic_step(option);
    const bool log = std::filesystem::exists(out_path("ERROR.LOG"));
    EXPECT_EQ(log, option == 2) << option;
    if (option == 2) {
      EXPECT_EQ(read_text(out_path("ERROR.LOG")),
                "\nERROR: TIME, L, I, J, K, TWQ(L) = .10000E+00   2   2   2   1 .6000E+02\n");
    }
  }
}

TEST(WqKinetics24Stops, TemperatureThatIsNotFinite) {
  EXPECT_EXIT(dying(+[] {
                make_kinetics_box(KinBox{});
                TEM(2, 1) = std::nanf("");
                kinetic_step(2);
              }),
              ::testing::ExitedWithCode(1),
              "TEMPERATURE OF I, J, K =    2    2    1 IS NOT FINITE AT STEP N =       100");
}

TEST(WqKinetics24Stops, HalfStepGrowthOfOneOrMore) {
  EXPECT_EXIT(
      dying(+[] {
        make_kinetics_box(KinBox{});
        SOLARCELL.fill(300.0f);
        RADCURR = 300.0f;
        RADWT0 = 1.0f;
        RADOPTMIN = 300.0f;
        FD = 1.0f;
        PMD(1) = 60.0f;
        WQCONC(2, 1, 14) = WQCELLK2(2, 1) = WQCELLK1(2, 1) = 100.0f;
        kinetic_step(3);
      }),
      ::testing::ExitedWithCode(1),
      "NET GROWTH RATE OF DIATOMS TIMES HALF THE KINETIC STEP IS D = .*AT I, J, K =    2    2    "
      "1 IN STEP N =       100; 1/\\(1 - D\\) IS THEN.*SHORTER KINETIC STEP DTWQ");
  EXPECT_EXIT(dying(+[] {
                KinBox b;
                b.macroalgae = true;
                make_kinetics_box(b);
                WQC4V4 = 1;
                WQC4V5 = 1;
                WQCELL0.fill(1.0f);
                WQKPAR1(1) = -30.0f;
                kinetic_step(4);
              }),
              ::testing::ExitedWithCode(1), "RATE OF MACROALGAE TIMES HALF");
}

// A field gone to overflow upstream of the kinetics (an unstable transport) reaches them as a
// value that is not a number: the stop says so, in place of a growth rate of 1 or more.
TEST(WqKinetics24Stops, HalfStepGrowthThatIsNotANumber) {
  EXPECT_EXIT(dying(+[] {
                make_kinetics_box(KinBox{});
                WQCONC(2, 1, 14) = std::nanf("");
                kinetic_step(2);
              }),
              ::testing::ExitedWithCode(1),
              "NET GROWTH RATE OF CYANOBACTERIA TIMES HALF THE KINETIC STEP, D, IS NOT A NUMBER AT "
              "I, J, K =    2    2    1 IN STEP N =       100: THE STATE OF THE CELL IS NOT A "
              "NUMBER");
}

}  // namespace
}  // namespace kova
