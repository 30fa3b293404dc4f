// The red-black over-relaxation solve: the answer of a dense solve with and without over-
// relaxation, a zero right-hand side, and the failure report and stop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hydro_test.hpp"
#include "solver_fixture.hpp"

namespace kova {
namespace {

using testing::HydroTest;

class Relax2tTest : public HydroTest {};

TEST_F(Relax2tTest, MatchesDenseSolve) {
  for (f32 r : {0.0f, 0.6f}) {
    testing::make_solver_system();
    const std::vector<double> x = testing::dense_solve();
    RSQ_TOL = 1e-6f;
    RELAXFAC = r;
    RELAX2T();
    double big = 0.0;
    for (double v : x) big = std::max(big, std::fabs(v));
    // The dense answer counts from 0 and the cells from 2, so cell 2 is held against x[0]. The
    // margin scales with the largest value, since one relative to each cell would be too tight
    // where P is near zero.
    for (i32 l = 2; l <= LA; ++l) EXPECT_NEAR(P(l), x[l - 2], 1e-5 * big) << "r = " << r;
    EXPECT_LE(RSQ, RSQ_TOL);
    EXPECT_GE(SOLVERITER, 1);
  }
}

TEST_F(Relax2tTest, ZeroRightHandSideConvergesOnTheAbsoluteNorm) {
  testing::make_solver_system();
  // With no right-hand side the exact answer is zero, and a residual divided by its norm would be
  // 0/0.
  for (i32 l = 2; l <= LA; ++l) FPTMP(l) = 0.0f;
  RSQ_TOL = 1e-6f;
  RELAX2T();
  EXPECT_EQ(SOLVERITER, 1);
  EXPECT_EQ(RSQ, 0.0f);
}

TEST_F(Relax2tTest, NonConvergenceReportsAndStops) {
  testing::make_solver_system();
  SOLVERMAXIT = 2;
  RSQ_TOL = 1e-30f;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(RELAX2T()), ::testing::ExitedWithCode(1),
              " MAX ITERATIONS EXCEEDED IN EXTERNAL SOLUTION, RELAX2T\n RSQ = ");
  // The stop happens in the child process of the death test, so its report is checked through the
  // log.
  const std::string log = log_text();
  EXPECT_NE(log.find(" MAX ITERATIONS EXCEEDED IN EXTERNAL SOLUTION, RELAX2T\n RSQ = "),
            std::string::npos);
  EXPECT_NE(log.find(fmt("(I6)", 2).substr(0, 6)), std::string::npos);
  std::istringstream lines(log);
  std::string line;
  int rows = 0;
  // Cell records are told from the other log lines by their length of 97 characters; cells 2 to LA
  // give LA - 1.
  while (std::getline(lines, line))
    if (line.size() == 97) ++rows;
  EXPECT_EQ(rows, LA - 1);
}

}  // namespace
}  // namespace kova
