// The coastal-basin example: a closed basin of 41 x 80 cells of 1 km, 27 m deep at its west coast
// and 150 m at its east coast, 16 layers of sea water warm at the top, the turbulence closure,
// Coriolis and a steady wind toward the north. At 150 s steps (a gravity Courant number near 6
// over the deep water) and over the five days of the shipped run at 300 s the surface stays
// smooth: no cell stands more than 1 mm off the mean of its four neighbours. The run ends
// normally, keeps its water, and one and four threads give the same fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;
using testing::expect_ran;
using testing::expect_same_fields;
using testing::read_file;

constexpr double kArea = 41.0 * 80.0 * 1.0e6;  // water surface of the basin [m2]

// Shortens the project to hours at 150 s steps: one reference period of that length.
void shorten(ExampleProject& p, double hours) {
  const int steps = static_cast<int>(hours * 3600.0 / 150.0 + 0.5);
  char c7[40], c8[60];
  std::snprintf(c7, sizeof c7, "      1 %6d      0", steps);
  std::snprintf(c8, sizeof c8, "   86400.   0. %7.0f. 1.0313E-4", hours * 3600.0);
  EXPECT_TRUE(p.change("      5    288      0", c7));
  EXPECT_TRUE(p.change("   86400.   0.  86400. 1.0313E-4", c8));
}

TEST(CoastalBasinExample, SurfaceStaysSmoothAtShortStepsAndTheWaterIsKept) {
  ExampleProject p("coastal-basin");
  shorten(p, 12.0);
  // Probes at the middle of the south and north ends and of the west and east coasts.
  const ExampleRun r = p.run(4, {{22, 2}, {22, 81}, {2, 41}, {42, 41}});
  expect_ran(r);
  ASSERT_GE(r.steps.back().t, 12.0 * 3600.0 - 1.0);
  const double v0 = r.steps.front().volume;
  double noise = 0.0, speed = 0.0;
  for (const auto& s : r.steps) {
    noise = std::max(noise, s.noise);
    speed = std::max(speed, s.max_speed);
    // The basin is closed: its mean level stays put to well under a millimetre.
    ASSERT_NEAR(s.volume, v0, 1e-5 * kArea) << "step " << s.n;
  }
  EXPECT_LT(noise, 1e-3) << "grid-scale surface noise [m]";
  // A wind of 0.1 N/m2 drives currents of tens of cm/s in half a day, not metres per second.
  EXPECT_LT(speed, 1.0) << "largest face speed [m/s]";
  // The wind piles the water up at the north end against the south end.
  const auto& last = r.steps.back();
  EXPECT_GT(last.eta[1], last.eta[0]) << "north end against south end";
}

// The stratified water at rest over the sloping bed, no wind, at the example's own 300 s steps
// (an internal-wave Courant number near 0.3 at the grid scale). The sigma layers over the slope
// set small currents going, and the internal waves they start must die out, not grow: taken
// with the buoyancy of the old level alone, the baroclinic force made them grow by 3 % a step and
// the surface stood 42 mm off its neighbours after a day before the run broke down.
TEST(CoastalBasinExample, StratifiedWaterAtRestOverTheSlopeStaysAtRestAtLongSteps) {
  ExampleProject p("coastal-basin");
  EXPECT_TRUE(p.change("      5    288      0", "      1    288      0"));
  // The wind series of the example with its speed set to nothing.
  std::string wser = read_file(p.dir() / "WSER.INP");
  for (std::size_t at; (at = wser.find("7.9544")) != std::string::npos;)
    wser.replace(at, 6, "0.0000");
  p.file("WSER.INP", wser);
  const ExampleRun r = p.run(4);
  expect_ran(r);
  ASSERT_GE(r.steps.back().t, 86400.0 - 1.0);
  double noise = 0.0, speed = 0.0, drift = 0.0;
  for (const auto& s : r.steps) {
    noise = std::max(noise, s.noise);
    speed = std::max(speed, s.max_speed);
    drift = std::max(drift, s.drift);
  }
  EXPECT_LT(noise, 1e-3) << "grid-scale surface noise [m]";
  EXPECT_LT(drift, 5e-3) << "largest change of the surface [m]";
  EXPECT_LT(speed, 0.05) << "largest face speed [m/s]";
}

// The shipped run, five days at 300 s. The shelf current of the wind (0.25 m/s over 27 m) grows
// short gravity waves through the explicit momentum advection by a fixed share of every step;
// with the trapezoidal external step the surface stood 1.7 mm off its neighbours by day 4 and
// the noise trebled a day. The external step of the example weights the new level by 0.52,
// which damps those waves.
TEST(CoastalBasinExample, ShippedRunStaysSmoothForItsFiveDays) {
  ExampleProject p("coastal-basin");
  const ExampleRun r = p.run(4);
  expect_ran(r);
  ASSERT_GE(r.steps.back().t, 5.0 * 86400.0 - 1.0);
  const double v0 = r.steps.front().volume;
  for (const auto& s : r.steps) {
    ASSERT_LT(s.noise, 1e-3) << "grid-scale surface noise [m] at step " << s.n;
    ASSERT_NEAR(s.volume, v0, 1e-5 * kArea) << "step " << s.n;
  }
}

// The off-centred external step is built for the explicit momentum step only: with the
// semi-implicit one (card C1A value 4 = 2) the run stops before its first step and says why.
TEST(CoastalBasinExample, OffCentredStepStopsUnderTheSemiImplicitMomentumStep) {
  ExampleProject p("coastal-basin");
  EXPECT_TRUE(p.change("        0     0     0           1          0",
                       "        0     0     0           2          0"));
  const ExampleRun r = p.run(1);
  ASSERT_TRUE(r.run.exited);
  EXPECT_NE(r.run.code, 0);
  EXPECT_NE(r.run.err.find("CARD C3 VALUE 5"), std::string::npos) << r.run.err;
  EXPECT_LE(r.steps.size(), 1u) << "no step is taken";
}

TEST(CoastalBasinExample, OneAndFourThreadsGiveTheSameFields) {
  ExampleProject p("coastal-basin");
  shorten(p, 1.0);
  const ExampleRun one = p.run(1), four = p.run(4);
  expect_ran(one);
  expect_ran(four);
  expect_same_fields(one, four);
}

}  // namespace
}  // namespace kova
