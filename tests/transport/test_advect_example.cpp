// The shipped tidal channel with salinity on scheme 4, dye on scheme 5 and the toxic class on
// scheme 5 (corrective pass and limiter on): the program runs it to the end with the
// higher-order schemes in place of the standard step and nothing skipped in their stead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hydro/example_run.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(AdvectExample, ChannelRunsWithTheHigherOrderSchemes) {
  const std::filesystem::path example =
      std::filesystem::path(KOVA_SOURCE_DIR) / "examples" / "channel-transport";
  if (!std::filesystem::exists(example)) GTEST_SKIP() << "the transport example is not shipped";
  testing::ExampleProject p("channel-transport");
  // Card C6 rows 1 to 5: salinity 4, dye 5 with its pass and limiter, the toxic 5.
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

}  // namespace
}  // namespace kova
