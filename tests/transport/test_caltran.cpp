// The constituent advection step against its known answers: mass conserved to round-off in a
// closed basin and a uniform field kept uniform under every variant, a 1-D step front against
// upwind diffusion with and without the limiter, exact shifts at Courant 1 and the Gaussian's
// decay, and the source terms entering layers of a drying cell with their full weight.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/blocks.hpp"
#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::FlowDriver;
using testing::make_transport_basin;
using testing::mass;
using testing::range;
using testing::TransportSetup;

struct Variant {
  const char* name;
  int istl;    // 2 two-level step, 3 leapfrog step
  int scheme;  // ISADVSCHEME of salinity
  int icorr, ilim;
};

const Variant kVariants[] = {
    {"upwind", 2, 0, 0, 0},
    {"upwind three-level", 3, 0, 0, 0},
    {"central three-level", 3, 1, 0, 0},
    {"mid-level three-level", 3, 2, 0, 0},
    {"upwind + correction 1, no limiter", 2, 0, 1, 0},
    {"upwind + correction 1, limiter 1", 2, 0, 1, 1},
    {"upwind + correction 1, limiter 2", 2, 0, 1, 2},
    {"upwind + correction 1, limiter 3", 2, 0, 1, 3},
    {"upwind + correction 2, no limiter", 2, 0, 2, 0},
    {"upwind + correction 2, limiter 1", 2, 0, 2, 1},
    {"upwind + correction 2, limiter 2", 2, 0, 2, 2},
    {"upwind + correction 2, limiter 3", 2, 0, 2, 3},
    {"mid-level + correction 2, limiter 1", 3, 2, 2, 1},
};

struct Grid {
  int ni, nj, kc;
};
const Grid kGrids[] = {{1, 5, 1}, {1, 5, 3}, {3, 3, 1}, {3, 3, 2},
                       {3, 3, 3}, {5, 1, 2}, {5, 1, 3}, {6, 4, 3}};

// Salinity alone in a closed basin driven by the flow driver, through the transport driver.
void setup_salinity(const Grid& g, const Variant& v) {
  TransportSetup s;
  s.ni = g.ni;
  s.nj = g.nj;
  s.kc = g.kc;
  make_transport_basin(s);
  ISTRAN(1) = 1;
  ISADVSCHEME(1) = v.scheme;
  ICORRPASS(1) = v.icorr;
  ILIMITPASS(1) = v.ilim;
  TIMELOOPOPT = v.istl == 3 ? 0 : 1;
}

void run(FlowDriver& flows, const Variant& v, int steps, const std::function<void(int)>& after) {
  const i32 istl = v.istl, is2tl = v.istl == 3 ? 0 : 1;
  for (int n = 1; n <= steps; ++n) {
    N = n;
    flows.step(n, istl);
    CALCONC(istl, is2tl);
    after(n);
  }
}

TEST(Caltran, ClosedBasinConservesMassUnderEveryVariant) {
  for (const Grid& g : kGrids)
    for (const Variant& v : kVariants) {
      setup_salinity(g, v);
      std::mt19937 rng(7);
      std::uniform_real_distribution<float> u(5.0f, 35.0f);
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) SAL(l, k) = SAL1(l, k) = u(rng);
      FlowDriver flows(11, 0.3f, 0.02f, 2000.0f);
      const double m0 = mass(SAL);
      double worst = 0.0;
      run(flows, v, 500, [&](int) { worst = std::max(worst, std::fabs(mass(SAL) - m0) / m0); });
      EXPECT_LT(worst, 1e-5) << v.name << " on " << g.ni << "x" << g.nj << "x" << g.kc;
    }
}

TEST(Caltran, UniformFieldStaysUniformWhenFlowsSatisfyContinuity) {
  for (const Grid& g : kGrids)
    for (const Variant& v : kVariants) {
      setup_salinity(g, v);
      const f32 c0 = 12.5f;
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 1; l <= LC; ++l) SAL(l, k) = SAL1(l, k) = c0;
      FlowDriver flows(5, 0.3f, 0.02f, 2000.0f);
      float worst = 0.0f;
      run(flows, v, 500, [&](int) {
        const auto r = range(SAL);
        worst = std::max({worst, std::fabs(r.hi - c0), std::fabs(r.lo - c0)});
      });
      // Not a unit in the last place: the depth rounds the continuity, the field does not.
      EXPECT_EQ(worst, 0.0f) << v.name << " on " << g.ni << "x" << g.nj << "x" << g.kc;
    }
}

// A depth change the volume fluxes do not carry (the bed of one cell lowered by 2 mm a step
// after the flows are set): the cell's layers are diluted as its content spreads over the new
// depth, and the content of the basin is kept.
TEST(Caltran, DepthChangeBeyondTheFluxesDilutesTheCellAndKeepsItsContent) {
  for (const Variant& v : {kVariants[0], kVariants[1], kVariants[5]}) {
    setup_salinity(Grid{3, 3, 3}, v);
    const f32 c0 = 20.0f;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) SAL(l, k) = SAL1(l, k) = c0;
    FlowDriver flows(5, 0.3f, 0.02f, 2000.0f);
    const i32 lbed = LIJ(3, 3);
    const double m0 = mass(SAL);
    for (int n = 1; n <= 40; ++n) {
      N = n;
      flows.step(n, v.istl);
      HP(lbed) += 0.002f;
      HPAUX(lbed) = 1.0f / HP(lbed);
      const f32 before = SAL(lbed, 2);
      CALCONC(v.istl, v.istl == 3 ? 0 : 1);
      if (n == 1) {
        EXPECT_NEAR(SAL(lbed, 2), before * (1.0 - 0.002 / HP(lbed)), 1e-5) << v.name;
      }
      ASSERT_NEAR(mass(SAL), m0, 1e-6 * m0) << v.name << " step " << n;
    }
    EXPECT_LT(SAL(lbed, 1), c0) << v.name;
  }
}

// A long strip in I with a uniform flow towards +I at Courant 0.5 through two-level steps.
void setup_strip(int ni, float courant, int icorr, int ilim) {
  TransportSetup s;
  s.ni = ni;
  s.nj = 1;
  s.kc = 1;
  make_transport_basin(s);
  ISTRAN(1) = 1;
  ICORRPASS(1) = icorr;
  ILIMITPASS(1) = ilim;
  const f32 u = courant * DXCELL(2) / DT;
  for (i32 l = 2; l <= LA; ++l) {
    QXTRAN(l, 1) = u * YLENU(l) * HP(l);
    QXLAYFACE(l, 1) = u;
  }
}

std::vector<f32> strip_profile() {
  std::vector<f32> c;
  for (i32 l = 2; l <= LA; ++l) c.push_back(SAL(l, 1));
  return c;
}

// Cells strictly between 10 % and 90 % of a unit step: the width of both fronts.
int front_cells(const std::vector<f32>& c) {
  int n = 0;
  for (f32 v : c) n += (v > 0.1f && v < 0.9f) ? 1 : 0;
  return n;
}

TEST(Caltran, StepProfileStaysBoundedAndTheLimiterSharpensIt) {
  struct Case {
    const char* name;
    int icorr, ilim;
    int front_lo, front_hi;  // expected width of both fronts [cells]
    float max_lo, max_hi;    // expected largest value
  };
  const Case cases[] = {
      {"upwind", 0, 0, 23, 25, 0.0f, 1.0f + 1e-6f},
      {"upwind + FCT", 1, 1, 12, 14, 0.0f, 1.0f + 1e-6f},
      {"upwind + correction without limiter", 1, 0, 0, 1000, 1.14f, 1.19f},
  };
  int fronts[2] = {0, 0};
  for (const Case& c : cases) {
    setup_strip(240, 0.5f, c.icorr, c.ilim);
    for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = (l >= 42 && l < 82) ? 1.0f : 0.0f;
    for (int n = 1; n <= 100; ++n) {
      N = n;
      CALCONC(2, 1);
    }
    const std::vector<f32> p = strip_profile();
    const auto r = range(SAL);
    EXPECT_GE(r.lo, -1e-6f) << c.name;
    EXPECT_GE(r.hi, c.max_lo) << c.name;
    EXPECT_LE(r.hi, c.max_hi) << c.name;
    const int w = front_cells(p);
    EXPECT_GE(w, c.front_lo) << c.name;
    EXPECT_LE(w, c.front_hi) << c.name;
    if (c.icorr == 0) fronts[0] = w;
    if (c.icorr == 1 && c.ilim == 1) fronts[1] = w;
  }
  EXPECT_LT(fronts[1], 0.65 * fronts[0]);
}

TEST(Caltran, UpwindAtCourantOneShiftsTheProfileOneCellPerStep) {
  TransportSetup s;
  s.ni = 60;
  s.nj = 1;
  s.dx = s.dy = 2.0f;
  s.dt = 1.0f;
  s.depth = 2.0f;
  make_transport_basin(s);
  ISTRAN(1) = 1;
  for (i32 l = 2; l <= LA; ++l) QXTRAN(l, 1) = 2.0f * YLENU(l) * HP(l);  // 2 m/s over 2 m
  for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = (l >= 5 && l < 15) ? 1.0f : 0.0f;
  for (int n = 1; n <= 20; ++n) {
    N = n;
    CALCONC(2, 1);
    for (i32 l = 3; l <= LA; ++l)
      ASSERT_EQ(SAL(l, 1), (l >= 5 + n && l < 15 + n) ? 1.0f : 0.0f)
          << "step " << n << " cell " << l;
  }
}

TEST(Caltran, UpwindGaussianSpreadsByItsNumericalDiffusion) {
  setup_strip(200, 0.5f, 0, 0);
  const double sigma0 = 5.0, x0 = 60.0;
  for (i32 l = 2; l <= LA; ++l) {
    const double x = l - x0;
    SAL(l, 1) = static_cast<f32>(std::exp(-0.5 * x * x / (sigma0 * sigma0)));
  }
  for (int n = 1; n <= 100; ++n) {
    N = n;
    CALCONC(2, 1);
  }
  // u dx (1 - Cr) t = 0.5 x 0.5 x 100 cells^2 = 25 cells^2.
  const double expect = sigma0 / std::sqrt(sigma0 * sigma0 + 25.0);
  EXPECT_NEAR(range(SAL).hi, expect, 0.01 * expect);
}

// Sources through the transport driver: the mass change of every step equals the step times
// the net source rate, also in the source-only update of a cell with four dry faces.
TEST(Caltran, SourceMassEntersWithItsFullWeightInEveryLayer) {
  struct Case {
    const char* name;
    bool drying;
  };
  for (const Case& c : {Case{"wet cell", false}, Case{"3-layer cell with dry faces", true}}) {
    TransportSetup s;
    s.ni = 3;
    s.nj = 3;
    s.kc = 3;
    s.nqsij = 1;
    make_transport_basin(s);
    ISTRAN(1) = 1;
    const i32 lsrc = LIJ(2, 2);
    QSIJL(1) = lsrc;
    NBCLIST = 1;
    LBCFLAG(1) = lsrc;
    for (i32 k = 1; k <= KC; ++k) {
      QSIJBAL(k, 1) = 0.5f * k;  // m3/s into each layer
      QSCONC(k, 1, 1) = 30.0f;
      for (i32 l = 2; l <= LA; ++l) SAL(l, k) = 10.0f;
    }
    if (c.drying) {
      WETDRYNEG = 1;
      CELLISTATE(lsrc) = 1;
    }
    double m = mass(SAL);
    for (int n = 1; n <= 20; ++n) {
      N = n;
      // The depth grows by the inflow volume: 1.5 + 1 + 0.5 m3/s over the cell.
      for (i32 l = 2; l <= LA; ++l) H1P(l) = HP(l);
      HP(lsrc) = H1P(lsrc) + DT * 3.0f * CELLAREAINV(lsrc);
      HPAUX(lsrc) = 1.0f / HP(lsrc);
      CALCONC(2, 1);
      double added = 0.0;
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) added += static_cast<double>(TRNTHRH(l, k, 1)) * DT;
      const double now = mass(SAL);
      EXPECT_NEAR(now - m, added, 1e-5 * now) << c.name << " step " << n;
      m = now;
    }
    WETDRYNEG = 0;
  }
}

// A strip three cells wide with a uniform flow along I; the step profile spans all rows.
void setup_wide_strip(int icorr, int ilim) {
  TransportSetup s;
  s.ni = 120;
  s.nj = 3;
  make_transport_basin(s);
  ISTRAN(1) = 1;
  ICORRPASS(1) = icorr;
  ILIMITPASS(1) = ilim;
  const f32 u = 0.5f * DXCELL(2) / DT;
  for (i32 l = 2; l <= LA; ++l) {
    QXTRAN(l, 1) = FACEU(l) * u * YLENU(l) * HP(l);
    QXLAYFACE(l, 1) = FACEU(l) * u;
    SAL(l, 1) = (IL(l) >= 30 && IL(l) < 60) ? 1.0f : 0.0f;
  }
}

// Upwind tables as the transport driver fills them, for the calls of CALTRAN alone.
void fill_upwind_tables() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      UPCELLX(l, k) = QXTRAN(l, k) >= 0.0f ? l - 1 : l;
      UPCELLY(l, k) = QYTRAN(l, k) >= 0.0f ? LJMINUS(l) : l;
      UPLAYERZ(l, k) = QZTRAN(l, k) >= 0.0f ? k : k + 1;
    }
}

// The limiter bounds against a level it saves in the call, whatever the sign of the switches:
// a stale copy in the thread's slab (here values of 1e6 from another constituent) never
// loosens the bounds.
TEST(Caltran, LimiterNeverRunsOnAStaleSavedLevel) {
  struct Case {
    const char* name;
    int icorr, ilim;
  };
  for (const Case& c :
       {Case{"negative limiter switch", 1, -1}, Case{"negative corrective switch", -1, 1}}) {
    setup_wide_strip(c.icorr, c.ilim);
    fill_upwind_tables();
    for (int n = 1; n <= 60; ++n) {
      TRNTHRA.fill(1e6f);
      RINTRAN.fill(1.0f);
      ROUTTRAN.fill(1.0f);
      N = n;
      CALTRAN(2, 1, 1, 1, SAL, SAL1, 1, SALREM, SAL1REM);
    }
    const auto r = range(SAL);
    EXPECT_LE(r.hi, 1.0f + 1e-6f) << c.name;
    EXPECT_GE(r.lo, -1e-6f) << c.name;
  }
}

// With wetting and drying, a dry cell's extremes are what another constituent left on this
// thread; the wet cells beside it must not take them as bounds, so the result never depends on
// them.
TEST(Caltran, DryNeighbourDoesNotEnterTheBounds) {
  std::vector<f32> result[2];
  const f32 stale[2][2] = {{1e6f, -1e6f}, {0.3f, 0.2f}};
  for (int run = 0; run < 2; ++run) {
    setup_wide_strip(1, 1);
    WETDRYNEG = 1;
    // A dry cell in a still southern row, open to the moving row north of it.
    for (i32 i = 1; i <= 120; ++i) QXTRAN(LIJ(i, 1), 1) = QXLAYFACE(LIJ(i, 1), 1) = 0.0f;
    CELLWET(LIJ(45, 1)) = false;
    fill_upwind_tables();
    for (int n = 1; n <= 60; ++n) {
      TRNTHRF.fill(stale[run][0]);
      TRNTHRG.fill(stale[run][1]);
      N = n;
      CALTRAN(2, 1, 1, 1, SAL, SAL1, 1, SALREM, SAL1REM);
    }
    result[run] = strip_profile();
    EXPECT_LE(range(SAL).hi, 1.0f + 1e-6f);
    WETDRYNEG = 0;
  }
  EXPECT_EQ(result[0], result[1]);
}

// One layer with a vertical flow at the surface (wave additions): nothing crosses it.
TEST(Caltran, OneLayerSurfaceCarriesNoFlux) {
  for (const Variant& v : kVariants) {
    setup_salinity(Grid{4, 3, 1}, v);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(1.0f, 2.0f);
    for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = SAL1(l, 1) = u(rng);
    FlowDriver flows(3, 0.3f, 0.0f, 2000.0f);
    const double m0 = mass(SAL);
    run(flows, v, 50, [&](int) {
      for (i32 l = 2; l <= LA; ++l) QZTRAN(l, 1) = 1e-3f * static_cast<f32>(l % 3 + 1);
      FZTRAN.fill(0.0f);  // nothing another constituent left may cross either
    });
    EXPECT_NEAR(mass(SAL), m0, 1e-5 * m0) << v.name;
  }
}

TEST(Caltran, NoCorrectionAroundInflowCellsAndAtConcentrationBoundaries) {
  TransportSetup s;
  s.ni = 12;
  s.nj = 3;
  s.kc = 2;
  s.nqsij = 1;
  s.ncbw = 1;
  make_transport_basin(s);
  ISTRAN(1) = 1;
  ICORRPASS(1) = 1;
  ILIMITPASS(1) = 1;
  testing::add_conc_boundary(testing::ObcSide::kWest, 1, 2);
  const i32 src = LIJ(6, 2);
  NQSIJ = 1;
  QSIJL(1) = src;
  QSIJBAL(1, 1) = 1.0f;  // inflow in layer 1 only
  QSCONC(1, 1, 1) = 5.0f;
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SAL(l, k) = u(rng);
      QXTRAN(l, k) = FACEU(l) * 100.0f * (u(rng) - 0.3f);
      QYTRAN(l, k) = FACEV(l) * 100.0f * (u(rng) - 0.5f);
      QXLAYFACE(l, k) = QXTRAN(l, k) * 1e-3f;
      QYLAYFACE(l, k) = QYTRAN(l, k) * 1e-3f;
    }
  for (i32 l = 2; l <= LA; ++l) QZTRAN(l, 1) = 1e-4f * (u(rng) - 0.5f);
  fill_upwind_tables();
  const i32 lb = LIJ(1, 2);
  const f32 before = SAL(lb, 1);
  N = 1;
  CALTRAN(2, 1, 1, 1, SAL, SAL1, 1, SALREM, SAL1REM);
  const LayerField fx(FXTRAN, 1), fy(FYTRAN, 1), fz(FZTRAN, 1);
  EXPECT_EQ(fx(src, 1), 0.0f);
  EXPECT_EQ(fx(src + 1, 1), 0.0f);
  EXPECT_EQ(fy(src, 1), 0.0f);
  EXPECT_EQ(fy(LJPLUS(src), 1), 0.0f);
  EXPECT_EQ(fz(src, 1), 0.0f);
  EXPECT_NE(fx(src, 2), 0.0f) << "the layer without inflow is corrected";
  // The boundary cell keeps the value of the boundary step; its inner face and every face of
  // the first cell inside carry no limited correction.
  const i32 in = lb + 1;
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_EQ(fx(in, k), 0.0f);
    EXPECT_EQ(fx(in + 1, k), 0.0f);
    EXPECT_EQ(fy(in, k), 0.0f);
    EXPECT_EQ(fy(LJPLUS(in), k), 0.0f);
  }
  EXPECT_NE(SAL(lb, 1), before);
}

TEST(Caltran, LimiterDiagnosticsListEveryCellOutsideItsBounds) {
  TransportSetup s;
  s.ni = 3;
  s.nj = 2;
  make_transport_basin(s);
  ISTRAN(1) = 1;
  ICORRPASS(1) = 1;
  ILIMITPASS(1) = 99;
  WETDRYNEG = 1;
  // Dry cells keep their value and bounds of 0, so each is listed.
  const i32 a = LIJ(2, 1), b = LIJ(3, 1), c = LIJ(1, 2);
  for (i32 l : {a, b, c}) CELLWET(l) = false;
  SAL(a, 1) = 5.0f;
  SAL(b, 1) = -2.5f;
  SAL(c, 1) = 1.0e9f;
  fill_upwind_tables();
  N = 12;
  ::testing::internal::CaptureStdout();
  CALTRAN(2, 1, 1, 1, SAL, SAL1, 1, SALREM, SAL1REM);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "  FCT DIAGNOSTICS AT N =    12\n"
            "  CON =       5.0000   CMAX =       0.0000   I,J,K=         2         1         1\n"
            "  CMIN =       0.0000   CON =      -2.5000   I,J,K=         3         1         1\n"
            "  CON = 1.000000E+09   CMAX =       0.0000   I,J,K=         1         2         1\n");
  WETDRYNEG = 0;
}

// The mid-level value of a source cell is the half-way value of the step's source increase, in
// every layer of a cell whose layers are a third of the depth each.
TEST(Caltran, MidLevelValueOfASourceCellIsHalfWay) {
  TransportSetup s;
  s.ni = 3;
  s.nj = 3;
  s.kc = 3;
  s.nqsij = 1;
  make_transport_basin(s);
  ISADVSCHEME(1) = 2;
  TIMELOOPOPT = 0;
  const i32 src = LIJ(2, 2);
  NQSIJ = 1;
  QSIJL(1) = src;
  for (i32 k = 1; k <= KC; ++k) {
    QSIJBAL(k, 1) = 0.5f * k;
    QSCONC(k, 1, 1) = 40.0f;
    for (i32 l = 2; l <= LA; ++l) SAL(l, k) = SAL1(l, k) = 10.0f;
  }
  fill_upwind_tables();
  CALTRAN(3, 0, 1, 1, SAL, SAL1, 1, SALREM, SAL1REM);
  for (i32 k = 1; k <= KC; ++k)
    EXPECT_NEAR(CMIDTRAN(src, k, 1) - 10.0f, 0.5f * (SAL(src, k) - 10.0f), 1e-5f) << k;
}

TEST(Caltran, ElevationBoundaryCellsKeepTheirEntryValueOnlyUnderSchemeZero) {
  for (i32 scheme : {0, 3}) {
    TransportSetup s;
    s.ni = 5;
    s.nj = 1;
    s.open = {testing::ObcCell{testing::ObcSide::kWest, 1, 1, 0}};
    make_transport_basin(s);
    ISADVSCHEME(1) = scheme;
    const i32 lb = LIJ(1, 1);
    for (i32 l = 2; l <= LA; ++l) {
      SAL(l, 1) = l == lb ? 0.0f : 20.0f;
      QXTRAN(l, 1) = l == lb ? 0.0f : -500.0f;  // towards the boundary
    }
    fill_upwind_tables();
    CALTRAN(2, 1, 1, 1, SAL, SAL1, 1, SALREM, SAL1REM);
    if (scheme == 0) {
      EXPECT_EQ(SAL(lb, 1), 0.0f);
    } else {
      EXPECT_GT(SAL(lb, 1), 0.0f);
    }
    EXPECT_EQ(SAL1(lb, 1), 0.0f) << "the previous level holds the entry value";
  }
}

// Water quality: one array is both levels, and the boundary tables are read at the variable's
// column after the fixed constituents and the classes.
TEST(Caltran, WaterQualityVariableAdvancesInPlaceAtItsShiftedColumn) {
  TransportSetup s;
  s.ni = 4;
  s.nj = 1;
  s.ntox = 1;
  s.nsed = 1;
  s.ncbw = 1;
  make_transport_basin(s);
  LCDIMWQ = LCDIM;
  NWQCONSTDIM = 2;
  WQCONC.allocate(Dim(LCDIMWQ), Dim(KCDIM), Dim(0, NWQCONSTDIM));
  WQCONCREM.allocate(Dim(LCDIMWQ), Dim(KCDIM), Dim(0, NWQCONSTDIM));
  NCONDIM = std::max(NCONDIM, 4 + 1 + 1 + 2);
  OBCCON2.allocate(Dim(NBBWM), Dim(2), Dim(NCONDIM));
  OBCCSER2.allocate(Dim(NBBWM), Dim(NCONDIM));
  OBCCLOS2.allocate(Dim(NBBWM), Dim(KCDIM), Dim(NCONDIM));
  OBCNLOS2.allocate(Dim(NBBWM), Dim(KCDIM), Dim(NCONDIM));
  CSERNOW.allocate(Dim(KCDIM), Dim(0, NCONSERDIM), Dim(NCONDIM));
  testing::add_conc_boundary(testing::ObcSide::kWest, 1, 1);
  const i32 col = 2 + 1 + 1 + 4;  // variable 2
  OBCCON2(1, 1, col) = OBCCON2(1, 2, col) = 9.0f;
  const LayerField wq(WQCONC, 2);
  for (i32 l = 2; l <= LA; ++l) {
    wq(l, 1) = 1.0f;
    QXTRAN(l, 1) = l == LIJ(1, 1) ? 0.0f : 100.0f;  // inflow at the west boundary
  }
  fill_upwind_tables();
  const RemField wqrem(WQCONCREM, 2);
  CALTRAN(2, 1, 8, 2, wq, wq, 1, wqrem, wqrem);
  EXPECT_EQ(wq(LIJ(1, 1), 1), 9.0f);
  EXPECT_FLOAT_EQ(wq(LIJ(3, 1), 1), 1.0f);
}

// The whole team shares out the cells of one constituent's step: the result is the one
// thread's bit for bit, under every variant, with and without wetting and drying, with an
// inflow cell (no correction around it) and a concentration boundary.
TEST(Caltran, WholeTeamStepGivesTheOneThreadResultBitForBit) {
  auto setup = [](const Variant& v, int threads, bool wd) {
    TransportSetup s;
    s.ni = 40;
    s.nj = 30;
    s.kc = 3;
    s.nqsij = 1;
    s.ncbw = 1;
    s.threads = threads;
    make_transport_basin(s);
    ISTRAN(1) = 1;
    ISADVSCHEME(1) = v.scheme;
    ICORRPASS(1) = v.icorr;
    ILIMITPASS(1) = v.ilim;
    TIMELOOPOPT = v.istl == 3 ? 0 : 1;
    testing::add_conc_boundary(testing::ObcSide::kWest, 1, 15);
    NQSIJ = 1;
    QSIJL(1) = LIJ(20, 12);
    QSIJBAL(1, 1) = 1.0f;
    QSCONC(1, 1, 1) = 5.0f;
    WETDRYNEG = wd ? 1 : 0;
    if (wd) CELLWET(LIJ(25, 20)) = false;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) SAL(l, k) = SAL1(l, k) = u(rng);
  };
  for (const bool wd : {false, true})
    for (const Variant& v : kVariants) {
      std::vector<f32> result[2];
      for (int run = 0; run < 2; ++run) {
        setup(v, run == 0 ? 1 : 4, wd);
        FlowDriver flows(9, 0.3f, 0.02f, 2000.0f);
        const i32 istl = v.istl, is2tl = v.istl == 3 ? 0 : 1;
        for (int n = 1; n <= 8; ++n) {
          N = n;
          flows.step(n, istl);
          fill_upwind_tables();
          if (run == 0)
            CALTRAN(istl, is2tl, 1, 1, SAL, SAL1, 1, SALREM, SAL1REM);
          else
            parallel_region(4, [&] { caltran_team(istl, is2tl, 1, 1, SAL, SAL1, SALREM, SAL1REM); });
        }
        result[run].assign(SAL.begin(), SAL.end());
        result[run].insert(result[run].end(), SAL1.begin(), SAL1.end());
      }
      EXPECT_EQ(result[0], result[1]) << v.name << (wd ? " with wetting and drying" : "");
    }
  WETDRYNEG = 0;
}

}  // namespace
}  // namespace kova
