// The README's restart recipe on open-basin: a first day that writes its restart file at the end
// of the period (card C2 value 2 = 1), a second run from it at day 1 (C8 value 2 = 1), against an
// unbroken two-day run. The restart file holds the single-precision state, not the remainders
// the unbroken run keeps below its spacing (up to 2.4e-7 m of a 5 m depth), so the restarted
// run goes on from the state as written: without salinity every surface of the second day is
// the unbroken run's to one unit of its last printed digit (1e-5 m); with salinity and the
// buoyancy levels of BUOYRST.INP the two part only by the round-off of the restart file's
// digits besides.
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

struct Project {
  TempDir dir;
  explicit Project(bool salinity, int periods) {
    testing::copy_example(dir, "open-basin");
    std::string pser;
    for (int k = 1; k <= 10; ++k) pser += "C HEADER LINE " + std::to_string(k) + "\n";
    pser += "  0  51  3600.  0.  1.    0.    0.\n";
    for (int t = 0; t <= 50; ++t) {
      char line[40];
      std::snprintf(line, sizeof line, "%7.1f %9.4f\n", double(t),
                    0.3 * std::sin(2 * 3.14159265 * t / 12.42));
      pser += line;
    }
    testing::write_file(dir / "PSER.INP", pser);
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
