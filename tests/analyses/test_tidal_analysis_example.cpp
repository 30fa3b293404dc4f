// A whole run of the tidal channel with the harmonic tidal analysis: the reference period is
// the M2 period, twelve periods in the two-time-level loop. The six files end with their
// header and the last two-period window, and the amplitude at the closed end is the boundary
// tide times 1 / |cos k L|.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

std::vector<std::string> lines(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::vector<std::string> v;
  for (std::string s; std::getline(f, s);) v.push_back(s);
  return v;
}

TEST(TidalAnalysisExample, ClosedEndAmplitudeAndTheLastWindowInEveryFile) {
  testing::ExampleProject p("tidal-channel");
  ASSERT_TRUE(p.change("      1   8640      0    0  0    0  0  0    1       1       0",
                       "     12    744      0    0  0    0  0  0    1       1       0"));
  ASSERT_TRUE(p.change("   1.   0.  518400.", "   1.   0.  44714.16"));
  ASSERT_TRUE(p.change("      0       0     0     0     0", "      0       0     0     0     1"));
  testing::RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP"};
  o.cwd = p.dir().path();
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
  o.timeout = 600.0;
  const testing::RunResult r = testing::run_program(o);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::filesystem::path out = std::filesystem::path(p.dir().path()) / "#output";
  for (const char* f :
       {"SURFAMP.OUT", "SURFPHA.OUT", "MAJAXIS.OUT", "MAJAPHA.OUT", "TIDELKC.OUT", "TIDELKB.OUT"}) {
    const auto v = lines(out / f);
    ASSERT_EQ(v.size(), 3u + 1u + 100u) << f;
    EXPECT_EQ(v[3], "      8928") << f;
  }
  const auto amp = lines(out / "SURFAMP.OUT");
  const double c = std::sqrt(9.81 * 10.0), length = 99.5 * 500.0;
  const double k = 2.0 * M_PI / 44714.16 / c;
  const double want = 0.5 / std::fabs(std::cos(k * length));
  const std::string& wall = amp.back();
  EXPECT_EQ(wall.substr(0, 10), "  101    2");
  EXPECT_NEAR(std::stod(wall.substr(37, 13)), want, 0.05 * want) << wall;
  EXPECT_NEAR(std::stod(amp[4].substr(37, 13)), 0.5, 0.02) << amp[4];
}

}  // namespace
}  // namespace kova
