// The water-quality driver: the kinetic schedule in both loops, the time it integrates, the
// surface light of each solar option, the start-of-step copies and the oxygen transport terms,
// and the macroalgae's mass per area over the depth change of a transport step.
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "common/exact_store.hpp"
#include "transport/transport.hpp"
#include "wq/wq_driver_fixture.hpp"

namespace kova {
namespace {

using testing::DriverSetup;
using testing::WqDriver;
using testing::WqEdit;

const char* const kC02 = "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0";

std::string c02_with_step(f32 seconds) {
  return "  1  21  2  2  60  2  21  0  1  0  0  " + std::to_string(seconds) + "  0";
}

TEST(Wq3d, KineticStepsComeOnTheFirstCallThenEveryDtwqInBothLoops) {
  struct Case {
    bool three_level;
    f32 multiple;                 // DTWQ / DT
    std::vector<int> kinetic_at;  // driver calls (from 1) that run the kinetics, first ten
  };
  const std::vector<Case> cases = {
      {false, 3.0f, {1, 4, 7, 10}},
      {false, 1.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {false, 0.5f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      // The three-level loop calls every second step and moves two steps each time.
      {true, 6.0f, {1, 4, 7, 10}},
      {true, 2.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.three_level) + " x" + std::to_string(c.multiple));
    DriverSetup s;
    s.three_level = c.three_level;
    s.wq.edits = {{"wq3dwc.inp", kC02, c02_with_step(900.0f * c.multiple)}};
    WqDriver d(s);
    std::vector<int> at;
    for (int call = 1; call <= 10; ++call)
      if (d.call()) at.push_back(call);
    EXPECT_EQ(at, c.kinetic_at);
    EXPECT_EQ(ITNWQ, 10);
    // The kinetic steps and the time still gathered cover the elapsed time.
    EXPECT_NEAR(d.kinetic_time + WQTIMEACC, d.elapsed(), 1e-6);
  }
}

// Records of WQWCTS.OUT (two locations of two layers: four lines each) and diurnal snapshots
// over one day, by loop, kinetic step and intervals.
TEST(Wq3d, RecordsAndSnapshotsFollowModelTimeWhateverTheKineticStep) {
  struct Case {
    bool three_level;
    f32 multiple;          // DTWQ / DT
    const char* interval;  // WQTSINTV [day]
    const char* hours;     // diurnal interval [h]
    int records;           // time-series records
    int snapshots;         // averages, one line per location and layer each
    int diurnal;           // diurnal snapshots
  };
  const std::vector<Case> cases = {
      // Ten steps of DT gather DTWQ: kinetic steps at steps 1, 11, 21 ... Records at steps 31,
      // 61 and 91 (0.323, 0.313 and 0.313 day gathered).
      {false, 10.0f, "0.3", "6.0", 3, 3, 3},
      // Records every 24 steps; snapshots 24 steps after the writer's first call (step 1).
      {false, 1.0f, "0.25", "6.0", 4, 3, 3},
      {true, 6.0f, "0.25", "6.0", 3, 3, 3},
      // Hourly diurnal snapshots on a 3-step kinetic grid: the first kinetic step an hour on,
      // every 6 steps.
      {false, 3.0f, "0.125", "1.0", 7, 7, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.three_level) + " x" + std::to_string(c.multiple) + " " +
                 c.interval);
    DriverSetup s;
    s.three_level = c.three_level;
    s.wq.edits = {{"wq3dwc.inp", kC02, c02_with_step(900.0f * c.multiple)},
                  {"wq3dwc.inp", "  2  0.0  1.0  0.0417  0  0  0  0",
                   std::string("  2  0.0  2.0  ") + c.interval + "  0  0  0  0"},
                  {"wq3dwc.inp", "  0  0  0  0  0  0  0  1.0  1",
                   std::string("  0  0  0  0  0  0  1  ") + c.hours + "  1"}};
    WqDriver d(s);
    while (N < 96) d.call();
    const std::string ts = testing::read_file("#output/WQWCTS.OUT");
    EXPECT_EQ(testing::count_of(ts, "\n"), 1 + 4 * (c.records + c.snapshots)) << ts;
    EXPECT_EQ(NRECDIU, c.diurnal);
  }
}

TEST(Wq3d, SolarOptionsKeepTheRadiationHistoryAndTheDayWindows) {
  {
    SCOPED_TRACE("IWQSOLAR 0: the history takes the constant radiation");
    DriverSetup s;
    s.periods = 4;
    WqDriver d(s);
    RADPREV1 = RADPREV2 = RADPREV3 = 1.0f;
    const f32 rad = RADCURR;
    while (d.elapsed() < 3.1) d.call();
    EXPECT_EQ(RADPREV1, rad);
    EXPECT_EQ(RADPREV3, rad);
  }
  SCOPED_TRACE("IWQSOLAR 2 from day 10.3: windows at 10.8 and 11.5");
  DriverSetup s;
  s.start_day = 10.3f;
  s.periods = 3;
  s.wq.edits = {{"wq3dwc.inp", "  0  0  0  0  0  0  0  1.0  1", "  0  0  0  2  0  0  0  1.0  1"}};
  WqDriver d(s);
  NATMSER = 1;
  NATMSERDIM = 1;
  NATMPTS = 200;
  testing::reallocate({"ASERTAB3", "ASERTAB4", "ASERNPTS"});
  ASERNPTS(1) = 200;
  for (i32 m = 1; m <= 200; ++m) {
    ASERTAB3(m, 1) = 10.0f + 0.05f * static_cast<f32>(m - 1);  // days 10 to 19.95
    ASERTAB4(m, 1) = ASERTAB3(m, 1) < 11.3f ? 100.0f : 300.0f;
  }
  wq_check_before_loop();
  N = -1;  // the first call at the start time itself
  d.call();
  EXPECT_DOUBLE_EQ(SUNWINCUR, TIMEDAY + 0.5);
  EXPECT_NEAR(SUNWINCUR, 10.8, 1e-5);
  EXPECT_DOUBLE_EQ(SUNWINNEXT, 11.5);
  EXPECT_FLOAT_EQ(SUNMEANCUR, 100.0f);
  EXPECT_FLOAT_EQ(SUNMEANNEXT, 300.0f);
  EXPECT_FLOAT_EQ(SUNFRACCUR, 1.0f);
}

TEST(Wq3d, SolarOptionsThatNeedTheAtmosphericSeriesStopBeforeTheLoop) {
  DriverSetup s;
  s.wq.edits = {{"wq3dwc.inp", "  0  0  0  0  0  0  0  1.0  1", "  0  0  0  3  0  0  0  1.0  1"}};
  WqDriver d(s);
  NATMSER = 0;
  testing::expect_wq_stop([] { wq_check_before_loop(); }, "BUT NATMSER = 0");
  NATMSER = 1;
  NATMSERDIM = 1;
  NATMPTS = 2;
  testing::reallocate({"ASERTAB3", "ASERTAB4", "ASERNPTS"});
  ASERNPTS(1) = 2;
  ASERTAB3(1, 1) = 0.0f;
  ASERTAB3(2, 1) = 1.5f;  // the run ends at day 1: the windows read to day 2
  testing::expect_wq_stop([] { wq_check_before_loop(); },
                          "ATMOSPHERIC SERIES 1 OF ASER.INP ENDS AT DAY 1.5");
}

TEST(Wq3d, KineticStepCopiesAndOxygenTransportTerms) {
  DriverSetup s;
  WqDriver d(s);
  ASSERT_EQ(MACALGIDX, 22);
  ASSERT_EQ(IWQACT(MACALGIDX), 0);
  for (i32 n = 1; n <= 22; ++n)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        WQCONC(l, k, n) = 7.0f;
        WQCONCOLD(l, k, n) = 1.0f;
      }
  DOTRANSACC(3, 1) = 0.25f;
  d.call();
  EXPECT_EQ(WQCONCOLD(3, 1, 6), 7.0f);    // active
  EXPECT_EQ(WQCONCOLD(3, 1, 2), 1.0f);    // inactive: the kinetics' copy is left
  EXPECT_EQ(WQCONCOLD(3, 1, 22), 7.0f);   // macroalgae always
  EXPECT_EQ(WQCONCSTART(3, 1, 2), 7.0f);  // the writers' copy holds every constituent
  EXPECT_EQ(DOTRANSACC(3, 1), 0.25f);     // DOCOMPSW 0: untouched
  const f32 x = KFCB * std::pow(TFCB, TEMTBLMIN - 20.0f) * DTWQHALF;
  EXPECT_FLOAT_EQ(WQTTAB15(1), 1.0f - x);
  EXPECT_FLOAT_EQ(DTWQACT, DT / 86400.0f);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// Without temperature transport no heat step computes the light field: the driver does, so
// the extinction holds the zone's base value, organic matter and the chlorophyll of the
// algae of the step, and the lower layer of the basin gets less light than the upper one.
TEST(Wq3d, WithoutTemperatureTheKineticsStillSeeTheirExtinction) {
  DriverSetup s;
  ASSERT_EQ(ISTRAN(GRP_TEM), 0);
  testing::WqDriver d(s);
  for (i32 l = 2; l <= LA; ++l) {  // wet interior cells, as the start-up sets them
    WQBCMASK(l) = 1.0f;
    CELLWET(l) = true;
  }
  for (int call = 0; call < 8; ++call) d.call();
  ASSERT_TRUE(d.call());  // a kinetic step (DTWQ is the base step)
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const auto c = [&](i32 n) { return WQCONCSTART(l, k, n); };
      const f32 chl = c(1) * CCHLC + c(2) * CCHLD + c(3) * CCHLG;
      EXPECT_FLOAT_EQ(LIGHTEXT(l, k), chl) << l << " " << k;
      const f32 ke = EXTBASE(WQZONEMAP(l, k)) + (c(4) + c(5)) * KEPOM + KEFIFTH * c(6) +
                     KECHL * std::pow(chl, KECHLE);
      EXPECT_NEAR(WQLIGHTB(l, k), ke, 1e-5f * ke) << l << " " << k;
      EXPECT_GE(WQLIGHTB(l, k), 0.45f);
    }
  // The light reaching the lower layer went through the extinction of the upper one.
  EXPECT_GT(WQITOP(2, 2), 0.0f);
  EXPECT_NEAR(WQITOP(2, 1), WQITOP(2, 2) * std::exp(-WQLIGHTB(2, 2) * 2.5f), 1e-3f);
  EXPECT_LT(WQITOP(2, 1), 0.4f * WQITOP(2, 2));
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// The macroalgae over two transport steps of either loop. At the first the old depth is that of
// the step's transport (H1P on the two-level loop, H2P on the leapfrog; the other level holds a
// decoy); at the second it is the depth the first left, though the levels then hold decoys (as
// after a correction pass or a bed change). The value with its remainder times the depth keeps
// its mass per area to round-off, a cell drying to a film and wetting again included; a depth of
// 0 is not divided by, and the cell's mass comes back whole when it has water again.
TEST(Wq3d, MacroalgaeKeepTheirMassPerAreaAsTheDepthChangesUnderThem) {
  struct Case {
    const char* what;
    f64 start, first, second;  // depth at the start, after the first and the second step [m]
  };
  const Case cases[] = {
      {"surface rising then falling", 5.0, 5.3, 4.9},
      {"surface falling then still", 5.0, 4.2, 4.2},
      {"drying to a film and wetting", 5.0, 1e-4, 0.5},
      {"wetting from a film", 1e-4, 0.5, 0.7},
      {"emptied and filled again", 3.0, 0.0, 2.0},
  };
  const i32 ncases = static_cast<i32>(std::size(cases));
  for (const bool three : {false, true}) {
    SCOPED_TRACE(three ? "three-level loop" : "two-level loop");
    DriverSetup s;
    s.three_level = three;
    WqDriver d(s);
    const i32 m = MACALGIDX, istl = three ? 3 : 2;
    ASSERT_GT(m, 0);
    ASSERT_GE(LA - 1, ncases);
    NDOMAIN = 3;  // blocks of 4 of the 12 cells
    DOMAINSIZE = 4;
    FArray<f32, 1>& old = three ? H2P : H1P;
    FArray<f64, 1>& oldrem = three ? H2PREM : H1PREM;
    FArray<f32, 1>& other = three ? H1P : H2P;
    FArray<f64, 1>& otherrem = three ? H1PREM : H2PREM;
    auto step = [&](auto depth_of, f64 decoy) {
      for (i32 i = 0; i < ncases; ++i) {
        const i32 l = 2 + i;
        store_set_signed(old(l), oldrem(l), decoy > 0.0 ? decoy : cases[i].start);
        store_set_signed(other(l), otherrem(l), 2.5);
        store_set_signed(HP(l), HPREM(l), depth_of(cases[i]));
      }
      rescale_macroalgae(istl);
    };
    for (i32 l = 2; l < 2 + ncases; ++l) {
      WQCONC(l, 1, m) = 2.0f;
      WQCONCREM(l, 1, m) = 1e-9;
    }
    step([](const Case& c) { return c.first; }, 0.0);
    step([](const Case& c) { return c.second; }, 7.0);
    for (i32 i = 0; i < ncases; ++i) {
      SCOPED_TRACE(cases[i].what);
      const i32 l = 2 + i;
      const f64 mass = store_total(WQCONC(l, 1, m), WQCONCREM(l, 1, m)) * cases[i].second;
      // The change is formed as a difference: a depth grown 5000-fold rounds it to 5e-13.
      EXPECT_NEAR(mass, (2.0 + 1e-9) * cases[i].start, 1e-12 * mass);
      EXPECT_TRUE(std::isfinite(WQCONC(l, 1, m)));
    }
  }
}

}  // namespace
}  // namespace kova
