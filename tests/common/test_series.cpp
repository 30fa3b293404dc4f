// The series interpolation rule: exact on a linear series, a pointer that only grows and
// never leaves the table, tabulated times, extrapolation before the first time, the last
// value held after the last time; and the check of a table before a run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/series.hpp"

namespace kova {
namespace {

// A series of points (time, value), point m at index m - 1.
struct SeriesTable {
  std::vector<f32> t, v;
  i32 n() const { return static_cast<i32>(t.size()); }
  SeriesPoint at(i32& ptr, f64 time) const {
    return series_locate(n(), ptr, time, [&](i32 m) { return t.at(static_cast<size_t>(m - 1)); });
  }
  f32 value(const SeriesPoint& p) const {
    return series_value(p, [&](i32 m) { return v.at(static_cast<size_t>(m - 1)); });
  }
};

// v = 2 t + 1 at unevenly spaced times.
SeriesTable linear() {
  SeriesTable s;
  for (f32 t : {-5.0f, 0.0f, 10.0f, 25.0f, 40.0f, 100.0f}) {
    s.t.push_back(t);
    s.v.push_back(2.0f * t + 1.0f);
  }
  return s;
}

TEST(SeriesInterpolation, LinearSeriesIsExactAtAnyTime) {
  const SeriesTable s = linear();
  i32 ptr = 1;
  for (f64 t = -5.0; t <= 100.0; t += 0.37) {
    const f32 got = s.value(s.at(ptr, t));
    EXPECT_NEAR(got, 2.0 * t + 1.0, 2e-7 * std::fabs(2.0 * t + 1.0) + 1e-6) << "t = " << t;
  }
}

TEST(SeriesInterpolation, PointerNeverMovesBackNorPastTheLastInterval) {
  const SeriesTable s = linear();
  i32 ptr = 1;
  s.at(ptr, 30.0);
  EXPECT_EQ(ptr, 4);  // interval 25 .. 40
  // An earlier time keeps the interval and extrapolates from it.
  const SeriesPoint back = s.at(ptr, 5.0);
  EXPECT_EQ(ptr, 4);
  EXPECT_EQ(back.j, 4);
  EXPECT_NEAR(s.value(back), 11.0, 1e-5);
  s.at(ptr, 1.0e9);
  EXPECT_EQ(ptr, s.n() - 1);
  // A pointer below 1 counts as the first interval.
  i32 zero = 0;
  s.at(zero, 3.0);
  EXPECT_EQ(zero, 2);
}

TEST(SeriesInterpolation, TabulatedTimeGivesTheTabulatedValueAndStaysInItsInterval) {
  const SeriesTable s = linear();
  for (i32 m = 2; m <= s.n(); ++m) {
    i32 ptr = 1;
    const SeriesPoint p = s.at(ptr, s.t[static_cast<size_t>(m - 1)]);
    EXPECT_EQ(ptr, m - 1) << "point " << m;
    EXPECT_EQ(p.w2, 1.0);
    EXPECT_EQ(s.value(p), s.v[static_cast<size_t>(m - 1)]);
  }
}

TEST(SeriesInterpolation, BeforeTheFirstTimeTheFirstIntervalExtrapolates) {
  SeriesTable s{{10.0f, 20.0f, 30.0f}, {1.0f, 3.0f, 0.0f}};
  i32 ptr = 1;
  const SeriesPoint p = s.at(ptr, 5.0);
  EXPECT_EQ(ptr, 1);
  EXPECT_GT(p.w1, 1.0);
  EXPECT_LT(p.w2, 0.0);
  EXPECT_FLOAT_EQ(s.value(p), 0.0f);
}

TEST(SeriesInterpolation, AfterTheLastTimeTheLastValueIsHeld) {
  SeriesTable s{{0.0f, 10.0f, 20.0f}, {1.0f, 3.0f, 7.0f}};
  i32 ptr = 1;
  for (f64 t : {20.0, 20.5, 21.0, 1.0e6}) {
    const SeriesPoint p = s.at(ptr, t);
    EXPECT_EQ(ptr, 2);
    EXPECT_EQ(s.value(p), 7.0f) << "t = " << t;
  }
}

TEST(SeriesInterpolation, SeriesOfOnePointOrNoneReadsOnlyItsFirstPoint) {
  SeriesTable one{{5.0f}, {4.0f}};
  i32 ptr = 1;
  const SeriesPoint p = one.at(ptr, 100.0);
  EXPECT_EQ(p.j, 1);
  EXPECT_EQ(p.j2, 1);
  EXPECT_EQ(one.value(p), 4.0f);
  i32 ptr0 = 1;
  EXPECT_EQ(series_locate(0, ptr0, 1.0,
                          [](i32) -> f32 {
                            ADD_FAILURE();
                            return 0;
                          })
                .j,
            1);
}

struct FaultCase {
  const char* name;
  std::vector<f32> times;
  f32 factor;
  f64 end_seconds;
  const char* fault;  // a part of the message, or empty when the series is good
};

TEST(SeriesCheck, FaultsOfATableBeforeTheRun) {
  const FaultCase cases[] = {
      {"good", {0, 1, 2}, 86400.0f, 2 * 86400.0, ""},
      {"ends past the end", {0, 1, 3}, 86400.0f, 2 * 86400.0, ""},
      {"ends at an end of a tenth of a day", {0, 0.1f}, 86400.0f, 8640.0, ""},
      {"one point", {0}, 1.0f, 0.0, "HAS 1 POINTS"},
      {"zero factor", {0, 1}, 0.0f, 0.0, "TIME-UNIT FACTOR 0.0 "},
      {"negative factor", {0, 1}, -3600.0f, 0.0, "IS NOT ABOVE 0"},
      {"equal times",
       {0, 1, 1, 2},
       1.0f,
       1.0,
       "TIME 1.0 OF POINT 3 IS NOT AFTER THE TIME 1.0 OF POINT 2"},
      {"falling times", {0, 2, 1}, 1.0f, 1.0, "OF POINT 3 IS NOT AFTER"},
      {"too short",
       {0, 1, 2},
       3600.0f,
       3 * 3600.0,
       "LAST TIME 2.0 (POINT 3) LIES BEFORE THE END OF THE RUN AT 3.0"},
  };
  for (const FaultCase& c : cases) {
    const std::string msg =
        series_fault(static_cast<i32>(c.times.size()), c.factor, c.end_seconds,
                     [&](i32 m) { return c.times.at(static_cast<size_t>(m - 1)); });
    if (*c.fault == '\0')
      EXPECT_EQ(msg, "") << c.name;
    else
      EXPECT_NE(msg.find(c.fault), std::string::npos) << c.name << ": " << msg;
  }
}

}  // namespace
}  // namespace kova
