// Water-quality transport: the vertical diffusion keeps each column's content and damps a
// two-layer difference as the implicit step says, runs only for kinetics options 1 to 3 and
// more than one layer, treats inactive constituents too, and a run with moving water gives the
// same fields on one and four threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "heat_fixture.hpp"

namespace kova {
namespace {

using testing::FlowDriver;
using testing::HeatSetup;
using testing::make_heat_basin;

void wq_basin(int kc, int nwq, int threads = 1, int ni = 4, int nj = 3) {
  HeatSetup h;
  h.kc = kc;
  h.nwq = nwq;
  h.threads = threads;
  h.ni = ni;
  h.nj = nj;
  make_heat_basin(h);
  ISTRAN(2) = 0;
  ISTRAN(8) = 1;
  IWQKINOPT = 1;
  IWQACT.fill(0);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 nw = 1; nw <= nwq; ++nw)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, nw) = u(rng) * static_cast<f32>(nw);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) AB(l, k) = 1e-3f * (1.0f + u(rng));
}

TEST(Calwqc, VerticalDiffusionKeepsEveryColumnContent) {
  wq_basin(3, 22);
  LAYERFRAC(1) = 0.2f;
  LAYERFRAC(2) = 0.5f;
  LAYERFRAC(3) = 0.3f;
  testing::set_layer_geometry();
  std::vector<double> before;
  for (i32 nw = 1; nw <= 22; ++nw)
    for (i32 l = 2; l <= LA; ++l) {
      double s = 0;
      for (i32 k = 1; k <= KC; ++k) s += LAYERFRAC(k) * WQCONC(l, k, nw);
      before.push_back(s);
    }
  testing::transport_driver_step();
  CALWQC(2, 1);
  std::size_t n = 0;
  for (i32 nw = 1; nw <= 22; ++nw)
    for (i32 l = 2; l <= LA; ++l, ++n) {
      double s = 0;
      for (i32 k = 1; k <= KC; ++k) s += LAYERFRAC(k) * WQCONC(l, k, nw);
      EXPECT_NEAR(s, before[n], 1e-5 * before[n]) << nw << " " << l;
    }
}

TEST(Calwqc, TwoEqualLayersDifferenceShrinksByTheImplicitFactor) {
  wq_basin(2, 3);
  const double dt = DT;
  std::vector<double> d0, a;
  for (i32 l = 2; l <= LA; ++l) {
    a.push_back(4.0 * dt * AB(l, 1) / HWQSTEP(l));
    for (i32 nw = 1; nw <= 3; ++nw) d0.push_back(WQCONC(l, 2, nw) - WQCONC(l, 1, nw));
  }
  testing::transport_driver_step();
  CALWQC(2, 1);
  std::size_t n = 0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 nw = 1; nw <= 3; ++nw, ++n) {
      const double d = WQCONC(l, 2, nw) - WQCONC(l, 1, nw);
      EXPECT_NEAR(d, d0[n] / (1.0 + 2.0 * a[l - 2]), 1e-5 * std::fabs(d0[n]) + 1e-7);
    }
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(HWQSTEPI(l), 1.0f / HWQSTEP(l));
}

TEST(Calwqc, VerticalDiffusionOnlyForKineticsOneToThreeAndLayers) {
  struct Case {
    int kc, kinopt;
    bool mixes;
  };
  for (const Case& c : {Case{2, 0, false}, Case{2, 4, false}, Case{2, 2, true}, Case{3, 3, true},
                        Case{1, 1, false}}) {
    wq_basin(c.kc, 4);
    IWQKINOPT = c.kinopt;
    const std::vector<f32> before(WQCONC.begin(), WQCONC.end());
    testing::transport_driver_step();
    CALWQC(2, 1);
    const std::vector<f32> after(WQCONC.begin(), WQCONC.end());
    EXPECT_EQ(before != after, c.mixes) << c.kc << " " << c.kinopt;
  }
}

// Moving water: the active constituents move sideways, an inactive one only mixes over the
// depth, and the fields are the same on one thread and on four.
std::vector<f32> moving_run(int threads, int steps) {
  wq_basin(3, 6, threads, 6, 5);
  for (i32 nw : {1, 2, 4, 5}) IWQACT(nw) = 1;
  FlowDriver flows(17, 0.1f, 0.01f, 900.0f);
  for (int n = 1; n <= steps; ++n) {
    N = n;
    flows.step(n, 2);
    for (i32 l = 2; l <= LA; ++l) HWQSTEP(l) = HP(l);
    testing::transport_driver_step();
    CALWQC(2, 1);
  }
  return std::vector<f32>(WQCONC.begin(), WQCONC.end());
}

TEST(Calwqc, InactiveConstituentIsMixedNotMovedAndThreadsAgree) {
  const std::vector<f32> one = moving_run(1, 40);
  const std::vector<f32> four = moving_run(4, 40);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(f32)), 0);

  // Depth sums of the inactive constituent 3 stay where they were; those of 1 move.
  wq_basin(3, 6, 1, 6, 5);
  std::vector<double> col3, col1;
  auto column = [](i32 l, i32 nw) {
    double s = 0;
    for (i32 k = 1; k <= KC; ++k) s += LAYERFRAC(k) * WQCONC(l, k, nw);
    return s;
  };
  for (i32 l = 2; l <= LA; ++l) {
    col3.push_back(column(l, 3));
    col1.push_back(column(l, 1));
  }
  const std::vector<f32> run = moving_run(1, 40);
  (void)run;
  bool moved = false;
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_NEAR(column(l, 3), col3[l - 2], 1e-5 * col3[l - 2]) << l;
    moved = moved || std::fabs(column(l, 1) - col1[l - 2]) > 1e-3 * col1[l - 2];
  }
  EXPECT_TRUE(moved) << "an active constituent is advected";
}

}  // namespace
}  // namespace kova
