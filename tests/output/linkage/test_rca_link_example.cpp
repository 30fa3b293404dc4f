// The small estuary of examples/rca-link run for two days with the RCA linkage: every RCA file
// is written with one period per day, one and four threads write the same bytes, and a run
// restarted from the first run's restart file in the same folder starts every file anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "main/child_process.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"flwmap.inp",  "KOVARCA.LOG", "INFLWIJ.DAT", "GCM_GEOM",
                              "INFLOW.DAT",  "intflw.inp",  "INTFLW.ASC",  "kovahyd.inp",
                              "KOVAHYD.ASC", "hydrlgy.inp", "HYDRLGY.ASC"};

class RcaEstuary {
 public:
  // The example with its output folder (KOVA.RCA lives there); restart_out writes RESTART.OUT
  // at every day's end.
  explicit RcaEstuary(bool restart_out = false) {
    const fs::path from = fs::path(KOVA_SOURCE_DIR) / "examples" / "rca-link";
    fs::copy(from, dir_.path(), fs::copy_options::recursive);
    if (restart_out) set_c2("       0      1");
  }
  // The run restarts from RESTART.INP.
  void restart_from(const std::string& snapshot) {
    write_file(dir_ / "RESTART.INP", snapshot);
    set_c2("       1      0");
  }
  RunResult run(const std::string& threads) {
    RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP", "-NT" + threads};
    o.cwd = dir_.path();
    o.env = {{"OMP_WAIT_POLICY", "passive"}};
    o.timeout = 600.0;
    return run_program(o);
  }
  std::string bytes(const std::string& name) const { return read_file(dir_ / ("#output/" + name)); }
  // Sequential records of a binary output file.
  std::size_t records(const std::string& name) const {
    RecordIn in;
    if (!in.open(dir_ / ("#output/" + name))) return 0;
    std::vector<unsigned char> data;
    std::size_t n = 0;
    while (in.next(data)) ++n;
    return n;
  }
  int lines_with(const std::string& name, const std::string& text) const {
    const std::string s = bytes(name);
    int n = 0;
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
  }
  fs::path path() const { return fs::path(dir_.path()); }

 private:
  void set_c2(const std::string& values) {
    std::string kova = read_file(dir_ / "KOVA.INP");
    const std::string card = "C2 RSTIN RSTOUT RESID - AVB PUV NEGDEP DIAG BAL - SHOW\n";
    const std::size_t at = kova.find(card);
    ASSERT_NE(at, std::string::npos);
    kova.replace(at + card.size(), values.size(), values);
    write_file(dir_ / "KOVA.INP", kova);
  }
  TempDir dir_;
};

// Records of one period of kovahyd.inp with three layers: 1 + 4 KC + (KC + 1) + (KC + 1) + 2.
constexpr std::size_t kPeriod = 1 + 12 + 4 + 4 + 2;

void expect_two_days(const RcaEstuary& ex) {
  for (const char* f : kFiles) EXPECT_FALSE(ex.bytes(f).empty()) << f;
  EXPECT_EQ(ex.records("kovahyd.inp"), 2 * kPeriod);
  EXPECT_EQ(ex.records("hydrlgy.inp"), 8u);
  EXPECT_EQ(ex.records("intflw.inp"), 2u);
  EXPECT_EQ(ex.records("GCM_GEOM"), 5u);
  EXPECT_EQ(ex.lines_with("KOVARCA.LOG", "NROW,NCOL,NLAYR"), 1);
  EXPECT_EQ(ex.lines_with("KOVARCA.LOG", "MIDDLE OF AVERAGING PERIOD =     0.500000"), 1);
  EXPECT_EQ(ex.lines_with("KOVARCA.LOG", "MIDDLE OF AVERAGING PERIOD =     1.500000"), 1);
  EXPECT_EQ(ex.lines_with("INFLOW.DAT", "\n"), 2);
  EXPECT_EQ(ex.lines_with("flwmap.inp", "\n"), 3);
  EXPECT_EQ(ex.lines_with("KOVAHYD.ASC", "SURFELV START AVG INTERVAL"), 2);
}

TEST(RcaLinkExample, OneAndFourThreadsWriteTheSameFiles) {
  RcaEstuary one, four;
  const RunResult r1 = one.run("1"), r4 = four.run("4");
  ASSERT_TRUE(r1.exited && r1.code == 0) << r1.out << r1.err;
  ASSERT_TRUE(r4.exited && r4.code == 0) << r4.out << r4.err;
  expect_two_days(one);
  // The river's day-mean inflow stands in INFLOW.DAT, the intake's outflow in the flow rows.
  EXPECT_NE(one.bytes("INFLOW.DAT").find("      2.0000      0.0000"), std::string::npos)
      << one.bytes("INFLOW.DAT");
  for (const char* f : kFiles) EXPECT_EQ(one.bytes(f), four.bytes(f)) << f;

  // The water balance of the period means closes: the elevation each interior cell reaches
  // by its own budget (SELE of the summary block) is the level the tide leaves the open
  // boundary cells of column 2 at (HP - HCELLINIT there), the basin's surface staying nearly
  // flat. A lost or doubled source of 1 m3/s would move it by 0.36 m over the day.
  std::istringstream asc(one.bytes("KOVAHYD.ASC"));
  std::string line;
  int blocks = 0;
  while (std::getline(asc, line)) {
    if (line.find("SELS(I,J),SELE(I,J),DSEL(I,J)") == std::string::npos) continue;
    ++blocks;
    std::getline(asc, line);
    double boundary = 0.0;
    std::vector<double> inner;
    for (int c = 0; c < 24 && std::getline(asc, line); ++c) {
      std::istringstream r(line);
      int l = 0, i = 0, j = 0;
      double sels = 0.0, depth = 0.0, dsel = 0.0, sele = 0.0;
      r >> l >> i >> j >> sels >> depth >> dsel >> sele;
      if (i == 2)
        boundary = sele;
      else
        inner.push_back(sele);
    }
    ASSERT_EQ(inner.size(), 21u);
    for (double e : inner) EXPECT_NEAR(e, boundary, 1e-3) << "period " << blocks;
  }
  EXPECT_EQ(blocks, 2);
}

TEST(RcaLinkExample, RestartedRunStartsEveryFileAnew) {
  RcaEstuary first(true);
  const RunResult r1 = first.run("1");
  ASSERT_TRUE(r1.exited && r1.code == 0) << r1.out << r1.err;
  const std::string snapshot = read_file(first.path() / "#output" / "RESTART.OUT");
  ASSERT_FALSE(snapshot.empty());
  // The restarted run goes on in the same folder, over the first run's files.
  first.restart_from(snapshot);
  const RunResult r2 = first.run("1");
  ASSERT_TRUE(r2.exited && r2.code == 0) << r2.out << r2.err;
  expect_two_days(first);
}

// The whole program stops at start-up on a missing control file, before its first step and
// without making any linkage file.
TEST(RcaLinkExample, MissingControlFileStopsBeforeTheFirstStep) {
  RcaEstuary ex;
  fs::remove(ex.path() / "#output" / "KOVA.RCA");
  const RunResult r = ex.run("1");
  ASSERT_TRUE(r.exited);
  EXPECT_NE(r.code, 0);
  EXPECT_NE((r.out + r.err).find("INPUT FILE NOT FOUND: KOVA.RCA"), std::string::npos) << r.out;
  for (const char* f : kFiles) EXPECT_FALSE(fs::exists(ex.path() / "#output" / f)) << f;
}

}  // namespace
}  // namespace kova::testing
