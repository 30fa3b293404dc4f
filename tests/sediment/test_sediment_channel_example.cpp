// The shipped sediment channel (one cohesive and one sand class, three bed layers of the card
// masses at porosity 0.4, debug on): the program builds its bed at start-up and writes the
// eleven diagnostic files of the initial bed, which match the reference files line by line;
// the layers obey the bed relations (thickness from the solids, bulk density 1990 kg/m3). Its
// sediment step (erosion, bed load out through the open end, a bank pair, morphology) runs
// the whole day with either bed-load face scheme and gives the same bed on 1 and 4 threads; so
// does its toxic when it sorbs on organic carbon given per cell in water and bed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "balances/balance_files.hpp"
#include "hydro/example_run.hpp"
#include "main/child_process.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(SedimentChannelExample, BuildsTheBedAndWritesTheDiagnosticFiles) {
  testing::ExampleProject p("sediment-channel");
  testing::RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP"};
  o.cwd = p.dir().path();
  o.timeout = 300.0;
  const testing::RunResult r = testing::run_program(o);
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.code, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  const fs::path out = fs::path(p.dir().path()) / "#output";
  const fs::path golden = fs::path(KOVA_SOURCE_DIR) / "tests/fixtures/sediment/sediment-channel";
  for (const char* name :
       {"BEDINIT.SED", "BEDINIT.SND", "BEDINIT.VDR", "BEDINIT.POR", "BEDINIT.ZHB", "BEDINIT.BDN",
        "BEDINIT.ELV", "BEDINIT.TOX", "BEDINIT.VRS", "BEDINITC.VVF", "BEDINITF.VVF"}) {
    ASSERT_TRUE(fs::exists(out / name)) << name;
    EXPECT_EQ(slurp(out / name), slurp(golden / name)) << name;
  }
  // Each layer: 26,500 g/m2 of cohesive and 53,000 g/m2 of sand at SG 2.65 make 0.03 m of
  // solids, 0.05 m of bed at void ratio 2/3 and a bulk density of 400 + 0.6 x 2650.
  const std::string zhb = slurp(out / "BEDINIT.ZHB");
  EXPECT_NE(
      zhb.find("    2    2     -5.15000      0.15000      0.05000      0.05000      0.05000\n"),
      std::string::npos)
      << zhb;
  EXPECT_NE(slurp(out / "BEDINIT.BDN").find("   1990.00000   1990.00000   1990.00000\n"),
            std::string::npos);
}

// The final state of a run with the sediment step: the step was timed, and every concentration,
// bed mass and layer thickness, and the toxic in water and bed, is finite and not negative:
// below 0 by no more than a subnormal figure, the last place of a layer the exact settling
// has emptied (-3.6e-43 of toxic in one corner layer on the centred bed load), which is 0 to
// every digit a file prints.
std::string sediment_state_faults() {
  std::string out;
  if (!(TSSEDTOX > 0.0)) out += "TSSEDTOX IS NOT POSITIVE\n";
  auto check = [&](const char* name, const auto& a) {
    for (const f32 v : a)
      if (!std::isfinite(v) || v < -std::numeric_limits<f32>::min()) {
        out += std::string(name) + " HOLDS " + std::to_string(v) + "\n";
        return;
      }
  };
  check("SED", SED);
  check("SND", SND);
  check("SEDB", SEDB);
  check("SNDB", SNDB);
  check("HBED", HBED);
  check("TOX", TOX);
  check("TOXB", TOXB);
  return out;
}
const testing::ExampleCheckName kSedimentState("sediment_state", sediment_state_faults);

// The sediment state, and the particulate fractions of the toxic in water and bed between 0
// and 1 and above 0 somewhere in the bed.
std::string toxic_partition_faults() {
  std::string out = sediment_state_faults();
  auto within = [&](const char* name, const auto& a) {
    for (const f32 v : a)
      if (!(v >= 0.0f && v <= 1.0f)) {
        out += std::string(name) + " HOLDS " + std::to_string(v) + "\n";
        return;
      }
  };
  within("TOXWFPART", TOXWFPART);
  within("TOXBFPART", TOXBFPART);
  bool sorbed = false;
  for (const f32 v : TOXBFPART) sorbed = sorbed || v > 0.0f;
  if (!sorbed) out += "NO TOXIC IS PARTICULATE IN THE BED\n";
  return out;
}
const testing::ExampleCheckName kToxicPartition("toxic_partition", toxic_partition_faults);

TEST(SedimentChannelExample, SedimentStepRunsTheDayWithEitherBedLoadScheme) {
  for (const bool centred_upwind : {false, true}) {
    testing::ExampleProject p("sediment-channel");
    if (centred_upwind) {
      ASSERT_TRUE(p.change("       1     1.5   0.0   1.0   1.0   0.0   0.0    0.0       0 ",
                           "       1     1.5   0.0   1.0   1.0   0.0   0.0    0.0       1 "));
    }
    const testing::ExampleRun r = p.run(2, {}, {{"KOVA_EXAMPLE_CHECK", "sediment_state"}});
    SCOPED_TRACE(centred_upwind ? "BEDLOADOPT 1" : "BEDLOADOPT 0");
    testing::expect_ran(r);
    EXPECT_GE(r.steps.back().n, 2880);
    EXPECT_EQ(r.faults, "");
  }
}

TEST(SedimentChannelExample, OneAndFourThreadsGiveTheSameBedAndWater) {
  auto project = [] {
    auto p = std::make_unique<testing::ExampleProject>("sediment-channel");
    // 200 steps of the same 30 s: the reference period shrinks with the step count.
    EXPECT_TRUE(p->change("      1   2880      0", "      1    200      0"));
    EXPECT_TRUE(p->change("   86400.   0.  86400. 0.", "   86400.   0.  6000.  0."));
    EXPECT_TRUE(p->change("   32    0    2    16", "   32    0    4     8"));
    return p;
  };
  const testing::ExampleRun one = project()->run(1);
  const testing::ExampleRun four = project()->run(4);
  testing::expect_ran(one);
  testing::expect_ran(four);
  EXPECT_GE(one.steps.back().n, 200);
  for (const char* name : {"SED", "SND", "SEDB", "SNDB", "HBED", "BELV", "HP"})
    EXPECT_EQ(one.hashes.count(name), 1u) << name;
  testing::expect_same_fields(one, four);
}

// The sand in the bed of every open-boundary cell, remainders included [g/m2]: at the first
// call (before the first step) and, at the end, the largest change of it since.
struct BoundaryBeds {
  std::vector<double> start;
  double moved = 0.0;
};
BoundaryBeds& boundary_beds() {
  static BoundaryBeds b;
  return b;
}
double bed_sand(i32 l) {
  double m = 0.0;
  for (i32 k = 1; k <= KB; ++k) m += double(SNDB(l, k, 1)) + SNDBREM(l, k, 1);
  return m;
}
void watch_boundary_beds() {
  BoundaryBeds& b = boundary_beds();
  const bool first = b.start.empty();
  if (first) b.start.assign(static_cast<std::size_t>(LC) + 1, 0.0);
  for (i32 l = 2; l <= LA; ++l)
    if (CELLSWITCH(l) == 0.0f) {
      if (first) b.start[l] = bed_sand(l);
      b.moved = std::max(b.moved, std::fabs(bed_sand(l) - b.start[l]));
    }
}
// "MOVED g/m2".
std::string boundary_bed_figures() {
  watch_boundary_beds();
  char buf[80];
  std::snprintf(buf, sizeof buf, "MOVED %.9g\n", boundary_beds().moved);
  return buf;
}
const testing::ExampleCheckName kBoundaryBeds("boundary_beds", boundary_bed_figures,
                                              watch_boundary_beds);

// The channel open at its west end in one water layer, so that the tide's bed flow reaches the
// two open-boundary cells there (concentration boundaries too), with the balance of the loop
// over the day: the boundary cells' beds take no sand by bed load (they neither settle nor
// erode sand either), so their sand stays as it started, and the books of the sand close: on
// the two-level loop the error of BAL2T.OUT within 1e-3 of what the day moved and a few tens
// of last places of the mass, on the three-level loop the error of the sediment row of
// BUDGET.OUT likewise. Bed load into those cells left the books 6.8e6 g short on both loops.
TEST(SedimentChannelExample, OpenBoundaryCellsTakeNoBedLoadAndTheSandBooksClose) {
  for (const int loop : {1, 0}) {
    SCOPED_TRACE(loop == 1 ? "two-level" : "three-level");
    testing::ExampleProject p("sediment-channel");
    ASSERT_TRUE(p.change("C9A KC V2 V3 V4 V5 V6\n     3 ", "C9A KC V2 V3 V4 V5 V6\n     1 "));
    ASSERT_TRUE(
        p.change("    1 0.3333333\n    2 0.3333333\n    3 0.3333334\n", "    1 1.0000000\n"));
    for (const auto& [name, value] :
         {std::pair{"SEDW.INP", "10.0"}, std::pair{"SNDW.INP", "5.0"}}) {
      std::string t;
      for (int n = 0; n < 8; ++n) t += std::string("* ") + name + "\n";
      t += "0\n";
      for (int l = 0; l < 32; ++l) t += std::string("  ") + value + "\n";
      p.file(name, t);
    }
    ASSERT_TRUE(p.change("       0      0     0 0   0   0      0   -1   0 0    0",
                         "       0      0     0 0   0   0      0   -1   1 0    0"));
    ASSERT_TRUE(p.change("      1   2880      0    0  0    0  0  0    1       1       0",
                         loop == 1
                             ? "      1   2880      0    0  0    0  0  0 2880       1       0"
                             : "      1   2880      0    0  0    8  0  0 2880       1       0"));
    if (loop == 0) {
      ASSERT_TRUE(p.change("        0     0     0           1          0",
                           "        0     0     0           0          0"));
      ASSERT_TRUE(
          p.change("       1    1    1     0     0     0      0      0      0      0      0",
                   "       1    1    1     0     0     0      0      0      0      0      1"));
    }
    const testing::ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "boundary_beds"}});
    testing::expect_ran(r);
    std::istringstream f(r.faults);
    std::string tag;
    double moved = -1.0;
    f >> tag >> moved;
    ASSERT_EQ(tag, "MOVED") << r.faults;
    EXPECT_EQ(moved, 0.0);
    if (loop == 1) {
      // The sand's rows of the day, column and bed together, then the column alone: NSND, BEG,
      // OUT, BMO, END, ERR, RE, RO, FLUX (across the bed surface), bed load out.
      const auto rows = testing::rows_under(testing::read_file(p.dir() / "#output/BAL2T.OUT"),
                                            "  NSND SNDBEG2T(NS)");
      ASSERT_GE(rows.size(), 3u);  // the day's report first, then the run end's
      const auto& both = rows[0];
      const auto& column = rows[1];
      ASSERT_EQ(both.size(), 10u);
      ASSERT_EQ(column.size(), 10u);
      const double day = std::fabs(column[2]) + std::fabs(column[8]);
      EXPECT_GT(day, 1e6);
      const f32 m = f32(both[4]);
      EXPECT_LE(std::fabs(both[5]), 1e-3 * day + 32.0 * (std::nextafter(m, 2.0f * m) - m));
    } else {
      // N, BSEDBEG, SSEDBEG, SEDIN, SEDOUT, SEDBMO, BSEDEND, SSEDEND, SEDERR: the classes
      // together, a bed of 3.6e10 g whose last place is 4,096 g.
      const auto rows = testing::budget_rows(testing::read_file(p.dir() / "#output/BUDGET.OUT"));
      ASSERT_EQ(rows.size(), 1u);
      ASSERT_EQ(rows[0].size(), 11u);
      EXPECT_GT(std::fabs(rows[0][4]), 1e6);
      EXPECT_LE(std::fabs(rows[0][8]), 1e-3 * std::fabs(rows[0][4]) + 32.0 * 4096.0);
    }
  }
}

// Text of an organic-carbon side file: eight header lines, the layout line, then one record of
// values per water cell (no leading integers), each cell's values scaled by 1 + L/32 so that the
// carbon, and the partition with it, varies along the channel.
std::string carbon_file(const std::string& head, double value, int values, int cells) {
  std::string t;
  for (int n = 1; n <= 8; ++n) t += "C " + head + " HEADER " + std::to_string(n) + "\n";
  t += head == "BED" ? "0 0 1\n" : "0\n";
  char buf[64];
  for (int l = 2; l <= cells + 1; ++l) {
    for (int k = 0; k < values; ++k) {
      std::snprintf(buf, sizeof buf, " %.4f", value * (1.0 + l / 32.0));
      t += buf;
    }
    t += "\n";
  }
  return t;
}

// The toxic partitioned to dissolved and particulate organic carbon (TOXC44OPT 1) of the four
// per-cell files DOCW.INP, POCW.INP (3 layers) and DOCB.INP, POCB.INP (one value for the 3 bed
// layers), with toxic in the bed at the start: the program reads the files, runs 200 steps of
// the sediment step to the end, keeps the toxic finite and not negative in water and bed, and
// gives the same toxic, bed toxic and bed particulate fraction on 1 and 4 threads.
TEST(SedimentChannelExample, OrganicCarbonPartitionedToxicRunsTheSameOnOneAndFourThreads) {
  auto project = [] {
    auto p = std::make_unique<testing::ExampleProject>("sediment-channel");
    EXPECT_TRUE(p->change("      1   2880      0", "      1    200      0"));
    EXPECT_TRUE(p->change("   86400.   0.  86400. 0.", "   86400.   0.  6000.  0."));
    EXPECT_TRUE(p->change("   32    0    2    16", "   32    0    4     8"));
    EXPECT_TRUE(p->change("      1    0       0       1.0    0.0    0.0     0    0.0     0",
                          "      1    0       0       1.0    2.0    0.0     0    0.0     0"));
    EXPECT_TRUE(p->change("      1    0     0    0    0    0    0.0    0.0    0.0   0.0",
                          "      1    1     0    0    0    0    0.0    0.0    0.0   0.0"));
    EXPECT_TRUE(p->change("       0      0      0      0     0.0   0.0   0.0   0.0",
                          "       1      1      1      1     0.0   0.0   0.0   0.0"));
    EXPECT_TRUE(
        p->change("      1  1    0     0.0    0.0     0      0.0    0.0\n"
                  "      1  2    0     0.0    0.0     0      0.0    0.0",
                  "      1  1    0     0.05   0.0     0      0.01   0.0\n"
                  "      1  2    0     0.25   0.0     0      1.0E-3 0.0"));
    p->file("DOCW.INP", carbon_file("WATER", 5.0, 3, 32));
    p->file("POCW.INP", carbon_file("WATER", 2.0, 3, 32));
    p->file("DOCB.INP", carbon_file("BED", 10.0, 1, 32));
    p->file("POCB.INP", carbon_file("BED", 1000.0, 1, 32));
    return p;
  };
  const std::vector<std::pair<std::string, std::string>> env = {
      {"KOVA_EXAMPLE_CHECK", "toxic_partition"}};
  const testing::ExampleRun one = project()->run(1, {}, env);
  const testing::ExampleRun four = project()->run(4, {}, env);
  testing::expect_ran(one);
  testing::expect_ran(four);
  EXPECT_GE(one.steps.back().n, 200);
  // The child writes the program's console to its stderr.
  const std::string console = one.run.out + one.run.err;
  for (const char* name : {"DOCW.INP", "POCW.INP", "DOCB.INP", "POCB.INP"})
    EXPECT_NE(console.find(std::string("READING ") + name), std::string::npos) << name;
  EXPECT_EQ(one.faults, "");
  EXPECT_EQ(four.faults, "");
  for (const char* name : {"TOX", "TOXB", "TOXBFPART"}) {
    ASSERT_EQ(one.hashes.count(name), 1u) << name;
    ASSERT_EQ(four.hashes.count(name), 1u) << name;
    EXPECT_EQ(one.hashes.at(name), four.hashes.at(name)) << name;
  }
  testing::expect_same_fields(one, four);
}

}  // namespace
}  // namespace kova
