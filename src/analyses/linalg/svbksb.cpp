// Solution of A x = b from the singular-value decomposition: x = V diag(1/w) U^T b with the
// terms of exactly-zero singular values left out. A caller that wants small values ignored
// zeroes them first.
#include "analyses/linalg/linalg.hpp"

namespace kova {

void SVBKSB(MatView u, const f32* w, MatView v, i32 m, i32 n, const f32* b, f32* x, f32* tmp) {
  for (i32 j = 1; j <= n; ++j) {
    f32 s = 0.0f;
    if (w[j - 1] != 0.0f) {
      for (i32 i = 1; i <= m; ++i) s += u(i, j) * b[i - 1];
      s /= w[j - 1];
    }
    tmp[j - 1] = s;
  }
  for (i32 i = 1; i <= n; ++i) {
    f32 s = 0.0f;
    for (i32 j = 1; j <= n; ++j) s += v(i, j) * tmp[j - 1];
    x[i - 1] = s;
  }
}

}  // namespace kova
