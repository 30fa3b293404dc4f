// The layouts shared by the section and contour plot files: the section header with a title
// cut to 40 characters, long layer blocks going on on a new line, and the contour cell lines
// of each layout option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/plot_headers.hpp"
#include "snapshot_fixture.hpp"

namespace kova::testing {
namespace {

using PlotHeadersTest = SnapshotTest;

TEST_F(PlotHeadersTest, SectionHeaderCutsTheTitleAndListsTheLayerCentres) {
  make({.kc = 2});
  ZCEN(1) = 0.25f;
  ZCEN(2) = 0.75f;
  std::string out;
  section_header(out, "INSTANTANEOUS TANGENTIAL VELOCITY VECTORS", Text<20>("MOUTH"), 7);
  EXPECT_EQ(out,
            "INSTANTANEOUS TANGENTIAL VELOCITY VECTOR  MOUTH               \n"
            "         7         2\n"
            "      0.2500      0.7500\n");
  out.clear();
  section_header(out, "INSTANTANEOUS NORMAL VELOCITY CONTOURS", Text<20>("A"), 0);
  EXPECT_EQ(out.substr(0, 63), "INSTANTANEOUS NORMAL VELOCITY CONTOURS    A                   \n");
}

TEST_F(PlotHeadersTest, TimeAndCellLinesAndLongLayerBlocks) {
  make({});
  std::string out;
  plot_time_line(out, 25, 1500.0f);
  EXPECT_EQ(out, "        25  0.1500E+04\n");
  out.clear();
  section_cell_line(out, 2, 0.5f, -1.25f);
  // Two integers, a blank and four reals: the line ends before the unused fields.
  EXPECT_EQ(out, "    1    1    1002.000000   2002.000000      0.500000     -1.250000\n");
  EXPECT_EQ(out.size(), 68u);
  out.clear();
  std::vector<f32> v(13, 1.0f);
  layer_block(out, v);
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "      1.0000";
  EXPECT_EQ(out, twelve + "\n      1.0000\n");
}

TEST_F(PlotHeadersTest, ContourHeaderAndCellLinesByOption) {
  make({});
  std::string out;
  const std::vector<f32> levels{0.0f, 99.0f, -99.0f};
  contour_header(out, "INSTANTANEOUS HORIZ COHESIVE SEDIMENT CONC CONTOURS", levels);
  const std::string title = "INSTANTANEOUS HORIZ COHESIVE SEDIMENT CONC CONTOURS";
  EXPECT_EQ(out, title + std::string(80 - title.size(), ' ') +
                     "\n         3         3\n      0.0000     99.0000    -99.0000\n");
  const std::vector<f32> v{1.5f, 2.0f};
  struct Case {
    int option;
    std::string line;
  } cases[] = {
      {0, "       1.500000      2.000000\n"},
      {1, "    1    1       1.500000      2.000000\n"},
      {2, "    1    1    1002.000000   2002.000000      1.500000      2.000000\n"},
      {3, ""},
      {-1, ""},
  };
  for (const Case& c : cases) {
    out.clear();
    contour_cell_line(out, c.option, 2, v);
    EXPECT_EQ(out, c.line) << c.option;
  }
}

}  // namespace
}  // namespace kova::testing
