// The two-time-level external step: the assembled system, the source limits, wetting and
// drying with the drying loss, the diagnostics, thread-count independence and two physical
// answers: a lake at rest stays at rest, and a closed basin with a cosine tilt oscillates with
// the period of its first seiche mode.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;
using testing::make_basin;
using testing::step_external;

class Calpuv2cTest : public HydroTest {};

// Largest |elevation change| and |face velocity| after the steps.
struct RestDrift {
  f32 eta = 0.0f;
  f32 speed = 0.0f;
};

RestDrift run_at_rest(int steps) {
  std::vector<f32> eta0(LCDIM + 1, 0.0f);
  for (i32 l = 2; l <= LA; ++l) eta0[l] = P(l) * GRAVINV;
  RestDrift d;
  for (int n = 0; n < steps; ++n) step_external();
  for (i32 l = 2; l <= LA; ++l) {
    d.eta = std::max(d.eta, std::fabs(P(l) * GRAVINV - eta0[l]));
    d.speed = std::max(d.speed, std::max(std::fabs(UVEL(l, 1)), std::fabs(VVEL(l, 1))));
  }
  return d;
}

TEST_F(Calpuv2cTest, LakeAtRestStaysAtRest) {
  struct Case {
    const char* name;
    bool steps;
    bool buoyancy;
    bool friction;
  };
  const Case cases[] = {{"flat bed", false, false, false},
                        {"bed with steps of metres", true, false, false},
                        {"steps, uniform buoyancy", true, true, false},
                        {"steps, implicit bottom friction", true, false, true}};
  for (const Case& c : cases) {
    BasinSetup s;
    s.ni = 12;
    s.nj = 7;
    s.eta = 0.5f;
    s.threads = 2;
    if (c.steps) s.bed = [](int i, int j) { return -(1.0f + 3.0f * ((i / 3 + j) % 3)); };
    make_basin(s);
    if (c.buoyancy) {
      BUOYSCALE = 1.0f;
      GBUOY = GRAV;
      for (i32 l = 2; l <= LA; ++l) BUOY(l, 1) = 0.02f;
    }
    if (c.friction) {
      BSTRESSOPT = 2;
      PUVPAR4 = 1.0f;
      PUVPAR5 = 0.0f;
      for (i32 l = 2; l <= LA; ++l) BOTROUGHY(l) = BOTROUGHX(l) = 0.003f;
    }
    const RestDrift d = run_at_rest(200);
    EXPECT_LT(d.eta, 1e-5f) << c.name;
    EXPECT_LT(d.speed, 1e-5f) << c.name;
  }
}

// A closed basin 10 km long and 10 m deep in 40 cells, frictionless, started from a cosine
// tilt of 0.1 m: the first seiche mode, period 2L / sqrt(gH). The face flows are the external
// mode's own; the single-layer velocities stand in for the layer-velocity step, and no
// explicit momentum terms are formed (linear long waves, no advection).
TEST_F(Calpuv2cTest, ClosedBasinSeicheHasItsPeriodAndKeepsItsAmplitude) {
  const f32 length = 10000.0f, depth = 10.0f, a0 = 0.1f;
  BasinSetup s;
  s.ni = 40;
  s.nj = 1;
  s.dx = length / 40.0f;
  s.dy = 250.0f;
  s.dt = 10.0f;
  s.bed = [](int, int) { return -10.0f; };
  make_basin(s);
  for (i32 l = 2; l <= LA; ++l) {
    const f32 x = (static_cast<f32>(IL(l)) - 0.5f) * s.dx;
    HP(l) = depth + a0 * std::cos(3.14159265f * x / length);
  }
  // Rebuild the levels and face depths of the tilted surface by the step's own rules.
  for (i32 l = 2; l <= LA; ++l) {
    P(l) = (HP(l) + BELV(l)) * GRAV;
    H1P(l) = HP(l);
  }
  for (i32 l = 2; l <= LA; ++l) {
    HU(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(l - 1) * HP(l - 1)) * AREAUINV(l);
    VFLOWHD(l) = 1.0f / std::max(HU(l), 1e-6f);
  }

  const f64 period = 2.0 * length / std::sqrt(9.81 * depth);
  const i32 west = LIJ(1, 1);
  const f32 start = testing::eta_at(1, 1);
  std::vector<f64> ups;  // times of upward zero crossings at the west end
  f32 last = start;
  f32 peak5 = 0.0f;
  const int steps = static_cast<int>(6.0 * period / s.dt);
  for (int n = 1; n <= steps; ++n) {
    step_external();
    const f32 now = P(west) * GRAVINV;
    if (last < 0.0f && now >= 0.0f)
      ups.push_back((n - 1 + last / (last - now)) * static_cast<f64>(s.dt));
    const f64 t = n * static_cast<f64>(s.dt);
    if (t > 4.5 * period && t <= 5.5 * period) peak5 = std::max(peak5, now);
    last = now;
  }
  ASSERT_GE(ups.size(), 4u);
  const f64 measured = (ups.back() - ups.front()) / static_cast<f64>(ups.size() - 1);
  EXPECT_NEAR(measured, period, 0.01 * period) << "measured " << measured << " s";
  EXPECT_GE(peak5, 0.97f * start);
}

TEST_F(Calpuv2cTest, AssemblyTables) {
  // Water in two columns and one lone cell between them with all four faces closed.
  BasinSetup s;
  s.ni = 6;
  s.nj = 3;
  s.eta = 0.0f;
  s.water = [](int i, int j) { return i == 1 || i == 2 || i == 6 || (i == 4 && j == 2); };
  make_basin(s);
  // A lake at rest with the surface at 1 m.
  for (i32 l = 2; l <= LA; ++l) {
    HP(l) = 1.0f - BELV(l);
    H1P(l) = HP(l);
    P(l) = (HP(l) + BELV(l)) * GRAV;
  }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    HU(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(l - 1) * HP(l - 1)) * AREAUINV(l);
    HV(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(ls) * HP(ls)) * AREAVINV(l);
  }
  const i32 lone = LIJ(4, 2);
  QSUMCELL(lone) = 2.0f;
  QSUMLK(lone, 1) = 2.0f;
  const f32 p0 = P(LIJ(2, 2));
  const f32 h_face = HU(LIJ(2, 2));
  CALPUV2C();

  // Rest: the right-hand side is the cell volume term alone.
  const i32 mid = LIJ(2, 2);
  EXPECT_EQ(FP(mid), DTSTEPINV * CELLAREA(mid) * p0);
  // An open face with friction factor 1 and conductance 1: -g dt H / 4.
  EXPECT_FLOAT_EQ(OBCPSUM1(mid), -GRAV * DT * h_face / 4.0f);
  EXPECT_EQ(OBCPSUM4(LIJ(1, 2)), OBCPSUM1(mid));
  EXPECT_EQ(OBCPSUM4(mid), 0.0f);  // toward land
  // The lone cell: no coupling, FP = FPOLD + g Q, and its depth takes the source alone.
  EXPECT_EQ(OBCPSUM1(lone), 0.0f);
  EXPECT_EQ(OBCPSUM2(lone), 0.0f);
  EXPECT_EQ(OBCPSUM3(lone), 0.0f);
  EXPECT_EQ(OBCPSUM4(lone), 0.0f);
  EXPECT_EQ(FP(lone), FPOLD(lone) - 0.5f * GRAV * (-2.0f * 2.0f));
  EXPECT_FLOAT_EQ(HP(lone), H1P(lone) + 2.0f * DT / CELLAREA(lone));
  // Diagonal = area over step less the face coefficients; the system stays symmetric.
  EXPECT_EQ(PSURFBC(mid), DTSTEPINV * CELLAREA(mid) - OBCPSUM2(mid) - OBCPSUM1(mid) -
                              OBCPSUM4(mid) - OBCPSUM3(mid));
  for (i32 l = 2; l < LA; ++l) EXPECT_EQ(OBCPSUM4(l), OBCPSUM1(l + 1)) << l;
}

TEST_F(Calpuv2cTest, WithdrawalLimitByGroundwaterOption) {
  struct Case {
    const char* name;
    i32 gw;
    f32 q;       // cell source [m3/s]
    f32 depth;   // depth at the start [m]
    f32 expect;  // limited source; NAN: computed in the test
  };
  const f32 area = 100.0f * 100.0f, dt = 10.0f, hdry = 0.05f;
  const f32 wet_limit = -(1.0f - hdry) * area * (1.0f / dt);
  const Case cases[] = {
      {"inflow kept", 0, 5.0f, 1.0f, 5.0f},
      {"small withdrawal kept", 0, -2.0f, 1.0f, -2.0f},
      {"withdrawal cut to the water above the dry depth", 0, -5000.0f, 1.0f, wet_limit},
      {"withdrawal from a dry cell cut to zero", 0, -3.0f, 0.04f, 0.0f},
      {"inflow into a dry cell kept", 0, 3.0f, 0.04f, 3.0f},
      {"no limit", -1, -5000.0f, 1.0f, -5000.0f},
      {"groundwater store: limit less seepage and evaporation", 1, -5000.0f, 1.0f, NAN},
  };
  for (const Case& c : cases) {
    BasinSetup s;
    s.ni = 3;
    s.nj = 1;
    s.eta = 0.0f;
    s.bed = [&](int, int) { return -c.depth; };
    make_basin(s);
    GWEXCHOPT = c.gw;
    const i32 l = LIJ(2, 1);
    if (c.gw > 0) {
      PUVPAR6 = 0.3f;
      PUVPAR3 = 1e-5f;
      for (i32 k = 2; k <= LA; ++k) {
        PSURFAUX(k) = BELV(k) - 2.0f;
        HPINIT(k) = BELV(k) - 5.0f;
        EVAPCELL(k) = 2e-6f;
      }
    }
    QSUMCELL(l) = c.q;
    QSUMLK(l, 1) = c.q;
    CALPUV2C();
    f32 expect = c.expect;
    if (c.gw > 0) {
      const f32 seep =
          area * std::min((c.depth - hdry) / dt - 2e-6f, std::min(1e-5f, 0.3f * 2.0f / dt));
      EXPECT_FLOAT_EQ(SEEPCLASS(l), seep) << c.name;
      EXPECT_FLOAT_EQ(DIVEXCELL(l), 2e-6f * area) << c.name;
      expect = -((c.depth - hdry) * area / dt - (seep + 2e-6f * area));
      // The store rises by the seepage over the storage fraction, capped at the bed.
      EXPECT_FLOAT_EQ(PSURFAUX(l), PSURFAUX2(l) + dt * seep / (area * 0.3f)) << c.name;
      // Evaporation met by the water surface: nothing drawn from the store.
      EXPECT_EQ(SOLVAUXA(l), 0.0f) << c.name;
    }
    EXPECT_FLOAT_EQ(QSUMCELL(l), expect) << c.name;
    // The part cut goes back to the layer, which with the store also loses the seepage and
    // the evaporation.
    const f32 layer = c.gw > 0 ? expect - SEEPCLASS(l) - DIVEXCELL(l) : expect;
    EXPECT_FLOAT_EQ(QSUMLK(l, 1), layer) << c.name;
  }
}

TEST_F(Calpuv2cTest, CellAtTheDryDepthIsDryAndItsFacesClose) {
  BasinSetup s;
  s.ni = 5;
  s.nj = 1;
  s.eta = 0.0f;
  // Depth exactly the dry depth at (2,1), just above it at (4,1); surface flat at 0.
  s.bed = [](int i, int) { return i == 2 ? -0.05f : (i == 4 ? -0.0501f : -2.0f); };
  make_basin(s);
  WETDRY = 1;
  CALPUV2C();
  const i32 dry = LIJ(2, 1), wet = LIJ(4, 1);
  EXPECT_EQ(CELLDRYI(dry), 1);
  EXPECT_EQ(FACEU(dry), 0.0f);
  EXPECT_EQ(FACEU(dry + 1), 0.0f);
  EXPECT_EQ(WETDRYB(dry), 0.0f);
  EXPECT_EQ(WETDRYB(dry + 1), 0.0f);
  EXPECT_EQ(CELLDRYI(wet), 0);
  EXPECT_EQ(FACEU(wet), 1.0f);
  EXPECT_EQ(WETDRYB(wet), SOLVCOEFB(wet));
}

// A sloping beach (bed from -2 m to +1 m) with the water tilted toward it: the water runs up
// and off the beach. Returns the volumes of the cells after each step.
struct FlatRun {
  std::vector<f32> hp, p, qx, qy;
  f64 volume0 = 0.0, volume_max_dev = 0.0;
  int dried = 0, rewetted = 0;
  f32 min_depth = 1e30f;
};

FlatRun run_tidal_flat(i32 wetdry, int threads, int steps) {
  BasinSetup s;
  s.ni = 30;
  s.nj = 4;
  s.dx = 50.0f;
  s.dy = 50.0f;
  s.dt = 5.0f;
  s.threads = threads;
  s.eta = 0.0f;
  s.bed = [](int i, int) { return -2.0f + 3.0f * static_cast<f32>(i - 1) / 29.0f; };
  make_basin(s);
  WETDRY = wetdry;
  HDRYMIN = 0.05f;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 eta = 0.6f - 0.04f * static_cast<f32>(IL(l));
    HP(l) = std::max(eta - BELV(l), 0.9f * HDRYMIN);
    H1P(l) = HP(l);
    P(l) = (HP(l) + BELV(l)) * GRAV;
  }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    HU(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(l - 1) * HP(l - 1)) * AREAUINV(l);
    HV(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(ls) * HP(ls)) * AREAVINV(l);
    VFLOWHD(l) = 1.0f / std::max(HU(l), 1e-6f);
    UFLOWHD(l) = 1.0f / std::max(HV(l), 1e-6f);
  }
  auto volume = [] {
    f64 v = 0.0;
    for (i32 l = 2; l <= LA; ++l) v += static_cast<f64>(CELLAREA(l)) * HP(l);
    return v;
  };
  FlatRun r;
  r.volume0 = volume();
  std::vector<i32> was(LCDIM + 1, 0);
  for (int n = 0; n < steps; ++n) {
    step_external();
    for (i32 l = 2; l <= LA; ++l) {
      if (CELLDRYI(l) == 1 && was[l] == 0) ++r.dried;
      if (CELLDRYI(l) == 0 && was[l] == 1) ++r.rewetted;
      was[l] = CELLDRYI(l);
      r.min_depth = std::min(r.min_depth, HP(l));
    }
    r.volume_max_dev = std::max(r.volume_max_dev, std::fabs(volume() - r.volume0));
  }
  r.hp.assign(HP.begin(), HP.end());
  r.p.assign(P.begin(), P.end());
  r.qx.assign(QXEXT.begin(), QXEXT.end());
  r.qy.assign(QYEXT.begin(), QYEXT.end());
  return r;
}

TEST_F(Calpuv2cTest, TidalFlatKeepsItsVolumeAndDepthsOnOneTwoAndFourThreads) {
  for (i32 wetdry : {1, 99}) {
    const FlatRun one = run_tidal_flat(wetdry, 1, 300);
    EXPECT_GE(one.min_depth, 0.0f) << "WETDRY " << wetdry;
    EXPECT_GT(one.dried, 0) << "WETDRY " << wetdry;
    if (wetdry == 99) {
      EXPECT_GT(one.rewetted, 0);
    }
    EXPECT_LT(one.volume_max_dev, 1e-5 * one.volume0) << "WETDRY " << wetdry;
    for (int threads : {2, 4}) {
      const FlatRun more = run_tidal_flat(wetdry, threads, 300);
      EXPECT_EQ(one.hp, more.hp) << "WETDRY " << wetdry << ", " << threads << " threads";
      EXPECT_EQ(one.p, more.p) << "WETDRY " << wetdry << ", " << threads << " threads";
      EXPECT_EQ(one.qx, more.qx) << "WETDRY " << wetdry << ", " << threads << " threads";
      EXPECT_EQ(one.qy, more.qy) << "WETDRY " << wetdry << ", " << threads << " threads";
    }
  }
  testing::set_threads(1);
}

// A shallow pond in a hollow, ringed by dry high ground: its faces are closed by its dry
// neighbours in every step. With DRYLOSSOPT = -3 it is emptied in the fourth step cut off.
TEST_F(Calpuv2cTest, DryingLossEmptiesACutOffCellInTheFourthStep) {
  BasinSetup s;
  s.ni = 3;
  s.nj = 3;
  s.eta = 0.0f;
  s.bed = [](int i, int j) { return (i == 2 && j == 2) ? -0.08f : 0.5f; };
  make_basin(s);
  WETDRY = 1;
  WETDRYNEG = 1;
  DRYLOSSOPT = -3;
  IDEBUG = true;
  const i32 pond = LIJ(2, 2);
  for (i32 l = 2; l <= LA; ++l) {
    if (l == pond) continue;
    HP(l) = 0.01f;
    H1P(l) = HP(l);
    P(l) = (HP(l) + BELV(l)) * GRAV;
  }
  const f32 d0 = HP(pond);
  ASSERT_FLOAT_EQ(d0, 0.08f);
  for (int n = 1; n <= 3; ++n) {
    step_external();
    EXPECT_EQ(DRYFLAG2(pond), n);
    EXPECT_EQ(DRYLOSS(pond), 0.0f);
    EXPECT_FLOAT_EQ(HP(pond), d0);
    if (n >= 2) {
      EXPECT_FALSE(CELLWET(pond)) << n;  // shut at the start of the step and now
      EXPECT_EQ(CELLISTATE(pond), 2) << n;
    }
  }
  step_external();
  EXPECT_EQ(DRYFLAG2(pond), 0);
  EXPECT_FLOAT_EQ(HP(pond), 0.9f * HDRYMIN);
  // The loss leaves the level the step started from too: the cell's faces are shut, so the step
  // carried nothing and that level is the new depth, to the single-precision unit of the depth
  // the loss is booked from.
  EXPECT_NEAR(double(H1P(pond)) + H1PREM(pond), 0.9 * double(HDRYMIN), 4e-9);
  EXPECT_FLOAT_EQ(DRYLOSS(pond), (d0 - 0.9f * HDRYMIN) * CELLAREA(pond) / DT);
  EXPECT_FLOAT_EQ(DRYLOSSVOL(pond), (d0 - 0.9f * HDRYMIN) * CELLAREA(pond));
  EXPECT_TRUE(CELLWET(pond));
  EXPECT_EQ(CELLISTATE(pond), 0);
  // The debug record, whole, in the run log.
  const std::string log = log_text();
  const std::size_t at = log.find(" QDWASTE ");
  ASSERT_NE(at, std::string::npos);
  const std::string rec = log.substr(at, log.find('\n', at) - at);
  EXPECT_EQ(rec.size(), 105u) << rec;
  EXPECT_EQ(rec.substr(0, 21), " QDWASTE      2     2");
}

TEST_F(Calpuv2cTest, ContinuityCheckPrintsResidualsAtRoundOff) {
  BasinSetup s;
  s.ni = 10;
  s.nj = 4;
  s.eta = 0.0f;
  make_basin(s);
  for (i32 l = 2; l <= LA; ++l) {
    HP(l) = 10.0f + 0.05f * static_cast<f32>(IL(l));
    H1P(l) = HP(l);
    P(l) = (HP(l) + BELV(l)) * GRAV;
  }
  step_external();
  PUVOPT = 1;
  ::testing::internal::CaptureStdout();
  step_external();
  const std::string out = ::testing::internal::GetCapturedStdout();
  std::istringstream lines(out);
  std::string mx, mn;
  std::getline(lines, mx);
  std::getline(lines, mn);
  ASSERT_EQ(mx.size(), 48u) << out;
  ASSERT_EQ(mn.size(), 48u) << out;
  EXPECT_EQ(mx.substr(0, 10), "  DIVEXMX=");
  EXPECT_EQ(mn.substr(0, 10), "  DIVEXMN=");
  // Flows of tens of m3/s through the faces; the residual is rounding of the volume balance.
  EXPECT_LT(std::fabs(std::stod(mx.substr(10, 13))), 0.02);
  EXPECT_LT(std::fabs(std::stod(mn.substr(10, 13))), 0.02);

  // A lake at rest at level 0: every residual is exactly 0, none beats the start value of the
  // largest, whose line then names the cell 0, 0.
  make_basin(s);
  PUVOPT = 1;
  ::testing::internal::CaptureStdout();
  CALPUV2C();
  const std::string rest = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rest.substr(0, 49), "  DIVEXMX=      0.00000              0         0\n");
}

TEST_F(Calpuv2cTest, UnscaledSolverTypesSolveTheCurrentSystem) {
  std::vector<f32> p9;
  for (i32 type : {9, 0, 9999}) {
    BasinSetup s;
    s.ni = 8;
    s.nj = 3;
    s.eta = 0.0f;
    make_basin(s);
    SOLVERTYPE = type;
    RSQ_TOL = type == 9 ? 1e-14f : 1e-8f;
    for (i32 l = 2; l <= LA; ++l) {
      HP(l) = 10.0f + 0.1f * static_cast<f32>(IL(l));
      H1P(l) = HP(l);
      P(l) = (HP(l) + BELV(l)) * GRAV;
    }
    step_external();
    if (type != 9) {
      for (i32 l = 2; l <= LA; ++l) {
        EXPECT_EQ(CCC(l), PSURFBC(l));
        EXPECT_EQ(CCW(l), OBCPSUM1(l));
        EXPECT_EQ(FPTMP(l), FP(l));
        EXPECT_EQ(CGWORK(l), 1.0f / CCC(l));
        EXPECT_NEAR(P(l), p9[l - 1], 1e-4f) << type;
      }
    } else {
      p9.assign(P.begin(), P.end());
    }
  }
}

TEST_F(Calpuv2cTest, NonPositiveDiagonalStopsNamingTheCell) {
  BasinSetup s;
  s.ni = 4;
  s.nj = 2;
  make_basin(s);
  CALPUV2C();
  const i32 l = LIJ(3, 2);
  CELLSWITCH(l) = 0.0f;  // its diagonal is then not formed: it keeps the value it holds
  PSURFBC(l) = -1.0f;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALPUV2C()), ::testing::ExitedWithCode(1),
              "DIAGONAL OF THE ELEVATION SYSTEM AT CELL I,J = 3 2");
}

TEST_F(Calpuv2cTest, NegativeDepthIsReportedAndWithOptionTwoStopsWithTheDumps) {
  auto setup = [] {
    BasinSetup s;
    s.ni = 3;
    s.nj = 2;
    s.eta = 0.0f;
    s.bed = [](int, int) { return -1.0f; };
    make_basin(s);
    GWEXCHOPT = -1;  // no withdrawal limit
    const i32 l = LIJ(2, 1);
    QSUMCELL(l) = -2.0f * CELLAREA(l) / DT;  // two metres of water in one step
    QSUMLK(l, 1) = QSUMCELL(l);
  };
  setup();
  NEGDEPOPT = 1;
  ::testing::internal::CaptureStdout();
  CALPUV2C();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" NEG DEPTH AT CELL CENTER\n  NEG DEPTH AT I,J =   2   1  HP,H1P,H2P ="),
            std::string::npos)
      << out;
  EXPECT_NE(log_text().find(" NEG DEPTH AT CELL CENTER\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("#output/EQCOEF.OUT"));
  // A depth at or below zero gets the reciprocal of a micrometre, not an infinity.
  EXPECT_FLOAT_EQ(HPAUX(LIJ(2, 1)), 1.0f / 1e-6f);

  setup();
  NEGDEPOPT = 2;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALPUV2C()), ::testing::ExitedWithCode(1),
              "NEG DEPTH AT CELL CENTER");
  const std::string eqcoef = read("#output/EQCOEF.OUT");
  const std::string eqterm = read("#output/EQTERM.OUT");
  const std::string cfl = read("#output/CFLMAX.OUT");
  EXPECT_EQ(eqcoef.substr(0, 11), "    0    2\n");
  EXPECT_EQ(testing::occurrences(eqcoef, "\n"), LA);  // header and one record per cell
  EXPECT_EQ(eqcoef.find('\n', 11) - 11, 101u);
  EXPECT_EQ(eqterm.find('\n', 11) - 11, 88u);
  EXPECT_EQ(testing::occurrences(cfl, "\n"), 4 * (LA - 1));
  EXPECT_EQ(cfl.find('\n'), 18u);
}

// A nearly dry cell next to deep water that is higher: in one step it fills fast but stays at
// or below the dry depth. The iterative face test opens only its face toward the deep side, and
// the reopened face gets back its weight of half the face width.
TEST_F(Calpuv2cTest, FastFillingCellOpensOnlyTheFaceTowardDeepInflow) {
  BasinSetup s;
  s.ni = 6;
  s.nj = 1;
  s.dt = 15.0f;
  s.eta = 0.0f;
  s.bed = [](int i, int) { return i <= 3 ? -2.0f : (i == 4 ? 0.0f : 0.2f); };
  make_basin(s);
  WETDRY = 99;
  const i32 cell = LIJ(4, 1);
  for (i32 l = 2; l <= LA; ++l) {
    HP(l) = IL(l) <= 3 ? 2.3f : 0.001f;
    H1P(l) = HP(l);
    P(l) = (HP(l) + BELV(l)) * GRAV;
  }
  for (i32 l = 2; l <= LA; ++l) {
    HU(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(l - 1) * HP(l - 1)) * AREAUINV(l);
    VFLOWHD(l) = 1.0f / std::max(HU(l), 1e-6f);
  }
  step_external();
  const f32 rise = HP(cell) - H1P(cell);
  ASSERT_LE(HP(cell), HDRYMIN) << HP(cell);
  ASSERT_GT(rise, 0.25f * (HDRYMIN - 0.001f)) << rise;
  EXPECT_EQ(FACEU(cell), 1.0f);
  EXPECT_EQ(WETDRYB(cell), SOLVCOEFB(cell));
  EXPECT_EQ(FACEU(cell + 1), 0.0f);
  EXPECT_EQ(WETDRYB(cell + 1), 0.0f);
  EXPECT_EQ(CELLDRYI(cell), 0);
}

// Implicit bottom friction: the near-bed ratio is the bottom-layer over the depth-mean
// velocity, 1 where the depth-mean flow is zero, and never negative.
TEST_F(Calpuv2cTest, ImplicitFrictionFactorTable) {
  struct Case {
    const char* name;
    f32 uext, uvel;
    f32 ratio;
  };
  const Case cases[] = {{"depth-mean flow zero: ratio 1", 0.0f, 0.1f, 1.0f},
                        {"single layer: ratio 1", 1.0f, 0.1f, 1.0f},
                        {"bottom flow against the mean: ratio 0, not negative", 1.0f, -0.5f, 0.0f}};
  for (const Case& c : cases) {
    BasinSetup s;
    s.ni = 3;
    s.nj = 1;
    s.eta = 0.0f;
    make_basin(s);
    BSTRESSOPT = 1;
    PUVPAR4 = 0.55f;
    PUVPAR5 = 0.45f;
    const i32 l = LIJ(2, 1);
    BOTROUGHY(l) = 0.003f;
    UEXT(l) = c.uext;
    UVEL(l, 1) = c.uvel;
    HU(l) = 10.0f;
    VFLOWHD(l) = 1.0f / HU(l);
    const f32 expect =
        1.0f / (c.ratio * 0.55f * DT * (1.0f / 10.0f) * 0.003f * std::fabs(c.uvel) + 1.0f);
    CALPUV2C();
    EXPECT_FLOAT_EQ(OBCELEVB(l), expect) << c.name;
    EXPECT_LE(OBCELEVB(l), 1.0f) << c.name;
  }
}

}  // namespace
}  // namespace kova
