// The standing-wave example: a closed basin of 32 m, 10 m deep (kH = 0.98 for the first mode),
// five layers. With the non-hydrostatic pressure the first mode swings with the dispersive
// period 2 pi / sqrt(g k tanh kH), longer than the hydrostatic 2 L / sqrt(g H) of the same
// basin, under the two-time-level and the three-time-level loop; the run stays bounded on the
// larger steps too, and a basin at rest forms no pressure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;
using testing::expect_ran;
using testing::expect_same_fields;

constexpr double kLength = 32.0, kDepth = 10.0, kGrav = 9.81, kPi = 3.14159265358979;
const std::string kStepsRow = "      1   4800      0    0  0    0  0  0    1       1       0";
const std::string kNonhydRow = "        0     0     0  0    0    0 0       0    0      1";
const std::string kLoopRow = "        0     0     0           1          0";

double hydrostatic_period() { return 2.0 * kLength / std::sqrt(kGrav * kDepth); }
double dispersive_period() {
  const double k = kPi / kLength;
  return 2.0 * kPi / std::sqrt(kGrav * k * std::tanh(k * kDepth));
}

// Mean time between the upward zero crossings of the west end's elevation, and the largest
// elevation there over the run.
struct Swing {
  double period = 0.0, peak = 0.0;
  std::size_t crossings = 0;
};
Swing swing_of(const ExampleRun& r) {
  std::vector<double> ups;
  Swing s;
  for (std::size_t k = 1; k < r.steps.size(); ++k) {
    const double a = r.steps[k - 1].eta[0], b = r.steps[k].eta[0];
    s.peak = std::max(s.peak, std::fabs(b));
    if (a < 0.0 && b >= 0.0) {
      const double t0 = r.steps[k - 1].t, t1 = r.steps[k].t;
      ups.push_back(t0 + (t1 - t0) * a / (a - b));
    }
  }
  s.crossings = ups.size();
  if (ups.size() >= 2) s.period = (ups.back() - ups.front()) / static_cast<double>(ups.size() - 1);
  return s;
}

// The example as shipped (non-hydrostatic, steps of 0.005 s), or changed to steps of dt [s] or
// to the hydrostatic run.
void set_up(ExampleProject& p, double dt, bool nonhydrostatic = true) {
  if (dt != 0.005) {
    const int n = static_cast<int>(std::lround(24.0 / dt));
    const std::string count = std::to_string(n);
    std::string row = kStepsRow;
    row.replace(7, 7, std::string(7 - count.size(), ' ') + count);
    EXPECT_TRUE(p.change(kStepsRow, row));
  }
  if (!nonhydrostatic) {
    std::string row = kNonhydRow;
    row.back() = '0';
    EXPECT_TRUE(p.change(kNonhydRow, row));
  }
}

// The three-time-level loop (card C1A value 4 = 0) with a two-level correction pass every
// nbal steps (card C7 value 6; 0: none). Called after set_up, whose steps row it changes.
void use_three_level_loop(ExampleProject& p, int nbal) {
  EXPECT_TRUE(p.change(kLoopRow, "        0     0     0           0          0"));
  // Card C7 after the step count: start and length of the ramp, value 5, then NBALSTEPS.
  EXPECT_TRUE(p.change("      0    0  0    0  0  0    1",
                       "      0    0  0    " + std::to_string(nbal) + "  0  0    1"));
}

TEST(StandingWaveExample, NonHydrostaticPeriodIsTheDispersiveOneAndLongerThanTheHydrostatic) {
  ExampleProject nh("standing-wave"), hy("standing-wave");
  set_up(hy, 0.005, false);
  const ExampleRun r = nh.run(1, {{2, 2}});
  expect_ran(r);
  const ExampleRun h = hy.run(1, {{2, 2}});
  expect_ran(h);
  const Swing sn = swing_of(r), sh = swing_of(h);
  ASSERT_GE(sn.crossings, 3u);
  ASSERT_GE(sh.crossings, 3u);
  const double th = hydrostatic_period(), td = dispersive_period();
  std::printf(
      "standing wave kH = %.3f: hydrostatic %.3f s (2L/sqrt(gH) %.3f s), "
      "non-hydrostatic %.3f s (dispersive theory %.3f s)\n",
      kPi / kLength * kDepth, sh.period, th, sn.period, td);
  EXPECT_NEAR(sh.period, th, 0.01 * th);
  EXPECT_NEAR(sn.period, td, 0.01 * td);
  EXPECT_GT(sn.period, 1.1 * sh.period);
  // Nearly inviscid: the wave keeps most of its height over three periods.
  const double start = std::fabs(r.steps.front().eta[0]);
  double last = 0.0;
  for (const auto& s : r.steps)
    if (s.t > r.steps.back().t - td) last = std::max(last, std::fabs(s.eta[0]));
  EXPECT_GT(last, 0.6 * start) << "height over the last period";
  const double v0 = r.steps.front().volume;
  for (const auto& s : r.steps) ASSERT_NEAR(s.volume, v0, 1e-6 * v0) << "step " << s.n;

  expect_same_fields(r, nh.run(4, {{2, 2}}));
}

// Steps up to forty times longer: the pressure still converges from step to step (it grew by a
// factor of about seven a step before its averaging weight took the cell size into account). On
// long steps it follows the accelerations with a lag, so the period lies between the hydrostatic
// and the dispersive one and the wave loses height.
TEST(StandingWaveExample, StaysBoundedOnLongerSteps) {
  for (const double dt : {0.05, 0.2}) {
    SCOPED_TRACE(dt);
    ExampleProject p("standing-wave");
    set_up(p, dt);
    const ExampleRun r = p.run(1, {{2, 2}});
    expect_ran(r);
    ASSERT_GE(r.steps.back().n, std::lround(24.0 / dt));
    const Swing s = swing_of(r);
    ASSERT_GE(s.crossings, 3u);
    EXPECT_LE(s.peak, std::fabs(r.steps.front().eta[0]) * 1.001);
    EXPECT_GT(s.period, 0.99 * hydrostatic_period());
    EXPECT_LT(s.period, 1.01 * dispersive_period());
    if (dt == 0.2) expect_same_fields(r, p.run(4, {{2, 2}}));
  }
}

// The three-time-level loop swings with the dispersive period as well, with and without its
// correction passes, and stays bounded on long steps. Its leapfrog pass spans two steps: the
// pressure forms from the vertical acceleration over that span, on each of the leapfrog's two
// chains of levels; compared across neighbouring levels it grew a two-step oscillation about
// threefold a step from the first steps on, on any step length.
TEST(StandingWaveExample, ThreeTimeLevelLoopSwingsWithTheDispersivePeriod) {
  const struct {
    int nbal;
    double dt;
  } cases[] = {{0, 0.005}, {8, 0.005}, {0, 0.05}, {0, 0.2}, {8, 0.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("correction every " + std::to_string(c.nbal) + " steps, dt " +
                 std::to_string(c.dt));
    ExampleProject p("standing-wave");
    set_up(p, c.dt);
    use_three_level_loop(p, c.nbal);
    const ExampleRun r = p.run(1, {{2, 2}});
    expect_ran(r);
    ASSERT_GE(r.steps.back().n, std::lround(24.0 / c.dt));
    const Swing s = swing_of(r);
    ASSERT_GE(s.crossings, 3u);
    const double start = std::fabs(r.steps.front().eta[0]);
    EXPECT_LE(s.peak, start * 1.001);
    const double v0 = r.steps.front().volume;
    for (const auto& st : r.steps) ASSERT_NEAR(st.volume, v0, 1e-6 * v0) << "step " << st.n;
    if (c.dt == 0.005) {
      std::printf("three-time-level standing wave, correction every %d steps: %.3f s\n", c.nbal,
                  s.period);
      EXPECT_NEAR(s.period, dispersive_period(), 0.01 * dispersive_period());
      double last = 0.0;
      for (const auto& st : r.steps)
        if (st.t > r.steps.back().t - dispersive_period())
          last = std::max(last, std::fabs(st.eta[0]));
      EXPECT_GT(last, 0.6 * start) << "height over the last period";
      if (c.nbal == 0) expect_same_fields(r, p.run(4, {{2, 2}}));
    } else {
      EXPECT_GT(s.period, 0.99 * hydrostatic_period());
      EXPECT_LT(s.period, 1.01 * dispersive_period());
    }
  }
}

// A basin at rest under the debug switch: no pressure forms, the water stays still, and
// PNHYDS.DIA holds the zero pressures of step 2, one record of two integers and five pressures
// per cell.
TEST(StandingWaveExample, BasinAtRestFormsNoPressure) {
  ExampleProject p("standing-wave");
  set_up(p, 0.05);
  ASSERT_TRUE(p.change("       0      0     0 0   0   0      0    0   0 0    0",
                       "       0      0     0 0   0   0      0   -1   0 0    0"));
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/examples/standing-wave/DXDY.INP");
  std::string line, flat;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != 'C') line.replace(25, 9, "10.000000");
    flat += line + "\n";
  }
  p.file("DXDY.INP", flat);
  const ExampleRun r = p.run(1);
  expect_ran(r);
  for (const auto& s : r.steps) {
    ASSERT_EQ(s.drift, 0.0) << "step " << s.n;
    ASSERT_EQ(s.max_speed, 0.0) << "step " << s.n;
  }
  std::ifstream dia(std::filesystem::path(p.dir().path()) / "#output" / "PNHYDS.DIA");
  ASSERT_TRUE(dia.good());
  std::string expect;
  for (int i = 2; i <= 17; ++i) {
    char head[16];
    std::snprintf(head, sizeof head, "%5d%5d", i, 2);
    expect += head;
    for (int k = 0; k < 5; ++k) expect += "       0.00000";
    expect += "\n";
  }
  std::stringstream text;
  text << dia.rdbuf();
  EXPECT_EQ(text.str(), expect);
}

// The example runs with the kova program to its end on one and on four threads (on steps of
// 0.05 s: the many short steps of the shipped control file are slow on a loaded machine with
// four threads waiting at every barrier of so small a grid).
TEST(StandingWaveExample, RunsWithTheProgramOnOneAndFourThreads) {
  for (const char* threads : {"-NT1", "-NT4"}) {
    SCOPED_TRACE(threads);
    ExampleProject p("standing-wave");
    set_up(p, 0.05);
    testing::RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP", threads};
    o.cwd = p.dir().path();
    o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
    o.timeout = 600.0;
    const testing::RunResult r = testing::run_program(o);
    ASSERT_FALSE(r.timed_out);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
  }
}

}  // namespace
}  // namespace kova
