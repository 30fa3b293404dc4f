// Whole runs of the sediment channel on both time loops: a still settling column decays at the
// rate of its implicit scheme whatever the sediment interval, and the tidal channel keeps its
// solids and its toxic (water, bed and what left through the open side and the bed-load
// connections) while its bed load leaves through the connections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "balances/balance_files.hpp"
#include "common/files.hpp"
#include "hydro/example_run.hpp"
#include "hydro/hydro.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// ---- The settling column: the channel at rest in one layer, 10 mg/L of a cohesive class
// settling at 1 mm/s onto a bed that does not erode, 200 steps of 30 s.

constexpr double kWs = 1.0e-3;  // settling speed [m/s]
constexpr double kC0 = 10.0;    // starting concentration [mg/L]

// One layer of the given value per water cell, in the layout of SEDW.INP.
std::string one_layer_file(const char* what, double value) {
  std::string t = std::string("* ") + what + "\n";
  for (int n = 0; n < 7; ++n) t += "*\n";
  t += "0\n";
  char buf[32];
  std::snprintf(buf, sizeof buf, "  %.1f\n", value);
  for (int l = 0; l < 32; ++l) t += buf;
  return t;
}

// Every wet interior cell has lost what the implicit settling of its sediment steps takes:
// c(T) = c0 (1 + ws dt / H)^(-T / dt), dt the time between sediment steps; the rate
// ln(c0 / c) / T within 1 % of ln(1 + ws dt / H) / dt.
std::string settling_rate_faults() {
  const double dt = static_cast<double>(DT);
  const double interval = (TIMELOOPOPT == 0 ? NBALSTEPS : NSEDSTEP) * dt;
  // The settling time: the sediment steps made in the steps of the run, each over its interval
  // (the three-level loop makes its first one a step early, at the end of its first period).
  const long steps = std::lround((TIME_SECONDS - double(TIMEUNITSEC) * STARTTIME) / dt);
  const long calls = TIMELOOPOPT == 0 ? (NBALSTEPS > 1 ? (steps + 1) / NBALSTEPS : steps)
                                      : steps / std::max(NSEDSTEP, 1);
  const double t = static_cast<double>(calls) * interval;
  std::string out;
  double worst = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    if (CELLSWITCH(l) == 0.0f) continue;
    const double c = SED(l, 1, 1), h = HP(l);
    const double rate = std::log(kC0 / c) / t;
    const double want = std::log(1.0 + kWs * interval / h) / interval;
    if (std::fabs(rate / want - 1.0) > std::fabs(worst)) worst = rate / want - 1.0;
  }
  if (std::fabs(worst) > 0.01) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "DECAY RATE / IMPLICIT RATE - 1 = %.4f", worst);
    out += buf;
    out += "\n";
  }
  return out;
}
const testing::ExampleCheckName kSettlingRate("settling_rate", settling_rate_faults);

TEST(SedimentRuns, SettlingColumnDecaysAtItsImplicitRateOnBothLoops) {
  struct Case {
    int loop, nsedstep, nbalsteps;
  };
  const Case cases[] = {{1, 1, 0}, {1, 4, 0}, {0, 1, 1}, {0, 1, 8}, {0, 4, 1}, {0, 4, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "loop " << c.loop << " NSEDSTEP " << c.nsedstep
                                      << " NBALSTEPS " << c.nbalsteps);
    testing::ExampleProject p("sediment-channel");
    ASSERT_TRUE(
        p.change("        0     0     0           1          0",
                 "        0     0     0           " + std::to_string(c.loop) + "          0"));
    ASSERT_TRUE(
        p.change("      1   2880      0    0  0    0  0",
                 "      1    200      0    0  0    " + std::to_string(c.nbalsteps) + "  0"));
    ASSERT_TRUE(p.change("   86400.   0.  86400. 0.", "   86400.   0.  6000.  0."));
    // One layer at rest: no tide, no river, no density, no bank erosion, no morphology.
    ASSERT_TRUE(p.change("     3  0  0 0. 0.  0", "     1  0  0 0. 0.  0"));
    ASSERT_TRUE(p.change("    1 0.3333333\n    2 0.3333333\n    3 0.3333334\n", "    1 1.0\n"));
    ASSERT_TRUE(p.change("    17   2    1.0", "    17   2    0.0"));
    ASSERT_TRUE(p.change("        1.0      20.0    0.0", "        0.0      20.0    0.0"));
    ASSERT_TRUE(p.change("       0       0      0     0.0    0.0    1",
                         "       0       0      0     0.0    0.0    0"));
    ASSERT_TRUE(p.change("      1      0      1     0.1",
                         "      " + std::to_string(c.nsedstep) + "      0      0     0.1"));
    // Settling at 1 mm/s, all of it staying on a bed that does not erode.
    ASSERT_TRUE(p.change("     10.0  26500.0  3.773585E-7  2.65  1.0E-5  0.0   0.0  1.0E-4",
                         "     10.0  26500.0  3.773585E-7  2.65  1.0E-3  0.0   0.0  1.0E+3"));
    ASSERT_TRUE(p.change("      4     0    0.001  2.0E-5", "      4     0    0.001  1.0E+3"));
    p.file("PSER.INP",
           "C FLAT SEA\nC\nC\nC\nC\nC\nC\nC\nC\nC\n  0  2  3600.  0.  1.  0.  0.\n"
           "    0.0    0.0\n  100.0    0.0\n");
    p.file("SEDW.INP", one_layer_file("COHESIVE", kC0));
    p.file("SNDW.INP", one_layer_file("SAND", 0.0));
    const testing::ExampleRun r = p.run(2, {}, {{"KOVA_EXAMPLE_CHECK", "settling_rate"}});
    testing::expect_ran(r);
    EXPECT_EQ(r.faults, "");
  }
}

// ---- The thick bed: the same still channel in one or four layers, 5 mg/L of a fine cohesive
// class settling at 1e-5 m/s onto a top layer of 1e5 g/m2 (a single-precision spacing of
// 7.8e-3 g/m2, many times a step's exchange), 150 steps of 60 s.

// Every layer of every water cell at the given value, in the layout of SEDW.INP.
std::string layered_file(const char* what, double value, int kc) {
  std::string t = std::string("* ") + what + "\n";
  for (int n = 0; n < 7; ++n) t += "*\n";
  t += "0\n";
  char buf[32];
  std::snprintf(buf, sizeof buf, "  %.1f", value);
  for (int l = 0; l < 32; ++l) {
    for (int k = 0; k < kc; ++k) t += buf;
    t += "\n";
  }
  return t;
}

// Mass per unit area of the cohesive bed of cell l, remainders included [g/m2].
double cohesive_bed(i32 l) {
  double m = 0.0;
  for (i32 k = 1; k <= KB; ++k)
    for (i32 ns = 1; ns <= NSED; ++ns) m += double(SEDB(l, k, ns)) + SEDBREM(l, k, ns);
  return m;
}
double cohesive_column(i32 l) {
  double m = 0.0;
  for (i32 k = 1; k <= KC; ++k) m += double(HP(l)) * LAYERFRAC(k) * SED(l, k, 1);
  return m;
}

struct ThickBed {
  bool started = false;
  std::vector<std::vector<double>> c0;  // starting concentrations by cell and layer [g/m3]
  std::vector<double> w0;               // starting column mass by cell [g/m2]
  double total0 = 0.0;                  // water and bed of the interior cells [g]
};
ThickBed& thick_bed() {
  static ThickBed t;
  return t;
}
double thick_total() {
  double m = 0.0;
  for (i32 l = 2; l <= LA; ++l)
    if (CELLSWITCH(l) != 0.0f) m += double(CELLAREA(l)) * (cohesive_column(l) + cohesive_bed(l));
  return m;
}
void watch_thick_bed() {
  ThickBed& t = thick_bed();
  if (t.started) return;
  t.started = true;
  t.c0.assign(LC + 1, {});
  t.w0.assign(LC + 1, 0.0);
  for (i32 l = 2; l <= LA; ++l) {
    for (i32 k = 1; k <= KC; ++k) t.c0[l].push_back(SED(l, k, 1));
    t.w0[l] = cohesive_column(l);
  }
  t.total0 = thick_total();
}
// Each interior cell has lost what the implicit scheme of its sediment steps settles, within
// 1e-3 of the change; water and bed keep their mass to 1e-9.
std::string thick_bed_faults() {
  const ThickBed& t = thick_bed();
  const double dt = static_cast<double>(DT);
  const double interval = (TIMELOOPOPT == 0 ? NBALSTEPS : NSEDSTEP) * dt;
  const long steps = std::lround((TIME_SECONDS - double(TIMEUNITSEC) * STARTTIME) / dt);
  const long calls = TIMELOOPOPT == 0 ? (NBALSTEPS > 1 ? (steps + 1) / NBALSTEPS : steps)
                                      : steps / std::max(NSEDSTEP, 1);
  const double ws = SEDCLSP4(1);
  double worst = 0.0, change = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    if (CELLSWITCH(l) == 0.0f) continue;
    std::vector<double> c = t.c0[l];
    for (long n = 0; n < calls; ++n)
      for (i32 k = KC; k >= 1; --k) {
        const double a = ws * interval / (double(HP(l)) * LAYERFRAC(k));
        const double in = k < KC ? a * c[k] : 0.0;
        c[k - 1] = (c[k - 1] + in) / (1.0 + a);
      }
    double want = t.w0[l];
    for (i32 k = 1; k <= KC; ++k) want -= double(HP(l)) * LAYERFRAC(k) * c[k - 1];
    const double lost = t.w0[l] - cohesive_column(l);
    change = want;
    if (std::fabs(lost / want - 1.0) > std::fabs(worst)) worst = lost / want - 1.0;
  }
  std::string out;
  char buf[160];
  if (!(std::fabs(worst) <= 1e-3)) {
    std::snprintf(buf, sizeof buf, "SETTLED / IMPLICIT - 1 = %.3e OF %.4g G/M2", worst, change);
    out += std::string(buf) + "\n";
  }
  const double gain = thick_total() - t.total0;
  if (!(std::fabs(gain) <= 1e-9 * t.total0)) {
    std::snprintf(buf, sizeof buf, "WATER AND BED GAIN %.3e OF %.6g G", gain, t.total0);
    out += std::string(buf) + "\n";
  }
  return out;
}
const testing::ExampleCheckName kThickBed("thick_bed", thick_bed_faults, watch_thick_bed);

TEST(SedimentRuns, FineSedimentSettlesOntoAThickBedAtTheImplicitRateOnBothLoops) {
  struct Case {
    int loop, nbalsteps, kc;
  };
  const Case cases[] = {{1, 0, 1}, {1, 0, 4}, {0, 1, 1}, {0, 8, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "loop " << c.loop << " NBALSTEPS " << c.nbalsteps << " layers " << c.kc);
    testing::ExampleProject p("sediment-channel");
    ASSERT_TRUE(
        p.change("        0     0     0           1          0",
                 "        0     0     0           " + std::to_string(c.loop) + "          0"));
    ASSERT_TRUE(
        p.change("      1   2880      0    0  0    0  0",
                 "      1    150      0    0  0    " + std::to_string(c.nbalsteps) + "  0"));
    ASSERT_TRUE(p.change("   86400.   0.  86400. 0.", "   86400.   0.  9000.  0."));
    // At rest: no tide, no river, no density, no bank erosion, no morphology.
    ASSERT_TRUE(
        p.change("     3  0  0 0. 0.  0", "     " + std::to_string(c.kc) + "  0  0 0. 0.  0"));
    std::string layers;
    for (int k = 1; k <= c.kc; ++k)
      layers += "    " + std::to_string(k) + (c.kc == 1 ? " 1.0\n" : " 0.25\n");
    ASSERT_TRUE(p.change("    1 0.3333333\n    2 0.3333333\n    3 0.3333334\n", layers));
    ASSERT_TRUE(p.change("    17   2    1.0", "    17   2    0.0"));
    ASSERT_TRUE(p.change("        1.0      20.0    0.0", "        0.0      20.0    0.0"));
    ASSERT_TRUE(p.change("       0       0      0     0.0    0.0    1",
                         "       0       0      0     0.0    0.0    0"));
    ASSERT_TRUE(p.change("      1      0      1     0.1", "      1      0      0     0.1"));
    // A thick bed, settling at 1e-5 m/s, every grain staying on a bed that does not erode.
    ASSERT_TRUE(p.change("     10.0  26500.0  3.773585E-7  2.65  1.0E-5  0.0   0.0  1.0E-4",
                         "      5.0 100000.0  3.773585E-7  2.65  1.0E-5  0.0   0.0  1.0E+3"));
    ASSERT_TRUE(p.change("      4     0    0.001  2.0E-5", "      4     0    0.001  1.0E+3"));
    p.file("PSER.INP",
           "C FLAT SEA\nC\nC\nC\nC\nC\nC\nC\nC\nC\n  0  2  3600.  0.  1.  0.  0.\n"
           "    0.0    0.0\n  100.0    0.0\n");
    p.file("SEDW.INP", layered_file("COHESIVE", 5.0, c.kc));
    p.file("SNDW.INP", layered_file("SAND", 0.0, c.kc));
    const testing::ExampleRun r = p.run(2, {}, {{"KOVA_EXAMPLE_CHECK", "thick_bed"}});
    testing::expect_ran(r);
    EXPECT_EQ(r.faults, "");
  }
}

// ---- The tidal channel's budget. The domain is the cells inside the open side (CELLSWITCH 1):
// the open cells take their concentrations from the boundary, not from a budget. What leaves
// the domain goes through the inner faces of the open cells (water by the upwind flux of the
// pass, from the concentrations the pass started with, and bed load) and through the bed-load
// connections of domain cells; the volume sources bring their inflow concentrations.
// A leapfrog pass carries the water from level n-1 to n+1 over 2 DT, so what left the water by
// the new level is what had left by level n-1 and the pass's flux over 2 DT; a two-level pass
// (a correction pass, a cold first step) adds its flux over DT to what had left by level n.
// The bed has one level: what it passes on (bed load) is booked when the sediment step runs,
// over the time that step acts on.
struct WaterOut {
  double solids[2] = {};           // cohesive, sand [g]
  double toxic = 0, toxic_in = 0;  // [mg]
  double salt = 0, salt_in = 0;    // net outflow, inflow [m3 psu]
};
struct Budget {
  bool started = false;
  double solids0[2] = {}, solids_out[2] = {}, exchanged = 0;  // bed-side outflow [g]
  double toxic0 = 0, toxic_out = 0;                           // bed-side outflow [mg]
  double salt0 = 0;                                           // [m3 psu]
  WaterOut water, water_before;  // through the water by the new level and by the level before
  double bedload_out = 0;        // sand through the connections [g]
  std::vector<double> sed, snd, tox, sal;      // concentrations the next step starts from
  std::vector<double> sed1, snd1, tox1, sal1;  // the level before them (three-level loop)
  std::vector<double> bed;                     // solids of each cell's bed [g/m2]
};
Budget& budget() {
  static Budget b;
  return b;
}
bool inside(i32 l) { return l >= 2 && l <= LA && CELLSWITCH(l) != 0.0f; }

// Solids of the bed of cell l [g/m2]: the cohesive classes (group 0) or the sand (group 1),
// each layer's mass with its remainder.
double cell_bed(i32 l, int group) {
  double m = 0.0;
  if (SEDZLJON) {
    if (group == 1) return 0.0;
    // The multi-class bed in g/cm2: its layers, the load of its bed-load layers and the
    // exchange between the two that the last erosion step left for the next bed-load step.
    // What clipping made counts as made.
    for (i32 k = 1; k <= KB; ++k)
      if (ZLJBEDB(k, l) == 1) m += 1.0e4 * ZLJBEDA(k, l);
    for (i32 ns = 1; ns <= NSED; ++ns) m += 1.0e4 * (zlj::bedload_mass(l, ns) + ZLJBLNET(l, ns));
    return m;
  }
  for (i32 k = 1; k <= KB; ++k) {
    if (group == 0)
      for (i32 ns = 1; ns <= NSED; ++ns) m += double(SEDB(l, k, ns)) + SEDBREM(l, k, ns);
    if (group == 1)
      for (i32 nx = 1; nx <= NSND; ++nx) m += double(SNDB(l, k, nx)) + SNDBREM(l, k, nx);
  }
  return m;
}
double cell_bed(i32 l) { return cell_bed(l, 0) + cell_bed(l, 1); }
double domain_solids(int group) {
  double m = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    if (!inside(l)) continue;
    for (i32 k = 1; k <= KC; ++k) {
      const double v = double(CELLAREA(l)) * HP(l) * LAYERFRAC(k);
      if (group == 0)
        for (i32 ns = 1; ns <= NSED; ++ns) m += v * SED(l, k, ns);
      if (group == 1)
        for (i32 nx = 1; nx <= NSND; ++nx) m += v * SND(l, k, nx);
    }
    m += double(CELLAREA(l)) * cell_bed(l, group);
  }
  return m;
}
double domain_salt() {
  double m = 0.0;
  for (i32 l = 2; l <= LA; ++l)
    if (inside(l))
      for (i32 k = 1; k <= KC; ++k) m += double(CELLAREA(l)) * HP(l) * LAYERFRAC(k) * SAL(l, k);
  return m;
}
double domain_toxic() {
  double m = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    if (!inside(l)) continue;
    for (i32 k = 1; k <= KC; ++k) m += double(CELLAREA(l)) * HP(l) * LAYERFRAC(k) * TOX(l, k, 1);
    for (i32 k = 1; k <= KB; ++k)
      m += double(CELLAREA(l)) * (double(TOXB(l, k, 1)) + TOXBREM(l, k, 1));
  }
  return m;
}
// Index of (cell, layer, class) in the saved concentrations.
std::size_t at(i32 l, i32 k, i32 n, i32 classes) {
  return (static_cast<std::size_t>(l) * KC + (k - 1)) * classes + (n - 1);
}
void save_start(Budget& b) {
  const std::size_t nsed = (LC + 1) * KC * std::max(NSED, 1),
                    nsnd = (LC + 1) * KC * std::max(NSND, 1);
  b.sed.assign(nsed, 0.0);
  b.snd.assign(nsnd, 0.0);
  b.tox.assign((LC + 1) * KC, 0.0);
  b.sed1.assign(nsed, 0.0);
  b.snd1.assign(nsnd, 0.0);
  b.tox1.assign((LC + 1) * KC, 0.0);
  b.sal.assign((LC + 1) * KC, 0.0);
  b.sal1.assign((LC + 1) * KC, 0.0);
  b.bed.assign(LC + 1, 0.0);
  for (i32 l = 2; l <= LA; ++l) {
    b.bed[l] = cell_bed(l);
    for (i32 k = 1; k <= KC; ++k) {
      for (i32 ns = 1; ns <= NSED; ++ns) {
        b.sed[at(l, k, ns, NSED)] = SED(l, k, ns);
        b.sed1[at(l, k, ns, NSED)] = SED1(l, k, ns);
      }
      for (i32 nx = 1; nx <= NSND; ++nx) {
        b.snd[at(l, k, nx, NSND)] = SND(l, k, nx);
        b.snd1[at(l, k, nx, NSND)] = SND1(l, k, nx);
      }
      b.sal[at(l, k, 1, 1)] = SAL(l, k);
      b.sal1[at(l, k, 1, 1)] = SAL1(l, k);
      if (NTOX > 0) {
        b.tox[at(l, k, 1, 1)] = TOX(l, k, 1);
        b.tox1[at(l, k, 1, 1)] = TOX1(l, k, 1);
      }
    }
  }
}
// The concentrations the transport of the step's last pass started from, (cell, layer, class).
struct PassStart {
  enum class From { Saved, SavedLevelBefore, LevelBefore } from;
  const Budget& b;
  double sed(i32 l, i32 k, i32 n) const {
    if (from == From::LevelBefore) return SED1(l, k, n);
    return (from == From::Saved ? b.sed : b.sed1)[at(l, k, n, NSED)];
  }
  double snd(i32 l, i32 k, i32 n) const {
    if (from == From::LevelBefore) return SND1(l, k, n);
    return (from == From::Saved ? b.snd : b.snd1)[at(l, k, n, NSND)];
  }
  double tox(i32 l, i32 k) const {
    if (from == From::LevelBefore) return TOX1(l, k, 1);
    return (from == From::Saved ? b.tox : b.tox1)[at(l, k, 1, 1)];
  }
  double sal(i32 l, i32 k) const {
    if (from == From::LevelBefore) return SAL1(l, k);
    return (from == From::Saved ? b.sal : b.sal1)[at(l, k, 1, 1)];
  }
};
// Whether the sediment step ran in the step that just ended: every step on the two-level loop
// (one step to a sediment interval), once per balance period on the three-level loop.
bool sediment_stepped() {
  if (TIMELOOPOPT != 0) return true;
  return NBALSTEPS <= 1 || NBALCOUNT == NBALSTEPS;
}
void watch_budget() {
  Budget& b = budget();
  if (!b.started) {
    b = Budget{};
    b.started = true;
    b.solids0[0] = domain_solids(0);
    b.solids0[1] = domain_solids(1);
    b.toxic0 = NTOX > 0 ? domain_toxic() : 0.0;
    b.salt0 = domain_salt();
    save_start(b);
    return;
  }
  // The two-level loop starts every step from the level the last one ended with (saved); the
  // three-level loop's leapfrog from the level before it (saved as SED1 at the last step's
  // end), its two-level pass from the level before the new one (SED1 now).
  const bool three = TIMELOOPOPT == 0;
  const bool leapfrog = three && hdmt_pass(hdmt_pass_count() - 1).ntimelevel == 3;
  using From = PassStart::From;
  const PassStart c{three ? (leapfrog ? From::SavedLevelBefore : From::LevelBefore) : From::Saved,
                    b};
  const double dt = leapfrog ? 2.0 * double(DT) : double(DT);
  WaterOut w = leapfrog ? b.water_before : b.water;
  const bool bed_step = sediment_stepped();
  const double dtbed = three ? double(SEDSTEPACC) : double(DT);
  for (i32 m = 1; m <= NOBCW; ++m) {
    const i32 lb = OBCL2(m), li = lb + 1;  // the open cell and the cell inside it
    for (i32 k = 1; k <= KC; ++k) {
      const double q = double(LAYERFRAC(k)) * QXTRAN(li, k);  // positive into the domain
      const i32 up = q < 0.0 ? li : lb;
      for (i32 ns = 1; ns <= NSED; ++ns) w.solids[0] -= dt * q * c.sed(up, k, ns);
      for (i32 nx = 1; nx <= NSND; ++nx) w.solids[1] -= dt * q * c.snd(up, k, nx);
      if (NTOX > 0) w.toxic -= dt * q * c.tox(up, k);
      w.salt -= dt * q * c.sal(up, k);
      if (q > 0.0) w.salt_in += dt * q * c.sal(up, k);
    }
    if (!bed_step) continue;
    for (i32 nx = 1; nx <= NSND; ++nx) b.solids_out[1] -= dtbed * SNDBLFLUXY(li, nx);
    if (SEDZLJON)
      for (i32 ns = 1; ns <= NSED; ++ns)
        b.solids_out[0] -= 1.0e4 * double(CELLAREA(li)) * ZLJCLSB(li, ns);
  }
  if (bed_step) {
    for (i32 n = 1; n <= BEDLDFLAG; ++n) {
      const i32 lu = BEDLOADSW1(n);
      for (i32 nx = 1; nx <= NSND; ++nx) {
        b.bedload_out += dtbed * SNDBLFLUX(lu, nx);
        if (inside(lu) && BEDLOADSW2(n) == 0) b.solids_out[1] += dtbed * SNDBLFLUX(lu, nx);
      }
    }
    if (NTOX > 0)
      for (i32 l = 2; l <= LA; ++l)
        if (inside(l)) b.toxic_out += dtbed * double(CELLAREA(l)) * TOXBLDFLX(l, 1);
  }
  // The constant volume sources bring their inflow concentrations.
  for (i32 n = 1; n <= NQSIJ; ++n)
    for (i32 k = 1; k <= KC; ++k) {
      const double q = dt * QSIJBAL(k, n) * QSIJFRAC(n);
      for (i32 ns = 1; ns <= NSED; ++ns) w.solids[0] -= q * QSCONC(k, n, SEDCONIDX(ns));
      for (i32 nx = 1; nx <= NSND; ++nx) w.solids[1] -= q * QSCONC(k, n, SNDCONIDX(nx));
      if (NTOX > 0) w.toxic_in += q * QSCONC(k, n, TOXCONIDX(1));
    }
  b.water_before = b.water;
  b.water = w;
  for (i32 l = 2; l <= LA; ++l)
    if (inside(l)) b.exchanged += double(CELLAREA(l)) * std::fabs(cell_bed(l) - b.bed[l]);
  save_start(b);
}
std::string budget_faults() {
  const Budget& b = budget();
  std::string out;
  char buf[300];
  const double coh = domain_solids(0) + b.solids_out[0] + b.water.solids[0] - b.solids0[0];
  const double snd = domain_solids(1) + b.solids_out[1] + b.water.solids[1] - b.solids0[1];
  const double solids = coh + snd;
  std::snprintf(buf, sizeof buf,
                "SOLIDS: GAIN %.6g G (COHESIVE %.6g, SAND %.6g) OF %.6g G EXCHANGED WITH THE BED; "
                "BED LOAD OUT %.6g G",
                solids, coh, snd, b.exchanged, b.bedload_out);
  if (!(std::fabs(solids) <= 1e-6 * b.exchanged)) out += std::string(buf) + "\n";
  if (BEDLDFLAG > 0 && !(b.bedload_out > 0.0)) out += std::string(buf) + ": NO BED LOAD LEFT\n";
  if (NTOX > 0 && ISTRAN(GRP_TOX) > 0) {
    const double toxic = domain_toxic() + b.toxic_out + b.water.toxic - b.water.toxic_in - b.toxic0;
    const double scale = b.toxic0 + b.water.toxic_in;
    std::snprintf(buf, sizeof buf, "TOXIC: GAIN %.6g MG OF %.6g MG", toxic, scale);
    if (!(std::fabs(toxic) <= 1e-6 * scale)) out += std::string(buf) + "\n";
  }
  if (ISTRAN(GRP_SAL) > 0) {
    const double salt = domain_salt() + b.water.salt - b.salt0;
    const double scale = b.salt0 + b.water.salt_in;
    std::snprintf(buf, sizeof buf, "SALT: GAIN %.6g OF %.6g M3 PSU", salt, scale);
    if (!(std::fabs(salt) <= 1e-6 * scale)) out += std::string(buf) + "\n";
  }
  return out;
}
const testing::ExampleCheckName kBudget("sediment_budget", budget_faults, watch_budget);

// The budget's gains as figures, whatever their size: cohesive, sand and toxic, each with what
// the domain held at the start (the toxic with what came in) [g, mg].
std::string budget_figures() {
  const Budget& b = budget();
  const double coh = domain_solids(0) + b.solids_out[0] + b.water.solids[0] - b.solids0[0];
  const double snd = domain_solids(1) + b.solids_out[1] + b.water.solids[1] - b.solids0[1];
  double toxic = 0.0, scale = 0.0;
  if (NTOX > 0) {
    toxic = domain_toxic() + b.toxic_out + b.water.toxic - b.water.toxic_in - b.toxic0;
    scale = b.toxic0 + b.water.toxic_in;
  }
  char buf[300];
  std::snprintf(buf, sizeof buf, "GAINS %.9g %.9g %.9g %.9g %.9g %.9g %.9g", coh, b.solids0[0], snd,
                b.solids0[1], toxic, scale, b.exchanged);
  return buf;
}
const testing::ExampleCheckName kBudgetFigures("sediment_budget_figures", budget_figures,
                                               watch_budget);

// A day of a channel on both loops (three-level: eight steps to a correction pass): the
// solids (cohesive and sand, water and bed with the layers' remainders, bank pair and bed load
// included) keep their mass to 1e-6 of what the bed exchanged, the toxic to 1e-6 of what there
// was and came in, the salt likewise, and sand leaves through the bed-load connections. On the
// three-level loop the connections at the river's dead end carry sand out too: the bed stress
// of a cell whose flow leaves through one face is that of its open face on both loops, not
// half of it.
void expect_budget_on_both_loops(const char* example) {
  for (const bool three_level : {false, true}) {
    SCOPED_TRACE(three_level ? "three-level loop" : "two-level loop");
    testing::ExampleProject p(example);
    if (three_level) {
      ASSERT_TRUE(p.change("        0     0     0           1          0",
                           "        0     0     0           0          0"));
      ASSERT_TRUE(p.change("      1   2880      0    0  0    0  0  0    1       1       0",
                           "      1   2880      0    0  0    8  0  0    1       1       0"));
    }
    const testing::ExampleRun r = p.run(2, {}, {{"KOVA_EXAMPLE_CHECK", "sediment_budget"}});
    testing::expect_ran(r);
    EXPECT_EQ(r.faults, "");
  }
}

TEST(SedimentRuns, TidalChannelKeepsItsSolidsToxicAndSaltAndCarriesBedLoadOutOnBothLoops) {
  expect_budget_on_both_loops("sediment-channel");
}

TEST(SedimentRuns, MultiClassChannelKeepsItsSolidsToxicAndSaltOnBothLoops) {
  expect_budget_on_both_loops("sedzlj-channel");
}

// ---- A deep basin: the closed basin of wq-basin (4 x 3 cells of 100 m, two layers) with its
// depths scaled by 100 through card C11, so 500 m of water in layers of 250 m, a cohesive class
// of clay speed (1e-6 m/s) over a bed of 1e4 g/m2 that does not erode and a toxic partly
// sorbed to it, for 30 days of 900 s steps. A step settles 3.6e-6 of a layer's sediment, a few
// spacings of its single-precision value, and less of the toxic. Rounding each layer's value on
// its own lets what a layer loses and what the next one gains differ by a share of that: the
// class total then drifts by some 3e-5 over the run on the two-level loop and 3e-6 on the
// three-level loop, the toxic by 5e-5 and 7e-6. Water and bed keep both to 1e-6 of their
// totals on both loops.

// Adds row below the column headings of a card.
bool add_row(testing::ExampleProject& p, const std::string& head, const std::string& row) {
  std::string inp = testing::read_file(p.dir() / "KOVA.INP");
  std::size_t at = inp.find("\n" + head);
  if (at == std::string::npos) return false;
  at = inp.find('\n', at + 1);
  inp.insert(at + 1, row + "\n");
  testing::write_file(p.dir() / "KOVA.INP", inp);
  return true;
}

TEST(SedimentRuns, DeepBasinKeepsItsCohesiveClassAndToxicOnBothLoops) {
  for (const bool three_level : {false, true}) {
    SCOPED_TRACE(three_level ? "three-level loop" : "two-level loop");
    testing::ExampleProject p("wq-basin");
    if (three_level) {
      ASSERT_TRUE(p.change("        0     0     0           1          0",
                           "        0     0     0           0          0"));
    }
    // Toxics and cohesive sediment transported (groups 5 and 6 of card C6).
    const std::string off = "      0   0   0    0   0  0  0  0      0      0\n";
    const std::string on = "      1   0   0    0   0  0  0  0      0      0\n";
    std::string groups, deep;
    for (int g = 0; g <= 8; ++g) {
      groups += g == 8 ? on : off;
      deep += g == 5 || g == 6 || g == 8 ? on : off;
    }
    ASSERT_TRUE(p.change(groups, deep));
    ASSERT_TRUE(p.change("      1     96      0    0  0    0  0  0    1       1       0",
                         std::string("     30     96      0    0  0    ") +
                             (three_level ? "8" : "0") + "  0  0    1       1       0"));
    ASSERT_TRUE(
        p.change("   100. 100. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1.",
                 "   100. 100. 1.  0      0.      1.     0.1  0.   100.   0.05 0.1  0.   100."));
    ASSERT_TRUE(p.change("BUDGET\n       0    0    0", "BUDGET\n       1    1    0"));
    ASSERT_TRUE(
        add_row(p, "C39  SEDO",
                "     10.0  10000.0  3.773585E-7  2.65  1.0E-6  0.0   0.0  1.0E-4   0     0"));
    ASSERT_TRUE(
        add_row(p, "C40  IERO", "      4     0    0.001  2.0E-5  4.0E-4   1.0   1.0E-4  0.0"));
    ASSERT_TRUE(
        add_row(p, "C43  NT", "      1    0       0       1.0    0.0    0.0     0    0.0     0"));
    ASSERT_TRUE(
        add_row(p, "C44  NT", "      1    0     0    0    0    0    0.0    0.0    0.0   0.0"));
    ASSERT_TRUE(add_row(p, "C45  NT", "      1   1    0    1.0E-3  0.0     0    1.0E-3  0.0"));
    ASSERT_TRUE(add_row(p, "C45B NT", "      1  2    0     0.0    0.0     0      0.0    0.0"));
    ASSERT_TRUE(add_row(p, "C45B NT", "      1  1    0     0.0    0.0     0      0.0    0.0"));
    ASSERT_TRUE(p.change("C45C NT\n", "C45C NT  SED1\n      1  0.0\n"));
    ASSERT_TRUE(p.change("C45D NT\n", "C45D NT  SED1\n      1  0.0\n"));
    const testing::ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "sediment_budget_figures"}});
    testing::expect_ran(r);
    double coh = 0, coh0 = 0, snd = 0, snd0 = 0, tox = 0, tox0 = 0, exchanged = 0;
    std::string tag;
    std::istringstream(r.faults) >> tag >> coh >> coh0 >> snd >> snd0 >> tox >> tox0 >> exchanged;
    ASSERT_EQ(tag, "GAINS") << r.faults;
    EXPECT_GT(exchanged, 1e-4 * coh0);  // it did settle
    EXPECT_LE(std::fabs(coh), 1e-6 * coh0) << r.faults;
    EXPECT_LE(std::fabs(tox), 1e-6 * tox0) << r.faults;
  }
}

// ---- The multi-class channel scaled to a deep basin (cells x30, depths x100, the river with
// them) for six hours in two-hour balance intervals, on both loops. The cohesive classes
// (water, bed with its bed load, what left) keep their total within 1e-6 of it: the bed load
// deposits in full every sediment step there, and a cell must not send on the load it has
// just deposited. The reports book the bed the model holds: in BAL2T.OUT (two-level loop) the
// bed's end is the model's and its error within 1e-3 of the exchange, in BUDGET.OUT
// (three-level loop) the bed moves as the model's, within 1e-3 of its change.
struct Books {
  long steps = -1;          // steps watched
  std::vector<double> bed;  // the counted cohesive bed at the start and each interval's end [g]
};
Books& books() {
  static Books b;
  return b;
}
double counted_bed() {
  double m = 0.0;
  for (i32 l = 2; l <= LA; ++l) m += double(WQBCMASK(l)) * CELLAREA(l) * cell_bed(l, 0);
  return m;
}
// At the start and after every step that closed a report interval.
void watch_books() {
  watch_budget();
  Books& b = books();
  b.steps += 1;
  const bool closed = TIMELOOPOPT >= 1 ? BAL5COUNT == 0 : BUD5OPEN == 0;
  if (b.steps == 0 || closed) b.bed.push_back(counted_bed());
}
// Four units in the last place of a 32-bit report value.
double f32_slack(double v) { return 4.0 * std::fabs(v) * 1.1920928955078125e-7; }
std::string books_faults() {
  const Budget& b = budget();
  const Books& k = books();
  std::string out;
  char buf[300];
  const double coh = domain_solids(0) + b.solids_out[0] + b.water.solids[0] - b.solids0[0];
  std::snprintf(buf, sizeof buf, "COHESIVE: GAIN %.6g G OF %.6g G", coh, b.solids0[0]);
  if (!(std::fabs(coh) <= 1e-6 * b.solids0[0])) out += std::string(buf) + "\n";
  const auto fault = [&](const char* what, std::size_t i, double got, double want, double tol) {
    std::snprintf(buf, sizeof buf, "%s OF INTERVAL %zu: %.9g AGAINST %.9g\n", what, i + 1, got,
                  want);
    if (!(std::fabs(got - want) <= tol)) out += buf;
  };
  const std::size_t intervals = k.bed.size() - 1;
  if (TIMELOOPOPT >= 1) {
    const std::string text = testing::read_file(out_path("BAL2T.OUT"));
    std::vector<std::vector<std::vector<double>>> rows;  // class, then block 3 i + (0 both,
                                                         // 1 water, 2 bed)
    for (i32 ns = 1; ns <= NSED; ++ns)
      rows.push_back(testing::rows_under(text, "  NSED SEDBEG2T(NS)", 1 + ns));
    for (std::size_t i = 0; i < intervals; ++i) {
      double end = 0.0, exchange = 0.0;
      for (const auto& c : rows) {
        // The intervals the watch saw close, and a last, shorter one of the two steps the
        // two-level loop runs past its last period.
        if (c.size() != 3 * (intervals + 1) || c[3 * i + 2].size() < 9)
          return out + "NO BED ROWS\n";
        const std::vector<double>& r = c[3 * i + 2];  // NS BEG OUT BMO END ERR RE RO FLUX
        end += r[4];
        exchange += std::fabs(r[8]);
        fault("CLASS BED ERROR", i, r[5], 0.0, 1e-3 * std::fabs(r[8]) + f32_slack(r[4]));
      }
      fault("BED END", i, end, k.bed[i + 1], 1e-3 * exchange + f32_slack(end));
    }
  } else {
    const std::vector<std::vector<double>> rows =
        testing::budget_rows(testing::read_file(out_path("BUDGET.OUT")));
    if (rows.size() != intervals) return out + "NO BUDGET ROWS\n";
    for (std::size_t i = 0; i < intervals; ++i) {
      const double change = k.bed[i + 1] - k.bed[i];  // N BSEDBEG SSEDBEG IN OUT BMO BSEDEND
      fault("BED CHANGE", i, rows[i][6] - rows[i][1], change,
            1e-3 * std::fabs(change) + f32_slack(rows[i][6]));
    }
  }
  return out;
}
const testing::ExampleCheckName kBooks("sedzlj_books", books_faults, watch_books);

TEST(SedimentRuns, DeepMultiClassChannelKeepsItsCohesiveMassAndItsReportsBookItsBed) {
  for (const bool three_level : {false, true}) {
    SCOPED_TRACE(three_level ? "three-level loop" : "two-level loop");
    testing::ExampleProject p("sedzlj-channel");
    ASSERT_TRUE(p.change("        0     0     0           1          0",
                         three_level ? "        0     0     0           0          0"
                                     : "        0     0     0           1          0"));
    ASSERT_TRUE(p.change("      1   2880      0    0  0    0  0  0    1       1       0",
                         three_level
                             ? "      1    720      0    0  0    8  0  0  240       1       0"
                             : "      1    720      0    0  0    0  0  0  240       1       0"));
    ASSERT_TRUE(p.change("   86400.   0.  86400. 0.", "   86400.   0.  21600. 0."));
    ASSERT_TRUE(
        p.change("   100. 50. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1.",
                 "   100. 50. 30. 0      0.      1.     0.1  0. 100.     0.05 0.1  0. 100."));
    ASSERT_TRUE(p.change("    13   3    1.0     0", "    13   3 90000.0    0"));
    if (three_level)  // the budgets
      ASSERT_TRUE(
          p.change("       1    2    1     0     0     0      0      0      0      0      0",
                   "       1    2    1     0     0     0      0      0      0      0      1"));
    else  // the two-level balance
      ASSERT_TRUE(p.change("       0      0     0 0   0   0      0   -1   0 0    0",
                           "       0      0     0 0   0   0      0   -1   1 0    0"));
    const testing::ExampleRun r = p.run(2, {}, {{"KOVA_EXAMPLE_CHECK", "sedzlj_books"}});
    testing::expect_ran(r);
    EXPECT_EQ(r.faults, "");
  }
}

// ---- The multi-class bed in the same channel: over part of the run the bed stress exceeds
// the critical stress of the bed, the cores lose mass, the coarse class moves as bed load across
// the faces (a moving cell passes its load into a neighbour at rest too), and the active layer,
// which the fine class leaves first, turns coarser than the layer below it.
struct BedRun {
  double tau_max = 0, tau_crit = 1e30;  // largest bed stress, smallest critical stress [dyn/cm2]
  double core_loss = 0;                 // largest mass lost by a core layer [g/cm2]
  double bedload = 0;                   // bed-load mass moved across faces [g]
  long steps_eroding = 0, steps = 0;    // steps with the stress above a critical one
  long moving = 0;                      // cell-steps with a class moving as bed load
  double load = 0;                      // largest load of a cell's bed-load layer [g]
};
BedRun& bed_run() {
  static BedRun r;
  return r;
}
void watch_bed_run() {
  watch_budget();
  BedRun& r = bed_run();
  bool eroding = false;
  for (i32 l = 2; l <= LA; ++l) {
    r.tau_max = std::max(r.tau_max, ZLJTAU(l));
    const i32 top = ZLJTOPL(l);
    if (top >= 1 && top <= KB) {
      r.tau_crit = std::min(r.tau_crit, ZLJTAUCRL(top, l));
      eroding = eroding || ZLJTAU(l) > ZLJTAUCRL(top, l);
    }
    for (i32 k = 3; k <= KB; ++k)
      r.core_loss = std::max(r.core_loss, ZLJBEDMASS0(k, l) - ZLJBEDA(k, l));
    for (i32 ns = 1; ns <= NSED; ++ns) {
      r.moving += ZLJBLON(l, ns);
      r.load = std::max(r.load, 1.0e4 * double(CELLAREA(l)) * zlj::bedload_mass(l, ns));
    }
    for (i32 ns = 1; ns <= NSED; ++ns)
      r.bedload +=
          1.0e4 * double(CELLAREA(l)) * (std::fabs(ZLJCLSB(l, ns)) + std::fabs(ZLJCLSA(l, ns)));
  }
  r.steps += 1;
  if (eroding) r.steps_eroding += 1;
}
std::string bed_run_faults() {
  std::string out = budget_faults();
  const BedRun& r = bed_run();
  // The coarsest active layer against the layer below it (coarse class 2).
  double armour = -1.0;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 top = ZLJTOPL(l);
    if (ZLJBEDB(1, l) != 1 || !(ZLJBEDA(1, l) > 0.0) || top < 2 || top > KB) continue;
    armour = std::max(armour, ZLJFRAC(2, 1, l) - ZLJFRAC(2, top, l));
  }
  char buf[240];
  std::snprintf(buf, sizeof buf,
                "STRESS %.3g OVER %.3g IN %ld OF %ld STEPS, CORE LOSS %.3g G/CM2, BED LOAD %.4g G "
                "ACROSS FACES, "
                "UP TO %.4g G IN A CELL, IN %ld CELL-STEPS, ARMOUR %.3g",
                r.tau_max, r.tau_crit, r.steps_eroding, r.steps, r.core_loss, r.bedload, r.load,
                r.moving, armour);
  const std::string figures = buf;
  if (!(r.steps_eroding > 0 && r.steps_eroding < r.steps)) out += figures + ": NO EROSION PERIOD\n";
  if (!(r.core_loss > 0.0)) out += figures + ": NO CORE LAYER LOST MASS\n";
  if (!(r.moving > 0 && r.load > 0.0)) out += figures + ": NO BED LOAD MOVED\n";
  if (!(r.bedload > 0.0)) out += figures + ": NO BED LOAD CROSSED A FACE\n";
  if (!(armour > 0.01)) out += figures + ": NO ACTIVE LAYER ARMOURED\n";
  // The figures of the example's README: 137 of 2883 steps eroding, 7.9 kg of bed load across
  // the faces, 0.04 g/cm2 off the cores, the active layer's coarse share 0.58 above.
  if (!(std::labs(r.steps_eroding - 137) <= 5 && r.steps == 2883 &&
        std::fabs(r.bedload - 7.9e3) <= 0.15e3 && std::fabs(r.core_loss - 0.04) <= 0.0025 &&
        std::fabs(armour - 0.58) <= 0.015))
    out += figures + ": NOT THE FIGURES OF THE README\n";
  return out;
}
const testing::ExampleCheckName kBedRun("sedzlj_run", bed_run_faults, watch_bed_run);

TEST(SedimentRuns, MultiClassChannelErodesMovesBedLoadAndArmours) {
  testing::ExampleProject p("sedzlj-channel");
  const testing::ExampleRun r = p.run(2, {}, {{"KOVA_EXAMPLE_CHECK", "sedzlj_run"}});
  testing::expect_ran(r);
  EXPECT_EQ(r.faults, "");
}

// The multi-class bed, eroding, on both loops: 1 and 4 threads give the same water and bed.
TEST(SedimentRuns, MultiClassChannelGivesTheSameBedOnOneAndFourThreads) {
  for (const char* loop : {"1", "0"}) {
    SCOPED_TRACE(loop);
    auto project = [&] {
      auto p = std::make_unique<testing::ExampleProject>("sedzlj-channel");
      EXPECT_TRUE(p->change(
          "      1   2880      0    0  0    0  0",
          std::string("      1    400      0    0  0    ") + (loop[0] == '0' ? "8" : "0") + "  0"));
      EXPECT_TRUE(p->change("   86400.   0.  86400. 0.", "   86400.   0.  12000. 0."));
      // Four blocks of cells, so that four threads share the cells.
      EXPECT_TRUE(p->change("   36    0    2    18", "   36    0    4     9"));
      EXPECT_TRUE(
          p->change("        0     0     0           1          0",
                    std::string("        0     0     0           ") + loop + "          0"));
      return p;
    };
    const testing::ExampleRun one = project()->run(1);
    const testing::ExampleRun four = project()->run(4);
    testing::expect_ran(one);
    testing::expect_ran(four);
    for (const char* name : {"SED", "SEDB", "HBED", "HP"}) EXPECT_EQ(one.hashes.count(name), 1u);
    testing::expect_same_fields(one, four);
  }
}

}  // namespace
}  // namespace kova
