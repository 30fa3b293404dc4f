// The salinity-step example: a closed channel 10 m deep, fresh in its west half and salinity 10
// in its east half, buoyancy linear in salinity, one layer, 60 s steps (a gravity Courant
// number of 6). The surface tilts up toward the fresh side until the depth-integrated pressure
// balances, by (H / 2) x beta x dS, and bed friction damps the sloshing; the salt stays in the
// channel. The same channel ends normally with 10 s steps and with three layers, and one and
// four threads give the same fields.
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

constexpr double kDepth = 10.0;   // [m]
constexpr double kBeta = 7.5e-4;  // buoyancy per unit salinity of card C46 value 1 = 2 [1/psu]
constexpr double kStep = 10.0;    // salinity of the east half [psu]

// Largest face speed over the steps whose time lies in [t0, t1] [m/s].
double peak_speed(const ExampleRun& r, double t0, double t1) {
  double v = 0.0;
  for (const auto& s : r.steps)
    if (s.t >= t0 && s.t <= t1) v = std::max(v, s.max_speed);
  return v;
}

// Card C1A value 4: 1 the explicit momentum step, 2 the semi-implicit predictor.
class SalinityStepScheme : public ::testing::TestWithParam<int> {
 protected:
  static void use_scheme(ExampleProject& p) {
    ASSERT_TRUE(
        p.change("        0     0     0           1          0",
                 "        0     0     0           " + std::to_string(GetParam()) + "          0"));
  }
};

TEST_P(SalinityStepScheme, SettlesToTheHydrostaticTiltAtLongStepsAndKeepsItsSalt) {
  ExampleProject p("salinity-step");
  use_scheme(p);
  // Probes at the west and east ends of the middle row.
  const ExampleRun r = p.run(1, {{2, 3}, {65, 3}});
  expect_ran(r);
  const double end = r.steps.back().t;
  ASSERT_GE(end, 50.0 * 3600.0 - 1.0);
  const double first_hour = peak_speed(r, 0.0, 3600.0);
  const double last_quarter = peak_speed(r, 0.75 * end, end);
  EXPECT_LE(last_quarter, first_hour) << "the sloshing grows";
  EXPECT_LE(peak_speed(r, 0.0, end), 0.1) << "largest speed of the run";
  const double s0 = r.steps.front().salt;
  for (const auto& s : r.steps) ASSERT_NEAR(s.salt, s0, 1e-5 * s0) << "step " << s.n;
  // The fresh west end stands above the salty east end; over the last quarter the mean tilt
  // matches the hydrostatic balance within 10 %.
  const double tilt = 0.5 * kDepth * kBeta * kStep;
  double sum = 0.0;
  int n = 0;
  for (const auto& s : r.steps)
    if (s.t >= 0.75 * end) {
      sum += s.eta[0] - s.eta[1];
      ++n;
    }
  EXPECT_NEAR(sum / n, tilt, 0.1 * tilt);
  // One and four threads over the first five hours.
  ExampleProject q("salinity-step");
  use_scheme(q);
  ASSERT_TRUE(q.change("     50     60      0", "      5     60      0"));
  expect_same_fields(q.run(1), q.run(4));
}

INSTANTIATE_TEST_SUITE_P(ExplicitAndSemiImplicit, SalinityStepScheme, ::testing::Values(1, 2));

// Short steps end normally and calm; three layers at the long step end normally, the salty
// water running under the fresh as a gravity current no faster than the long internal wave,
// sqrt(g' H).
TEST(SalinityStepExample, EndsNormallyWithShortStepsAndWithThreeLayers) {
  struct Case {
    const char* what;
    std::string from, to;
    double limit;  // largest speed allowed [m/s]
  };
  const std::string layer = "    1 1.0\n";
  const Case cases[] = {
      {"10 s steps", "     50     60      0", "     50    360      0", 0.1},
      {"three layers", "     1  0  0 0. 0.  0", "     3  0  0 0. 0.  0",
       std::sqrt(9.81 * kBeta * kStep * kDepth)},
  };
  for (const Case& c : cases) {
    ExampleProject p("salinity-step");
    ASSERT_TRUE(p.change(c.from, c.to)) << c.what;
    if (std::string(c.what) == "three layers") {
      ASSERT_TRUE(p.change(layer, "    1 0.3333333\n    2 0.3333334\n    3 0.3333333\n"));
      std::string salt = "C SALT.INP\nC THREE LAYERS\nC\nC\n  0\n";
      for (int j = 2; j <= 4; ++j)
        for (int i = 2; i <= 65; ++i) salt += i <= 33 ? "  0. 0. 0.\n" : " 10. 10. 10.\n";
      p.file("SALT.INP", salt);
    }
    const ExampleRun r = p.run(1);
    expect_ran(r);
    EXPECT_GE(r.steps.back().t, 50.0 * 3600.0 - 1.0) << c.what;
    EXPECT_LE(peak_speed(r, 0.0, r.steps.back().t), c.limit) << c.what;
  }
}

// A seiche in uniform sea water (salinity 35, linear buoyancy) feels the gravity of its own
// density, g (1 + B): it swings with 2 L / sqrt(g (1 + B) H), 1.3 % faster than in fresh water.
TEST(SalinityStepExample, SeicheInUniformSeaWaterSwingsWithTheGravityOfItsDensity) {
  ExampleProject p("seiche");
  const std::string head = "C6 TRAN OPT ADV CORR LIM C6 C7 C8 RSTOVR RSTOUT\n";
  const std::string off = "      0   0   0    0   0  0  0  0      0      0\n";
  const std::string on = "      1   1   0    0   0  0  0  0      0      0\n";
  ASSERT_TRUE(p.change(head + off + off, head + off + on));
  ASSERT_TRUE(p.change("        1.0      20.0    0.0", "        2.0      20.0    0.0"));
  std::string salt = "C SALT.INP\nC UNIFORM 35\nC LAYOUT 0\nC\n0\n";
  for (int l = 0; l < 40; ++l) salt += "35.0\n";
  p.file("SALT.INP", salt);
  const ExampleRun r = p.run(1, {{2, 2}});
  expect_ran(r);
  const double b = kBeta * 35.0;
  const double period = 2.0 * 10000.0 / std::sqrt(9.81 * (1.0 + b) * kDepth);
  std::vector<double> ups;
  for (std::size_t k = 1; k < r.steps.size(); ++k) {
    const double e0 = r.steps[k - 1].eta[0], e1 = r.steps[k].eta[0];
    if (e0 < 0.0 && e1 >= 0.0)
      ups.push_back(r.steps[k - 1].t + (r.steps[k].t - r.steps[k - 1].t) * e0 / (e0 - e1));
  }
  ASSERT_GE(ups.size(), 4u);
  const double measured = (ups.back() - ups.front()) / static_cast<double>(ups.size() - 1);
  EXPECT_NEAR(measured, period, 0.004 * period) << "measured period " << measured << " s";
}

}  // namespace
}  // namespace kova
