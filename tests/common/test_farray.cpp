// The model-state array type: lower bounds 0 and 1, empty extents, first index
// fastest, zero fill, the layout of cell arrays (aligned first water cell, padded
// columns), the checked index and the stop on sizes that cannot be held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <utility>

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

// ---- The layout of cell arrays.

// Element 2 of a column of a cell array starts a cache line whatever the element type, so that a
// thread's share of a layer has lines of its own, and a kPadBytes boundary for 8-byte elements.
constexpr std::uintptr_t kCacheLine = 64;

struct LayoutCase {
  const char* what;
  Dim d1, d2, d3;  // d3 for the rank-3 arrays only
  bool cells;      // laid out as a cell array
};

const LayoutCase kLayouts[] = {
    {"cells 1:100", Dim(100), Dim(3), Dim(2), true},
    {"cells 0:100", Dim(0, 100), Dim(0, 2), Dim(2), true},
    {"cells 1:64, a whole number of units", Dim(64), Dim(3), Dim(2), true},
    {"cells 0:64", Dim(0, 64), Dim(2), Dim(0, 1), true},
    {"cells 2:90, the first water cell first", Dim(2, 90), Dim(3), Dim(2), true},
    {"cells -5:70", Dim(-5, 70), Dim(1), Dim(3), true},
    {"63 entries, too few", Dim(63), Dim(3), Dim(2), false},
    {"0:62, too few", Dim(0, 62), Dim(3), Dim(2), false},
    {"3:100, no index 2", Dim(3, 100), Dim(3), Dim(2), false},
    {"-100:1, no index 2", Dim(-100, 1), Dim(3), Dim(2), false},
};

// Calls f(address of (i, j[, m]), i) for every element, first index fastest.
template <class T, int R, class F>
void each_element(FArray<T, R>& a, F f) {
  for (std::int64_t m = R == 3 ? a.lbound(R) : 0; m <= (R == 3 ? a.ubound(R) : 0); ++m)
    for (std::int64_t j = a.lbound(2); j <= a.ubound(2); ++j)
      for (std::int64_t i = a.lbound(1); i <= a.ubound(1); ++i) {
        if constexpr (R == 2) f(&a(i, j), i);
        if constexpr (R == 3) f(&a(i, j, m), i);
      }
}

template <class T, int R>
void expect_layout(const LayoutCase& c) {
  SCOPED_TRACE(::testing::Message() << c.what << ", rank " << R << ", " << sizeof(T) << " bytes");
  FArray<T, R> a("LAYOUT");
  if constexpr (R == 2) a.allocate(c.d1, c.d2);
  if constexpr (R == 3) a.allocate(c.d1, c.d2, c.d3);
  const std::int64_t e1 = a.extent(1);
  const std::int64_t count = e1 * a.extent(2) * (R == 3 ? a.extent(3) : 1);
  EXPECT_EQ(a.count(), count);
  if (c.cells) {
    EXPECT_EQ(a.stride(2) % kPadElements, 0);
    EXPECT_GE(a.stride(2), e1);
    EXPECT_LT(a.stride(2), e1 + kPadElements);  // padded to the next unit, no further
  } else {
    EXPECT_EQ(a.stride(2), e1);
  }
  EXPECT_EQ(a.dense(), a.stride(2) == e1);
  if constexpr (R == 3) {
    EXPECT_EQ(a.stride(3), a.stride(2) * a.extent(2));
  }
  EXPECT_EQ(a.size(), count / e1 * a.stride(2));
  EXPECT_EQ(a.bytes(), a.size() * static_cast<std::int64_t>(sizeof(T)));
  // Zero from the allocation, padding included.
  for (const T v : a) ASSERT_EQ(v, T{0});

  // Every element its own entry inside the storage; the padding untouched.
  T next = 0;
  each_element(a, [&](T* p, std::int64_t i) {
    ASSERT_GE(p, a.begin());
    ASSERT_LT(p, a.end());
    *p = ++next;
    if (c.cells && i == 2) {
      const auto at = reinterpret_cast<std::uintptr_t>(p);
      EXPECT_EQ(at % kCacheLine, 0u) << "element 2 of column " << (p - a.data()) / a.stride(2);
      if (sizeof(T) == 8) {
        EXPECT_EQ(at % kPadBytes, 0u);
      }
    }
  });
  next = 0;
  each_element(a, [&](T* p, std::int64_t) { ASSERT_EQ(*p, ++next); });
  // The columns give every element in index order and none of the padding.
  next = 0;
  std::as_const(a).each_column([&](const T* p, std::int64_t n) {
    ASSERT_EQ(n, e1);
    for (std::int64_t i = 0; i < n; ++i) ASSERT_EQ(p[i], ++next);
  });
  EXPECT_EQ(next, static_cast<T>(count));
  std::int64_t held = 0;
  for (const T v : a) held += v != T{0} ? 1 : 0;
  EXPECT_EQ(held, count);
}

TEST(FArrayLayout, CellArraysStartEveryColumnAtAnAlignedFirstWaterCell) {
  for (const LayoutCase& c : kLayouts) {
    expect_layout<f32, 2>(c);
    expect_layout<f64, 2>(c);
    expect_layout<f32, 3>(c);
    expect_layout<f64, 3>(c);
  }
}

TEST(FArrayLayout, RankOneArraysHoldExactlyTheirElements) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.what);
    FArray<f64, 1> a("LINE");
    a.allocate(c.d1);
    EXPECT_EQ(a.size(), a.count());
    EXPECT_EQ(a.count(), c.d1.extent());
    EXPECT_TRUE(a.dense());
    EXPECT_EQ(a.stride(1), 1);
    EXPECT_EQ(a.ptr(c.d1.lb), a.data());
    EXPECT_EQ(a.end() - a.begin(), a.count());
    if (c.cells) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&a(2)) % kPadBytes, 0u);
    }
  }
}

TEST(FArrayLayout, MoveKeepsTheLayoutAndTheValues) {
  FArray<f32, 3> a("TOX");
  a.allocate(Dim(0, 100), Dim(3), Dim(2));
  ASSERT_FALSE(a.dense());
  for (int m = 1; m <= 2; ++m)
    for (int k = 1; k <= 3; ++k)
      for (int l = 0; l <= 100; ++l) a(l, k, m) = static_cast<f32>(l + 1000 * k + 10000 * m);
  const std::int64_t stride = a.stride(2), size = a.size();
  FArray<f32, 3> b(std::move(a));
  FArray<f32, 3> c("OTHER");
  c.allocate(Dim(5), Dim(1), Dim(1));
  c = std::move(b);
  EXPECT_STREQ(c.name(), "TOX");
  EXPECT_EQ(c.lbound(1), 0);
  EXPECT_EQ(c.ubound(1), 100);
  EXPECT_EQ(c.stride(2), stride);
  EXPECT_EQ(c.stride(3), stride * 3);
  EXPECT_EQ(c.size(), size);
  EXPECT_EQ(c.count(), 101 * 3 * 2);
  EXPECT_FALSE(c.dense());
  for (int m = 1; m <= 2; ++m)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&c(2, k, m)) % kCacheLine, 0u) << k << "," << m;
      for (int l = 0; l <= 100; ++l)
        ASSERT_EQ(c(l, k, m), static_cast<f32>(l + 1000 * k + 10000 * m)) << l << "," << k;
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
        a.allocate(Dim(std::int64_t{1} << 58));
      },
      ::testing::ExitedWithCode(1), "HUGEMEM.*MEMORY");
}

}  // namespace
}  // namespace kova
