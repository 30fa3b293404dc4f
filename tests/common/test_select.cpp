// The select through the bits gives exactly what the branch gives, for the values a branch-free
// cell loop meets in a dry cell as well: NaN, infinities and negative zero.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "common/select.hpp"

namespace kova {
namespace {

TEST(KeepIf, SameBitsAsTheBranchForEveryKindOfValue) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  const f32 values[] = {1.5f, -2.25f, 0.0f, -0.0f, inf, -inf, std::nanf(""), 1e-45f};
  for (const f32 v : values)
    for (const f32 other : values)
      for (const bool c : {true, false}) {
        EXPECT_EQ(std::bit_cast<i32>(keep_if(c, v)), std::bit_cast<i32>(c ? v : 0.0f))
            << v << " " << c;
        EXPECT_EQ(std::bit_cast<i32>(keep_if(c, v, other)), std::bit_cast<i32>(c ? v : other))
            << v << " " << other << " " << c;
      }
}

}  // namespace
}  // namespace kova
