// CONGRAD: solves the elevation system CCS..CCN, FPTMP for the new surface potential P
// (m2/s2) by conjugate gradients preconditioned with the diagonal (CGWORK = 1 / CCC). The cell
// loops run over the domain blocks; every sum is formed on the calling thread in increasing L,
// so the result does not depend on the number of threads.
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "common/run.hpp"
#include "common/stages.hpp"
#include "hydro/hydro.hpp"
#include "input/input.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Search direction, residual and preconditioned residual; kept for the run. Entries 1 and LC
// are never written, stay 0 and are read with zero coefficients next to a missing neighbour.
struct Work {
  FArray<f32, 1> CGDIR{"CGDIR"};
  FArray<f32, 1> CGRES{"CGRES"};
  FArray<f32, 1> CGPRE{"CGPRE"};
};

state::RunWork<Work> kept{"CONGRAD"};

Work& work() {
  Work& w = *kept;
  if (!w.CGDIR.allocated() || w.CGDIR.extent(1) != LCDIM) {
    w.CGDIR.allocate(LCDIM);
    w.CGRES.allocate(LCDIM);
    w.CGPRE.allocate(LCDIM);
  }
  return w;
}

// The table of the system the solver could not solve, then the stop.
[[noreturn]] void fail(const std::string& message) {
  kovalog().line("   I    J     CCS     CCW      CCC      CCE      CCN     FPTMP");
  for (i32 l = 2; l <= LA; ++l)
    kovalog().text(
        fmt("(2I6,6F13.4)", IL(l), JL(l), CCS(l), CCW(l), CCC(l), CCE(l), CCN(l), FPTMP(l)));
  // The last snapshot of the state the solver failed on.
  StepCall call;
  run_stage(Stage::SolverFailed, call);
  fatal_stop(message);
}

}  // namespace

void CONGRAD() {
  if (SOLVERMAXIT < 1)
    fatal_stop("KOVA.INP CARD C3 VALUE 3: SOLVERMAXIT = " + std::to_string(SOLVERMAXIT) +
               " IS BELOW 1; THE EXTERNAL-MODE SOLVER NEEDS AT LEAST ONE ITERATION");
  Work& w = work();
  ScopedTimer timer(TCONGGRAD);

  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      w.CGRES(l) = FPTMP(l) - CCC(l) * P(l) - CCN(l) * P(LJPLUS(l)) - CCS(l) * P(LJMINUS(l)) -
                   CCW(l) * P(l - 1) - CCE(l) * P(l + 1);
      w.CGDIR(l) = CGWORK(l) * w.CGRES(l);
    }
  });
  if (LA < 2) {
    timer.cancel();
    return;
  }

  f32 rho = 0.0f;
  for (i32 l = 2; l <= LA; ++l) rho += w.CGRES(l) * w.CGDIR(l);
  if (rho == 0.0f) {
    timer.cancel();
    return;
  }

  SOLVERITER = 1;
  for (;;) {
    blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l)
        CGPROD(l) = CCC(l) * w.CGDIR(l) + CCS(l) * w.CGDIR(LJMINUS(l)) +
                    CCN(l) * w.CGDIR(LJPLUS(l)) + CCW(l) * w.CGDIR(l - 1) + CCE(l) * w.CGDIR(l + 1);
    });
    f32 pi = 0.0f;
    for (i32 l = 2; l <= LA; ++l) pi += CGPROD(l) * w.CGDIR(l);
    // A matrix that is not positive definite (or a NaN) would let the iteration wander.
    if (!(pi > 0.0f) || !std::isfinite(pi))
      fail("  CONJUGATE-GRADIENT BREAKDOWN IN EXTERNAL SOLUTION: SEARCH-DIRECTION PRODUCT = " +
           std::to_string(pi) + " AT ITERATION " + std::to_string(SOLVERITER));
    const f32 alpha = rho / pi;

    blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        P(l) = P(l) + alpha * w.CGDIR(l);
        w.CGRES(l) = w.CGRES(l) - alpha * CGPROD(l);
        w.CGPRE(l) = CGWORK(l) * w.CGRES(l);
      }
    });
    RSQ = 0.0f;
    f32 rhonew = 0.0f;
    for (i32 l = 2; l <= LA; ++l) {
      RSQ += w.CGRES(l) * w.CGRES(l);
      rhonew += w.CGPRE(l) * w.CGRES(l);
    }
    // Converged only when the test holds: a NaN measure is a failure, not a success.
    if (RSQ <= RSQ_TOL) break;
    if (!std::isfinite(RSQ))
      fail("  NON-FINITE RESIDUAL IN EXTERNAL SOLUTION AT ITERATION " + std::to_string(SOLVERITER));
    const f32 beta = rhonew / rho;
    rho = rhonew;
    blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) w.CGDIR(l) = beta * w.CGDIR(l) + w.CGPRE(l);
    });
    SOLVERITER = SOLVERITER + 1;
    if (SOLVERITER > SOLVERMAXIT) break;
  }
  if (!(RSQ <= RSQ_TOL)) fail("  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION");
}

}  // namespace kova
