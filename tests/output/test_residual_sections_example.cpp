// The residual vertical sections of the toxic, the cohesive and the non-cohesive sediment in a
// whole run: a copy of examples/sediment-channel with the residual writers on, one section of
// three cells along the channel and two averaging periods of 480 steps. Each family's file
// holds its own title, its header and one block per period; the last block of the toxic holds
// the mean of the toxic of every step of the last period, those of the sediment families the
// sums of the class period means the run left, cell by cell and layer by layer; one and four
// threads write the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

const char* const kFiles[] = {"RTOXCV1.OUT", "RSEDCV1.OUT", "RSNDCV1.OUT"};

// The toxic of the section cells, summed over the steps of the averaging period under way in
// double, and the period mean of the last period that ended: the averaging's own arrays are
// period sums again once the next step adds to them, so the mean is taken when a period ends.
struct ToxicMeans {
  std::vector<double> sum, mean;  // per section cell and layer
  long steps = 0;
};
ToxicMeans& toxic_means() {
  static ToxicMeans t;
  return t;
}
constexpr int kSectionI[] = {5, 6, 7};

void watch_toxic() {
  ToxicMeans& t = toxic_means();
  const std::size_t n = 3 * static_cast<std::size_t>(KC);
  if (t.sum.empty()) t.sum.assign(n, 0.0), t.mean.assign(n, 0.0);
  if (N == 0) return;  // the state the first step starts from
  for (int c = 0; c < 3; ++c)
    for (i32 k = 1; k <= KC; ++k) t.sum[c * KC + k - 1] += TOX(LIJ(kSectionI[c], 2), k, 1);
  ++t.steps;
  if (NMMTLAST != N) return;
  for (std::size_t m = 0; m < n; ++m) t.mean[m] = t.sum[m] / static_cast<double>(t.steps);
  t.sum.assign(n, 0.0);
  t.steps = 0;
}

// The last block of each family: the sediment families against the class sums the averaging
// formed for the writers, the toxic against the mean of its steps over the last period.
std::string residual_section_faults() {
  std::string out;
  for (int f = 0; f < 3; ++f) {
    std::vector<std::string> lines;
    std::ifstream in(std::string("#output/") + kFiles[f]);
    for (std::string s; std::getline(in, s);) lines.push_back(s);
    if (lines.size() < 6) {
      out += std::string(kFiles[f]) + " HAS " + std::to_string(lines.size()) + " LINES\n";
      continue;
    }
    // Three cells of a C1 line (I, J, ...) and a V line of KC values close the file.
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t m = lines.size() - 6 + 2 * c;
      std::istringstream c1(lines[m]), v(lines[m + 1]);
      i32 i = 0, j = 0;
      c1 >> i >> j;
      if (i != kSectionI[c] || j != 2) out += std::string(kFiles[f]) + ": " + lines[m] + "\n";
      const i32 l = LIJ(kSectionI[c], 2);
      for (i32 k = 1; k <= KC; ++k) {
        double got = NAN;
        v >> got;
        const double want = f == 0   ? toxic_means().mean[c * KC + k - 1]
                            : f == 1 ? SEDTLPF(l, k)
                                     : SNDTLPF(l, k);
        if (!(std::fabs(got - want) <= 5e-5 + 1e-5 * std::fabs(want)) || !(want > 0.0))
          out += std::string(kFiles[f]) + " CELL " + std::to_string(i) + "," + std::to_string(j) +
                 " LAYER " + std::to_string(k) + ": " + std::to_string(got) + " AGAINST " +
                 std::to_string(want) + "\n";
      }
    }
  }
  return out;
}

const testing::ExampleCheckName kResidualSections{"residual-sections", residual_section_faults,
                                                  watch_toxic};

TEST(ResidualSectionsExample, SedimentAndToxicSectionsHoldThePeriodMeans) {
  testing::ExampleProject p("sediment-channel");
  const std::string row = "      0     0       0       0     0\n";
  ASSERT_TRUE(p.change("       0      0     0 0   0   0      0   -1   0 0    0",
                       "       0      0     1 0   0   0      0   -1   0 0    0"));
  ASSERT_TRUE(p.change("      1   2880      0    0  0    0  0  0    1       1       0",
                       "      1    960      0    0  0    0  0  0  480       1       0"));
  ASSERT_TRUE(
      p.change("C74 NSECT  NPLOT  ISWITCH  IRES  IOPT\n" + row + row + row + row + row + row + row,
               "C74 NSECT  NPLOT  ISWITCH  IRES  IOPT\n"
               "      1     0       0       0     0\n" +
                   row + row + row +
                   "      0     0       0       1     0\n"
                   "      0     0       0       1     0\n"
                   "      0     0       0       1     0\n"));
  ASSERT_TRUE(p.change("C75  V1   NCELL  TITLE\n", "C75  V1   NCELL  TITLE\n   1   3   'ALONG'\n"));
  ASSERT_TRUE(
      p.change("C76  V1   I   J\n", "C76  V1   I   J\n   1   5   2\n   1   6   2\n   1   7   2\n"));
  const auto files = [&p] {
    std::vector<std::string> v;
    for (const char* f : kFiles)
      v.push_back(testing::read_file(p.dir() / ("#output/" + std::string(f))));
    return v;
  };
  const testing::ExampleRun one = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "residual-sections"}});
  testing::expect_ran(one);
  EXPECT_EQ(one.faults, "");
  const std::vector<std::string> first = files();
  const char* const titles[] = {"RESIDUAL TOXIC CONTAMIANT CONTOURS",
                                "RESIDUAL COHESIVE SED CONTOURS",
                                "RESIDUAL NONCOHESIVE SED CONTOURS"};
  for (int f = 0; f < 3; ++f) {
    const std::vector<std::string> lines = testing::split_lines(first[f]);
    // Three header lines, then per period a time line and two lines for each of three cells.
    ASSERT_EQ(lines.size(), 3u + 2u * 7u) << kFiles[f];
    EXPECT_TRUE(lines[0].starts_with(titles[f])) << lines[0];
    EXPECT_TRUE(lines[3].starts_with("       480")) << lines[3];
    EXPECT_TRUE(lines[10].starts_with("       960")) << lines[10];
  }
  const testing::ExampleRun four = p.run(4);
  testing::expect_ran(four);
  EXPECT_EQ(files(), first);
}

}  // namespace
}  // namespace kova
