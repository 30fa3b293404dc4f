// The transport driver: constituents advanced at once on several threads give the same fields
// as on one, dye decays, grows or ages, the sediment totals and the sediment schedule, the
// upwind tables of wet and dry cells, the higher-order coefficients and the cohesive work field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::FlowDriver;
using testing::make_transport_basin;
using testing::mass;
using testing::TransportSetup;

// Every constituent group with its own corrective switches, a source, a pair, rain on
// temperature, vertical mixing and a dry cell with wetting and drying.
std::vector<f32> mixed_run(int threads, int steps) {
  TransportSetup s;
  s.ni = 8;
  s.nj = 6;
  s.kc = 3;
  s.threads = threads;
  s.ntox = 3;
  s.nsed = 2;
  s.nsnd = 2;
  s.nqsij = 1;
  s.nwrcell = 1;
  make_transport_basin(s);
  for (i32 k : {1, 2, 3, 5, 6, 7}) ISTRAN(k) = 1;
  NSEDSTEP = 1000000;  // the sediment step, which these classes are not set up for, waits
  const int corr[9][2] = {{0, 0}, {2, 1}, {0, 0}, {1, 1}, {0, 0}, {2, 3}, {1, 0}, {1, 2}, {0, 0}};
  for (i32 k = 1; k <= 8; ++k) {
    ICORRPASS(k) = corr[k][0];
    ILIMITPASS(k) = corr[k][1];
  }
  IGRPOPT(2) = 1;  // rain at the air temperature on every cell
  WETDRYNEG = 1;
  const i32 dry = LIJ(7, 5);
  CELLWET(dry) = false;
  CELLISTATE(dry) = 2;
  const i32 src = LIJ(3, 3);
  QSIJL(1) = src;
  WR_IU(1) = 6, WRIUP(1) = 2, WRJUP(1) = 1;
  WR_ID(1) = 2, WRIDN(1) = 5, WRJDN(1) = 3;
  WRSERID(1) = 1;
  NBCLIST = 3;
  LBCFLAG(1) = src;
  LBCFLAG(2) = LIJ(6, 2);
  LBCFLAG(3) = LIJ(2, 5);
  for (i32 k = 1; k <= KC; ++k) QSIJBAL(k, 1) = 0.2f;
  for (i32 m = 1; m <= NCONDIM; ++m) {
    for (i32 k = 1; k <= KC; ++k) QSCONC(k, 1, m) = 50.0f + m;
    WRCONC(1, m) = 1.0f;
  }
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  auto fill = [&](const LayerField& c, float scale) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) c(l, k) = scale * u(rng);
  };
  fill(SAL, 30.0f);
  fill(TEM, 20.0f);
  fill(DYE, 1.0f);
  for (i32 n = 1; n <= NTOX; ++n) fill(LayerField(TOX, n), 5.0f);
  for (i32 n = 1; n <= NSED; ++n) fill(LayerField(SED, n), 100.0f);
  for (i32 n = 1; n <= NSND; ++n) fill(LayerField(SND, n), 50.0f);
  for (i32 l = 2; l <= LA; ++l) {
    ATMCELLA(l) = 1e-6f;
    HEATCELL2(l) = 25.0f;
    for (i32 k = 1; k <= KC; ++k) AB(l, k) = 1e-4f;
  }
  FlowDriver flows(41, 0.2f, 0.01f, 1500.0f);
  for (int n = 1; n <= steps; ++n) {
    N = n;
    flows.step(n, 2);
    for (i32 k = 1; k <= KC; ++k) {
      QXTRAN(dry, k) = QXTRAN(dry + 1, k) = QYTRAN(dry, k) = QYTRAN(LJPLUS(dry), k) = 0.0f;
      QSUMLK(src, k) = QSIJBAL(k, 1);
    }
    WRFLOW(1) = n % 50 < 25 ? 0.3f : -0.3f;  // the pair turns round now and then
    CALCONC(2, 1);
  }
  std::vector<f32> all;
  for (FArray<f32, 2>* a : {&SAL, &TEM, &DYE}) all.insert(all.end(), a->begin(), a->end());
  for (FArray<f32, 3>* a : {&TOX, &SED, &SND}) all.insert(all.end(), a->begin(), a->end());
  WETDRYNEG = 0;
  return all;
}

TEST(Calconc, OneAndFourThreadsGiveBitIdenticalFields) {
  ::testing::internal::CaptureStdout();
  const std::vector<f32> one = mixed_run(1, 200);
  const std::vector<f32> four = mixed_run(4, 200);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(f32)), 0);
  bool moved = false;
  for (f32 v : one) moved = moved || !std::isfinite(v) || v > 1e3f;
  EXPECT_FALSE(moved) << "the fields stay finite and in range";
}

TEST(Calconc, DyeDecaysGrowsOrAges) {
  struct Case {
    f32 rate;
    double factor;  // after n steps of DT, from 1
  };
  const int n = 20;
  TransportSetup s;
  const double dt = s.dt;
  for (const Case& c :
       {Case{0.0f, 1.0}, Case{1e-3f, std::pow(1.0 + dt * 1e-3, -n)},
        Case{-1e-3f, std::exp(1e-3 * dt * n)}, Case{1000.0f, 1.0 + n * dt / 86400.0}}) {
    make_transport_basin(s);
    ISTRAN(3) = 2;  // decays without being advected
    C46PAR6 = c.rate;
    for (i32 l = 2; l <= LA; ++l) DYE(l, 1) = 1.0f;
    for (int i = 0; i < n; ++i) CALCONC(2, 1);
    for (i32 l = 2; l <= LA; ++l) EXPECT_NEAR(DYE(l, 1), c.factor, 1e-5 * c.factor) << c.rate;
  }
}

// A slow decay (1e-6/s, a step's change 3e-5 of the value) and an old age (300 days, a step
// adding less than a spacing of it) over 2000 steps: the dye loses what the implicit decay takes
// and the age grows by the time, each within 1e-5 of the change, where a single-precision factor
// and sum are off by parts in a thousand.
TEST(Calconc, SlowDecayAndOldAgeFollowTheirRates) {
  const int n = 2000;
  TransportSetup s;
  const double dt = s.dt;
  struct Case {
    f32 rate, start;
    double change;  // after n steps
  };
  for (const Case& c : {Case{1e-6f, 1.0f, std::pow(1.0 + dt * 1e-6, -n) - 1.0},
                        Case{1000.0f, 300.0f, n * dt / 86400.0}}) {
    SCOPED_TRACE(c.rate);
    make_transport_basin(s);
    ISTRAN(3) = 2;  // decays without being advected
    C46PAR6 = c.rate;
    for (i32 l = 2; l <= LA; ++l) DYE(l, 1) = c.start;
    for (int i = 0; i < n; ++i) CALCONC(2, 1);
    for (i32 l = 2; l <= LA; ++l)
      EXPECT_NEAR(DYE(l, 1) + DYEREM(l, 1) - c.start, c.change, 1e-5 * std::fabs(c.change));
  }
}

TEST(Calconc, SedimentTotalsCoverEveryClassAndCellLC) {
  TransportSetup s;
  s.ni = 3;
  s.nj = 2;
  s.kc = 2;
  s.kb = 2;
  s.nsed = 2;
  s.nsnd = 3;
  s.threads = 2;
  make_transport_basin(s);
  ISTRAN(6) = 2;
  ISTRAN(7) = 2;
  NSEDSTEP = 1000;
  ::testing::internal::CaptureStdout();
  for (i32 l = 2; l <= LC; ++l) {
    for (i32 k = 1; k <= KC; ++k) {
      for (i32 n = 1; n <= NSED; ++n) SED(l, k, n) = static_cast<f32>(n * l + k);
      for (i32 n = 1; n <= NSND; ++n) SND(l, k, n) = static_cast<f32>(10 * n + l);
    }
    for (i32 k = 1; k <= KB; ++k) {
      for (i32 n = 1; n <= NSED; ++n) SEDB(l, k, n) = static_cast<f32>(n + k);
      for (i32 n = 1; n <= NSND; ++n) SNDB(l, k, n) = static_cast<f32>(2 * n + l);
    }
  }
  CALCONC(2, 1);
  ::testing::internal::GetCapturedStdout();
  for (i32 l = 2; l <= LC; ++l) {
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_EQ(WQLIGHT(l, k), static_cast<f32>(3 * l + 2 * k)) << l;
      EXPECT_EQ(SNDCONC0(l, k), static_cast<f32>(60 + 3 * l)) << l;
    }
    for (i32 k = 1; k <= KB; ++k) {
      EXPECT_EQ(BEDLAYTOT(l, k), static_cast<f32>(3 + 2 * k)) << l;
      EXPECT_EQ(SNDBTOT(l, k), static_cast<f32>(12 + 3 * l)) << l;
    }
  }
}

TEST(Calconc, SedimentStepRunsOnItsIntervalWithTheAccumulatedTime) {
  TransportSetup s;
  make_transport_basin(s);
  ISTRAN(6) = 1;
  for (i32 l = 2; l <= LA; ++l) KBT(l) = 1;  // a one-layer bed for the step to work on
  NSEDSTEP = 3;
  ::testing::internal::CaptureStdout();
  const f32 acc[] = {10, 20, 30, 10, 20};
  for (int n = 1; n <= 5; ++n) {
    CALCONC(2, 1);
    EXPECT_EQ(SEDSTEPACC, acc[n - 1]) << n;
    EXPECT_EQ(SEDSTEPCNT, n % 3) << n;
    // The sediment step of the third call takes the accumulated time as its length.
    EXPECT_EQ(DTSTEP, n == 3 ? 30.0f : 10.0f) << n;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find("SSEDTOX"), std::string::npos);
}

TEST(Calconc, PartsNotBuiltYetAreSkippedWithOneLineEach) {
  TransportSetup s;
  s.kc = 2;
  s.ntox = 1;
  make_transport_basin(s);
  ISTRAN(2) = 1;
  ISTRAN(5) = 1;
  ISADVSCHEME(2) = 4;
  ISADVSCHEME(5) = 5;
  HIADVFLAG = 1;
  BALANCESWITCH = 1;
  for (i32 l = 2; l <= LA; ++l) TEM(l, 1) = 3.0f;
  ::testing::internal::CaptureStdout();
  CALCONC(2, 1);
  CALCONC(2, 1);
  // The balance stages are built: they run in the step without a word.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CALHEAT: INITIALIZING\n");
}

TEST(Calconc, UpwindTablesFollowTheFlowInWetCellsOnly) {
  TransportSetup s;
  s.ni = 3;
  s.nj = 3;
  s.kc = 2;
  make_transport_basin(s);
  ISTRAN(1) = 1;
  const i32 l = LIJ(2, 2), dry = LIJ(3, 2);
  CELLWET(dry) = false;  // dry from the start
  QXTRAN(l, 1) = -1.0f;
  QYTRAN(l, 2) = -1.0f;
  QZTRAN(l, 1) = -1e-6f;
  CALCONC(2, 1);
  EXPECT_EQ(UPCELLX(l, 1), l);
  EXPECT_EQ(UPCELLX(l, 2), l - 1);
  EXPECT_EQ(UPCELLY(l, 1), LJMINUS(l));
  EXPECT_EQ(UPCELLY(l, 2), l);
  EXPECT_EQ(UPLAYERZ(l, 1), 2);
  EXPECT_EQ(UPCELLX(dry, 1), dry) << "a cell dry from the start points at itself";
  EXPECT_EQ(UPLAYERZ(dry, 1), 1);
  // A cell that dries keeps the tables of its last wet step.
  CELLWET(dry) = true;
  CALCONC(2, 1);
  CELLWET(dry) = false;
  QXTRAN(dry, 1) = -1.0f;
  CALCONC(2, 1);
  EXPECT_EQ(UPCELLX(dry, 1), dry - 1);
}

TEST(Calconc, HigherOrderCoefficientsOfTheStep) {
  TransportSetup s;
  s.ni = 3;
  s.nj = 3;
  s.kc = 2;
  make_transport_basin(s);
  HIADVFLAG = 1;
  const i32 l = LIJ(2, 2);
  QYLAYFACE(l, 1) = 0.5f;
  QYLAYFACE(LJPLUS(l), 1) = -0.5f;
  QXLAYFACE(l, 2) = -0.2f;
  QXLAYFACE(l + 1, 2) = -0.1f;
  QZTRAN(l, 1) = 1e-3f;
  H1P(l) = 8.0f;
  ::testing::internal::CaptureStdout();
  CALCONC(3, 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FLOAT_EQ(ADVWORK3(l, 1), 2 * DT * 0.5f / 100.0f);
  EXPECT_EQ(ADVWORK4(l, 1), 0.0f);
  EXPECT_FLOAT_EQ(ADVWORK6(l, 2), 2 * DT * -0.2f / 100.0f);
  EXPECT_EQ(COSTRANLKB(l, 1), 0.0f) << "flow converging on the cell";
  EXPECT_EQ(COSTRANLKC(l, 2), -1.0f) << "flow through the cell";
  EXPECT_FLOAT_EQ(ADVWORK1(l, 1), 2 * DT * DZINTFB(1) * 1e-3f / 8.0f);
  EXPECT_EQ(ADVWORK1(l, 0), 0.0f);
}

TEST(Calconc, CohesiveWorkFieldIsAdvectedWithScaledSources) {
  TransportSetup s;
  s.ni = 4;
  s.nj = 3;
  s.kc = 2;
  s.nsed = 1;
  s.nqsij = 1;
  make_transport_basin(s);
  ISTRAN(6) = 1;
  ICOHSET = 99;
  NSEDSTEP = 1000;
  const i32 src = LIJ(2, 2);
  NQSIJ = 1;
  QSIJL(1) = src;
  for (i32 k = 1; k <= KC; ++k) {
    QSIJBAL(k, 1) = 1.0f;
    QSCONC(k, 1, SEDCONIDX(1)) = 10.0f;
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SEDLKA(l, k) = 4.0f;
      SEDLKB(l, k) = l == src && k == 1 ? 0.0f : 1.0f;
    }
  ::testing::internal::CaptureStdout();
  CALCONC(2, 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(SCRLK1(src, 1), 4.0f) << "the previous level is the copy made before the call";
  EXPECT_FLOAT_EQ(SEDLKA(src, 1), 4.0f) << "the source is scaled by 0 in layer 1";
  EXPECT_GT(SEDLKA(src, 2), 4.0f) << "and acts in layer 2";
}

}  // namespace
}  // namespace kova
