// What the READMEs tell a user to run works as they say: every example whose README gives a
// line that prints its result (a period, a ratio, a speed) is run with the kova program, the
// line is taken from the README and run in the project folder, and the figure it prints is
// the known answer; and the snapshot reader doc/read_snapshots.py reads the binary snapshot
// files the examples write (when python3 is on the machine).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

const fs::path kSource(KOVA_SOURCE_DIR);

RunResult run_in(const TempDir& dir, const std::string& exe, std::vector<std::string> args,
                 double timeout = 300.0) {
  RunOptions o;
  o.exe = exe;
  o.args = std::move(args);
  o.cwd = dir.path();
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
  o.timeout = timeout;
  return testing::run_program(o);
}

RunResult shell(const TempDir& dir, const std::string& command) {
  return run_in(dir, "/bin/sh", {"-c", command}, 60.0);
}

// The commands of the first "sh" block after the line that begins "To see the result" in the
// README of the example: what the user is told to run.
std::string result_command(const std::string& example) {
  const std::string text = read_file((kSource / "examples" / example / "README.md").string());
  const std::size_t intro = text.find("To see the result");
  if (intro == std::string::npos) return "";
  const std::size_t open = text.find("```sh\n", intro);
  const std::size_t close = text.find("\n```", open + 6);
  if (open == std::string::npos || close == std::string::npos) return "";
  return text.substr(open + 6, close - open - 6);
}

bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An example, the figures its result line prints (matched in order by a pattern), the known
// answers and the tolerances.
struct ResultCase {
  const char* example;
  const char* pattern;  // one group per figure
  std::vector<double> want;
  std::vector<double> tolerance;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.example; }

// The known answers are those the examples' READMEs derive: the seiche's period 2 L / sqrt(g H),
// the closed end's 1 / cos(k L), the set-up tau D / (g H), the inertial period 2 pi / f, the
// fronts at half the reduced long-wave speed, the tilt (H / 2) x 7.5e-4 x 10 ...
const ResultCase kResults[] = {
    {"seiche", R"(period ([0-9.]+) s)", {2019.3}, {20.0}},
    {"standing-wave", R"(period ([0-9.]+) s)", {7.37}, {0.07}},
    {"tidal-channel", R"(ratio ([0-9.]+))", {1.314}, {0.04}},
    {"wind-setup", R"(set-up ([0-9.]+) cm)", {1.73}, {0.06}},
    {"inertial-oscillation",
     R"(period ([0-9.]+) h, speed ([0-9.]+) to ([0-9.]+) m/s)",
     {17.45, 0.18, 0.18},
     {0.35, 0.01, 0.01}},
    {"contraction", R"(drop ([0-9.]+) mm)", {6.1}, {0.9}},
    {"channel-link", R"(difference (-?[0-9.]+) m)", {0.0}, {0.01}},
    {"device",
     R"(speed ([0-9.]+) m/s, drop ([0-9.]+) mm across the device cell, rotor energy ([0-9.]+) MWh)",
     {1.3, 6.0, 0.45},
     {0.15, 2.0, 0.05}},
    {"open-channel",
     R"(depth-mean velocity ([0-9.]+) m/s, u\* ([0-9.]+) m/s)",
     {0.54, 0.030},
     {0.03, 0.003}},
    {"lock-exchange",
     R"(bed front ([0-9.]+) m/s, surface front ([0-9.]+) m/s)",
     {0.35, 0.37},
     {0.05, 0.05}},
    {"salinity-step", R"(tilt ([0-9.]+) m)", {0.0375}, {0.004}},
    {"lake-at-rest", R"(largest departure ([0-9.eE+-]+) m)", {0.0}, {1e-5}},
};

class ExampleReadme : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ExampleReadme, ResultLinePrintsTheKnownAnswer) {
  const ResultCase& c = GetParam();
  ASSERT_TRUE(have("awk"));
  const std::string command = result_command(c.example);
  ASSERT_FALSE(command.empty()) << "the README gives no result line";
  TempDir dir;
  testing::copy_example(dir, c.example);
  const RunResult run = run_in(dir, KOVA_EXE, {"-NOP"});
  ASSERT_FALSE(run.timed_out);
  ASSERT_EQ(run.code, 0) << run.out;
  const RunResult r = shell(dir, command);
  ASSERT_EQ(r.code, 0) << command << "\n" << r.out << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(c.pattern))) << r.out;
  for (std::size_t k = 0; k < c.want.size(); ++k) {
    const double got = std::stod(m[k + 1].str());
    EXPECT_NEAR(got, c.want[k], c.tolerance[k]) << r.out;
  }
}

std::string case_name(const ::testing::TestParamInfo<ResultCase>& info) {
  std::string name;
  for (const char* p = info.param.example; *p != 0; ++p)
    if (*p != '-') name += *p;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleReadme, ::testing::ValuesIn(kResults), case_name);

// The snapshot reader on the files of the examples: the counts it prints are those the
// examples' READMEs give.
TEST(SnapshotReader, ReadsEverySnapshotFileTheExamplesWrite) {
  if (!have("python3")) GTEST_SKIP() << "no python3 on this machine";
  const std::string reader = (kSource / "doc/read_snapshots.py").string();
  struct Case {
    const char* example;
    const char* from;  // a card row to change, or nothing
    const char* to;
    // What the reader is asked (a file of #output, or "map" and a file), and a line its
    // answer holds.
    std::vector<std::pair<std::vector<std::string>, const char*>> files;
  };
  const Case cases[] = {
      {"snapshots",
       nullptr,
       nullptr,
       {{{"#output/QV_WS.OUT"}, "QV_WS.OUT: 10 x 5 grid, 24 water cells, 4 snapshots"},
        {{"#output/QV_VEL.OUT"}, "QV_VEL.OUT: 24 water cells, 1 layers, 4 snapshots"},
        {{"#output/QV_WC.OUT"},
         "QV_WC.OUT: switches [1, 0, 0, 0, 0, 0, 0], 1 layers, 5 snapshots"}}},
      {"drifter-channel",
       nullptr,
       nullptr,
       {{{"#output/QV_DRIFTER.OUT"}, "QV_DRIFTER.OUT: 10 drifters, 2 layers, 24 records"}}},
      // The bed snapshots of the sediment channel (three bed layers), every snapshot.
      {"sediment-channel",
       "       0      0       0   0    0    0    0     0     0     0      0",
       "       0      1       0   0    0    0    0     0     0     0      0",
       {{{"#output/QV_BED.OUT"}, "QV_BED.OUT: 3 bed layers,"}}},
      // The surface map of the README: SURFCON.OUT with I and J (card C72 value 4 = 1).
      {"open-basin",
       "       1       4     0     0",
       "       1       4     0     1",
       {{{"map", "#output/SURFCON.OUT"},
         "surface elevation [m] after step 2880 (time 1), north at the top\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    TempDir dir;
    testing::copy_example(dir, c.example);
    if (c.from != nullptr) testing::replace_once(dir / "KOVA.INP", c.from, c.to);
    const RunResult run = run_in(dir, KOVA_EXE, {"-NOP"});
    ASSERT_EQ(run.code, 0) << run.out;
    for (const auto& [args, line] : c.files) {
      std::vector<std::string> argv = {"python3", reader};
      argv.insert(argv.end(), args.begin(), args.end());
      const RunResult r = run_in(dir, "/usr/bin/env", argv, 60.0);
      EXPECT_EQ(r.code, 0) << r.out << r.err;
      EXPECT_NE(r.out.find(line), std::string::npos) << r.out << r.err;
      // Every record was read to the end of the file: no error, one summary line per record.
      EXPECT_EQ(r.err, "");
    }
  }
}

// The map of a SURFCON.OUT written without I and J (open-basin as it ships, card C72 value 4 =
// 0) says which value to set, with no trace of the reader's own code.
TEST(SnapshotReader, MapOfASurfaceFileWithoutIAndJSaysWhatToSet) {
  if (!have("python3")) GTEST_SKIP() << "no python3 on this machine";
  TempDir dir;
  testing::copy_example(dir, "open-basin");
  const RunResult run = run_in(dir, KOVA_EXE, {"-NOP"});
  ASSERT_EQ(run.code, 0) << run.out;
  const RunResult r = run_in(
      dir, "/usr/bin/env",
      {"python3", (kSource / "doc/read_snapshots.py").string(), "map", "#output/SURFCON.OUT"},
      60.0);
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("#output/SURFCON.OUT holds no I and J of its cells (card C72 value 4 = 0"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("set card C72 value 4 to 1 in KOVA.INP and run again\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kova
