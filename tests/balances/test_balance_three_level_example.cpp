// The three sets of the three-time-level balance in whole runs of the sediment channel (30 s
// steps, a correction pass every 8 steps and a sediment step before each, the bed surface and
// the depth following the bed): salt comes in with the tide through the open west end, and
// every interval of BAL.OUT, BALE.OUT and BALO.OUT closes its salt to 1e-5 of the salt held,
// with the upwind and with the central scheme (the leapfrog transport moves salt across the
// boundary from the level before the step's, which the step then shifts away); the three sets
// start from the energy of one state; closed, with a bank eroding into it, the channel's water
// takes what the bed gives up, and the three sets book that volume alike; and a run restarted
// halfway numbers its intervals and starts its even and odd sets as the continuous run does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "balances/balance_files.hpp"
#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::rows_under;

const char* const kSets[3] = {"BAL.OUT", "BALE.OUT", "BALO.OUT"};

// The channel on the three-level loop with the balance and the budgets on, `steps` steps of
// 30 s in intervals of `navgint`, the time unit an hour from `start` hours.
void three_level(ExampleProject& p, int steps, int navgint, int start = 0) {
  ASSERT_TRUE(p.change("        0     0     0           1          0",
                       "        0     0     0           0          0"));
  ASSERT_TRUE(p.change("       0      0     0 0   0   0      0   -1   0 0    0",
                       "       0      0     0 0   0   0      0   -1   1 0    0"));
  ASSERT_TRUE(p.change(
      "      1   2880      0    0  0    0  0  0    1       1       0",
      "      1 " + std::to_string(steps) + " 0 0 0 8 0 0 " + std::to_string(navgint) + " 1 0"));
  ASSERT_TRUE(p.change("   86400.   0.  86400. 0.", "   3600. " + std::to_string(start) + ". " +
                                                        std::to_string(30 * steps) + ". 0."));
  ASSERT_TRUE(p.change("       1    1    1     0     0     0      0      0      0      0      0",
                       "       1    1    1     0     0     0      0      0      0      0      1"));
}

std::string output(const ExampleProject& p, const std::string& name) {
  return testing::read_file(p.dir() / ("#output/" + name));
}

// The value of the energy line " <label> =  " of every interval of a report.
std::vector<double> energy_lines(const std::string& text, const std::string& label) {
  std::vector<double> v;
  for (const std::string& l : testing::split_lines(text))
    if (l.starts_with(" " + label + " =  "))
      v.push_back(testing::report_number(l.substr(label.size() + 4)));
  return v;
}

// The step each interval of a report ends at.
std::vector<int> interval_ends(const std::string& text) {
  std::vector<int> v;
  const std::string at = "ENDING AT TIME STEP";
  for (const std::string& l : testing::split_lines(text))
    if (const std::size_t p = l.find(at); p != std::string::npos)
      v.push_back(std::stoi(l.substr(p + at.size())));
  return v;
}

class BalanceThreeLevelSalt : public ::testing::TestWithParam<int> {};

TEST_P(BalanceThreeLevelSalt, EverySetClosesItsSaltAndStartsFromOneEnergy) {
  const int scheme = GetParam();
  SCOPED_TRACE("advection scheme " + std::to_string(scheme));
  ExampleProject p("sediment-channel");
  three_level(p, 720, 240);
  // Card C6, the salinity row.
  ASSERT_TRUE(
      p.change("      1   0   0    1   1  0  0  0      0      0",
               "      1   0   " + std::to_string(scheme) + "    1   1  0  0  0      0      0"));
  const testing::ExampleRun r = p.run(1);
  testing::expect_ran(r);
  for (const char* f : kSets) {
    SCOPED_TRACE(f);
    const std::string text = output(p, f);
    const auto end = rows_under(text, " FINAL VOLUME");
    const auto err = rows_under(text, " VOLUME ERR");
    const auto out = rows_under(text, " VOLUME OUT");
    ASSERT_EQ(end.size(), 3u);
    ASSERT_EQ(err.size(), end.size());
    for (std::size_t k = 0; k < end.size(); ++k) {
      EXPECT_GT(-out[k][1], 1e5) << "interval " << k + 1 << ": salt came in";
      EXPECT_LE(std::fabs(err[k][1]), 1e-5 * end[k][1]) << "interval " << k + 1;
    }
  }
  // The three sets start from the one state of the cold start: the odd set from the level
  // before step 1, the even set from the level before step 2, which step 1 keeps.
  const std::string main = output(p, "BAL.OUT");
  for (const char* part : {"PPEBEG", "BBEBEG"}) {
    const double m = energy_lines(main, part).at(0);
    EXPECT_NE(m, 0.0) << part;
    for (const auto& [f, sfx] : {std::pair{"BALE.OUT", "E"}, std::pair{"BALO.OUT", "O"}})
      EXPECT_NEAR(energy_lines(output(p, f), std::string(part) + sfx).at(0), m, 1e-6 * std::fabs(m))
          << f << " " << part;
  }
  const double m = rows_under(main, " INITIAL VOLUME").at(0).at(3);
  for (const char* f : {"BALE.OUT", "BALO.OUT"})
    EXPECT_NEAR(rows_under(output(p, f), " INITIAL VOLUME").at(0).at(3), m, 1e-6 * std::fabs(m))
        << f << " INITIAL ENER";
}

// The upwind scheme (0) and the central one (1) of the leapfrog transport.
INSTANTIATE_TEST_SUITE_P(Schemes, BalanceThreeLevelSalt, ::testing::Values(0, 1));

// Closed at its west end, without the river and with the bank eroding 20 kg/s, half of it onto
// the channel bed: the bed loses volume and the water gains it, in the sediment steps of the
// odd steps before the correction steps. Each set books all of it (about 14 m3 an interval)
// and closes; the main set booked half, the odd set none.
TEST(BalanceThreeLevelExample, TheThreeSetsBookTheBedChangeAlike) {
  ExampleProject p("sediment-channel");
  three_level(p, 480, 240);
  const std::vector<std::pair<std::string, std::string>> closed = {
      {"       0    2    0    0     0    0     1      0.",
       "       0    0    0    0     0    0     0      0."},
      {"C19 I J SW NS NA NB T\n    2 2  0  0  1\n    2 3  0  0  1\n", "C19 I J SW NS NA NB T\n"},
      {"      1.2E-6    0     2     0     0", "      1.2E-6    0     0     0     0"},
      {"        1      0     0     0      0    0      0        0",
       "        0      0     0     0      0    0      0        0"},
      {"QFAC\n    17   2    1.0     0     0    0     0    0    0    0    0    0    0   1.0\n",
       "QFAC\n"},
      {"C25  SAL   TEM   DYE    SFL   TOX\n     0.0  12.0  100.0   0.0   5.0\n",
       "C25  SAL   TEM   DYE    SFL   TOX\n"},
      {"C26  SED  SND\n     0.0  0.0\n", "C26  SED  SND\n"},
      {"SED  SND\n     2   2   10    0    0    0    0    0    0    0\n"
       "     2   3   10    0    0    0    0    0    0    0\n",
       "SED  SND\n"},
      {"C53  SAL   TEM   DYE   SFL   TOX\n    30.0  18.0   0.0   0.0   0.0\n"
       "    30.0  18.0   0.0   0.0   0.0\n",
       "C53  SAL   TEM   DYE   SFL   TOX\n"},
      {"C54  SED  SND\n     0.0  0.0\n     0.0  0.0\n", "C54  SED  SND\n"},
      {"C55  SAL   TEM   DYE   SFL   TOX\n    30.0  18.0   0.0   0.0   0.0\n"
       "    30.0  18.0   0.0   0.0   0.0\n",
       "C55  SAL   TEM   DYE   SFL   TOX\n"},
      {"C56  SED  SND\n     0.0  0.0\n     0.0  0.0\n", "C56  SED  SND\n"}};
  for (const auto& [from, to] : closed) ASSERT_TRUE(p.change(from, to)) << from;
  std::string bank = testing::read_file(p.dir() / "BESER.INP");
  for (int n = 0; n < 2; ++n) {
    const std::size_t at = bank.find(" 200. 0.5");
    ASSERT_NE(at, std::string::npos);
    bank.replace(at, 9, " 20000. 0.5");
  }
  p.file("BESER.INP", bank);
  const testing::ExampleRun r = p.run(1);
  testing::expect_ran(r);
  std::vector<std::vector<double>> out;
  for (const char* f : kSets) {
    SCOPED_TRACE(f);
    const std::string text = output(p, f);
    std::vector<double> v;
    const auto err = rows_under(text, " VOLUME ERR");
    for (const auto& row : rows_under(text, " VOLUME OUT")) v.push_back(row.at(0));
    ASSERT_EQ(v.size(), 2u);
    ASSERT_EQ(err.size(), v.size());
    for (std::size_t k = 0; k < v.size(); ++k) {
      EXPECT_LT(v[k], -10.0) << "interval " << k + 1 << ": the water gains the bed's volume";
      EXPECT_LE(std::fabs(err[k].at(0)), 0.5) << "interval " << k + 1;
    }
    out.push_back(v);
  }
  for (std::size_t k = 0; k < out[0].size(); ++k)
    for (int s : {1, 2})
      EXPECT_NEAR(out[s][k], out[0][k], 0.5) << kSets[s] << " interval " << k + 1;
}

// The channel with cells 30 times as large (card C11 value 3), as deep and 100 times as deep
// (values 9 and 13), over a day in intervals of one step: the tide brings salt in through the
// open west end while the bed and the depth follow each other (card C37 value 3 = 1). Every
// row of the salt budget BUDGET3.OUT closes to 1e-5 of what its cells hold, the step of each
// sediment step too (which puts a level of its own in place of the previous one), and so does
// the water budget BUDGET2.OUT; the main set of the balance, BAL.OUT, which books the same
// cells over the same steps, reports the same salt.
TEST(BalanceThreeLevelExample, TheSaltBudgetOfAnOpenChannelClosesEveryRowAndAgreesWithTheBalance) {
  for (const char* depth : {"1.", "100."}) {
    SCOPED_TRACE(std::string("depths x ") + depth);
    ExampleProject p("sediment-channel");
    three_level(p, 2880, 1);
    ASSERT_TRUE(p.change("   100. 50. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1.",
                         std::string("   100. 50. 30. 0      0.      1.     0.1  0.   ") + depth +
                             "     0.05 0.1  0.   " + depth));
    const testing::ExampleRun r = p.run(1);
    testing::expect_ran(r);
    for (const char* f : {"BUDGET3.OUT", "BUDGET2.OUT"}) {
      SCOPED_TRACE(f);
      // N BEG IN OUT BMO END ERR: a row a step.
      const auto rows = testing::budget_rows(output(p, f));
      ASSERT_EQ(rows.size(), 2880u);
      int bad = 0;
      for (const auto& row : rows)
        if (!(std::fabs(row.at(6)) <= 1e-5 * std::fabs(row.at(5))) && ++bad <= 5)
          ADD_FAILURE() << "step " << row[0] << ": error " << row[6] << " of " << row[5];
      EXPECT_EQ(bad, 0);
    }
    const std::string bal = output(p, "BAL.OUT");
    const std::vector<int> steps = interval_ends(bal);
    const auto begin = rows_under(bal, " INITIAL VOLUME"), out = rows_under(bal, " VOLUME OUT"),
               end = rows_under(bal, " FINAL VOLUME");
    std::map<int, std::size_t> at;
    for (std::size_t k = 0; k < steps.size(); ++k) at[steps[k]] = k;
    ASSERT_EQ(begin.size(), steps.size());
    ASSERT_EQ(end.size(), steps.size());
    int compared = 0;
    for (const auto& row : testing::budget_rows(output(p, "BUDGET3.OUT"))) {
      const auto it = at.find(static_cast<int>(row.at(0)));
      ASSERT_NE(it, at.end()) << "step " << row[0];
      const std::size_t k = it->second;
      // The two files print the same single-precision sums, each in its own format.
      const double slack = 2e-7 * std::fabs(row[5]) + 1e-3;
      EXPECT_NEAR(begin[k][1], row[1], slack) << "step " << row[0];
      EXPECT_NEAR(out[k][1], row[3], slack) << "step " << row[0];
      EXPECT_NEAR(end[k][1], row[5], slack) << "step " << row[0];
      ++compared;
    }
    EXPECT_EQ(compared, 2880);
  }
}

// The open basin (a tide held in its three west cells, elevation boundaries without any
// concentration boundary, a river into its east end and a spillway out of its middle) on the
// three-level loop with the budgets on (which a transported sediment class switches on: the
// cohesive class of the sediment channel), a row a step over a day, with wetting and drying as
// shipped and without: the water budget BUDGET2.OUT books what crosses the faces of the
// elevation boundary cells, and every row closes to 1e-5 of the water its cells hold.
TEST(BalanceThreeLevelExample, TheWaterBudgetOfABasinWithElevationBoundariesClosesEveryRow) {
  for (const char* wetdry : {"1", "0"}) {
    SCOPED_TRACE(std::string("wetting and drying ") + wetdry);
    ExampleProject p("open-basin");
    ASSERT_TRUE(p.change("        0     0     0           1          0",
                         "        0     0     0           0          0"));
    ASSERT_TRUE(p.change(
        "     0    0    0    0      1  0  0   0    0    0   0     0",
        std::string("     0    0    0    0      ") + wetdry + "  0  0   0    0    0   0     0"));
    ASSERT_TRUE(p.change("      1   2880      0    0  0    0  0  0    1       1       0",
                         "      1   2880      0    0  0    8  0  0    1       1       0"));
    ASSERT_TRUE(
        p.change("       0    0    0     0     0     0      0      0      0      0      0",
                 "       0    1    0     0     0     0      0      0      0      0      1"));
    const std::string c39 =
        "C39  SEDO   SEDBO   SDEN     SSG   WSEDO   SEDN  V7   TAUD   IOPT  IDEP\n";
    const std::string c40 = "C40  IERO  IPROP  ERATE   TAUE    TAUM    EEXP  TAUREF  PAR8\n";
    ASSERT_TRUE(p.change(c39, c39 + "     10.0  26500.0  3.773585E-7  2.65  1.0E-5  0.0   0.0  "
                                    "1.0E-4   0     0\n"));
    ASSERT_TRUE(
        p.change(c40, c40 + "      4     0    0.001  2.0E-5  4.0E-4   1.0   1.0E-4  0.0\n"));
    // Card C6, the cohesive row (group 6) transported.
    const std::string off = "      0   0   0    0   0  0  0  0      0      0\n";
    ASSERT_TRUE(p.change("C6 TRAN OPT ADV CORR LIM C6 C7 C8 RSTOVR RSTOUT\n" + off + off + off +
                             off + off + off + off,
                         "C6 TRAN OPT ADV CORR LIM C6 C7 C8 RSTOVR RSTOUT\n" + off + off + off +
                             off + off + off +
                             "      1   0   0    0   0  0  0  0      0      0\n"));
    const testing::ExampleRun r = p.run(1);
    testing::expect_ran(r);
    // N BEG IN OUT BMO END ERR: a row a step.
    const auto rows = testing::budget_rows(output(p, "BUDGET2.OUT"));
    ASSERT_EQ(rows.size(), 2880u);
    int bad = 0;
    double tide = 0.0;
    for (const auto& row : rows) {
      tide = std::max(tide, std::fabs(row.at(3)));
      if (!(std::fabs(row.at(6)) <= 1e-5 * std::fabs(row.at(5))) && ++bad <= 5)
        ADD_FAILURE() << "step " << row[0] << ": error " << row[6] << " of " << row[5];
    }
    EXPECT_EQ(bad, 0);
    // The tide moves water through the boundary faces in most steps.
    EXPECT_GT(tide, 10.0);
  }
}

// Card C6 with column 10 (groups into the restart) and column 9 (groups read from it) set.
void restart_groups(ExampleProject& p, bool read) {
  std::string inp = testing::read_file(p.dir() / "KOVA.INP");
  std::vector<std::string> lines = testing::split_lines(inp);
  std::string text;
  for (std::size_t k = 0, rows = 0; k < lines.size(); ++k) {
    std::string l = lines[k];
    if (rows > 0 && rows <= 9) {
      l.back() = '1';
      if (read) l[l.size() - 8] = '1';
      ++rows;
    }
    if (l.starts_with("C6 TRAN")) rows = 1;
    text += l + "\n";
  }
  p.file("KOVA.INP", text);
}

// 480 steps, and the same run restarted from the snapshot at the end of its step 240.
TEST(BalanceThreeLevelExample, ARestartedRunNumbersAndStartsItsIntervalsAsTheContinuousRun) {
  ExampleProject whole("sediment-channel"), first("sediment-channel"), rest("sediment-channel");
  three_level(whole, 480, 120);
  three_level(first, 240, 120);
  three_level(rest, 240, 120, 2);
  restart_groups(first, false);
  restart_groups(rest, true);
  ASSERT_TRUE(first.change("       0      0     0 0   0   0      0   -1   1 0    0",
                           "       0     -1     0 0   0   0      0   -1   1 0    0"));
  ASSERT_TRUE(rest.change("       0      0     0 0   0   0      0   -1   1 0    0",
                          "       1      0     0 0   0   0      0   -1   1 0    0"));
  for (const ExampleProject* p : {&whole, &first}) testing::expect_ran(p->run(1));
  EXPECT_EQ(std::stoi(output(first, "RESTART.OUT")), 240) << "the snapshot's step count";
  rest.file("RESTART.INP", output(first, "RESTART.OUT"));
  rest.file("wvelrst.inp", output(first, "WVELRST.OUT"));
  rest.file("TEMP.RST", output(first, "TEMP.RST"));
  testing::expect_ran(rest.run(1));
  for (const char* f : kSets) {
    SCOPED_TRACE(f);
    const std::vector<int> all = interval_ends(output(whole, f));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(interval_ends(output(rest, f)), std::vector<int>(all.begin() + 2, all.end()));
  }
  const auto periods = [](const std::string& text) {
    std::vector<int> n;
    for (const auto& row : testing::budget_rows(text)) n.push_back(static_cast<int>(row.at(0)));
    return n;
  };
  EXPECT_EQ(periods(output(rest, "BUDGET3.OUT")), std::vector<int>({360, 480}));
  EXPECT_EQ(periods(output(whole, "BUDGET3.OUT")), std::vector<int>({120, 240, 360, 480}));
  // The even and odd sets of the restarted run start from the buoyancy of the snapshot's levels,
  // as the continuous run's third intervals do from the levels it kept.
  for (const auto& [f, label] :
       {std::pair{"BALE.OUT", "BBEBEGE"}, std::pair{"BALO.OUT", "BBEBEGO"}}) {
    const double want = energy_lines(output(whole, f), label).at(2);
    ASSERT_NE(want, 0.0);
    EXPECT_NEAR(energy_lines(output(rest, f), label).at(0), want, 1e-5 * std::fabs(want)) << f;
  }
}

}  // namespace
}  // namespace kova
