// Brent's root finder (bisection, secant and inverse quadratic interpolation) in 32-bit floats,
// with the fixed tolerances of the sediment oxygen-demand solve.
#pragma once

#include <cmath>

#include "common/types.hpp"

namespace kova {

// Shrinks a bracket around a root of f, with b as the best estimate, c across the sign change and
// a the previous b. ierr is 0 on convergence, 1 when both ends have the same sign (the end with
// the smaller |f| is returned) and 2 when the iterations run out.
template <class F>
f32 brent_root(F&& f, f32 a, f32 b, i32& ierr) {
  constexpr i32 kMaxIter = 100;
  constexpr f32 kEps = 3.0e-8f, kTol = 1.0e-5f;
  ierr = 0;
  f32 fa = f(a), fb = f(b);
  if (fa * fb > 0.0f) {
    ierr = 1;
    return std::fabs(fa) <= std::fabs(fb) ? a : b;
  }
  f32 c = 0.0f, fc = fb, d = 0.0f, e = 0.0f;
  for (i32 iter = 0; iter < kMaxIter; ++iter) {
    // fc starts equal to fb, so a nonzero fb makes the first pass take c from a.
    if (fb * fc > 0.0f) {
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const f32 tol1 = 2.0f * kEps * std::fabs(b) + 0.5f * kTol;
    const f32 xm = 0.5f * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0f) return b;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const f32 s = fb / fa;
      f32 p, q;
      if (a == c) {
        p = 2.0f * xm * s;
        q = 1.0f - s;
      } else {
        const f32 qq = fa / fc, r = fb / fc;
        p = s * (2.0f * xm * qq * (qq - r) - (b - a) * (r - 1.0f));
        q = (qq - 1.0f) * (r - 1.0f) * (s - 1.0f);
      }
      if (p > 0.0f) q = -q;
      p = std::fabs(p);
      const f32 lim1 = 3.0f * xm * q - std::fabs(tol1 * q), lim2 = std::fabs(e * q);
      // Interpolation must stay within 3/4 of the way to c and under half the step before last;
      // otherwise bisect.
      if (2.0f * p < (lim1 < lim2 ? lim1 : lim2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // Moving at least tol1 towards c keeps the steps from stalling near the root.
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = f(b);
  }
  ierr = 2;
  return b;
}

}  // namespace kova
