// The model-state array type: lower bounds 0 and 1, empty extents, first index
// fastest, zero fill, the checked index and the stop on sizes that cannot be held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "common/farray.hpp"
#include "common/types.hpp"

namespace kova {
namespace {

// Comma-free names for use inside the death-test macros.
using Grid2 = FArray<f32, 2>;
using Real1 = FArray<f32, 1>;
using Double1 = FArray<f64, 1>;

// The fatal stop writes to the console; death tests match what reaches stderr.
void console_to_stderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST(FArray, LowerBoundZeroHoldsEntryZeroAndFirstIndexIsFastest) {
  FArray<float, 2> a("WVEL");
  a.allocate(Dim(5), Dim(0, 3));
  EXPECT_EQ(a.size(), 20);
  a(1, 0) = 1.0f;
  a(2, 0) = 2.0f;
  a(1, 1) = 3.0f;
  EXPECT_EQ(a.data()[0], 1.0f);
  EXPECT_EQ(a.data()[1], 2.0f);
  EXPECT_EQ(a.data()[5], 3.0f);
  EXPECT_EQ(a(5, 3), 0.0f);
}

TEST(FArray, FaceArrayFromZeroUsesEntryZeroAsItsFirstElement) {
  const int lcdim = 6;
  FArray<i32, 1> f("LFACE");
  f.allocate(Dim(0, lcdim));
  EXPECT_EQ(f.size(), lcdim + 1);
  EXPECT_EQ(f.lbound(1), 0);
  EXPECT_EQ(f.ubound(1), lcdim);
  EXPECT_EQ(f.ptr(0), f.data());
  EXPECT_EQ(f.ptr(lcdim), f.data() + lcdim);
  for (int l = 0; l <= lcdim; ++l) f(l) = 10 * l;
  for (int l = 0; l <= lcdim; ++l) EXPECT_EQ(f.data()[l], 10 * l);
}

TEST(FArray, ThreeDimensionsAreZeroFilledWithTheFirstIndexFastest) {
  // (LCDIM, 0:KCDIM, THREADCOUNT) as the per-thread interface arrays are declared.
  FArray<f64, 3> a("TRNTHRI");
  a.allocate(Dim(4), Dim(0, 2), Dim(3));
  ASSERT_EQ(a.size(), 4 * 3 * 3);
  EXPECT_EQ(a.bytes(), 4 * 3 * 3 * 8);
  for (const f64 v : a) EXPECT_EQ(v, 0.0);
  std::int64_t expect = 0;
  for (int t = 1; t <= 3; ++t)
    for (int k = 0; k <= 2; ++k)
      for (int l = 1; l <= 4; ++l) {
        EXPECT_EQ(a.index(l, k, t), expect) << l << "," << k << "," << t;
        a(l, k, t) = static_cast<f64>(expect++);
      }
  for (std::int64_t n = 0; n < a.size(); ++n) EXPECT_EQ(a.data()[n], static_cast<f64>(n));
  // One thread's slab is contiguous: slab t starts at (t-1) * LCDIM * (KCDIM+1).
  EXPECT_EQ(a.ptr(1, 0, 2), a.data() + 12);
}

TEST(FArray, UpperBoundBelowLowerBoundGivesAnEmptyArray) {
  struct Case {
    Dim d0, d1;
    std::int64_t e0, e1;
  };
  const Case cases[] = {
      {Dim(0), Dim(3), 0, 3},        // a dimension scalar of 0
      {Dim(-2), Dim(3), 0, 3},       // negative: still 0, never below
      {Dim(4), Dim(0, -1), 4, 0},    // 0:-1
      {Dim(4), Dim(0, -5), 4, 0},    // far below the lower bound
      {Dim(0, 0), Dim(1, 1), 1, 1},  // single entries, not empty
  };
  for (const Case& c : cases) {
    FArray<f32, 2> a("NC66A");
    a.allocate(c.d0, c.d1);
    EXPECT_TRUE(a.allocated());
    EXPECT_EQ(a.extent(1), c.e0);
    EXPECT_EQ(a.extent(2), c.e1);
    EXPECT_EQ(a.size(), c.e0 * c.e1);
    EXPECT_EQ(a.bytes(), 4 * c.e0 * c.e1);
    EXPECT_EQ(a.end() - a.begin(), a.size());
    a.fill(1.0f);  // touches nothing when empty
  }
}

#ifdef KOVA_BOUNDS_CHECK
TEST(FArrayDeathTest, OutOfBoundsIndexAbortsNamingTheArrayAndTheIndex) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FArray<float, 2> a("WVEL");
  a.allocate(Dim(5), Dim(0, 3));
  EXPECT_DEATH(a(6, 0) = 1.0f, "WVEL\\(6,0\\) BOUNDS \\(1:5,0:3\\)");
  EXPECT_DEATH(a(1, -1) = 1.0f, "WVEL\\(1,-1\\)");
  EXPECT_DEATH(a(0, 3) = 1.0f, "WVEL\\(0,3\\)");
  FArray<float, 1> e("OBCSAVE");
  e.allocate(Dim(0));
  EXPECT_DEATH(e(1) = 1.0f, "OBCSAVE\\(1\\) BOUNDS \\(1:0\\)");
}
#endif

TEST(FArrayDeathTest, SizeThatCannotBeHeldStopsNamingTheArray) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::int64_t big = std::int64_t{1} << 40;
  // The element count overflows.
  EXPECT_EXIT(
      {
        console_to_stderr();
        Grid2 a("HUGEGRID");
        a.allocate(Dim(big), Dim(big));
      },
      ::testing::ExitedWithCode(1), "HUGEGRID");
  // The count fits, its size in bytes does not.
  EXPECT_EXIT(
      {
        console_to_stderr();
        Double1 a("HUGEBYTES");
        a.allocate(Dim(std::numeric_limits<std::int64_t>::max() / 4));
      },
      ::testing::ExitedWithCode(1), "HUGEBYTES");
  // The size is representable but no machine has the memory.
  EXPECT_EXIT(
      {
        console_to_stderr();
        Real1 a("HUGEMEM");
        a.allocate(Dim(std::int64_t{1} << 60));
      },
      ::testing::ExitedWithCode(1), "HUGEMEM.*MEMORY");
}

}  // namespace
}  // namespace kova
