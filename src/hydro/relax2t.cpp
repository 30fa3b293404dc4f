// RELAX2T: solves the elevation system CCS..CCN, FPTMP for the surface potential P (m2/s2) by
// successive over-relaxation in red-black order (red: IL + JL even), with the Chebyshev
// schedule of the relaxation factor for the squared Jacobi spectral radius RELAXFAC. Serial.
// The convergence measure is the residual norm of a sweep relative to that of the right-hand
// side, or the residual norm itself when the right-hand side is zero.
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// One half-sweep over the cells of one colour; returns the sum of the squared residuals.
f32 half_sweep(int colour, f32 omega, f32 rsq) {
  for (i32 l = 2; l <= LA; ++l) {
    if ((IL(l) + JL(l)) % 2 != colour) continue;
    const f32 res = CCC(l) * P(l) + CCS(l) * P(LJMINUS(l)) + CCW(l) * P(l - 1) + CCE(l) * P(l + 1) +
                    CCN(l) * P(LJPLUS(l)) - FPTMP(l);
    P(l) = P(l) - omega * res / CCC(l);
    rsq = rsq + res * res;
  }
  return rsq;
}

}  // namespace

void RELAX2T() {
  if (SOLVERMAXIT < 1)
    fatal_stop("KOVA.INP CARD C3 VALUE 3: SOLVERMAXIT = " + std::to_string(SOLVERMAXIT) +
               " IS BELOW 1; THE EXTERNAL-MODE SOLVER NEEDS AT LEAST ONE ITERATION");
  f32 f = 0.0f;
  for (i32 l = 2; l <= LA; ++l) f = f + FPTMP(l) * FPTMP(l);
  const f32 r = RELAXFAC;
  RSQ = 0.0f;
  f32 omega = 1.0f;
  for (i32 n = 1;; ++n) {
    RSQ = half_sweep(0, omega, RSQ);
    omega = n == 1 ? 1.0f / (1.0f - 0.5f * r) : 1.0f / (1.0f - 0.25f * r * omega);
    RSQ = half_sweep(1, omega, RSQ);
    RSQ = f > 0.0f ? std::sqrt(RSQ) / std::sqrt(f) : std::sqrt(RSQ);
    if (RSQ <= RSQ_TOL) {
      SOLVERITER = n;
      return;
    }
    if (n >= SOLVERMAXIT) {
      SOLVERITER = n;
      break;
    }
    RSQ = 0.0f;
    omega = 1.0f / (1.0f - 0.25f * r * omega);
  }
  for (i32 l = 2; l <= LA; ++l)
    kovalog().text(fmt("(I6,7F13.5)", l, CCS(l), CCW(l), CCC(l), CCE(l), CCN(l), P(l), FPTMP(l)));
  std::string rsq = fmt("(' RSQ = ',F14.5)", RSQ);
  rsq.pop_back();
  fatal_stop(" MAX ITERATIONS EXCEEDED IN EXTERNAL SOLUTION, RELAX2T\n" + rsq);
}

}  // namespace kova
