// What the READMEs and doc/cards.md tell a user to run works as they say: every example whose
// README gives a line that prints its result (a period, a ratio, a speed, a volume, a mass) is
// run with the kova program, as shipped or with the card rows the README has the user change,
// the line is taken from the README and run in the project folder, and the figure it prints is
// the known answer; the worked concentration boundary of doc/cards.md gives the values the page
// prints; and the snapshot reader doc/read_snapshots.py reads the binary snapshot files the
// examples write and ends quietly on a closed pipe (when python3 is on the machine).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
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

// The commands of the first "sh" block after the sentence that begins with intro ("To see the
// result") in the README of the example: what the user is told to run. The snapshot reader is
// named as from the build folder of the first run (../../doc/); here it is the source's.
std::string result_command(const std::string& example, const std::string& intro) {
  const std::string text = read_file((kSource / "examples" / example / "README.md").string());
  const std::size_t at = text.find(intro);
  if (at == std::string::npos) return "";
  const std::size_t open = text.find("```sh\n", at);
  const std::size_t close = text.find("\n```", open + 6);
  if (open == std::string::npos || close == std::string::npos) return "";
  std::string command = text.substr(open + 6, close - open - 6);
  const std::string doc = "../../doc/";
  for (std::size_t k = command.find(doc); k != std::string::npos; k = command.find(doc, k))
    command.replace(k, doc.size(), (kSource / "doc").string() + "/");
  return command;
}

bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An example, the figures its result line prints (matched in order by a pattern), the known
// answers and the tolerances; for a line the README gives for a variant of the example, the
// sentence that introduces it and the card rows the README has the user change.
struct ResultCase {
  const char* example;
  const char* pattern;  // one group per figure
  std::vector<double> want;
  std::vector<double> tolerance;
  const char* intro = "To see the result";
  std::vector<std::pair<const char*, const char*>> rows = {};  // KOVA.INP: from, to
  const char* tool = "awk";
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.example << " (" << c.intro << ")"; }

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
    // No depth below 0 (the least is a dry cell's film, under the dry depth 0.05 m) and the
    // start's 285,000 m3 in every snapshot, to the five decimals of 30 depths; with the drying
    // loss on the volume taken out is the booked loss.
    {"tidal-flat",
     R"(least depth ([0-9.]+) m, volume ([0-9.]+) to ([0-9.]+) m3 in ([0-9]+) snapshots)",
     {0.025, 285000.0, 285000.0, 30},
     {0.025, 2.0, 2.0, 0}},
    {"tidal-flat",
     R"(volume lost ([0-9.]+) m3, booked ([0-9.]+) m3)",
     {50.0, 50.0},
     {1.0, 1.0},
     "To see the drying loss",
     {{"       0      0     0 0   0   0      0    0   0 0    0",
       "       0      0     0 0   0   0      0   -1   0 0    0"},
      {"      1   3000      0    0  0    0  0  0    1       1       0",
       "      1   3000      0    0  0    0  0  0    1       1      -3"}}},
    // Sea water under river water: the bed near the sea's 30 psu, the surface fresh.
    {"channel-transport",
     R"(bed ([0-9.]+) psu under ([0-9.]+) psu at the surface after ([0-9.]+) h; )"
     R"(at the end ([0-9.]+) under ([0-9.]+))",
     {29.84, 1.41, 1.5, 29.14, 24.38},
     {0.3, 0.5, 0.01, 0.3, 0.5}},
    {"sediment-channel",
     R"(bed load out ([0-9.]+) kg)",
     {4.01},
     {0.1},
     "To see the result",
     {{"       0      0     0 0   0   0      0   -1   0 0    0",
       "       0      0     0 0   0   0      0   -1   1 0    0"},
      {"      1   2880      0    0  0    0  0  0    1       1       0",
       "      1   2880      0    0  0    0  0  0 2880       1       0"}}},
    // The no-slip bed damps the tide from the mouth to the closed end.
    {"tidal-dispersion",
     R"(I = 11: M2 amplitude ([0-9.]+) m, phase [0-9]+ s\n)"
     R"(I = 41: M2 amplitude ([0-9.]+) m, phase [0-9]+ s\n)"
     R"(I = 81: M2 amplitude ([0-9.]+) m)",
     {0.427, 0.267, 0.222},
     {0.005, 0.005, 0.005}},
    // The stress near the tide's largest (0.28 dyn/cm2) after 6 h, the cores' loss and the
    // armour of the active layer.
    {"sedzlj-channel",
     R"(day +0\.25000 +bed stress up to ([0-9.]+) dyn/cm2, ([0-9]+) cells eroding, )"
     R"(([0-9]+) moving bed load, layer loss up to ([0-9.]+) g/cm2, )"
     R"(active layer coarser by up to ([0-9.]+))",
     {0.273, 1, 1, 0.0411, 0.58},
     {0.01, 0, 0, 0.002, 0.02},
     "To see the result",
     {},
     "python3"},
};

class ExampleReadme : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ExampleReadme, ResultLinePrintsTheKnownAnswer) {
  const ResultCase& c = GetParam();
  if (std::string(c.tool) != "awk" && !have(c.tool)) GTEST_SKIP() << "no " << c.tool;
  ASSERT_TRUE(have("awk"));
  const std::string command = result_command(c.example, c.intro);
  ASSERT_FALSE(command.empty()) << "the README gives no result line";
  TempDir dir;
  testing::copy_example(dir, c.example);
  for (const auto& [from, to] : c.rows) testing::replace_once(dir / "KOVA.INP", from, to);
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
  if (std::string(info.param.intro) != "To see the result") name += "Variant";
  return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleReadme, ::testing::ValuesIn(kResults), case_name);

// The worked concentration boundary of doc/cards.md (section C46): open-basin with salinity on,
// 32 psu held at its west cell (2, 3) by the cards the page shows; the last salinity plot reads
// at the cells the page names the values it gives there, digit for digit.
TEST(CardPageRun, WorkedConcentrationBoundaryReadsWhatThePageSays) {
  // The page's text with its line breaks as spaces.
  const std::string page =
      std::regex_replace(read_file((kSource / "doc/cards.md").string()), std::regex(R"(\s+)"), " ");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      page, m,
      std::regex(R"(reads ([0-9.]+) at \(2, 3\) and at \(3, 3\) beside it, and so on to \(6, )"
                 R"(3\):[^,]*, against ([0-9.]+) at \(7, 3\) and ([0-9.]+) at \(8, 3\))")))
      << "doc/cards.md gives no figures of its worked concentration boundary";
  const std::vector<std::pair<int, std::string>> want = {
      {2, m[1]}, {3, m[1]}, {6, m[1]}, {7, m[2]}, {8, m[3]}};

  TempDir dir;
  testing::copy_example(dir, "open-basin");
  fs::copy_file(kSource / "examples/snapshots/SALT.INP", fs::path(dir / "SALT.INP"));
  // The rows of the page: after the heading line of each card, its row (C6: the salinity row,
  // the second; C54 and C56: an empty line, no sediment classes).
  std::vector<std::string> lines = testing::split_lines(read_file(dir / "KOVA.INP"));
  const auto row_after = [&](const std::string& heading, int n, const std::string& row,
                             bool insert) {
    for (std::size_t k = 0; k < lines.size(); ++k)
      if (lines[k].rfind(heading, 0) == 0) {
        if (insert)
          lines.insert(lines.begin() + static_cast<long>(k) + n, row);
        else
          lines[k + n] = row;
        return;
      }
    ADD_FAILURE() << "open-basin's KOVA.INP has no line " << heading;
  };
  row_after("C6 TRAN", 2, "      1   1   0    0   0  0  0  0      0      0", false);
  row_after("C46  BUOYSCALE", 1,
            "        1.0      20.0    0.0      0      0       0.      0     1     0     0", false);
  row_after("C52  I", 1, "      2   3   60    0    0    0    0    0    0    0", true);
  row_after("C53  SAL", 1, "     32.0   0.0   0.0   0.0", true);
  row_after("C54  SED", 1, "", true);
  row_after("C55  SAL", 1, "     32.0   0.0   0.0   0.0", true);
  row_after("C56  SED", 1, "", true);
  row_after("C71 ISWITCH", 1, "       1       4     0     1", false);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  testing::write_file(dir / "KOVA.INP", text);

  const RunResult run = run_in(dir, KOVA_EXE, {"-NOP"});
  ASSERT_EQ(run.code, 0) << run.out;
  // The last snapshot's row J = 3: "I J value" lines after its "step time" line.
  std::map<int, std::string> last;
  for (const std::string& line : testing::split_lines(read_file(dir / "#output/SALCONH.OUT"))) {
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    if (f.size() == 2) last.clear();
    if (f.size() == 3 && f[1] == "3") last[std::stoi(f[0])] = f[2];
  }
  for (const auto& [i, value] : want) EXPECT_EQ(last[i], value) << "cell (" << i << ", 3)";
}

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

// The reader piped into a program that stops reading (head): its output pipe is closed before
// it writes a line, so every write fails, and it ends without a trace of its own code.
TEST(SnapshotReader, EndsQuietlyWhenItsOutputIsClosed) {
  if (!have("python3")) GTEST_SKIP() << "no python3 on this machine";
  TempDir dir;
  testing::copy_example(dir, "snapshots");
  const RunResult run = run_in(dir, KOVA_EXE, {"-NOP"});
  ASSERT_EQ(run.code, 0) << run.out;
  // A pipe whose reading end is closed before the reader starts, so that the failure does not
  // hang on who comes first.
  const char* closed_pipe =
      "import os, subprocess, sys\n"
      "r, w = os.pipe()\n"
      "os.close(r)\n"
      "p = subprocess.run([sys.executable] + sys.argv[1:], stdout=w, stderr=subprocess.PIPE)\n"
      "sys.stdout.write('exit %d\\n' % p.returncode + p.stderr.decode())\n";
  for (const char* file : {"#output/QV_WS.OUT", "#output/QV_WC.OUT"}) {
    SCOPED_TRACE(file);
    const RunResult r = run_in(
        dir, "/usr/bin/env",
        {"python3", "-c", closed_pipe, (kSource / "doc/read_snapshots.py").string(), file}, 60.0);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "exit 0\n");
  }
}

}  // namespace
}  // namespace kova
