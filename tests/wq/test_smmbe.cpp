// The diagenesis step on a basin of three cells (the last an open-boundary cell) under a
// constant bottom water and constant deposition: the balance of each reactivity class per
// step, the steady states, the oxygen-demand root and the results stored with it, the
// stress and its hysteresis, the boundary cell, silica off, the sums of the binary series,
// and the root finder and 2 x 2 solver on their own.
#include <cmath>
#include <string>
#include <vector>

#include "wq/sm_fixture.hpp"

namespace kova {
namespace {

class Smmbe : public testing::SmTest {
 protected:
  void SetUp() override {
    SmTest::SetUp();
    read_sd(testing::sd_steps());
    NOPENBC = 1;
    LTRANMASK(1) = LA;  // the last cell is an open-boundary cell
    WQBCMASK(LA) = 0.0f;
    ANCC = ANCD = ANCG = 0.167f;
    SICRATIO = 0.5f;
    water(8.0f, 30.0f, 1.0f);
  }
  // Bottom water of every cell: oxygen, salinity and a deposition scale.
  static void water(f32 o2, f32 sal, f32 dep) {
    for (i32 l = 2; l <= LA; ++l) {
      TEM(l, 1) = 20.0f;
      SAL(l, 1) = sal;
      HP(l) = 5.0f;
      WQCONC(l, 1, 14) = 0.1f;
      WQCONC(l, 1, 15) = 0.2f;
      WQCONC(l, 1, 18) = 0.05f;
      WQCONC(l, 1, 19) = o2;
      WQCELLK1(l, 1) = 1.0f;
      WQCELLK2(l, 1) = 0.01f;
      WQCELL5(l) = 0.01f;
      const f32 v[10] = {0.05f, 0.002f, 0.02f, 0.2f, 0.003f, 0.03f, 0.3f, 0.1f, 0.1f, 0.1f};
      FArray<f32, 1>* d[10] = {&WQDEPFLX1, &WQDEPFLX2, &WQDEPFLX3, &WQDEPFLX4, &WQDEPFLX5,
                               &WQDEPFLX6, &WQDEPFLX7, &WQDEPFLX8, &WQDEPFLX9, &WQDEPFLX10};
      for (int k = 0; k < 10; ++k) (*d[k])(l) = v[k] * dep;
    }
  }
  static f32 sod(i32 l) { return -BENFLUX4(l) / SMSODF(1); }
};

TEST_F(Smmbe, EachClassBalancesDepositionDecayAndBurialPerStep) {
  for (int step = 0; step < 5; ++step) {
    f32 g0[3][5][4];
    for (i32 l = 2; l <= LA; ++l)
      for (i32 m = 1; m <= 3; ++m) {
        g0[0][l][m] = GPON(l, m);
        g0[1][l][m] = GPOP(l, m);
        g0[2][l][m] = GPOC(l, m);
      }
    SMMBE();
    const f32 h = SMHSD(1), dt = DTWQACT, w = SMWBUR(1);
    for (i32 l = 2; l <= LA; ++l)
      for (i32 m = 1; m <= 3; ++m) {
        const i32 it = ITSED(l);
        struct {
          f32 g0, g, j, k;
        } e[3] = {{g0[0][l][m], GPON(l, m), SMGFLUX2(l, m), TKPON(it, m)},
                  {g0[1][l][m], GPOP(l, m), SMGFLUX1(l, m), TKPOP(it, m)},
                  {g0[2][l][m], GPOC(l, m), SMGFLUX3(l, m), TKPOC(it, m)}};
        for (const auto& x : e) {
          // f32 round-off of the pools themselves, seen through H / dt
          const f32 tol = 4.0e-7f * (std::fabs(x.g0) + std::fabs(x.g)) * h / dt + 1.0e-6f;
          const f32 lhs = h * (x.g - x.g0) / dt, rhs = x.j - (x.k * h + w) * x.g;
          EXPECT_NEAR(lhs, rhs, tol) << "cell " << l << " class " << m;
        }
      }
  }
  // The open-boundary cell keeps no labile deposition in class 1; classes 2 and 3 receive.
  EXPECT_EQ(SMGFLUX3(LA, 1), 0.0f);
  EXPECT_GT(SMGFLUX3(LA, 2), 0.0f);
  EXPECT_GT(SMGFLUX3(2, 1), 0.0f);
}

TEST_F(Smmbe, PoolsStressAndTemperatureReachTheirSteadyStates) {
  DTWQACT = 1.0f;
  for (i32 m = 1; m <= 60; ++m)
    for (i32 g = 1; g <= 3; ++g)
      TKPON(m, g) = TKPOP(m, g) = TKPOC(m, g) = (f32[]){0.05f, 0.02f, 0.01f}[g - 1];
  water(3.5f, 30.0f, 1.0f);  // DOSED below KMO2DP = 4
  for (int step = 0; step < 2500; ++step) SMMBE();
  const f32 h = SMHSD(1), w = SMWBUR(1);
  for (i32 l = 2; l <= LA; ++l) {
    for (i32 m = 1; m <= 3; ++m) {
      const f32 k = TKPOC(ITSED(l), m);
      EXPECT_NEAR(GPOC(l, m), SMGFLUX3(l, m) / (h * k + w), 2.0e-4f * GPOC(l, m) + 1e-6f);
      EXPECT_NEAR(GPON(l, m), SMGFLUX2(l, m) / (h * k + w), 2.0e-4f * GPON(l, m) + 1e-6f);
    }
    EXPECT_FLOAT_EQ(GT(l), 20.0f);
    if (l < LA) {
      EXPECT_NEAR(GBST(l), (1.0f - 3.5f / KMO2DP) / KBST, 1.0e-4f);
    }
  }
  EXPECT_EQ(GBST(LA), 0.0f);  // open boundary
}

TEST_F(Smmbe, TheDemandSolvesItsBalanceAndTheStoredResultsBelongToIt) {
  f32 lowest = 1e9f, highest = 0.0f;
  for (f32 poc : {1.0f, 5.0f, 20.0f, 100.0f, 400.0f, 1500.0f, 4000.0f, 12000.0f}) {
    for (f32 sal : {30.0f, 0.5f}) {
      water(8.0f, sal, 1.0f);
      for (i32 l = 2; l <= LA; ++l) GPOC(l, 1) = poc;
      SMMBE();
      for (i32 l = 2; l < LA; ++l) {
        const f32 s = sod(l);
        lowest = std::min(lowest, s);
        highest = std::max(highest, s);
        EXPECT_LE(std::fabs(-SMDIAG2(l) - SMDIAG1(l) - s), 1.0e-4f) << "GPOC(1) " << poc;
        EXPECT_EQ(SS(l), s / (DOSED(l) + 1.0e-18f));
        EXPECT_EQ(BENFLUX2(l), SS(l) * (FD1NH4 * G1NH4(l) - WQCONC(l, 1, 14)));
        EXPECT_EQ(BENFLUX3(l), SS(l) * (SMDIAG5(l) - WQCONC(l, 1, 15)));
        EXPECT_EQ(SMDIAG1(l), -STO2NIT * JNIT(l));
      }
    }
  }
  EXPECT_LT(lowest, 0.2f);
  EXPECT_GT(highest, 8.0f);
  EXPECT_EQ(ZBRENTFAILS, 0);
}

// A dry cell's layer 1 trades no dissolved matter with water that is not there: its fluxes to
// the water are 0 and its bed's balances do not see the bottom water's concentrations, in
// salt water (sulfide) and fresh (methane, whose dissolved part leaves with the gas). Cells 2
// and 3 start alike but for the nutrients, COD and silica of their water, three times as high
// in cell 3: dry, their beds come out the same; wet, they do not.
TEST_F(Smmbe, ADryCellsBedGivesTheWaterNothingAndKeepsItsMatter) {
  for (const f32 sal : {30.0f, 0.5f})
    for (const bool dry : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "salinity " << sal << (dry ? " dry" : " wet"));
      water(8.0f, sal, 1.0f);
      WQCONC(3, 1, 14) *= 3.0f;
      WQCONC(3, 1, 15) *= 3.0f;
      WQCONC(3, 1, 18) *= 3.0f;
      WQCELLK1(3, 1) *= 3.0f;
      WQCELLK2(3, 1) *= 3.0f;
      // Cell 3's bed as cell 2's, which the earlier cases moved apart.
      for (FArray<f32, 1>* a : {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2H2S, &GPSI, &G2SI, &GBST, &GT})
        (*a)(3) = (*a)(2);
      for (FArray<f32, 2>* a : {&GPON, &GPOP, &GPOC})
        for (i32 m = 1; m <= 3; ++m) (*a)(3, m) = (*a)(2, m);
      CELLWET(2) = CELLWET(3) = b32(!dry);
      SMMBE();
      EXPECT_EQ(G2NH4(3) == G2NH4(2), dry);
      if (dry) {
        for (const FArray<f32, 1>* g : {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2SI, &SMDIAG4})
          EXPECT_EQ((*g)(3), (*g)(2));
        for (const FArray<f32, 1>* f :
             {&BENFLUX1, &BENFLUX2, &BENFLUX3, &BENFLUX4, &BENFLUX5, &BENFLUX6, &JAQH2S})
          EXPECT_EQ((*f)(3), 0.0f);
      } else {
        EXPECT_NE(BENFLUX2(3), 0.0f);
        EXPECT_NE(BENFLUX4(3), 0.0f);
      }
      CELLWET(2) = CELLWET(3) = b32(true);
    }
}

TEST_F(Smmbe, FreshWaterKeepsTheCellsOwnSulfideStore) {
  water(8.0f, 30.0f, 1.0f);
  SMMBE();
  const f32 cell2 = G2H2S(2);
  EXPECT_GT(cell2, 0.0f);
  G2H2S(3) = 7.0f;  // cell 3 turns fresh with its own store
  GPOC(3, 1) = 500.0f;
  SAL(3, 1) = 0.5f;
  SMMBE();
  EXPECT_EQ(G2H2S(3), 7.0f);
  EXPECT_EQ(SMDIAG6(3), 0.0f);
  EXPECT_NE(JAQH2S(3), 0.0f);  // dissolved methane instead
}

TEST_F(Smmbe, StressFollowsTheSedimentOxygen) {
  struct Case {
    f32 o2, kmo2dp;
    bool grows;
  } cases[] = {{0.0f, 4.0f, true}, {2.9f, 4.0f, true}, {5.0f, 4.0f, false}, {0.0f, 3.0f, false}};
  for (const Case& c : cases) {
    KMO2DP = c.kmo2dp;
    RKMO2DP = 1.0f / KMO2DP;
    water(c.o2, 30.0f, 1.0f);
    for (i32 l = 2; l <= LA; ++l) GBST(l) = 1.0f;
    SMMBE();
    const f32 b = 1.0f / (KBST * DTWQACT + 1.0f);
    EXPECT_EQ(DOSED(2), std::max(c.o2, 3.0f));
    const f32 want = c.grows ? (1.0f + DTWQACT * (1.0f - DOSED(2) * RKMO2DP)) * b : 1.0f * b;
    EXPECT_EQ(GBST(2), want) << c.o2;
  }
}

TEST_F(Smmbe, HysteresisHoldsTheStressInEveryCellWhateverTheBlockLayout) {
  ISMHYS = 1;
  SMO2BST = 4.0f;
  SMBSTDUR = 0.25f;
  SMBSTLAG = 0.2f;
  WQC4V4 = 1;  // the blocks cover cell 2 only
  WQC4V5 = 1;
  const struct {
    f32 o2;
    bool flag;
    f32 clock;
    bool held;
  } seq[] = {{3.0f, false, 0.1f, false}, {3.0f, false, 0.2f, false}, {3.0f, true, 0.2f, false},
             {5.0f, true, 0.1f, true},   {5.0f, false, 0.0f, true},  {5.0f, false, 0.0f, false}};
  int k = 0;
  for (const auto& s : seq) {
    water(s.o2, 30.0f, 1.0f);
    SMMBE();
    for (i32 l : {2, 3}) {
      EXPECT_EQ(static_cast<bool>(SMHYSTF(l)), s.flag) << "step " << k << " cell " << l;
      EXPECT_NEAR(HYSTDAYS(l), s.clock, 1.0e-6f) << "step " << k << " cell " << l;
      if (s.held) {
        EXPECT_EQ(GBST(l), GBSTPRV(l)) << "step " << k;
      }
    }
    ++k;
  }
  // Hysteresis off: the clock never moves.
  ISMHYS = 0;
  water(3.0f, 30.0f, 1.0f);
  SMMBE();
  EXPECT_EQ(HYSTDAYS(2), 0.0f);
}

TEST_F(Smmbe, OpenBoundaryCellKeepsItsFluxesAndSilicaWaitsForItsSwitch) {
  for (FArray<f32, 1>* b : {&BENFLUX1, &BENFLUX2, &BENFLUX3, &BENFLUX4, &BENFLUX5, &BENFLUX6})
    (*b)(LA) = 99.0f;
  IWQSIL = 0;
  const f32 gpsi = GPSI(2), g2si = G2SI(2);
  SMMBE();
  EXPECT_EQ(BENFLUX4(LA), 99.0f);
  EXPECT_EQ(BENFLUX5(LA), 99.0f);
  EXPECT_EQ(DGFN(LA), 0.0f);
  EXPECT_EQ(DGFC(LA), 0.0f);
  EXPECT_EQ(KL12(LA), 0.0f);
  EXPECT_EQ(GPSI(2), gpsi);
  EXPECT_EQ(G2SI(2), g2si);
  EXPECT_EQ(BENFLUX6(2), 0.0f);
  IWQSIL = 1;
  SMMBE();
  EXPECT_NE(GPSI(2), gpsi);
  EXPECT_NE(BENFLUX6(2), 0.0f);
  EXPECT_EQ(BENFLUX6(LA), 99.0f);
}

TEST_F(Smmbe, AChangedKineticStepReformsTheZoneCoefficients) {
  EXPECT_EQ(SMDTOH(1), 1.0f);
  DTWQACT = 0.05f;
  SMMBE();
  EXPECT_EQ(SMDTOH(1), 0.05f / 0.1f);
  EXPECT_EQ(SMHODT(1), 0.1f / 0.05f);
}

TEST_F(Smmbe, BinarySumsCoverExactlyTheStepsOfTheWindow) {
  ISSDBIN = 1;
  SMTSBEG = SMTSEND = 5;  // a one-step window
  for (ITNWQ = 3; ITNWQ <= 7; ++ITNWQ) {
    SMMBE();
    if (ITNWQ == 5) {
      EXPECT_EQ(SMSUMN, 1);
      EXPECT_EQ(SMSUMSOD(2), BENFLUX4(2));
      EXPECT_EQ(SMSUMT(2), GT(2));
    }
  }
  EXPECT_EQ(SMSUMN, 1);
  EXPECT_NE(SMSUMSOD(2), BENFLUX4(2));
}

// The window, the interval and the initial-condition markers are base steps: the three-level
// loop calls the driver every second step, so its call count covers two steps a call.
TEST_F(Smmbe, ScheduleCountsBaseStepsOnBothLoops) {
  struct Case {
    i32 loop, itnwq;
    bool window, every4, every3, marker7;
  } cases[] = {
      {1, 3, false, false, true, false}, {1, 4, true, true, false, false},
      {1, 6, true, false, true, false},  {1, 7, true, false, false, true},
      {1, 9, false, false, true, false}, {0, 2, true, true, true, false},  // steps 3, 4
      {0, 3, true, false, true, false},  {0, 4, true, true, false, true},  // steps 7, 8
      {0, 5, false, false, true, false},
  };
  SMTSBEG = 4;
  SMTSEND = 8;
  for (const Case& c : cases) {
    TIMELOOPOPT = c.loop;
    ITNWQ = c.itnwq;
    SCOPED_TRACE(::testing::Message() << "loop " << c.loop << " call " << c.itnwq);
    EXPECT_EQ(sm_in_window(), c.window);
    EXPECT_EQ(sm_interval_due(4), c.every4);
    EXPECT_EQ(sm_interval_due(3), c.every3);
    EXPECT_EQ(sm_marker_reached(7), c.marker7);
    EXPECT_FALSE(sm_interval_due(0));
  }
  // The first call (ITNWQ 0) is due on every interval, on both loops.
  for (const i32 loop : {0, 1}) {
    TIMELOOPOPT = loop;
    ITNWQ = 0;
    EXPECT_TRUE(sm_interval_due(4));
  }
}

// Bottom water below the thresholds of hysteresis (2.0) and of the anoxic partitions: the
// stress keeps its floor of 3.0, while the hysteresis clock runs and phosphate and silica
// leave the bed faster than at 2.5 g/m3.
TEST_F(Smmbe, AnoxicBottomSwitchesHysteresisAndTheAnoxicReleaseOn) {
  struct Flux {
    f32 po4, si;
  };
  const auto release = [&](f32 o2) {
    read_sd(testing::sd_steps());
    ISMHYS = 1;
    SMO2BST = 2.0f;
    SMO2PO4 = 2.0f;
    SMO2SI = 1.0f;
    SMBSTDUR = 0.15f;
    SMBSTLAG = 0.2f;
    IWQSIL = 1;
    water(o2, 30.0f, 1.0f);
    SMMBE();
    return Flux{BENFLUX5(2), BENFLUX6(2)};
  };
  const Flux oxic = release(2.5f);
  EXPECT_EQ(HYSTDAYS(2), 0.0f);
  const Flux anoxic = release(0.5f);
  EXPECT_EQ(DOSED(2), 3.0f);
  EXPECT_NEAR(HYSTDAYS(2), 0.1f, 1e-6f);
  EXPECT_GT(anoxic.po4, oxic.po4 * 1.5f);
  EXPECT_GT(anoxic.si, oxic.si);
  SMMBE();  // a second anoxic step reaches the duration: the flag is set
  EXPECT_TRUE(static_cast<bool>(SMHYSTF(2)));
}

TEST_F(Smmbe, AnUnbracketedDemandTakesTheBetterEndAndIsLogged) {
  // A demand above 100 g O2/m2/day: much carbon and fast sulfide oxidation.
  for (i32 l = 2; l <= LA; ++l) GPOC(l, 1) = 1.0e6f;
  for (i32 m = 1; m <= 60; ++m) TKH2S(m) *= 1.0e4f;
  SMMBE();
  EXPECT_EQ(ZBRENTFAILS, 2);
  EXPECT_EQ(sod(2), 100.0f);
  EXPECT_EQ(SS(2), 100.0f / (DOSED(2) + 1.0e-18f));
  EXPECT_NE(log_text().find("THE OXYGEN-DEMAND ROOT SEARCH FAILED IN 2 CELL(S)"),
            std::string::npos);
}

TEST_F(Smmbe, ATemperatureOffTheTablesIsLoggedAndClamped) {
  for (i32 l = 2; l <= LA; ++l) GT(l) = TEM(l, 1) = 80.0f;
  SMMBE();
  EXPECT_EQ(ITSED(2), 60);
  const std::string e = testing::slurp("#output/ERROR.LOG");
  EXPECT_EQ(testing::count_in(e, "ERROR: TIME, L, I, J, TEM(L,1), SMT(L) = "), LA - 1);
}

TEST(SmRoots, BrentFindsTheRootAndReportsAnUnbracketedInterval) {
  i32 ierr = -1;
  const f32 r = brent_root([](f32 x) { return x * x - 2.0f; }, 1.0e-4f, 100.0f, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(r, std::sqrt(2.0f), 2.0e-5f);
  const f32 e = brent_root([](f32 x) { return x * x + 2.0f - 0.1f * x; }, 1.0e-4f, 100.0f, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(e, 1.0e-4f);  // the end with the smaller residual
}

TEST(SmRoots, SolverSolvesTheTwoLayerSystemAndStopsOnASingularOne) {
  f32 x1 = 0, x2 = 0;
  SOLVSMBE(x1, x2, 3.0f, 2.0f, 1.0f, 1.0f, 1.0f, 4.0f);
  EXPECT_FLOAT_EQ(3.0f * x1 - 1.0f * x2, 1.0f);
  EXPECT_FLOAT_EQ(-1.0f * x1 + 2.0f * x2, 4.0f);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        SOLVSMBE(x1, x2, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 3.0f);
      },
      ::testing::ExitedWithCode(1),
      testing::literally(
          "SINGULAR MATRIX: A11, A12, A21, A22, B11, B22\n 1.0 -1.0 -1.0 1.0 2.0 3.0"));
}

}  // namespace
}  // namespace kova
