// Whole runs of the wq-basin example with the kinetics of option 1, and with the diagenesis and
// rooted plants switched on: one, four and eight threads give bit-identical constituents and the
// same written series in both time loops, and the kinetics and diagenesis timers book their time.
// Also the record numbers of the binary files for a grid larger than the fixtures.
#include <gtest/gtest.h>

#include <string>

#include "hydro/example_run.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;

const char* const kLoop = "        0     0     0           1          0";

// In the child at the end of the run: the kinetics booked time, the diagenesis booked time
// exactly when it is switched on.
std::string wq_timer_faults() {
  std::string f;
  if (!(TWQKINETIC > 0.0)) f += "TWQKINETIC " + std::to_string(TWQKINETIC) + "\n";
  if (IWQBEN == 1 && !(TWQDIAGEN > 0.0)) f += "TWQDIAGEN " + std::to_string(TWQDIAGEN) + "\n";
  if (IWQBEN != 1 && TWQDIAGEN != 0.0) f += "TWQDIAGEN WITHOUT DIAGENESIS\n";
  return f;
}
const testing::ExampleCheckName kTimers("wq-timers", &wq_timer_faults);

void use_diagenesis(const ExampleProject& p) {
  const std::string wc = p.dir() / "wq3dwc.inp";
  testing::replace_once(wc, "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
                        "  1  21  2  2  60  2  21  3  1  0  1  3600.0  1");
  testing::replace_once(wc, "  4  0  2  0  0  0  0  1  0", "  4  0  1  0  0  0  0  1  0");
  testing::replace_once(wc, " BENTHIC FLUXES                             wqbenflx.inp",
                        " BENTHIC FLUXES                             NONE");
}

// Runs the project on 1, then 4 and 8 threads: the fields, the constituents and the written
// series agree to the bit, and the timer check finds nothing.
void expect_threads_agree(const ExampleProject& p) {
  const std::vector<std::pair<std::string, std::string>> env = {
      {"KOVA_EXAMPLE_CHECK", "wq-timers"}};
  const ExampleRun one = p.run(1, {}, env);
  testing::expect_ran(one);
  ASSERT_EQ(one.hashes.count("WQCONC"), 1u);
  EXPECT_EQ(one.faults, "");
  const std::string series = testing::read_file(p.dir() / "#output/WQWCTS.OUT");
  for (const int threads : {4, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const ExampleRun many = p.run(threads, {}, env);
    testing::expect_ran(many);
    testing::expect_same_fields(one, many);
    EXPECT_EQ(testing::read_file(p.dir() / "#output/WQWCTS.OUT"), series);
    EXPECT_EQ(many.faults, "");
  }
}

TEST(WqBasinThreads, KineticsOption1GivesTheSameConstituentsOnOneFourAndEightThreads) {
  for (const char* loop : {"1", "0"}) {
    SCOPED_TRACE(std::string("TIMELOOPOPT ") + loop);
    ExampleProject p("wq-basin");
    ASSERT_TRUE(
        p.change(kLoop, std::string("        0     0     0           ") + loop + "          0"));
    expect_threads_agree(p);
  }
}

TEST(WqBasinThreads, DiagenesisAndRootedPlantsGiveTheSameStateOnOneFourAndEightThreads) {
  for (const char* loop : {"1", "0"}) {
    SCOPED_TRACE(std::string("TIMELOOPOPT ") + loop);
    ExampleProject p("wq-basin");
    ASSERT_TRUE(
        p.change(kLoop, std::string("        0     0     0           ") + loop + "          0"));
    use_diagenesis(p);
    expect_threads_agree(p);
  }
}

// The other full kinetics on the same basin over two days, option 4 over three blocks of four
// cells, with the diurnal-oxygen and light files every half reference period (48 kinetic
// steps of an hour, the last at step 189).
TEST(WqBasinThreads, KineticsOptionsTwoToFourGiveTheSameConstituentsOnOneFourAndEightThreads) {
  for (const char* loop : {"1", "0"})
    for (const char* option : {"2", "3", "4"}) {
      SCOPED_TRACE(std::string("TIMELOOPOPT ") + loop + ", IWQKINOPT " + option);
      ExampleProject p("wq-basin");
      ASSERT_TRUE(
          p.change(kLoop, std::string("        0     0     0           ") + loop + "          0"));
      const std::string wc = p.dir() / "wq3dwc.inp";
      testing::replace_once(
          wc, "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
          std::string("  ") + option + "  21  2  2  60  2  21  0  1  0  0  3600.0  0");
      testing::replace_once(wc, "  2  1  1  1  1  0  0  5", "  2  1  1  3  4  1  1  5");
      ASSERT_TRUE(p.change("      1     96      0    0  0    0  0  0    1       1       0",
                           "      2     96      0    0  0    0  0  0    1       1       0"));
      expect_threads_agree(p);
      if (std::string(loop) == "0") continue;  // the file layout below is the two-level loop's
      const std::string diurnal = testing::read_file(p.dir() / "#output/DIURNDO.OUT");
      const std::string light = testing::read_file(p.dir() / "#output/LIGHT.OUT");
      EXPECT_EQ(diurnal.rfind("         189 .1969E+01\n", 0), 0u) << diurnal;
      EXPECT_EQ(light.rfind("         189 .1969E+01\n", 0), 0u) << light;
      EXPECT_EQ(testing::count_of(diurnal, "\n"), 13) << diurnal;
    }
}

// 23 variables over 100 water cells of 5 layers: the header ends at record 470, a snapshot
// takes a time record and 500 cell records, so snapshot 1 starts at 471, two end at 1472 and
// an append to that file writes from 1473.
TEST(WqBinaryRecords, HeaderAndSnapshotsOfAHundredCellsInFiveLayers) {
  EXPECT_EQ(wq_bin_records(23, 100, 5, 0), 470);
  EXPECT_EQ(wq_bin_records(23, 100, 5, 0) + 1, 471);
  EXPECT_EQ(wq_bin_records(23, 100, 5, 1), 971);
  EXPECT_EQ(wq_bin_records(23, 100, 5, 2), 1472);
  // The diurnal (20 variables) and component (33) files of the same grid.
  EXPECT_EQ(wq_bin_records(20, 100, 5, 1), 461 + 501);
  EXPECT_EQ(wq_bin_records(33, 100, 5, 0), 500);
}

}  // namespace
}  // namespace kova
