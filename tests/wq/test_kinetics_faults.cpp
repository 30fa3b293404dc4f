// The water-column kinetics where the plain reading of their rules goes wrong: light factors
// averaged over the output interval, point loads after a withdrawal, rising algae, a zero
// optimum light or extinction, the metal of a settling column; their stops, the
// out-of-table temperature report, and 1 and 4 threads.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "wq/kinetics_fixture.hpp"

namespace kova {
namespace {

using testing::KinBox;
using testing::kinetic_step;
using testing::KinFolder;
using testing::make_kinetics_box;

// Mass of constituent n over a unit of area of cell 2: the concentration of a layer times its
// thickness, which is LAYERFRAC times the depth. The sum runs in double so that adding the layers
// brings in no f32 round-off of its own against the 1e-6 tolerances of the mass checks.
double column_total(i32 n) {
  double s = 0;
  for (i32 k = 1; k <= KC; ++k) s += static_cast<double>(LAYERFRAC(k)) * HP(2) * WQCONC(2, k, n);
  return s;
}

// WQCMPACC17 is a running sum over kinetic steps and NWQCOUNT the number of steps in it, so the
// mean of an output interval is their quotient. Under constant light, four steps must give back
// the factor of the first one.
TEST(WqKineticsFaults, ConstantLightAveragesItsLightLimitationToTheFactor) {
  make_kinetics_box(KinBox{});
  RADCURR = 300.0f;
  RADWT0 = 1.0f;
  DOPTC = 1.0f;
  WQLIGHTB(2, 1) = 0.5f;
  kinetic_step(1);
  const f32 once = WQCMPACC17(2, 1);
  EXPECT_GT(once, 0.1f);
  for (int step = 1; step < 4; ++step) kinetic_step(1);
  EXPECT_EQ(NWQCOUNT, 4);
  EXPECT_NEAR(WQCMPACC17(2, 1) / static_cast<f32>(NWQCOUNT), once, 1e-6f);
  RADCURR = 0.0f;  // a night step adds nothing
  kinetic_step(1);
  EXPECT_NEAR(WQCMPACC17(2, 1), 4.0f * once, 4e-6f);
}

// A withdrawal suppresses the load for that step, but WQPSLOAD itself must keep its 2000: nothing
// in these steps sets it again, so a zeroed entry would leave the load off after the flow turns
// back.
TEST(WqKineticsFaults, ConstantPointLoadIsBackTheStepAfterAWithdrawal) {
  make_kinetics_box(KinBox{});
  NQSIJ = 1;
  QSIJL(1) = 2;
  QSIJBAL(1, 1) = -0.5f;  // withdrawing
  WQPSLOAD(2, 1, 6) = 2000.0f;
  kinetic_step(1);
  EXPECT_EQ(WQCONC(2, 1, 6), 0.0f);
  EXPECT_EQ(WQPSLOAD(2, 1, 6), 2000.0f);
  QSIJBAL(1, 1) = 0.5f;  // flowing in again
  kinetic_step(1);
  // 2000 per day into 2 m x 1.0e4 m2 = 2.0e4 m3 adds 0.1 per day, or 0.01 in a step of 0.1 day,
  // and the cell started at 0. The next step, under IWQPSOPT = 2, adds the same again in spite of
  // the withdrawal and reaches 0.02.
  EXPECT_NEAR(WQCONC(2, 1, 6), 2000.0f / (2.0f * 1.0e4f) * 0.1f, 1e-9f);
  IWQPSOPT = 2;  // loads from concentration series: never cut here
  QSIJBAL(1, 1) = -0.5f;
  kinetic_step(1);
  EXPECT_NEAR(WQCONC(2, 1, 6), 2.0f * 0.01f, 1e-8f);
}

// With a negative velocity the layer below becomes the source of the one above, and nothing may
// pass through the water surface or the bed. Twenty steps let a small loss per step add up until
// the totals show it.
TEST(WqKineticsFaults, RisingAlgaeReachTheLayerAboveAndKeepTheColumnTotal) {
  for (i32 option = 1; option <= 4; ++option) {
    SCOPED_TRACE(option);
    KinBox b;
    b.kc = 3;
    b.depth = 3.0f;
    make_kinetics_box(b);
    WSC(1) = -0.5f;  // rising cyanobacteria
    WSD(1) = -0.3f;  // rising diatoms carry their biogenic silica
    for (i32 k = 1; k <= KC; ++k) {
      WQCONC(2, k, 1) = 1.0f;
      WQCONC(2, k, 2) = 1.0f;
      WQCONC(2, k, 16) = 0.5f;
    }
    const double bc = column_total(1), bd = column_total(2), su = column_total(16);
    for (int step = 0; step < 20; ++step) kinetic_step(option);
    EXPECT_NEAR(column_total(1) / bc, 1.0, 1e-6);
    EXPECT_NEAR(column_total(2) / bd, 1.0, 1e-6);
    EXPECT_NEAR(column_total(16) / su, 1.0, 1e-6);
    // The layers are 1 m thick, so a step lifts 0.5 x 0.1 = 5 % of the cyanobacteria out of the
    // bottom layer. Twenty steps leave about 0.95^20 = 0.36 there, under the bound of 0.5.
    EXPECT_GT(WQCONC(2, 3, 1), 1.5f);  // the surface layer gathers them
    EXPECT_LT(WQCONC(2, 1, 1), 0.5f);
  }
}

// Two 1 m layers, only algal carbon, every rate 0: one step of 0.1 day moves 0.5 x 1 x 0.1
// g C/m2 from the bottom layer to the surface one, and the bed gets nothing.
TEST(WqKineticsFaults, OneRisingStepMovesTheBottomLayersAlgaeUpAndDepositsNone) {
  for (i32 option = 1; option <= 4; ++option) {
    SCOPED_TRACE(option);
    KinBox b;
    b.kc = 2;
    make_kinetics_box(b);
    // With one active constituent, kinetic_step refreshes just that part of WQCONCOLD for options
    // 2 to 4, so these options must manage without fresh start values of the others.
    IWQACT.fill(0);
    IWQACT(1) = 1;
    IWQBEN = 1;
    WSC(1) = -0.5f;
    WQCONC(2, 2, 1) = 2.0f;
    WQCONC(2, 1, 1) = 1.0f;
    kinetic_step(option);
    EXPECT_NEAR(column_total(1), 3.0, 1e-6);
    EXPECT_NEAR(WQCONC(2, 1, 1), 0.95f, 1e-6f);
    EXPECT_NEAR(WQCONC(2, 2, 1), 2.05f, 1e-6f);
    EXPECT_EQ(WQDEPFLX10(2), 0.0f);
  }
}

TEST(WqKineticsFaults, ZeroOptimumLightAndZeroExtinctionGiveFiniteFactors) {
  KinBox b;
  b.kc = 2;
  make_kinetics_box(b);
  RADCURR = 300.0f;  // lit, but every weight 0: the optimum light is RADOPTMIN = 0
  // Over the 1 m of the surface layer the light falls by exp(-200), about 1e-87, which is 0 in
  // f32. The lower layer would then form 0/0 from its light and the zero optimum; its factor has
  // to come out as exactly 0.
  for (i32 k = 1; k <= 2; ++k) WQLIGHTB(2, k) = 200.0f;  // no light reaches the lower layer
  kinetic_step(1);
  EXPECT_TRUE(std::isfinite(WQCMPACC17(2, 2)));
  EXPECT_EQ(WQCMPACC17(2, 1), 0.0f);
  EXPECT_TRUE(std::isfinite(WQCONC(2, 1, 1)));
  // No extinction: the light of the layer top throughout, (I/Is) exp(1 - I/Is).
  make_kinetics_box(b);
  RADCURR = 300.0f;
  RADWT0 = 1.0f;
  RADOPTMIN = 150.0f;
  kinetic_step(1);
  // The weighted radiation, 1.0 x 300 with nothing absorbed, is above the floor RADOPTMIN = 150
  // and becomes the optimum. I/Is is therefore 1 in both layers and the factor 1 x exp(0) = 1,
  // although a mean over depth normally divides by the extinction, here 0.
  const double r = 300.0 / 300.0;
  for (i32 k = 1; k <= 2; ++k) EXPECT_NEAR(WQCMPACC17(2, k), r * std::exp(1 - r), 1e-6) << k;
}

TEST(WqKineticsFaults, SettlingColumnKeepsItsMetalAndDissolvedMetalStaysPut) {
  KinBox b;
  b.kc = 3;
  make_kinetics_box(b);
  IWQSRP = 1;
  // Metal sinks at 0.8 from the two upper layers, which lie in zone 1, and stops in the bottom
  // layer, whose zone 2 has velocity 0. The bed takes nothing, so the column total has to hold.
  WSS(1) = 0.8f;
  WSS(2) = 0.0f;
  for (i32 k = 1; k <= 3; ++k) WQZONEMAP(2, k) = k == 1 ? 2 : 1;
  TAMSOLANOX = 0.4f;
  TAMSOLDO = 0.2f;
  for (i32 k = 1; k <= 3; ++k) {
    WQCONC(2, k, 20) = 1.0f;
    WQCONC(2, k, 19) = 2.0f * k;
    // Settling uses the partition left by the step before, so the first step needs a preset one.
    // The particulate part is the total less 0.4 exp(-0.2 x DO); with DO = 2k that is 0.4
    // exp(-0.4k), or 0.268 dissolved and 0.732 particulate in the bottom layer.
    WQCELLK3(2, k) = 1.0f - 0.4f * std::exp(-0.4f * k);
  }
  const double tam = column_total(20);
  for (int step = 0; step < 30; ++step) kinetic_step(1);
  EXPECT_NEAR(column_total(20) / tam, 1.0, 1e-5);
  // All metal dissolved: nothing settles.
  make_kinetics_box(b);
  IWQSRP = 1;
  WSS(1) = 0.8f;
  // A solubility of 5 is above the total of 1, so no particulate part remains. The new box also
  // puts the bottom layer back in zone 1, where any particulate metal would settle out to the bed.
  TAMSOLANOX = 5.0f;
  for (i32 k = 1; k <= 3; ++k) WQCONC(2, k, 20) = 1.0f;
  kinetic_step(1);  // makes the partition: all dissolved
  kinetic_step(1);
  for (i32 k = 1; k <= 3; ++k) EXPECT_NEAR(WQCONC(2, k, 20), 1.0f, 1e-6f) << k;
}

// ---- The two stops.

void dying(void (*f)()) {
  // This body runs in the child process of a death test, so the change of working directory does
  // not reach the parent.
  KinFolder folder;
  kova_out().create();
  kovalog().create();
  // EXPECT_EXIT matches its pattern against stderr, so stdout is pointed there too and a message
  // printed on either is found. The flush comes first, or text already buffered would move to
  // stderr with it.
  std::fflush(stdout);
  ::dup2(2, 1);
  f();
}

// A finite temperature off the table is reported and clamped to an end entry; one that is not
// finite must end the run instead. NaN goes through option 0 and infinity through option 1, with
// the same message.
TEST(WqKineticsStops, TemperatureThatIsNotFinite) {
  const char* message =
      "TEMPERATURE OF I, J, K =    2    2    1 IS NOT FINITE AT STEP N =       100";
  EXPECT_EXIT(dying(+[] {
                make_kinetics_box(KinBox{});
                TEM(2, 1) = std::nanf("");
                kinetic_step(0);
              }),
              ::testing::ExitedWithCode(1), message);
  EXPECT_EXIT(dying(+[] {
                make_kinetics_box(KinBox{});
                TEM(2, 1) = INFINITY;
                kinetic_step(1);
              }),
              ::testing::ExitedWithCode(1), message);
}

TEST(WqKineticsStops, HalfStepGrowthOfOneOrMore) {
  EXPECT_EXIT(dying(+[] {
                make_kinetics_box(KinBox{});
                RADCURR = 300.0f;
                RADWT0 = 1.0f;
                RADOPTMIN = 300.0f;
                // Light at its optimum and nutrients far above their half-saturation constants of
                // 0 let the diatoms grow at the full 40 per day, so A = 40 x 0.05 = 2.0. The
                // trapezoidal step divides by 1 - A, which at A = 1 is zero and beyond it turns
                // the new concentration negative.
                PMD(1) = 40.0f;
                WQCONC(2, 1, 14) = WQCONC(2, 1, 22) = WQCELLK2(2, 1) = WQCELLK1(2, 1) = 100.0f;
                kinetic_step(1);
              }),
              ::testing::ExitedWithCode(1),
              "NET GROWTH RATE OF DIATOMS TIMES HALF THE KINETIC STEP IS A = *2\\.0+E\\+00 "
              "\\(1 OR MORE\\) AT I, J, K =    2    2    1 IN STEP N =       100.*SHORTER "
              "KINETIC STEP DTWQ");
  EXPECT_EXIT(dying(+[] {
                KinBox b;
                b.macroalgae = true;
                make_kinetics_box(b);
                WQCELL0.fill(1.0f);
                // A negative metabolism acts as growth: 30 x 0.05 = 1.5 passes the limit without
                // any light.
                BMRM(1) = -30.0f;
                kinetic_step(1);
              }),
              ::testing::ExitedWithCode(1), "RATE OF MACROALGAE TIMES HALF");
}

// A rate that is not a number (a field gone to overflow upstream, as an unstable transport
// leaves it) stops the run saying so and naming what of the cell's state is not a number, with
// no step to take: options 1 and 2, the algae and the macroalgae. Each case runs in a process of
// its own.
TEST(WqKineticsStops, HalfStepGrowthThatIsNotANumberNamesItsSource) {
  struct Case {
    const char* what;
    i32 option;
    bool macroalgae;
    void (*spoil)();
    const char* message;  // a regular expression
  };
  // The patterns count on .* running across line ends, so a case can quote the headline and the
  // line that names the source and pass over what is printed between. The last case spoils a
  // constant and not the cell, and so expects the report to clear the state and blame a rate.
  static const Case cases[] = {
      {"ammonium, option 1", 1, false, [] { WQCONC(2, 1, 14) = std::nanf(""); },
       "NET GROWTH RATE OF CYANOBACTERIA TIMES HALF THE KINETIC STEP, A, IS NOT A NUMBER AT I, J, "
       "K =    2    2    1 IN STEP N =       100: THE STATE OF THE CELL IS NOT A NUMBER\n CELL L "
       "=     2, MODEL DAY.*\n GROWTH, METABOLISM, PREDATION, SETTLING = NaN .*\n NOT A NUMBER IN "
       "THE CELL AND LAYER:\n   CONSTITUENT 14 \\(NH4\\) = NaN"},
      {"ammonium, option 2", 2, false, [] { WQCONC(2, 1, 14) = std::nanf(""); },
       "CYANOBACTERIA TIMES HALF THE KINETIC STEP, D, IS NOT A NUMBER.*\n   CONSTITUENT 14 "
       "\\(NH4\\) = NaN"},
      {"an infinite nitrate, option 1", 1, false, [] { WQCONC(2, 1, 15) = INFINITY; },
       "IS NOT A NUMBER.*THE STATE OF THE CELL IS NOT A NUMBER.*\n   CONSTITUENT 15 \\(NO3\\) = "
       "\\+Inf"},
      {"the light extinction, option 1", 1, false, [] { WQLIGHTB(2, 1) = std::nanf(""); },
       "IS NOT A NUMBER.*\n NOT A NUMBER IN THE CELL AND LAYER:\n   THE LIGHT EXTINCTION "
       "WQLIGHTB = NaN"},
      {"the flow under the macroalgae, option 1", 1, true,
       [] {
         IWQVELLIM = 2;
         KMVA.fill(1.0f);
         KMVB.fill(1.0f);
         KMVC.fill(1.0f);
         KMVE.fill(1.0f);
         // UVEL is held at the west face of a cell, so the value of cell 3 is the flow through the
         // east face of cell 2.
         UVEL(3, 1) = std::nanf("");
       },
       "THE NET GROWTH RATE OF MACROALGAE TIMES HALF THE KINETIC STEP, A, IS NOT A NUMBER.*\n   "
       "THE FLOW UVEL OF THE EAST FACE = NaN"},
      {"the depth, option 2", 2, false, [] { HP(2) = std::nanf(""); },
       "IS NOT A NUMBER.*THE STATE OF THE CELL IS NOT A NUMBER.*\n   THE DEPTH HP = NaN"},
      {"a rate of the zone, option 1", 1, false, [] { PMD(1) = std::nanf(""); },
       "NET GROWTH RATE OF DIATOMS .* IS NOT A NUMBER .*: A RATE OF THE KINETICS IS NOT A NUMBER, "
       "THE STATE IT IS FORMED FROM IS\n.*\n GROWTH, .* = NaN .*\n EVERY CONCENTRATION, THE "
       "LIGHT, THE DEPTH AND THE FLOW OF THE CELL AND LAYER ARE NUMBERS"},
  };
  // The lambda given to dying may capture nothing, but it can read a static. The pointer is set
  // before EXPECT_EXIT starts the child, which therefore sees the current case.
  static const Case* now = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    now = &c;
    EXPECT_EXIT(dying(+[] {
                  KinBox b;
                  b.macroalgae = now->macroalgae;
                  make_kinetics_box(b);
                  RADCURR = 300.0f;
                  RADWT0 = 1.0f;
                  SOLARCELL.fill(300.0f);
                  FD = 1.0f;
                  WQCELL0.fill(1.0f);
                  // The bad value goes in last, because make_kinetics_box starts a new run and
                  // would overwrite it.
                  now->spoil();
                  kinetic_step(now->option);
                }),
                ::testing::ExitedWithCode(1), c.message);
  }
}

// ---- The out-of-table report.

std::string read_all(const char* path) {
  // A file that cannot be opened gives an empty string, so a log that was never written fails the
  // comparison of its text.
  std::string s;
  if (FILE* f = std::fopen(path, "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

TEST(WqKineticsReport, OutOfTableTemperatureOfOptionOne) {
  KinFolder folder;
  KinBox b;
  b.cells = 2;
  // The table has 600 steps of 0.1 from -10 degC and ends near 50, so 60 degC lies past it and the
  // index is held at the last entry, 600.
  b.temp = 60.0f;
  make_kinetics_box(b);
  CELLWET(3) = false;  // a dry cell is clamped without a word
  TIMEDAY = 123.45;
  ::testing::internal::CaptureStdout();
  kinetic_step(1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_all("#output/ERROR.LOG"),
            " *** ERROR IN WQSKE1:TEMPERATURE LOOKUP TABLE\n"
            "ERROR: TIME, L, I, J, K, TWQ(L),TEM(L,K) =  123.45000   2   2   2   1   60.0000"
            "   60.0000\n\n");
  EXPECT_EQ(out, " I,J,K,TEM =     2    2    1   0.6000E+02\n");
  EXPECT_EQ(WQTEMPIDX(2), NWQTEMP);
}

TEST(WqKineticsReport, OutOfTableTemperatureOfOptionZeroIncludesDryCells) {
  KinFolder folder;
  KinBox b;
  b.cells = 2;
  b.temp = 25.0f;
  make_kinetics_box(b);
  // Moving the start of the table to 30 puts water of 25 degC below it, which tests the low end:
  // the index is held at 1.
  TEMTBLMIN = 30.0f;
  CELLWET(3) = false;
  N = 123450;  // 123.45 days of 86.4 s steps
  ::testing::internal::CaptureStdout();
  kinetic_step(0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string rec = " *** ERROR IN WATER QUALITY\n\nERROR: TIME, L, I, J, K, TWQ(L) = ";
  EXPECT_EQ(read_all("#output/ERROR.LOG"), rec + ".12345E+03   2   2   2   1 .2500E+02\n" + rec +
                                               ".12345E+03   3   3   2   1 .2500E+02\n");
  EXPECT_EQ(out,
            " I,J,K,TEM =     2    2    1      25.0000\n"
            " I,J,K,TEM =     3    2    1      25.0000\n");
  EXPECT_EQ(WQTEMPIDX(2), 1);
}

TEST(WqKineticsReport, TableIndexEdgesAndHugeTemperatures) {
  make_kinetics_box(KinBox{});
  NWQTEMP = 240;
  // A step of 0.25 is exact in binary, so the half-way temperatures below fall exactly between two
  // entries and show how ties are rounded.
  TEMTBLSTEP = 0.25f;
  struct Case {
    f32 t;
    i32 entry;
  };
  // The entry is the nearest step, ties away from zero, plus 1: -10.125 gives -0.5, then -1, then
  // 0, and 49.875 gives 239.5, then 240, then 241. At 1e30 the quotient does not fit an i32, so
  // the entry is held just outside the table; wq_temperature_index then clamps to 1..240.
  for (const Case c : {Case{-10.125f, 0}, Case{-10.0f, 1}, Case{49.875f, 241}, Case{49.75f, 240},
                       Case{1e30f, 242}, Case{-1e30f, 0}})
    EXPECT_EQ(wq_temperature_entry(c.t), c.entry) << c.t;
  EXPECT_EQ(wq_temperature_index(1e30f), 240);
  EXPECT_EQ(wq_temperature_index(-1e30f), 1);
}

// ---- Threads.

std::vector<f32> run_basin(int threads, i32 option) {
  KinBox b;
  b.kc = 3;
  b.cells = 600;
  b.macroalgae = true;
  make_kinetics_box(b);
  // Eight domains of 75 cells cover the 600 water cells exactly; WQC4V4 and WQC4V5 carry the same
  // split.
  NDOMAIN = 8;
  DOMAINSIZE = 75;
  WQC4V4 = 8;
  WQC4V5 = 75;
  // The fixed seed gives both thread counts the same start values.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.2f, 1.0f);
  for (i32 n = 1; n <= NWQCONSTDIM; ++n)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, n) = u(rng);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      WQLIGHTB(l, k) = u(rng);
      TEM(l, k) = 10.0f + 10.0f * u(rng);
    }
  WQCELL0.fill(1.0f);
  RADCURR = 250.0f;
  SOLARCELL.fill(120.0f);  // options 2 to 4 light a cell by its own solar radiation
  RADWT0 = 1.0f;
  RADOPTMIN = 50.0f;
  DOPTC = DOPTD = DOPTG = 1.0f;
  PMC(1) = PMD(1) = PMG(1) = PMM(1) = 1.5f;
  BMRC(1) = BMRD(1) = BMRG(1) = BMRM(1) = 0.05f;
  KHNC = KHND = KHNG = KHNM = 0.02f;
  KHPC = KHPD = KHPG = KHPM = 0.002f;
  // Cyanobacteria rise while the other groups sink, so layers are coupled in both directions.
  WSC(1) = -0.2f;
  WSD(1) = WSRP(1) = WSLP(1) = 0.5f;
  KDC(1) = 0.1f;
  KHORDO = 0.5f;
  KRO(1) = 2.0f;
  WQKAOPT(1) = 1.0f;
  WQTTAB06.fill(0.1f);
  CPPRM1 = 40.0f;
  KBP.fill(10.0f);
  FD = 0.5f;
  // The thread count is global to the process, so it is put back for the tests that follow.
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (int step = 0; step < 3; ++step) kinetic_step(option);
  omp_set_num_threads(saved);
  return std::vector<f32>(WQCONC.begin(), WQCONC.end());
}

TEST(WqKineticsThreads, OneAndFourThreadsGiveTheSameConcentrations) {
  // The vectors are compared with ==, without a tolerance, over the whole array. A NaN anywhere
  // would fail as well, since it is not equal to itself.
  for (const i32 option : {0, 1, 2, 3, 4})
    EXPECT_TRUE(run_basin(1, option) == run_basin(4, option)) << option;
}

}  // namespace
}  // namespace kova
