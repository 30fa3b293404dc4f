// The building blocks of the vectorized transport loops: runs of cells cover a range once, in
// order, with every cell's own neighbours at the run's distances, on a basin whose coast, island
// and a mapped connection break the rows; the largest and smallest of two values and the
// double-precision select pick what std::max, std::min and the conditional operator pick,
// signed zeros and NaN included.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "grid/neighbour_runs.hpp"
#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::make_transport_basin;
using testing::TransportSetup;

TEST(NeighbourRuns, CoverTheCellsInOrderWithEachCellsOwnNeighbours) {
  TransportSetup s;
  s.ni = 30;
  s.nj = 7;
  s.kc = 1;
  // A land corner, an island and a notch in the west coast.
  s.water = [](int i, int j) {
    return !(i >= 26 && j >= 6) && !(i == 14 && j == 4) && !(i == 1 && j == 3);
  };
  make_transport_basin(s);
  // A mapped connection: the cell at (5, 6) gets the cell at (2, 2) as its south neighbour.
  const i32 l1 = LIJ(5, 6), l2 = LIJ(2, 2);
  LJMINUS(l1) = l2;
  LIPLUSJMINUS(l1) = LIJ(3, 2);

  struct Range {
    i32 first, last;
  };
  for (const Range& range : {Range{2, LA}, Range{2, 2}, Range{5, 47}, Range{LA - 6, LA}}) {
    i32 next = range.first, fixed_cells = 0, calls = 0;
    auto check = [&](const auto& r, bool fixed) {
      ++calls;
      EXPECT_EQ(r.first, next) << "runs from " << range.first;
      EXPECT_LE(r.first, r.last);
      for (i32 l = r.first; l <= r.last; ++l) {
        EXPECT_EQ(r.north(l), LJPLUS(l)) << "cell " << l;
        EXPECT_EQ(r.south(l), LJMINUS(l)) << "cell " << l;
        EXPECT_EQ(r.northwest(l), LIMINUSJPLUS(l)) << "cell " << l;
        EXPECT_EQ(r.southeast(l), LIPLUSJMINUS(l)) << "cell " << l;
      }
      if (fixed) fixed_cells += r.last - r.first + 1;
      next = r.last + 1;
    };
    neighbour_runs(range.first, range.last, [&](const auto& r) {
      check(r, std::is_same_v<std::decay_t<decltype(r)>, FixedRun>);
    });
    EXPECT_EQ(next, range.last + 1);
    if (range.first == 2 && range.last == LA) {
      // The open rows go at fixed distances, the rest in a few mapped runs.
      EXPECT_GT(fixed_cells * 2, LA - 1);
      EXPECT_LT(calls * 8, LA - 1);
    }
  }
}

TEST(NeighbourRuns, ARunGoesOnPastTheEndsOfTheRows) {
  // An open basin of 12 x 6 cells: north and south lie a whole row away in every row but the
  // first and the last, while the diagonals change at the ends of every row.
  TransportSetup s;
  s.ni = 12;
  s.nj = 6;
  s.kc = 1;
  make_transport_basin(s);
  i32 longest = 0;
  neighbour_runs(2, LA, [&](const auto& r) {
    if constexpr (std::is_same_v<std::decay_t<decltype(r)>, FixedRun>)
      longest = std::max(longest, r.last - r.first + 1);
  });
  EXPECT_GE(longest, 4 * 12);
}

TEST(NeighbourRuns, ChoicesMatchTheStandardOnesBitForBit) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  const std::vector<f32> values = {0.0f, -0.0f, 1.5f, -2.25f, nan, -nan, inf, -inf, 1e-38f};
  auto bits = [](f32 v) { return std::bit_cast<std::uint32_t>(v); };
  for (f32 a : values)
    for (f32 b : values) {
      EXPECT_EQ(bits(max_of(a, b)), bits(std::max(a, b))) << a << " " << b;
      EXPECT_EQ(bits(min_of(a, b)), bits(std::min(a, b))) << a << " " << b;
      EXPECT_EQ(bits(keep_if(a < b, a, b)), bits(a < b ? a : b)) << a << " " << b;
      const double da = a, db = b;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(keep_if(b < a, da, db)),
                std::bit_cast<std::uint64_t>(b < a ? da : db))
          << a << " " << b;
    }
}

}  // namespace
}  // namespace kova
