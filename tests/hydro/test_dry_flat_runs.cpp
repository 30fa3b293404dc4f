// Whole runs of the water-quality basin turned into a flat that drains at once: its bed steps up
// from -2 m at the west wall through -0.9 m and 0.2 m to 0.85 m at the east wall, and its surface
// starts tilted from -0.2 m to 1.1 m, so the third column's surface lies below the fourth's bed.
// The water falls off the east columns, and cells that drain fast are closed by the dry
// test while the old level's flows still run through their faces. On both time loops, with one
// layer and two, wetting and drying as given (card C5 value 5 = 1), with its cut-off variant
// (-1) and, on the two-level loop, with the iterative face test (99), at the basin's own step
// of 900 s and at 20 s: every run goes to its end, no depth falls below a tenth of the dry depth,
// and the closed basin keeps its water.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "hydro/example_run.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;

// Cell steps that ended with the cell closed by the dry test.
long& closed_cell_steps() {
  static long n = 0;
  return n;
}
void watch_closed_cells() {
  for (i32 l = 2; l <= LA; ++l) closed_cell_steps() += CELLDRYI(l) == 1 ? 1 : 0;
}
std::string closed_cells() { return "CLOSED " + std::to_string(closed_cell_steps()); }
const testing::ExampleCheckName kClosed("closed-cells", closed_cells, watch_closed_cells);

struct Flat {
  const char* loop;    // card C1A value 4: 1 the two-level loop, 0 the three-level loop
  int layers;          // 1 or 2 equal layers
  const char* wetdry;  // card C5 value 5
  bool short_step;     // 20 s steps over two hours, else 96 steps of 900 s over a day
};

void make_flat(ExampleProject& p, const Flat& f) {
  // Water only: the water-quality group off (card C6, group 8).
  ASSERT_TRUE(
      p.change("      0   0   0    0   0  0  0  0      0      0\n"
               "      1   0   0    0   0  0  0  0      0      0\n",
               "      0   0   0    0   0  0  0  0      0      0\n"
               "      0   0   0    0   0  0  0  0      0      0\n"));
  std::string dxdy = "C DXDY.INP: THE BASIN AS A FLAT THAT DRAINS EAST TO WEST\nC\nC\nC\n";
  const char* const column[4] = {"1.8   -2.0", "1.1333333   -0.9", "0.4666667   0.2",
                                 "0.25   0.85"};
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 5; ++i)
      dxdy += "  " + std::to_string(i) + "  " + std::to_string(j) + "   100.0   100.0   " +
              column[i - 2] + "   0.02\n";
  p.file("DXDY.INP", dxdy);
  ASSERT_TRUE(p.change("        0     0     0           1          0",
                       std::string("        0     0     0           ") + f.loop + "          0"));
  ASSERT_TRUE(p.change(
      "     0    0    0    0      1  0  0   0    0    0   0     0",
      std::string("     0    0    0    0  ") + f.wetdry + "  0  0   0    0    0   0     0"));
  // Three blocks of four cells, so that the threads share the grid.
  ASSERT_TRUE(p.change("    6  5 14   12    0    1    12", "    6  5 14   12    0    3     4"));
  const std::string steps = f.short_step ? "    360" : "     96";
  // The three-level loop with its correction pass every 8 steps.
  const std::string every = std::string(f.loop) == "0" ? "    8" : "    0";
  ASSERT_TRUE(
      p.change("      1     96      0    0  0    0  0  0    1       1       0",
               "      1 " + steps + "      0    0  0" + every + "  0  0    1       1       0"));
  if (f.short_step) {
    ASSERT_TRUE(p.change("   86400.   0.  86400. 0.", "   86400.   0.   7200. 0."));
  }
  if (f.layers == 1) {
    ASSERT_TRUE(p.change("C9A KC V2 V3 V4 V5 V6\n     2", "C9A KC V2 V3 V4 V5 V6\n     1"));
    ASSERT_TRUE(p.change("C10 K LAYERFRAC\n    1 0.5\n    2 0.5", "C10 K LAYERFRAC\n    1 1.0"));
  }
}

TEST(DryFlatRuns, ACellClosedDryGivesNoMoreThanItHoldsAndTheRunGoesOn) {
  for (const char* loop : {"1", "0"})
    for (const int layers : {1, 2})
      for (const char* wetdry : {" 1", "-1", "99"})
        for (const bool short_step : {false, true}) {
          if (std::string(wetdry) == "99" && std::string(loop) == "0") continue;
          const Flat f{loop, layers, wetdry, short_step};
          SCOPED_TRACE(std::string("loop ") + loop + ", " + std::to_string(layers) +
                       " layer(s), wetting and drying " + wetdry +
                       (short_step ? ", 20 s steps" : ", 900 s steps"));
          ExampleProject p("wq-basin");
          make_flat(p, f);
          const ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "closed-cells"}});
          testing::expect_ran(r);
          ASSERT_GE(r.steps.back().n, short_step ? 360 : 96);
          const double v0 = r.steps.front().volume;
          for (const auto& s : r.steps) {
            // The dry depth of card C11 is 0.05 m: a closed cell keeps a tenth of it.
            ASSERT_GE(s.min_depth, 0.005 - 1e-4) << "step " << s.n;
            ASSERT_NEAR(s.volume, v0, 1e-6 * v0) << "step " << s.n;
          }
          // Cells were closed dry, and stayed closed at the end of many steps.
          std::string tag;
          long closed = 0;
          std::istringstream(r.faults) >> tag >> closed;
          ASSERT_EQ(tag, "CLOSED") << r.faults;
          EXPECT_GT(closed, 10);
          if (layers == 2 && short_step) {
            testing::expect_same_fields(r, p.run(4));
            testing::expect_same_fields(r, p.run(8));
          }
        }
}

}  // namespace
}  // namespace kova
