// The shipped closed basin run end to end: the kova program on a copy of
// examples/closed-basin goes through the whole start-up and, with no time loop, ends with
// exit status 0, the run summary and no run marker; the same run on four threads writes the
// same files; a restart without its file stops after the control file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/team_size.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::count_of;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::split_lines;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

const std::string kExample = std::string(KOVA_SOURCE_DIR) + "/examples/closed-basin";

// A copy of the example in a fresh folder, with one line of KOVA.INP replaced when asked.
class Basin {
 public:
  explicit Basin(const std::string& from = {}, const std::string& to = {}) {
    for (const auto& e : fs::directory_iterator(kExample))
      fs::copy_file(e.path(), dir_ / e.path().filename().string());
    if (!from.empty()) {
      std::string inp = read_file(dir_ / "KOVA.INP");
      const std::size_t p = inp.find(from);
      EXPECT_NE(p, std::string::npos) << from;
      if (p != std::string::npos) inp.replace(p, from.size(), to);
      write_file(dir_ / "KOVA.INP", inp);
    }
  }
  RunResult run(const std::string& threads = "-NT1") const {
    RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP", threads};
    o.cwd = dir_.path();
    // Four cores given and a default team of four, so that -NT4 runs on four threads on a
    // machine of any size.
    o.env = {{kGivenCores, "4"}, {"OMP_NUM_THREADS", "4"}};
    o.timeout = 60.0;
    return testing::run_program(o);
  }
  std::string out(const std::string& name) const { return read_file(dir_ / ("#output/" + name)); }
  bool has(const std::string& name) const { return fs::exists(dir_ / name); }

 private:
  TempDir dir_;
};

// Position of the first line at or after from that equals text; lines.size() when none.
std::size_t find_line(const std::vector<std::string>& lines, const std::string& text,
                      std::size_t from = 0) {
  for (std::size_t k = from; k < lines.size(); ++k)
    if (lines[k] == text) return k;
  return lines.size();
}

const std::string kStars(71, '*');
const std::string kBox = "***          This KOVA_MOX_OMP Run used:   1 thread(s)              ***";

TEST(ClosedBasin, RunsThroughStartUpAndEndsCleanly) {
  const Basin basin;
  const RunResult r = basin.run();
  ASSERT_FALSE(r.timed_out);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.out;

  // Console, in order: banner, thread box, scan, allocation and zeroing, the reader, the
  // snapshot count, thread box, timing heading and nine value lines.
  const std::vector<std::string> lines = split_lines(r.out);
  ASSERT_GE(lines.size(), 34u) << r.out;
  EXPECT_EQ(lines[0], kStars);
  EXPECT_EQ(lines[27], kStars);
  EXPECT_EQ(lines[29], kBox);
  std::size_t at = 32;
  for (const char* step :
       {"SCANNING INPUT FILE: KOVA.INP", "ALLOCATING ARRAYS", "ZEROING REAL ARRAYS",
        "ZEROING Integer ARRAYS", "READING THE MAIN KOVA CONTROL FILE: KOVA.INP",
        "READING CELL.INP", "READING CELLLT.INP", "READING DXDY.INP", "NSNAPSHOTS=       4",
        kStars.c_str(), kBox.c_str(), kStars.c_str(), "", "***TIMING (HOURS)"}) {
    const std::size_t k = find_line(lines, step, at);
    ASSERT_LT(k, lines.size()) << "missing after line " << at << ": " << step << "\n" << r.out;
    at = k + 1;
  }
  ASSERT_EQ(lines.size(), at + 9) << r.out;
  EXPECT_EQ(lines[at], "T HDMT      =  0.000  T SSEDTOX   =  0.000");
  EXPECT_EQ(lines[at + 7].substr(0, 13), "CPU USER    =");
  EXPECT_EQ(lines[at + 8].substr(0, 13), "ELAPSED TIME=");
  EXPECT_FALSE(basin.has("0run"));

  // KOVA.OUT: the card finder's traces, card echoes, the copy of the control file, then the
  // snapshot count and times.
  const std::string echo = basin.out("KOVA.OUT");
  EXPECT_GT(count_of(echo, "SEEKING GROUP: C"), 10);
  EXPECT_GT(count_of(echo, "INPUT ECHO NCARD = "), 10);
  EXPECT_EQ(count_of(echo, " CLOSED BASIN: 4 X 3 CELLS OF 100 M, 5 M DEEP, WATER AT REST"), 1);
  EXPECT_NE(echo.find(" NSNAPSHOTS= 4\n SNAPSHOT:  1 0.25\n SNAPSHOT:  2 0.5\n SNAPSHOT:  3 "
                      "0.75\n SNAPSHOT:  4 1.0\n"),
            std::string::npos);

  // KOVALOG.OUT ends with the thread box and the twelve lines of the timing table.
  const std::vector<std::string> log = split_lines(basin.out("KOVALOG.OUT"));
  ASSERT_GE(log.size(), 16u);
  const std::size_t end = log.size();
  EXPECT_EQ(log[end - 16], kStars);
  EXPECT_EQ(log[end - 15], kBox);
  EXPECT_EQ(log[end - 12], "***TIMING (HOURS)");
  EXPECT_EQ(log[end - 3], "WQ DIAGEN   =  0.000  WQ VERT DIFF=  0.000");
  const std::regex row(
      "[A-Z&]+[A-Z&. ]*= *[0-9]+\\.[0-9]{3}  [A-Z&]+[A-Z&. ]*= *[0-9]+\\.[0-9]{3}");
  for (std::size_t k = end - 11; k < end; ++k) EXPECT_TRUE(std::regex_match(log[k], row)) << log[k];

  // TIME.LOG: the time-log line of the end, the heading with the thread count, 11 lines.
  const std::vector<std::string> tl = split_lines(basin.out("TIME.LOG"));
  ASSERT_EQ(tl.size(), 13u) << basin.out("TIME.LOG");
  EXPECT_EQ(tl[0].substr(0, 41), " N =         0     TIMEDAY =       0.0000");
  EXPECT_EQ(tl[1], "***TIMING (HOURS)          # THREADS=    1");
  EXPECT_EQ(tl[2], "T HDMT       =        0.0000  T SSEDTOX    =        0.0000");
  const std::regex wide(".{14} *[0-9]+\\.[0-9]{4}.{16} *[0-9]+\\.[0-9]{4}");
  for (std::size_t k = 2; k < tl.size(); ++k) {
    EXPECT_EQ(tl[k].size(), 58u) << tl[k];
    EXPECT_TRUE(std::regex_match(tl[k], wide)) << tl[k];
  }
}

TEST(ClosedBasin, OneAndFourThreadsWriteTheSameFiles) {
  const Basin one;
  const Basin four;
  ASSERT_EQ(one.run("-NT1").code, 0);
  const RunResult r4 = four.run("-NT4");
  ASSERT_EQ(r4.code, 0) << r4.out;
  EXPECT_NE(r4.out.find("Run used:   4 thread(s)"), std::string::npos) << r4.out;
  for (const char* name : {"KOVA.OUT", "AVSEL.OUT"}) {
    EXPECT_FALSE(one.out(name).empty()) << name;
    EXPECT_EQ(one.out(name), four.out(name)) << name;
  }
}

// With the two-time-level loop the basin steps through its day to a normal end.
TEST(ClosedBasin, TwoTimeLevelLoopRunsToANormalEnd) {
  const Basin basin("        0     0     0          -1          0",
                    "        0     0     0           1          0");
  const RunResult r = basin.run();
  ASSERT_FALSE(r.timed_out);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(count_of(r.out, "***TIMING (HOURS)"), 1) << r.out;
  EXPECT_FALSE(basin.has("0run"));
}

// A restart without its file stops the run after the control file, and the run marker it made
// goes with the stop.
TEST(ClosedBasin, RestartWithoutItsFileStopsAfterTheControlFile) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"       0      0     0 0   0   0      0    0   0 0    0",
       "       1      0     0 0   0   0      0    0   0 0    0",
       "INPUT FILE NOT FOUND: RESTART.INP"},
  };
  for (const Case& c : cases) {
    const Basin basin(c.from, c.to);
    const RunResult r = basin.run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_TRUE(r.exited);
    EXPECT_NE(r.code, 0) << c.message;
    EXPECT_EQ(count_of(r.out, c.message), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "***TIMING (HOURS)"), 0);
    EXPECT_FALSE(basin.has("0run")) << c.message;
    EXPECT_NE(basin.out("KOVALOG.OUT").find(c.message), std::string::npos);
  }
}

}  // namespace
}  // namespace kova
