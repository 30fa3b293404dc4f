// The one settling cascade of the cohesive classes, the sand, the multi-class bed and the
// toxics: the implicit column against its closed form, the column's mass with what it passed on
// for each way of taking a negative start, counted over the depth with its remainder as the
// transport counts it, the interface fluxes, and cells that do not settle.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sediment/sedstep_fixture.hpp"
#include "transport/settling.hpp"

namespace kova::testing {
namespace {

class SettleColumnTest : public SedStepTest {};

// Three cells of depth 7.3 m in four unequal layers, the depth carrying a remainder below half
// its spacing (2.4e-7 m) as the continuity leaves it.
void make_column() {
  SedStepSetup s;
  s.kc = 4;
  s.h = 7.3f;
  s.dt = 120.0f;
  s.dz = {0.1f, 0.2f, 0.3f, 0.4f};
  make_sed_column(s);
  for (i32 l = 2; l <= LA; ++l) {
    HP(l) = 7.3f;
    HPREM(l) = 1.9e-7 * (l - 1);
  }
}

// Mass per area of layers lowest..KC of cell l as the transport counts it [g/m2].
double column_mass(i32 l, i32 lowest) {
  double m = 0.0;
  for (i32 k = lowest; k <= KC; ++k)
    m += depth_total(l) * f64(LAYERFRAC(k)) * store_total(SED(l, k, 1), SEDREM(l, k, 1));
  return m;
}

// Class 1 of the cohesive fields, viewed once the column's arrays are made.
SettlingColumn sed_column() {
  return {LayerField(SED, 1), RemField(SEDREM, 1), LayerField(SEDFLUXK, 1)};
}

f64 speed(i32 l, i32 k) { return f64(SEDKCLS(l, k - 1, 1)); }

template <NegativeStart kMode>
void settle(i32 lowest) {
  SettlingColumn c = sed_column();
  c.lowest = lowest;
  settle_column<kMode>(c, 2, LA, speed);
}

// One step from uniform layers is the implicit scheme's closed form, layer by layer from the
// surface: c = (c0 + a c_above) / (1 + a), a = ws dt / h, held exactly by value and remainder,
// and what the lowest layer passes on is ws c.
TEST_F(SettleColumnTest, OneStepIsTheImplicitColumnsClosedForm) {
  make_column();
  const i32 l = 2;
  for (i32 k = 1; k <= KC; ++k) {
    SED(l, k, 1) = 40.0f;
    SEDKCLS(l, k - 1, 1) = 2e-4f * k;
  }
  settle<NegativeStart::kLent>(1);
  double above = 0.0;
  for (i32 k = KC; k >= 1; --k) {
    const double h = depth_total(l) * f64(LAYERFRAC(k)), w = speed(l, k);
    const double c = (40.0 * h + above * f64(DTSTEP)) / (h + w * f64(DTSTEP));
    EXPECT_NEAR(store_total(SED(l, k, 1), SEDREM(l, k, 1)), c, 1e-15 * c) << "layer " << k;
    above = w * c;
  }
  EXPECT_NEAR(SETTLEOUT(l, 1), above, 1e-15 * above);
}

// Over 400 steps, with one layer the transport left below 0, by a little or by more than the
// layers below it hold: the layers and what the lowest passed on keep the column's mass to the
// last places, over the depth with its remainder (the depth alone would lose 2.6e-8 of what
// settled out); a start whose deficit is lent from below makes no mass and leaves no value
// below 0, the deficit that the layers below cannot make up passing on to the bed. Each
// interface flux is the change of the mass above it over the step, the bed's (lowest 1) what
// the bottom layer settled onto it.
TEST_F(SettleColumnTest, ColumnAndWhatItPassedOnKeepTheMassForEveryNegativeStart) {
  struct Case {
    const char* what;
    NegativeStart mode;
    i32 lowest;
    double negative;  // the start of layer 3 of cell 3
  };
  const Case cases[] = {
      {"toxic, settles as it is", NegativeStart::kSettles, 2, -0.4},
      {"cohesive, lent", NegativeStart::kLent, 2, -0.4},
      {"cohesive, lent beyond what the layers below hold", NegativeStart::kLent, 2, -60.0},
      {"multi-class bed onto the bed, lent", NegativeStart::kLent, 1, -0.4},
      {"multi-class bed, lent by the bed", NegativeStart::kLent, 1, -60.0},
      {"sand, deficit passed down", NegativeStart::kPassedDown, 2, -0.4},
      {"sand, beyond what the layers below hold", NegativeStart::kPassedDown, 2, -60.0}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    make_column();
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        SED(l, k, 1) = 20.0f + 3.0f * k + l;
        SEDKCLS(l, k - 1, 1) = 3e-5f * (5 - k);
      }
    store_set_signed(SED(3, 3, 1), SEDREM(3, 3, 1), cs.negative);
    std::vector<double> out(LC + 1, 0.0), start(LC + 1);
    for (i32 l = 2; l <= LA; ++l) start[l] = column_mass(l, cs.lowest);
    for (int n = 0; n < 400; ++n) {
      std::vector<double> before(LC + 1);
      std::vector<std::vector<double>> layer(LC + 1, std::vector<double>(KC + 1));
      for (i32 l = 2; l <= LA; ++l)
        for (i32 k = 1; k <= KC; ++k)
          layer[l][k] =
              depth_total(l) * f64(LAYERFRAC(k)) * store_total(SED(l, k, 1), SEDREM(l, k, 1));
      if (cs.mode == NegativeStart::kSettles) settle<NegativeStart::kSettles>(cs.lowest);
      if (cs.mode == NegativeStart::kLent) settle<NegativeStart::kLent>(cs.lowest);
      if (cs.mode == NegativeStart::kPassedDown) settle<NegativeStart::kPassedDown>(cs.lowest);
      for (i32 l = 2; l <= LA; ++l) {
        out[l] += SETTLEOUT(l, 1) * f64(DTSTEP);
        double change = 0.0;  // of the mass above the interface below layer k
        double above = 0.0;   // the largest stored flux above it
        for (i32 k = KC; k >= cs.lowest; --k) {
          change +=
              depth_total(l) * f64(LAYERFRAC(k)) * store_total(SED(l, k, 1), SEDREM(l, k, 1)) -
              layer[l][k];
          const double want = k > 1 ? change / f64(DTSTEP) : -SETTLEOUT(l, 1);
          above = std::max(above, double(std::fabs(SEDFLUXK(l, k, 1))));
          // An interior flux is formed from the stored flux above it: it carries the
          // single-precision rounding of those above it.
          EXPECT_NEAR(SEDFLUXK(l, k - 1, 1), want, 1e-6 * (std::fabs(want) + above) + 1e-12)
              << "cell " << l << " interface " << k - 1 << " step " << n;
          // No layer is left below 0, nor with a deficit in its remainder, but for the
          // rounding of its single-precision flux.
          if (cs.mode != NegativeStart::kSettles) {
            EXPECT_GE(SED(l, k, 1), 0.0f);
            EXPECT_GE(store_total(SED(l, k, 1), SEDREM(l, k, 1)), -1e-5);
          }
        }
      }
    }
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_NEAR(column_mass(l, cs.lowest) + out[l], start[l], 1e-13 * std::fabs(start[l]))
          << "cell " << l;
      if (l != 3 || cs.negative > -1.0) {
        EXPECT_GT(out[l], 0.3 * start[l]);  // much of the column has settled out
      }
    }
  }
}

// A cell that does not settle (a dry one of the cohesive step) keeps its layers, passes nothing
// on and has no interface flux, while its neighbours settle.
TEST_F(SettleColumnTest, ACellThatDoesNotSettleKeepsItsLayers) {
  make_column();
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      SED(l, k, 1) = 15.0f;
      SEDKCLS(l, k - 1, 1) = 1e-4f;
      SEDFLUXK(l, k - 1, 1) = 9.0f;  // left by an earlier step
    }
  settle_column<NegativeStart::kLent>(sed_column(), 2, LA, speed, [](i32 l) { return l != 3; });
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_EQ(SED(3, k, 1), 15.0f);
    EXPECT_EQ(SEDREM(3, k, 1), 0.0);
    if (k >= 2) {
      EXPECT_LT(SED(2, k, 1), 15.0f);  // layer 1 is left to the bed exchange
    }
  }
  for (i32 k = 1; k < KC; ++k) EXPECT_EQ(SEDFLUXK(3, k, 1), 0.0f);
  EXPECT_EQ(SETTLEOUT(3, 1), 0.0);
  EXPECT_GT(SETTLEOUT(2, 1), 0.0);
}

}  // namespace
}  // namespace kova::testing
