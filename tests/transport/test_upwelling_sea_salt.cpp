// The coastal upwelling basin in sea water (41 x 80 cells of 1 km, 27 to 150 m deep, 16
// layers, salinity 35 everywhere, wind-driven upwelling with the turbulence closure) for three
// hours of 300 s steps on the two-time-level loop: the salinity is uniform and no salt enters
// or leaves, so every layer keeps exactly 35 however strongly the closure mixes and the currents
// move the water: the salt is 35 times the volume, step after step.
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

std::string sea_salt_faults() {
  f32 lo = 1e30f, hi = -1e30f;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      lo = std::min(lo, SAL(l, k));
      hi = std::max(hi, SAL(l, k));
    }
  if (lo == 35.0f && hi == 35.0f) return "";
  char text[120];
  std::snprintf(text, sizeof text, "SALINITY RANGES FROM %.7f TO %.7f", lo, hi);
  return text;
}
const testing::ExampleCheckName kSeaSalt{"upwelling sea salt", sea_salt_faults};

TEST(UpwellingSeaBasin, UniformSalinityStaysAtItsValueUnderTheClosure) {
  ExampleProject p("../tests/fixtures/transport/upwelling-sea");
  // 36 steps of 300 s: one reference period of 3 hours.
  ASSERT_TRUE(p.change("\n5 288 0 0", "\n1 36 0 0"));
  ASSERT_TRUE(p.change("86400.0 0.0 86400.0 -8.26E-05", "86400.0 0.0 10800.0 -8.26E-05"));
  const ExampleRun r = p.run(4, {}, {{"KOVA_EXAMPLE_CHECK", "upwelling sea salt"}});
  expect_ran(r);
  ASSERT_GE(r.steps.size(), 36u);
  EXPECT_EQ(r.faults, "");
  for (const auto& s : r.steps) ASSERT_NEAR(s.salt, 35.0 * s.volume, 1e-12 * s.salt) << "step " << s.n;
  const double s0 = r.steps.front().salt;
  EXPECT_NEAR(r.steps.back().salt, s0, 1e-8 * s0);
  EXPECT_GT(r.steps.back().max_speed, 0.01) << "the wind drives a current";
}

}  // namespace
}  // namespace kova
