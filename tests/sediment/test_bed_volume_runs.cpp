// Whole runs of the sediment channel with its bed built from layer files (BEDLAY.INP,
// BEDBDN.INP, BEDDDN.INP, the classes as fractions of each layer's solids) and consolidating
// (card C37 value 2 = 1) toward the void ratio it starts at: whatever the specific volume of
// card C39/C41 value 3, the bed's volumes come from the specific gravity of value 4, as the
// set-up, the erosion and the deposition take them, so every layer keeps the thickness its
// solids and void ratio give, and the layers below the top keep the thickness of the files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "common/exact_store.hpp"
#include "hydro/example_run.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;

// The layers whose thickness differs from (1 + void ratio) x solids by more than 1e-5 of it,
// the solids from the class masses at 1 / (1e6 SSG); the largest departure of the layers below
// the top from the files' 0.05 m; the thinnest layer.
std::string bed_volume_faults() {
  std::string out;
  double below = 0.0, thinnest = 1e30;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KBT(l); ++k) {
      double solids = 0.0;
      for (i32 ns = 1; ns <= NSED; ++ns)
        solids += store_total(SEDB(l, k, ns), SEDBREM(l, k, ns)) / (1e6 * SEDCLASSP1(ns));
      for (i32 nx = 1; nx <= NSND; ++nx)
        solids += store_total(SNDB(l, k, nx), SNDBREM(l, k, nx)) / (1e6 * SEDCLASSP1(NSED + nx));
      const double h = store_total(HBED(l, k), HBEDREM(l, k));
      const double want = (1.0 + VRDBED(l, k)) * solids;
      thinnest = std::min(thinnest, h);
      if (k < KBT(l)) below = std::max(below, std::fabs(h - 0.05));
      if (std::fabs(h - want) > 1e-5 * want) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "CELL %d LAYER %d: THICKNESS %.9g, SOLIDS GIVE %.9g\n", l, k,
                      h, want);
        if (out.size() < 2000) out += buf;
      }
    }
  char buf[120];
  std::snprintf(buf, sizeof buf, "BED %.9g %.9g\n", below, thinnest);
  return buf + out;
}
const testing::ExampleCheckName kBedVolume("bed-volume", bed_volume_faults);

// One file of three layers per water cell (32), after its eight header lines and the option,
// layout and layer-count record.
std::string layer_file(const std::string& head, int option, const std::string& values) {
  std::string t = "C " + head + "\n";
  for (int n = 0; n < 7; ++n) t += "C\n";
  t += "  " + std::to_string(option) + "  0  3\n";
  for (int c = 0; c < 32; ++c) t += values + "\n";
  return t;
}

// The channel with its bed from the layer files and the class files, consolidating by
// relaxation at once to the void ratio of the files' porosity 0.4, the specific volume of both
// classes sden, 240 steps of 30 s (the channel's own step, over 2 hours).
void consolidating_channel(ExampleProject& p, const char* sden) {
  ASSERT_TRUE(p.change("      1   2880      0    0  0    0  0  0    1       1       0",
                       "      1    240      0    0  0    0  0  0    1       1       0"));
  ASSERT_TRUE(p.change("   86400.   0.  86400. 0.", "   86400.   0.   7200. 0."));
  ASSERT_TRUE(p.change("       1       0        0        0      0    0       0    3    0",
                       "       2       0        0        0      0    0       0    3    0"));
  ASSERT_TRUE(p.change("      1      0      1     0.1   0.4    0.5   0.2    2.0     1.5    0.0",
                       "      1      1      1     0.1   0.4    0.5   0.2    2.0 0.6666667    0.0"));
  ASSERT_TRUE(p.change("     10.0  26500.0  3.773585E-7  2.65",
                       std::string("     10.0  26500.0  ") + sden + "  2.65"));
  ASSERT_TRUE(p.change("     5.0   53000.0  3.773585E-7  2.65",
                       std::string("     5.0   53000.0  ") + sden + "  2.65"));
  // Layers of 0.05 m, bulk density 1990 kg/m3 and porosity 0.4: 0.03 m of solids of
  // specific gravity 2.65, a third of them cohesive.
  p.file("BEDLAY.INP", layer_file("BEDLAY.INP: THICKNESS [M]", 3, "  0.05  0.05  0.05"));
  p.file("BEDBDN.INP", layer_file("BEDBDN.INP: BULK DENSITY [KG/M3]", 1, "  1990.  1990.  1990."));
  p.file("BEDDDN.INP", layer_file("BEDDDN.INP: POROSITY", 2, "  0.4  0.4  0.4"));
  const auto classes = [&](const char* name, const char* fraction) {
    std::string t = std::string("C ") + name + ": FRACTIONS OF THE LAYER SOLIDS\n";
    for (int n = 0; n < 7; ++n) t += "C\n";
    t += "  0  1  3\n";
    for (int c = 0; c < 32; ++c)
      t += std::string("  ") + fraction + "  " + fraction + "  " + fraction + "\n";
    p.file(name, t);
  };
  classes("SEDB.INP", "0.3333333");
  classes("SNDB.INP", "0.6666667");
}

// Every layer keeps the thickness its solids and void ratio give, the layers below the top
// the files' thickness, and none is empty.
void expect_bed_volumes(const ExampleRun& r) {
  std::istringstream s(r.faults);
  std::string tag;
  double below = -1, thinnest = -1;
  s >> tag >> below >> thinnest;
  ASSERT_EQ(tag, "BED") << r.faults;
  EXPECT_LE(below, 1e-6) << r.faults;
  EXPECT_GT(thinnest, 0.0) << r.faults;
  EXPECT_EQ(r.faults.find("CELL"), std::string::npos) << r.faults;
}

TEST(BedVolumeRuns, AConsolidatingBedFromLayerFilesTakesItsVolumesFromTheSpecificGravity) {
  // The specific volume of both classes: as 1 / (1e6 SSG), none, and twice it.
  ExampleRun first;
  for (const char* sden : {"3.773585E-7", "0.0", "7.547170E-7"}) {
    SCOPED_TRACE(std::string("SDEN ") + sden);
    ExampleProject p("sediment-channel");
    consolidating_channel(p, sden);
    // No buoyancy (card C46 value 1) and no hindered settling: the specific volume has no
    // part in the water column either, so every value of it gives the same run.
    ASSERT_TRUE(p.change("        1.0      20.0    0.0", "        0.0      20.0    0.0"));
    const ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "bed-volume"}});
    testing::expect_ran(r);
    expect_bed_volumes(r);
    if (first.hashes.empty())
      first = r;
    else
      testing::expect_same_fields(first, r);
  }
}

// The same bed under the channel's salt wedge, the buoyancy on as shipped, at the channel's
// step of 30 s and over a whole day: the consolidation, the bed's pore water and its moving
// depth run with the density of the water. (The same channel at steps of 360 s, 12 times
// its own, goes unstable whatever the bed, with the consolidation off and a bed from the card
// masses as well: its internal waves then cross a 50 m cell in less than a step, which the
// explicit baroclinic force does not stand; without the buoyancy there are no internal waves.)
TEST(BedVolumeRuns, AConsolidatingBedUnderABuoyantChannelKeepsItsVolumes) {
  for (const bool day : {false, true}) {
    SCOPED_TRACE(day ? "a day" : "two hours");
    ExampleProject p("sediment-channel");
    consolidating_channel(p, "3.773585E-7");
    if (day) {
      ASSERT_TRUE(p.change("      1    240      0", "      1   2880      0"));
      ASSERT_TRUE(p.change("   86400.   0.   7200. 0.", "   86400.   0.  86400. 0."));
    }
    const ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "bed-volume"}});
    testing::expect_ran(r);
    ASSERT_GE(r.steps.back().n, day ? 2880 : 240);
    expect_bed_volumes(r);
    for (const auto& st : r.steps) ASSERT_LT(st.max_speed, 2.0) << "step " << st.n;
  }
}

}  // namespace
}  // namespace kova
