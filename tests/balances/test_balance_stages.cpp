// The balance stages on a 3 x 3 basin of 100 m cells with two layers, against increments
// computed by hand: boundary outflows of the four kinds, a source, a withdrawal/return pair
// with a concentration rise, a structure out of the domain, the work of the bed stress, the
// interface terms of one layer, the bed terms of a bed update, and the counters that decide
// when an interval starts and ends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "balance_fixture.hpp"

namespace kova {
namespace {

using BalanceStages = testing::BalanceFixture;
using testing::kArea;
using testing::kDt;

// One outflow Q through one boundary face of each kind, uniform salinity s: every kind adds
// dt f Q s per layer to the salt out and dt f Q to the volume out (without dt in the
// three-time-level rate sums); on the south and west kinds an outflow is a negative flow.
TEST_F(BalanceStages, BoundaryOutflowOfEveryKindAddsFlowTimesSalinity) {
  const f32 q = 2.0f, s = 10.0f;
  struct Case {
    const char* kind;
    int i, j;
  };
  for (const Case& c :
       {Case{"south", 2, 1}, Case{"west", 1, 2}, Case{"east", 3, 2}, Case{"north", 2, 3}}) {
    SCOPED_TRACE(c.kind);
    make(2);
    fill(SAL, s);
    fill(SAL1, s);
    start_both();
    const i32 l = cell(c.i, c.j);
    const std::string kind = c.kind;
    for (i32 k = 1; k <= KC; ++k) {
      if (kind == "south") QYTRAN(LJPLUS(l), k) = -q;
      if (kind == "west") QXTRAN(l + 1, k) = -q;
      if (kind == "east") QXTRAN(l, k) = q;
      if (kind == "north") QYTRAN(l, k) = q;
    }
    if (kind == "south") NCBS = 1, OBCCL1(1) = l;
    if (kind == "west") NCBW = 1, OBCCL2(1) = l;
    if (kind == "east") NCBE = 1, OBCCL3(1) = l;
    if (kind == "north") NCBN = 1, OBCCL4(1) = l;
    BAL2T2();
    EXPECT_FLOAT_EQ(VOLOUT, kDt * q);
    EXPECT_FLOAT_EQ(WVOLOUT, kDt * q);
    EXPECT_FLOAT_EQ(BALACC2, kDt * q * s);
    VOLOUT = BALACC2 = 0.0f;
    CALBAL2();
    EXPECT_FLOAT_EQ(VOLOUT, q);
    EXPECT_FLOAT_EQ(BALACC2, q * s);
  }
}

// Through every side salt, dye and every class leave at the concentration the transport moved
// them from: a toxic, a cohesive and a sand class, salt and dye whose interior concentration
// the step has changed book the outflow at their previous level.
TEST_F(BalanceStages, OutflowOfEverySideBooksThePreviousLevel) {
  const f32 q = 2.0f, before = 3.0f, after = 5.0f;
  struct Case {
    const char* kind;
    int i, j;
  };
  for (const Case& c :
       {Case{"south", 2, 1}, Case{"west", 1, 2}, Case{"east", 3, 2}, Case{"north", 2, 3}}) {
    SCOPED_TRACE(c.kind);
    make(2);
    NTOX = NSED = NSND = 1;
    const i32 l = cell(c.i, c.j);
    const std::string kind = c.kind;
    const i32 in = kind == "south"  ? LJPLUS(l)
                   : kind == "west" ? l + 1
                   : kind == "east" ? l - 1
                                    : LJMINUS(l);
    for (i32 m = 1; m <= LC; ++m)
      for (i32 k = 1; k <= KC; ++k) {
        SAL1(m, k) = DYE1(m, k) = TOX1(m, k, 1) = SED1(m, k, 1) = SND1(m, k, 1) = before;
        SAL(m, k) = DYE(m, k) = TOX(m, k, 1) = SED(m, k, 1) = SND(m, k, 1) =
            m == in ? after : before;
      }
    start_both();
    for (i32 k = 1; k <= KC; ++k) {
      if (kind == "south") QYTRAN(LJPLUS(l), k) = -q;
      if (kind == "west") QXTRAN(l + 1, k) = -q;
      if (kind == "east") QXTRAN(l, k) = q;
      if (kind == "north") QYTRAN(l, k) = q;
    }
    if (kind == "south") NCBS = 1, OBCCL1(1) = l;
    if (kind == "west") NCBW = 1, OBCCL2(1) = l;
    if (kind == "east") NCBE = 1, OBCCL3(1) = l;
    if (kind == "north") NCBN = 1, OBCCL4(1) = l;
    BAL2T2();
    for (f32 booked : {BALACC2, BALACC1, TOXOUT2T(1), SEDOUT2T(1), SNDOUT2T(1)})
      EXPECT_FLOAT_EQ(booked, kDt * q * before);
  }
}

TEST_F(BalanceStages, SourceAddsExactlyItsVolumeAndMass) {
  const f32 q = 1.0f, s = 10.0f;
  ISTRAN(1) = 1;
  start_both();
  NQSIJ = 1;
  const i32 l = cell(2, 2);
  QSIJL(1) = l;
  for (i32 k = 1; k <= KC; ++k) {
    QSIJBAL(k, 1) = q * LAYERFRAC(k);
    QSCONC(k, 1, 1) = s;
  }
  QSUMCELL(l) = q;
  BAL2T3A();
  EXPECT_FLOAT_EQ(VOLOUT, -kDt * q);
  EXPECT_FLOAT_EQ(BALACC2, -kDt * q * s);
  VOLOUT = BALACC2 = 0.0f;
  CALBAL3();
  EXPECT_FLOAT_EQ(VOLOUT, -q);
  EXPECT_FLOAT_EQ(BALACC2, -q * s);
}

// The potential energy of a source is taken at the height of the layer centre in the source
// cell itself, whatever the cell numbered before it holds (here another row's last cell).
TEST_F(BalanceStages, SourceEnergyTakesTheHeightOfItsOwnCell) {
  start_both();
  const i32 l = cell(1, 2);
  NQSIJ = 1;
  QSIJL(1) = l;
  for (i32 k = 1; k <= KC; ++k) QSIJBAL(k, 1) = 0.5f;
  BELV(l - 1) = -100.0f;
  HP(l - 1) = H2P(l - 1) = 200.0f;
  f32 want = 0.0f;
  for (i32 k = 1; k <= KC; ++k)
    want -= kDt * 0.5f * GRAV * (BELV(l) + 0.25f * (HP(l) + H2P(l)) * (ZINTF(k) + ZINTF(k - 1)));
  BAL2T3A();
  EXPECT_FLOAT_EQ(PPEOUT, want);
}

// A pair with constant flow F and concentration rise r withdraws F c and returns F (c + r);
// a structure without a downstream cell takes its flow times the upstream concentration out.
TEST_F(BalanceStages, PairAndOutwardStructureMoveTheirMass) {
  const f32 f = 3.0f, r = 2.0f, c = 7.0f, q = 4.0f;
  ISTRAN(1) = 1;
  fill(SAL, c);
  fill(SAL1, c);
  start_both();
  NWRCELL = 1;
  WR_IU(1) = 1, WRIUP(1) = 1, WRJUP(1) = 1;
  WR_ID(1) = 3, WRIDN(1) = 3, WRJDN(1) = 2;
  WRSERID(1) = 1;
  WRFLOW(1) = 0.0f;
  WRCARD(1) = f;
  WRCONCADD(1, 1) = r;
  BAL2T3A();
  EXPECT_FLOAT_EQ(BALACC2, -kDt * f * r);
  BALACC2 = 0.0f;
  CALBAL3();
  EXPECT_FLOAT_EQ(BALACC2, -f * r);
  // A negative series flow withdraws at the second position.
  WRCARD(1) = 0.0f;
  WRFLOW(1) = -1.0f;
  SAL1(cell(3, 3), 2) = 50.0f;
  WRCONC(1, 1) = r;
  BALACC2 = 0.0f;
  BAL2T3A();
  EXPECT_FLOAT_EQ(BALACC2, -kDt * 1.0f * r);

  NWRCELL = 0;
  NSTRUCT = 1;
  STRUCT_IU(1) = 2, STRV1(1) = 2, STRUCT_ID(1) = 0, STRV3(1) = 0;
  QCTLLK(1, 1) = q;
  BALACC2 = 0.0f;
  BAL2T3A();
  EXPECT_FLOAT_EQ(BALACC2, kDt * q * c);
  BALACC2 = 0.0f;
  CALBAL3();
  EXPECT_FLOAT_EQ(BALACC2, q * c);
  // Into another cell it moves mass inside the domain only.
  STRUCT_ID(1) = 3, STRV3(1) = 2;
  BALACC2 = 0.0f;
  BAL2T3A();
  CALBAL3();
  EXPECT_EQ(BALACC2, 0.0f);
}

// u = 1 on both faces of one weighted cell under a bed stress tau adds dt A tau; one layer
// adds no interface term, whatever the slots above it hold.
TEST_F(BalanceStages, BedStressWorkAndNoInterfaceWithOneLayer) {
  const f32 tau = 0.25f;
  for (int kc : {2, 1}) {
    SCOPED_TRACE(kc);
    make(kc);
    for (i32 l = 1; l <= LC; ++l) {
      CELLSWITCH(l) = 0.0f;
      HDMTACC3(l) = tau;
      for (i32 k = 1; k <= KCDIM; ++k) UVEL(l, k) = 1.0f;
    }
    CELLSWITCH(cell(2, 2)) = 1.0f;
    if (kc == 1) {
      for (i32 l = 1; l <= LC; ++l) {
        UVEL(l, 2) = 5.0f;
        BUOY(l, 2) = 1.0f;
        AV(l, 1) = AB(l, 1) = 1.0f;
      }
    }
    GBUOY = 9.81f;
    start_both();
    BAL2T4();
    EXPECT_FLOAT_EQ(UUEOUT, kDt * kArea * tau);
    EXPECT_EQ(BBEOUT, 0.0f);
    UUEOUT = 0.0f;
    CALBAL4();
    EXPECT_FLOAT_EQ(UUEOUT, kArea * tau);
    EXPECT_EQ(BBEOUT, 0.0f);
  }
}

// The previous-level start of the even and odd sets: a face without depth moves nothing.
TEST_F(BalanceStages, DryFaceGivesNoPreviousLevelVelocity) {
  for (i32 l = 1; l <= LC; ++l) {
    H1U(l) = 0.0f;
    QXEXT1(l) = 1.0f;
  }
  CBALEV1();
  EXPECT_TRUE(std::isfinite(UMOBEGE));
  EXPECT_EQ(UMOBEGE, 0.0f);
}

// A mass m moved from the bed of one cell into its water column by a bed update closes the
// two-time-level balance with the bed exchange it booked, and the budget with its bed and
// suspended totals.
TEST_F(BalanceStages, SedimentMovedFromTheBedClosesWithTheBedChange) {
  const f32 m = 500.0f, b0 = 2000.0f;
  NSED = 1;
  ISTRAN(6) = 1;
  const i32 l = cell(2, 2);
  for (i32 c = 2; c <= LA; ++c) {
    KBT(c) = 1;
    SEDB(c, 1, 1) = SEDB1(c, 1, 1) = b0;
  }
  start_both();
  SEDSTEPACC = 4.0f * kDt;
  N = 5;
  BUDGETSWITCH = 1;
  BUD5COUNT = 1;
  BUDGET1();
  const f32 bsedbeg = BSEDBEG, ssedbeg = SSEDBEG;
  // The move, and the bed-surface flux that the sediment step books for it.
  SEDB(l, 1, 1) -= m / kArea;
  for (i32 k = 1; k <= KC; ++k) SED(l, k, 1) += m / (kArea * HP(l));
  SEDFLUXK(l, 0, 1) = m / (kArea * SEDSTEPACC);
  // The moving bed gave the water column the volume it lost.
  const f64 v = SEDSTEPACC * 0.01;
  BAL2T3B(1, BedChange{v, -v});
  EXPECT_FLOAT_EQ(WVOLOUT, -v);
  EXPECT_FLOAT_EQ(BVOLOUT, v);
  EXPECT_EQ(VOLOUT, 0.0f);
  BAL5COUNT = NAVGINT - 1;
  BAL2T5();
  EXPECT_NEAR(SEDOUT2TW(1), -m, 1e-5f * m);
  EXPECT_NEAR(SEDOUT2TB(1), m, 1e-5f * m);
  EXPECT_LE(std::fabs(SEDERR2T(1)), 1e-6f * SEDEND2T(1));
  EXPECT_LE(std::fabs(SEDERR2TW(1)), 1e-6f * SEDEND2T(1));
  EXPECT_LE(std::fabs(SEDERR2TB(1)), 1e-6f * SEDEND2T(1));
  EXPECT_EQ(BAL5COUNT, 0);

  BUD5COUNT = NAVGINT;
  BUDGET5();
  EXPECT_NEAR(BSEDEND, bsedbeg - m, 1e-6f * bsedbeg);
  EXPECT_NEAR(SSEDEND, ssedbeg + m, 1e-5f * m);
  EXPECT_LE(std::fabs(SEDERR), 1e-6f * SEDEND);
  EXPECT_EQ(SEDOUT, 0.0f);
  EXPECT_EQ(RSDERDO, -9999.0f);
  // The bed model's own layer totals are left as they were.
  EXPECT_EQ(BEDLAYTOT(l, 1), 0.0f);
}

// Bed exchange that the water column and the bed of the counted cells see: a bank pair takes
// mass b out of its bank cell's bed and gives the share fr to the channel cell's water and
// the rest to its bed (rates kept by pair, the pair's cells away from cell 1 of the arrays), and
// a concentration open-boundary cell, left out of the masses, erodes its own bed. Every error,
// total, water column and bed, closes in each case; the water-column out holds what entered.
TEST_F(BalanceStages, BankPairAndMaskedCellExchangeCloseTheWaterAndBedParts) {
  struct Case {
    const char* name;
    bool bank, masked;
  };
  for (const Case& c : {Case{"bank pair", true, false}, Case{"masked cell", false, true},
                        Case{"both", true, true}}) {
    SCOPED_TRACE(c.name);
    make(2);
    const f32 b0 = 2000.0f, mb = 800.0f, fr = 0.25f, me = 300.0f;
    NSED = 1;
    ISTRAN(6) = 1;
    const i32 lb = cell(3, 3), lch = cell(2, 3), lm = cell(2, 2);
    ASSERT_GE(lb, 2);
    ASSERT_GE(lch, 2);
    ASSERT_GE(lm, 2);
    for (i32 l = 2; l <= LA; ++l) {
      KBT(l) = 1;
      SEDB(l, 1, 1) = b0;
      SEDFLUXK(l, 0, 1) = 0.0f;
    }
    if (c.masked) WQBCMASK(lm) = 0.0f;
    start_both();
    SEDSTEPACC = 4.0f * kDt;
    const f32 h = SEDSTEPACC;
    f32 into_water = 0.0f;
    if (c.bank) {
      IBANKERO = 1;
      NBANKPAIR = 1;
      BE_I1(1) = 3;
      BE_J1(1) = 3;
      BE_I2(1) = 2;
      BE_J2(1) = 3;
      // Rates per unit area of their own cell, a negative into the channel bed.
      SEDBANKB(1, 1) = mb / (h * kArea);
      SEDBANKA(1, 1) = -(1.0f - fr) * mb / (h * kArea);
      SEDB(lb, 1, 1) -= mb / kArea;
      SEDB(lch, 1, 1) += (1.0f - fr) * mb / kArea;
      for (i32 k = 1; k <= KC; ++k) SED(lch, k, 1) += fr * mb / (kArea * HP(lch));
      into_water += fr * mb;
    }
    if (c.masked) {
      SEDB(lm, 1, 1) -= me / kArea;
      for (i32 k = 1; k <= KC; ++k) SED(lm, k, 1) += me / (kArea * HP(lm));
      SEDFLUXK(lm, 0, 1) = me / (kArea * h);
    }
    BAL2T3B(1, BedChange{});
    BAL5COUNT = NAVGINT - 1;
    BAL2T5();
    const f32 tol = 1e-6f * SEDEND2T(1);
    EXPECT_NEAR(SEDOUT2TW(1), -into_water, tol);
    EXPECT_NEAR(SEDOUT2TB(1), into_water, tol);
    EXPECT_LE(std::fabs(SEDERR2T(1)), tol);
    EXPECT_LE(std::fabs(SEDERR2TW(1)), tol);
    EXPECT_LE(std::fabs(SEDERR2TB(1)), tol);
    IBANKERO = 0;
    NBANKPAIR = 0;
  }
}

// A budget period of NAVGINT steps fed by a source of Q adds Q NAVGINT DT to the inflow
// volume; a period whose first step has no stage 1 waits for the next one.
TEST_F(BalanceStages, BudgetPeriodBooksTheSourceVolume) {
  const f32 q = 1.0f;
  TIMELOOPOPT = 0;
  BUDGETSWITCH = 1;
  NAVGINT = 4;
  QSUMCELL(cell(2, 2)) = q;
  N = 5;
  BUDGET5();  // no period open yet: nothing is counted
  EXPECT_EQ(BUD5COUNT, 1);
  for (int n = 1; n <= NAVGINT; ++n) {
    N = 5 + n;
    BUDGET1();
    BUDGET2();
    BUDGET3();
    BUDGET5();
  }
  EXPECT_EQ(BUD5COUNT, 1);
  EXPECT_EQ(BUD5OPEN, 0);
  EXPECT_FLOAT_EQ(VOLMIN, q * static_cast<f32>(NAVGINT) * DT);
  EXPECT_EQ(VOLMOUT, 0.0f);
}

// The two-time-level count: an interval starts at the first step after the report of the one
// before (the first at the first step) and closes when the count of its own base steps, the
// first one's among them, reaches NAVGINT. No step falls between two intervals.
TEST_F(BalanceStages, TwoLevelCounterClosesOnTheBaseStepsOfItsSteps) {
  struct Case {
    i32 navgint, incr;
    std::vector<int> reports;  // calls (from 1) that close an interval
    std::vector<int> starts;   // calls that start one
  };
  for (const Case& c :
       {Case{1, 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, Case{2, 1, {2, 4, 6}, {1, 3, 5}},
        Case{5, 1, {5}, {1, 6}}, Case{5, 3, {2, 4, 6}, {1, 3, 5}},
        Case{2, 3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}}) {
    SCOPED_TRACE(std::to_string(c.navgint) + " " + std::to_string(c.incr));
    make(2);
    NAVGINT = c.navgint;
    DYNSTEP_FLAG = c.incr > 1 ? 1 : 0;
    NSTEP_INCR = c.incr;
    std::vector<int> reports, starts;
    for (int call = 1; call <= 6; ++call) {
      N = call;
      // The basin fills: a start at this call takes a new beginning volume.
      const f32 before = VOLBEG;
      HP(cell(2, 2)) += 0.01f;
      BAL2T1();
      if (VOLBEG != before) starts.push_back(call);
      BAL2T5();
      if (BAL5COUNT == 0) reports.push_back(call);
    }
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(starts, c.starts);
  }
}

// The three-time-level sets: the main set reports every NAVGINT steps, the even and odd sets
// after NAVGINT / 2 of their own steps; a set whose interval has not started does not count.
TEST_F(BalanceStages, ThreeLevelSetsReportOnTheirOwnSteps) {
  struct Case {
    i32 navgint;
    std::vector<int> main, even, odd;
  };
  for (const Case& c :
       {Case{1, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}},
        Case{2, {2, 4, 6, 8}, {2, 4, 6, 8}, {1, 3, 5, 7}}, Case{5, {5}, {4, 8}, {3, 7}}}) {
    SCOPED_TRACE(c.navgint);
    make(2);
    TIMELOOPOPT = 0;
    NAVGINT = c.navgint;
    std::vector<int> main, even, odd;
    for (int n = 1; n <= 8; ++n) {
      N = n;
      CALBAL1();
      n % 2 ? CBALOD1() : CBALEV1();
      const i32 m0 = BAL5OPEN, e0 = CBALEVOPEN, o0 = CBALODOPEN;
      CALBAL5();
      n % 2 ? CBALOD5() : CBALEV5();
      if (m0 && !BAL5OPEN) main.push_back(n);
      if (e0 && !CBALEVOPEN) even.push_back(n);
      if (o0 && !CBALODOPEN) odd.push_back(n);
    }
    EXPECT_EQ(main, c.main);
    EXPECT_EQ(even, c.even);
    EXPECT_EQ(odd, c.odd);
  }
  // No stage 1: stage 5 leaves the counter for the next start.
  make(2);
  TIMELOOPOPT = 0;
  NAVGINT = 3;
  CALBAL5();
  CALBAL5();
  EXPECT_EQ(BAL5COUNT, 1);
  BUDGET5();
  EXPECT_EQ(BUD5COUNT, 1);
}

TEST_F(BalanceStages, BedLoadClassWithoutDensityStopsTheTwoLevelBalance) {
  NSED = 0;
  NSND = 1;
  SEDCLASSP1(1) = 0.0f;
  StepCall c{TimeLoop::TwoLevel};
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(balances_check_input(c)), ::testing::ExitedWithCode(1),
              "NON-COHESIVE CLASS 1: VALUE 3 = .* MUST BE POSITIVE");
  BUDGETSWITCH = 1;
  BALANCESWITCH = 0;
  balances_check_input(c);
  EXPECT_NE(log_text().find("THE TWO-TIME-LEVEL LOOP KEEPS NO BUDGETS"), std::string::npos);
}

}  // namespace
}  // namespace kova
