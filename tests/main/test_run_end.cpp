// The run end without a time loop: the last snapshot when exactly the last two times are
// due, the device energy lines, the timing table in hours on the console (water-quality
// lines only with water quality on) and in KOVALOG.OUT, the SEDZLJ label, TIME.LOG, and the
// run marker removed.
#include <filesystem>
#include <string>
#include <vector>

#include "main/child_process.hpp"
#include "main/main_fixture.hpp"
#include "output/output.hpp"

namespace kova {
namespace {

using testing::count_in;
using testing::slurp;

class RunEnd : public testing::MainStepTest {
 protected:
  void SetUp() override {
    MainStepTest::SetUp();
    TIMELOOPOPT = -1;
    NSNAPSHOTS = 4;
    SNAPSHOT_INDEX = 1;
    VELPLTOPT = 0;
    MHKSWITCH = false;
    ISTRAN(8) = 0;
    SEDZLJON = false;
    THDMT = TSSEDTOX = TWQKINETIC = 0.0;
    TTBSHEAR = 0.0f;
    kova_out().release();  // the initial-field phase has released both logs
    kovalog().release();
    make_run_marker();  // the run end removes the marker the run made
  }
  static std::string end() {
    capture();
    EXPECT_EQ(run_end(), 0);
    return captured();
  }
};

TEST_F(RunEnd, LastSnapshotOnlyWhenTheLastTwoTimesAreDue) {
  struct Case {
    i32 index;
    i32 velocity;
    bool snapshot;
  };
  const auto exists = [](const char* name) { return std::filesystem::exists(out_path(name)); };
  for (const Case c : {Case{3, 0, true}, Case{3, 2, true}, Case{4, 1, false}, Case{5, 1, false},
                       Case{1, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.velocity));
    for (const char* name : {"SURFCON.OUT", "QV_WC.OUT", "VELVECH.OUT"})
      std::filesystem::remove(out_path(name));
    // A new run for the snapshot writers: they create their files afresh.
    for (const char* writer : {"QVXPOUT", "SURFPLT", "VELPLTH"})
      ASSERT_EQ(state::reset_run_work(writer), 1) << writer;
    snapshot_startup();
    SNAPSHOT_INDEX = c.index;
    VELPLTOPT = c.velocity;
    end();
    EXPECT_EQ(exists("SURFCON.OUT"), c.snapshot);
    EXPECT_EQ(exists("QV_WC.OUT"), c.snapshot);
    EXPECT_EQ(exists("VELVECH.OUT"), c.snapshot && c.velocity == 2);
  }
  SNAPSHOT_INDEX = 1;
  NSNAPSHOTS = 0;  // no table: index 1 is not NSNAPSHOTS - 1
  end();
  EXPECT_FALSE(exists("SURFCON.OUT"));
}

// A 0run that is not the file the run made (removed and made again by someone else) stays.
TEST_F(RunEnd, RemovesOnlyTheMarkerTheRunMade) {
  std::filesystem::remove("0run");
  write("0run", "");
  end();
  EXPECT_TRUE(std::filesystem::exists("0run"));
}

TEST_F(RunEnd, TimingTableInHoursWithWaterQualityLinesOnTheConsoleOnlyWithWaterQuality) {
  THDMT = 7200.0;
  TSSEDTOX = 900.0;
  TWQKINETIC = 1800.0;
  TTBSHEAR = 3600.0f;
  std::string out = end();
  EXPECT_NE(out.find("***TIMING (HOURS)\nT HDMT      =  2.000  T SSEDTOX   =  0.250\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("T T&B SHEAR =  1.000"), std::string::npos);
  EXPECT_EQ(count_in(out, "WQ KINETICS"), 0);
  EXPECT_EQ(count_in(out, "WQ DIAGEN"), 0);
  const std::string log = log_text();
  EXPECT_NE(log.find("WQ KINETICS =  0.500  WQ ADV TRANS=  0.000\n"), std::string::npos) << log;
  EXPECT_EQ(count_in(log, "This KOVA_MOX_OMP Run used:   1 thread(s)"), 1);
  const std::string tl = slurp("#output/TIME.LOG");
  EXPECT_NE(tl.find("***TIMING (HOURS)          # THREADS=    1\nT HDMT       =        2.0000  T "
                    "SSEDTOX    =        0.2500\n"),
            std::string::npos)
      << tl;
  EXPECT_NE(tl.find("WQ KINETICS  =        0.5000"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("0run"));

  ISTRAN(8) = 1;
  SEDZLJON = true;
  out = end();
  EXPECT_EQ(count_in(out, "WQ KINETICS =  0.000"), 1) << out;  // hours already, nothing more
  EXPECT_EQ(count_in(out, "WQ DIAGEN   ="), 1);
  EXPECT_EQ(count_in(out, "  T SEDZLJ    ="), 1);
  EXPECT_EQ(count_in(slurp("#output/TIME.LOG"), "  T SEDZLJ     ="), 1);
  ISTRAN(8) = 0;
  SEDZLJON = false;
}

TEST_F(RunEnd, DeviceEnergyTotalsOverTheDeviceCells) {
  MHKSWITCH = true;
  std::string out = end();  // before the momentum routines made the tables: sums of nothing
  EXPECT_NE(out.find("SUPPORT ENERGY LOSS        0.0000 MW-HR\nMHK ENERGY OUTPUT          0.0000 "
                     "MW-HR\n"),
            std::string::npos)
      << out;
  MHKCELLCNT = 2;  // one accumulator per device cell
  MHKPWRCELL.allocate(2);
  MHKPWRCEL2.allocate(2);
  MHKPWRCELL(1) = 1.5;
  MHKPWRCELL(2) = 0.25;
  MHKPWRCEL2(2) = 0.125;
  out = end();
  EXPECT_NE(out.find("SUPPORT ENERGY LOSS        0.1250 MW-HR\nMHK ENERGY OUTPUT          1.7500 "
                     "MW-HR\n"),
            std::string::npos)
      << out;
  MHKPWRCELL.release();
  MHKPWRCEL2.release();
  MHKCELLCNT = 0;
  MHKSWITCH = false;
}

}  // namespace
}  // namespace kova
