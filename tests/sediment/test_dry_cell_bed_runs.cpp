// Whole runs of the tidal flat with a cohesive class, a sand class and a toxic over a bed, in
// one layer and in two: the water runs off the upper flat and back, and a cell that is dry at
// a sediment step exchanges nothing with its bed there. Its bed fluxes, its sand's equilibrium
// concentration and its toxic's bed-water fluxes are 0, its bed keeps its toxic to the bit,
// and the two-level balance of BAL2T.OUT, which sums the bed fluxes of every cell, closes the
// water and the bed parts of each class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "balances/balance_files.hpp"
#include "hydro/example_run.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;

// Toxic in the bed of cell l, remainders included [mg/m2].
double bed_toxic(i32 l) {
  double m = 0.0;
  for (i32 k = 1; k <= KB; ++k) m += double(TOXB(l, k, 1)) + TOXBREM(l, k, 1);
  return m;
}

struct DryWatch {
  long steps = -1;
  std::vector<int> wet;     // CELLWET after the previous step
  std::vector<double> bed;  // bed toxic after the previous step
  long dry_steps = 0;       // cell steps dry at both ends
  double flux = 0.0;        // largest |bed flux| or equilibrium value of a dry cell
  double moved = 0.0;       // largest change of a dry cell's bed toxic over a step [rel]
  double exchanged = 0.0;   // largest |cohesive bed flux| of a wet cell
};
DryWatch& dry_watch() {
  static DryWatch w;
  return w;
}
void watch_dry_cells() {
  DryWatch& w = dry_watch();
  w.steps += 1;
  if (w.wet.empty()) {
    w.wet.assign(LA + 1, 1);
    w.bed.assign(LA + 1, 0.0);
  }
  for (i32 l = 2; l <= LA; ++l) {
    const double bed = bed_toxic(l);
    if (!CELLWET(l)) {
      // The bed fluxes of both classes, the sand's equilibrium concentration, and the
      // toxic's bed-water fluxes: of the particles and of the pore water.
      for (const f32 f : {SEDFLUXK(l, 0, 1), SNDFLUXZ(l, 0, 1), SNDCELLFLX(l, 1), TOXWFLX(l, 0, 1),
                          TOXBFLX(l, KBT(l), 1), TOXBEDFLX(l, 1)})
        w.flux = std::max(w.flux, double(std::fabs(f)));
      if (w.steps > 0 && !w.wet[l]) {
        ++w.dry_steps;
        w.moved = std::max(w.moved, std::fabs(bed - w.bed[l]) / std::max(bed, 1e-30));
      }
    } else {
      w.exchanged = std::max(w.exchanged, double(std::fabs(SEDFLUXK(l, 0, 1))));
    }
    w.wet[l] = CELLWET(l) ? 1 : 0;
    w.bed[l] = bed;
  }
}
std::string dry_cell_figures() {
  const DryWatch& w = dry_watch();
  char buf[200];
  std::snprintf(buf, sizeof buf, "DRY %ld %.9g %.9g %.9g", w.dry_steps, w.flux, w.moved,
                w.exchanged);
  return buf;
}
const testing::ExampleCheckName kDry("dry_cells", dry_cell_figures, watch_dry_cells);

// The tidal flat with the sediment cards of the sediment channel (a cohesive class of 10 mg/L
// settling and eroding, a sand class of 5 mg/L, bed load, a toxic partitioning onto both,
// three bed layers), without its bank pair and with a fixed bed, in `layers` equal layers; the
// two-level balance on in intervals of 500 steps.
void sediment_flat(ExampleProject& p, int layers) {
  std::string inp = testing::read_file(p.dir() / "KOVA.INP");
  const std::string channel = testing::read_file(std::filesystem::path(KOVA_SOURCE_DIR) /
                                                 "examples/sediment-channel/KOVA.INP");
  const auto block = [](const std::string& s) {
    const std::size_t a = s.find("C36 SEDIMENT AND BED OPTIONS"), b = s.find("C46 BUOYANCY");
    return std::pair{a, b};
  };
  const auto [a, b] = block(inp);
  const auto [a2, b2] = block(channel);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(a2, std::string::npos);
  std::string cards = channel.substr(a2, b2 - a2);
  const auto replace = [&cards](const std::string& from, const std::string& to) {
    const std::size_t at = cards.find(from);
    if (at == std::string::npos) return false;
    cards.replace(at, from.size(), to);
    return true;
  };
  ASSERT_TRUE(replace("       0       0      0     0.0    0.0    1",
                      "       0       0      0     0.0    0.0    0"));
  ASSERT_TRUE(
      replace("      1      0      1     0.1   0.4", "      1      0      0     0.1   0.4"));
  inp.replace(a, b - a, cards);
  p.file("KOVA.INP", inp);
  ASSERT_TRUE(
      p.change("C22 NTOX NSED NSND NSSER NTSER NDSER NSFSER NTXSER NSDSER NSNSER BUDGET\n"
               "       0    0    0",
               "C22 NTOX NSED NSND NSSER NTSER NDSER NSFSER NTXSER NSDSER NSNSER BUDGET\n"
               "       1    1    1"));
  // Card C6: toxics, cohesive and sand transported (rows of groups 5, 6, 7).
  const std::string off = "      0   0   0    0   0  0  0  0      0      0\n";
  const std::string on = "      1   0   0    0   0  0  0  0      0      0\n";
  std::string rows, rows_on;
  for (int g = 0; g <= 8; ++g) {
    rows += off;
    rows_on += g >= 5 && g <= 7 ? on : off;
  }
  ASSERT_TRUE(p.change("C6 TRAN OPT ADV CORR LIM C6 C7 C8 RSTOVR RSTOUT\n" + rows,
                       "C6 TRAN OPT ADV CORR LIM C6 C7 C8 RSTOVR RSTOUT\n" + rows_on));
  // Wetting and drying with its cut-off variant (card C5 value 5 negative): a cell whose faces
  // have all closed is dry, CELLWET false, and the step computations skip it.
  ASSERT_TRUE(p.change("     0    0    0    0      1  0  0   0    0    0   0     0",
                       "     0    0    0    0     -1  0  0   0    0    0   0     0"));
  ASSERT_TRUE(p.change("       0      0     0 0   0   0      0    0   0 0    0",
                       "       0      0     0 0   0   0      0    0   1 0    0"));
  ASSERT_TRUE(p.change("      1   3000      0    0  0    0  0  0    1       1       0",
                       "      1   3000      0    0  0    0  0  0  500       1       0"));
  if (layers == 2) {
    ASSERT_TRUE(p.change("C9A KC V2 V3 V4 V5 V6\n     1", "C9A KC V2 V3 V4 V5 V6\n     2"));
    ASSERT_TRUE(p.change("C10 K LAYERFRAC\n    1 1.0", "C10 K LAYERFRAC\n    1 0.5\n    2 0.5"));
    ASSERT_TRUE(p.change("0.5 0. 1E-8 1E-12 0.", "0.5 0. 1E-8 1E-12 1E-4"));
  }
  for (const auto& [name, value] : {std::pair{"SEDW.INP", "10.0"}, std::pair{"SNDW.INP", "5.0"}}) {
    std::string t = "* INITIAL CONCENTRATION\n";
    for (int n = 0; n < 7; ++n) t += "*\n";
    t += "0\n";
    for (int c = 0; c < 30; ++c) {
      for (int k = 0; k < layers; ++k) t += std::string("  ") + value;
      t += "\n";
    }
    p.file(name, t);
  }
  std::string blbc;
  for (int n = 0; n < 12; ++n) blbc += "C\n";
  p.file("SEDBLBC.INP", blbc + "  0\n");
}

TEST(DryCellBedRuns, ADryCellExchangesNothingWithItsBed) {
  for (const int layers : {1, 2}) {
    SCOPED_TRACE(std::to_string(layers) + " layer(s)");
    ExampleProject p("tidal-flat");
    sediment_flat(p, layers);
    const ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "dry_cells"}});
    testing::expect_ran(r);
    std::string tag;
    long dry_steps = 0;
    double flux = -1, moved = -1, exchanged = -1;
    std::istringstream(r.faults) >> tag >> dry_steps >> flux >> moved >> exchanged;
    ASSERT_EQ(tag, "DRY") << r.faults;
    EXPECT_GT(dry_steps, 100);  // cells were dry over whole steps
    EXPECT_GT(exchanged, 0.0);  // and wet cells did trade with their beds
    EXPECT_EQ(flux, 0.0);
    EXPECT_EQ(moved, 0.0);
    if (layers == 2) testing::expect_same_fields(r, p.run(4));
    // Each class's water part and bed part close in every interval.
    const std::string bal = testing::read_file(p.dir() / "#output/BAL2T.OUT");
    for (const char* head : {"  NSED SEDBEG2T(NS)", "  NSND SNDBEG2T(NS)"}) {
      SCOPED_TRACE(head);
      const auto rows = testing::rows_under(bal, head, 2);
      ASSERT_EQ(rows.size() % 3, 0u);
      ASSERT_GE(rows.size(), 3u);
      for (std::size_t n = 0; n < rows.size(); ++n) {
        // N BEG OUT BMO END ERR ...: the error within the rounding of the report's 32-bit
        // sums, 2e-6 of the largest of its terms.
        const auto& row = rows[n];
        ASSERT_GE(row.size(), 6u);
        const double size = std::max({std::fabs(row[1]), std::fabs(row[2]), std::fabs(row[4])});
        EXPECT_LE(std::fabs(row[5]), 2e-6 * size + 1e-3) << "row " << n;
      }
    }
  }
}

}  // namespace
}  // namespace kova
