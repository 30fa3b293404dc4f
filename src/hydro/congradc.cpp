// CONGRADC: solves the elevation system CCS..CCN, FPTMP with the subgrid-channel couplings
// CCCHAN for the new surface potential P (m2/s2) by conjugate gradients preconditioned with the
// diagonal (CGWORK = 1 / CCC). Runs on the calling thread; every sum is formed in increasing L,
// so a system without link couplings gives the iterates of CONGRAD to the bit.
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

// Search direction, residual, preconditioned residual and the gathers of a vector at the north
// and south neighbours; kept for the run. The dummy entries of the search direction stay 0.
struct Work {
  FArray<f32, 1> DIR{"CGDIRC"};
  FArray<f32, 1> RES{"CGRESC"};
  FArray<f32, 1> PRE{"CGPREC"};
  FArray<f32, 1> NORTH{"CGNORTH"};
  FArray<f32, 1> SOUTH{"CGSOUTH"};
};

state::RunWork<Work> kept{"CONGRADC"};

Work& work() {
  Work& w = *kept;
  if (!w.DIR.allocated() || w.DIR.extent(1) != LCDIM) {
    w.DIR.allocate(LCDIM);
    w.RES.allocate(LCDIM);
    w.PRE.allocate(LCDIM);
    w.NORTH.allocate(LCDIM);
    w.SOUTH.allocate(LCDIM);
  }
  return w;
}

// Host cell of link i, 0 for a link of a type that couples nothing.
inline i32 host_of(i32 i) {
  if (CHANTYPE(i) == 1) return CHANLCHAN(i);
  if (CHANTYPE(i) == 2) return CHANLHOST(i);
  return 0;
}

void gather(Work& w, const FArray<f32, 1>& x) {
  for (i32 l = 2; l <= LA; ++l) {
    w.NORTH(l) = x(LJPLUS(l));
    w.SOUTH(l) = x(LJMINUS(l));
  }
}

// y = A x: the five-point product, then the link couplings in link order.
void product(Work& w, const FArray<f32, 1>& x, FArray<f32, 1>& y) {
  gather(w, x);
  for (i32 l = 2; l <= LA; ++l)
    y(l) = CCC(l) * x(l) + CCS(l) * w.SOUTH(l) + CCN(l) * w.NORTH(l) + CCW(l) * x(l - 1) +
           CCE(l) * x(l + 1);
  for (i32 i = 1; i <= NCHANCON; ++i) {
    const i32 n = host_of(i);
    if (n == 0) continue;
    const i32 m = CHANLCHAN2(i);
    const f32 c = CCCHAN(i);
    y(n) = y(n) - c * x(m);
    y(m) = y(m) - c * x(n);
  }
}

// The system the solver could not solve goes to the run log, then the stop.
[[noreturn]] void fail(const std::string& message, bool limit_reached = false) {
  kovalog().line(" " + std::string("  I   J   CCS   CCW    CCC    CCE    CCN   FPTMP"));
  for (i32 l = 2; l <= LA; ++l)
    kovalog().text(
        fmt("(2I6,6F13.4)", IL(l), JL(l), CCS(l), CCW(l), CCC(l), CCE(l), CCN(l), FPTMP(l)));
  // The last snapshot of the state the solver failed on.
  StepCall call;
  run_stage(Stage::SolverFailed, call);
  elevation_solver_stop(message, limit_reached);
}

}  // namespace

void CONGRADC() {
  Work& w = work();
  ScopedTimer timer(TCONGGRAD);

  gather(w, P);
  for (i32 l = 2; l <= LA; ++l)
    w.RES(l) = FPTMP(l) - CCC(l) * P(l) - CCN(l) * w.NORTH(l) - CCS(l) * w.SOUTH(l) -
               CCW(l) * P(l - 1) - CCE(l) * P(l + 1);
  for (i32 i = 1; i <= NCHANCON; ++i) {
    const i32 n = host_of(i);
    if (n == 0) continue;
    const i32 m = CHANLCHAN2(i);
    const f32 c = CCCHAN(i);
    w.RES(n) = w.RES(n) + c * P(m);
    w.RES(m) = w.RES(m) + c * P(n);
  }
  for (i32 l = 2; l <= LA; ++l) w.DIR(l) = CGWORK(l) * w.RES(l);
  if (LA < 2) {
    timer.cancel();
    return;
  }

  f32 rho = 0.0f;
  for (i32 l = 2; l <= LA; ++l) rho += w.RES(l) * w.DIR(l);
  if (rho == 0.0f) {
    timer.cancel();
    return;
  }

  for (i32 k = 1;; ++k) {
    product(w, w.DIR, CGPROD);
    f32 pi = 0.0f;
    for (i32 l = 2; l <= LA; ++l) pi += CGPROD(l) * w.DIR(l);
    // A matrix that is not positive definite (or a NaN) would let the iteration wander.
    if (!(pi > 0.0f) || !std::isfinite(pi)) {
      SOLVERITER = k;
      fail("  CONJUGATE-GRADIENT BREAKDOWN IN EXTERNAL SOLUTION: SEARCH-DIRECTION PRODUCT = " +
           std::to_string(pi) + " AT ITERATION " + std::to_string(k));
    }
    const f32 alpha = rho / pi;
    for (i32 l = 2; l <= LA; ++l) {
      P(l) = P(l) + alpha * w.DIR(l);
      w.RES(l) = w.RES(l) - alpha * CGPROD(l);
      w.PRE(l) = CGWORK(l) * w.RES(l);
    }
    RSQ = 0.0f;
    f32 rhonew = 0.0f;
    for (i32 l = 2; l <= LA; ++l) {
      RSQ += w.RES(l) * w.RES(l);
      rhonew += w.PRE(l) * w.RES(l);
    }
    // Converged only when the test holds: a NaN measure is a failure, not a success.
    if (RSQ <= RSQ_TOL) {
      SOLVERITER = k;
      return;
    }
    if (k >= SOLVERMAXIT || !std::isfinite(RSQ)) {
      SOLVERITER = k;
      fail("  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION", true);
    }
    const f32 beta = rhonew / rho;
    rho = rhonew;
    for (i32 l = 2; l <= LA; ++l) w.DIR(l) = beta * w.DIR(l) + w.PRE(l);
  }
}

}  // namespace kova
