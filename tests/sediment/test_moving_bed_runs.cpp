// Whole runs of a day of the sediment channel with a moving bed (card C37 value 3 = 1) over
// beds of 9e3 and 9e5 g/m2 a layer, on both time loops, also with depths x10: the bed surface
// follows the bed's mass (its change is the volume of the solids gained or lost at the bed's
// void ratio, within 1 %) and BELV stays within half its spacing of it, the water of a closed
// channel gives way to a deposit by as much as the bed rose (within 1 %, and the rounding of
// the depths the deposit sets moving: 5e-7 of the water's volume), and the bulk density
// of a bed at constant porosity stays (within 1e-3 kg/m3). A step's change here lies far below
// the single-precision spacing of the thick layers, of the bed surface and of the deep water.
// The multi-class bed does the same over a thick core, settling from still water or eroding at
// a constant stress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Solids volume of the bed of cell l, masses with their remainders [m3/m2].
double bed_solids(i32 l) {
  double v = 0.0;
  for (i32 k = 1; k <= KB; ++k) {
    for (i32 ns = 1; ns <= NSED; ++ns)
      v += (double(SEDB(l, k, ns)) + SEDBREM(l, k, ns)) / (1.0e6 * double(SEDCLASSP1(ns)));
    for (i32 nx = 1; nx <= NSND; ++nx)
      v += (double(SNDB(l, k, nx)) + SNDBREM(l, k, nx)) / (1.0e6 * double(SEDCLASSP1(NSED + nx)));
  }
  return v;
}

// Elevation of the bed surface of cell l as the layers hold it, their remainders included [m].
double bed_surface(i32 l) {
  double h = 0.0;
  for (i32 k = 1; k <= KBT(l); ++k) h += double(HBED(l, k)) + HBEDREM(l, k);
  return double(ZBEDB(l)) + h;
}

struct MovingBed {
  bool started = false;
  std::vector<double> surface0, belv0, hp0, solids0;  // by cell [m, m, m, m3/m2]
  double bden_drift = 0.0;                 // largest |bulk density - start| of a layer [kg/m3]
  std::vector<std::vector<double>> bden0;  // by cell and layer [kg/m3]
};
MovingBed& moving_bed() {
  static MovingBed m;
  return m;
}
void watch_moving_bed() {
  MovingBed& m = moving_bed();
  if (!m.started) {
    m.started = true;
    m.surface0.assign(LC + 1, 0.0);
    m.belv0.assign(LC + 1, 0.0);
    m.hp0.assign(LC + 1, 0.0);
    m.solids0.assign(LC + 1, 0.0);
    m.bden0.assign(LC + 1, std::vector<double>(KB + 1, 0.0));
    for (i32 l = 2; l <= LA; ++l) {
      m.surface0[l] = bed_surface(l);
      m.belv0[l] = BELV(l);
      m.hp0[l] = HP(l);
      m.solids0[l] = bed_solids(l);
      for (i32 k = 1; k <= KB; ++k) m.bden0[l][k] = BDENBED(l, k);
    }
    return;
  }
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KBT(l); ++k)
      if (m.bden0[l][k] > 0.0)
        m.bden_drift = std::max(m.bden_drift, std::fabs(BDENBED(l, k) - m.bden0[l][k]));
}
// One line, all summed over the cells [m3]: the change of the bed surface as the layers hold it,
// of the bed's solids at the bed's void ratio, of the depth and of BELV in the interior cells;
// then the largest distance of BELV from the layers' surface [its single-precision spacings],
// the bulk-density drift [kg/m3] and the water's volume at the start [m3].
std::string moving_bed_figures() {
  const MovingBed& m = moving_bed();
  const double e0 = C37PAR5 / (1.0 - C37PAR5);
  double elev = 0.0, volume = 0.0, depth = 0.0, inner = 0.0, off = 0.0, water = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    const double a = CELLAREA(l);
    elev += a * (bed_surface(l) - m.surface0[l]);
    volume += a * (1.0 + e0) * (bed_solids(l) - m.solids0[l]);
    const double spacing = std::nextafter(std::fabs(BELV(l)), 1e30f) - std::fabs(BELV(l));
    off = std::max(off, std::fabs(double(BELV(l)) - bed_surface(l)) / spacing);
    water += a * m.hp0[l];
    if (CELLSWITCH(l) != 0.0f) {
      depth += a * (double(HP(l)) - m.hp0[l]);
      inner += a * (double(BELV(l)) - m.belv0[l]);
    }
  }
  char buf[200];
  std::snprintf(buf, sizeof buf, "FIGURES %.9g %.9g %.9g %.9g %.9g %.9g %.9g", elev, volume, depth,
                inner, off, m.bden_drift, water);
  return buf;
}
const testing::ExampleCheckName kMovingBed("moving_bed", moving_bed_figures, watch_moving_bed);

struct Figures {
  double elev = 0, volume = 0, depth = 0, inner = 0, off = 0, bden_drift = 0, water = 0;
};
Figures figures_of(const testing::ExampleRun& r) {
  Figures f;
  std::istringstream s(r.faults);
  std::string tag;
  s >> tag >> f.elev >> f.volume >> f.depth >> f.inner >> f.off >> f.bden_drift >> f.water;
  EXPECT_EQ(tag, "FIGURES") << r.faults;
  return f;
}

enum class Bed { Deposit, Erode };

struct Case {
  const char* what;
  int loop;      // card C1A value 4: 1 the two-level loop, 0 the three-level loop
  double mass;   // bed mass of each layer, a third cohesive, two thirds sand [g/m2]
  Bed bed;       // a still channel settling onto the bed, or the tidal channel eroding it
  double depth;  // factor on the depths and bottom elevations of card C11
  double conc;   // cohesive concentration the still water starts from [mg/L]
  double ws;     // its settling speed [m/s]
};

// The sediment channel, changed for the case; its bed keeps its porosity 0.4 (constant
// porosity, no consolidation) and does not split its thick layers.
testing::ExampleRun run_case(const Case& c) {
  testing::ExampleProject p("sediment-channel");
  const auto change = [&](const std::string& from, const std::string& to) {
    EXPECT_TRUE(p.change(from, to)) << from;
  };
  if (c.loop == 0) {  // eight steps to a sediment step and a correction pass
    change("        0     0     0           1          0",
           "        0     0     0           0          0");
    change("      1   2880      0    0  0    0  0", "      1   2880      0    0  0    8  0");
  }
  char row[120];
  if (c.depth != 1.0) {
    std::snprintf(row, sizeof row,
                  "   100. 50. 1.  0      0.      1.     0.1  0.   %.1f     0.05 0.1  0.   %.1f",
                  c.depth, c.depth);
    change("   100. 50. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1.", row);
  }
  // Thick layers: no split below 100 m.
  change("      1      0      1     0.1   0.4", "      1      0      1     100.0 0.4");
  char coh[120], snd[120];
  std::snprintf(coh, sizeof coh, "     10.0 %9.1f  3.773585E-7  2.65", c.mass / 3.0);
  change("     10.0  26500.0  3.773585E-7  2.65", coh);
  std::snprintf(snd, sizeof snd, "     5.0  %9.1f  3.773585E-7  2.65", 2.0 * c.mass / 3.0);
  change("     5.0   53000.0  3.773585E-7  2.65", snd);
  if (c.bed == Bed::Deposit) {
    // A closed channel at rest: no open side, no river, no bank erosion; clear of sand, the
    // cohesive class settling onto a bed that does not erode. Its water keeps its volume, so
    // the depth loses what the bed gains.
    change("       0    2    0    0     0    0     1      0.",
           "       0    0    0    0     0    0     1      0.");
    change("    2 2  0  0  1\n    2 3  0  0  1\n", "");
    change("      1.2E-6    0     2     0     0", "      1.2E-6    0     0     0     0");
    change(
        "     2   2   10    0    0    0    0    0    0    0\n"
        "     2   3   10    0    0    0    0    0    0    0\n",
        "");
    for (int n = 0; n < 2; ++n) {
      change("    30.0  18.0   0.0   0.0   0.0\n    30.0  18.0   0.0   0.0   0.0\n", "");
      change("     0.0  0.0\n     0.0  0.0\n", "");
    }
    change("    17   2    1.0", "    17   2    0.0");
    change("        1.0      20.0    0.0", "        0.0      20.0    0.0");
    change("       0       0      0     0.0    0.0    1",
           "       0       0      0     0.0    0.0    0");
    std::snprintf(row, sizeof row, "%.1E  0.0   0.0  1.0E+3", c.ws);
    change("1.0E-5  0.0   0.0  1.0E-4", row);
    change("      4     0    0.001  2.0E-5", "      4     0    0.001  1.0E+3");
    std::string sedw = "* COHESIVE\n", sndw = "* SAND\n";
    for (int n = 0; n < 7; ++n) sedw += "*\n", sndw += "*\n";
    sedw += "0\n", sndw += "0\n";
    std::snprintf(row, sizeof row, "  %.1f %.1f %.1f\n", c.conc, c.conc, c.conc);
    for (int l = 0; l < 32; ++l) sedw += row, sndw += "  0.0 0.0 0.0\n";
    p.file("SEDW.INP", sedw);
    p.file("SNDW.INP", sndw);
  } else {
    // The tide and the river over a bed that takes no cohesive deposit.
    change("1.0E-5  0.0   0.0  1.0E-4", "1.0E-5  0.0   0.0  0.0");
  }
  return p.run(2, {}, {{"KOVA_EXAMPLE_CHECK", "moving_bed"}});
}

TEST(MovingBedRuns, BedSurfaceFollowsTheMassOfAThickBedOnBothLoops) {
  const Case cases[] = {
      {"deposit 9e3, two-level", 1, 9e3, Bed::Deposit, 1.0, 100.0, 1e-5},
      {"deposit 9e5, two-level", 1, 9e5, Bed::Deposit, 1.0, 100.0, 1e-5},
      {"erode 9e3, two-level", 1, 9e3, Bed::Erode, 1.0, 0.0, 0.0},
      {"erode 9e5, two-level", 1, 9e5, Bed::Erode, 1.0, 0.0, 0.0},
      {"deposit 9e3, three-level", 0, 9e3, Bed::Deposit, 1.0, 100.0, 1e-5},
      {"deposit 9e5, three-level", 0, 9e5, Bed::Deposit, 1.0, 100.0, 1e-5},
      {"erode 9e3, three-level", 0, 9e3, Bed::Erode, 1.0, 0.0, 0.0},
      {"erode 9e5, three-level", 0, 9e5, Bed::Erode, 1.0, 0.0, 0.0},
      {"deposit 9e5, depths x10, two-level", 1, 9e5, Bed::Deposit, 10.0, 500.0, 1e-4},
      {"deposit 9e5, depths x10, three-level", 0, 9e5, Bed::Deposit, 10.0, 500.0, 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ExampleRun r = run_case(c);
    testing::expect_ran(r);
    const Figures f = figures_of(r);
    EXPECT_NEAR(f.elev / f.volume, 1.0, 0.01);
    EXPECT_LE(f.off, 0.5);
    if (c.bed == Bed::Deposit) {
      // The deposit tilts the surface and sets the water moving; the two-level loop's
      // single-precision depths then round the water's volume by some 3e-7 of it in the run
      // (0.2 m3 of the 720,000 m3 against an 8 m3 deposit), the three-level loop's by less.
      EXPECT_NEAR(-f.depth, f.inner, 0.01 * f.inner + 5e-7 * f.water);
    }
    EXPECT_LT(f.bden_drift, 1e-3);
  }
}

// ---- The multi-class bed: the multi-class channel closed and at rest, its depths scaled, over
// cores whose bottom layer is 50 m thick (a single-precision spacing of 3.8e-6 m of the bed's
// thickness, the size of a step's change) at depths x100.
struct ZljMovingBed {
  bool started = false;
  std::vector<double> belv0, hp0;
  std::vector<std::vector<double>> mass0;  // by cell and layer [g/cm2]
};
ZljMovingBed& zlj_moving_bed() {
  static ZljMovingBed m;
  return m;
}
void watch_zlj_moving_bed() {
  ZljMovingBed& m = zlj_moving_bed();
  if (m.started) return;
  m.started = true;
  m.belv0.assign(LC + 1, 0.0);
  m.hp0.assign(LC + 1, 0.0);
  m.mass0.assign(LC + 1, std::vector<double>(KB + 1, 0.0));
  for (i32 l = 2; l <= LA; ++l) {
    m.belv0[l] = BELV(l);
    m.hp0[l] = HP(l);
    for (i32 k = 1; k <= KB; ++k) m.mass0[l][k] = ZLJBEDA(k, l);
  }
}
// One line, summed over the interior cells [m3]: the change of BELV, of the bed's layers as
// volume (each layer's mass change at its bulk density) and of the depth; then the largest
// distance of BELV from the surface the layers give [its single-precision spacings].
std::string zlj_moving_bed_figures() {
  const ZljMovingBed& m = zlj_moving_bed();
  double elev = 0.0, volume = 0.0, depth = 0.0, off = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    if (CELLSWITCH(l) == 0.0f) continue;
    const double a = CELLAREA(l);
    double thick = 0.0;
    for (i32 k = 1; k <= KB; ++k) {
      const double rho = ZLJBEDDEN(k, l);
      if (rho > 0.0) {
        volume += a * 0.01 * (ZLJBEDA(k, l) - m.mass0[l][k]) / rho;
        thick += double(0.01f) * ZLJBEDA(k, l) / rho;
      }
    }
    elev += a * (double(BELV(l)) - m.belv0[l]);
    depth += a * (double(HP(l)) - m.hp0[l]);
    const double spacing = std::nextafter(std::fabs(BELV(l)), 1e30f) - std::fabs(BELV(l));
    off = std::max(off, std::fabs(double(BELV(l)) - (double(ZBEDB(l)) + thick)) / spacing);
  }
  char buf[160];
  std::snprintf(buf, sizeof buf, "FIGURES %.9g %.9g %.9g %.9g", elev, volume, depth, off);
  return buf;
}
const testing::ExampleCheckName kZljMovingBed("sedzlj_moving_bed", zlj_moving_bed_figures,
                                              watch_zlj_moving_bed);

// Six hours of the closed channel on the loop (card C1A value 4), the fine class settling from
// 500 mg/L onto a bed under no stress or the bed eroding at a constant stress above its
// critical ones.
testing::ExampleRun run_zlj_case(int loop, bool erode, const char* depth_factor) {
  testing::ExampleProject p("sedzlj-channel");
  const auto change = [&](const std::string& from, const std::string& to) {
    EXPECT_TRUE(p.change(from, to)) << from;
  };
  const auto change_in = [&](const char* name, const std::string& from, const std::string& to) {
    std::string t = testing::read_file(p.dir() / name);
    for (std::size_t at = t.find(from); at != std::string::npos; at = t.find(from, at + to.size()))
      t.replace(at, from.size(), to);
    p.file(name, t);
  };
  if (loop == 0) {
    change("        0     0     0           1          0",
           "        0     0     0           0          0");
    change("      1   2880      0    0  0    0  0", "      1    720      0    0  0    8  0");
  } else {
    change("      1   2880      0    0  0    0  0", "      1    720      0    0  0    0  0");
  }
  change("   86400.   0.  86400. 0.", "   86400.   0.  21600. 0.");
  change("   100. 50. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1.",
         std::string("   100. 50. 1.  0      0.      1.     0.1  0. ") + depth_factor +
             "     0.05 0.1  0. " + depth_factor);
  // Closed and at rest: no open side, no river, no buoyancy.
  change("       0    3    0    0     0    0     1      0.",
         "       0    0    0    0     0    0     1      0.");
  change("    2 2  0  0  1\n    2 3  0  0  1\n    2 4  0  0  1\n", "");
  change("    13   3    1.0     0", "    13   3    0.0     0");
  change("        1.0      20.0    0.0      0      0      1.2E-6    0     3",
         "        0.0      20.0    0.0      0      0      1.2E-6    0     0");
  change(
      "     2   2   10    0    0    0    0    0    0    0\n"
      "     2   3   10    0    0    0    0    0    0    0\n"
      "     2   4   10    0    0    0    0    0    0    0\n",
      "");
  for (int n = 0; n < 2; ++n) {
    change(
        "    30.0  18.0   0.0   0.0   0.0\n    30.0  18.0   0.0   0.0   0.0\n"
        "    30.0  18.0   0.0   0.0   0.0\n",
        "");
    change("     0.0  0.0  0.0\n     0.0  0.0  0.0\n     0.0  0.0  0.0\n", "");
  }
  change_in("erate.sdf", "  0.0  0.0  2.0  5.0  50.0", "  0.0  0.0  2.0  5.0  5000.0");
  if (erode) {
    change_in("SEDW.INP", "  10.0  10.0  10.0", "   0.0   0.0   0.0");
    change_in("SEDW.INP", "  5.0  5.0  5.0", "  0.0  0.0  0.0");
    change_in("bed.sdf", "  0.0  0.0  1\n", "  0.0  4.0  1\n");
  } else
    change_in("SEDW.INP", "  10.0  10.0  10.0", " 500.0 500.0 500.0");
  return p.run(2, {}, {{"KOVA_EXAMPLE_CHECK", "sedzlj_moving_bed"}});
}

TEST(MovingBedRuns, MultiClassBedSurfaceFollowsTheMassOfAThickBedOnBothLoops) {
  struct Case {
    int loop;
    bool erode;
    const char* depth_factor;
    const char* what;
  };
  const Case cases[] = {
      {1, false, "100.", "two-level, settling"},
      {1, true, "100.", "two-level, eroding"},
      {0, false, "100.", "three-level, settling"},
      {0, true, "100.", "three-level, eroding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ExampleRun r = run_zlj_case(c.loop, c.erode, c.depth_factor);
    testing::expect_ran(r);
    double elev = 0, volume = 0, depth = 0, off = 0;
    std::string tag;
    std::istringstream(r.faults) >> tag >> elev >> volume >> depth >> off;
    ASSERT_EQ(tag, "FIGURES") << r.faults;
    EXPECT_GT(std::fabs(volume), 1.0) << r.faults;  // [m3]: the bed did move
    EXPECT_NEAR(elev / volume, 1.0, 0.01) << r.faults;
    EXPECT_LE(off, 0.5) << r.faults;
  }
}

}  // namespace
}  // namespace kova
