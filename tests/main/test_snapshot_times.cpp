// The snapshot-time table: regular times, the two end-of-run times, bursts from
// snapshots.inp merged in (across the run start, before it), the count on the console and
// the list in KOVA.OUT, and the stops on counts and intervals that cannot be used.
#include <string>
#include <vector>

#include "main/main_fixture.hpp"

namespace kova {
namespace {

using testing::count_in;
using testing::literally;

class SnapshotTimes : public testing::MainStepTest {
 protected:
  std::vector<f64> table() const {
    std::vector<f64> t;
    for (i32 j = 1; j <= NSNAPSHOTS; ++j) t.push_back(SNAPSHOT_TIMES(j));
    return t;
  }
  static void one_day_from(f32 day, i32 mode, i32 per_period) {
    STARTTIME = day;
    SURFPLTSW = mode;
    C72V2 = per_period;
  }
  // A window line of snapshots.inp: centre [day], length [h], interval [h].
  static std::string windows(const std::vector<std::string>& lines) {
    std::string s = "HIGH FREQUENCY SNAPSHOT WINDOWS\nLINE 2\nLINE 3\nLINE 4\n" +
                    std::to_string(lines.size()) + "\n";
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
};

TEST_F(SnapshotTimes, RegularTimesOfOneDayAreListedOnConsoleAndInTheEcho) {
  one_day_from(0.0f, 1, 4);
  capture();
  build_snapshot_times();
  const std::string out = captured();
  EXPECT_EQ(table(), (std::vector<f64>{0.25, 0.5, 0.75, 1.0}));
  EXPECT_EQ(SNAPSHOT_TIMES(5), 2.0);  // the stop entry: end of run plus one day
  EXPECT_EQ(SNAPSHOT_INDEX, 1);
  EXPECT_EQ(SURFPLTFIRST, 1);
  EXPECT_EQ(out, "NSNAPSHOTS=       4\n");
  const std::string echo = echo_text();
  EXPECT_NE(echo.find(" NSNAPSHOTS= 4\n SNAPSHOT:  1 0.25\n SNAPSHOT:  2 0.5\n"), std::string::npos)
      << echo;
  EXPECT_NE(echo.find(" SNAPSHOT:  4 1.0\n"), std::string::npos) << echo;
}

TEST_F(SnapshotTimes, NoSnapshotsLeaveOnlyTheStopEntry) {
  one_day_from(0.0f, 0, 0);
  capture();
  build_snapshot_times();
  EXPECT_EQ(captured(), "NSNAPSHOTS=       0\n");
  EXPECT_EQ(NSNAPSHOTS, 0);
  EXPECT_EQ(SNAPSHOT_INDEX, 1);
  EXPECT_EQ(SURFPLTFIRST, 0);
  EXPECT_EQ(SNAPSHOT_TIMES(1), 2.0);
}

// Days near 2.4e6 keep their thousandth: the two end times are formed in double precision.
TEST_F(SnapshotTimes, TwoTimesAtTheEndOfTheRunAThousandthOfADayApart) {
  for (f32 day : {0.0f, 2400000.0f}) {
    one_day_from(day, 2, 0);
    capture();
    build_snapshot_times();
    captured();
    ASSERT_EQ(NSNAPSHOTS, 2);
    const f64 end = static_cast<f64>(day) + 1.0;
    EXPECT_NEAR(SNAPSHOT_TIMES(1), end - 0.001, 1e-9) << day;
    EXPECT_EQ(SNAPSHOT_TIMES(2), end) << day;
    EXPECT_EQ(SNAPSHOT_TIMES(3), end + 1.0) << day;
  }
}

// Mode 100: bursts of snapshots.inp merged into the regular times. The values are exact in
// binary, so the tables compare exactly.
TEST_F(SnapshotTimes, BurstsAreMergedIntoTheRegularTimes) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<f64> expected;
  };
  const std::vector<Case> cases = {
      {"burst inside the run replaces the regular time it covers",
       {"8.5 6.0 0.75"},
       {8.25, 8.375, 8.40625, 8.4375, 8.46875, 8.5, 8.53125, 8.5625, 8.59375, 8.625, 8.75, 9.0}},
      {"burst across the run start keeps its times after the start",
       {"8.0 6.0 0.75"},
       {8.03125, 8.0625, 8.09375, 8.125, 8.25, 8.5, 8.75, 9.0}},
      {"every window before the run start gives the regular table",
       {"7.0 6.0 0.75", "7.5 2.0 0.5"},
       {8.25, 8.5, 8.75, 9.0}},
      {"no window", {}, {8.25, 8.5, 8.75, 9.0}},
  };
  for (const Case& c : cases) {
    one_day_from(8.0f, 100, 4);
    write("SNAPSHOTS.INP", windows(c.lines));
    capture();
    build_snapshot_times();
    const std::string out = captured();
    EXPECT_EQ(table(), c.expected) << c.what;
    EXPECT_EQ(SNAPSHOT_TIMES(NSNAPSHOTS + 1), 10.0) << c.what;
    EXPECT_EQ(out.substr(0, 26), " HIGH FREQ SNAPSHOTS USED\n") << c.what;
    EXPECT_NE(out.find("NSNAPSHOTS=" + fmt("(I8)", NSNAPSHOTS)), std::string::npos) << out;
  }
}

TEST_F(SnapshotTimes, MissingWindowFileGivesNoWindowsAndALogLine) {
  one_day_from(0.0f, 100, 4);
  const std::string before = folder_listing();
  capture();
  build_snapshot_times();
  captured();
  EXPECT_EQ(table(), (std::vector<f64>{0.25, 0.5, 0.75, 1.0}));
  EXPECT_EQ(count_in(log_text(), "SNAPSHOTS.INP NOT FOUND"), 1) << log_text();
  EXPECT_EQ(folder_listing(), before);  // nothing created
}

TEST_F(SnapshotTimes, CountsAndIntervalsThatCannotBeUsedStop) {
  struct Case {
    const char* what;
    i32 per_period;
    std::string file;  // snapshots.inp, or none
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no snapshot per period", 0, "",
       "THE NUMBER OF SNAPSHOTS PER REFERENCE PERIOD C72V2 = 0 MUST BE AT LEAST 1\n ON CARD C72 "
       "OF KOVA.INP"},
      {"negative count", -3, "", "C72V2 = -3 MUST BE AT LEAST 1"},
      {"zero interval", 4, windows({"0.5 6.0 0.75", "0.6 1.0 0.0"}),
       "SNAPSHOTS.INP: LINE 7: THE INTERVAL BETWEEN SNAPSHOTS MUST BE POSITIVE"},
      {"negative interval", 4, windows({"0.5 6.0 -1.0"}),
       "SNAPSHOTS.INP: LINE 6: THE INTERVAL BETWEEN SNAPSHOTS MUST BE POSITIVE"},
      {"a value that is no number", 4, windows({"0.5 six 1.0"}),
       "  READ ERROR FOR FILE SNAPSHOTS.INP \n LINE 6 OF SNAPSHOTS.INP: 0.5 six 1.0"},
      {"a window line missing", 4, "H1\nH2\nH3\nH4\n2\n0.5 6.0 1.0\n",
       "UNEXPECTED END OF INPUT FILE: SNAPSHOTS.INP"},
  };
  for (const Case& c : cases) {
    one_day_from(0.0f, 100, c.per_period);
    if (!c.file.empty()) write("SNAPSHOTS.INP", c.file);
    EXPECT_EXIT(dying([] { build_snapshot_times(); }), ::testing::ExitedWithCode(1),
                literally(c.message))
        << c.what;
    std::remove("SNAPSHOTS.INP");
  }
}

}  // namespace
}  // namespace kova
