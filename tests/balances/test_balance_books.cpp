// The balance and budget files book every step and close over long rows as over short ones, in
// whole runs of the sediment channel (30 s steps, a tide through the open west end, a river, a
// moving bed of two classes, a toxic in water and bed):
// - on the three-level loop with a correction pass every 8 steps, the rows of BUDGET2.OUT,
//   BUDGET3.OUT and BAL.OUT of periods of 1 and of 3 steps chain over a day (the steps with a
//   correction pass used to start no period, and what they changed fell into no row) and their
//   sum is the change of what the channel holds;
// - over two days in daily rows, with the dye's decay off, the salt, the water with the bed's
//   motion, the toxic in water and bed and the dye close within 1e-6 of what the channel holds
//   on both loops (the single-precision sums of a day's steps left 3.9e-6 of the salt, 8.2e-6 in
//   the budget, 3.6e-6 of the toxic, and the water's row left out the bed's motion), the rows
//   end on the day and the two steps the two-level loop runs past its last day make a last row;
//   1, 4 and 8 threads write the same files.
// And one stage, repeated as over a day: a sum far larger than each step's term keeps every
// term.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "balances/balance_files.hpp"
#include "balances/balance_fixture.hpp"
#include "hydro/example_run.hpp"
#include "transport/season_harness.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::rows_under;

std::string output(const ExampleProject& p, const std::string& name) {
  return testing::read_file(p.dir() / ("#output/" + name));
}

// The semidiurnal tide of the example's elevation series, 0.3 m over 12.42 h, hourly over
// `hours` hours.
std::string tide(int hours) {
  std::string t = "C THE EXAMPLE'S TIDE, EXTENDED\n";
  for (int n = 0; n < 9; ++n) t += "C\n";
  t += "  0  " + std::to_string(hours + 1) + "  3600.  0.  1.    0.    0.\n";
  for (int h = 0; h <= hours; ++h) {
    char line[48];
    std::snprintf(line, sizeof line, "  %6.1f  %8.4f\n", double(h),
                  0.3 * std::sin(2.0 * M_PI * h / 12.42));
    t += line;
  }
  return t;
}

// The balance on (card C2 value 9), and on the three-level loop the budgets (C22 value 11).
void books_on(ExampleProject& p, bool three_level) {
  if (three_level) {
    ASSERT_TRUE(
        p.change("       1    1    1     0     0     0      0      0      0      0      0",
                 "       1    1    1     0     0     0      0      0      0      0      1"));
  }
  ASSERT_TRUE(p.change("       0      0     0 0   0   0      0   -1   0 0    0",
                       "       0      0     0 0   0   0      0   -1   1 0    0"));
}

// The channel with the balance on, `days` days of 2880 steps in intervals of `navgint` steps,
// on the three-level loop (with a correction pass every 8 steps and the budgets) or the
// two-level loop.
void channel(ExampleProject& p, bool three_level, int days, int navgint) {
  if (three_level) {
    ASSERT_TRUE(p.change("        0     0     0           1          0",
                         "        0     0     0           0          0"));
  }
  books_on(p, three_level);
  ASSERT_TRUE(p.change("      1   2880      0    0  0    0  0  0    1       1       0",
                       "      " + std::to_string(days) + "   2880      0    0  0    " +
                           (three_level ? "8" : "0") + "  0  0 " + std::to_string(navgint) +
                           "       1       0"));
  p.file("PSER.INP", tide(24 * days + 2));
}

// Each row of a budget file (N BEG IN OUT BMO END ERR) ends `every` steps after the one before,
// starts from the end of the one before, closes, and all of them together book the change of
// what the file's cells hold.
void expect_budget_rows_chain(const std::string& name, const std::string& text, int every,
                              std::size_t count) {
  SCOPED_TRACE(name);
  const auto rows = testing::budget_rows(text);
  ASSERT_EQ(rows.size(), count);
  double in = 0.0, out = 0.0;
  int bad = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto& r = rows[k];
    const double held = std::fabs(r.at(5));
    EXPECT_EQ(r[0], double((k + 1) * every)) << "row " << k + 1;
    if (k > 0 && !(std::fabs(r[1] - rows[k - 1][5]) <= 1e-7 * held) && ++bad <= 5)
      ADD_FAILURE() << "step " << r[0] << " starts from " << r[1] << ", the row before ended with "
                    << rows[k - 1][5];
    if (!(std::fabs(r[6]) <= 1e-6 * held) && ++bad <= 5)
      ADD_FAILURE() << "step " << r[0] << ": error " << r[6] << " of " << r[5];
    in += r[2];
    out += r[3];
  }
  EXPECT_EQ(bad, 0);
  const double change = rows.back()[5] - rows.front()[1];
  EXPECT_NEAR(change, in - out, 1e-6 * std::fabs(rows.back()[5]));
}

// Each interval of a balance report starts from the end of the one before (water and salt).
void expect_intervals_chain(const std::string& name, const std::string& text, std::size_t count) {
  SCOPED_TRACE(name);
  const auto beg = rows_under(text, " INITIAL VOLUME"), end = rows_under(text, " FINAL VOLUME");
  ASSERT_EQ(beg.size(), count);
  ASSERT_EQ(end.size(), count);
  int bad = 0;
  for (std::size_t k = 1; k < beg.size(); ++k)
    for (int q : {0, 1})
      if (!(std::fabs(beg[k][q] - end[k - 1][q]) <= 1e-7 * std::fabs(end[k - 1][q])) && ++bad <= 5)
        ADD_FAILURE() << "interval " << k + 1 << " value " << q << " starts from " << beg[k][q]
                      << ", the one before ended with " << end[k - 1][q];
  EXPECT_EQ(bad, 0);
}

class BalanceBooksEveryStep : public ::testing::TestWithParam<int> {};

TEST_P(BalanceBooksEveryStep, ThreeLevelRowsChainThroughTheCorrectionSteps) {
  const int every = GetParam();
  SCOPED_TRACE("rows of " + std::to_string(every) + " steps");
  ExampleProject p("sediment-channel");
  channel(p, true, 1, every);
  testing::expect_ran(p.run(1));
  const std::size_t rows = 2880 / static_cast<std::size_t>(every);
  expect_budget_rows_chain("BUDGET2.OUT", output(p, "BUDGET2.OUT"), every, rows);
  expect_budget_rows_chain("BUDGET3.OUT", output(p, "BUDGET3.OUT"), every, rows);
  expect_intervals_chain("BAL.OUT", output(p, "BAL.OUT"), rows);
}

// Rows of one step, and of three, whose starts fall on the correction steps 16, 32 ...
INSTANTIATE_TEST_SUITE_P(Periods, BalanceBooksEveryStep, ::testing::Values(1, 3));

// The error of the row two lines under each heading against what its domain holds at the end:
// the column of the error and of the end, within `bound` of the end.
void expect_close(const std::string& what, const std::vector<std::vector<double>>& err,
                  std::size_t e, const std::vector<std::vector<double>>& end, std::size_t h,
                  double bound = 1e-6) {
  ASSERT_EQ(err.size(), end.size()) << what;
  for (std::size_t k = 0; k < err.size(); ++k) {
    ASSERT_GT(err[k].size(), e) << what;
    ASSERT_GT(end[k].size(), h) << what;
    EXPECT_GT(std::fabs(end[k][h]), 0.0) << what << ", row " << k + 1;
    EXPECT_LE(std::fabs(err[k][e]), bound * std::fabs(end[k][h])) << what << ", row " << k + 1;
  }
}

class BalanceDailyRows : public ::testing::TestWithParam<bool> {};

TEST_P(BalanceDailyRows, CloseOverTwoDaysAsTheStepsDoOnEitherLoop) {
  const bool three_level = GetParam();
  SCOPED_TRACE(three_level ? "three-level loop" : "two-level loop");
  ExampleProject p("sediment-channel");
  channel(p, three_level, 2, 2880);
  // The dye without its decay, which no row books.
  ASSERT_TRUE(p.change("        1.0      20.0    0.0      0      0      1.2E-6",
                       "        1.0      20.0    0.0      0      0      0.0   "));
  testing::expect_ran(p.run(1));
  const std::vector<std::string> files =
      three_level ? std::vector<std::string>{"BAL.OUT",    "BALE.OUT",    "BALO.OUT",
                                             "BUDGET.OUT", "BUDGET2.OUT", "BUDGET3.OUT"}
                  : std::vector<std::string>{"BAL2T.OUT", "BAL2TERSTT.OUT", "BAL2TERSTW.OUT",
                                             "BAL2TERSTB.OUT", "BAL2TERVWT.OUT"};
  std::vector<std::string> one;
  for (const std::string& f : files) one.push_back(output(p, f));
  const std::string& bal = one[0];
  const auto err = rows_under(bal, " VOLUME ERR"), end = rows_under(bal, " FINAL VOLUME");
  // The summary: water (with what the bed's motion gave it), salt and dye.
  expect_close("water", err, 0, end, 0);
  expect_close("salt", err, 1, end, 1);
  expect_close("dye", err, 2, end, 2);
  if (three_level) {
    ASSERT_EQ(end.size(), 2u);
    expect_budget_rows_chain("BUDGET2.OUT", one[4], 2880, 2);
    expect_budget_rows_chain("BUDGET3.OUT", one[5], 2880, 2);
    // The sediment of water column and bed against what left through the open end: the leapfrog
    // step after each sediment step carried out the level from before it, with the settling of
    // eight steps not yet taken out, and the booked outflow erred by 1.7e-3 until the
    // correction pass that replaces that level was booked for the sediment too.
    const auto sed = testing::budget_rows(one[3]);
    ASSERT_EQ(sed.size(), 2u);
    for (const auto& r : sed) {
      ASSERT_GE(r.size(), 9u);
      EXPECT_GT(r[4], 1e6) << "the tide carries sediment out";
      EXPECT_LE(std::fabs(r[8]), 1e-6 * r[4]) << "step " << r[0] << ": SEDERR against SEDOUT";
    }
  } else {
    // A row a day and one of the two steps the loop runs past the second day.
    ASSERT_EQ(end.size(), 3u);
    std::vector<std::string> heads;
    for (const std::string& l : testing::split_lines(bal))
      if (l.starts_with(" VOLUME, MASS, AND ENERGY BALANCE OVER")) heads.push_back(l.substr(38));
    EXPECT_EQ(heads,
              std::vector<std::string>({"        2880 TIME STEPS ENDING AT TIME   0.1000E+01",
                                        "        2880 TIME STEPS ENDING AT TIME   0.2000E+01",
                                        "           2 TIME STEPS ENDING AT TIME   0.2001E+01"}));
    expect_intervals_chain("BAL2T.OUT", bal, 3);
    // Water and bed together: VOLBEG2T VOLOUT VOLBMO2T VOLEND2T VOLERR2T ...
    const auto total = rows_under(bal, "       VOLBEG2T");
    expect_close("water and bed", total, 4, total, 3);
    // The toxic in water and bed: the first of the three class tables of each report.
    const auto tox = rows_under(bal, "   NT  TOXBEG2T");
    ASSERT_EQ(tox.size(), 9u);
    std::vector<std::vector<double>> both;
    for (std::size_t k = 0; k < tox.size(); k += 3) both.push_back(tox[k]);
    expect_close("toxic, water and bed", both, 5, both, 4);
  }
  for (int threads : {4, 8}) {
    testing::expect_ran(p.run(threads));
    for (std::size_t f = 0; f < files.size(); ++f)
      EXPECT_EQ(output(p, files[f]), one[f]) << files[f] << " on " << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, BalanceDailyRows, ::testing::Bool());

// The closed channel of the season runs (no open side, river, bank erosion or dye decay; salt and
// dye from their fields, a wind along it), a day in one row on either loop with the bed fixed
// and moving: nothing leaves it, so every row books only what the step changed that no flow
// carried (on the three-level loop the correction pass, the sediment step's levels and the
// bed's motion, on the two-level loop the bed's change), and closes to the rounding of the
// double sums. A day's salt row of the three-level loop erred 1.5e-7 of the salt, its dye
// 3e-7 (3.8e-6 a day later in the month with the bed moving); the two-level loop's water and
// bed together 2.2e-6 with the bed fixed, which took in what it deposited unbooked.
class BalanceClosedChannel : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(BalanceClosedChannel, EveryRowClosesToTheRoundingOfItsSums) {
  const auto [three_level, moving] = GetParam();
  SCOPED_TRACE(std::string(three_level ? "three-level" : "two-level") +
               (moving ? ", bed moving" : ", bed fixed"));
  using namespace testing::seasons;
  ExampleProject p("sediment-channel");
  make_channel(
      p, Case{"", "", moving ? Set::MovingBed : Set::Channel, three_level ? 0 : 1, 1, false}, 1);
  books_on(p, three_level);
  ASSERT_TRUE(p.change("  0  0    1       1       0", "  0  0 2880       1       0"));
  testing::expect_ran(p.run(1));
  constexpr double kRound = 1e-9;
  const std::string bal = output(p, three_level ? "BAL.OUT" : "BAL2T.OUT");
  const auto err = rows_under(bal, " VOLUME ERR"), end = rows_under(bal, " FINAL VOLUME");
  ASSERT_EQ(end.size(), three_level ? 1u : 2u);
  for (std::size_t q : {0, 1, 2}) expect_close("water, salt, dye", err, q, end, q, kRound);
  if (three_level) {
    for (const char* f : {"BALE.OUT", "BALO.OUT"}) {
      const std::string t = output(p, f);
      const auto e = rows_under(t, " VOLUME ERR"), h = rows_under(t, " FINAL VOLUME");
      ASSERT_EQ(h.size(), 1u) << f;
      for (std::size_t q : {0, 1, 2}) expect_close(f, e, q, h, q, kRound);
    }
    // N BEG IN OUT BMO END ERR; the sediment N BSEDBEG SSEDBEG SEDIN SEDOUT SEDBMO BSEDEND
    // SSEDEND SEDERR.
    for (const char* f : {"BUDGET2.OUT", "BUDGET3.OUT"}) {
      const auto rows = testing::budget_rows(output(p, f));
      ASSERT_EQ(rows.size(), 1u) << f;
      EXPECT_LE(std::fabs(rows[0][6]), kRound * rows[0][5]) << f;
    }
    const auto sed = testing::budget_rows(output(p, "BUDGET.OUT"));
    ASSERT_EQ(sed.size(), 1u);
    EXPECT_LE(std::fabs(sed[0][8]), kRound * (sed[0][6] + sed[0][7])) << "BUDGET.OUT";
  } else {
    // Water and bed together, and each class in water and bed together.
    const auto total = rows_under(bal, "       VOLBEG2T");
    expect_close("water and bed", total, 4, total, 3, kRound);
    for (const char* head : {"  NSED SEDBEG2T", "  NSND SNDBEG2T", "   NT  TOXBEG2T"}) {
      const auto c = rows_under(bal, head);
      ASSERT_EQ(c.size(), 6u) << head;
      std::vector<std::vector<double>> both;
      for (std::size_t k = 0; k < c.size(); k += 3) both.push_back(c[k]);
      expect_close(head, both, 5, both, 4, kRound);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LoopsAndBeds, BalanceClosedChannel,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

using testing::BalanceFixture;
using BalanceSums = BalanceFixture;

// A source of 0.3 m3/s at salinity 0.5 in a sum that already holds 1.7e7 psu m3 (a
// single-precision spacing of 2): 2880 steps of 10 s book 4320 psu m3 in, to the last place.
TEST_F(BalanceSums, AStepsTermFarBelowTheSumsSpacingIsKept) {
  NQSIJ = 1;
  QSIJL(1) = cell(2, 2);
  for (i32 k = 1; k <= KC; ++k) {
    QSIJBAL(k, 1) = 0.3f * LAYERFRAC(k);
    QSCONC(k, 1, 1) = 0.5f;
  }
  ISTRAN(1) = 1;
  BALACC2 = 1.7e7f;
  for (int n = 0; n < 2880; ++n) BAL2T3A();
  const double in = 2880.0 * testing::kDt * 0.3 * 0.5;
  EXPECT_NEAR(double(BALACC2) + BALACC2REM, 1.7e7 - in, 1e-6 * in);
  EXPECT_EQ(BALACC2, f32(1.7e7 - in));
}

}  // namespace
}  // namespace kova
