// The run timer's readings and the time log's line.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <string>
#include <thread>

#include "input/input.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::read_file;
using testing::split_lines;
using testing::TempDir;

TEST(RunTimer, ReadingsOfEveryModeNeverDecrease) {
  f64 last[4] = {MXTIME(0), MXTIME(1), MXTIME(2), MXTIME(3)};
  // Being volatile, the sum cannot be optimised away, so processor time really passes between the
  // readings.
  volatile double sink = 0.0;
  for (int k = 0; k < 20000; ++k) {
    for (int j = 0; j < 50; ++j) sink = sink + 1.0 / (1.0 + j + k);
    for (int mode = 0; mode < 4; ++mode) {
      const f64 now = MXTIME(mode);
      ASSERT_GE(now, last[mode]) << "mode " << mode << " at call " << k;
      last[mode] = now;
    }
  }
  EXPECT_LE(MXTIME(3), MXTIME(2)) << "user time is part of user plus system time";
  EXPECT_GT(MXTIME(0), 0.0);
}

TEST(RunTimer, WallClockCountsSecondsSinceItsOrigin) {
  const f64 t1 = MXTIME(1);
  EXPECT_GE(t1, 0.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const f64 t2 = MXTIME(1);
  // The bound is 5 ms below the sleep, to allow for the grain of the clock. The upper bound also
  // fixes the unit: a reading in milliseconds would differ by 60 or more.
  EXPECT_GE(t2 - t1, 0.055);
  EXPECT_LT(t2 - t1, 30.0);
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d", &t);
  return buf;
}

TEST(TimeLog, AppendsOneLinePerCallWithStepDayDateAndClock) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  // The date is taken on both sides of the calls, because midnight may pass between them; a line
  // may carry either date.
  const std::string before = today();
  TIMELOG(0, 0.0, folder);
  TIMELOG(123456, 1.5, folder);
  TIMELOG(-7, 36524.123456, folder);
  const std::string after = today();
  const std::vector<std::string> lines = split_lines(read_file(folder + "TIME.LOG"));
  ASSERT_EQ(lines.size(), 3u);
  // Group 1 is the fixed part of 53 columns that is compared in full below, and group 2 is the
  // date. The seconds may start with 6, which leaves room for a leap second.
  const std::regex layout(R"(( N =.{10}     TIMEDAY = .{12}     DATE = )(\d{8})     TIME = )"
                          R"(([01]\d|2[0-3])[0-5]\d[0-6]\d\.\d{3})");
  std::smatch m;
  for (const std::string& line : lines) {
    ASSERT_TRUE(std::regex_match(line, m, layout)) << line;
    EXPECT_TRUE(m[2] == before || m[2] == after) << line;
  }
  EXPECT_EQ(lines[0].substr(0, 53), " N =         0     TIMEDAY =       0.0000     DATE = ");
  EXPECT_EQ(lines[1].substr(0, 53), " N =    123456     TIMEDAY =       1.5000     DATE = ");
  // The day is rounded to four decimals, not cut: 36524.123456 becomes 36524.1235.
  EXPECT_EQ(lines[2].substr(0, 53), " N =        -7     TIMEDAY =   36524.1235     DATE = ");
}

}  // namespace
}  // namespace kova
