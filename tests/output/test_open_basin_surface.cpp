// The surface snapshots of the open-basin example, the first run a newcomer makes: three heading
// lines, then per snapshot a line with the step and the day and one line of five columns for
// each of the 24 water cells. The four records of the shipped run fall near the zero crossings
// of the 12.42 h tide; eight records a period (card C72 value 2 = 8) catch its highs and lows.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova {
namespace {

struct TideCase {
  int per_period;            // card C72 value 2
  std::vector<int> steps;    // the steps of the records
  std::vector<double> west;  // surface of the first cell, the west end [m]
};

TEST(OpenBasinExample, SurfaceRecordsShowTheTideAtTheWestEnd) {
  const TideCase cases[] = {
      {4, {720, 1440, 2160, 2880}, {0.0318, -0.0633, 0.0940, -0.1237}},
      {8,
       {360, 720, 1080, 1440, 1800, 2160, 2520, 2880},
       {0.2996, 0.0318, -0.2962, -0.0633, 0.2895, 0.0940, -0.2795, -0.1237}},
  };
  for (const TideCase& c : cases) {
    SCOPED_TRACE(c.per_period);
    testing::TempDir dir;
    testing::copy_example(dir, "open-basin");
    char row[64];
    std::snprintf(row, sizeof row, "       1       %d     0     0", c.per_period);
    testing::replace_once(dir / "KOVA.INP", "       1       4     0     0", row);
    const testing::RunResult r = testing::run_kova(dir, 120.0);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<std::string> lines =
        testing::split_lines(testing::read_file(dir / "#output/SURFCON.OUT"));
    ASSERT_EQ(lines.size(), 3 + c.steps.size() * 25);
    EXPECT_EQ(lines[0].rfind("INSTANTANEOUS SURFACE ELEVATION CONTOURS", 0), 0u);
    EXPECT_EQ(lines[1], "        24         1");
    EXPECT_EQ(lines[2], "      0.0000");
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
      const std::size_t at = 3 + s * 25;
      std::istringstream head(lines[at]);
      int step = 0;
      double day = 0.0;
      head >> step >> day;
      EXPECT_EQ(step, c.steps[s]);
      EXPECT_NEAR(day, c.steps[s] * 30.0 / 86400.0, 1e-4);
      for (std::size_t l = 1; l <= 24; ++l) {
        std::istringstream cell(lines[at + l]);
        double v[5] = {};
        for (double& x : v) cell >> x;
        ASSERT_FALSE(cell.fail()) << lines[at + l];
        EXPECT_NEAR(v[0], v[1] + v[2], 1.5e-5) << "surface = bed + depth: " << lines[at + l];
        EXPECT_EQ(v[3], 0.0);  // no sediment bed
        EXPECT_EQ(v[4], 0.0);
      }
      std::istringstream west(lines[at + 1]);
      double eta = 0.0;
      west >> eta;
      EXPECT_NEAR(eta, c.west[s], 5e-5) << lines[at + 1];
    }
  }
}

}  // namespace
}  // namespace kova
