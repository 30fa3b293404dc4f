// The bed toxic step keeps each value with its remainder: the bottom water over a bed through
// whose surface nothing passes keeps its value and remainder bit for bit, whether the bed holds
// toxic or not; a column whose bed holds far more than a step exchanges keeps its toxic, counted
// with the remainders and over the depth with its remainder, to double-precision rounding over
// many steps, and TOXBEDFLX is the water's gain.
#include <cmath>
#include <vector>

#include "common/exact_store.hpp"
#include "toxics/tox_fixture.hpp"

namespace kova::testing {
namespace {

class CaltoxbExact : public ToxTest {};

// The water layer's thickness as the transport counts its mass [m].
double water_layer(i32 l) { return (double(HP(l)) + HPREM(l)) * double(LAYERFRAC(1)); }

// The column's toxic with every remainder [mg/m2].
double column_total(i32 l) {
  double m = water_layer(l) * store_total(TOX(l, 1, 1), TOXREM(l, 1, 1));
  for (i32 k = 1; k <= KBT(l); ++k) m += store_total(TOXB(l, k, 1), TOXBREM(l, k, 1));
  return m;
}

// Cells of many depths and concentrations, each with remainders, over a bed that takes no
// toxic: no partition (the toxic does not sorb), no exchange coefficient, no pore-water flow;
// an empty bed, a bed holding toxic, a column without toxic and a dry cell.
TEST_F(CaltoxbExact, WaterOverABedThatExchangesNothingKeepsItsValueAndRemainder) {
  for (const float bed : {0.0f, 50.0f}) {
    ToxSetup s;
    s.ni = 8;
    s.nj = 4;
    s.kc = 3;
    s.kb = 2;
    s.nsed = 0;
    s.dt = 30.0f;
    make_tox_column(s);
    for (i32 l = 2; l <= LA; ++l) {
      HP(l) = 0.37f + 0.731f * static_cast<f32>(l);
      HPREM(l) = 1e-8 * static_cast<f64>(l % 5) - 2e-8;
      TOX(l, 1, 1) = 0.1f + 0.0173f * static_cast<f32>(l * l);
      TOXREM(l, 1, 1) = 3e-10 * static_cast<f64>(l % 3) - 3e-10;
      for (i32 k = 1; k <= KB; ++k) TOXB(l, k, 1) = bed * static_cast<f32>(k);
    }
    // A column without any toxic stays without.
    TOX(3, 1, 1) = 0.0f;
    TOXREM(3, 1, 1) = 0.0;
    CELLWET(LA) = false;
    std::vector<f32> value(LA + 1);
    std::vector<f64> rem(LA + 1);
    for (i32 l = 2; l <= LA; ++l) {
      value[l] = TOX(l, 1, 1);
      rem[l] = TOXREM(l, 1, 1);
    }
    for (int n = 0; n < 20; ++n) CALTOXB();
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_EQ(TOX(l, 1, 1), value[l]) << "bed " << bed << ", cell " << l;
      EXPECT_EQ(TOXREM(l, 1, 1), rem[l]) << "bed " << bed << ", cell " << l;
      EXPECT_EQ(TOXBEDFLX(l, 1), 0.0f) << l;
      for (i32 k = 1; k <= KB; ++k) EXPECT_EQ(TOXB(l, k, 1), bed * static_cast<f32>(k)) << l;
    }
  }
}

// A bed of 2e5 mg/m2 a layer under water of 1 mg/m3, exchanging by diffusion and pore-water
// flow between the layers, a depth with a remainder: 500 steps keep the column's toxic to 1e-13
// of it, while single-precision values alone hold it only to their spacing (about 1e-8 of it),
// and the flux is the water's gain.
TEST_F(CaltoxbExact, ColumnKeepsItsToxicWithTheRemaindersOverManySteps) {
  ToxSetup s;
  s.ni = 3;
  s.nj = 2;
  s.kb = 3;
  s.hb = 0.05f;
  s.h = 3.3f;
  s.dt = 60.0f;
  make_tox_column(s);
  TOXBPAR3(1) = 3e-9f;
  TOXBPAR2(1) = 2e-7f;
  TOXCARDC(1) = 1e-8f;
  TOXBPAR1(1) = 0.08f;
  TOXKPBED(1, 1) = 1.0f;  // all but 2e-5 of the bed's toxic sorbed
  CELLWET(LIJ(3, 2)) = false;
  double start[12];
  for (i32 l = 2; l <= LA; ++l) {
    HPREM(l) = 3.7e-8;
    TOX(l, 1, 1) = 1.0f;
    for (i32 k = 1; k <= KB; ++k) {
      SEDB(l, k, 1) = 1000.0f * static_cast<f32>(k);
      TOXB(l, k, 1) = 2e5f + 1234.5f * static_cast<f32>(l + k);
    }
    // Pore water up through the faces inside the bed, none through its base.
    for (i32 k = 1; k <= KB; ++k) BEDLAYE(l, k) = (l % 2 == 0 ? 1.0f : -1.0f) * 3e-8f;
    BEDLAYE(l, 0) = 0.0f;
    start[l] = column_total(l);
  }
  for (int n = 0; n < 500; ++n) {
    double water0[12];
    for (i32 l = 2; l <= LA; ++l)
      water0[l] = water_layer(l) * store_total(TOX(l, 1, 1), TOXREM(l, 1, 1));
    CALTOXB();
    for (i32 l = 2; l <= LA; ++l) {
      const double gain = water_layer(l) * store_total(TOX(l, 1, 1), TOXREM(l, 1, 1)) - water0[l];
      ASSERT_NEAR(double(TOXBEDFLX(l, 1)) * 60.0, gain, 1e-6 * std::fabs(gain) + 1e-12)
          << "step " << n << ", cell " << l;
    }
  }
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_NEAR(column_total(l), start[l], 1e-13 * start[l]) << l;
    if (CELLWET(l)) {
      EXPECT_GT(TOX(l, 1, 1), 1.0f) << "the bed gave the water toxic, cell " << l;
    }
  }
}

}  // namespace
}  // namespace kova::testing
