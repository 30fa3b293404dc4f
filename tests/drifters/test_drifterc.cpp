// The drifter step against known answers: a uniform current carries a drifter by u t, a
// settling drifter sinks by ws dt per step down to the bed, a drifter without vertical
// tracking keeps its depth below a rising surface, the random walk spreads a cloud with the
// variance 2 K t on any thread count, the generator's first draws, and the drifter window.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "drifters/drifter_fixture.hpp"

namespace kova {
namespace {

using testing::DrifterStart;
using testing::DrifterTest;

constexpr f64 kDay = 86400.0;

class DrifterStep : public DrifterTest {
 protected:
  // n steps of DT from day 0.
  static void run_steps(i32 n, i32 from = 0) {
    for (i32 s = from; s < from + n; ++s) step((s + 1) * static_cast<f64>(DT) / kDay);
  }
};

TEST_F(DrifterStep, UniformCurrentCarriesADrifterByUT) {
  make_grid({"5555555555", "5555555555", "5555555555"});
  set_flow(0.5f, 0.0f);
  read_drifters("0 0 1 0 0 1.0", "0 1 1440", {0.0f}, {{250.0, 150.0, 1.0, 0.0, 1.0, 1}});
  run_steps(60);  // 600 s: 300 m east, across three cells
  const f64 moved = 0.5 * 60 * 10.0;
  EXPECT_NEAR(DRX(1) - 250.0, moved, 1e-9 * moved);
  EXPECT_EQ(DRY(1), 150.0);
  EXPECT_EQ(DRL(1), LIJ(6, 2));
  EXPECT_NEAR(DRZ(1), -1.0, 1e-12);
}

TEST_F(DrifterStep, SettlingDrifterSinksByWsDtPerStepToTheBed) {
  make_grid({"555", "555", "555"});
  set_flow(0.0f, 0.0f);
  read_drifters("1 0 1 0 0 0", "0 1 1440", {0.001f}, {{150.0, 150.0, -1.0, 0.0, 1.0, 1}});
  const f64 ws = static_cast<f64>(0.001f);
  for (i32 s = 1; s <= 10; ++s) {
    step(s * 10.0 / kDay);
    EXPECT_NEAR(DRZ(1), -1.0 - s * ws * 10.0, 1e-12) << "step " << s;
  }
  run_steps(400, 10);  // 4 m more than the 3 m left to the bed
  EXPECT_EQ(DRZ(1), -4.0);
  EXPECT_EQ(DRK(1), 1);
}

TEST_F(DrifterStep, WithoutVerticalTrackingKeepsItsDepthBelowARisingSurface) {
  make_grid({"555", "555", "555"});
  set_flow(0.0f, 0.0f);
  read_drifters("0 0 1 0 0 1.0", "0 1 1440", {0.0f}, {{150.0, 150.0, 1.0, 0.0, 1.0, 1}});
  for (i32 s = 1; s <= 20; ++s) {
    for (i32 l = 2; l <= LA; ++l) HP(l) = 4.0f + 0.01f * static_cast<f32>(s);
    step(s * 10.0 / kDay);
    EXPECT_NEAR(DRZ(1), static_cast<f64>(HP(2)) - 4.0 - 1.0, 1e-6) << "step " << s;
  }
  EXPECT_EQ(DRK(1), 2);
}

TEST_F(DrifterStep, GeneratorFirstDrawsAndJumps) {
  i32 seed = 1;
  EXPECT_EQ(drifter_draw(seed), 48271.0 / 2147483647.0);
  EXPECT_NEAR(drifter_draw(seed), 0.0850324, 1e-7);
  for (i32 n : {0, 1, 2, 1000, 70000}) {
    i32 a = 12345;
    for (i32 k = 0; k < n; ++k) drifter_draw(a);
    EXPECT_EQ(drifter_jump(12345, n), a) << n << " draws";
  }
}

TEST_F(DrifterStep, HorizontalWalkTakesTwoDrawsPerStepXFirst) {
  make_grid({"555", "555", "555"});
  set_flow(0.0f, 0.0f);
  read_drifters("0 1 1 0.2 0 1.0", "0 1 1440", {0.0f}, {{150.0, 150.0, 1.0, 0.0, 1.0, 1}});
  omp_set_num_threads(1);
  step(10.0 / kDay);
  const f64 a = std::sqrt(6.0 * 0.2 * 10.0);
  i32 seed = 1;
  const f64 r1 = drifter_draw(seed), r2 = drifter_draw(seed);
  EXPECT_NEAR(DRX(1), 150.0 + (2.0 * r1 - 1.0) * a, 1e-12);
  EXPECT_NEAR(DRY(1), 150.0 + (2.0 * r2 - 1.0) * a, 1e-12);
  EXPECT_EQ(DRSEED, seed);
}

// 4000 drifters released together in still water far from the walls: the variance of x and
// of y after t is 2 K t. The walk takes each drifter's draws at its place in drifter order,
// so one and four threads move every drifter alike, bit for bit.
TEST_F(DrifterStep, RandomWalkSpreadsWithVariance2KtOnAnyThreadCount) {
  std::vector<std::string> rows(15, std::string(15, '5'));
  const f64 k = 1.0, c = 750.0;
  auto run = [&](int threads) {
    make_grid(rows);
    set_flow(0.0f, 0.0f);
    std::vector<DrifterStart> d(4000, DrifterStart{c, c, 2.0, 0.0, 1.0, 1});
    read_drifters("0 1 1 1.0 0 1.0", "0 1 1440", {0.0f}, d);
    omp_set_num_threads(threads);
    run_steps(100);
    omp_set_num_threads(1);
    std::vector<f64> xy;
    for (i32 ni = 1; ni <= DRIFTERV2; ++ni) {
      xy.push_back(DRX(ni));
      xy.push_back(DRY(ni));
    }
    return xy;
  };
  const std::vector<f64> one = run(1);
  f64 vx = 0.0, vy = 0.0;
  for (std::size_t n = 0; n < one.size(); n += 2) {
    vx += (one[n] - c) * (one[n] - c);
    vy += (one[n + 1] - c) * (one[n + 1] - c);
  }
  vx /= 4000.0;
  vy /= 4000.0;
  const f64 expected = 2.0 * k * 1000.0;
  EXPECT_NEAR(vx / expected, 1.0, 0.07);
  EXPECT_NEAR(vy / expected, 1.0, 0.07);
  const std::vector<f64> four = run(4);
  ASSERT_EQ(four.size(), one.size());
  for (std::size_t n = 0; n < one.size(); ++n) ASSERT_EQ(four[n], one[n]) << n;
}

TEST_F(DrifterStep, DriftersMoveOnlyInTheirOwnWindow) {
  make_grid({"5555555555", "5555555555", "5555555555"});
  set_flow(0.5f, 0.0f);
  const f64 t1 = 20.0 / kDay, t2 = 50.0 / kDay;
  read_drifters("0 0 1 0 0 1.0", "0 1 1440", {0.0f},
                {{250.0, 150.0, 1.0, t1, t2, 1}, {250.0, 150.0, 1.0, 0.0, 1.0, 1}});
  step(10.0 / kDay);
  EXPECT_EQ(DRL(1), 0);
  EXPECT_EQ(DRNEW(1), 1);
  EXPECT_EQ(DRX(1), 250.0);
  run_steps(5, 1);  // steps 2 to 6: days 20 s to 60 s
  // Released at 20 s and moved at 20, 30, 40 and 50 s; left out after its end.
  EXPECT_NEAR(DRX(1), 250.0 + 4 * 5.0, 1e-9);
  EXPECT_EQ(DRL(1), 0);
  EXPECT_NEAR(DRX(2), 250.0 + 6 * 5.0, 1e-9);
}

// The record runs the drifter step only within the drifter window, timed as particle
// tracking in both loops.
TEST_F(DrifterStep, RecordRunsTheStepInTheWindowTimedInBothLoops) {
  std::vector<std::string> rows(15, std::string(15, '5'));
  for (TimeLoop loop : {TimeLoop::TwoLevel, TimeLoop::ThreeLevel}) {
    make_grid(rows);
    set_flow(0.1f, 0.0f);
    std::vector<DrifterStart> d(500, DrifterStart{750.0, 750.0, 2.0, 0.0, 1.0, 1});
    read_drifters("0 1 1 1.0 0 1.0", "0.5 0.6 1440", {0.0f}, d);
    TPARTTRK = 0.0;
    StepCall call;
    call.loop = loop;
    TIMEDAY = 0.4;
    drifters_work(Stage::Outputs, call);
    EXPECT_EQ(DRFIRST, 1);
    EXPECT_EQ(TPARTTRK, 0.0);
    TIMEDAY = 0.5;
    quietly([&] {
      for (int n = 0; n < 20; ++n) drifters_work(Stage::Outputs, call);
    });
    EXPECT_EQ(DRFIRST, 0);
    EXPECT_GT(TPARTTRK, 0.0);
    EXPECT_NE(DRX(1), 750.0);
  }
}

}  // namespace
}  // namespace kova
