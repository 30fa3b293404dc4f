// The README's restart recipe on open-basin: a first day that writes its restart file at the end
// of the period (card C2 value 2 = 1), a second run from it at day 1 (C8 value 2 = 1), its tide
// made to reach the new end by the README's command, against an unbroken two-day run. The restart
// file holds the single-precision state, not the remainders the unbroken run keeps below its
// spacing (up to 2.4e-7 m of a 5 m depth), so the restarted run goes on from the state as written:
// without salinity every surface of the second day is the unbroken run's to one unit of its last
// printed digit (1e-5 m); with salinity and the buoyancy levels of BUOYRST.INP the two part only by
// the round-off of the restart file's digits besides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::TempDir;

// The command the README gives for the tide of a longer run (the first "sh" block of "Change the
// run length"), which its restart recipe has the user run in the restarted project.
std::string tide_command() {
  const std::string text =
      testing::read_file((std::filesystem::path(KOVA_SOURCE_DIR) / "README.md").string());
  const std::size_t section = text.find("### Change the run length");
  const std::size_t open = text.find("```sh\n", section);
  const std::size_t close = text.find("\n```", open + 6);
  if (section == std::string::npos || open == std::string::npos || close == std::string::npos)
    return "";
  return text.substr(open + 6, close - open - 6);
}

struct Project {
  TempDir dir;
  explicit Project(bool salinity, int periods) {
    testing::copy_example(dir, "open-basin");
    // The tide to 51 hours, written by the README's command.
    const std::string command = tide_command();
    EXPECT_NE(command.find("PSER.INP"), std::string::npos) << "the README gives no tide command";
    testing::RunOptions o;
    o.exe = "/bin/sh";
    o.args = {"-c", command};
    o.cwd = dir.path();
    const testing::RunResult tide = testing::run_program(o);
    EXPECT_EQ(tide.code, 0) << command << "\n" << tide.out << tide.err;
    EXPECT_EQ(testing::count_of(testing::read_file(dir / "PSER.INP"), "\n"), 10 + 1 + 51);
    edit("      1   2880      0", "      " + std::to_string(periods) + "   2880      0");
    if (!salinity) return;
    std::filesystem::copy_file(
        std::filesystem::path(KOVA_SOURCE_DIR) / "examples/snapshots/SALT.INP",
        std::filesystem::path(dir / "SALT.INP"));
    edit(
        "RSTOUT\n      0   0   0    0   0  0  0  0      0      0\n      0   0   0    0   0  0  0  0"
        "      0      0",
        "RSTOUT\n      0   0   0    0   0  0  0  0      0      0\n      1   1   0    0   0  0  0  0"
        "      1      1");
    edit("C71 ISWITCH  NPLOT  IRES  IOPT\n       0       0     0     0",
         "C71 ISWITCH  NPLOT  IRES  IOPT\n       1       4     0     1");
  }
  void edit(const std::string& from, const std::string& to) {
    testing::replace_once(dir / "KOVA.INP", from, to);
  }
  void run() {
    const testing::RunResult r = testing::run_kova(dir, 120.0);
    ASSERT_EQ(r.code, 0) << r.out;
  }
  std::string out(const char* name) const {
    return testing::read_file(dir / (std::string("#output/") + name));
  }
};

// The snapshots of a plot file after its three heading lines: each a line of two values (the
// step and the time) and the lines of the cells.
struct Snapshot {
  double time;
  std::vector<std::vector<double>> cells;
};
std::vector<Snapshot> snapshots(const std::string& text) {
  std::vector<Snapshot> s;
  std::istringstream in(text);
  std::string line;
  for (int k = 0; k < 3; ++k) std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    if (v.size() == 2) {
      s.push_back({v[1], {}});
    } else if (!s.empty()) {
      s.back().cells.push_back(v);
    }
  }
  return s;
}

// The largest difference of column c over the second day's snapshots, and the count of cell
// lines equal to the last printed digit.
struct Difference {
  double largest = 0;
  int equal = 0, lines = 0;
};
Difference second_day(const std::string& unbroken, const std::string& restarted, std::size_t c) {
  std::vector<Snapshot> u = snapshots(unbroken), r = snapshots(restarted);
  std::erase_if(u, [](const Snapshot& s) { return s.time < 1.0001; });
  Difference d;
  EXPECT_EQ(u.size(), r.size());
  for (std::size_t n = 0; n < std::min(u.size(), r.size()); ++n) {
    EXPECT_NEAR(u[n].time, r[n].time, 1e-9);
    for (std::size_t l = 0; l < std::min(u[n].cells.size(), r[n].cells.size()); ++l) {
      ++d.lines;
      d.equal += u[n].cells[l] == r[n].cells[l] ? 1 : 0;
      d.largest = std::max(d.largest, std::fabs(u[n].cells[l][c] - r[n].cells[l][c]));
    }
  }
  return d;
}

Difference restarted_against_unbroken(bool salinity, const char* file, std::size_t column) {
  Project unbroken(salinity, 2);
  unbroken.run();
  Project first(salinity, 1);
  first.edit("       0      0     0 0   0   0      0    0   0 0    0",
             "       0      1     0 0   0   0      0    0   0 0    0");
  first.run();
  Project second(salinity, 1);
  second.edit("       0      0     0 0   0   0      0    0   0 0    0",
              "       1      0     0 0   0   0      0    0   0 0    0");
  second.edit("   86400.   0.  86400.", "   86400.   1.  86400.");
  testing::write_file(second.dir / "RESTART.INP", first.out("RESTART.OUT"));
  if (salinity) testing::write_file(second.dir / "BUOYRST.INP", first.out("BUOYRST.OUT"));
  second.run();
  if (::testing::Test::HasFatalFailure()) return {};
  EXPECT_EQ(first.out("RESTART.OUT").substr(0, 36), "                2880          1.0000");
  EXPECT_EQ(second.out("KOVALOG.OUT").find("HOLDS THE STATE OF TIME"), std::string::npos);
  return second_day(unbroken.out(file), second.out(file), column);
}

// Without the longer tide a run that starts at day 1 for a day (as the restarted one does) stops
// at its start naming the tide's file, as the recipe says.
TEST(RestartGuide, RestartedRunNeedsItsTideToReachTheNewEnd) {
  TempDir dir;
  testing::copy_example(dir, "open-basin");
  testing::replace_once(dir / "KOVA.INP", "   86400.   0.  86400.", "   86400.   1.  86400.");
  const testing::RunResult r = testing::run_kova(dir, 60.0);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("PSER.INP: SERIES 1 ITS LAST TIME 26.0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("BEFORE THE END OF THE RUN AT 48.0"), std::string::npos) << r.out;
}

TEST(RestartGuide, OpenBasinGoesOnAsTheUnbrokenRun) {
  const Difference d = restarted_against_unbroken(false, "SURFCON.OUT", 0);
  EXPECT_EQ(d.lines, 96);
  EXPECT_LE(d.largest, 1.0001e-5);
  EXPECT_GE(d.equal, d.lines * 3 / 4) << "of " << d.lines << " lines";
}

TEST(RestartGuide, OpenBasinWithSalinityPartsOnlyByRoundOff) {
  const Difference surface = restarted_against_unbroken(true, "SURFCON.OUT", 0);
  EXPECT_EQ(surface.lines, 96);
  EXPECT_LE(surface.largest, 1.5e-5);
  const Difference salt = restarted_against_unbroken(true, "SALCONH.OUT", 2);
  EXPECT_GT(salt.lines, 0);
  EXPECT_LE(salt.largest, 1.0e-4);
}

}  // namespace
}  // namespace kova
