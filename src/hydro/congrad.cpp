// CONGRAD: solves the elevation system CCS..CCN, FPTMP for the new surface potential P
// (m2/s2) by conjugate gradients preconditioned with the diagonal (CGWORK = 1 / CCC). The cell
// loops run over the domain blocks; every sum is formed on the calling thread in increasing L,
// so the result does not depend on the number of threads.
#include <cmath>
#include <string>
#include <type_traits>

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

// The solver's cell passes. With kSum set each also adds its terms to a sum in cell order, in
// the same loop, for the team of one thread: the terms are then formed while the chain of
// additions runs. Without it the pass only forms them, for a block of the team, whose sums the
// block relay adds afterwards in the same order; the operations of every cell are the same, so
// both give the same bits. Element l - 1 of each array is cell l. They are functions of their
// own so that the fields' not overlapping (restrict) lets the loops vectorize, the additions
// made lane by lane.

// The residual FPTMP - A P in res, its preconditioned form in dir; returns sum + res . dir.
template <bool kSum>
f32 residual_pass(i32 first, i32 last, const f32* __restrict ccc, const f32* __restrict ccs,
                  const f32* __restrict ccn, const f32* __restrict ccw, const f32* __restrict cce,
                  const i32* __restrict south, const i32* __restrict north,
                  const f32* __restrict fp, const f32* __restrict p, const f32* __restrict pre,
                  f32* __restrict res, f32* __restrict dir, f32 sum) {
  for (i32 l = first; l <= last; ++l) {
    const i32 m = l - 1;
    const f32 r = fp[m] - ccc[m] * p[m] - ccn[m] * p[north[m] - 1] - ccs[m] * p[south[m] - 1] -
                  ccw[m] * p[m - 1] - cce[m] * p[m + 1];
    const f32 d = pre[m] * r;
    res[m] = r;
    dir[m] = d;
    if constexpr (kSum) sum += r * d;
  }
  return sum;
}

// The product A dir in prod; returns sum + prod . dir.
template <bool kSum>
f32 product_pass(i32 first, i32 last, const f32* __restrict ccc, const f32* __restrict ccs,
                 const f32* __restrict ccn, const f32* __restrict ccw, const f32* __restrict cce,
                 const i32* __restrict south, const i32* __restrict north,
                 const f32* __restrict dir, f32* __restrict prod, f32 sum) {
  for (i32 l = first; l <= last; ++l) {
    const i32 m = l - 1;
    const f32 q = ccc[m] * dir[m] + ccs[m] * dir[south[m] - 1] + ccn[m] * dir[north[m] - 1] +
                  ccw[m] * dir[m - 1] + cce[m] * dir[m + 1];
    prod[m] = q;
    if constexpr (kSum) sum += q * dir[m];
  }
  return sum;
}

// The step of length a along dir: P, the residual and its preconditioned form, with the
// residual's square and its product with the preconditioned form added to rsq and rhonew.
template <bool kSum>
void step_pass(i32 first, i32 last, f32 a, const f32* __restrict dir, const f32* __restrict prod,
               const f32* __restrict pre, f32* __restrict p, f32* __restrict res,
               f32* __restrict cgpre, f32& rsq, f32& rhonew) {
  f32 sq = rsq, pr = rhonew;
  for (i32 l = first; l <= last; ++l) {
    const i32 m = l - 1;
    p[m] = p[m] + a * dir[m];
    const f32 r = res[m] - a * prod[m];
    const f32 q = pre[m] * r;
    res[m] = r;
    cgpre[m] = q;
    if constexpr (kSum) {
      sq += r * r;
      pr += q * r;
    }
  }
  rsq = sq;
  rhonew = pr;
}

// The table of the system the solver could not solve, then the stop.
[[noreturn]] void fail(const std::string& message, bool limit_reached = false) {
  kovalog().line("   I    J     CCS     CCW      CCC      CCE      CCN     FPTMP");
  for (i32 l = 2; l <= LA; ++l)
    kovalog().text(
        fmt("(2I6,6F13.4)", IL(l), JL(l), CCS(l), CCW(l), CCC(l), CCE(l), CCN(l), FPTMP(l)));
  // The last snapshot of the state the solver failed on.
  StepCall call;
  run_stage(Stage::SolverFailed, call);
  elevation_solver_stop(message, limit_reached);
}

// Fewer cells than this and the solve runs on the calling thread alone. Each iteration
// hands the two sums through every block and waits at three barriers; on a small grid that
// costs more than the share of the cell passes the other threads take (a grid of 3,280 cells
// solves in half the time on one thread as on eight; at about 6,400 cells the two are even).
// It also runs alone while the machine has more runnable threads than cores: a hand-over
// then waits for a thread that has no core. The result is the same either way.
constexpr i32 kSolverTeamCells = 8192;

}  // namespace

void elevation_solver_stop(const std::string& message, bool limit_reached) {
  // The cell whose equation fails first: the first whose coefficients or right-hand side are
  // not finite, else the one whose diagonal exceeds the sum of its neighbour coefficients by the
  // least (with face depths that are all positive every diagonal is above that sum). The
  // iterate itself, which may have run away everywhere, names no cell.
  i32 at = 0;
  f32 least = 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 margin =
        CCC(l) - (std::fabs(CCS(l)) + std::fabs(CCW(l)) + std::fabs(CCE(l)) + std::fabs(CCN(l)));
    const bool bad = !std::isfinite(margin) || !std::isfinite(FPTMP(l));
    if (bad || at == 0 || margin < least) {
      least = margin;
      at = l;
      if (bad) break;
    }
  }
  std::string text = message;
  if (at >= 2)
    text += "\n  AT CELL I,J = " + std::to_string(IL(at)) + " " + std::to_string(JL(at)) +
            " (L = " + std::to_string(at) +
            ") ITS EQUATION IS THE FIRST NOT A NUMBER OR THE LEAST "
            "DIAGONALLY DOMINANT. LIKELY CAUSES: A TIME STEP TOO LONG FOR THE FLOW (MORE STEPS PER "
            "REFERENCE PERIOD, CARD C7 VALUE 2) OR THE INPUT NEAR THAT CELL (ITS DEPTH AND BED "
            "ELEVATION IN DXDY.INP AGAINST ITS NEIGHBOURS', AN OPEN-BOUNDARY LEVEL OR A SOURCE "
            "THERE)" +
            (limit_reached ? std::string(", OR A TOLERANCE THE SOLVER CANNOT REACH IN ITS "
                                         "ITERATIONS (CARD C3 VALUES 2 AND 3)")
                           : std::string());
  if (at >= 2) text += drying_note(at);
  // The stop's own line is the log's last: the Courant line that a stop repeats after its
  // message is in the log already, written when it came.
  set_stop_note(nullptr);
  fatal_stop(text);
}

void CONGRAD() {
  if (SOLVERMAXIT < 1)
    fatal_stop("KOVA.INP CARD C3 VALUE 3: SOLVERMAXIT = " + std::to_string(SOLVERMAXIT) +
               " IS BELOW 1; THE EXTERNAL-MODE SOLVER NEEDS AT LEAST ONE ITERATION");
  Work& w = work();
  ScopedTimer timer(TCONGGRAD);

  // The whole solve is one parallel region. Each sum is carried through the cell blocks in
  // their order (a block relay), so that it is formed in increasing L as by one loop over the
  // cells on any number of threads; its terms are formed block by block first, in loops that
  // vectorize. Every thread gets every sum and takes the same branch; thread 0 alone writes
  // what the region hands out, read after it.
  enum class Outcome { Done, Zero, Breakdown, NotFinite };
  Outcome outcome = Outcome::Done;
  f32 pi_out = 0.0f;
  struct Squares {
    f32 rsq = 0.0f;     // squared residual
    f32 rhonew = 0.0f;  // residual times preconditioned residual
  };
  // The passes over a block (the team's, which the relay adds) and over a run with its sum
  // (one thread's); see residual_pass.
  auto residual = [&w](auto sum_c, const CellBlock& b, f32 sum) {
    return residual_pass<decltype(sum_c)::value>(
        b.first, b.last, &CCC(1), &CCS(1), &CCN(1), &CCW(1), &CCE(1), &LJMINUS(1), &LJPLUS(1),
        &FPTMP(1), &P(1), &CGWORK(1), &w.CGRES(1), &w.CGDIR(1), sum);
  };
  auto product = [&w](auto sum_c, const CellBlock& b, f32 sum) {
    return product_pass<decltype(sum_c)::value>(b.first, b.last, &CCC(1), &CCS(1), &CCN(1), &CCW(1),
                                                &CCE(1), &LJMINUS(1), &LJPLUS(1), &w.CGDIR(1),
                                                &CGPROD(1), sum);
  };
  auto residual_dot = [&w](const CellBlock& b, f32 sum) {
    for (i32 l = b.first; l <= b.last; ++l) sum += w.CGRES(l) * w.CGDIR(l);
    return sum;
  };
  auto product_dot = [&w](const CellBlock& b, f32 sum) {
    for (i32 l = b.first; l <= b.last; ++l) sum += CGPROD(l) * w.CGDIR(l);
    return sum;
  };
  auto squares = [&w](const CellBlock& b, Squares s) {
    for (i32 l = b.first; l <= b.last; ++l) {
      s.rsq += w.CGRES(l) * w.CGRES(l);
      s.rhonew += w.CGPRE(l) * w.CGRES(l);
    }
    return s;
  };
  BlockRelay<f32> relay;
  BlockRelay<Squares> relay_squares;
  const f32 rsq_before = RSQ;  // what a breakdown in the first iteration leaves
  parallel_region_if(LA - 1 >= kSolverTeamCells && !g_team_barrier.machine_busy(), [&] {
    const bool writer = team_thread() == 0;
    auto finish = [&](Outcome o, f32 pi, i32 iterations, f32 rsq) {
      if (!writer) return;
      outcome = o;
      pi_out = pi;
      SOLVERITER = iterations;
      RSQ = rsq;
    };
    if (LA < 2) {
      if (writer) outcome = Outcome::Zero;
      return;
    }
    f32 rho = relay.run(
        NDOMAIN, DOMAINSIZE, LA, 0.0f,
        [&](const CellBlock& b) { residual(std::false_type{}, b, 0.0f); }, residual_dot,
        [&](const CellBlock& b, f32 sum) { return residual(std::true_type{}, b, sum); });
    if (rho == 0.0f) {
      if (writer) outcome = Outcome::Zero;
      return;
    }
    i32 iterations = 1;
    f32 rsq = rsq_before;
    for (;;) {
      const f32 pi = relay.run(
          NDOMAIN, DOMAINSIZE, LA, 0.0f,
          [&](const CellBlock& b) { product(std::false_type{}, b, 0.0f); }, product_dot,
          [&](const CellBlock& b, f32 sum) { return product(std::true_type{}, b, sum); });
      // A matrix that is not positive definite (or a NaN) would let the iteration wander.
      if (!(pi > 0.0f) || !std::isfinite(pi)) {
        finish(Outcome::Breakdown, pi, iterations, rsq);
        return;
      }
      const f32 a = rho / pi;
      auto step = [&w, a](auto sum_c, const CellBlock& b, Squares sq) {
        step_pass<decltype(sum_c)::value>(b.first, b.last, a, &w.CGDIR(1), &CGPROD(1), &CGWORK(1),
                                          &P(1), &w.CGRES(1), &w.CGPRE(1), sq.rsq, sq.rhonew);
        return sq;
      };
      const Squares s = relay_squares.run(
          NDOMAIN, DOMAINSIZE, LA, Squares{},
          [&](const CellBlock& b) { step(std::false_type{}, b, Squares{}); }, squares,
          [&](const CellBlock& b, Squares sq) { return step(std::true_type{}, b, sq); });
      // Converged only when the test holds: a NaN measure is a failure, not a success.
      if (s.rsq <= RSQ_TOL) {
        finish(Outcome::Done, pi, iterations, s.rsq);
        return;
      }
      if (!std::isfinite(s.rsq)) {
        finish(Outcome::NotFinite, pi, iterations, s.rsq);
        return;
      }
      rsq = s.rsq;
      const f32 c = s.rhonew / rho;
      rho = s.rhonew;
      iterations += 1;
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&w, c](const CellBlock& b) {
#pragma omp simd
        for (i32 l = b.first; l <= b.last; ++l) w.CGDIR(l) = c * w.CGDIR(l) + w.CGPRE(l);
      });
      if (iterations > SOLVERMAXIT) {
        finish(Outcome::Done, pi, iterations, rsq);
        return;
      }
    }
  });
  switch (outcome) {
    case Outcome::Zero:
      timer.cancel();
      return;
    case Outcome::Breakdown:
      fail("  CONJUGATE-GRADIENT BREAKDOWN IN EXTERNAL SOLUTION: SEARCH-DIRECTION PRODUCT = " +
           std::to_string(pi_out) + " AT ITERATION " + std::to_string(SOLVERITER));
    case Outcome::NotFinite:
      fail("  NON-FINITE RESIDUAL IN EXTERNAL SOLUTION AT ITERATION " + std::to_string(SOLVERITER));
    case Outcome::Done:
      break;
  }
  if (!(RSQ <= RSQ_TOL)) fail("  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION", true);
}

}  // namespace kova
