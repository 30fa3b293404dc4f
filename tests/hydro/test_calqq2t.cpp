// CALQQ2T: the two turbulence quantities of a column against a dense solve of both implicit
// systems, unforced decay, floors and the stratification cap, the open-boundary inflow cut and
// copy, vegetation and device sinks, wave and non-wave cells, dry cells, and 1 against 4
// threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "turb_fixture.hpp"

namespace kova {
namespace {

using testing::LayeredSetup;
using testing::ObcSide;

constexpr i32 kTime = 2;

// A basin of ni x nj cells of KC equal layers, 8 m deep at rest, with a turbulence state that
// differs per interface and cell, a sheared velocity profile and a weak stable stratification.
void make_columns(int kc, int ni = 1, int nj = 1, std::vector<testing::ObcCell> conc = {}) {
  LayeredSetup s;
  s.basin.ni = ni;
  s.basin.nj = nj;
  s.basin.kc = kc;
  s.basin.dt = 20.0f;
  s.basin.bed = [](int, int) { return -8.0f; };
  s.conc = std::move(conc);
  testing::make_layered(s);
  GBUOY = 9.81f;
  N = 5;
  for (i32 l = 2; l <= LA; ++l) {
    H1P(l) = HP(l);
    for (i32 k = 1; k < KC; ++k) {
      TURBQ2(l, k) = 1e-3f * static_cast<f32>(1 + (3 * k + l) % 5);
      QQLOWER(l, k) = 0.02f * static_cast<f32>(1 + (k + 2 * l) % 4);
      TURBQ2L(l, k) = TURBQ2(l, k) * QQLOWER(l, k);
      TURBLEN(l, k) = std::sqrt(TURBQ2(l, k));
    }
    TURBQ2(l, 0) = 4e-3f;  // bed and surface values set by the loop
    TURBQ2(l, KC) = 2e-3f;
    for (i32 k = 1; k <= KC; ++k) {
      UVEL(l, k) = 0.1f * static_cast<f32>(k);
      VVEL(l, k) = -0.03f * static_cast<f32>(k * k);
      BUOY(l, k) = 1e-5f * static_cast<f32>(KC - k);
      AV(l, k) = 2e-3f * static_cast<f32>(1 + k % 3);
      AB(l, k) = 1e-3f * static_cast<f32>(1 + k % 2);
      QQWORK3(l, k) = 1e-3f * static_cast<f32>(1 + (k + l) % 3);
    }
  }
}

// The reference step of one column without flows, vegetation or waves: the right-hand sides,
// then both tridiagonal systems as dense matrices solved by Gaussian elimination in double
// precision. Returns H q^2 and H^2 q^2 l/H at the interfaces 1..KS (index 0 unused).
struct Solution {
  std::vector<double> x, y;
};

std::vector<double> dense_solve(std::vector<std::vector<double>> a, std::vector<double> b) {
  const size_t n = b.size();
  for (size_t c = 0; c < n; ++c)
    for (size_t r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (size_t j = c; j < n; ++j) a[r][j] -= f * a[c][j];
      b[r] -= f * b[c];
    }
  std::vector<double> x(n);
  for (size_t r = n; r-- > 0;) {
    double s = b[r];
    for (size_t j = r + 1; j < n; ++j) s -= a[r][j] * x[j];
    x[r] = s / a[r][r];
  }
  return x;
}

Solution reference_column(i32 l, double ldiff) {
  const i32 ks = KC - 1;
  const double ts = DT, h = HP(l), hi = 1.0 / h;
  std::vector<std::vector<double>> a(ks, std::vector<double>(ks, 0.0)), e = a;
  std::vector<double> bx(ks), by(ks);
  for (i32 k = 1; k <= ks; ++k) {
    const double du = UVEL(l + 1, k + 1) - UVEL(l + 1, k) + UVEL(l, k + 1) - UVEL(l, k);
    const double dv = VVEL(LJPLUS(l), k + 1) - VVEL(LJPLUS(l), k) + VVEL(l, k + 1) - VVEL(l, k);
    const double ps = AV(l, k) * DZVARB(k) * (du * du + dv * dv);
    const double pb = AB(l, k) * GBUOY * h * DZINTFB(k) * (BUOY(l, k + 1) - BUOY(l, k));
    const double c3 = BUOY(l, k) - BUOY(l, k + 1) < 0 ? QQPAR4 : QQPAR6;
    bx[k - 1] = h * TURBQ2(l, k) + 2 * ts * (ps + pb);
    by[k - 1] = h * h * TURBQ2L(l, k) + ts * h * QQLOWER(l, k) * (c3 * pb + QQPAR4 * ps);
    const double cl = -ts * LAYERW1(k) * QQWORK3(l, k) * hi;
    const double cu = -ts * LAYERW7(k) * QQWORK3(l, k + 1) * hi;
    const double g = ts * TURBLEN(l, k) / (QQWORK2(l, k) * QQLOWER(l, k) * h);
    const double lq = QQLOWER(l, k);
    a[k - 1][k - 1] = 1 - cl - cu + 2 * g;
    e[k - 1][k - 1] = 1 - ldiff * (cl + cu) + g * (1 + QQPAR7 * lq * lq * LAYERTURB(k));
    if (k > 1)
      a[k - 1][k - 2] = cl, e[k - 1][k - 2] = ldiff * cl;
    else
      bx[0] -= cl * h * TURBQ2(l, 0);
    if (k < ks)
      a[k - 1][k] = cu, e[k - 1][k] = ldiff * cu;
    else
      bx[ks - 1] -= cu * h * TURBQ2(l, KC);
  }
  Solution s{dense_solve(a, bx), dense_solve(e, by)};
  s.x.insert(s.x.begin(), 0.0);
  s.y.insert(s.y.begin(), 0.0);
  return s;
}

// What every call leaves: the floors, q = sqrt(q^2) over the whole cell range, and without the
// cap the floors of the length-scale quantity.
void expect_invariants() {
  for (i32 k = 1; k < KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      if (l >= 2 && l <= LA) {
        EXPECT_GE(TURBQ2(l, k), QQMIN);
        if (ITURBOPT2 != 2) {
          EXPECT_GE(TURBQ2L(l, k), QQLMIN);
          EXPECT_GE(QQLOWER(l, k), QQPAR12);
        }
      }
      EXPECT_EQ(TURBLEN(l, k), std::sqrt(TURBQ2(l, k))) << "cell " << l << " interface " << k;
    }
}

TEST(Calqq2t, ColumnsMatchADenseSolveOfBothSystems) {
  const struct {
    int kc, variant;
    double ldiff;
  } cases[] = {{2, 1, 1.0}, {3, 1, 1.0}, {6, 1, 1.0}, {3, 3, 0.60031843}, {6, 3, 0.60031843}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "KC " << c.kc << " variant " << c.variant);
    make_columns(c.kc);
    IGRPOPT(0) = c.variant;
    std::vector<f32> old_q2(KC + 1), old_l(KC + 1);
    for (i32 k = 1; k < KC; ++k) old_q2[k] = TURBQ2(2, k), old_l[k] = TURBQ2L(2, k);
    const Solution s = reference_column(2, c.ldiff);
    CALQQ2T(kTime);
    const double h = HP(2);
    for (i32 k = 1; k < KC; ++k) {
      const double q2 = s.x[k] / h, q2l = s.y[k] / (h * h);
      ASSERT_GT(q2, QQMIN);
      EXPECT_NEAR(TURBQ2(2, k), q2, 2e-6 * q2) << "interface " << k;
      EXPECT_NEAR(TURBQ2L(2, k), q2l, 2e-6 * q2l) << "interface " << k;
      EXPECT_NEAR(QQLOWER(2, k), q2l / q2, 4e-6 * q2l / q2);
      EXPECT_EQ(TURBQ2P(2, k), old_q2[k]);
      EXPECT_EQ(TURBQ2LP(2, k), old_l[k]);
      EXPECT_EQ(TURBQ2B(2, k), 2.0f * old_q2[k]);
    }
    expect_invariants();
  }
}

TEST(Calqq2t, UnforcedDecayFollowsTheDissipationLawDownToTheFloor) {
  make_columns(4);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 0; k <= KC; ++k) {
      TURBQ2(l, k) = 100.0f * QQMIN;
      TURBLEN(l, k) = std::sqrt(TURBQ2(l, k));
      QQLOWER(l, k) = 0.1f;
      TURBQ2L(l, k) = 0.1f * TURBQ2(l, k);
    }
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      UVEL(l, k) = VVEL(l, k) = BUOY(l, k) = 0.0f;
      QQWORK3(l, k) = 0.0f;  // no vertical diffusion
    }
  int steps = 0;
  while (TURBQ2(2, 1) > QQMIN && steps < 100000) {
    std::vector<f32> expect(KC);
    for (i32 k = 1; k < KC; ++k) {
      const f32 q2 = TURBQ2(2, k), ell = QQLOWER(2, k) * HP(2);
      expect[k] = q2 / (1.0f + 2.0f * DT * TURBLEN(2, k) / (QQCONST * ell));
    }
    CALQQ2T(kTime);
    ++steps;
    for (i32 k = 1; k < KC; ++k)
      ASSERT_NEAR(TURBQ2(2, k), std::max(expect[k], QQMIN), 1e-6f * expect[k])
          << "step " << steps << " interface " << k;
  }
  ASSERT_LT(steps, 100000);
  EXPECT_EQ(TURBQ2(2, 1), QQMIN);
  CALQQ2T(kTime);
  EXPECT_EQ(TURBQ2(2, 1), QQMIN) << "stays at the floor";

  // With diffusion towards boundary values at the floor the decay is monotone.
  for (i32 k = 1; k < KC; ++k) {
    TURBQ2(2, k) = 100.0f * QQMIN;
    TURBLEN(2, k) = std::sqrt(TURBQ2(2, k));
    QQLOWER(2, k) = 0.1f;
    TURBQ2L(2, k) = 0.1f * TURBQ2(2, k);
  }
  TURBQ2(2, 0) = TURBQ2(2, KC) = QQMIN;
  for (i32 k = 1; k <= KC; ++k) QQWORK3(2, k) = 5e-3f;
  for (int n = 0; n < 200; ++n) {
    std::vector<f32> before(KC);
    for (i32 k = 1; k < KC; ++k) before[k] = TURBQ2(2, k);
    CALQQ2T(kTime);
    for (i32 k = 1; k < KC; ++k) ASSERT_LE(TURBQ2(2, k), before[k]) << "step " << n;
  }
}

// A column of uniform q^2, bed and surface values included, without flow, shear, buoyancy or
// dissipation, under vertical diffusion strong enough to couple every interface (dt K / dz^2
// from 0.1 to 1e3): the implicit solve hands the field back unchanged, bit for bit, step after
// step; a solve whose rows sum to one only in exact arithmetic moves it by units in the last
// place every step, always the same way.
TEST(Calqq2t, UniformQ2ColumnComesBackExactlyUnderStrongDiffusion) {
  for (const int kc : {2, 3, 8, 16})
    for (const f32 kv : {1e-4f, 1e-2f, 1.0f}) {
      SCOPED_TRACE(::testing::Message() << kc << " layers, K " << kv << " m2/s");
      make_columns(kc);
      const f32 q0 = 3.7e-3f;
      for (i32 k = 0; k <= KC; ++k) {
        TURBQ2(2, k) = q0;
        TURBLEN(2, k) = std::sqrt(q0);
        QQLOWER(2, k) = 0.1f;
        TURBQ2L(2, k) = 0.1f * q0;
      }
      for (i32 k = 1; k <= KC; ++k) {
        UVEL(2, k) = VVEL(2, k) = BUOY(2, k) = 0.0f;
        QQWORK2(2, k) = 1e30f;  // no dissipation
        QQWORK3(2, k) = kv * HPAUX(2);
      }
      for (int n = 0; n < 20; ++n) {
        CALQQ2T(kTime);
        for (i32 k = 1; k < KC; ++k)
          ASSERT_EQ(TURBQ2(2, k), q0) << "step " << n << " interface " << k;
      }
    }
}

TEST(Calqq2t, BuoyancyDestructionEndsAtTheFloors) {
  make_columns(3);
  for (i32 k = 1; k <= KC; ++k) {
    BUOY(2, k) = 0.05f * static_cast<f32>(KC - k);  // strongly stable
    UVEL(2, k) = VVEL(2, k) = 0.0f;
    AB(2, k) = 0.5f;
  }
  CALQQ2T(kTime);
  for (i32 k = 1; k < KC; ++k) {
    EXPECT_EQ(TURBQ2(2, k), QQMIN);
    EXPECT_EQ(TURBQ2L(2, k), QQLMIN);
    EXPECT_EQ(QQLOWER(2, k), std::max(QQLMIN / QQMIN, QQPAR12));
  }
}

// Where q^2 lies at its floor and q^2 l does not, their ratio would make eddies far longer than
// the water is deep (here 1e5 depths: eddy viscosities of 1e4 m2/s and more in the next step).
// The length scale is held at the depth and q^2 l with it; a length scale below the depth is
// left as the closure gives it.
TEST(Calqq2t, LengthScaleStaysWithinTheDepthWhereQ2LiesAtItsFloor) {
  const struct {
    f32 ratio;  // q^2 l / q^2 at the start, over the depth
    bool bounded;
  } cases[] = {{1e5f, true}, {30.0f, true}, {0.3f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start ratio " << c.ratio);
    make_columns(3);
    for (i32 k = 0; k <= KC; ++k) {
      TURBQ2(2, k) = QQMIN;
      TURBLEN(2, k) = std::sqrt(QQMIN);
      QQLOWER(2, k) = c.ratio;
      TURBQ2L(2, k) = c.ratio * QQMIN;
    }
    for (i32 k = 1; k <= KC; ++k) {
      UVEL(2, k) = VVEL(2, k) = BUOY(2, k) = 0.0f;
      QQWORK3(2, k) = 0.0f;
    }
    CALQQ2T(kTime);
    for (i32 k = 1; k < KC; ++k) {
      EXPECT_EQ(TURBQ2(2, k), QQMIN) << "interface " << k;
      if (c.bounded) {
        EXPECT_EQ(QQLOWER(2, k), 1.0f) << "interface " << k;
        EXPECT_EQ(TURBQ2L(2, k), TURBQ2(2, k)) << "interface " << k;
      } else {
        EXPECT_EQ(QQLOWER(2, k), TURBQ2L(2, k) / TURBQ2(2, k)) << "interface " << k;
        EXPECT_GT(QQLOWER(2, k), 0.1f) << "interface " << k;
        EXPECT_LT(QQLOWER(2, k), 1.0f) << "interface " << k;
      }
    }
    expect_invariants();
  }
}

TEST(Calqq2t, StratificationCapByThresholdAndVariant) {
  const struct {
    f32 db;
    i32 wetdryneg;
    bool capped;
  } cases[] = {{0.0f, 0, false},  {0.0f, 1, false}, {5e-9f, 0, true},
               {5e-9f, 1, false}, {1e-6f, 0, true}, {1e-6f, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "DB " << c.db << " WETDRYNEG " << c.wetdryneg);
    make_columns(2);
    ITURBOPT2 = 2;
    QQPAR9 = 1e-8f;  // small enough for the cap to bind at both densities
    WETDRYNEG = c.wetdryneg;
    BUOY(2, 1) = c.db;
    BUOY(2, 2) = 0.0f;
    CALQQ2T(kTime);
    const f32 ratio = std::max(TURBQ2L(2, 1) / TURBQ2(2, 1), QQPAR12);
    if (c.capped) {
      const f32 nh = GRAV * HP(2) * DZINTFB(1) * c.db;
      const f32 lim = std::sqrt(QQPAR9) * std::sqrt(TURBQ2(2, 1) / nh);
      EXPECT_FLOAT_EQ(QQLOWER(2, 1), lim);
      EXPECT_EQ(TURBQ2L(2, 1), TURBQ2(2, 1) * QQLOWER(2, 1));
    } else {
      EXPECT_EQ(QQLOWER(2, 1), ratio);
      EXPECT_GT(QQLOWER(2, 1), 1e-2f);
    }
  }
}

// A channel of four cells along I (west to east) or J (south to north) with a concentration
// open boundary at its first or its last cell and a uniform flow along it.
struct ObcCase {
  ObcSide side;
  f32 flow;  // along the channel; positive towards +I or +J
  bool inflow;
};

TEST(Calqq2t, OpenBoundaryInflowIsCutOutflowKeptAndTheBoundaryCopiesItsNeighbour) {
  const ObcCase cases[] = {
      {ObcSide::kWest, 2.0f, true},   {ObcSide::kWest, -2.0f, false},
      {ObcSide::kEast, -2.0f, true},  {ObcSide::kEast, 2.0f, false},
      {ObcSide::kSouth, 2.0f, true},  {ObcSide::kSouth, -2.0f, false},
      {ObcSide::kNorth, -2.0f, true}, {ObcSide::kNorth, 2.0f, false},
  };
  for (const ObcCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "side " << static_cast<int>(c.side) << " flow " << c.flow);
    const bool along_i = c.side == ObcSide::kWest || c.side == ObcSide::kEast;
    const bool first = c.side == ObcSide::kWest || c.side == ObcSide::kSouth;
    const int n = 4, pos = first ? 1 : n;
    make_columns(3, along_i ? n : 1, along_i ? 1 : n,
                 {{c.side, along_i ? pos : 1, along_i ? 1 : pos}});
    const i32 obc = along_i ? LIJ(pos, 1) : LIJ(1, pos);
    const i32 inner = along_i ? (first ? obc + 1 : obc - 1) : (first ? LJPLUS(obc) : LJMINUS(obc));
    // The face between the boundary cell and its neighbour, and the flux array through it.
    const i32 face = first ? inner : obc;
    FArray<f32, 2>& flux = along_i ? TURBCOEFB : TURBCOEFA;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const bool interior_face = along_i ? IL(l) > 1 : JL(l) > 1;
        (along_i ? QXTRAN : QYTRAN)(l, k) = interior_face ? c.flow : 0.0f;
      }
    CALQQ2T(kTime);
    for (i32 k = 1; k < KC; ++k) {
      if (c.inflow)
        EXPECT_EQ(flux(face, k), 0.0f) << "interface " << k;
      else
        EXPECT_NE(flux(face, k), 0.0f) << "interface " << k;
      EXPECT_EQ(TURBQ2(obc, k), TURBQ2(inner, k));
      EXPECT_EQ(TURBQ2L(obc, k), TURBQ2L(inner, k));
      EXPECT_EQ(QQLOWER(obc, k), QQLOWER(inner, k));
    }
    expect_invariants();
  }
}

TEST(Calqq2t, VegetationAndDeviceTermsWithoutDiffusion) {
  // Two cells along I: a device cell and a plain vegetation cell, no shear or buoyancy
  // production, no diffusion; each interface then solves its own row in closed form.
  make_columns(3, 2, 1);
  VEGOPTION = 1;
  const i32 dev = LIJ(1, 1), veg = LIJ(2, 1);
  VEGCLASS(dev) = 91;
  for (i32 l = 1; l <= LC; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      AV(l, k) = AB(l, k) = QQWORK3(l, k) = 0.0f;
      EXPLKB(l, k) = 0.01f * static_cast<f32>(k);
      EXPLKA(l, k) = 0.02f;
      MHKFXA(l, k) = 0.001f, MHKFXB(l, k) = 0.002f, MHKFXC(l, k) = 0.003f;
      MHKFXD(l, k) = 0.004f * static_cast<f32>(k);
      UVEL(l, k) = VVEL(l, k) = 0.0f;
    }
  for (i32 k = 1; k <= KC; ++k) UVEL(dev, k) = UVEL(veg, k) = 0.3f, VVEL(veg, k) = 0.2f;
  std::vector<f32> q2(2 * KC), q2l(2 * KC);
  for (i32 k = 1; k < KC; ++k) q2[k] = TURBQ2(dev, k), q2[KC + k] = TURBQ2(veg, k);
  for (i32 k = 1; k < KC; ++k) q2l[k] = TURBQ2L(dev, k), q2l[KC + k] = TURBQ2L(veg, k);
  const auto sq = [](f32 x) { return static_cast<double>(x) * x; };
  std::vector<double> ex(2 * KC), ey(2 * KC);
  for (int c = 0; c < 2; ++c) {
    const i32 l = c == 0 ? dev : veg, ln = LJPLUS(l);
    for (i32 k = 1; k < KC; ++k) {
      const i32 k1 = k + 1;
      double snk = 0.25 * (EXPLKB(l, k) + EXPLKB(l, k1) + EXPLKB(l + 1, k) + EXPLKB(l + 1, k1) +
                           EXPLKA(l, k) + EXPLKA(l, k1) + EXPLKA(ln, k) + EXPLKA(ln, k1));
      double prd =
          1.275 * (EXPLKB(l, k) * sq(UVEL(l, k)) + EXPLKB(l, k1) * sq(UVEL(l, k1)) +
                   EXPLKB(l + 1, k) * sq(UVEL(l + 1, k)) + EXPLKB(l + 1, k1) * sq(UVEL(l + 1, k1)) +
                   EXPLKA(l, k) * sq(VVEL(l, k)) + EXPLKA(l, k1) * sq(VVEL(l, k1)) +
                   EXPLKA(ln, k) * sq(VVEL(ln, k)) + EXPLKA(ln, k1) * sq(VVEL(ln, k1)));
      double s1 = 0, p1 = 0, s2 = 0, p2 = 0;
      if (l == dev) {
        s1 = 0.5 * (MHKFXD(l, k) + MHKFXD(l, k1) + MHKFXB(l, k) + MHKFXB(l, k1));
        p1 = 0.5 * (MHKFXD(l, k) * sq(UVEL(l, k)) + MHKFXD(l, k1) * sq(UVEL(l, k1)) +
                    MHKFXB(l, k) * sq(VVEL(l, k)) + MHKFXB(l, k1) * sq(VVEL(l, k1)));
        s2 = 0.5 * (MHKFXC(l, k) + MHKFXC(l, k1) + MHKFXA(l, k) + MHKFXA(l, k1));
        p2 = 2.55 * (MHKFXC(l, k) * sq(UVEL(l, k)) + MHKFXC(l, k1) * sq(UVEL(l, k1)) +
                     MHKFXA(l, k) * sq(VVEL(l, k)) + MHKFXA(l, k1) * sq(VVEL(l, k1)));
      }
      const double ts = DT, h = HP(l);
      const double g = ts * TURBLEN(l, k) / (QQWORK2(l, k) * QQLOWER(l, k) * h);
      const double lq = QQLOWER(l, k);
      const double d = 1 + 2 * g + ts / h * (snk + s1 + s2);
      const double e =
          1 + g * (1 + QQPAR7 * lq * lq * LAYERTURB(k)) + ts / h * (0.9 * snk + s1 + 0.9 * s2);
      ex[c * KC + k] = (h * TURBQ2(l, k) + 2 * ts * (prd + p1 + p2)) / d / h;
      ey[c * KC + k] =
          (h * h * TURBQ2L(l, k) + ts * h * lq * (0.9 * prd + p1 + 0.9 * p2)) / e / (h * h);
    }
  }
  CALQQ2T(kTime);
  for (int c = 0; c < 2; ++c) {
    const i32 l = c == 0 ? dev : veg;
    for (i32 k = 1; k < KC; ++k) {
      SCOPED_TRACE(::testing::Message() << "cell " << l << " interface " << k);
      EXPECT_NEAR(TURBQ2(l, k), ex[c * KC + k], 2e-6 * ex[c * KC + k]);
      EXPECT_NEAR(TURBQ2L(l, k), ey[c * KC + k], 2e-6 * ey[c * KC + k]);
    }
  }
  // Without the option the same state gives other values (the terms are off).
  const f32 with = TURBQ2(dev, 1);
  make_columns(3, 2, 1);
  CALQQ2T(kTime);
  EXPECT_NE(TURBQ2(dev, 1), with);
}

TEST(Calqq2t, WaveSourceOnlyInWaveCellsTheOthersTakeThePlainStep) {
  // Three cells: a wave cell, a dry wave cell and a cell outside the wave mask.
  const auto run = [](i32 iswave, std::vector<f32>& out) {
    make_columns(3, 3, 1);
    ISWAVE = iswave;
    WAVECOUNT = 0;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) WVLAYER(l, k) = 1e-4f;
    for (i32 k = 1; k <= KC; ++k) WVPROFA(k) = WVPROFB(k) = 0.5f;
    WAVEMASK(LIJ(1, 1)) = WAVEMASK(LIJ(2, 1)) = true;
    CELLWET(LIJ(2, 1)) = false;
    CALQQ2T(kTime);
    out.clear();
    for (i32 l = 2; l <= LA; ++l) out.push_back(TURBQ2(l, 1));
  };
  std::vector<f32> plain, wave, wind;
  run(0, plain);
  run(2, wave);
  EXPECT_GT(wave[0], plain[0]) << "the wave source adds turbulence";
  EXPECT_LT(wave[1], 0.5f * plain[1]) << "a dry wave cell sees only its boundary values";
  EXPECT_EQ(wave[2], plain[2]) << "outside the wave mask the plain step runs";
  EXPECT_GT(plain[2], QQMIN);
  run(5, wind);  // a wind-wave option: every cell takes the plain step
  EXPECT_EQ(wind, plain);
}

TEST(Calqq2t, DryCellsKeepTheirStateUnderNegativeWetting) {
  make_columns(3, 3, 1);
  WETDRYNEG = 1;
  const i32 dry = LIJ(2, 1);
  CELLWET(dry) = false;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) QXTRAN(l, k) = IL(l) > 1 ? 1.0f : 0.0f;
  std::vector<f32> before;
  for (const FArray<f32, 2>* a : {&TURBQ2, &TURBQ2L, &QQLOWER, &TURBQ2P, &TURBQ2LP})
    for (i32 k = 1; k < KC; ++k) before.push_back((*a)(dry, k));
  const f32 wet_before = TURBQ2(LIJ(3, 1), 1);
  CALQQ2T(kTime);
  std::vector<f32> after;
  for (const FArray<f32, 2>* a : {&TURBQ2, &TURBQ2L, &QQLOWER, &TURBQ2P, &TURBQ2LP})
    for (i32 k = 1; k < KC; ++k) after.push_back((*a)(dry, k));
  EXPECT_EQ(before, after);
  EXPECT_NE(TURBQ2(LIJ(3, 1), 1), wet_before);
  for (i32 k = 1; k < KC; ++k) {
    EXPECT_EQ(TURBCOEFB(dry, k), 0.0f) << "no flux through a dry cell's own faces";
    EXPECT_EQ(TURBCOEFB(dry + 1, k), TURBQ2(dry, k)) << "the wet neighbour's face carries flow";
  }
}

TEST(Calqq2t, FluxesLeftInTheEdgeEntriesByOtherRoutinesAreIgnored) {
  make_columns(3, 2, 2);
  std::vector<f32> clean;
  CALQQ2T(kTime);
  for (i32 l = 2; l <= LA; ++l) clean.push_back(TURBQ2(l, 1));
  make_columns(3, 2, 2);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l : {1, LC})
      TURBCOEFA(l, k) = TURBCOEFB(l, k) = TURBCOEFC(l, k) = TURBCOEFD(l, k) = 1.0f;
  CALQQ2T(kTime);
  std::vector<f32> dirty;
  for (i32 l = 2; l <= LA; ++l) dirty.push_back(TURBQ2(l, 1));
  EXPECT_EQ(clean, dirty);
}

TEST(Calqq2t, OneAndFourThreadsGiveTheSameState) {
  // The larger basin has more cells than one cache run of a single thread's block, so the
  // runs split where the four threads' blocks do not.
  for (const auto& [ni, nj] : {std::pair{9, 7}, std::pair{60, 48}}) {
    std::vector<f32> out[2];
    for (int t = 0; t < 2; ++t) {
      LayeredSetup s;
      s.basin.ni = ni;
      s.basin.nj = nj;
      s.basin.kc = 5;
      s.basin.threads = t == 0 ? 1 : 4;
      s.basin.bed = [](int i, int j) { return -3.0f - 0.5f * static_cast<f32>(i + j); };
      s.conc = {{ObcSide::kWest, 1, 3}, {ObcSide::kEast, ni, 4}, {ObcSide::kSouth, 5, 1}};
      testing::make_layered(s);
      GBUOY = 9.81f;
      VEGOPTION = 1;
      for (i32 l = 2; l <= LA; ++l) {
        H1P(l) = HP(l);
        for (i32 k = 1; k <= KC; ++k) {
          TURBQ2(l, k) = 1e-4f * static_cast<f32>(1 + (l * 7 + k * 3) % 11);
          TURBLEN(l, k) = std::sqrt(TURBQ2(l, k));
          QQLOWER(l, k) = 0.01f * static_cast<f32>(1 + (l + k) % 9);
          TURBQ2L(l, k) = TURBQ2(l, k) * QQLOWER(l, k);
          BUOY(l, k) = 1e-4f * static_cast<f32>((l * 5 + k) % 7);
          UVEL(l, k) = 0.05f * static_cast<f32>((l + 2 * k) % 5) - 0.1f;
          VVEL(l, k) = 0.04f * static_cast<f32>((3 * l + k) % 4) - 0.05f;
          QXTRAN(l, k) = UVEL(l, k) * 50.0f;
          QYTRAN(l, k) = VVEL(l, k) * 50.0f;
          QZTRAN(l, k) = 1e-5f * static_cast<f32>((l + k) % 3 - 1);
          EXPLKB(l, k) = EXPLKA(l, k) = 1e-3f;
          AV(l, k) = 1e-3f;
          AB(l, k) = 1e-4f;
          QQWORK3(l, k) = 2e-4f;
        }
      }
      for (int step = 0; step < 3; ++step) CALQQ2T(kTime);
      expect_invariants();
      for (const FArray<f32, 2>* a : {&TURBQ2, &TURBQ2L, &QQLOWER, &TURBLEN})
        out[t].insert(out[t].end(), a->begin(), a->end());
    }
    ASSERT_EQ(out[0].size(), out[1].size());
    EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(f32)), 0)
        << ni << " x " << nj << " cells";
  }
}

}  // namespace
}  // namespace kova
