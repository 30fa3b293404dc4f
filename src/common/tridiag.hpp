// One tridiagonal solve of a column of a cell: rows 1..n of cell l of six fields indexed
// (l, row), the bed's tridiagonal work fields or any others of that shape. Elimination without
// pivoting (Thomas), single precision: one forward sweep storing the elimination factors, one
// back substitution. The caller guarantees non-zero pivots (a diagonally dominant system).
#pragma once

#include "common/types.hpp"

namespace kova {

// a: coefficient of row k on unknown k-1 (a(l,1) unused); b: diagonal; c: coefficient on
// unknown k+1 (c(l,n) unused); d: right-hand side. Writes the factors gamma(l,2..n) and the
// solution u(l,1..n); reads nothing it writes, so d may not alias u.
template <class A, class G, class U>
inline void solve_tridiagonal(i32 l, i32 n, const A& a, const A& b, const A& c, const A& d,
                              G& gamma, U& u) {
  if (n < 1) return;
  f32 beta = b(l, 1);
  u(l, 1) = d(l, 1) / beta;
  for (i32 k = 2; k <= n; ++k) {
    gamma(l, k) = c(l, k - 1) / beta;
    beta = b(l, k) - gamma(l, k) * a(l, k);
    u(l, k) = (d(l, k) - a(l, k) * u(l, k - 1)) / beta;
  }
  for (i32 k = n - 1; k >= 1; --k) u(l, k) = u(l, k) - gamma(l, k + 1) * u(l, k + 1);
}

}  // namespace kova
