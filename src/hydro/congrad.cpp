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

  // The whole solve is one parallel region: the cell passes are shared out over the blocks,
  // and one thread forms each sum in increasing L while the others wait at the barrier that
  // follows, so every thread then reads the same scalars and takes the same branch. A
  // breakdown is noted and reported after the region, on the calling thread.
  enum class Outcome { Done, Zero, Breakdown, NotFinite };
  Outcome outcome = Outcome::Done;
  f32 rho = 0.0f;
  f32 pi = 0.0f;
  f32 alpha = 0.0f;
  f32 beta = 0.0f;
  bool stop = false;
  bool maxed = false;
  // The per-cell work of the passes. A team of one thread runs each pass with the sum that
  // follows it in one loop over the cells in increasing L: the same values, the same order of
  // the sums, without a second walk over the fields.
  auto residual = [&w](i32 l) {
    w.CGRES(l) = FPTMP(l) - CCC(l) * P(l) - CCN(l) * P(LJPLUS(l)) - CCS(l) * P(LJMINUS(l)) -
                 CCW(l) * P(l - 1) - CCE(l) * P(l + 1);
    w.CGDIR(l) = CGWORK(l) * w.CGRES(l);
  };
  auto product = [&w](i32 l) {
    CGPROD(l) = CCC(l) * w.CGDIR(l) + CCS(l) * w.CGDIR(LJMINUS(l)) + CCN(l) * w.CGDIR(LJPLUS(l)) +
                CCW(l) * w.CGDIR(l - 1) + CCE(l) * w.CGDIR(l + 1);
  };
  auto update = [&w](i32 l, f32 a) {
    P(l) = P(l) + a * w.CGDIR(l);
    w.CGRES(l) = w.CGRES(l) - a * CGPROD(l);
    w.CGPRE(l) = CGWORK(l) * w.CGRES(l);
  };
  auto direction = [&w](i32 l, f32 c) { w.CGDIR(l) = c * w.CGDIR(l) + w.CGPRE(l); };
  parallel_region_if(team_pays(LA - 1), [&] {
    const bool alone = omp_get_num_threads() == 1;
    if (alone) {
      f32 sum = 0.0f;
      for (i32 l = 2; l <= LA; ++l) {
        residual(l);
        sum += w.CGRES(l) * w.CGDIR(l);
      }
      rho = sum;
    } else {
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
        for (i32 l = b.first; l <= b.last; ++l) residual(l);
      });
    }
    single_section([&] {
      if (LA < 2) {
        outcome = Outcome::Zero;
        return;
      }
      if (!alone)
        for (i32 l = 2; l <= LA; ++l) rho += w.CGRES(l) * w.CGDIR(l);
      if (rho == 0.0f)
        outcome = Outcome::Zero;
      else
        SOLVERITER = 1;
    });
    if (outcome == Outcome::Zero) return;

    for (;;) {
      if (alone) {
        f32 sum = 0.0f;
        for (i32 l = 2; l <= LA; ++l) {
          product(l);
          sum += CGPROD(l) * w.CGDIR(l);
        }
        pi = sum;
      } else {
        blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
          for (i32 l = b.first; l <= b.last; ++l) product(l);
        });
      }
      single_section([&] {
        if (!alone) {
          pi = 0.0f;
          for (i32 l = 2; l <= LA; ++l) pi += CGPROD(l) * w.CGDIR(l);
        }
        // A matrix that is not positive definite (or a NaN) would let the iteration wander.
        if (!(pi > 0.0f) || !std::isfinite(pi))
          outcome = Outcome::Breakdown;
        else
          alpha = rho / pi;
      });
      if (outcome == Outcome::Breakdown) return;

      f32 rhonew = 0.0f;
      const f32 a = alpha;
      if (alone) {
        f32 rsq = 0.0f;
        for (i32 l = 2; l <= LA; ++l) {
          update(l, a);
          rsq += w.CGRES(l) * w.CGRES(l);
          rhonew += w.CGPRE(l) * w.CGRES(l);
        }
        RSQ = rsq;
      } else {
        blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
          for (i32 l = b.first; l <= b.last; ++l) update(l, a);
        });
      }
      single_section([&] {
        if (!alone) {
          RSQ = 0.0f;
          for (i32 l = 2; l <= LA; ++l) {
            RSQ += w.CGRES(l) * w.CGRES(l);
            rhonew += w.CGPRE(l) * w.CGRES(l);
          }
        }
        // Converged only when the test holds: a NaN measure is a failure, not a success.
        stop = true;
        if (RSQ <= RSQ_TOL) return;
        if (!std::isfinite(RSQ)) {
          outcome = Outcome::NotFinite;
          return;
        }
        beta = rhonew / rho;
        rho = rhonew;
        SOLVERITER = SOLVERITER + 1;
        stop = false;
        maxed = SOLVERITER > SOLVERMAXIT;
      });
      if (stop) return;
      const f32 c = beta;
      if (alone) {
        for (i32 l = 2; l <= LA; ++l) direction(l, c);
      } else {
        blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
          for (i32 l = b.first; l <= b.last; ++l) direction(l, c);
        });
      }
      if (maxed) return;
    }
  });
  switch (outcome) {
    case Outcome::Zero:
      timer.cancel();
      return;
    case Outcome::Breakdown:
      fail("  CONJUGATE-GRADIENT BREAKDOWN IN EXTERNAL SOLUTION: SEARCH-DIRECTION PRODUCT = " +
           std::to_string(pi) + " AT ITERATION " + std::to_string(SOLVERITER));
    case Outcome::NotFinite:
      fail("  NON-FINITE RESIDUAL IN EXTERNAL SOLUTION AT ITERATION " + std::to_string(SOLVERITER));
    case Outcome::Done:
      break;
  }
  if (!(RSQ <= RSQ_TOL)) fail("  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION");
}

}  // namespace kova
