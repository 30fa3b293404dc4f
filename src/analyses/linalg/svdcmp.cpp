// Singular-value decomposition A = U diag(w) V^T by Householder bidiagonalisation and
// implicit-shift QR sweeps (Golub-Reinsch), in single precision. Hypotenuses are the plain
// root of the sum of squares; a value that has not converged after 30 sweeps is left as the
// last sweep made it and counted in the result.
#include <cmath>

#include "analyses/linalg/linalg.hpp"

namespace kova {
namespace {

f32 hyp(f32 a, f32 b) { return std::sqrt(a * a + b * b); }
// Zero counts as positive, so the result keeps the full magnitude of a even when b is 0: (5, 0)
// gives 5 and (5, -2) gives -5.
f32 sign_of(f32 a, f32 b) { return b >= 0.0f ? std::fabs(a) : -std::fabs(a); }

}  // namespace

// The reflections first leave a bidiagonal matrix in w and rv1 and their own vectors in a. V is
// built from the row vectors before U overwrites a, and the sweeps then rotate columns of both
// while they shrink rv1.
i32 SVDCMP(MatView a, i32 m, i32 n, f32* w, MatView v, f32* rv1) {
  if (n <= 0) return 0;
  // 1-based views of the vectors.
  f32* const W = w - 1;
  // R[i] is the superdiagonal element in row i - 1, directly above W[i].
  f32* const R = rv1 - 1;
  i32 l = 1;
  f32 g = 0.0f, scale = 0.0f, anorm = 0.0f, s = 0.0f, f = 0.0f, h = 0.0f;
  for (i32 i = 1; i <= n; ++i) {
    l = i + 1;
    // Stores the superdiagonal element made by the previous turn's row reflection; at i = 1 both
    // factors are still 0.
    R[i] = scale * g;
    g = s = scale = 0.0f;
    if (i <= m) {
      for (i32 k = i; k <= m; ++k) scale += std::fabs(a(k, i));
      if (scale != 0.0f) {
        for (i32 k = i; k <= m; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        f = a(i, i);
        // The sign opposite to f makes f - g add magnitudes instead of cancelling. A column (3, 4)
        // has scale 7 and scaled root 5/7, so g = -5/7 and W[i] becomes -5.
        g = -sign_of(std::sqrt(s), f);
        h = f * g - s;
        a(i, i) = f - g;
        for (i32 j = l; j <= n; ++j) {
          s = 0.0f;
          for (i32 k = i; k <= m; ++k) s += a(k, i) * a(k, j);
          f = s / h;
          for (i32 k = i; k <= m; ++k) a(k, j) += f * a(k, i);
        }
        for (i32 k = i; k <= m; ++k) a(k, i) *= scale;
      }
    }
    W[i] = scale * g;
    g = s = scale = 0.0f;
    if (i <= m && i != n) {
      for (i32 k = l; k <= n; ++k) scale += std::fabs(a(i, k));
      if (scale != 0.0f) {
        for (i32 k = l; k <= n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        f = a(i, l);
        g = -sign_of(std::sqrt(s), f);
        h = f * g - s;
        a(i, l) = f - g;
        // The tail of R is only scratch here; R[l] gets its real value at the start of the next
        // turn.
        for (i32 k = l; k <= n; ++k) R[k] = a(i, k) / h;
        for (i32 j = l; j <= m; ++j) {
          s = 0.0f;
          for (i32 k = l; k <= n; ++k) s += a(j, k) * a(i, k);
          for (i32 k = l; k <= n; ++k) a(j, k) += s * R[k];
        }
        for (i32 k = l; k <= n; ++k) a(i, k) *= scale;
      }
    }
    // The yardstick for negligible elements below: one counts as zero when adding it to anorm
    // leaves anorm unchanged.
    anorm = std::max(anorm, std::fabs(W[i]) + std::fabs(R[i]));
  }
  // The right-hand transformations.
  for (i32 i = n; i >= 1; --i) {
    if (i < n) {
      // Here g is R[i + 1] and l is i + 1, both carried over from the previous turn. A zero g
      // means there is no row reflection to apply.
      if (g != 0.0f) {
        // Divided twice to avoid underflow.
        for (i32 j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (i32 j = l; j <= n; ++j) {
          s = 0.0f;
          for (i32 k = l; k <= n; ++k) s += a(i, k) * v(k, j);
          for (i32 k = l; k <= n; ++k) v(k, j) += s * v(k, i);
        }
      }
      for (i32 j = l; j <= n; ++j) v(i, j) = v(j, i) = 0.0f;
    }
    v(i, i) = 1.0f;
    g = R[i];
    l = i;
  }
  // The left-hand transformations.
  for (i32 i = std::min(m, n); i >= 1; --i) {
    l = i + 1;
    g = W[i];
    // This clears the row vector held right of the diagonal, which V no longer needs.
    for (i32 j = l; j <= n; ++j) a(i, j) = 0.0f;
    if (g != 0.0f) {
      g = 1.0f / g;
      for (i32 j = l; j <= n; ++j) {
        s = 0.0f;
        for (i32 k = l; k <= m; ++k) s += a(k, i) * a(k, j);
        f = (s / a(i, i)) * g;
        for (i32 k = i; k <= m; ++k) a(k, j) += f * a(k, i);
      }
      for (i32 j = i; j <= m; ++j) a(j, i) *= g;
    } else {
      for (i32 j = i; j <= m; ++j) a(j, i) = 0.0f;
    }
    a(i, i) += 1.0f;
  }
  // Diagonalisation of the bidiagonal form, from the last value down.
  i32 unconverged = 0;
  for (i32 k = n; k >= 1; --k) {
    for (i32 its = 1; its <= 30; ++its) {
      bool flag = true;
      i32 nm = 0;
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        // R[1] is always 0, so the search ends at l = 1 at the latest.
        if (l == 1 || static_cast<f32>(std::fabs(R[l]) + anorm) == anorm) {
          flag = false;
          break;
        }
        // A negligible W[nm] leaves flag set, so R[l] must be rotated away before the block l..k
        // can be treated alone. At l = 1 the test above has already ended the search, so nm is at
        // least 1 here.
        if (static_cast<f32>(std::fabs(W[nm]) + anorm) == anorm) break;
      }
      if (flag) {
        f32 c = 0.0f;
        s = 1.0f;
        for (i32 i = l; i <= k; ++i) {
          f = s * R[i];
          R[i] = c * R[i];
          if (static_cast<f32>(std::fabs(f) + anorm) == anorm) break;
          g = W[i];
          h = hyp(f, g);
          W[i] = h;
          h = 1.0f / h;
          c = g * h;
          s = -f * h;
          for (i32 j = 1; j <= m; ++j) {
            const f32 y = a(j, nm);
            const f32 z = a(j, i);
            a(j, nm) = y * c + z * s;
            a(j, i) = z * c - y * s;
          }
        }
      }
      f32 z = W[k];
      // The block has shrunk to one value, which has converged. A negative one is made positive by
      // flipping its column of V, which leaves the product unchanged.
      if (l == k) {
        if (z < 0.0f) {
          W[k] = -z;
          for (i32 j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (its == 30) {
        // Not converged: the value keeps what this sweep leaves, sign included.
        ++unconverged;
      }
      f32 x = W[l];
      nm = k - 1;
      f32 y = W[nm];
      g = R[nm];
      h = R[k];
      // The shift comes from the trailing 2 x 2 part of the block and speeds the decay of R[k].
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0f * h * y);
      g = hyp(f, 1.0f);
      f = ((x - z) * (x + z) + h * ((y / (f + sign_of(g, f))) - h)) / x;
      f32 c = 1.0f;
      s = 1.0f;
      // Each turn rotates columns j and i of V, then of U, pushing the unwanted element one place
      // down until it leaves the block.
      for (i32 j = l; j <= nm; ++j) {
        const i32 i = j + 1;
        g = R[i];
        y = W[i];
        h = s * g;
        g = c * g;
        z = hyp(f, h);
        R[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (i32 jj = 1; jj <= n; ++jj) {
          x = v(jj, j);
          z = v(jj, i);
          v(jj, j) = x * c + z * s;
          v(jj, i) = z * c - x * s;
        }
        z = hyp(f, h);
        W[j] = z;
        // With z = 0 any rotation serves, so c and s keep their values from the rotation of V.
        if (z != 0.0f) {
          z = 1.0f / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (i32 jj = 1; jj <= m; ++jj) {
          y = a(jj, j);
          z = a(jj, i);
          a(jj, j) = y * c + z * s;
          a(jj, i) = z * c - y * s;
        }
      }
      // The first turn of the sweep wrote its z into R[l], which lies outside the block and must
      // return to 0.
      R[l] = 0.0f;
      R[k] = f;
      W[k] = x;
    }
  }
  return unconverged;
}

}  // namespace kova
