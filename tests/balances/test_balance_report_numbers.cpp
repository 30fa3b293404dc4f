// Whole runs of the coastal basin (volumes of 1e13 m3, salt of 1e14) and the sediment channel
// (a bed of 1e10 g) with the balance on, on both loops: every number of the balance and budget
// reports reads back whole when the lines are split on blanks, none is asterisks and none runs
// into its neighbour, however large the basin's totals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "balances/report_numbers.hpp"
#include "hydro/example_run.hpp"

namespace kova {
namespace {

struct Change {
  const char* from;
  const char* to;
};

struct ReportRun {
  const char* example;
  const char* loop;
  std::vector<Change> changes;
  std::vector<const char*> files;  // each must be written
};

constexpr const char* kTwoLevelFiles[] = {"BAL2T.OUT", "BAL2TERSTT.OUT", "BAL2TERSTW.OUT",
                                          "BAL2TERSTB.OUT", "BAL2TERVWT.OUT"};
constexpr const char* kThreeLevelFiles[] = {"BAL.OUT", "BALE.OUT", "BALO.OUT"};
constexpr const char* kBudgetFiles[] = {"BAL.OUT",    "BALE.OUT",    "BALO.OUT",
                                        "BUDGET.OUT", "BUDGET2.OUT", "BUDGET3.OUT"};

// The coastal basin for an hour of 150 s steps, two balance intervals of half an hour.
const Change kCoastalShort[] = {
    {"       0      0     0 0   0   0      0    0   0 0    0",
     "       0      0     0 0   0   0      0    0   1 0    0"},
    {"   86400.   0.  86400. 1.0313E-4", "   86400.   0.   3600. 1.0313E-4"},
};
// The sediment channel: two intervals of 480 steps on the two-level loop, three of 960 steps
// (eight steps to a correction pass) on the three-level loop, with its budgets.
const Change kSedimentShort[] = {
    {"       0      0     0 0   0   0      0   -1   0 0    0",
     "       0      0     0 0   0   0      0   -1   1 0    0"},
};
const Change kThreeLevel = {"        0     0     0           1          0",
                            "        0     0     0           0          0"};

std::vector<Change> with(const Change* first, std::size_t n, std::vector<Change> more) {
  std::vector<Change> all(first, first + n);
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

std::vector<ReportRun> report_runs() {
  const auto n = [](const auto& a) { return std::size(a); };
  return {
      {"coastal-basin",
       "two-level",
       with(kCoastalShort, n(kCoastalShort),
            {{"      5    288      0    0  0    0  0  0    1       1       0",
              "      1     24      0    0  0    0  0  0   12       1       0"}}),
       {std::begin(kTwoLevelFiles), std::end(kTwoLevelFiles)}},
      {"coastal-basin",
       "three-level",
       with(kCoastalShort, n(kCoastalShort),
            {kThreeLevel,
             {"      5    288      0    0  0    0  0  0    1       1       0",
              "      1     24      0    0  0    8  0  0   12       1       0"}}),
       {std::begin(kThreeLevelFiles), std::end(kThreeLevelFiles)}},
      {"sediment-channel",
       "two-level",
       with(kSedimentShort, n(kSedimentShort),
            {{"      1   2880      0    0  0    0  0  0    1       1       0",
              "      1    959      0    0  0    0  0  0  480       1       0"}}),
       {std::begin(kTwoLevelFiles), std::end(kTwoLevelFiles)}},
      {"sediment-channel",
       "three-level",
       with(kSedimentShort, n(kSedimentShort),
            {kThreeLevel,
             {"      1   2880      0    0  0    0  0  0    1       1       0",
              "      1   2880      0    0  0    8  0  0  960       1       0"},
             {"       1    1    1     0     0     0      0      0      0      0      0",
              "       1    1    1     0     0     0      0      0      0      0      1"}}),
       {std::begin(kBudgetFiles), std::end(kBudgetFiles)}},
  };
}

TEST(BalanceReportNumbers, EveryNumberOfEveryReportReadsBackOnBothLoops) {
  for (const ReportRun& c : report_runs()) {
    SCOPED_TRACE(std::string(c.example) + ", " + c.loop);
    testing::ExampleProject p(c.example);
    for (const Change& ch : c.changes) ASSERT_TRUE(p.change(ch.from, ch.to)) << ch.from;
    const testing::ExampleRun r = p.run(1);
    ASSERT_NO_FATAL_FAILURE(testing::expect_ran(r));
    for (const char* f : c.files) {
      const std::string text = testing::read_file(p.dir() / (std::string("#output/") + f));
      long numbers = 0;
      EXPECT_EQ(testing::unreadable_numbers(f, text, &numbers), "");
      EXPECT_GT(numbers, 0) << f;
    }
  }
}

}  // namespace
}  // namespace kova
