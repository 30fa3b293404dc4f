// Small dense linear algebra of the harmonic and dispersion analyses, in single precision:
// LU factorisation with implicit partial pivoting and its solve, and the singular-value
// decomposition with its solve. Matrices are column-major with indices from 1 and a leading
// dimension (the caller's declared row count); only the block in use is read or written.
// Nothing is allocated: every work vector comes from the caller.
#pragma once

#include "common/types.hpp"

namespace kova {

// A column-major matrix seen through its leading dimension: element (i, j), both from 1,
// lies at (i - 1) + (j - 1) * ld.
struct MatView {
  f32* p = nullptr;
  i32 ld = 0;
  f32& operator()(i32 i, i32 j) const {
    return p[static_cast<i64>(i - 1) + static_cast<i64>(j - 1) * ld];
  }
};

// What LUDCMP met: rows whose largest magnitude is 0 and exactly-zero pivots (each replaced by
// 1e-20). Either makes the factors those of a singular matrix.
struct LuStatus {
  i32 zero_rows = 0;
  i32 zero_pivots = 0;
  bool singular() const { return zero_rows > 0 || zero_pivots > 0; }
};

// Factorises the nord x nord block of a in place into the factors of its row-permuted
// matrix (Crout, rows compared by their candidate pivot over their largest magnitude; equal
// candidates pick the higher row). indx(j) is the row swapped with row j at step j (from 1),
// d the parity (+1 or -1). scale holds at least nord values of work. Never reads the console.
LuStatus LUDCMP(MatView a, i32 nord, i32* indx, f32& d, f32* scale);
// Solves with the factors of LUDCMP: b (nord values) holds the right side on entry and the
// solution on return.
void LUBKSB(MatView a, i32 nord, const i32* indx, f32* b);

// Golub-Reinsch decomposition of the m x n block of a (m >= n) into U diag(w) V^T: U
// replaces a, w(1..n) the singular values in the order the iteration gives them, v the
// n x n block of V itself. rv1 holds at least n values of work. Returns the number of
// singular values that did not converge in 30 sweeps (0 when all did).
i32 SVDCMP(MatView a, i32 m, i32 n, f32* w, MatView v, f32* rv1);
// x = V diag(1/w) U^T b, leaving out every exactly-zero w. tmp holds at least n values.
void SVBKSB(MatView u, const f32* w, MatView v, i32 m, i32 n, const f32* b, f32* x, f32* tmp);

}  // namespace kova
