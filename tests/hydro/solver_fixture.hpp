// The solver fixture: the elevation system of a 4 x 3 basin (or of the size given) with closed
// outer faces and a bed that deepens toward the north-east, in the scaled form of the external mode
// (diagonal at least 1, CGWORK = 1 / CCC), with a right-hand side from a tilted surface; and a
// dense solve of the same system in double precision to compare against.
#pragma once

#include <cmath>
#include <vector>

#include "hydro_fixture.hpp"

namespace kova::testing {

inline void make_solver_system(int threads = 1, int nchandim = 1, int ni = 4, int nj = 3) {
  BasinSetup s;
  s.nchandim = nchandim;
  s.ni = ni;
  s.nj = nj;
  s.threads = threads;
  s.bed = [](int i, int j) { return -(5.0f + 1.5f * i + 2.0f * j); };
  make_basin(s);
  const f32 c = -GRAV * DT / 4.0f;
  f32 smallest = 1e30f;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ln = LJPLUS(l);
    CCW(l) = c * FACESW2(l) * HU(l);
    CCE(l) = c * FACESW2(l + 1) * HU(l + 1);
    CCS(l) = c * FACESW3(l) * HV(l);
    CCN(l) = c * FACESW3(ln) * HV(ln);
    CCC(l) = CELLAREA(l) / DT - CCW(l) - CCE(l) - CCS(l) - CCN(l);
    smallest = std::min(smallest, CCC(l));
  }
  const f32 sc = 1.0f / smallest;
  for (i32 l = 2; l <= LA; ++l) {
    CCW(l) *= sc;
    CCE(l) *= sc;
    CCS(l) *= sc;
    CCN(l) *= sc;
    CCC(l) *= sc;
    CGWORK(l) = 1.0f / CCC(l);
    FPTMP(l) =
        sc * CELLAREA(l) / DT * GRAV * (0.1f * IL(l) - 0.07f * JL(l) + 0.02f * IL(l) * JL(l));
    P(l) = 0.0f;
  }
}

// The solution of the system in the solver arrays, by Gaussian elimination in double precision.
inline std::vector<double> dense_solve() {
  const int n = LA - 1;
  std::vector<double> a(n * n, 0.0), b(n, 0.0);
  auto put = [&](int row, i32 col, f32 v) {
    if (col >= 2 && col <= LA) a[row * n + (col - 2)] += v;
  };
  for (i32 l = 2; l <= LA; ++l) {
    const int r = l - 2;
    put(r, l, CCC(l));
    put(r, l - 1, CCW(l));
    put(r, l + 1, CCE(l));
    put(r, LJMINUS(l), CCS(l));
    put(r, LJPLUS(l), CCN(l));
    b[r] = FPTMP(l);
  }
  for (int k = 0; k < n; ++k) {
    int piv = k;
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(a[r * n + k]) > std::fabs(a[piv * n + k])) piv = r;
    for (int col = 0; col < n; ++col) std::swap(a[k * n + col], a[piv * n + col]);
    std::swap(b[k], b[piv]);
    for (int r = k + 1; r < n; ++r) {
      const double f = a[r * n + k] / a[k * n + k];
      for (int col = k; col < n; ++col) a[r * n + col] -= f * a[k * n + col];
      b[r] -= f * b[k];
    }
  }
  std::vector<double> x(n, 0.0);
  for (int k = n - 1; k >= 0; --k) {
    double sum = b[k];
    for (int col = k + 1; col < n; ++col) sum -= a[k * n + col] * x[col];
    x[k] = sum / a[k * n + k];
  }
  return x;
}

}  // namespace kova::testing
