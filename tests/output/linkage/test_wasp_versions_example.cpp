// The WASP channel of examples/wasp-channel handed to WASP 4, 5 and 6 in place of WASP 7: each
// run writes its version's hydrodynamic files, the three versions carry the same period-mean
// path flows in their last one-day period (the west faces of each layer from the surface down,
// then the vertical paths from the uppermost interface, positive downward), each to its
// printed digits, and one and four threads write the same files. With periods shorter than the
// tide (no vector-potential transport) the flows of every version are the means of the step's
// face flows over the period, summed apart in the run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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

// ---- In the child: the face flows of every step summed over the averaging period under way,
// and their means when a period ends: per cell and layer the west-face flow [m3/s], per cell
// and interior interface the upward flow [m3/s], each with the mean of its magnitude.
struct FaceFlows {
  std::vector<double> u, ua, w, wa;  // sums, then means of the last period
  std::vector<double> mu, mua, mw, mwa;
  long steps = 0;
};
FaceFlows& face_flows() {
  static FaceFlows f;
  return f;
}
std::size_t at(i32 l, i32 k) { return static_cast<std::size_t>(l) * (KC + 1) + k; }

void watch_face_flows() {
  FaceFlows& f = face_flows();
  const std::size_t n = static_cast<std::size_t>(LC + 1) * (KC + 1);
  if (f.u.empty())
    for (auto* v : {&f.u, &f.ua, &f.w, &f.wa, &f.mu, &f.mua, &f.mw, &f.mwa}) v->assign(n, 0.0);
  if (N == 0) return;  // the state the first step starts from
  for (i32 l = 2; l <= LA; ++l) {
    for (i32 k = 1; k <= KC; ++k) {
      const double q = static_cast<double>(UVEL2(l, k)) * LAYERFRAC(k);
      f.u[at(l, k)] += q;
      f.ua[at(l, k)] += std::fabs(q);
    }
    for (i32 k = 1; k < KC; ++k) {
      const double q = static_cast<double>(WVEL(l, k)) * CELLAREA(l);
      f.w[at(l, k)] += q;
      f.wa[at(l, k)] += std::fabs(q);
    }
  }
  ++f.steps;
  if (NMMTLAST != N) return;
  const double s = static_cast<double>(f.steps);
  for (std::size_t m = 0; m < n; ++m) {
    f.mu[m] = f.u[m] / s, f.mua[m] = f.ua[m] / s, f.mw[m] = f.w[m] / s, f.mwa[m] = f.wa[m] / s;
    f.u[m] = f.ua[m] = f.w[m] = f.wa[m] = 0.0;
  }
  f.steps = 0;
}

// "QU I K MEAN MEAN-MAGNITUDE" per cell and layer, "QW I K ..." per interior interface.
std::string face_flow_figures() {
  const FaceFlows& f = face_flows();
  std::string out;
  char buf[160];
  for (i32 l = 2; l <= LA; ++l) {
    for (i32 k = 1; k <= KC; ++k) {
      std::snprintf(buf, sizeof buf, "QU %d %d %.17g %.17g\n", IL(l), k, f.mu[at(l, k)],
                    f.mua[at(l, k)]);
      out += buf;
    }
    for (i32 k = 1; k < KC; ++k) {
      std::snprintf(buf, sizeof buf, "QW %d %d %.17g %.17g\n", IL(l), k, f.mw[at(l, k)],
                    f.mwa[at(l, k)]);
      out += buf;
    }
  }
  return out;
}

const testing::ExampleCheckName kFaceFlows{"wasp-face-flows", face_flow_figures, watch_face_flows};

// The paths of the channel in file order with the mean flow each should carry and the mean
// magnitude of its step flows: the west faces of the six linkage cells (I = 3 to 8) of each
// layer from the surface down, then the one interface of the six cells, downward.
struct PathFlow {
  double q = 0.0, size = 0.0;
};
std::vector<PathFlow> expected_paths(const std::string& figures) {
  std::map<std::pair<int, int>, PathFlow> u, w;
  std::istringstream s(figures);
  for (std::string line; std::getline(s, line);) {
    std::istringstream ls(line);
    std::string tag;
    int i = 0, k = 0;
    PathFlow p;
    if (!(ls >> tag >> i >> k >> p.q >> p.size)) continue;
    (tag == "QU" ? u : w)[{i, k}] = p;
  }
  std::vector<PathFlow> out;
  for (int k = 2; k >= 1; --k)
    for (int i = 3; i <= 8; ++i) out.push_back(u[{i, k}]);
  for (int i = 3; i <= 8; ++i) out.push_back({-w[{i, 1}].q, w[{i, 1}].size});
  return out;
}

TEST(WaspVersionsExample, FlowsAreThePeriodMeansOfTheFaceFlows) {
  for (int version : {4, 5, 6}) {
    SCOPED_TRACE("WASP " + std::to_string(version));
    testing::ExampleProject p("wasp-channel");
    ASSERT_TRUE(p.change("     0    0    0    7      0  0  0   0    0    0   0     0",
                         "     0    0    0    " + std::to_string(version) +
                             "      0  0  0   0    0    0   0     0"));
    // Half-day periods, shorter than the tide.
    ASSERT_TRUE(p.change("      3   1440      0    0  0    0  0  0 1440       1       0",
                         "      3   1440      0    0  0    0  0  0  720       1       0"));
    const testing::ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "wasp-face-flows"}});
    testing::expect_ran(r);
    const std::vector<double> file =
        last_flows(testing::read_file(p.dir() / "#output/WASPDH.OUT"), version);
    const std::vector<PathFlow> want = expected_paths(r.faults);
    ASSERT_EQ(file.size(), 18u);
    ASSERT_EQ(want.size(), 18u);
    // The printed digits (four in WASP 4), and the 4-byte period sums of 720 step flows.
    const double digits = version == 4 ? 1e-3 : 1e-6;
    for (std::size_t n = 0; n < want.size(); ++n) {
      ASSERT_GT(want[n].size, 1e-3) << "path " << n + 1;
      EXPECT_NEAR(file[n], want[n].q, digits * std::fabs(want[n].q) + 4e-6 * want[n].size)
          << "path " << n + 1;
    }
  }
}

// Net inflow of each water segment from the 18 paths in file order: top layer, bottom layer,
// then the downward interface flows; the east face of the last column is a wall.
std::vector<double> segment_inflows(const std::vector<double>& q) {
  std::vector<double> net;
  for (int layer = 0; layer < 2; ++layer)
    for (int c = 0; c < 6; ++c) {
      const double west = q[layer * 6 + c], east = c < 5 ? q[layer * 6 + c + 1] : 0.0;
      const double down = q[12 + c];
      net.push_back(west - east + (layer == 0 ? -down : down));
    }
  return net;
}

// With day-long periods the paths add the vector-potential transport to the mean face flows:
// it moves water between the layers but none into or out of a segment, so each segment takes
// in what the mean face flows bring it (the run's volume change over the period).
TEST(WaspVersionsExample, EverySegmentTakesInWhatTheMeanFaceFlowsBringIt) {
  testing::ExampleProject p("wasp-channel");
  ASSERT_TRUE(p.change("     0    0    0    7      0  0  0   0    0    0   0     0",
                       "     0    0    0    6      0  0  0   0    0    0   0     0"));
  const testing::ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "wasp-face-flows"}});
  ASSERT_NO_FATAL_FAILURE(testing::expect_ran(r));
  const std::vector<double> file =
      last_flows(testing::read_file(p.dir() / "#output/WASPDH.OUT"), 6);
  const std::vector<PathFlow> want = expected_paths(r.faults);
  ASSERT_EQ(file.size(), 18u);
  std::vector<double> mean, size;
  for (const PathFlow& f : want) mean.push_back(f.q), size.push_back(f.size);
  const std::vector<double> got = segment_inflows(file), expected = segment_inflows(mean);
  bool shifted = false;
  for (std::size_t n = 0; n < 12; ++n) {
    const double scale = size[n % 6] + size[n % 6 + 6] + size[12 + n % 6];
    EXPECT_NEAR(got[n], expected[n], 4e-6 * scale) << "segment " << n + 1;
  }
  for (std::size_t n = 0; n < 18; ++n) shifted = shifted || std::fabs(file[n] - mean[n]) > 1e-3;
  EXPECT_TRUE(shifted) << "no vector-potential transport in the paths";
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
    ASSERT_EQ(flows.back().size(), 18u);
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
