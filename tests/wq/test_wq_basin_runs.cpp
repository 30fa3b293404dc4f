// The wq-basin example run by the program in both time loops: the driver steps through the day
// to a normal end, writes its time series into the output folder and its water-column restart
// beside the hydrodynamic one, and a second run starts from a copy of that restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::RunResult;
using testing::TempDir;

const char* const kLoop = "        0     0     0           1          0";
const char* const kRestartOut = "       0      0     0 0   0   0      0    0   0 0    0";

class Basin {
 public:
  Basin() { testing::copy_example(dir_, "wq-basin"); }
  void edit(const std::string& file, const std::string& from, const std::string& to) const {
    testing::replace_once(dir_ / file, from, to);
  }
  RunResult run() const { return testing::run_kova(dir_, 120.0); }
  std::string out(const std::string& name) const {
    return testing::read_file(dir_ / ("#output/" + name));
  }
  bool has_out(const std::string& name) const { return fs::exists(dir_ / ("#output/" + name)); }
  std::map<std::string, std::uintmax_t> project_files() const {
    return testing::project_files(dir_.path());
  }
  fs::path path(const std::string& name) const { return dir_ / name; }

 private:
  TempDir dir_;
};

TEST(WqBasinRun, BothLoopsStepTheDriverThroughTheDay) {
  for (const char* loop : {"1", "0"}) {
    SCOPED_TRACE(std::string("TIMELOOPOPT ") + loop);
    Basin b;
    b.edit("KOVA.INP", kLoop,
           std::string("        0     0     0           ") + loop + "          0");
    const std::map<std::string, std::uintmax_t> before = b.project_files();
    const RunResult r = b.run();
    ASSERT_TRUE(r.exited) << r.out << r.err;
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // An hourly kinetic step, a record and an average snapshot every hour after the first:
    // 23 of each, of four lines (two locations of two layers).
    const std::string ts = b.out("WQWCTS.OUT");
    EXPECT_EQ(count_of(ts, "\n"), 1 + 4 * (23 + 23)) << ts;
    EXPECT_NE(b.out("WQ3D.OUT").find(" DAY IN BENTHIC FLUX FILE:    0.50000"), std::string::npos);
    EXPECT_FALSE(b.has_out("WQWCRST.OUT"));  // no restart interval
    EXPECT_EQ(b.project_files(), before);
  }
}

// The shipped day's files as its README describes them: the series header names the four
// constituents written, every hour after the first brings a block of kinetic-step lines (13
// fields) and a block of means (26 fields) for the two locations of two layers, and the
// negative-concentration log holds its two heading lines and 33 negative ammonium entries.
TEST(WqBasinRun, ShippedDayWritesTwoKindsOfSeriesLinesAndLogsItsNegativeAmmonium) {
  Basin b;
  const RunResult r = b.run();
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::vector<std::string> ts = testing::split_lines(b.out("WQWCTS.OUT"));
  ASSERT_FALSE(ts.empty());
  EXPECT_EQ(ts[0], "C   I    J    K    TIME       CHC        DOC        NHX        DOX");
  std::map<std::size_t, int> by_fields;
  for (std::size_t i = 1; i < ts.size(); ++i) {
    std::istringstream in(ts[i]);
    std::size_t n = 0;
    for (std::string w; in >> w;) ++n;
    ++by_fields[n];
  }
  EXPECT_EQ(by_fields, (std::map<std::size_t, int>{{13, 92}, {26, 92}}));
  EXPECT_EQ(ts[1].substr(15, 11), "    0.05208") << ts[1];
  EXPECT_EQ(ts[5].substr(15, 11), "    0.03125") << ts[5];

  const std::vector<std::string> neg = testing::split_lines(b.out("WQNEGCONC.LOG"));
  ASSERT_EQ(neg.size(), 2u + 33u);
  EXPECT_EQ(neg[0], "* NEGATIVE CONCENTRATION OCCURS:");
  EXPECT_EQ(neg[1].rfind("NAME    ITNWQ    L    I    J    K       CONC", 0), 0u) << neg[1];
  for (std::size_t i = 2; i < neg.size(); ++i) {
    EXPECT_EQ(neg[i].rfind("NH4  ", 0), 0u) << neg[i];
    EXPECT_EQ(neg[i].substr(28, 5), "    2") << neg[i];  // the surface layer
  }
}

TEST(WqBasinRun, RestartIsWrittenWhenAskedAndStartsTheNextRun) {
  {
    Basin b;
    b.edit("KOVA.INP", kRestartOut, "       0      1     0 0   0   0      0    0   0 0    0");
    b.edit("wq3dwc.inp", "  2  1  1  1  1  0  0  5", "  2  1  0  1  1  0  0  5");
    b.edit("wq3dwc.inp", " RESTART OUTPUT                             WQRSTHDR.OUT",
           " RESTART OUTPUT                             NONE");
    const RunResult r = b.run();
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(b.has_out("RESTART.OUT"));
    EXPECT_FALSE(b.has_out("WQWCRST.OUT"));  // IWQORST 0
  }
  Basin b;
  b.edit("KOVA.INP", kRestartOut, "       0      1     0 0   0   0      0    0   0 0    0");
  const RunResult r = b.run();
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::string rst = b.out("WQWCRST.OUT");
  EXPECT_EQ(rst.rfind("CC  WQ RESTART FILE TIME STEP, TIME =         96     1.00000\n", 0), 0u);
  EXPECT_EQ(count_of(rst, "\n"), 2 + 12 * 2);
  EXPECT_FALSE(b.has_out("WQWCRST.OUT.tmp"));

  testing::write_file(b.path("wqwcrst.inp"), rst);
  b.edit("wq3dwc.inp", "  0  0  0  0  0  0  0  1.0  1", "  2  0  0  0  0  0  0  1.0  1");
  const RunResult again = b.run();
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(count_of(again.out, " WQ: RESTART: WQWCRST.INP"), 1) << again.out;
  // The second day starts from the first day's end and reacts on: were the restart not read,
  // the run would repeat the first day and end where it did.
  const std::string second = b.out("WQWCRST.OUT");
  EXPECT_EQ(count_of(second, "\n"), 2 + 12 * 2);
  EXPECT_NE(second, rst);
}

}  // namespace
}  // namespace kova
