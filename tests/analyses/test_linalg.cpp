// The dense linear algebra of the analyses: LU and SVD factors and solutions of known
// systems, pivot choice, singular and ill-conditioned matrices, and the block of a larger
// array that they must keep to.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analyses/linalg/linalg.hpp"

namespace kova {
namespace {

// A column-major n x n block in an array of leading dimension ld, the rest filled with a
// marker that the routines must leave alone.
struct Mat {
  // The routines work on the leading n x n block only. ld must be at least n, and the marker
  // border that shows a stray write exists only when ld is larger.
  i32 n, ld;
  std::vector<f32> s;
  // The block starts as marker too, so an entry that is neither assigned nor written by a routine
  // still reads 777.
  Mat(i32 n_, i32 ld_, f32 fill = 777.0f)
      : n(n_), ld(ld_), s(static_cast<size_t>(ld_) * ld_, fill) {}
  MatView view() { return {s.data(), ld}; }
  f32& operator()(i32 i, i32 j) { return view()(i, j); }
  // Compares exactly, since the marker is never computed with. For n = 3 and ld = 5 it covers 25 -
  // 9 = 16 entries; for n = ld it has nothing to look at and returns true.
  bool outside_untouched(f32 fill = 777.0f) const {
    for (i32 j = 1; j <= ld; ++j)
      for (i32 i = 1; i <= ld; ++i)
        if ((i > n || j > n) && s[(i - 1) + (j - 1) * ld] != fill) return false;
    return true;
  }
};

// Takes the order from the number of rows and uses it for the columns as well, so each row needs
// at least that many values.
Mat from_rows(const std::vector<std::vector<f32>>& rows, i32 ld) {
  Mat m(static_cast<i32>(rows.size()), ld);
  for (i32 i = 1; i <= m.n; ++i)
    for (i32 j = 1; j <= m.n; ++j) m(i, j) = rows[i - 1][j - 1];
  return m;
}

// The fixed seed makes the matrix repeat from run to run. Values are drawn column by column, so
// swapping the loops would give another matrix.
Mat seeded(i32 n, i32 ld, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<f32> u(-1.0f, 1.0f);
  Mat m(n, ld);
  for (i32 j = 1; j <= n; ++j)
    for (i32 i = 1; i <= n; ++i) m(i, j) = u(gen);
  return m;
}

TEST(LuDecomposition, IdentityKeepsRowsParityAndRightSide) {
  Mat a = from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 5);
  std::vector<i32> indx(3);
  std::vector<f32> scale(3);
  f32 d = 0;
  const LuStatus st = LUDCMP(a.view(), 3, indx.data(), d, scale.data());
  EXPECT_FALSE(st.singular());
  // d went in as 0, so the 1 shows that LUDCMP sets the parity itself: no row was exchanged.
  EXPECT_EQ(d, 1.0f);
  for (i32 j = 1; j <= 3; ++j) EXPECT_EQ(indx[j - 1], j);
  std::vector<f32> b{3.0f, -2.0f, 0.5f};
  // LUBKSB needs the factors and the row list that LUDCMP left behind, and puts the solution in
  // place of the right side.
  LUBKSB(a.view(), 3, indx.data(), b.data());
  EXPECT_EQ(b, (std::vector<f32>{3.0f, -2.0f, 0.5f}));
  EXPECT_TRUE(a.outside_untouched());
}

TEST(LuDecomposition, EqualScaledCandidatesPickTheHigherRow) {
  // The largest entry of each row is 2, so both candidates in column 1 scale to 2 / 2 = 1. The tie
  // goes to row 2, and that single exchange turns the parity to -1.
  Mat a = from_rows({{2, 1}, {2, -1}}, 2);
  std::vector<i32> indx(2);
  std::vector<f32> scale(2);
  f32 d = 0;
  LUDCMP(a.view(), 2, indx.data(), d, scale.data());
  EXPECT_EQ(indx[0], 2);
  EXPECT_EQ(d, -1.0f);
}

TEST(LuDecomposition, ZeroColumnSwapsWithLastRowAndTakesTinyPivot) {
  // No row is zero, but column 1 is. Its candidates all tie at 0, so the last row wins and the
  // zero pivot becomes 1e-20.
  Mat a = from_rows({{0, 1, 0}, {0, 0, 1}, {0, 2, 3}}, 3);
  std::vector<i32> indx(3);
  std::vector<f32> scale(3);
  f32 d = 0;
  const LuStatus st = LUDCMP(a.view(), 3, indx.data(), d, scale.data());
  EXPECT_EQ(indx[0], 3);
  EXPECT_EQ(a(1, 1), 1.0e-20f);
  EXPECT_EQ(st.zero_rows, 0);
  // Only column 1 lacks a pivot: after the swap, columns 2 and 3 each still find a 1 in the rows
  // left. The one replaced pivot is enough for singular() with no zero row counted.
  EXPECT_EQ(st.zero_pivots, 1);
  EXPECT_TRUE(st.singular());
  // Rows 1 and 3 swapped at step 1; then the remaining steps settle the parity.
  EXPECT_TRUE(d == 1.0f || d == -1.0f);
}

TEST(LuDecomposition, ZeroRowIsReportedNotWaitedOn) {
  // A 1 x 1 zero and a 3 x 3 with a zero row: the status names them, the pivot is 1e-20.
  Mat one = from_rows({{0}}, 1);
  i32 indx1 = 0;
  f32 scale1 = 0, d = 0;
  const LuStatus st1 = LUDCMP(one.view(), 1, &indx1, d, &scale1);
  EXPECT_EQ(st1.zero_rows, 1);
  EXPECT_EQ(indx1, 1);
  EXPECT_EQ(d, 1.0f);
  EXPECT_EQ(one(1, 1), 1.0e-20f);

  Mat a = from_rows({{1, 2, 3}, {0, 0, 0}, {4, 5, 7}}, 4);
  std::vector<i32> indx(3);
  std::vector<f32> scale(3);
  const LuStatus st = LUDCMP(a.view(), 3, indx.data(), d, scale.data());
  EXPECT_EQ(st.zero_rows, 1);
  EXPECT_TRUE(st.singular());
}

TEST(LinearSolvers, FourByFourIntegerSolutionByBothMethods) {
  const std::vector<std::vector<f32>> rows{
      {4, -2, 1, 3}, {3, 6, -4, 2}, {2, 1, 8, -5}, {1, -3, 2, 7}};
  const std::vector<f32> xs{1, -2, 3, 4};
  // The right side is built from the wanted solution; row 1 gives 4 + 4 + 3 + 12 = 23. Small
  // integers are exact in f32, so any error found later comes from the solvers.
  std::vector<f32> b(4, 0.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) b[i] += rows[i][j] * xs[j];

  Mat a = from_rows(rows, 6);
  std::vector<i32> indx(4);
  std::vector<f32> scale(4), x = b;
  f32 d = 0;
  // The factors replace the matrix in a, so this call must come before LUBKSB. The solve runs on
  // x, a copy, because b is needed again below.
  EXPECT_FALSE(LUDCMP(a.view(), 4, indx.data(), d, scale.data()).singular());
  LUBKSB(a.view(), 4, indx.data(), x.data());
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], xs[i], 1e-5);
  EXPECT_TRUE(a.outside_untouched());

  // A fresh copy of the rows, since the LU part overwrote a and SVDCMP will in turn overwrite u
  // with its left factor.
  Mat u = from_rows(rows, 6);
  Mat v(4, 6);
  std::vector<f32> w(4), rv1(4), tmp(4), y(4);
  EXPECT_EQ(SVDCMP(u.view(), 4, 4, w.data(), v.view(), rv1.data()), 0);
  SVBKSB(u.view(), w.data(), v.view(), 4, 4, b.data(), y.data(), tmp.data());
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(y[i], xs[i], 1e-5);
  EXPECT_TRUE(u.outside_untouched());
  EXPECT_TRUE(v.outside_untouched());
}

TEST(LinearSolvers, SeededMatricesReproduceThemselvesFromTheirFactors) {
  for (const i32 n : {6, 8}) {
    SCOPED_TRACE(n);
    const Mat orig = seeded(n, n + 2, 1234u + static_cast<unsigned>(n));
    // P A = L U: replay the row swaps on A and compare with the product of the factors.
    Mat lu = orig;
    std::vector<i32> indx(n);
    std::vector<f32> scale(n);
    f32 d = 0;
    LUDCMP(lu.view(), n, indx.data(), d, scale.data());
    Mat pa = orig;
    // The swaps are replayed from step 1 upwards because each one acts on rows that earlier ones
    // may have moved. A step without an exchange has indx[j - 1] = j and swaps a row with itself.
    for (i32 j = 1; j <= n; ++j)
      for (i32 k = 1; k <= n; ++k) std::swap(pa(j, k), pa(indx[j - 1], k));
    for (i32 i = 1; i <= n; ++i)
      for (i32 j = 1; j <= n; ++j) {
        f32 s = 0;
        // Both factors share one array: U on and above the diagonal, the multipliers of L below
        // it. The ones on L's diagonal are not stored, hence the case k == i, and terms past
        // min(i, j) are zero in one of the factors.
        for (i32 k = 1; k <= std::min(i, j); ++k) s += (k == i ? 1.0f : lu(i, k)) * lu(k, j);
        EXPECT_NEAR(s, pa(i, j), 1e-5);
      }
    // A = U diag(W) V^T with orthonormal U and V.
    Mat u = orig;
    Mat v(n, n + 2);
    std::vector<f32> w(n), rv1(n);
    EXPECT_EQ(SVDCMP(u.view(), n, n, w.data(), v.view(), rv1.data()), 0);
    // Mat has no const element access. The cast serves for reading alone; writing through o would
    // be undefined because orig is const.
    Mat& o = const_cast<Mat&>(orig);
    for (i32 i = 1; i <= n; ++i)
      for (i32 j = 1; j <= n; ++j) {
        f32 s = 0, uu = 0, vv = 0;
        for (i32 k = 1; k <= n; ++k) {
          // v holds V, not its transpose, so the product takes row j of V.
          s += u(i, k) * w[k - 1] * v(j, k);
          uu += u(k, i) * u(k, j);
          vv += v(k, i) * v(k, j);
        }
        EXPECT_NEAR(s, o(i, j), 1e-5);
        EXPECT_NEAR(uu, i == j ? 1.0f : 0.0f, 1e-5);
        EXPECT_NEAR(vv, i == j ? 1.0f : 0.0f, 1e-5);
      }
    for (const f32 x : w) EXPECT_GE(x, 0.0f);
  }
}

TEST(SingularValues, DiagonalKeepsItsOrderAndOneByOneSigns) {
  // The values come back unsorted, 1 before 3, and non-negative; the sign of -3 moves into the
  // vectors.
  Mat a = from_rows({{1, 0}, {0, -3}}, 3);
  Mat v(2, 3);
  std::vector<f32> w(2), rv1(2);
  SVDCMP(a.view(), 2, 2, w.data(), v.view(), rv1.data());
  EXPECT_NEAR(w[0], 1.0f, 1e-6);
  EXPECT_NEAR(w[1], 3.0f, 1e-6);
  // The product is checked rather than the vectors, whose signs may flip in pairs without changing
  // the matrix.
  EXPECT_NEAR(a(1, 1) * w[0] * v(1, 1), 1.0f, 1e-6);
  EXPECT_NEAR(a(2, 2) * w[1] * v(2, 2), -3.0f, 1e-6);

  struct Case {
    f32 a, v;
  };
  // In the 1 x 1 case the left factor is -1 and the right one carries the sign: -1 * 2.5 * -1 =
  // 2.5 and -1 * 0.75 * 1 = -0.75.
  for (const Case c : {Case{2.5f, -1.0f}, Case{-0.75f, 1.0f}}) {
    SCOPED_TRACE(c.a);
    Mat m = from_rows({{c.a}}, 2);
    Mat vm(1, 2);
    f32 w1 = 0, r = 0;
    SVDCMP(m.view(), 1, 1, &w1, vm.view(), &r);
    EXPECT_FLOAT_EQ(w1, std::fabs(c.a));
    EXPECT_EQ(m(1, 1), -1.0f);
    EXPECT_EQ(vm(1, 1), c.v);
  }
}

TEST(SingularValues, ZeroValueDropsOutOfTheSolution) {
  // Rank 1: [1 1; 1 1]. The zeroed direction (1, -1) takes no part in the solution.
  Mat a = from_rows({{1, 1}, {1, 1}}, 2);
  Mat v(2, 2);
  std::vector<f32> w(2), rv1(2), tmp(2), x(2);
  SVDCMP(a.view(), 2, 2, w.data(), v.view(), rv1.data());
  // The true values are 2 and 0, but rounding can leave the second slightly above zero, and
  // dividing by it would swamp the solution. The cutoff, about 2e-5 here, sets it to exactly 0,
  // which SVBKSB leaves out.
  const f32 wmax = std::max(w[0], w[1]);
  for (f32& s : w)
    if (s < 1e-5f * wmax) s = 0.0f;
  const std::vector<f32> b{2.0f, 2.0f};
  SVBKSB(a.view(), w.data(), v.view(), 2, 2, b.data(), x.data(), tmp.data());
  // Every x with x1 + x2 = 2 solves the system; without the zeroed direction the shortest one, (1,
  // 1), remains.
  EXPECT_NEAR(x[0], 1.0f, 1e-5);
  EXPECT_NEAR(x[1], 1.0f, 1e-5);
  for (const f32 s : x) EXPECT_TRUE(std::isfinite(s));
}

TEST(SingularValues, IllConditionedMatrixShowsItsSmallValue) {
  // A Hilbert matrix of order 5: condition about 5e5 in single precision.
  Mat a(5, 5);
  for (i32 i = 1; i <= 5; ++i)
    for (i32 j = 1; j <= 5; ++j) a(i, j) = 1.0f / static_cast<f32>(i + j - 1);
  Mat v(5, 5);
  std::vector<f32> w(5), rv1(5);
  EXPECT_EQ(SVDCMP(a.view(), 5, 5, w.data(), v.view(), rv1.data()), 0);
  // The largest and smallest are searched for, as the order of w is not sorted.
  const f32 wmax = *std::max_element(w.begin(), w.end());
  const f32 wmin = *std::min_element(w.begin(), w.end());
  EXPECT_NEAR(wmax, 1.5671f, 1e-3);
  // The expected ratio is about 2.3e-6, so the tolerance admits roughly 0.3e-6 to 4.3e-6: a value
  // lost to zero fails, while single-precision rounding passes.
  EXPECT_NEAR(wmin / wmax, 3.6e-6f / 1.5671f * 1.0f, 2e-6);
}

}  // namespace
}  // namespace kova
