// The shipped depth-averaged examples run through their own input files with the
// two-time-level loop and give the known answers: the seiche of a closed basin, a lake at
// rest over a stepped bed, the wind set-up, the tide in a channel closed at one end (also
// under the three-time-level loop) and the tidal flat that dries and wets; each gives the same
// fields on one and on four threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/team_size.hpp"
#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;
using testing::expect_ran;
using testing::expect_same_fields;
using testing::TimeScheme;

// Times of the upward zero crossings of the probe's elevation about its mean level.
std::vector<double> up_crossings(const ExampleRun& r, std::size_t probe, double level) {
  std::vector<double> ups;
  for (std::size_t k = 1; k < r.steps.size(); ++k) {
    const double a = r.steps[k - 1].eta[probe] - level, b = r.steps[k].eta[probe] - level;
    if (a < 0.0 && b >= 0.0) {
      const double t0 = r.steps[k - 1].t, t1 = r.steps[k].t;
      ups.push_back(t0 + (t1 - t0) * a / (a - b));
    }
  }
  return ups;
}

using SeicheExample = TimeScheme;
using LakeAtRestExample = TimeScheme;
using WindSetupExample = TimeScheme;

TEST_P(SeicheExample, SwingsWithItsPeriodAndKeepsItsAmplitudeOnAnyThreadCount) {
  ExampleProject p("seiche");
  use_scheme(p);
  const ExampleRun r = p.run(1, {{2, 2}});
  expect_ran(r);
  const double period = 2.0 * 10000.0 / std::sqrt(9.81 * 10.0);
  const std::vector<double> ups = up_crossings(r, 0, 0.0);
  ASSERT_GE(ups.size(), 5u);
  const double measured = (ups.back() - ups.front()) / static_cast<double>(ups.size() - 1);
  EXPECT_NEAR(measured, period, 0.01 * period) << "measured period " << measured << " s";
  const double start = r.steps.front().eta[0];
  double peak5 = 0.0;
  for (const auto& s : r.steps)
    if (s.t > 4.5 * period && s.t <= 5.5 * period) peak5 = std::max(peak5, s.eta[0]);
  EXPECT_GE(peak5, 0.97 * start) << "peak in the fifth period " << peak5 << " m of " << start;
  const double v0 = r.steps.front().volume;
  for (const auto& s : r.steps) ASSERT_NEAR(s.volume, v0, 1e-6 * v0) << "step " << s.n;

  expect_same_fields(r, p.run(4));
}

// The group rows of card C6 (group 0 first) with salinity transported and read from SALT.INP.
bool switch_salinity_on(ExampleProject& p) {
  const std::string head = "C6 TRAN OPT ADV CORR LIM C6 C7 C8 RSTOVR RSTOUT\n";
  const std::string off = "      0   0   0    0   0  0  0  0      0      0\n";
  const std::string on = "      1   1   0    0   0  0  0  0      0      0\n";
  return p.change(head + off + off, head + off + on);
}

TEST_P(LakeAtRestExample, StaysAtRestOverItsSteppedBedWithAndWithoutSalinity) {
  for (const bool salinity : {false, true}) {
    SCOPED_TRACE(salinity ? "uniform salinity" : "reference temperature only");
    ExampleProject p("lake-at-rest");
    use_scheme(p);
    if (salinity) {
      ASSERT_TRUE(switch_salinity_on(p));
    }
    const ExampleRun r = p.run(1);
    expect_ran(r);
    ASSERT_GE(r.steps.back().n, 1000);
    double drift = 0.0, speed = 0.0;
    for (const auto& s : r.steps) {
      drift = std::max(drift, s.drift);
      speed = std::max(speed, s.max_speed);
    }
    EXPECT_LT(drift, 1e-5) << "largest change of the surface [m]";
    EXPECT_LT(speed, 1e-5) << "largest face speed [m/s]";
    if (!salinity) expect_same_fields(r, p.run(4));
  }
}

TEST_P(WindSetupExample, SteadyWindTiltsTheSurfaceByStressTimesLengthOverGravityAndDepth) {
  ExampleProject p("wind-setup");
  use_scheme(p);
  const ExampleRun r = p.run(1, {{2, 2}, {41, 2}});
  expect_ran(r);
  // Mean end-to-end difference over the last seiche period of the run.
  const double period = 2.0 * 10000.0 / std::sqrt(9.81 * 10.0);
  const double t_end = r.steps.back().t;
  double sum = 0.0;
  int count = 0;
  for (const auto& s : r.steps)
    if (s.t > t_end - period) {
      sum += s.eta[1] - s.eta[0];
      ++count;
    }
  ASSERT_GT(count, 0);
  const double setup = sum / count;
  const double want = 1.74e-4 * 9750.0 / (9.81 * 10.0);
  EXPECT_NEAR(setup, want, 0.03 * want) << "set-up " << setup << " m";
  const double v0 = r.steps.front().volume;
  EXPECT_NEAR(r.steps.back().volume, v0, 1e-6 * v0);
  expect_same_fields(r, p.run(4));
}

// Without lxly.inp every water cell takes the full wind: the same set-up as with a file that
// gives every cell the factor 1.
TEST(WindSetupExample, WithoutTheCellCentreFileTheWindActsInEveryCell) {
  ExampleProject with("wind-setup");
  ExampleProject without("wind-setup");
  ASSERT_TRUE(without.change("   42  3 42   40    1 ", "   42  3 42   40    0 "));
  std::filesystem::remove(std::filesystem::path(without.dir().path()) / "LXLY.INP");
  const ExampleRun a = with.run(1, {{2, 2}, {41, 2}});
  const ExampleRun b = without.run(1, {{2, 2}, {41, 2}});
  expect_ran(a);
  expect_ran(b);
  ASSERT_EQ(a.steps.size(), b.steps.size());
  double tilt = 0.0;
  for (const auto& s : b.steps) tilt = std::max(tilt, s.eta[1] - s.eta[0]);
  EXPECT_GT(tilt, 0.01) << "the wind raised no set-up";
  for (std::size_t n = 0; n < a.steps.size(); ++n)
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(a.steps[n].eta[k], b.steps[n].eta[k]) << n;
}

INSTANTIATE_TEST_SUITE_P(ExplicitAndSemiImplicit, SeicheExample, ::testing::Values(1, 2));
INSTANTIATE_TEST_SUITE_P(ExplicitAndSemiImplicit, LakeAtRestExample, ::testing::Values(1, 2));
INSTANTIATE_TEST_SUITE_P(ExplicitAndSemiImplicit, WindSetupExample, ::testing::Values(1, 2));

// Least-squares fit of a mean and two harmonics of the given frequencies [rad/s] to the
// probe's elevation over the time window; returns the two amplitudes.
std::pair<double, double> fit_two_harmonics(const ExampleRun& r, std::size_t probe, double w1,
                                            double w2, double t0, double t1) {
  double a[5][6] = {};
  for (const auto& s : r.steps) {
    if (s.t < t0 || s.t > t1) continue;
    const double f[5] = {1.0, std::cos(w1 * s.t), std::sin(w1 * s.t), std::cos(w2 * s.t),
                         std::sin(w2 * s.t)};
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) a[i][j] += f[i] * f[j];
      a[i][5] += f[i] * s.eta[probe];
    }
  }
  for (int c = 0; c < 5; ++c) {
    int piv = c;
    for (int i = c + 1; i < 5; ++i)
      if (std::fabs(a[i][c]) > std::fabs(a[piv][c])) piv = i;
    for (int j = 0; j < 6; ++j) std::swap(a[c][j], a[piv][j]);
    for (int i = 0; i < 5; ++i) {
      if (i == c) continue;
      const double m = a[i][c] / a[c][c];
      for (int j = c; j < 6; ++j) a[i][j] -= m * a[c][j];
    }
  }
  double x[5];
  for (int i = 0; i < 5; ++i) x[i] = a[i][5] / a[i][i];
  return {std::hypot(x[1], x[2]), std::hypot(x[3], x[4])};
}

TEST(TidalChannelExample, BoundaryHoldsTheTideAndTheClosedEndAmplifiesItByOneOverCosKL) {
  ExampleProject p("tidal-channel");
  const ExampleRun r = p.run(1, {{2, 2}, {101, 2}});
  expect_ran(r);
  const double period = 44714.16, w = 2.0 * M_PI / period;
  // The boundary cell holds the prescribed level at every step after the start.
  for (const auto& s : r.steps)
    if (s.n >= 1) {
      ASSERT_NEAR(s.eta[0], 0.5 * std::cos(w * s.t), 1e-4) << "t = " << s.t;
    }
  const double c = std::sqrt(9.81 * 10.0), length = 99.5 * 500.0;
  const double w_free = 2.0 * M_PI / (4.0 * length / c);
  const auto [boundary, b_free] = fit_two_harmonics(r, 0, w, w_free, 2 * 86400.0, 6 * 86400.0);
  const auto [wall, w_free_amp] = fit_two_harmonics(r, 1, w, w_free, 2 * 86400.0, 6 * 86400.0);
  const double want = 1.0 / std::cos(w / c * length);
  EXPECT_NEAR(wall / boundary, want, 0.03 * want)
      << "M2 at the wall " << wall << " m, at the boundary " << boundary << " m; free mode "
      << w_free_amp << " m";

  // The thread check on the first day of the same run.
  ExampleProject day("tidal-channel");
  ASSERT_TRUE(day.change("      1   8640      0", "      1   1440      0"));
  ASSERT_TRUE(day.change("   1.   0.  518400.", "   1.   0.  86400."));
  expect_same_fields(day.run(1), day.run(4));
}

// The same channel under the three-time-level loop (card C1A value 4 = 0, a correction step
// every 8 steps) in steps of 30 s, so that a leapfrog step spans the 60 s of the two-time-level
// step: the closed end amplifies the tide by 1 / cos(k L) within 5 %, and the ratio agrees with
// the two-time-level run.
TEST(TidalChannelExample, ThreeTimeLevelLoopAmplifiesTheTideLikeTheTwoLevelLoop) {
  const double period = 44714.16, w = 2.0 * M_PI / period;
  const double c = std::sqrt(9.81 * 10.0), length = 99.5 * 500.0;
  const double w_free = 2.0 * M_PI / (4.0 * length / c);
  auto ratio = [&](bool three_level) {
    ExampleProject p("tidal-channel");
    if (three_level) {
      EXPECT_TRUE(p.change("        0     0     0           1          0",
                           "        0     0     0           0          0"));
      EXPECT_TRUE(
          p.change("      1   8640      0    0  0    0", "      1  17280      0    0  0    8"));
    }
    const ExampleRun r = p.run(1, {{2, 2}, {101, 2}});
    expect_ran(r);
    if (r.steps.empty()) return 0.0;
    const auto fit_boundary = fit_two_harmonics(r, 0, w, w_free, 2 * 86400.0, 6 * 86400.0);
    const auto fit_wall = fit_two_harmonics(r, 1, w, w_free, 2 * 86400.0, 6 * 86400.0);
    return fit_wall.first / fit_boundary.first;
  };
  const double three = ratio(true), two = ratio(false);
  const double want = 1.0 / std::cos(w / c * length);
  EXPECT_NEAR(three, want, 0.05 * want) << "three-time-level M2 ratio " << three;
  EXPECT_NEAR(three, two, 0.02 * two) << "two-time-level M2 ratio " << two;
}

TEST(TidalFlatExample, CellsDryAndWetAgainWithoutNegativeDepthOrLostWater) {
  for (const char* wetdry : {"1", "99"}) {
    SCOPED_TRACE(std::string("WETDRY ") + wetdry);
    ExampleProject p("tidal-flat");
    ASSERT_TRUE(p.change(
        "     0    0    0    0      1  0  0   0    0    0   0     0",
        std::string("     0    0    0    0     ") + wetdry + "  0  0   0    0    0   0     0"));
    const ExampleRun r = p.run(1);
    expect_ran(r);
    const double v0 = r.steps.front().volume;
    for (const auto& s : r.steps) {
      ASSERT_GE(s.min_depth, 0.0) << "step " << s.n;
      ASSERT_NEAR(s.volume, v0, 1e-5 * v0) << "step " << s.n;
    }
    EXPECT_GT(r.ever_dry, 0);
    EXPECT_GT(r.rewetted, 0) << "no cell wetted again";
    if (std::string(wetdry) == "1") expect_same_fields(r, p.run(4));
  }
}

TEST(TidalFlatExample, DryingLossTakesOutExactlyTheBookedVolume) {
  ExampleProject p("tidal-flat");
  ASSERT_TRUE(p.change("     0    0    0    0      1  0  0   0    0    0   0     0",
                       "     0    0    0    0     99  0  0   0    0    0   0     0"));
  ASSERT_TRUE(p.change("      1   3000      0    0  0    0  0  0    1       1       0",
                       "      1   3000      0    0  0    0  0  0    1       1      -3"));
  const ExampleRun r = p.run(1);
  expect_ran(r);
  const double v0 = r.steps.front().volume, lost = v0 - r.steps.back().volume;
  EXPECT_GT(r.dryloss_booked, 0.0);
  EXPECT_NEAR(lost, r.dryloss_booked, 1e-5 * v0)
      << "volume lost " << lost << " m3, booked " << r.dryloss_booked << " m3";
}

// Every physics example runs with the kova program to its end on four threads; the run is
// given four cores in place of the machine's, so that it takes four threads on a machine of
// any size (its threads then share the cores there are).
TEST(DepthAveragedExamples, RunWithTheProgramOnFourThreads) {
  const char* used = "Run used:   4 thread(s)";
  for (const char* name : {"seiche", "lake-at-rest", "wind-setup", "tidal-channel", "tidal-flat",
                           "inertial-oscillation", "contraction", "channel-link"}) {
    SCOPED_TRACE(name);
    ExampleProject p(name);
    testing::RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP", "-NT4"};
    o.cwd = p.dir().path();
    o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}, {kGivenCores, "4"}, {"OMP_NUM_THREADS", "4"}};
    o.timeout = 600.0;
    const testing::RunResult r = testing::run_program(o);
    ASSERT_FALSE(r.timed_out);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(used), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace kova
