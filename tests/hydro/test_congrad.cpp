// The conjugate-gradient solve of the elevation system: the answer of a dense solve, the early
// return on an exact start, the tolerance as a bound, thread-count independence, and the
// failure report and stop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hydro_test.hpp"
#include "solver_fixture.hpp"

namespace kova {
namespace {

using testing::HydroTest;

class CongradTest : public HydroTest {};

TEST_F(CongradTest, FixtureIsSymmetricAndDiagonallyDominant) {
  testing::make_solver_system();
  for (i32 l = 2; l <= LA; ++l) {
    if (l + 1 <= LA) {
      EXPECT_EQ(CCE(l), CCW(l + 1)) << l;
    }
    if (LJPLUS(l) != LC) {
      EXPECT_EQ(CCN(l), CCS(LJPLUS(l))) << l;
    }
    EXPECT_GE(CCC(l), 1.0f);
    EXPECT_GT(CCC(l), -(CCW(l) + CCE(l) + CCS(l) + CCN(l)));
  }
  // Closed outer faces: no coupling to a missing neighbour.
  EXPECT_EQ(CCW(LIJ(1, 2)), 0.0f);
  EXPECT_EQ(CCE(LIJ(4, 2)), 0.0f);
  EXPECT_EQ(CCS(LIJ(3, 1)), 0.0f);
  EXPECT_EQ(CCN(LIJ(3, 3)), 0.0f);
}

TEST_F(CongradTest, MatchesDenseSolve) {
  testing::make_solver_system();
  const std::vector<double> x = testing::dense_solve();
  RSQ_TOL = 1e-12f;
  CONGRAD();
  double big = 0.0;
  for (double v : x) big = std::max(big, std::fabs(v));
  for (i32 l = 2; l <= LA; ++l) EXPECT_NEAR(P(l), x[l - 2], 2e-6 * big) << l;
  EXPECT_GE(SOLVERITER, 1);
  EXPECT_LE(RSQ, RSQ_TOL);
  EXPECT_GE(TCONGGRAD, 0.0);
}

TEST_F(CongradTest, ExactStartReturnsAtOnce) {
  testing::make_solver_system();
  for (i32 l = 2; l <= LA; ++l) FPTMP(l) = 0.0f;
  SOLVERITER = 77;
  RSQ = 0.5f;
  TCONGGRAD = 3.0;
  CONGRAD();
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(P(l), 0.0f);
  EXPECT_EQ(SOLVERITER, 77);
  EXPECT_EQ(RSQ, 0.5f);
  EXPECT_EQ(TCONGGRAD, 3.0);
}

TEST_F(CongradTest, ResidualEqualToToleranceConverges) {
  testing::make_solver_system();
  RSQ_TOL = 1e-10f;
  CONGRAD();
  const i32 iters = SOLVERITER;
  const f32 reached = RSQ;
  ASSERT_GT(iters, 1);
  std::vector<f32> first(LCDIM + 1);
  for (i32 l = 2; l <= LA; ++l) first[l] = P(l);

  // Again from the same start, with the tolerance set to the measure the solve stopped at and
  // no iteration to spare: equality counts as converged.
  for (i32 l = 2; l <= LA; ++l) P(l) = 0.0f;
  RSQ_TOL = reached;
  SOLVERMAXIT = iters;
  CONGRAD();
  EXPECT_EQ(SOLVERITER, iters);
  EXPECT_EQ(RSQ, reached);
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(P(l), first[l]);
}

TEST_F(CongradTest, OneTwoAndFourThreadsAgreeToTheBit) {
  std::vector<f32> ref;
  i32 ref_iter = 0;
  f32 ref_rsq = 0.0f;
  for (int threads : {1, 2, 4}) {
    testing::make_solver_system(threads);
    RSQ_TOL = 1e-12f;
    CONGRAD();
    std::vector<f32> p(P.begin(), P.end());
    if (ref.empty()) {
      ref = p;
      ref_iter = SOLVERITER;
      ref_rsq = RSQ;
      continue;
    }
    EXPECT_EQ(p, ref) << threads << " threads";
    EXPECT_EQ(SOLVERITER, ref_iter);
    EXPECT_EQ(RSQ, ref_rsq);
  }
  testing::set_threads(1);
}

// On a grid this large the team solves in its own passes, each sum carried through the
// blocks; one thread forms each sum's terms and adds them in one loop. Both must give the
// same bits.
TEST_F(CongradTest, TeamAndOneThreadSolvesOfALargeGridAgreeToTheBit) {
  std::vector<f32> ref;
  i32 ref_iter = 0;
  f32 ref_rsq = 0.0f;
  for (int threads : {1, 4}) {
    testing::make_solver_system(threads, 1, 100, 90);
    ASSERT_GE(LA - 1, 8192);
    RSQ_TOL = 1e-8f;
    SOLVERMAXIT = 2000;
    g_team_barrier.take_machine_as_idle();
    CONGRAD();
    std::vector<f32> p(P.begin(), P.end());
    if (ref.empty()) {
      ASSERT_GT(SOLVERITER, 20);
      ref = p;
      ref_iter = SOLVERITER;
      ref_rsq = RSQ;
      continue;
    }
    EXPECT_EQ(p, ref);
    EXPECT_EQ(SOLVERITER, ref_iter);
    EXPECT_EQ(RSQ, ref_rsq);
  }
  testing::set_threads(1);
}

TEST_F(CongradTest, NonConvergenceReportsTheSystemAndStops) {
  testing::make_solver_system();
  SOLVERMAXIT = 1;
  RSQ_TOL = 1e-30f;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CONGRAD()), ::testing::ExitedWithCode(1),
              "  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION");
  const std::string log = log_text();
  EXPECT_NE(log.find("  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION\n"), std::string::npos);
  const std::string header = "   I    J     CCS     CCW      CCC      CCE      CCN     FPTMP\n";
  const std::size_t at = log.find(header);
  ASSERT_NE(at, std::string::npos);
  std::istringstream rows(log.substr(at + header.size()));
  std::string row;
  for (i32 l = 2; l <= LA; ++l) {
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(row.size(), 90u) << row;
    EXPECT_EQ(row.substr(0, 12), fmt("(2I6)", IL(l), JL(l)).substr(0, 12));
  }
}

TEST_F(CongradTest, NotANumberNeverPassesAsConverged) {
  testing::make_solver_system();
  FPTMP(5) = std::nanf("");
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CONGRAD()), ::testing::ExitedWithCode(1), "EXTERNAL SOLUTION");
}

TEST_F(CongradTest, IterationLimitBelowOneIsRejected) {
  testing::make_solver_system();
  SOLVERMAXIT = 0;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CONGRAD()), ::testing::ExitedWithCode(1),
              "KOVA.INP CARD C3 VALUE 3: SOLVERMAXIT = 0 IS BELOW 1");
}

}  // namespace
}  // namespace kova
