// Volume sources and sinks: the sum of QSUMLK equals the flows that enter or leave the model,
// source by source; pairs, structures and jets move water inside it; rain minus evaporation
// with the saturation vapour pressure of the surface; the jet schedule; a fresh array at
// every call; the invalid-source report of step 1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/stages.hpp"
#include "hydro/hydro.hpp"
#include "hydro/hydro_test.hpp"
#include "hydro/sources_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {
namespace {

// A 4 x 3 basin of 100 m cells, 10 m deep, two layers; the step at N = 5, DT = 10 s.
class Sources : public ::testing::Test {
 protected:
  void SetUp() override {
    BasinSetup s;
    s.kc = 2;
    make_source_basin(s);
    N = 5;
  }
  // Flow series ns, constant flow q per layer over 0 .. 1e6 s.
  static void constant_flow_series(i32 ns, f32 q) {
    NFLOWSER = std::max(NFLOWSER, ns);
    QSERNPTS(ns) = 2;
    QSERPAR1(ns) = 1.0f;
    FLOWSERPTR(ns) = 1;
    QSERT(1, ns) = 0.0f;
    QSERT(2, ns) = 1.0e6f;
    for (i32 k = 1; k <= KC; ++k) QSERTAB(1, k, ns) = QSERTAB(2, k, ns) = q;
  }
  static f64 cell_total(i32 l) {
    f64 s = 0;
    for (i32 k = 1; k <= KC; ++k) s += QSUMLK(l, k);
    return s;
  }
};

TEST_F(Sources, SeriesAndConstantFlowsEnterOnceWithTheirFactors) {
  constant_flow_series(1, 4.0f);
  NQSIJ = 2;
  // Source 1: series 1 at half its flow and 1 m3/s constant, factor 3 (a cell size).
  QSIJL(1) = LIJ(2, 2);
  QSV4(1) = 1;
  QSIJFRAC(1) = 0.5f;
  QSIJAUX(1) = 3.0f;
  // Source 2: no series, 0.5 m3/s constant, factor 2.
  QSIJL(2) = LIJ(3, 1);
  QSV4(2) = 0;
  QSIJFRAC(2) = 1.0f;
  QSIJAUX(2) = 2.0f;
  for (i32 k = 1; k <= KC; ++k) {
    QSIJBAL(k, 1) = 1.0f * LAYERFRAC(k);
    QSIJBAL(k, 2) = 0.5f * LAYERFRAC(k);
  }
  // Per step: source 1 3 x 1 + 2 layers x 4 x 3 x 0.5 = 15, source 2 2 x 0.5 = 1.
  for (i32 n = 1; n <= 3; ++n) {
    step_sources(n);
    EXPECT_NEAR(total_sources(), 16.0, 1e-5) << "step " << n;
    EXPECT_NEAR(cell_total(LIJ(2, 2)), 15.0, 1e-5);
    EXPECT_NEAR(QSUMCELL(LIJ(3, 1)), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(QSIJBAL(1, 1), 1.5f);
    EXPECT_FLOAT_EQ(QSIJBALB(2, 1), 6.0f);
  }
  EXPECT_NEAR(QSUMCELL1(LIJ(2, 2)), 15.0, 1e-5);
}

TEST_F(Sources, WithdrawalReturnPairMovesWaterAndANegativeSeriesSwapsAndDropsTheConstant) {
  NWRSER = 1;
  QWRSNPTS(1) = 4;
  QWRSERPAR(1) = 1.0f;
  WRSERPTR(1) = 1;
  // Flow 2 until 100 s, -3 from 200 s to 300 s, 5 from 400 s on.
  const f32 t[] = {0.0f, 100.0f, 200.0f, 1.0e6f};
  const f32 q[] = {2.0f, 2.0f, -3.0f, -3.0f};
  for (i32 m = 1; m <= 4; ++m) {
    QWRSERTAB(m, 1) = t[m - 1];
    WRSERT(m, 1) = q[m - 1];
  }
  NWRCELL = 1;
  WR_IU(1) = 1, WRIUP(1) = 1, WRJUP(1) = 1;
  WR_ID(1) = 4, WRIDN(1) = 3, WRJDN(1) = 2;
  WRCARD(1) = 0.5f;
  WRSERID(1) = 1;
  const i32 lw = LIJ(1, 1), lr = LIJ(4, 3);

  step_sources(5);  // 45 s
  EXPECT_FLOAT_EQ(QSUMLK(lw, 1), -2.5f);
  EXPECT_FLOAT_EQ(QSUMLK(lr, 2), 2.5f);
  EXPECT_NEAR(total_sources(), 0.0, 1e-7);

  step_sources(25);  // 245 s: -3, the return cell withdraws, the constant is dropped
  EXPECT_FLOAT_EQ(QSUMLK(lr, 2), -3.0f);
  EXPECT_FLOAT_EQ(QSUMLK(lw, 1), 3.0f);
  EXPECT_EQ(WRCARD(1), 0.0f);

  WRSERT(4, 1) = WRSERT(3, 1) = 2.0f;  // the series turns positive again
  step_sources(26);
  EXPECT_FLOAT_EQ(QSUMLK(lw, 1), -2.0f);
  EXPECT_FLOAT_EQ(QSUMLK(lr, 2), 2.0f);
  EXPECT_EQ(WRCARD(1), 0.0f);
}

// One single-valued table Q = 2 H per layer (H on 0, 10, 20) and one double-valued table
// Q = 1 + SU + SD per layer (SU, SD on -20 .. 20), structures from (2, 2) to (3, 2).
TEST_F(Sources, StructuresMoveWaterInsideAndTypeMinusOneTakesItOut) {
  NCTLTAB = 2;
  STRTABINT(1) = STRTABINT(2) = 3;
  const f32 axis1[] = {0.0f, 10.0f, 20.0f}, axis2[] = {-20.0f, 0.0f, 20.0f};
  for (i32 m = 1; m <= 3; ++m) {
    QCTLSERA(m, 1) = axis1[m - 1];
    QCTLSERA(m, 2) = QCTLSERB(m, 2) = axis2[m - 1];
    for (i32 k = 1; k <= KC; ++k) {
      QCTLTAB(m, 1, k, 1) = 2.0f * axis1[m - 1];
      for (i32 md = 1; md <= 3; ++md) QCTLTAB(m, md, k, 2) = 1.0f + axis2[m - 1] + axis2[md - 1];
    }
  }
  QCTLSERC(1) = QCTLSERE(1) = 1.0f;
  NSTRUCT = 1;
  STRUCT_IU(1) = 2, STRV1(1) = 2, STRUCT_ID(1) = 3, STRV3(1) = 2;
  QCTLAUX(1) = 1.0f;
  HP(LIJ(2, 2)) = 10.5f;  // surface 0.5 above the downstream one
  const struct {
    i32 type, table;
    f64 net;
  } cases[] = {{0, 1, 0.0}, {1, 1, 0.0}, {2, 2, 0.0}, {-1, 1, -1.0}};
  for (const auto& c : cases) {
    STRV4(1) = c.type;
    STRV5(1) = c.table;
    STRTABREAL(1) = c.type == 1 ? 0.01f : 0.0f;
    for (i32 k = 1; k <= KC; ++k) QCTLCARD(k, 1) = 0.0f;
    step_sources(5);
    const f64 q = QCTLLK(1, 1) + QCTLLK(2, 1);
    EXPECT_GT(q, 0.0) << "type " << c.type;
    EXPECT_NEAR(total_sources(), c.net * q, 1e-5) << "type " << c.type;
    EXPECT_NEAR(cell_total(LIJ(2, 2)), -q, 1e-5) << "type " << c.type;
  }
}

// A jet model that only counts its computations and leaves its results alone.
i32 g_jet_runs = 0;
void count_jet_run(Stage, StepCall&) { ++g_jet_runs; }
const SubModel kJetStub[] = {
    {"jet stub", nullptr, nullptr, stage_bit(Stage::VolumeSources), count_jet_run}};

class JetSources : public Sources {
 protected:
  void SetUp() override {
    Sources::SetUp();
    g_jet_runs = 0;
    use_sub_models(kJetStub);
  }
  void TearDown() override { use_sub_models({}); }
};

TEST_F(JetSources, JetWithTheModelSkippedReleasesPortsTimesDischargeInThePortLayer) {
  constant_flow_series(1, 0.25f);
  NWRSER = 1;
  QWRSNPTS(1) = 2;
  QWRSERPAR(1) = 1.0f;
  WRSERPTR(1) = 1;
  QWRSERTAB(2, 1) = 1.0e6f;
  WRSERT(1, 1) = WRSERT(2, 1) = 0.75f;
  NQJPIJ = 2;
  JETB5(1) = 1000;
  JETCAUX(1) = 1;
  // Jet 1: type 1, 3 ports in layer 2, 1 m3/s plus the series (2 layers x 0.25).
  JP_I(1) = 1, JP_J(1) = 2, JETA3(1) = 2, JETA4(1) = 2, JETA5(1) = 3;
  JETCARDB(1) = 1.0f;
  JETC2(1) = 1;
  // Jet 2: type 2, 2 ports in layer 1, 0.5 m3/s plus the pair series, drawn from (4, 1) layer 2.
  JP_I(2) = 2, JP_J(2) = 1, JETA3(2) = 3, JETA4(2) = 1, JETA5(2) = 2;
  JETCARDA(2) = 0.5f;
  JETC3(2) = 1;
  JPPARI9(2) = 4, JETB10(2) = 1, JETB11(2) = 2;
  step_sources(1);
  EXPECT_EQ(JETL(1), 2);
  EXPECT_EQ(JETL(2), 1);
  EXPECT_FLOAT_EQ(QSUMLK(LIJ(2, 2), 2), 3.0f * 1.5f);
  EXPECT_FLOAT_EQ(QSUMLK(LIJ(2, 2), 1), 0.0f);
  EXPECT_FLOAT_EQ(QSUMLK(LIJ(1, 3), 1), 2.0f * 1.25f);
  EXPECT_FLOAT_EQ(QSUMLK(LIJ(4, 1), 2), -2.0f * 1.25f);
  EXPECT_NEAR(total_sources(), 4.5, 1e-6);
}

TEST_F(JetSources, JetModelScheduleRunsAtStepOneThenEveryIntervalOfCountedSteps) {
  NQJPIJ = 1;
  JP_I(1) = 1, JP_J(1) = 2, JETA3(1) = 2, JETA4(1) = 1, JETA5(1) = 1;
  JETB5(1) = 3;
  JETCAUX(1) = 1;
  // The counter returns to 1 each time the model runs: steps 3, 6 and 9 (and step 1 by rule).
  const i32 counter[] = {2, 3, 1, 2, 3, 1, 2, 3, 1};
  const i32 runs[] = {1, 1, 2, 2, 2, 3, 3, 3, 4};  // computations at steps 1, 3, 6 and 9
  for (i32 n = 1; n <= 9; ++n) {
    step_sources(n);
    EXPECT_EQ(JETCAUX(1), counter[n - 1]) << "step " << n;
    EXPECT_EQ(g_jet_runs, runs[n - 1]) << "step " << n;
  }
}

TEST_F(Sources, RainMinusComputedEvaporationEntersTheTopLayer) {
  PUVPAR1 = -1.0f;
  const i32 l = LIJ(2, 2), ldry = LIJ(3, 3);
  for (i32 c = 2; c <= LA; ++c) {
    ATMCELLA(c) = 1.0e-6f;
    WINDSHELT(c) = 1.0f;
    WINDSPD(c) = 1.0f;
    WINDDIR(c) = 0.0f;
    RAINCELL(c) = 0.0007464f;  // evaporation then equals the saturation vapour pressure
  }
  HP(ldry) = 0.05f;
  const struct {
    f32 t;
    f64 es;
  } cases[] = {{0.0f, 6.108}, {20.0f, 23.37}};
  for (const auto& c : cases) {
    TEM(l, KC) = c.t;
    step_sources(5);
    EXPECT_NEAR(EVAPCELL(l), c.es, 0.01) << "T = " << c.t;
    EXPECT_NEAR(QSUMLK(l, KC), (1.0e-6 - EVAPCELL(l)) * 1.0e4, 0.1);
    EXPECT_EQ(QSUMLK(l, 1), 0.0f);
    EXPECT_EQ(EVAPCELL(ldry), 0.0f);
    EXPECT_FLOAT_EQ(QSUMLK(ldry, KC), 1.0e-2f);
  }
  // Groundwater exchange: rain only, whatever the evaporation holds.
  GWEXCHOPT = 2;
  step_sources(6);
  EXPECT_FLOAT_EQ(QSUMLK(l, KC), 1.0e-2f);
}

TEST_F(Sources, EveryCallStartsFromZero) {
  constant_flow_series(1, 2.0f);
  NQSIJ = 1;
  QSIJL(1) = LIJ(2, 2);
  QSV4(1) = 1;
  QSIJFRAC(1) = 1.0f;
  QSIJAUX(1) = 1.0f;
  QSUMLK(LIJ(3, 2), 1) = 99.0f;  // left by another step of the loop
  step_sources(5);
  step_sources(6);
  EXPECT_NEAR(total_sources(), 4.0, 1e-6);
  EXPECT_EQ(QSUMLK(LIJ(3, 2), 1), 0.0f);
}

class SourceReport : public HydroTest {};

TEST_F(SourceReport, SourceOnACellOfType8IsReportedAtStepOneAndStillApplied) {
  BasinSetup s;
  make_source_basin(s);
  NQSIJ = 1;
  QSIJ_I(1) = 2, QSI(1) = 3;
  QSIJL(1) = LIJ(2, 3);
  LCELLTYPE(QSIJL(1)) = 8;
  QSIJAUX(1) = 1.0f;
  QSIJBAL(1, 1) = 1.0f;
  step_sources(1);
  step_sources(2);
  EXPECT_EQ(occurrences(log_text(), " INVALID NQSIJ LOCATION, NQSIJ,I,J =     1    2    3\n"), 1);
  EXPECT_FLOAT_EQ(QSUMCELL(LIJ(2, 3)), 1.0f);
}

}  // namespace
}  // namespace kova::testing
