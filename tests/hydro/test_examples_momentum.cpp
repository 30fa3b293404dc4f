// Shipped examples of the momentum terms run through their input files with the
// two-time-level loop and give their known answers: the inertial oscillation of a wide
// rotating basin after a wind pulse, the Bernoulli drop into a contraction and two basins joined by
// a subgrid-channel link, whose momentum in layered runs passes from donor to receiver, and
// whose levels meet under the three-time-level loop too, the same on one and four threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;
using testing::expect_ran;
using testing::expect_same_fields;

// Both momentum steps turn the current with the whole Coriolis force: the semi-implicit one
// once gave it half, and the period came out twice as long.
using InertialOscillationExample = testing::TimeScheme;

TEST_P(InertialOscillationExample, CurrentTurnsClockwiseWithTheInertialPeriodAndKeepsItsSpeed) {
  ExampleProject p("inertial-oscillation");
  use_scheme(p);
  const ExampleRun r = p.run(1, {{31, 31}});
  expect_ran(r);
  const double period = 2.0 * M_PI / 1e-4, calm = 3.0 * 3600.0;
  // Upward zero crossings of the east velocity after the wind has stopped.
  std::vector<double> ups;
  double turn = 0.0;  // signed angle the current turns through [rad]; clockwise is negative
  double speed_start = 0.0, speed_end = 0.0;
  for (std::size_t k = 1; k < r.steps.size(); ++k) {
    const auto& a = r.steps[k - 1];
    const auto& b = r.steps[k];
    if (a.t < calm) continue;
    if (a.u[0] < 0.0 && b.u[0] >= 0.0)
      ups.push_back(a.t + (b.t - a.t) * a.u[0] / (a.u[0] - b.u[0]));
    double d = std::atan2(b.v[0], b.u[0]) - std::atan2(a.v[0], a.u[0]);
    if (d > M_PI) d -= 2.0 * M_PI;
    if (d < -M_PI) d += 2.0 * M_PI;
    turn += d;
    if (speed_start == 0.0) speed_start = std::hypot(a.u[0], a.v[0]);
    if (b.t <= calm + 2.0 * period) speed_end = std::hypot(b.u[0], b.v[0]);
  }
  ASSERT_GE(ups.size(), 2u);
  const double measured = (ups.back() - ups.front()) / static_cast<double>(ups.size() - 1);
  EXPECT_NEAR(measured, period, 0.02 * period) << "measured period " << measured / 3600.0 << " h";
  EXPECT_LT(turn, -2.0 * M_PI) << "the current turns clockwise over more than one period";
  ASSERT_GT(speed_start, 0.05) << "the wind sets up a current";
  EXPECT_NEAR(speed_end, speed_start, 0.05 * speed_start)
      << "speed after the wind " << speed_start << " m/s, two periods later " << speed_end;

  // The thread check over the first 600 steps.
  ExampleProject part("inertial-oscillation");
  use_scheme(part);
  ASSERT_TRUE(part.change("      1   2400      0", "      1   600      0"));
  ASSERT_TRUE(part.change("   1.   0.  144000.", "   1.   0.  36000."));
  expect_same_fields(part.run(1), part.run(4));
}

INSTANTIATE_TEST_SUITE_P(ExplicitAndSemiImplicit, InertialOscillationExample,
                         ::testing::Values(1, 2));

TEST(ContractionExample, SurfaceDropsByTheChangeOfVelocityHeadIntoTheNarrowReach) {
  ExampleProject p("contraction");
  const ExampleRun r = p.run(1, {{11, 2}, {51, 2}});
  expect_ran(r);
  // The steady state of the last hour: 400 m3/s through 400 m and 200 m of width.
  const double t_end = r.steps.back().t;
  double wide = 0.0, narrow = 0.0;
  int count = 0;
  for (const auto& s : r.steps)
    if (s.t > t_end - 3600.0) {
      wide += s.eta[0];
      narrow += s.eta[1];
      ++count;
    }
  ASSERT_GT(count, 0);
  wide /= count;
  narrow /= count;
  const double q = 400.0, uw = q / (400.0 * (wide + 5.0)), un = q / (200.0 * (narrow + 5.0));
  const double want = (un * un - uw * uw) / (2.0 * 9.81);
  EXPECT_NEAR(wide - narrow, want, 0.15 * want)
      << "drop " << (wide - narrow) * 1000.0 << " mm, velocity head change " << want * 1000.0
      << " mm";
  expect_same_fields(r, p.run(4));
}

// The two basins of the channel-link project: water runs through the link from the high basin
// to the low one until the levels meet, the volume stays, and four threads give the same fields.
void expect_levels_meet(const ExampleProject& p) {
  const ExampleRun r = p.run(1, {{3, 3}, {7, 3}});
  expect_ran(r);
  ASSERT_GE(r.steps.size(), 3000u);
  // In the first steps the west basin falls and the east basin rises.
  EXPECT_LT(r.steps[10].eta[0], r.steps[0].eta[0]);
  EXPECT_GT(r.steps[10].eta[1], r.steps[0].eta[1]);
  // Over the last thousand steps the two levels agree to a centimetre on average.
  double diff = 0.0;
  int count = 0;
  for (std::size_t k = r.steps.size() - 1000; k < r.steps.size(); ++k) {
    diff += r.steps[k].eta[0] - r.steps[k].eta[1];
    ++count;
  }
  EXPECT_LT(std::fabs(diff / count), 0.01) << "mean level difference " << diff / count << " m";
  const double v0 = r.steps.front().volume;
  for (const auto& s : r.steps) ASSERT_NEAR(s.volume, v0, 1e-6 * v0) << "step " << s.n;
  expect_same_fields(r, p.run(4));
}

TEST(ChannelLinkExample, WaterRunsFromTheHighBasinToTheLowUntilTheLevelsMeet) {
  expect_levels_meet(ExampleProject("channel-link"));
}

// The same two basins under the three-time-level loop (card C1A value 4 = 0), with a correction
// step every 8 steps: the link of the wet/dry step carries the water from the high basin to the
// low one until the levels meet, the volume stays, and four threads give the same fields.
TEST(ChannelLinkExample, LevelsMeetUnderTheThreeTimeLevelLoopWithTheVolumeKept) {
  ExampleProject p("channel-link");
  ASSERT_TRUE(p.change("        0     0     0           1          0",
                       "        0     0     0           0          0"));
  ASSERT_TRUE(p.change("      1   3000      0    0  0    0", "      1   3000      0    0  0    8"));
  expect_levels_meet(p);
}

// With two layers and channel option 3 the link carries its own momentum: per step and layer
// what leaves the donor cell's faces arrives at the receiving cell's faces.
TEST(ChannelLinkExample, LayeredLinkMomentumTakenFromTheDonorReachesTheReceiver) {
  ExampleProject p("channel-link");
  ASSERT_TRUE(p.change("C9A KC V2 V3 V4 V5 V6\n     1", "C9A KC V2 V3 V4 V5 V6\n     2"));
  ASSERT_TRUE(p.change("C10 K LAYERFRAC\n    1 1.0", "C10 K LAYERFRAC\n    1 0.5\n    2 0.5"));
  // Layered runs need a least turbulent length scale (card C13 value 12).
  ASSERT_TRUE(p.change("1E-8 1E-12 0.", "1E-8 1E-12 .1"));
  ASSERT_TRUE(p.change("MOM8 NONHYD\n        0     0     0  0    2",
                       "MOM8 NONHYD\n        0     0     0  0    3"));
  ASSERT_TRUE(p.change("      1   3000      0", "      1   600      0"));
  ASSERT_TRUE(p.change("   1.   0.  30000.", "   1.   0.  6000."));
  const ExampleRun r = p.run(1, {{3, 3}, {7, 3}});
  ASSERT_NO_FATAL_FAILURE(expect_ran(r));
  EXPECT_LT(r.steps.back().eta[0], r.steps.front().eta[0]) << "the west basin falls";
  EXPECT_GT(r.steps.back().eta[1], r.steps.front().eta[1]) << "the east basin rises";
  ASSERT_GE(r.links.size(), 2 * (r.steps.size() - 1)) << "one record per step and layer";
  double largest = 0.0;
  for (const auto& c : r.links) {
    const double taken = std::hypot(c.donor_e, c.donor_n);
    largest = std::max(largest, taken);
    // The donor gives up momentum (its faces' outflow-minus-inflow terms rise by it), the
    // receiver takes the same vector.
    EXPECT_NEAR(c.receiver_e, -c.donor_e, 1e-6 * taken + 1e-12) << "step " << c.n << " K " << c.k;
    EXPECT_NEAR(c.receiver_n, -c.donor_n, 1e-6 * taken + 1e-12) << "step " << c.n << " K " << c.k;
  }
  EXPECT_GT(largest, 1.0) << "the link carries momentum [m4/s2]";
  const double v0 = r.steps.front().volume;
  for (const auto& s : r.steps) ASSERT_NEAR(s.volume, v0, 1e-6 * v0) << "step " << s.n;
  expect_same_fields(r, p.run(4));
}

}  // namespace
}  // namespace kova
