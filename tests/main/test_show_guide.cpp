// The console display as the card page shows it: the seiche's SHOW.INP is the page's worked
// example, and the seiche run with card C2 value 11 = 1 shows the lines the page prints, the
// surface at its cell as the start tilt gives it, and writes the files of the run without it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::read_file;
using testing::RunResult;
using testing::TempDir;

// The n-th (from 0) fenced block after the heading of the display's section of doc/cards.md.
std::string page_block(int n) {
  const std::string page = read_file((fs::path(KOVA_SOURCE_DIR) / "doc/cards.md").string());
  std::size_t at = page.find("### The console display: `SHOW.INP`");
  if (at == std::string::npos) return "";
  for (int k = 0; k <= n; ++k) {
    at = page.find("```\n", at);
    if (at == std::string::npos) return "";
    at += 4;
    if (k < n) at = page.find("```\n", at) + 4;
  }
  return page.substr(at, page.find("```\n", at) - at);
}

TEST(ShowGuide, TheSeichesDisplayIsTheOneThePageShows) {
  TempDir shown, plain;
  for (const TempDir* d : {&shown, &plain}) testing::copy_example(*d, "seiche");
  EXPECT_EQ(read_file(shown / "SHOW.INP"), page_block(0)) << "the page's worked example";
  testing::replace_once(shown / "KOVA.INP",
                        "       0      0     0 0   0   0      0    0   0 0    0",
                        "       0      0     0 0   0   0      0    0   0 0    1");
  const RunResult r = testing::run_kova(shown, 60.0);
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string lines = page_block(1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(count_of(r.out, lines), 1) << r.out;
  // 1202 steps, a line every 60th: 21 value lines, the headings again after the 20th.
  EXPECT_EQ(count_of(r.out, "    DAYS      SEC   CM  CM/S CM/S  PPT"), 2) << r.out;
  EXPECT_EQ(count_of(r.out, " ** ELAPSED CPU TIME: "), 1) << r.out;
  // The first line: the start tilt 0.1 m cos(pi x / L) at the centre of cell 11, x = 2375 m.
  const std::size_t first = r.out.find("    0.000  10.000");
  ASSERT_NE(first, std::string::npos) << r.out;
  std::istringstream values(r.out.substr(first, r.out.find('\n', first) - first));
  double day = 0, step = 0, surface = 0;
  values >> day >> step >> surface;
  EXPECT_EQ(surface, std::round(10.0 * std::cos(M_PI * 2375.0 / 10000.0)));
  // The display changes no result.
  ASSERT_EQ(testing::run_kova(plain, 60.0).code, 0);
  EXPECT_EQ(read_file(shown / "#output/SELTS01.OUT"), read_file(plain / "#output/SELTS01.OUT"));
}

}  // namespace
}  // namespace kova
