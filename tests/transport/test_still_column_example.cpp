// The still-column example: one cell 38 m deep in four equal layers, the water at rest, a
// constant vertical diffusivity of 1 m2/s and uniform salinity, temperature and dye. Nothing
// moves and no gradient exists, so a day of implicit vertical diffusion must give every layer
// back its start value and keep the salt of the column.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;
using testing::expect_ran;

// Every layer of the water cell still holds S = 35, T = 14 and dye 1 to 1e-6 of the value.
std::string still_column_faults() {
  std::string out;
  struct Start {
    const char* name;
    const FArray<f32, 2>& c;
    double value;
  };
  const Start fields[] = {{"SAL", SAL, 35.0}, {"TEM", TEM, 14.0}, {"DYE", DYE, 1.0}};
  for (const Start& f : fields)
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k)
        if (std::fabs(f.c(l, k) - f.value) > 1e-6 * f.value)
          out += std::string(f.name) + " OF LAYER " + std::to_string(k) + " IS " +
                 std::to_string(f.c(l, k)) + "\n";
  return out;
}
const testing::ExampleCheckName kStillColumn{"still-column", still_column_faults};

TEST(StillColumnExample, UniformFieldsStayUniformOverADayOfStrongVerticalDiffusion) {
  ExampleProject p("still-column");
  const ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "still-column"}});
  expect_ran(r);
  ASSERT_GE(r.steps.size(), 288u);
  EXPECT_EQ(r.faults, "");
  const double s0 = 35.0 * 1000.0 * 1000.0 * 38.0;
  for (const auto& s : r.steps) {
    ASSERT_NEAR(s.salt, s0, 1e-6 * s0) << "step " << s.n;
    ASSERT_EQ(s.max_speed, 0.0) << "step " << s.n;
  }
}

}  // namespace
}  // namespace kova
