// The wind-wave channel run with a prescribed wave field instead (ISWAVE 2): waves growing from
// 0.1 m at the west end to 0.3 m at the east end. The run reads wave.inp through the time loop,
// gives the same bits on 1 and 4 threads, and the gradient of the radiation stress Sxx lowers
// the mean water level where the waves are higher, by the set-down dSxx / (g h) of linear
// waves.
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;

// Long waves (kh 0.22): their stress is spread almost evenly over the depth, like the pressure
// gradient that balances it, so no circulation in the vertical adds a bed stress to the balance.
constexpr double kDepth = 5.0, kPeriod = 20.0, kLength = 140.0;

double height(int i) { return 0.1 + 0.2 * (i - 2) / 19.0; }

// 2n - 1/2 of linear waves in the channel's depth.
double sxx_factor() {
  const double kh = 2.0 * M_PI * kDepth / kLength;
  const double n = 0.5 * (1.0 + 2.0 * kh / std::sinh(2.0 * kh));
  return 2.0 * n - 0.5;
}

// wave.inp: the header (multipliers v1, v2; a 60-step ramp), then the 20 cells of the row; Sxx
// and Syy given per unit width [N/m], the energy per unit density [m3/s2].
std::string wave_inp(int v1, int v2) {
  std::string s = "* waves growing toward the east end\n";
  s += " 20 0 " + std::to_string(v1) + " " + std::to_string(v2) + " 1 60 1.0 0 0 0 0 0\n";
  const double kh = 2.0 * M_PI * kDepth / kLength;
  const double n = 0.5 * (1.0 + 2.0 * kh / std::sinh(2.0 * kh));
  for (int i = 2; i <= 21; ++i) {
    const double h = height(i), e = 9.81 * h * h / 16.0;
    s += fmt("(2I4,8(1X,ES14.6))", i, 2, e, 1000.0 * e * sxx_factor(), 1000.0 * e * (n - 0.5), 0.0,
             9.81 * h * h / (4.0 * kPeriod), 0.0, kPeriod, kLength);
  }
  return s;
}

ExampleRun run_with(int v1, int v2, int threads) {
  ExampleProject p("wind-waves");
  EXPECT_TRUE(p.change("        0     1     0  0    0    4 0       0    0      0",
                       "        0     1     0  0    0    2 0       0    0      0"));
  p.file("wave.inp", wave_inp(v1, v2));
  return p.run(threads, {{2, 2}, {21, 2}});
}

// East end minus west end of the surface, averaged over the last 1200 s (two seiche periods).
double mean_tilt(const ExampleRun& r) {
  double sum = 0.0;
  int n = 0;
  for (const testing::ExampleStep& s : r.steps)
    if (s.t > r.steps.back().t - 1200.0) {
      sum += s.eta[1] - s.eta[0];
      ++n;
    }
  return sum / n;
}

TEST(PrescribedWavesExample, RunsOnAnyThreadsAndSetsDownTheSurface) {
  const ExampleRun a = run_with(1, 1, 1), b = run_with(1, 1, 4);
  testing::expect_ran(a);
  testing::expect_ran(b);
  EXPECT_NE(a.run.err.find("WAVE: READING WAVE.INP\n"), std::string::npos);
  expect_same_fields(a, b);

  // The stress-gradient part alone against no forcing: the difference of the two tilts is the
  // set-down, the wind's own tilt being the same in both.
  const ExampleRun forced = run_with(1, 0, 1), free = run_with(0, 0, 1);
  testing::expect_ran(forced);
  testing::expect_ran(free);
  const double e_west = 9.81 * height(2) * height(2) / 16.0;
  const double e_east = 9.81 * height(21) * height(21) / 16.0;
  const double setdown = -(e_east - e_west) * sxx_factor() / (9.81 * kDepth);
  EXPECT_NEAR(mean_tilt(forced) - mean_tilt(free), setdown, 0.03 * std::fabs(setdown));
}

}  // namespace
}  // namespace kova
