// Settling through deep water columns: layers tens of metres thick, steps of seconds to
// minutes and the speeds of clay and fine silt, where one step changes a layer's concentration
// by a few spacings of its single-precision value or less. The cohesive class, the sand and a
// toxic riding on the cohesive class each lose from every layer what the implicit scheme
// takes, and water and bed together keep their mass; so do the classes of the multi-class bed.
#include <cmath>
#include <vector>

#include "sediment/sand_fixture.hpp"
#include "sediment/sedzlj/zlj_fixture.hpp"
#include "toxics/tox_fixture.hpp"

namespace kova::testing {
namespace {

struct DeepColumn {
  const char* what;
  int kc;    // equal layers
  float h;   // depth [m]
  float dt;  // sediment step [s]
  float ws;  // settling speed [m/s]
  int steps;
};

// From 4e-8 of a layer a step (below half the spacing of its value) to 1e-3.
const DeepColumn kColumns[] = {
    {"slow clay, 4 layers of 50 m, 10 s steps", 4, 200.0f, 10.0f, 2e-7f, 3000},
    {"clay, 4 layers of 50 m, 10 s steps", 4, 200.0f, 10.0f, 1e-6f, 3000},
    {"clay, 6 layers of 30 m, 60 s steps", 6, 180.0f, 60.0f, 2e-6f, 1000},
    {"fine silt, 8 layers of 25 m, 30 s steps", 8, 200.0f, 30.0f, 1e-5f, 800},
    {"silt, 5 layers of 40 m, 5 min steps", 5, 200.0f, 300.0f, 1e-4f, 200}};

constexpr float kC0 = 10.0f;  // starting concentration of every layer [g/m3]

// The implicit scheme in double precision from the surface down, every grain that reaches the
// bed staying there: the mass of each layer [g/m2] and what has settled out of it. The bottom
// layer settles implicitly too, or (explicit_bottom) onto the bed at its value of the step's
// start, as the multi-class bed takes its deposit.
struct Implicit {
  std::vector<double> c, out;
  Implicit(const DeepColumn& d, bool explicit_bottom) : c(d.kc, kC0), out(d.kc, 0.0) {
    const double h = double(d.h) / d.kc, a = double(d.ws) * d.dt / h;
    for (int n = 0; n < d.steps; ++n)
      for (int k = d.kc - 1; k >= 0; --k) {
        const double in = k + 1 < d.kc ? a * c[k + 1] : 0.0;
        if (k == 0 && explicit_bottom) {
          out[k] += a * c[k] * h;
          c[k] += in - a * c[k];
          continue;
        }
        c[k] = (c[k] + in) / (1.0 + a);
        out[k] += a * c[k] * h;
      }
    for (double& v : c) v *= h;
  }
};

// Every layer has lost what the scheme took from it, within 1e-3 of what settled out of it;
// mass(k) the layer's mass [g/m2] as the model holds it.
template <class Mass>
void expect_implicit_layers(const DeepColumn& d, Mass mass, bool explicit_bottom = false) {
  const Implicit want(d, explicit_bottom);
  const double m0 = double(kC0) * d.h / d.kc;
  for (int k = 1; k <= d.kc; ++k) {
    const double lost = m0 - mass(k), want_lost = m0 - want.c[k - 1];
    EXPECT_NEAR(lost, want_lost, 1e-3 * want.out[k - 1]) << "layer " << k;
  }
}

// Half the spacing of a single-precision value, the rounding it was stored with.
double half_spacing(f32 v) { return 0.5 * std::fabs(double(v)) * std::ldexp(1.0, -23); }

class DeepSettling : public HydroTest {};

// A cohesive class over a thick bed that does not erode (1e5 g/m2), every grain that reaches
// it staying; the toxic sorbs so strongly that it rides on the sediment and settles at its speed
// (Kd C = 1e5: its speed is ws (1 - 1e-5)). Water and bed keep the class and the toxic exactly,
// the stored single-precision values to their own rounding.
TEST_F(DeepSettling, CohesiveClassAndItsToxicLeaveEveryLayerAtTheImplicitRate) {
  for (const DeepColumn& d : kColumns) {
    SCOPED_TRACE(d.what);
    ToxSetup s;
    s.nj = 1;
    s.kc = d.kc;
    s.h = d.h;
    s.dt = d.dt;
    s.hb = 0.0f;
    make_tox_column(s);
    for (i32 k = 1; k <= KC - 1; ++k) DZVARB(k) = 0.25f * DZINTFB(k) * DZINTFB(k);
    QQCONST23 = 1.0f;
    CSEDFULLDEP = 1e30f;
    SEDCELLFAC(2) = 1.0f;
    BEDVOLFRAC(2, 1, 1) = 1.0f;
    BEDLAYH(2, 1) = 1.0f;
    ICOHSET = 0;
    IDEPOPT(1) = 0;
    SEDCLSP4(1) = d.ws;
    SEDCLASSP7(1) = 1.0f;
    TAUCRSURF(2, 1) = TAUCRMASS(2, 1) = 1.0f;
    SEDB(2, 1, 1) = 1e5f;
    TOXKPWC(1, 1) = TOXKPBED(1, 1) = 1e4f;
    for (i32 k = 1; k <= KC; ++k) {
      SED(2, k, 1) = kC0;
      TOX(2, k, 1) = 100.0f * kC0;
    }
    const auto layer = [](const auto& c, const auto& rem, i32 k) {
      return double(HP(2)) * LAYERFRAC(k) * (double(c(2, k, 1)) + rem(2, k, 1));
    };
    const auto totals = [&] {
      double sed = SEDB(2, 1, 1) + SEDBREM(2, 1, 1), tox = TOXB(2, 1, 1) + TOXBREM(2, 1, 1);
      for (i32 k = 1; k <= KC; ++k) {
        sed += layer(SED, SEDREM, k);
        tox += layer(TOX, TOXREM, k);
      }
      return std::pair{sed, tox};
    };
    const auto [sed0, tox0] = totals();
    for (int n = 0; n < d.steps; ++n) {
      BANKFLUXA(2) = BANKFLUXB(2) = 0.0f;
      for (i32 k = 1; k <= KC; ++k) SEDZLJK(2, k, 1) = SED(2, k, 1);
      CALSED();
      CALTOX();
    }
    const auto stored = [](const auto& c, i32 k) {
      return double(HP(2)) * LAYERFRAC(k) * c(2, k, 1);
    };
    expect_implicit_layers(d, [&](i32 k) { return stored(SED, k); });
    expect_implicit_layers(d, [&](i32 k) { return stored(TOX, k) / (100.0 * kC0) * kC0; });
    const auto [sed, tox] = totals();
    EXPECT_NEAR(sed, sed0, 1e-12 * sed0);
    EXPECT_NEAR(tox, tox0, 1e-12 * tox0);
    double stored_sed = SEDB(2, 1, 1), rounding = half_spacing(SEDB(2, 1, 1));
    for (i32 k = 1; k <= KC; ++k) {
      stored_sed += stored(SED, k);
      rounding += double(HP(2)) * LAYERFRAC(k) * half_spacing(SED(2, k, 1));
    }
    EXPECT_NEAR(stored_sed, sed0, rounding + 1e-12 * sed0);
  }
}

// Sand in still water over an empty bed: the same columns, the bottom layer depositing at the
// settling speed.
TEST_F(DeepSettling, SandLeavesEveryLayerAtTheImplicitRate) {
  for (const DeepColumn& d : kColumns) {
    SCOPED_TRACE(d.what);
    SandSetup s;
    s.nj = 1;
    s.kc = d.kc;
    s.h = d.h;
    s.dt = d.dt;
    s.bed_mass = 0.0f;
    make_sand(s);
    SEDCLSP4(1) = d.ws;
    for (i32 k = 1; k <= KC; ++k) SND(2, k, 1) = kC0;
    const auto total = [] {
      double m = SNDB(2, 1, 1) + SNDBREM(2, 1, 1);
      for (i32 k = 1; k <= KC; ++k)
        m += double(HP(2)) * LAYERFRAC(k) * (double(SND(2, k, 1)) + SNDREM(2, k, 1));
      return m;
    };
    const double m0 = total();
    for (int n = 0; n < d.steps; ++n) {
      start_of_step();
      CALSND();
    }
    expect_implicit_layers(d, [](i32 k) { return double(HP(2)) * LAYERFRAC(k) * SND(2, k, 1); });
    EXPECT_NEAR(total(), m0, 1e-12 * m0);
  }
}

// The multi-class bed under still water (no bed stress, so nothing erodes and every grain
// that reaches the bed stays): a class of the same speed settles through the layers above the
// bottom one implicitly, and the bottom layer gives the bed what settles out of it over the
// step. Water and bed keep the class exactly, the stored single-precision values to their own
// rounding.
TEST_F(DeepSettling, MultiClassColumnLeavesEveryLayerAtItsRate) {
  for (const DeepColumn& d : kColumns) {
    SCOPED_TRACE(d.what);
    ZljSetup z;
    z.ni = 1;
    z.nj = 1;
    z.kc = d.kc;
    z.h = d.h;
    z.dt = d.dt;
    make_zlj(z);
    ZLJWSET(1) = 100.0 * double(d.ws);  // [cm/s]
    for (i32 k = 1; k <= KC; ++k) SED(2, k, 1) = kC0;
    const auto bed = [] {  // [g/m2]
      double m = 0.0;
      for (i32 k = 1; k <= KB; ++k) m += 1.0e4 * ZLJBEDA(k, 2);
      return m;
    };
    const auto stored = [](i32 k) { return double(HP(2)) * LAYERFRAC(k) * SED(2, k, 1); };
    const auto total = [&] {
      double m = bed();
      for (i32 k = 1; k <= KC; ++k)
        m += double(HP(2)) * LAYERFRAC(k) * (double(SED(2, k, 1)) + SEDREM(2, k, 1));
      return m;
    };
    const double m0 = total();
    for (int n = 1; n <= d.steps; ++n) {
      N = n;
      SEDZLJ_MAIN();
    }
    ASSERT_EQ(zlj::deposition_probability(1, ZLJTAU(2)), 1.0);
    expect_implicit_layers(d, stored, true);
    EXPECT_NEAR(total(), m0, 1e-12 * m0);
    double stored_total = bed(), rounding = 0.0;
    for (i32 k = 1; k <= KC; ++k) {
      stored_total += stored(k);
      rounding += double(HP(2)) * LAYERFRAC(k) * half_spacing(SED(2, k, 1));
    }
    EXPECT_NEAR(stored_total, m0, rounding + 1e-12 * m0);
  }
}

}  // namespace
}  // namespace kova::testing
