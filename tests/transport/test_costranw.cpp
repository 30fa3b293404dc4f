// The higher-order advection schemes 4 and 5 against known answers: the superbee face values,
// the two-dimensional form of one layer, uniform fields and mass in a layered basin with
// vertical flows, profiles on a 1-D strip against a double-precision reference, solid-body
// rotation, the concentration open boundaries shared with the standard step, the same results
// on 1 and 4 threads, and mass kept to the last place over long closed runs on both levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "advect_fixture.hpp"

namespace kova {
namespace {

using testing::FlowDriver;
using testing::make_strip;
using testing::make_transport_basin;
using testing::mass;
using testing::profile;
using testing::range;
using testing::Scheme;
using testing::set_scheme;
using testing::TransportSetup;

// Face values of one face of a 3-cell strip (cells 2, 3, 4), the inner operators switched off
// so that the means are the field: flux = Q x (w c_up + (1 - w) (c_up + c_dn) / 2) with
// w = 1 - phi (1 - |Cr|).
TEST(Costranw, FaceValueFollowsTheSuperbeeLimiter) {
  struct Case {
    const char* name;
    float cuu, cup, cdn;  // values of the second-upstream, upstream and downstream cell
    float courant;        // signed: negative is flow towards -I
    float phi;            // expected limiter
    bool close_uu = false, mask_dn = false;
  };
  const Case cases[] = {
      {"r = 2", 0.0f, 2.0f, 3.0f, 0.5f, 2.0f},
      {"r = 4", 0.0f, 4.0f, 5.0f, 0.5f, 2.0f},
      {"r = 1", 0.0f, 1.0f, 2.0f, 0.5f, 1.0f},
      {"r = 0.5", 0.0f, 1.0f, 3.0f, 0.5f, 1.0f},
      {"r = 0.25", 0.0f, 1.0f, 5.0f, 0.5f, 0.5f},
      {"r = 0", 1.0f, 1.0f, 2.0f, 0.5f, 0.0f},
      {"r < 0", 2.0f, 1.0f, 3.0f, 0.5f, 0.0f},
      {"a = d = 0", 1.0f, 1.0f, 1.0f, 0.5f, 1.0f},
      {"r = 0.25 towards -I", 0.0f, 1.0f, 5.0f, -0.5f, 0.5f},
      {"r = 2 towards -I", 0.0f, 2.0f, 3.0f, -0.25f, 2.0f},
      {"|Cr| = 1", 0.0f, 2.0f, 3.0f, 1.0f, 2.0f},
      {"second-upstream face closed", 0.0f, 1.0f, 2.0f, 0.5f, 0.0f, true},
      {"receiving cell on a concentration boundary", 0.0f, 1.0f, 2.0f, 0.5f, 0.0f, false, true},
      {"no flow", 0.0f, 1.0f, 2.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransportSetup s;
    s.ni = 3;
    s.nj = 1;
    make_transport_basin(s);
    ISTRAN(1) = 1;
    ISADVSCHEME(1) = 4;
    // Towards +I the face is the west face of cell 4 fed from 3 and 2; towards -I the west face
    // of cell 2 fed from 3 and 4.
    const bool plus = c.courant >= 0.0f;
    const i32 face = plus ? 4 : 3, up = 3, dn = plus ? 4 : 2, uu = plus ? 2 : 4;
    SAL(uu, 1) = c.cuu;
    SAL(up, 1) = c.cup;
    SAL(dn, 1) = c.cdn;
    const f32 q = c.courant / (DT * AREAUINV(face) * VFLOWHD(face));
    QXTRAN(face, 1) = q;
    if (c.close_uu) FACEU(plus ? 3 : 4) = 0.0f;
    if (c.mask_dn) WQBCMASK(dn) = 0.0f;
    N = 1;
    COSTRANW(2, 1, 1, 1, SAL, SAL1, SALREM, SAL1REM);
    const double w = 1.0 - c.phi * (1.0 - std::fabs(c.courant));
    const double cf = w * c.cup + (1.0 - w) * 0.5 * (c.cup + c.cdn);
    EXPECT_NEAR(TURBCOEFB(face, 1), q * cf, 1e-5 * std::fabs(q) * (1.0 + cf));
    if (c.courant == 0.0f) {
      EXPECT_EQ(TURBCOEFB(face, 1), 0.0f);
    }
  }
}

// One layer: the z operator is the identity, so the x mean is that of the field and its y
// step, and the y mean that of the field and its x step.
TEST(Costranw, OneLayerGivesTheTwoDimensionalMeans) {
  TransportSetup s;
  s.ni = 5;
  s.nj = 4;
  make_transport_basin(s);
  set_scheme(1, Scheme{4, 0, 0});
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(1.0f, 3.0f);
  for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = u(rng);
  FlowDriver flows(8, 0.3f, 0.02f, 2000.0f);
  flows.step(1, 2);
  N = 1;
  CALCONC(2, 1);
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_NEAR(CONAVX(l, 1), 0.5f * (SAL1(l, 1) + CONY(l, 1)), 2e-6f * SAL1(l, 1)) << l;
    EXPECT_NEAR(CONAVY(l, 1), 0.5f * (SAL1(l, 1) + CONX(l, 1)), 2e-6f * SAL1(l, 1)) << l;
  }
}

struct Variant {
  const char* name;
  int istl;
  Scheme s;
};
const Variant kVariants[] = {
    {"scheme 4", 2, {4, 0, 0}},
    {"scheme 4 three-level", 3, {4, 0, 0}},
    {"scheme 5 without correction", 2, {5, 0, 0}},
    {"scheme 5, correction 1, no limiter", 2, {5, 1, 0}},
    {"scheme 5, correction 1, form 1", 2, {5, 1, 1}},
    {"scheme 5, correction 1, form 2", 2, {5, 1, 2}},
    {"scheme 5, correction 1, form 3", 2, {5, 1, 3}},
    {"scheme 5, correction 2, form 1", 2, {5, 2, 1}},
    {"scheme 5, correction -1, form -1", 2, {5, -1, -1}},
    {"scheme 5, correction 1, form 1, three-level", 3, {5, 1, 1}},
};

// Salinity on a 3 x 3 x 3 basin whose depths and face and vertical flows satisfy the volume
// balance of every layer.
void run_layered(const Variant& v, unsigned seed, int steps, const std::function<void()>& after) {
  FlowDriver flows(seed, 0.3f, 0.02f, 2000.0f);
  const i32 istl = v.istl, is2tl = v.istl == 3 ? 0 : 1;
  for (int n = 1; n <= steps; ++n) {
    N = n;
    flows.step(n, istl);
    CALCONC(istl, is2tl);
    after();
  }
}

void make_layered(const Variant& v) {
  TransportSetup s;
  s.ni = 3;
  s.nj = 3;
  s.kc = 3;
  make_transport_basin(s);
  set_scheme(1, v.s);
  TIMELOOPOPT = v.istl == 3 ? 0 : 1;
}

// The face values, the means and the change form of the update carry a uniform value exactly,
// whatever the depths and flows: not a unit in the last place moves.
TEST(Costranw, UniformFieldStaysUniformUnderBothSchemes) {
  for (const Variant& v : kVariants) {
    make_layered(v);
    const f32 c0 = 12.5f;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) SAL(l, k) = SAL1(l, k) = c0;
    float worst = 0.0f;
    run_layered(v, 5, 500, [&] {
      const auto r = range(SAL);
      worst = std::max({worst, std::fabs(r.hi - c0) / c0, std::fabs(r.lo - c0) / c0});
    });
    EXPECT_EQ(worst, 0.0f) << v.name;
  }
}

TEST(Costranw, ClosedBasinConservesMassUnderBothSchemes) {
  for (const Variant& v : kVariants) {
    make_layered(v);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(5.0f, 35.0f);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) SAL(l, k) = SAL1(l, k) = u(rng);
    const double m0 = mass(SAL);
    double worst = 0.0;
    run_layered(v, 11, 500, [&] { worst = std::max(worst, std::fabs(mass(SAL) - m0) / m0); });
    EXPECT_LT(worst, 1e-5) << v.name;
  }
}

// Salt of one level of the basin [psu m3]: each value with its remainder over the depth with
// its remainder and the layer's share of it, or the stored values over the stored depth.
double level_salt(const LayerField& c, const RemField& r, const FArray<f32, 1>& h,
                  const FArray<f64, 1>& hrem, bool with_remainders) {
  const double fsum = layer_fraction_sum();
  double s = 0.0;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (with_remainders)
        s += (static_cast<double>(c(l, k)) + r(l, k)) * (static_cast<double>(h(l)) + hrem(l)) *
             CELLAREA(l) * layer_share(k, fsum);
      else
        s += static_cast<double>(c(l, k)) * h(l) * CELLAREA(l) * LAYERFRAC(k);
    }
  return s;
}

// A closed 6 x 5 basin of three layers of unequal thickness, a circulation with an oscillating
// part that moves the surface and the water between the layers, 3,000 steps of every variant:
// the salt of each level the loop keeps (the current one, and the previous one of the
// three-level loop), each value with its remainder, stays within double-precision rounding of
// its start, and the stored values alone within single-precision rounding.
TEST(Costranw, ClosedBasinKeepsItsSaltToTheLastPlaceOverALongRun) {
  for (const Variant& v : kVariants) {
    TransportSetup s;
    s.ni = 6;
    s.nj = 5;
    s.kc = 3;
    make_transport_basin(s);
    LAYERFRAC(1) = 0.2f;
    LAYERFRAC(2) = 0.3f;
    LAYERFRAC(3) = 0.5f;
    testing::set_layer_geometry();
    set_scheme(1, v.s);
    TIMELOOPOPT = v.istl == 3 ? 0 : 1;
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(20.0f, 30.0f);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) SAL(l, k) = SAL1(l, k) = u(rng);
    const bool three = v.istl == 3;
    auto now = [&](bool rem) { return level_salt(SAL, SALREM, HP, HPREM, rem); };
    auto prev = [&](bool rem) { return level_salt(SAL1, SAL1REM, H1P, H1PREM, rem); };
    const double exact0 = now(true), stored0 = now(false);
    double worst_exact = 0.0, worst_stored = 0.0;
    FlowDriver flows(17, 0.4f, 0.05f, 1500.0f);
    for (int n = 1; n <= 3000; ++n) {
      N = n;
      flows.step(n, v.istl);
      CALCONC(v.istl, three ? 0 : 1);
      worst_exact = std::max(worst_exact, std::fabs(now(true) - exact0) / exact0);
      worst_stored = std::max(worst_stored, std::fabs(now(false) - stored0) / stored0);
      if (three) {
        worst_exact = std::max(worst_exact, std::fabs(prev(true) - exact0) / exact0);
        worst_stored = std::max(worst_stored, std::fabs(prev(false) - stored0) / stored0);
      }
    }
    EXPECT_LT(worst_exact, 1e-12) << v.name;
    EXPECT_LT(worst_stored, 1.2e-7) << v.name;
  }
}

// A source in every layer of the middle cell: each step adds the step times the net rate.
TEST(Costranw, SourcesChangeTheMassByTheirRate) {
  for (const Scheme& sc : {Scheme{4, 0, 0}, Scheme{5, 1, 1}, Scheme{5, 2, 3}}) {
    TransportSetup s;
    s.ni = 3;
    s.nj = 3;
    s.kc = 3;
    s.nqsij = 1;
    make_transport_basin(s);
    set_scheme(1, sc);
    const i32 lsrc = LIJ(2, 2);
    NQSIJ = 1;
    QSIJL(1) = lsrc;
    NBCLIST = 1;
    LBCFLAG(1) = lsrc;
    for (i32 k = 1; k <= KC; ++k) {
      QSIJBAL(k, 1) = 0.5f * k;
      QSCONC(k, 1, 1) = 30.0f;
      for (i32 l = 2; l <= LA; ++l) SAL(l, k) = 10.0f + static_cast<f32>(l % 3);
    }
    double m = mass(SAL);
    for (int n = 1; n <= 20; ++n) {
      N = n;
      for (i32 l = 2; l <= LA; ++l) H1P(l) = HP(l);
      HP(lsrc) = H1P(lsrc) + DT * 3.0f * CELLAREAINV(lsrc);
      HPAUX(lsrc) = 1.0f / HP(lsrc);
      CALCONC(2, 1);
      double added = 0.0;
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) added += static_cast<double>(TRNTHRH(l, k, 1)) * DT;
      const double now = mass(SAL);
      EXPECT_NEAR(now - m, added, 1e-5 * now) << "scheme " << sc.scheme << " step " << n;
      m = now;
    }
  }
}

// One layer with a vertical flow at the surface (wave additions): nothing leaves through it.
TEST(Costranw, OneLayerSurfaceCarriesNoFlux) {
  for (const Scheme& sc : {Scheme{4, 0, 0}, Scheme{5, 1, 1}, Scheme{5, 1, 0}}) {
    TransportSetup s;
    s.ni = 4;
    s.nj = 3;
    make_transport_basin(s);
    set_scheme(1, sc);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(1.0f, 2.0f);
    for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = SAL1(l, 1) = u(rng);
    FlowDriver flows(3, 0.3f, 0.0f, 2000.0f);
    const double m0 = mass(SAL);
    for (int n = 1; n <= 50; ++n) {
      N = n;
      flows.step(n, 2);
      for (i32 l = 2; l <= LA; ++l) QZTRAN(l, 1) = 1e-3f * static_cast<f32>(l % 3 + 1);
      TRANCOEFA.fill(1.0f);  // what another routine left in the scratch must not cross either
      CALCONC(2, 1);
    }
    EXPECT_NEAR(mass(SAL), m0, 1e-5 * m0) << "scheme " << sc.scheme;
  }
}

// ---- 1-D strip: 240 cells, Courant 0.5, 100 steps, profiles far from the ends.

enum class Shape { kStep, kGaussian };

std::vector<f32> strip_run(const Scheme& sc, Shape shape) {
  make_strip(240, 0.5f, sc);
  for (i32 l = 2; l <= LA; ++l) {
    if (shape == Shape::kStep) {
      SAL(l, 1) = (l >= 42 && l < 82) ? 1.0f : 0.0f;
    } else {
      const double x = l - 60.0;
      SAL(l, 1) = static_cast<f32>(std::exp(-0.5 * x * x / 25.0));
    }
  }
  testing::steps(1, 100);
  return profile(SAL);
}

// Cells strictly between 10 % and 90 %: the width of both fronts of the step.
int front_cells(const std::vector<f32>& c) {
  int n = 0;
  for (f32 v : c) n += (v > 0.1f && v < 0.9f) ? 1 : 0;
  return n;
}

struct StripCase {
  const char* name;
  Scheme s;
  Shape shape;
  float lo, hi;  // bounds of the result
  enum Check { kRange, kPeak, kFront } check;
};

class Strip : public ::testing::TestWithParam<StripCase> {};

TEST_P(Strip, ProfileMatchesTheReference) {
  const StripCase& c = GetParam();
  const std::vector<f32> p = strip_run(c.s, c.shape);
  const auto [lo, hi] = std::minmax_element(p.begin(), p.end());
  switch (c.check) {
    case StripCase::kRange:
      EXPECT_GE(*lo, c.lo);
      EXPECT_LE(*hi, c.hi);
      break;
    case StripCase::kPeak:
      EXPECT_GE(*hi, c.lo);
      EXPECT_LE(*hi, c.hi);
      break;
    case StripCase::kFront:
      EXPECT_GE(front_cells(p), c.lo);
      EXPECT_LE(front_cells(p), c.hi);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Costranw, Strip,
    ::testing::Values(
        StripCase{"step_scheme4", {4, 0, 0}, Shape::kStep, -1e-6f, 1 + 1e-6f, StripCase::kRange},
        StripCase{
            "step_scheme5_form1", {5, 1, 1}, Shape::kStep, -1e-6f, 1 + 1e-6f, StripCase::kRange},
        StripCase{
            "step_scheme5_form2", {5, 1, 2}, Shape::kStep, -1e-6f, 1 + 1e-6f, StripCase::kRange},
        StripCase{
            "step_scheme5_form3", {5, 1, 3}, Shape::kStep, -1e-6f, 1 + 1e-6f, StripCase::kRange},
        // Reference maximum 1.027.
        StripCase{"step_scheme5_unlimited_overshoots",
                  {5, 1, 0},
                  Shape::kStep,
                  1.017f,
                  1.037f,
                  StripCase::kPeak},
        StripCase{"gauss_upwind", {0, 0, 0}, Shape::kGaussian, 0.697f, 0.717f, StripCase::kPeak},
        StripCase{"gauss_scheme4", {4, 0, 0}, Shape::kGaussian, 0.952f, 0.972f, StripCase::kPeak},
        StripCase{
            "gauss_scheme5_form1", {5, 1, 1}, Shape::kGaussian, 0.945f, 0.965f, StripCase::kPeak},
        StripCase{
            "gauss_scheme5_form2", {5, 1, 2}, Shape::kGaussian, 0.965f, 0.985f, StripCase::kPeak},
        StripCase{"front_scheme4", {4, 0, 0}, Shape::kStep, 3, 5, StripCase::kFront},
        StripCase{"front_upwind", {0, 0, 0}, Shape::kStep, 23, 25, StripCase::kFront}),
    [](const ::testing::TestParamInfo<StripCase>& i) { return std::string(i.param.name); });

// Without the corrective pass scheme 5 is upwind of the means, and in one dimension the means
// are the field itself: the same to the roundings of scheme 5's update of depth times
// concentration, which the upwind step forms as the change of the concentration instead.
TEST(Costranw, SchemeFiveWithoutCorrectionEqualsUpwindInOneDimension) {
  for (Shape shape : {Shape::kStep, Shape::kGaussian}) {
    const std::vector<f32> up = strip_run(Scheme{0, 0, 0}, shape);
    const std::vector<f32> s5 = strip_run(Scheme{5, 0, 1}, shape);
    ASSERT_EQ(up.size(), s5.size());
    for (size_t i = 0; i < up.size(); ++i) ASSERT_NEAR(s5[i], up[i], 4e-6f) << i;
  }
}

// ---- Solid-body rotation of a square of 1 (salinity) and a Gaussian of sigma 3 cells (dye),
// each 6 cells from the centre, over one revolution at Courant 0.5.

// Extremes of both tracers over the steps of a run, and the Gaussian's peak at its end.
struct Rotation {
  testing::Range square, gauss;
  float peak = 0.0f;
  // Largest new extreme, as a fraction of the range 0..1.
  float worst() const { return std::max({-square.lo, square.hi - 1.0f, -gauss.lo, 0.0f}); }
};

Rotation rotate(int from, int to) {
  Rotation r;
  for (int n = from; n <= to; ++n) {
    testing::steps(n, n);
    const auto s = range(SAL), g = range(DYE);
    r.square.lo = std::min(r.square.lo, s.lo);
    r.square.hi = std::max(r.square.hi, s.hi);
    r.gauss.lo = std::min(r.gauss.lo, g.lo);
  }
  r.peak = range(DYE).hi;
  return r;
}

void make_rotation_run(const Scheme& sc) {
  testing::make_rotation(0.5f);
  set_scheme(1, sc);
  set_scheme(3, sc);
  for (i32 l = 2; l <= LA; ++l) {
    const double x = IL(l) - 20.5, y = JL(l) - 20.5;
    SAL(l, 1) = (std::fabs(x + 6.0) < 4.0 && std::fabs(y) < 4.0) ? 1.0f : 0.0f;
    DYE(l, 1) = static_cast<f32>(std::exp(-0.5 * ((x - 6.0) * (x - 6.0) + y * y) / 9.0));
  }
}

TEST(Costranw, RotationUpwindLosesThePeak) {
  make_rotation_run(Scheme{0, 0, 0});
  EXPECT_NEAR(rotate(1, 226).peak, 0.31f, 0.03f);
}

TEST(Costranw, RotationSchemeFourKeepsThePeakWithSmallNewExtrema) {
  make_rotation_run(Scheme{4, 0, 0});
  const Rotation r1 = rotate(1, 226);
  EXPECT_NEAR(r1.peak, 0.85f, 0.03f);
  // Limiting per direction lets small new extrema through (reference worst 0.7 %).
  EXPECT_LT(r1.worst(), 0.01f);
  EXPECT_GT(r1.worst(), 0.0f);
  const Rotation r2 = rotate(227, 452);
  EXPECT_LE(r2.worst(), r1.worst()) << "new extrema grow over a second revolution";
}

TEST(Costranw, RotationSchemeFiveWithTheLimiterKeepsTheRange) {
  struct Case {
    int form;
    float peak;
  };
  for (const Case& c : {Case{1, 0.74f}, Case{2, 0.89f}}) {
    make_rotation_run(Scheme{5, 1, c.form});
    const Rotation r = rotate(1, 226);
    EXPECT_NEAR(r.peak, c.peak, 0.03f) << "form " << c.form;
    EXPECT_LT(r.worst(), 1e-6f) << "form " << c.form;
  }
}

// ---- Concentration open boundaries: one boundary cell on each side of a 5 x 5 basin.

struct Side {
  testing::ObcSide side;
  int i, j;
  i32 face;    // the cell whose QXTRAN or QYTRAN is the boundary cell's inner face
  bool x;      // the inner face is a U face
  float sign;  // flow into the domain is sign x Q > 0
};

std::vector<Side> boundary_basin(int kc) {
  TransportSetup s;
  s.ni = 5;
  s.nj = 5;
  s.kc = kc;
  s.ncbs = s.ncbw = s.ncbe = s.ncbn = 1;
  make_transport_basin(s);
  using testing::ObcSide;
  std::vector<Side> sides = {{ObcSide::kSouth, 3, 1, 0, false, 1.0f},
                             {ObcSide::kWest, 1, 3, 0, true, 1.0f},
                             {ObcSide::kEast, 5, 3, 0, true, -1.0f},
                             {ObcSide::kNorth, 3, 5, 0, false, -1.0f}};
  for (Side& b : sides) {
    testing::add_conc_boundary(b.side, b.i, b.j);
    const i32 l = LIJ(b.i, b.j);
    b.face = b.side == ObcSide::kSouth ? LJPLUS(l) : (b.side == ObcSide::kWest ? l + 1 : l);
  }
  for (FArray<i32, 1>* n : {&OBCNTSR1, &OBCNTSR2, &OBCNTSR3, &OBCNTSR4}) (*n)(1) = 4;
  for (FArray<f32, 3>* c : {&OBCCON1, &OBCCON2, &OBCCON3, &OBCCON4})
    for (i32 m : {1, 3}) {
      (*c)(1, 1, m) = 4.0f;  // bed
      (*c)(1, 2, m) = 8.0f;  // surface
    }
  return sides;
}

// Flow q (into the domain when positive) at every boundary cell's inner face, all layers.
void boundary_flow(const std::vector<Side>& sides, float q) {
  for (const Side& b : sides)
    for (i32 k = 1; k <= KC; ++k) {
      if (b.x)
        QXTRAN(b.face, k) = b.sign * q;
      else
        QYTRAN(b.face, k) = b.sign * q;
    }
}

float boundary_value(i32 k) {  // bed 4 and surface 8 by layer
  return KC == 1 ? 6.0f : 4.0f + 4.0f * static_cast<f32>(k - 1) / static_cast<f32>(KC - 1);
}

TEST(Costranw, BoundaryCellsTakeTheInflowValueAndRecoverAfterOutflow) {
  for (int kc : {1, 3})
    for (int scheme : {4, 5}) {
      SCOPED_TRACE("KC " + std::to_string(kc) + " scheme " + std::to_string(scheme));
      const std::vector<Side> sides = boundary_basin(kc);
      ISTRAN(3) = 1;
      ISADVSCHEME(3) = scheme;
      ICORRPASS(3) = 1;
      ILIMITPASS(3) = 1;
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) DYE(l, k) = 2.0f;
      // A still face takes the inflow value.
      boundary_flow(sides, 0.0f);
      N = 5;
      COSTRAN(2, 1, 3, 3, DYE, DYE1, DYEREM, DYE1REM);
      for (const Side& b : sides)
        for (i32 k = 1; k <= KC; ++k) EXPECT_EQ(DYE(LIJ(b.i, b.j), k), boundary_value(k));
      // Outflow at step 10 records the value; inflow from step 11 on ramps to the boundary
      // value over 4 steps.
      boundary_flow(sides, -50.0f);
      N = 10;
      if (scheme == 4)
        COSTRANW(2, 1, 3, 3, DYE, DYE1, DYEREM, DYE1REM);
      else
        COSTRAN(2, 1, 3, 3, DYE, DYE1, DYEREM, DYE1REM);
      std::vector<std::vector<f32>> clos;
      for (const Side& b : sides) {
        std::vector<f32> v;
        for (i32 k = 1; k <= KC; ++k) {
          const f32 c = DYE(LIJ(b.i, b.j), k);
          EXPECT_LT(c, boundary_value(k)) << "moved towards the inner cell";
          v.push_back(c);
        }
        clos.push_back(v);
      }
      boundary_flow(sides, 50.0f);
      for (int j = 1; j <= 6; ++j) {
        N = 10 + j;
        COSTRAN(2, 1, 3, 3, DYE, DYE1, DYEREM, DYE1REM);
        for (size_t n = 0; n < sides.size(); ++n)
          for (i32 k = 1; k <= KC; ++k) {
            const f32 cb = boundary_value(k), cl = clos[n][k - 1];
            const f32 expect = j < 4 ? cl + (cb - cl) * static_cast<f32>(j) / 4.0f : cb;
            EXPECT_FLOAT_EQ(DYE(LIJ(sides[n].i, sides[n].j), k), expect)
                << "side " << n << " layer " << k << " step " << j;
          }
      }
    }
}

TEST(Costranw, OutflowingSalinityIsCappedAtTheBoundarySalinity) {
  for (int kc : {1, 3}) {
    const std::vector<Side> sides = boundary_basin(kc);
    ISTRAN(1) = ISTRAN(3) = 1;
    ISADVSCHEME(1) = ISADVSCHEME(3) = 4;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const bool edge = WQBCMASK(l) < 0.5f;
        SAL(l, k) = DYE(l, k) = edge ? 40.0f : 50.0f;
      }
    boundary_flow(sides, -50.0f);
    N = 3;
    COSTRANW(2, 1, 1, 1, SAL, SAL1, SALREM, SAL1REM);
    COSTRANW(2, 1, 3, 3, DYE, DYE1, DYEREM, DYE1REM);
    for (const Side& b : sides)
      for (i32 k = 1; k <= KC; ++k) {
        // Cap: the constant bed value plus the layer-1 series value (none here), every layer.
        EXPECT_EQ(SAL(LIJ(b.i, b.j), k), 4.0f);
        EXPECT_GT(DYE(LIJ(b.i, b.j), k), 40.0f) << "other constituents are not capped";
      }
  }
}

// Upwind tables as the transport driver fills them, for calls of the standard step alone.
void fill_upwind_tables() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      UPCELLX(l, k) = QXTRAN(l, k) >= 0.0f ? l - 1 : l;
      UPCELLY(l, k) = QYTRAN(l, k) >= 0.0f ? LJMINUS(l) : l;
      UPLAYERZ(l, k) = QZTRAN(l, k) >= 0.0f ? k : k + 1;
    }
}

// One outflow history per constituent whichever scheme moves it.
TEST(Costranw, OutflowOfOneSchemeStartsTheRampOfTheOther) {
  for (bool standard_first : {true, false}) {
    const std::vector<Side> sides = boundary_basin(3);
    ISTRAN(3) = 1;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) DYE(l, k) = 2.0f;
    boundary_flow(sides, -50.0f);
    fill_upwind_tables();
    N = 10;
    if (standard_first)
      CALTRAN(2, 1, 3, 3, DYE, DYE1, 1, DYEREM, DYE1REM);
    else
      COSTRANW(2, 1, 3, 3, DYE, DYE1, DYEREM, DYE1REM);
    std::vector<f32> clos;
    for (const Side& b : sides) clos.push_back(DYE(LIJ(b.i, b.j), 2));
    boundary_flow(sides, 50.0f);
    fill_upwind_tables();
    N = 12;
    if (standard_first)
      COSTRANW(2, 1, 3, 3, DYE, DYE1, DYEREM, DYE1REM);
    else
      CALTRAN(2, 1, 3, 3, DYE, DYE1, 1, DYEREM, DYE1REM);
    for (size_t n = 0; n < sides.size(); ++n) {
      const f32 cl = clos[n];
      EXPECT_FLOAT_EQ(DYE(LIJ(sides[n].i, sides[n].j), 2), cl + (6.0f - cl) * 0.5f)
          << (standard_first ? "standard step first, side " : "scheme 4 first, side ") << n;
    }
  }
}

// ---- Threads: the sweeps are split over domain blocks; the results do not depend on it.

// Salinity, dye and a toxic class each on its own scheme through the transport driver (the
// class as a view of its slice): the same fields and remainders on 1 and 4 threads, every mass
// conserved.
TEST(Costranw, OneAndFourThreadsGiveIdenticalResults) {
  struct Config {
    Scheme sal, dye, tox;
  };
  const Config configs[] = {{{4, 0, 0}, {5, 1, 1}, {5, 1, 1}}, {{5, 2, 3}, {4, 0, 0}, {4, 0, 0}}};
  for (const Config& cf : configs) {
    std::vector<f32> out[2];
    std::vector<f64> rem[2];
    const int threads[2] = {1, 4};
    for (int t = 0; t < 2; ++t) {
      TransportSetup s;
      s.ni = 12;
      s.nj = 9;
      s.kc = 3;
      s.ntox = 1;
      s.threads = threads[t];
      make_transport_basin(s);
      set_scheme(1, cf.sal);
      set_scheme(3, cf.dye);
      set_scheme(5, cf.tox);
      std::mt19937 rng(9);
      std::uniform_real_distribution<float> u(0.0f, 30.0f);
      const LayerField tox(TOX, 1);
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) {
          SAL(l, k) = u(rng);
          DYE(l, k) = u(rng) < 10.0f ? 1.0f : 0.0f;
          tox(l, k) = u(rng);
        }
      const double m0[3] = {mass(SAL), mass(DYE), mass(tox)};
      FlowDriver flows(13, 0.4f, 0.05f, 500.0f);
      for (int n = 1; n <= 40; ++n) {
        N = n;
        flows.step(n, 2);
        CALCONC(2, 1);
      }
      const double m1[3] = {mass(SAL), mass(DYE), mass(tox)};
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(m1[i], m0[i], 1e-5 * m0[i]) << i;
      const RemField toxrem(TOXREM, 1);
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 1; l <= LC; ++l) {
          out[t].push_back(SAL(l, k));
          out[t].push_back(DYE(l, k));
          out[t].push_back(tox(l, k));
          rem[t].push_back(SALREM(l, k));
          rem[t].push_back(DYEREM(l, k));
          rem[t].push_back(toxrem(l, k));
        }
    }
    ASSERT_EQ(out[0].size(), out[1].size());
    EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(f32)), 0);
    ASSERT_EQ(rem[0].size(), rem[1].size());
    EXPECT_EQ(std::memcmp(rem[0].data(), rem[1].data(), rem[0].size() * sizeof(f64)), 0);
  }
  testing::set_threads(1);
}

}  // namespace
}  // namespace kova
