// Salt in a closed layered channel on the three-time-level loop: leapfrog passes over 2 DT with
// a two-level correction pass every 8 steps. No water and no salt cross the sides, so the salt
// of the column (area x depth x layer fraction x salinity, summed) keeps its start value to the
// rounding of single-precision fields, whether the step ended on a leapfrog or on a correction
// pass, while the buoyancy of the salt drives the two fronts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

constexpr const char* kLoopRow = "        0     0     0           1          0";
constexpr const char* kStepsRow = "      1    240      0    0  0    0  0  0    1       1       0";

struct Case {
  const char* what;
  const char* scheme;  // card C6 row of salinity: transport, option, scheme, correction, limiter
};

TEST(LayeredBasinSalt, ClosedChannelKeepsItsSaltOnLeapfrogAndCorrectionPasses) {
  // The central and mid-level schemes once made or lost 2.8e-4 of the salt in these 240 steps:
  // their correction passes left the leapfrog's level n+1 as the level before.
  const char* c6 = "      1   1   0    1   1  0  0  0      0      0";
  const Case cases[] = {
      {"upwind with the antidiffusive pass", c6},
      {"upwind", "      1   1   0    0   0  0  0  0      0      0"},
      {"central", "      1   1   1    0   0  0  0  0      0      0"},
      {"mid-level upwind", "      1   1   2    0   0  0  0  0      0      0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ExampleProject p("lock-exchange");
    ASSERT_TRUE(p.change(kLoopRow, "        0     0     0           0          0"));
    ASSERT_TRUE(p.change(kStepsRow, "      1    240      0    0  0    8  0  0    1       1       0"));
    ASSERT_TRUE(p.change(c6, c.scheme));
    const testing::ExampleRun r = p.run(2);
    testing::expect_ran(r);
    ASSERT_GE(r.steps.size(), 240u);
    const double s0 = r.steps.front().salt;
    double worst = 0.0;
    long at = 0;
    for (const auto& s : r.steps)
      if (std::fabs(s.salt - s0) > worst) {
        worst = std::fabs(s.salt - s0);
        at = s.n;
      }
    EXPECT_LE(worst, 5e-7 * s0) << "salt " << s0 << " changed by " << worst << " at step " << at;
    EXPECT_GT(r.steps.back().max_speed, 0.05) << "the fronts move the water";
  }
}

}  // namespace
}  // namespace kova
