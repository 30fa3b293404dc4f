// Whole runs of the closed basin (4 x 3 cells of 100 m, 5 m deep: 6e5 m3, two layers, salt and
// dye transported, balance interval of 10 steps) in both time loops: at rest every balance
// closes to round-off; fed by one source of 1 m3/s at salinity 10 the out sums hold what the
// source brought; the report steps, the file life cycle, the thread count and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::split_lines;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

const std::string kExample = std::string(KOVA_SOURCE_DIR) + "/examples/closed-basin";
constexpr double kDt = 900.0;  // 96 steps a day

// The closed basin with its time loop, the balance, salt and dye switched on and the interval
// of 10 steps; optionally one source of 1 m3/s at salinity 10 in cell (2, 2).
class BalanceBasin {
 public:
  BalanceBasin(int loop, bool source, int navgint = 10) {
    for (const auto& e : fs::directory_iterator(kExample))
      fs::copy_file(e.path(), dir_ / e.path().filename().string());
    change("        0     0     0          -1          0",
           "        0     0     0           " + std::to_string(loop) + "          0");
    change("       0      0     0 0   0   0      0    0   0 0    0",
           "       0      0     0 0   0   0      0    0   1 0    0");
    const std::string off = "      0   0   0    0   0  0  0  0      0      0\n";
    const std::string on = "      1   0   0    0   0  0  0  0      0      0\n";
    change(off + off + off + off, off + on + off + on);
    change("      1     96      0    0  0    0  0  0    1       1       0",
           "      1     96      0    0  0    0  0  0 " + pad(navgint) + "       1       0");
    // The three-time-level basin has no correction pass (card C7 value 6 is 0), which a
    // layered run may have only without buoyancy.
    if (loop == 0) no_buoyancy();
    if (source) {
      change("        0      0     0     0      0    0      0        0",
             "        1      0     0     0      0    0      0        0");
      change("C24  I   J  QCONST  IWIDTH  V5  NQSER  SAL  TEM  DYE  SFL  TOX  SED  SND  QFAC\n",
             "C24  I   J  QCONST  IWIDTH  V5  NQSER  SAL  TEM  DYE  SFL  TOX  SED  SND  QFAC\n"
             "     2   2    1.0     0     0    0     0    0    0    0    0    0    0   1.0\n");
      change("C25  SAL   TEM   DYE   SFL\n",
             "C25  SAL   TEM   DYE   SFL\n    10.0   0.0   0.0   0.0\n");
      change("C26  SED  SND\n", "C26  SED  SND\n     0.0\n");
    }
  }
  // Without buoyancy. (With it, the three-time-level step of 900 s would not stay stable with
  // the salty inflow driving a density current in so shallow a basin either: its internal
  // waves cross a cell in less than a leapfrog step.)
  void no_buoyancy() {
    change("        1.0      20.0    0.0      0      0       0.      0     0     0     0",
           "        0.0      20.0    0.0      0      0       0.      0     0     0     0");
  }
  static std::string pad(int v) {
    std::string s = std::to_string(v);
    return std::string(s.size() < 4 ? 4 - s.size() : 0, ' ') + s;
  }
  void change(const std::string& from, const std::string& to) {
    std::string inp = read_file(dir_ / "KOVA.INP");
    const std::size_t p = inp.find(from);
    ASSERT_NE(p, std::string::npos) << from;
    inp.replace(p, from.size(), to);
    write_file(dir_ / "KOVA.INP", inp);
  }
  RunResult run(const std::string& threads = "-NT1") const {
    RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP", threads};
    o.cwd = dir_.path();
    o.timeout = 120.0;
    return testing::run_program(o);
  }
  std::string out(const std::string& name) const { return read_file(dir_ / ("#output/" + name)); }
  bool has(const std::string& name) const { return fs::exists(dir_ / ("#output/" + name)); }
  void put(const std::string& name, const std::string& text) const {
    fs::create_directories(dir_ / std::string("#output"));
    write_file(dir_ / ("#output/" + name), text);
  }

 private:
  TempDir dir_;
};

std::vector<double> numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<double> v;
  double x;
  while (s >> x) v.push_back(x);
  return v;
}

// The tables of a balance report: for each heading of the summary, the values of the line two
// below it, one vector per report.
struct Table {
  std::vector<std::vector<double>> beg, out, end, err;
  std::vector<std::string> rerr_out;  // the error-against-OUT value lines as written
  std::vector<std::string> first;     // the first line of every report
};

Table tables(const std::string& text, const std::string& first_prefix) {
  Table t;
  const std::vector<std::string> lines = split_lines(text);
  for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
    const std::string& l = lines[k];
    if (l.starts_with(first_prefix)) t.first.push_back(l);
    if (l.starts_with(" INITIAL VOLUME")) t.beg.push_back(numbers(lines[k + 2]));
    if (l.starts_with(" VOLUME OUT")) t.out.push_back(numbers(lines[k + 2]));
    if (l.starts_with(" FINAL VOLUME")) t.end.push_back(numbers(lines[k + 2]));
    if (l.starts_with(" VOLUME ERR")) t.err.push_back(numbers(lines[k + 2]));
    if (l.starts_with(" R VOL/OUT ER")) t.rerr_out.push_back(lines[k + 2]);
  }
  return t;
}

std::vector<long> steps_of(const std::vector<std::string>& firsts) {
  std::vector<long> n;
  for (const std::string& l : firsts) n.push_back(std::stol(l.substr(l.rfind(' ') + 1)));
  return n;
}

// The report times of BAL2T.OUT in steps: the time is printed in days, E12.4.
std::vector<long> steps_2t(const std::vector<std::string>& firsts) {
  std::vector<long> n;
  for (const std::string& l : firsts)
    n.push_back(std::lround(std::stod(l.substr(l.rfind(' ') + 1)) * 86400.0 / kDt));
  return n;
}

TEST(BalanceRuns, ClosedLakeAtRestConservesEverythingInTheTwoLevelLoop) {
  const BalanceBasin b(1, false);
  const RunResult r = b.run();
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const Table t = tables(b.out("BAL2T.OUT"), " VOLUME, MASS, AND ENERGY BALANCE OVER");
  // Intervals of 10 steps from the first, and the 8 steps after the last of them, to the
  // loop's last step, in a last one.
  EXPECT_EQ(steps_2t(t.first), (std::vector<long>{10, 20, 30, 40, 50, 60, 70, 80, 90, 98}));
  ASSERT_EQ(t.err.size(), 10u);
  for (std::size_t k = 0; k < t.err.size(); ++k) {
    EXPECT_NEAR(t.end[k][0], 6.0e5, 1e-6 * 6e5);
    for (int q = 0; q < 3; ++q) {
      EXPECT_LE(std::fabs(t.err[k][q]), 1e-6 * std::max(1.0, t.end[k][q])) << k << " " << q;
      EXPECT_EQ(t.out[k][q], 0.0);
    }
    // Nothing went out: the relative errors against it take the guard value.
    EXPECT_EQ(numbers(t.rerr_out[k])[0], -9999.0);
    EXPECT_NE(t.rerr_out[k].find("-9999.000000"), std::string::npos);
  }
  // The four companions: one line per report.
  for (const char* f : {"BAL2TERSTT.OUT", "BAL2TERSTW.OUT", "BAL2TERSTB.OUT", "BAL2TERVWT.OUT"})
    EXPECT_EQ(split_lines(b.out(f)).size(), 10u) << f;
  EXPECT_FALSE(b.has("BUDGET.OUT"));
}

// The open channel of examples/open-channel carrying salt (10) and dye (5) in at its west end
// and out at its east end, both concentration boundaries, the balance over intervals of 300
// steps: once the front reaches the east end, the salt and dye leaving there are booked at the
// level the transport moved them from, so every interval closes to the round-off of the 4-byte
// sums (at the level after transport the step's change of the interior cell counted as
// crossing the face: 158,500 of 5.6e7 psu m3 in the interval the front arrived).
TEST(BalanceRuns, SaltAndDyeLeavingThroughTheEastSideCloseEveryInterval) {
  testing::ExampleProject p("open-channel");
  ASSERT_TRUE(p.change("       0      0     0 0   0   0      0    0   0 0    0",
                       "       0      0     0 0   0   0      0    0   1 0    0"));
  const std::string off = "      0   0   0    0   0  0  0  0      0      0\n";
  const std::string on = "      1   0   0    0   0  0  0  0      0      0\n";
  ASSERT_TRUE(p.change("RSTOUT\n" + off + off + off + off, "RSTOUT\n" + off + on + off + on));
  ASSERT_TRUE(
      p.change("        1.0      20.0    0.0      0      0       0.      0     0     0     0",
               "        0.0      20.0    0.0      0      0       0.      0     1     1     0"));
  const std::string cells = "C52  I   J  NTSR  SAL  TEM  DYE  SFL  TOX  SED  SND\n";
  ASSERT_TRUE(p.change(cells, cells + "     2   2   10    0    0    0    0    0    0    0\n"));
  const std::string east = "C57  I   J  NTSR  SAL  TEM  DYE  SFL  TOX  SED  SND\n";
  ASSERT_TRUE(p.change(east, east + "    31   2   10    0    0    0    0    0    0    0\n"));
  for (const char* card : {"C53", "C55", "C58", "C60"}) {
    const std::string head = std::string(card) + "  SAL   TEM   DYE   SFL\n";
    const bool west = card[2] == '3' || card[2] == '5';
    ASSERT_TRUE(p.change(
        head, head + (west ? "    10.0   0.0   5.0   0.0\n" : "     0.0   0.0   0.0   0.0\n")))
        << card;
  }
  ASSERT_TRUE(p.change("      1   1200      0    0  0    0  0  0    1       1       0",
                       "      1   1200      0    0  0    0  0  0  300       1       0"));
  const testing::ExampleRun one = p.run(1);
  ASSERT_NO_FATAL_FAILURE(testing::expect_ran(one));
  const std::string report = testing::read_file(p.dir() / "#output/BAL2T.OUT");
  const Table t = tables(report, " VOLUME, MASS, AND ENERGY BALANCE OVER");
  // Four intervals of 300 steps and the two steps the loop runs past them.
  ASSERT_EQ(t.err.size(), 5u);
  double salt = 0.0;
  for (const testing::ExampleStep& s : one.steps) salt = std::max(salt, s.salt);
  ASSERT_GT(salt, 1e7);
  // The transport gives a uniform field back exactly, so a cell's content follows the 4-byte
  // rounding of its new depth, a last place of the depth per cell and step: about 1.1e-5 of the
  // salt over an interval of 300 steps here, on top of the rounding of the sums.
  for (std::size_t k = 0; k < t.err.size(); ++k) {
    EXPECT_LE(std::fabs(t.err[k][1]), 3e-5 * salt) << "salt, interval " << k + 1;
    EXPECT_LE(std::fabs(t.err[k][2]), 1.5e-5 * salt) << "dye, interval " << k + 1;
  }
  const testing::ExampleRun four = p.run(4);
  ASSERT_NO_FATAL_FAILURE(testing::expect_ran(four));
  EXPECT_EQ(testing::read_file(p.dir() / "#output/BAL2T.OUT"), report);
}

TEST(BalanceRuns, ClosedLakeAtRestConservesEverythingInTheThreeLevelLoop) {
  const BalanceBasin b(0, false);
  const RunResult r = b.run();
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const Table t = tables(b.out("BAL.OUT"), " VOLUME, MASS, AND ENERGY BALANCE OVER");
  // The 6 steps after the last whole interval in a last one.
  EXPECT_EQ(steps_of(t.first), (std::vector<long>{10, 20, 30, 40, 50, 60, 70, 80, 90, 96}));
  ASSERT_EQ(t.err.size(), 10u);
  for (std::size_t k = 0; k < t.err.size(); ++k) {
    for (int q = 0; q < 3; ++q)
      EXPECT_LE(std::fabs(t.err[k][q]), 1e-6 * std::max(1.0, t.end[k][q])) << k << " " << q;
    const std::vector<double> ro = numbers(t.rerr_out[k]);
    ASSERT_EQ(ro.size(), 6u);
    EXPECT_EQ(ro[0], -9999.0);
    EXPECT_EQ(ro[4], 0.0);  // the momenta take 0 as their guard
    EXPECT_EQ(ro[5], 0.0);
  }
  // The even and odd sets close after 5 of their own steps, every 10 steps, and the last of
  // each after the 3 of its steps that are left.
  const Table e = tables(b.out("BALE.OUT"), " VOLUME, MASS, AND ENERGY BALANCE OVER");
  const Table o = tables(b.out("BALO.OUT"), " VOLUME, MASS, AND ENERGY BALANCE OVER");
  EXPECT_EQ(steps_of(e.first), (std::vector<long>{10, 20, 30, 40, 50, 60, 70, 80, 90, 96}));
  EXPECT_EQ(steps_of(o.first), (std::vector<long>{9, 19, 29, 39, 49, 59, 69, 79, 89, 95}));
  ASSERT_EQ(e.first.size(), 10u);
  EXPECT_EQ(e.first[0].substr(0, 43), " VOLUME, MASS, AND ENERGY BALANCE OVER    5");
  EXPECT_EQ(e.first[9].substr(0, 43), " VOLUME, MASS, AND ENERGY BALANCE OVER    3");
  // A table of 80 lines per report.
  EXPECT_EQ(split_lines(b.out("BAL.OUT")).size(), 10u * 80u);
  EXPECT_NE(b.out("BALE.OUT").find(" UUEBEGE =  "), std::string::npos);
  EXPECT_NE(b.out("BALO.OUT").find(" BBEENDO =  "), std::string::npos);
}

TEST(BalanceRuns, SourceBringsExactlyItsVolumeAndSaltInBothLoops) {
  const double q = 1.0, s = 10.0;
  {
    const BalanceBasin b(1, true);
    const RunResult r = b.run();
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const Table t = tables(b.out("BAL2T.OUT"), " VOLUME, MASS, AND ENERGY BALANCE OVER");
    // Nine intervals of 10 steps, each starting at the step after the report before it, and
    // the last 8 steps of the loop in a last one.
    ASSERT_EQ(t.out.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
      const double steps = k == 9 ? 8.0 : 10.0;
      EXPECT_NEAR(t.out[k][0], -steps * q * kDt, 1e-5 * steps * q * kDt) << k;
      EXPECT_NEAR(t.out[k][1], -steps * s * q * kDt, 1e-5 * steps * s * q * kDt) << k;
      EXPECT_LE(std::fabs(t.err[k][0]), 1e-3 * std::fabs(t.out[k][0])) << k;
      EXPECT_LE(std::fabs(t.err[k][1]), 1e-3 * std::fabs(t.out[k][1])) << k;
    }
  }
  {
    BalanceBasin b(0, true);
    const RunResult r = b.run();
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const Table t = tables(b.out("BAL.OUT"), " VOLUME, MASS, AND ENERGY BALANCE OVER");
    ASSERT_EQ(t.out.size(), 10u);
    for (std::size_t k = 0; k < t.out.size(); ++k) {
      const double steps = k == 9 ? 6.0 : 10.0;
      EXPECT_NEAR(t.out[k][0], -steps * q * kDt, 1e-5 * steps * q * kDt) << k;
      EXPECT_NEAR(t.out[k][1], -steps * s * q * kDt, 1e-5 * 10.0 * steps * q * kDt) << k;
      EXPECT_LE(std::fabs(t.err[k][0]), 1e-3 * std::fabs(t.out[k][0])) << k;
      EXPECT_LE(std::fabs(t.err[k][1]), 1e-3 * std::fabs(t.out[k][1])) << k;
    }
  }
}

// With nothing transported the loops still book the flows at the place of the transport step.
TEST(BalanceRuns, FlowOnlyRunBooksTheSourceVolume) {
  for (int loop : {1, 0}) {
    BalanceBasin b(loop, true);
    const std::string on = "      1   0   0    0   0  0  0  0      0      0\n";
    const std::string off = "      0   0   0    0   0  0  0  0      0      0\n";
    b.change(off + on + off + on, off + off + off + off);
    const RunResult r = b.run();
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const Table t = tables(b.out(loop == 1 ? "BAL2T.OUT" : "BAL.OUT"),
                           " VOLUME, MASS, AND ENERGY BALANCE OVER");
    ASSERT_GE(t.out.size(), 9u) << loop;
    for (std::size_t k = 0; k < 9; ++k) {
      const double steps = 10.0;
      EXPECT_NEAR(t.out[k][0], -steps * kDt, 1e-5 * steps * kDt) << loop << " " << k;
      EXPECT_LE(std::fabs(t.err[k][0]), 1e-3 * steps * kDt) << loop << " " << k;
    }
  }
}

// A correction pass every fifth step: the interval that starts on a correction step starts
// there, books the step's flows and closes.
TEST(BalanceRuns, IntervalStartingOnACorrectionStepStartsThere) {
  BalanceBasin b(0, true, 4);
  b.change("      1     96      0    0  0    0  0  0    4       1       0",
           "      1     96      0    0  0    5  0  0    4       1       0");
  const RunResult r = b.run();
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const Table t = tables(b.out("BAL.OUT"), " VOLUME, MASS, AND ENERGY BALANCE OVER");
  ASSERT_EQ(t.out.size(), 24u);
  EXPECT_EQ(steps_of(t.first)[0], 4);
  EXPECT_EQ(steps_of(t.first)[1], 8);
  for (std::size_t k = 0; k < t.out.size(); ++k) {
    EXPECT_NEAR(t.out[k][0], -4.0 * kDt, 1e-5 * 4.0 * kDt) << k;
    EXPECT_LE(std::fabs(t.err[k][0]), 1e-3 * 4.0 * kDt) << k;
  }
}

TEST(BalanceRuns, FirstReportRecreatesTheFilesAndARunShorterThanAnIntervalReportsItsSteps) {
  {
    const BalanceBasin b(1, false);
    b.put("BAL2T.OUT", "OLD\n");
    b.put("BAL2TERVWT.OUT", "OLD\n");
    ASSERT_EQ(b.run().code, 0);
    EXPECT_EQ(b.out("BAL2T.OUT").find("OLD"), std::string::npos);
    EXPECT_EQ(b.out("BAL2TERVWT.OUT").find("OLD"), std::string::npos);
  }
  // The loop's steps, 98 of the two-level loop and 96 of the three-level loop, in one report.
  for (int loop : {1, 0}) {
    const BalanceBasin b(loop, false, 200);
    const std::string name = loop == 1 ? "BAL2T.OUT" : "BAL.OUT";
    b.put(name, "OLD\n");
    ASSERT_EQ(b.run().code, 0);
    const Table t = tables(b.out(name), " VOLUME, MASS, AND ENERGY BALANCE OVER");
    ASSERT_EQ(t.first.size(), 1u) << name;
    const std::string over = loop == 1 ? "          98 TIME STEPS" : "   96 TIME STEPS";
    EXPECT_EQ(t.first[0].substr(38, over.size()), over) << name;
    EXPECT_EQ(b.out(name).find("OLD"), std::string::npos);
  }
}

TEST(BalanceRuns, OneAndFourThreadsWriteTheSameReports) {
  for (int loop : {1, 0}) {
    BalanceBasin a(loop, true), b(loop, true);
    ASSERT_EQ(a.run("-NT1").code, 0);
    ASSERT_EQ(b.run("-NT4").code, 0);
    for (const char* f : loop == 1 ? std::vector<const char*>{"BAL2T.OUT", "BAL2TERVWT.OUT"}
                                   : std::vector<const char*>{"BAL.OUT", "BALE.OUT", "BALO.OUT"})
      EXPECT_EQ(a.out(f), b.out(f)) << f;
  }
}

TEST(BalanceRuns, IntervalBelowOneStepStopsNamingTheCard) {
  for (int loop : {1, 0}) {
    const BalanceBasin b(loop, false, 0);
    const RunResult r = b.run();
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("NAVGINT = 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ON CARD C7 OF KOVA.INP"), std::string::npos) << r.out;
    EXPECT_NE(b.out("KOVALOG.OUT").find("NAVGINT = 0"), std::string::npos);
    EXPECT_FALSE(b.has("BAL2T.OUT"));
    EXPECT_FALSE(b.has("BAL.OUT"));
  }
}

// Intervals of one step, each of them with a correction pass: the even and odd sets, whose
// intervals would be half a step, never report, and the run says so; the main set reports
// every step.
TEST(BalanceRuns, SettingsUnderWhichNoIntervalClosesAreWarnedOf) {
  BalanceBasin b(0, false, 1);
  b.change("      1     96      0    0  0    0  0  0    1       1       0",
           "      1     96      0    0  0    1  0  0    1       1       0");
  const RunResult r = b.run();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("NAVGINT = 1 (CARD C7 VALUE 9)"), std::string::npos);
  EXPECT_EQ(r.out.find("NBALSTEPS"), std::string::npos);
  EXPECT_FALSE(b.has("BALE.OUT"));
  EXPECT_FALSE(b.has("BALO.OUT"));
  const Table t = tables(b.out("BAL.OUT"), " VOLUME, MASS, AND ENERGY BALANCE OVER");
  EXPECT_EQ(t.first.size(), 96u);
}

}  // namespace
}  // namespace kova
