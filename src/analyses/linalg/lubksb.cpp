// Forward and back substitution with the factors of LUDCMP for one right-hand side; leading
// zeros of the permuted right side cost no products.
#include "analyses/linalg/linalg.hpp"

namespace kova {

void LUBKSB(MatView a, i32 nord, const i32* indx, f32* b) {
  i32 i0 = 0;  // first row with a non-zero permuted right side, 0 while none
  for (i32 i = 1; i <= nord; ++i) {
    const i32 ip = indx[i - 1];
    f32 sum = b[ip - 1];
    b[ip - 1] = b[i - 1];
    if (i0 != 0) {
      for (i32 j = i0; j < i; ++j) sum -= a(i, j) * b[j - 1];
    } else if (sum != 0.0f) {
      i0 = i;
    }
    b[i - 1] = sum;
  }
  for (i32 i = nord; i >= 1; --i) {
    f32 sum = b[i - 1];
    for (i32 j = i + 1; j <= nord; ++j) sum -= a(i, j) * b[j - 1];
    b[i - 1] = sum / a(i, i);
  }
}

}  // namespace kova
