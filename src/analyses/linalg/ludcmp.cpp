// LU factorisation by Crout's method with implicit partial pivoting, single precision, for
// the small systems of the dispersion analysis. A singular matrix is reported to the caller
// through the counts it returns; the factors are kept as they come out.
#include <cmath>

#include "analyses/linalg/linalg.hpp"

namespace kova {

LuStatus LUDCMP(MatView a, i32 nord, i32* indx, f32& d, f32* scale) {
  constexpr f32 kTiny = 1.0e-20f;
  LuStatus st;
  d = 1.0f;
  for (i32 i = 1; i <= nord; ++i) {
    f32 big = 0.0f;
    for (i32 j = 1; j <= nord; ++j) big = std::max(big, std::fabs(a(i, j)));
    if (big == 0.0f) {
      // A zero row stays zero through the elimination; a unit scale keeps its candidates
      // comparable (they are all 0).
      ++st.zero_rows;
      scale[i - 1] = 1.0f;
    } else {
      scale[i - 1] = 1.0f / big;
    }
  }
  for (i32 j = 1; j <= nord; ++j) {
    for (i32 i = 1; i < j; ++i) {
      f32 sum = a(i, j);
      for (i32 k = 1; k < i; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
    }
    f32 big = 0.0f;
    i32 imax = j;
    for (i32 i = j; i <= nord; ++i) {
      f32 sum = a(i, j);
      for (i32 k = 1; k < j; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
      const f32 dum = scale[i - 1] * std::fabs(sum);
      // Greater or equal: among equal candidates the highest row wins, and some row always
      // does.
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (j != imax) {
      for (i32 k = 1; k <= nord; ++k) std::swap(a(imax, k), a(j, k));
      d = -d;
      scale[imax - 1] = scale[j - 1];
    }
    indx[j - 1] = imax;
    if (a(j, j) == 0.0f) {
      ++st.zero_pivots;
      a(j, j) = kTiny;
    }
    if (j != nord) {
      const f32 dum = 1.0f / a(j, j);
      for (i32 i = j + 1; i <= nord; ++i) a(i, j) *= dum;
    }
  }
  return st;
}

}  // namespace kova
