// The shipped tidal channel with salinity on scheme 4, dye on scheme 5 and the toxic class on
// scheme 5 (corrective pass and limiter on): the program runs it to the end with the
// higher-order schemes in place of the standard step; the limited fields stay within what the
// start, the sea and the river bring, and uniform fields stay uniform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "hydro/example_run.hpp"
#include "main/child_process.hpp"
#include "main/main.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The example with card C6 rows 1 to 5 set to salinity 4, dye 5 and the toxic 5, the last two
// with their corrective pass and limiter.
void higher_order_schemes(testing::ExampleProject& p) {
  const std::string rows =
      "      1   0   0    1   1  0  0  0      0      0\n"
      "      1   0   0    0   0  0  0  0      0      0\n"
      "      1   0   0    0   0  0  0  0      0      0\n"
      "      0   0   0    0   0  0  0  0      0      0\n"
      "      1   0   0    1   1  0  0  0      0      0\n";
  const std::string higher =
      "      1   0   4    1   1  0  0  0      0      0\n"
      "      1   0   0    0   0  0  0  0      0      0\n"
      "      1   0   5    1   1  0  0  0      0      0\n"
      "      0   0   0    0   0  0  0  0      0      0\n"
      "      1   0   5    1   1  0  0  0      0      0\n";
  ASSERT_TRUE(p.change(rows, higher)) << "card C6 of the example changed";
}

TEST(AdvectExample, ChannelRunsWithTheHigherOrderSchemes) {
  testing::ExampleProject p("channel-transport");
  higher_order_schemes(p);
  testing::RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP"};
  o.cwd = p.dir().path();
  o.timeout = 300.0;
  const testing::RunResult r = testing::run_program(o);
  ASSERT_FALSE(r.timed_out);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(occurrences(r.out, "COSTRAN"), 0) << r.out;
  EXPECT_EQ(occurrences(r.out, "T ADV TRANSP="), 1) << r.out;
}

// Faults of a field outside lo .. hi (by tol), or not finite.
std::string outside(const char* name, const LayerField& a, double lo, double hi, double tol) {
  double mn = 1e30, mx = -1e30;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const double v = a(l, k);
      if (!std::isfinite(v)) return std::string(name) + " NOT FINITE\n";
      mn = std::min(mn, v);
      mx = std::max(mx, v);
    }
  if (mn >= lo - tol && mx <= hi + tol) return "";
  return std::string(name) + " SPANS " + std::to_string(mn) + " .. " + std::to_string(mx) + "\n";
}

enum class Check { kBounded, kUniform };

// Runs the program in a child of this test on the folder and ends with the faults of the
// fields on stderr (status 0 when there are none).
[[noreturn]] void child(const std::string& dir, Check check) {
  if (::chdir(dir.c_str()) != 0) std::_Exit(3);
  std::fflush(stdout);
  if (::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(4);
  char name[] = "kova";
  char nop[] = "-NOP";
  char* argv[] = {name, nop, nullptr};
  const int status = KOVA(2, argv);
  std::string f;
  if (ISADVSCHEME(1) != 4 || ISADVSCHEME(3) != 5 || ISADVSCHEME(5) != 5) f += "NOT THE SCHEMES\n";
  const LayerField tox(TOX, 1);
  if (check == Check::kBounded) {
    // Start 0, sea 30, river 0: scheme 4 may leave small new extrema (1 % of the range); dye
    // (start 0, river 100, decaying) and the toxic (start 1, sea 0, river 5) are limited.
    f += outside("SAL", SAL, 0.0, 30.0, 0.3);
    f += outside("DYE", DYE, 0.0, 100.0, 1e-4);
    f += outside("TOX", tox, 0.0, 5.0, 1e-5);
  } else {
    f += outside("SAL", SAL, 0.0, 0.0, 1e-6);
    f += outside("DYE", DYE, 0.0, 0.0, 1e-6);
    f += outside("TOX", tox, 1.0, 1.0, 1e-5);
  }
  if (::chdir("/") == 0) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::fputs(f.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(status != 0 ? 5 : (f.empty() ? 0 : 6));
}

TEST(AdvectExample, ChannelFieldsStayWithinWhatStartSeaAndRiverBring) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::ExampleProject p("channel-transport");
  higher_order_schemes(p);
  EXPECT_EXIT(child(p.dir().path(), Check::kBounded), ::testing::ExitedWithCode(0), "");
}

// Sea and river bring the start values; through the flood and the turn of the tide (720 steps)
// every field keeps its value.
TEST(AdvectExample, ChannelUniformFieldsStayUniform) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::ExampleProject p("channel-transport");
  higher_order_schemes(p);
  int sea = 0;  // every sea boundary cell
  while (p.change("    30.0  18.0   0.0   0.0   0.0", "     0.0  20.0   0.0   0.0   1.0")) ++sea;
  ASSERT_GT(sea, 0);
  ASSERT_TRUE(p.change("     0.0  12.0  100.0   0.0   5.0", "     0.0  20.0    0.0   0.0   1.0"));
  ASSERT_TRUE(p.change("      1   2880      0    0", "      1    720      0    0"));
  ASSERT_TRUE(p.change("   86400.   0.  86400. 0.", "   86400.   0.  21600. 0."));
  EXPECT_EXIT(child(p.dir().path(), Check::kUniform), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kova
