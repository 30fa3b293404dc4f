// The scoped timer of the run-summary accumulators: it adds the time of its scope once, on
// every way out of the scope that does not cancel it, to accumulators of either precision.
#include <gtest/gtest.h>

#include <stdexcept>

#include "input/input.hpp"

namespace kova {
namespace {

// Spends some processor time so that a reading moves.
double burn() {
  volatile double x = 0.0;
  for (int i = 0; i < 20000000; ++i) x = x + 1e-9 * i;
  return x;
}

TEST(ScopedTimer, AddsTheScopeTimeOnceToEitherPrecision) {
  f64 wide = 5.0;
  f32 narrow = 5.0f;
  const f64 before = MXTIME(0);
  {
    const ScopedTimer a(wide);
    const ScopedTimer b(narrow);
    burn();
  }
  const f64 spent = MXTIME(0) - before;
  EXPECT_GT(wide, 5.0);
  EXPECT_LE(wide - 5.0, spent);
  EXPECT_GE(narrow, 5.0f);
  // Nothing more is added once the scope has ended.
  const f64 kept = wide;
  burn();
  EXPECT_EQ(wide, kept);
}

TEST(ScopedTimer, CountsAScopeLeftByAnException) {
  f64 total = 0.0;
  try {
    const ScopedTimer t(total);
    burn();
    throw std::runtime_error("leaves the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_GT(total, 0.0);
}

TEST(ScopedTimer, ACancelledScopeAddsNothing) {
  f64 total = 3.0;
  {
    ScopedTimer t(total);
    burn();
    t.cancel();
  }
  EXPECT_EQ(total, 3.0);
}

}  // namespace
}  // namespace kova
