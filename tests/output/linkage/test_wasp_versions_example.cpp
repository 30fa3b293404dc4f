// The WASP channel of examples/wasp-channel handed to WASP 4, 5 and 6 in place of WASP 7: each
// run writes its version's hydrodynamic files, the three versions carry the same period-mean
// path flows in their last one-day period (the west faces of each layer from the surface down,
// then the vertical paths from the uppermost interface, positive downward), each to its
// printed digits, and one and four threads write the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

// The flows of the last period block of WASPDH.OUT, path by path: WASP 4 ends a block with
// its flows, WASP 5 and 6 put the segments after them; each flow is the first value of its
// line.
std::vector<double> last_flows(const std::string& text, int version) {
  const std::vector<std::string> lines = testing::split_lines(text);
  std::vector<double> q;
  if (lines.empty()) return q;
  std::istringstream head(lines[0]);
  int nseg = 0, npath = 0;
  head >> nseg >> npath;
  const int tail = version == 4 ? 0 : nseg;
  const int first = static_cast<int>(lines.size()) - tail - npath;
  if (first < 1) return q;
  for (int n = 0; n < npath; ++n)
    q.push_back(std::stod(lines[static_cast<std::size_t>(first + n)]));
  return q;
}

TEST(WaspVersionsExample, EachVersionWritesItsFilesAndTheSameFlows) {
  struct Case {
    int version;
    std::vector<const char*> files;
  };
  const Case cases[] = {{4, {"WASPDH.OUT", "WASPDHD.OUT", "WASPDHU.OUT"}},
                        {5, {"WASPDH.OUT", "WASPDHD.OUT", "ADVMOD.WSP"}},
                        {6, {"WASPDH.OUT", "WASPDHD.OUT", "WASPB.MRM"}}};
  std::vector<std::vector<double>> flows;
  for (const Case& c : cases) {
    SCOPED_TRACE("WASP " + std::to_string(c.version));
    testing::ExampleProject p("wasp-channel");
    ASSERT_TRUE(p.change("     0    0    0    7      0  0  0   0    0    0   0     0",
                         "     0    0    0    " + std::to_string(c.version) +
                             "      0  0  0   0    0    0   0     0"));
    const auto written = [&] {
      std::string all;
      for (const char* f : c.files) {
        EXPECT_TRUE(std::filesystem::exists(p.dir() / (std::string("#output/") + f))) << f;
        all += testing::read_file(p.dir() / (std::string("#output/") + f));
      }
      return all;
    };
    const testing::ExampleRun one = p.run(1);
    testing::expect_ran(one);
    const std::string files = written();
    EXPECT_FALSE(std::filesystem::exists(p.dir() / "#output/CHANNEL.HYD"));
    flows.push_back(last_flows(testing::read_file(p.dir() / "#output/WASPDH.OUT"), c.version));
    ASSERT_EQ(flows.back().size(), 17u);
    const testing::ExampleRun four = p.run(4);
    testing::expect_ran(four);
    EXPECT_EQ(written(), files);
  }
  // Four digits in WASP 4, eight decimals in WASP 5, nine digits in WASP 6.
  bool moved = false;
  for (std::size_t n = 0; n < flows[2].size(); ++n) {
    const double q = flows[2][n];
    moved = moved || std::fabs(q) > 1e-3;
    EXPECT_NEAR(flows[0][n], q, 1e-3 * std::fabs(q) + 1e-7) << "path " << n + 1;
    EXPECT_NEAR(flows[1][n], q, 1e-6 * std::fabs(q) + 1e-7) << "path " << n + 1;
  }
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace kova
