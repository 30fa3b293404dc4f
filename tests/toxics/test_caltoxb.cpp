// The bed toxic step: the column keeps its mass and TOXBEDFLX is the bottom water's gain,
// diffusion levels the mobile concentration, the two-row system against its exact answer for
// both kinds of exchange coefficient, dry cells, the mixed depth's edge, the groundwater gain
// taken back, the particle-mixing mark, and rows without pore water or mobile toxic.
#include <cmath>

#include "toxics/tox_fixture.hpp"

namespace kova::testing {
namespace {

class CaltoxbTest : public ToxTest {};

// Mobile concentration of bed layer k [mg/m3] and of the bottom water layer.
double bed_mobile(i32 l, i32 k) {
  return (1.0 - TOXBFPART(l, k, 1)) * TOXB(l, k, 1) / (double(PORBED(l, k)) * HBED(l, k));
}
double water_mobile(i32 l) { return (1.0 - TOXWFPART(l, 1, 1)) * TOX(l, 1, 1); }

// 3 x 3 cells, KC 2, three bed layers of 0.02 m with a sorbing class, some pore-water flow.
void busy_bed(int kbt_centre) {
  ToxSetup s;
  s.ni = s.nj = 3;
  s.kc = 2;
  s.kb = 3;
  s.hb = 0.02f;
  s.dt = 100.0f;
  make_tox_column(s);
  TOXBPAR3(1) = 2e-8f;
  TOXBPAR2(1) = 1e-6f;
  TOXCARDC(1) = 1e-7f;
  TOXBPAR1(1) = 0.03f;
  TOXKPBED(1, 1) = 1e-4f;
  for (i32 l = 2; l <= LA; ++l) {
    for (i32 k = 1; k <= KB; ++k) {
      SEDB(l, k, 1) = 300.0f * static_cast<f32>(k);
      TOXB(l, k, 1) = 10.0f * static_cast<f32>(l + 2 * k);
    }
    for (i32 k = 0; k <= KB; ++k) BEDLAYE(l, k) = (l % 2 == 0 ? 1.0f : -1.0f) * 2e-7f;
    TOX(l, 1, 1) = 3.0f;
    TOXWFPART(l, 1, 1) = 0.2f;
    CQSADD(l, 5) = 1.0f;
  }
  KBT(LIJ(2, 2)) = kbt_centre;
  CELLWET(LIJ(3, 3)) = false;
}

TEST_F(CaltoxbTest, ColumnKeepsItsMassAndTheFluxIsTheWaterGain) {
  for (const int kbt : {1, 3}) {
    busy_bed(kbt);
    double m0[12], w0[12];
    for (i32 l = 2; l <= LA; ++l) {
      m0[l] = 0.0;
      for (i32 k = 1; k <= KBT(l); ++k) m0[l] += TOXB(l, k, 1);
      w0[l] = double(LAYERFRAC(1)) * HP(l) * TOX(l, 1, 1);
      m0[l] += w0[l];
    }
    CALTOXB();
    for (i32 l = 2; l <= LA; ++l) {
      double m = double(LAYERFRAC(1)) * HP(l) * TOX(l, 1, 1);
      for (i32 k = 1; k <= KBT(l); ++k) m += TOXB(l, k, 1);
      EXPECT_NEAR(m, m0[l], 1e-5 * m0[l]) << "kbt " << kbt << " l " << l;
      const double gain = double(LAYERFRAC(1)) * HP(l) * TOX(l, 1, 1) - w0[l];
      EXPECT_NEAR(double(TOXBEDFLX(l, 1)) * DTSTEP, gain, 1e-5 * m0[l]) << l;
      for (i32 k = KBT(l) + 1; k <= KB; ++k)
        EXPECT_EQ(TOXB(l, k, 1), 10.0f * static_cast<f32>(l + 2 * k)) << "above the top";
    }
  }
}

// No flow, pore-water diffusion and a water-bed exchange: every row tends to one mobile
// concentration.
TEST_F(CaltoxbTest, DiffusionLevelsTheMobileConcentration) {
  ToxSetup s;
  s.nj = 1;
  s.kb = 3;
  s.hb = 0.01f;
  s.h = 0.1f;
  s.dt = 100.0f;
  make_tox_column(s);
  TOXBPAR3(1) = 1e-6f;
  TOXBPAR2(1) = 1e-6f;
  TOXKPBED(1, 1) = 1e-4f;
  SEDB(2, 1, 1) = 50.0f;
  SEDB(2, 3, 1) = 200.0f;
  TOXB(2, 1, 1) = 5.0f;
  TOX(2, 1, 1) = 100.0f;
  for (int i = 0; i < 300; ++i) CALTOXB();
  const double cw = water_mobile(2);
  for (i32 k = 1; k <= 3; ++k) EXPECT_NEAR(bed_mobile(2, k) / cw, 1.0, 1e-4) << k;
}

// One active layer and the water: the 2 x 2 system of the implicit step, for the exchange as
// a diffusion coefficient over half the layer and as a transfer velocity, and a dry cell.
TEST_F(CaltoxbTest, TwoRowSystemMatchesItsExactSolution) {
  struct Case {
    i32 c44i;
    bool wet;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{0, false}}) {
    ToxSetup s;
    s.nj = 1;
    s.hb = 0.04f;
    s.h = 0.5f;
    s.dt = 50.0f;
    make_tox_column(s);
    TOXC44I(1) = c.c44i;
    TOXBPAR2(1) = 2e-6f;
    CELLWET(2) = c.wet;
    TOXB(2, 1, 1) = 8.0f;
    TOX(2, 1, 1) = 1.0f;
    const double r = 1.0 / 50.0, phi = 0.5, h = 0.04, hw = 0.5;
    const double e = c.wet ? (c.c44i == 1 ? 1.0 : 2.0 / h) * 2e-6 * phi : 0.0;
    const double s1 = r * h * phi, sw = r * hw;
    const double d1 = r * 8.0, d2 = r * hw * 1.0;
    const double det = (s1 + e) * (sw + e) - e * e;
    const double x2 = ((s1 + e) * d2 + e * d1) / det;
    CALTOXB();
    EXPECT_NEAR(TOX(2, 1, 1), x2, 1e-6 * x2) << c.c44i << c.wet;
    EXPECT_NEAR(TOXBEDFLX(2, 1), (hw * x2 - hw) * r, 1e-6) << c.c44i << c.wet;
  }
}

// The mixing reaches the faces above the mixed depth, not the one at it, and a negative card
// value (the particle-mixing mark) mixes by its size.
TEST_F(CaltoxbTest, MixedDepthEdgeAndTheParticleMixingMark) {
  for (const f32 dm : {1e-7f, -1e-7f}) {
    ToxSetup s;
    s.nj = 1;
    s.kb = 3;
    s.hb = 0.1f;
    make_tox_column(s);
    TOXCARDC(1) = dm;
    TOXBPAR1(1) = 0.1f;  // exactly at the face between layers 2 and 3
    CALTOXB();
    EXPECT_EQ(BMIXCOEF(2, 2), 0.0f);
    EXPECT_EQ(BMIXCOEF(2, 1), 0.0f);
    TOXBPAR1(1) = 0.15f;
    CALTOXB();
    EXPECT_NEAR(BMIXCOEF(2, 2), 1e-7f, 1e-12f) << dm;  // D_m over a mobile fraction of 1
    EXPECT_EQ(BMIXCOEF(2, 1), 0.0f);
  }
}

// Groundwater brings toxic into an empty column; the step takes the whole gain back.
TEST_F(CaltoxbTest, GroundwaterGainIsRemoved) {
  ToxSetup s;
  s.nj = 1;
  s.kb = 2;
  s.dt = 100.0f;
  make_tox_column(s);
  TOXBPAR3(1) = 1e-8f;
  TOXBPAR2(1) = 1e-6f;
  for (i32 k = 0; k <= 2; ++k) BEDLAYE(2, k) = 1e-6f;
  CQSADD(2, 5) = 50.0f;
  CALTOXB();
  EXPECT_NEAR(TOXB(2, 1, 1) + TOXB(2, 2, 1), 0.0f, 1e-6f);
  EXPECT_NEAR(TOX(2, 1, 1), 0.0f, 1e-6f);
  EXPECT_NEAR(TOXBEDFLX(2, 1), 0.0f, 1e-8f);
}

// A layer without thickness and a layer all sorbed stay out of the solve and keep their
// mass; a bottom water all particulate exchanges nothing. No NaN anywhere.
TEST_F(CaltoxbTest, RowsWithoutPoreWaterOrMobileToxicKeepTheirMass) {
  ToxSetup s;
  s.nj = 2;
  s.kb = 3;
  s.dt = 100.0f;
  make_tox_column(s);
  TOXBPAR3(1) = 1e-7f;
  TOXBPAR2(1) = 1e-6f;
  for (i32 l = 2; l <= 3; ++l)
    for (i32 k = 1; k <= 3; ++k) TOXB(l, k, 1) = 20.0f * static_cast<f32>(k);
  HBED(2, 2) = 0.0f;  // no thickness in the middle
  TOXWFPART(3, 1, 1) = 1.0f;
  TOX(3, 1, 1) = 4.0f;
  PORBED(3, 3) = 0.0f;  // no pore water at the top
  CALTOXB();
  EXPECT_NEAR(TOXB(2, 2, 1), 40.0f, 1e-4f);
  EXPECT_TRUE(std::isfinite(TOXB(2, 1, 1)) && std::isfinite(TOXB(2, 3, 1)));
  EXPECT_NEAR(TOXB(2, 1, 1), 20.0f, 1e-4f);  // cut off from the layers above
  EXPECT_NEAR(TOXB(2, 3, 1) + 2.0f * TOX(2, 1, 1), 60.0f, 1e-4f);
  EXPECT_GT(TOX(2, 1, 1), 0.0f);
  EXPECT_NEAR(TOX(3, 1, 1), 4.0f, 1e-5f);
  EXPECT_NEAR(TOXB(3, 3, 1), 60.0f, 1e-4f);
  EXPECT_NEAR(TOXBEDFLX(3, 1), 0.0f, 1e-6f);
  EXPECT_NEAR(TOXB(3, 1, 1) + TOXB(3, 2, 1), 60.0f, 1e-4f);
  EXPECT_GT(TOXB(3, 1, 1), 20.0f);  // layers 1 and 2 still exchange
}

}  // namespace
}  // namespace kova::testing
