// Whole runs of the wq-basin example turned into a closed basin, on both time loops: every
// kinetics option keeps its nitrogen, phosphorus and silica over two days, and with settling
// into the diagenesis bed the water and the bed together keep them; rising algae keep their
// carbon; the diagenesis series fall at the same model times on both loops; an anoxic bottom
// switches the hysteresis of the bed and its anoxic phosphate release on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"
#include "state/state.hpp"
#include "wq/closed_basin.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;
using testing::replace_once;

// ---- Checks in the child.

// What the diagenesis bed buried and denitrified since the start, booked after every step.
testing::WqBedSinks& bed_sinks() {
  static testing::WqBedSinks s;
  return s;
}
void watch_bed_sinks() { bed_sinks().after_step(); }

// The totals of the basin with the remainders of the water's constituents and of the bed's
// pools, and what the bed buried and denitrified [g].
std::string wq_totals() {
  const testing::WqTotals t = testing::wq_totals_of_state(true);
  const testing::WqBedSinks& g = bed_sinks();
  char buf[600];
  std::snprintf(buf, sizeof buf,
                "TOTALS %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g", t.n, t.p,
                t.si, t.c, t.bn, t.bp, t.bsi, g.n, g.p, g.si);
  return buf;
}
const testing::ExampleCheckName kTotals("wq-totals", &wq_totals, &watch_bed_sinks);

// The bed under an anoxic bottom: cells whose hysteresis flag is set, the mean phosphate and
// silica fluxes to the water [g/m2/day], the mean bottom oxygen [g/m3] and the mean dissolved
// fraction of layer-1 phosphate.
std::string wq_bed_state() {
  int flagged = 0;
  double po4 = 0, sa = 0, o2 = 0, fd1 = 0;
  for (i32 l = 2; l <= LA; ++l) {
    flagged += SMHYSTF(l) ? 1 : 0;
    po4 += BENFLUX5(l);
    sa += BENFLUX6(l);
    o2 += WQCONC(l, 1, 19);
    if (SMDIAG4(l) > 0.0f) fd1 += D1PO4(l) / SMDIAG4(l);
  }
  const double cells = LA - 1;
  char buf[240];
  std::snprintf(buf, sizeof buf, "BED %d %.9g %.9g %.9g %.9g", flagged, po4 / cells, sa / cells,
                o2 / cells, fd1 / cells);
  return buf;
}
const testing::ExampleCheckName kBed("wq-bed", &wq_bed_state);

// The totals of water and bed, and what the bed buried and denitrified (sn, sp, ssi) [g].
struct Totals : testing::WqTotals {
  double sn = 0, sp = 0, ssi = 0;
};

// The first and the last totals a run reported.
std::vector<Totals> totals_of(const ExampleRun& r) {
  std::vector<Totals> t;
  std::istringstream s(r.faults);
  for (std::string line; std::getline(s, line);) {
    std::istringstream ls(line);
    std::string tag;
    Totals x;
    if (ls >> tag >> x.n >> x.p >> x.si >> x.c >> x.bn >> x.bp >> x.bsi >> x.sn >> x.sp >> x.ssi &&
        tag == "TOTALS")
      t.push_back(x);
  }
  return t;
}

// ---- Runs.

using testing::Basin;
using testing::kLoopCard;
using testing::make_basin;

ExampleRun run_with(const ExampleProject& p, const char* check, bool at_start) {
  std::vector<std::pair<std::string, std::string>> env = {{"KOVA_EXAMPLE_CHECK", check}};
  if (at_start) env.push_back({"KOVA_EXAMPLE_CHECK_AT_START", "1"});
  return p.run(1, {}, env);
}

double drift(double a, double b) { return std::fabs(b - a) / std::fabs(a); }

// ---- Conservation.

TEST(WqWholeRun, ClosedBasinKeepsNitrogenPhosphorusAndSilicaInEveryOption) {
  for (const char* loop : {"1", "0"})
    for (i32 option = 0; option <= 4; ++option) {
      SCOPED_TRACE(::testing::Message() << "loop " << loop << " option " << option);
      ExampleProject p("wq-basin");
      Basin b;
      b.option = option;
      b.loop = loop;
      make_basin(p, b);
      const ExampleRun r = run_with(p, "wq-totals", true);
      testing::expect_ran(r);
      const std::vector<Totals> t = totals_of(r);
      ASSERT_EQ(t.size(), 2u) << r.faults;
      // Every pool is kept with its remainder and every flux is booked alike on both sides:
      // the totals keep to double-precision rounding of the transport and the kinetics.
      if (option == 0) {
        EXPECT_LT(drift(t[0].n, t[1].n), 1e-8);  // ammonium alone
        continue;
      }
      EXPECT_LT(drift(t[0].n, t[1].n), 1e-8);
      EXPECT_LT(drift(t[0].p, t[1].p), 1e-8);
      EXPECT_GT(drift(t[0].c, t[1].c), 1e-3);  // the kinetics did work: carbon is not kept
      if (option >= 2) {
        EXPECT_LT(drift(t[0].si, t[1].si), 1e-8);
      }
    }
}

// The bed takes what the bottom layer lost, and gives the water exactly what it lost; its pools
// keep their remainders and take the balance of the fluxes they exchange, so water + bed, with
// what the bed buried and denitrified, keep to the rounding of those fluxes to single
// precision (about 1e-9 over the two days, where the bed's own single-precision pools lost up
// to 2e-7).
TEST(WqWholeRun, SettlingIntoTheDiagenesisBedKeepsWaterPlusBed) {
  struct Case {
    const char* hscale;
    const char* steps;
    i32 first, last;  // kinetics options
    bool sinks;       // the bed buries and denitrifies
  };
  // As given, and 10 times deeper (shorter steps for the deeper water's waves), where one
  // step's settling is a tenth of a layer's as large a share; a bed that buries and
  // denitrifies.
  for (const Case& c : {Case{"1.", "96", 1, 4, false}, Case{"10.", "960", 1, 1, false},
                        Case{"1.", "96", 1, 2, true}})
    for (const char* loop : {"1", "0"})
      for (i32 option = c.first; option <= c.last; ++option) {
        SCOPED_TRACE(::testing::Message() << "depth x" << c.hscale << " loop " << loop << " option "
                                          << option << " sinks " << c.sinks);
        ExampleProject p("wq-basin");
        Basin b;
        b.option = option;
        b.loop = loop;
        b.settling = true;
        b.bed = true;
        b.bed_sinks = c.sinks;
        b.hscale = c.hscale;
        b.steps = c.steps;
        make_basin(p, b);
        const ExampleRun r = run_with(p, "wq-totals", true);
        testing::expect_ran(r);
        const std::vector<Totals> t = totals_of(r);
        ASSERT_EQ(t.size(), 2u) << r.faults;
        const auto n = [](const Totals& x) { return x.n + x.bn + x.sn; };
        const auto ph = [](const Totals& x) { return x.p + x.bp + x.sp; };
        const auto si = [](const Totals& x) { return x.si + x.bsi + x.ssi; };
        EXPECT_LT(drift(n(t[0]), n(t[1])), 1e-7);
        EXPECT_LT(drift(ph(t[0]), ph(t[1])), 1e-7);
        if (option >= 2) {
          EXPECT_LT(drift(si(t[0]), si(t[1])), 1e-7);
        }
        EXPECT_GT(t[0].n - t[1].n, 1e-3 * t[0].n);  // the water did give matter to the bed
        if (c.sinks) {
          // The bed buried and gave off as gas far more than the bound.
          EXPECT_GT(t[1].sn, 1e-3 * n(t[0]));
          EXPECT_GT(t[1].sp, 1e-5 * ph(t[0]));
        } else {
          EXPECT_EQ(t[1].sn, 0.0);
          EXPECT_EQ(t[1].sp, 0.0);
        }
      }
}

// ---- The basin turned into a tidal flat: its bed rises from -2 m at the west wall to 0.6 m at
// the east wall and its surface starts tilted from -0.2 m to 1.1 m, so the water runs off the
// east columns and back; wetting and drying with its cut-off variant (card C5 value 5 = -1),
// under which a cell whose faces have all closed is dry (the two-level loop has it), steps of
// 20 s. A dry cell's bed feeds no water: the diagenesis gives it no flux and keeps the matter in
// the bed, so a dry cell's water and bed together keep their nitrogen, phosphorus and silica
// step by step in every option, and the flat keeps them as its transport keeps them.

// Nitrogen, phosphorus and silica of cell l, its water and its bed together (as wq_totals
// counts them) [g].
std::array<double, 3> cell_totals(i32 l) {
  std::array<double, 3> t = {0, 0, 0};
  const double pc = static_cast<double>(1.0f / CPPRM1);
  for (i32 k = 1; k <= KC; ++k) {
    const double v = static_cast<double>(CELLAREA(l)) * HP(l) * LAYERFRAC(k);
    const auto q = [&](i32 m) { return static_cast<double>(WQCONC(l, k, m)) + WQCONCREM(l, k, m); };
    t[0] += v * (ANCC * q(1) + ANCD * q(2) + ANCG * q(3) + q(11) + q(12) + q(13) + q(14) + q(15));
    t[1] += v * (pc * (q(1) + q(2) + q(3)) + q(7) + q(8) + q(9) + q(10));
    t[2] += v * (q(16) + q(17) + SICRATIO * q(2));
  }
  const double h = static_cast<double>(CELLAREA(l)) * SMHSD(ISMZMAP(l));
  for (i32 m = 1; m <= 3; ++m) {
    t[0] += h * GPON(l, m);
    t[1] += h * GPOP(l, m);
  }
  const double given = static_cast<double>(CELLAREA(l)) * SMFLUXDT;
  t[0] += h * (G2NH4(l) + G2NO3(l)) + given * (static_cast<double>(BENFLUX2(l)) + BENFLUX3(l));
  t[1] += h * G2PO4(l) + given * BENFLUX5(l);
  t[2] += h * (GPSI(l) + G2SI(l)) + given * BENFLUX6(l);
  return t;
}

// What the dry cells did: cell steps dry at both ends, cell steps dry through a whole kinetic
// step (the diagenesis saw them dry), the largest benthic flux such a cell holds [g/m2/day],
// and the largest change of a dry cell's own totals over a step, as a share of them.
struct DryBed {
  std::vector<long> dry;  // steps each cell has been dry for
  std::vector<std::array<double, 3>> last;
  long steps = 0, seen = 0, fails = 0;
  double flux = 0.0, change = 0.0;
};
DryBed& dry_bed() {
  static DryBed d;
  return d;
}
void watch_dry_bed() {
  DryBed& d = dry_bed();
  if (d.dry.empty()) {
    d.dry.assign(LA + 1, 0);
    d.last.assign(LA + 1, {0, 0, 0});
  }
  d.fails = std::max(d.fails, long(ZBRENTFAILS));
  for (i32 l = 2; l <= LA; ++l) {
    const std::array<double, 3> t = cell_totals(l);
    d.dry[l] = CELLWET(l) ? 0 : d.dry[l] + 1;
    if (d.dry[l] >= 2) {
      ++d.steps;
      for (int q = 0; q < 3; ++q)
        d.change = std::max(d.change, std::fabs(t[q] - d.last[l][q]) / std::fabs(t[q]));
    }
    d.last[l] = t;
    // 200 steps of 20 s: more than one kinetic step of 3600 s.
    if (d.dry[l] < 200) continue;
    ++d.seen;
    for (const FArray<f32, 1>* f :
         {&BENFLUX1, &BENFLUX2, &BENFLUX3, &BENFLUX4, &BENFLUX5, &BENFLUX6})
      d.flux = std::max(d.flux, double(std::fabs((*f)(l))));
  }
}
std::string dry_bed_figures() {
  const DryBed& d = dry_bed();
  char buf[160];
  std::snprintf(buf, sizeof buf, "DRYBED %ld %ld %.9g %.9g %ld\n", d.steps, d.seen, d.flux,
                d.change, d.fails);
  return wq_totals() + "\n" + buf;
}
const testing::ExampleCheckName kDryBed("wq-dry-bed", dry_bed_figures, watch_dry_bed);

void make_flat(ExampleProject& p) {
  std::string dxdy = "C DXDY.INP: THE BASIN AS A TIDAL FLAT\nC\nC\nC\n";
  const char* const column[4] = {"1.8   -2.0", "1.3   -1.0", "0.7   0.0", "0.5   0.6"};
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 5; ++i)
      dxdy += "  " + std::to_string(i) + "  " + std::to_string(j) + "   100.0   100.0   " +
              column[i - 2] + "   0.02\n";
  p.file("DXDY.INP", dxdy);
  ASSERT_TRUE(p.change("     0    0    0    0      1  0  0   0    0    0   0     0",
                       "     0    0    0    0     -1  0  0   0    0    0   0     0"));
}

TEST(WqWholeRun, ATidalFlatsDryBedsFeedNoWaterAndKeepTheirMatter) {
  for (const i32 option : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << "option " << option);
    ExampleProject p("wq-basin");
    Basin b;
    b.option = option;
    b.settling = true;
    b.bed = true;
    b.steps = "4320";
    make_basin(p, b);
    make_flat(p);
    const ExampleRun r = run_with(p, "wq-dry-bed", true);
    testing::expect_ran(r);
    const std::vector<Totals> t = totals_of(r);
    ASSERT_EQ(t.size(), 2u) << r.faults;
    long steps = 0, seen = 0, fails = -1;
    double flux = -1.0, change = -1.0;
    const std::size_t at = r.faults.rfind("DRYBED ");
    ASSERT_NE(at, std::string::npos) << r.faults;
    std::istringstream(r.faults.substr(at + 7)) >> steps >> seen >> flux >> change >> fails;
    EXPECT_GT(seen, 1000);     // cells stayed dry through kinetic steps
    EXPECT_GT(r.rewetted, 0);  // and cells wetted again
    EXPECT_EQ(flux, 0.0);
    EXPECT_EQ(fails, 0);  // the oxygen demand of a closed surface has its root too
    // A dry cell keeps its matter in its water and its bed to their rounding, step by step.
    EXPECT_LT(change, 1e-6);
    // The flat as a whole, water and bed, over the two days of drying and wetting (a few parts
    // in a billion).
    EXPECT_LT(drift(t[0].n + t[0].bn, t[1].n + t[1].bn), 1e-6);
    EXPECT_LT(drift(t[0].p + t[0].bp, t[1].p + t[1].bp), 1e-6);
    if (option >= 2) {
      EXPECT_LT(drift(t[0].si + t[0].bsi, t[1].si + t[1].bsi), 1e-6);
    }
  }
}

TEST(WqWholeRun, RisingAlgaeKeepTheirCarbonInEveryOption) {
  for (const char* loop : {"1", "0"})
    for (i32 option = 1; option <= 4; ++option) {
      SCOPED_TRACE(::testing::Message() << "loop " << loop << " option " << option);
      ExampleProject p("wq-basin");
      Basin b;
      b.option = option;
      b.loop = loop;
      b.rising = true;
      b.days = 1;
      make_basin(p, b);
      const ExampleRun r = run_with(p, "wq-totals", true);
      testing::expect_ran(r);
      const std::vector<Totals> t = totals_of(r);
      ASSERT_EQ(t.size(), 2u) << r.faults;
      EXPECT_LT(drift(t[0].c, t[1].c), 1e-5);
    }
}

// ---- A step too long for the flow.

// The three-level loop moves the water quality over 2 DT: under a 10 m/s wind the basin's
// flow carries more than a cell's water out of it in that step (horizontal Courant number
// 1.4), and the explicit transport then amplifies the two-cell pattern by itself until the
// fields overflow, within a week. The first such step names the cell in the run log and on
// the console; at 8 m/s (0.9), or on the two-level loop over DT (0.7), nothing is named.
TEST(WqWholeRun, TransportStepTooLongForTheFlowIsNamedInTheRunLog) {
  struct Case {
    const char* loop;
    double wind;
    bool named;
  };
  for (const Case& c : {Case{"0", 10.0, true}, Case{"1", 10.0, false}, Case{"0", 8.0, false}}) {
    SCOPED_TRACE(::testing::Message() << "loop " << c.loop << " wind " << c.wind);
    ExampleProject p("wq-basin");
    Basin b;
    b.option = 2;
    b.loop = c.loop;
    b.rising = true;
    b.days = 1;
    b.wind = c.wind;
    b.corrections = std::string(c.loop) == "0" ? 8 : 0;
    make_basin(p, b);
    const ExampleRun r = p.run(1);
    testing::expect_ran(r);
    const std::string log = testing::read_file(p.dir() / "#output/KOVALOG.OUT");
    const std::size_t at = log.find("HORIZONTAL COURANT NUMBER");
    EXPECT_EQ(at != std::string::npos, c.named) << log;
    if (c.named) {
      EXPECT_NE(log.find("OF THE CONSTITUENT TRANSPORT ABOVE 1 AT I,J,K =", at), std::string::npos);
      EXPECT_NE(r.run.err.find("HORIZONTAL COURANT NUMBER"), std::string::npos);
    }
  }
}

// ---- The diagenesis on both loops.

// The shipped basin with the diagenesis model (and, when asked, the rooted plants) in place of
// the benthic-flux file.
void use_diagenesis(ExampleProject& p, const char* loop, bool plants) {
  ASSERT_TRUE(
      p.change(kLoopCard, std::string("        0     0     0           ") + loop + "          0"));
  const std::string wc = p.dir() / "wq3dwc.inp";
  replace_once(
      wc, "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
      std::string("  1  21  2  2  60  2  21  3  1  0  1  3600.0  ") + (plants ? "1" : "0"));
  replace_once(wc, "  4  0  2  0  0  0  0  1  0", "  4  0  1  0  0  0  0  1  0");
  replace_once(wc, " BENTHIC FLUXES                             wqbenflx.inp",
               " BENTHIC FLUXES                             NONE");
}

// The model times [day] of the records of a diagenesis series file (after its header line).
std::vector<double> series_times(const std::string& text) {
  std::vector<double> t;
  std::istringstream s(text);
  std::string line;
  std::getline(s, line);
  while (std::getline(s, line))
    if (line.size() > 21) t.push_back(std::stod(line.substr(10, 11)));
  return t;
}

TEST(WqWholeRun, DiagenesisSeriesFallAtTheSameModelTimesOnBothLoops) {
  std::vector<double> times[2];
  std::uintmax_t bin[2] = {0, 0};
  const char* loops[2] = {"1", "0"};
  for (int i = 0; i < 2; ++i) {
    ExampleProject p("wq-basin");
    use_diagenesis(p, loops[i], true);
    const ExampleRun r = p.run(1);
    testing::expect_ran(r);
    times[i] = series_times(testing::read_file(p.dir() / "#output/WQSDTS1.OUT"));
    EXPECT_EQ(series_times(testing::read_file(p.dir() / "#output/WQSDTS2.OUT")), times[i]);
    bin[i] = std::filesystem::file_size(p.dir() / "#output/WQSDTS.BIN");
  }
  // Hourly over the day of 96 steps of 900 s on both loops, from the first call on. The
  // three-level loop's calls fall one base step later, and its last call of the day comes
  // before the two-level loop's final step at the day's end, which gives that loop one more.
  ASSERT_GE(times[1].size(), 24u);
  ASSERT_GE(times[0].size(), times[1].size());
  EXPECT_LE(times[0].size() - times[1].size(), 1u);
  for (std::size_t m = 0; m < times[1].size(); ++m)
    EXPECT_NEAR(times[1][m], times[0][m], 900.0 / 86400.0 + 1e-5) << m;  // within a base step
  // The binary series: as many blocks of 13 records of 128 bytes, to that one.
  EXPECT_LE(bin[0] - bin[1], 13u * 128u);
  EXPECT_GE(bin[0], bin[1]);
}

// Bottom water at 0.5 g/m3, below the diagenesis thresholds (2.0 for the hysteresis and the
// phosphate partition), with no reaeration or algae to lift it: within the day every cell's
// hysteresis is on, and layer 1 of the bed keeps ten times more of its phosphate dissolved than
// under water of 8 g/m3 (the power law of the partition, 20^(1 - O2/2)), so it gives more to
// water that holds none.
TEST(WqWholeRun, AnoxicBottomSwitchesHysteresisAndAnoxicPhosphateReleaseOn) {
  double po4[2] = {0, 0}, fd1[2] = {0, 0}, o2[2] = {0, 0};
  int flagged[2] = {0, 0};
  const char* oxygen[2] = {"8.0", "0.5"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(oxygen[i]);
    ExampleProject p("wq-basin");
    use_diagenesis(p, "1", false);
    const std::string wc = p.dir() / "wq3dwc.inp";
    replace_once(wc,
                 "  0.5 0.0 0.0 0.0 0.0 2.0\n  0.0 0.0 0.0 0.02 0.0 0.0 0.0\n"
                 "  0.1 0.0 0.0 0.0 0.0 8.0 0.0 0.0 2.0 0.01",
                 std::string("  0.0 0.0 0.0 0.0 0.0 2.0\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
                             "  0.1 0.0 0.0 0.0 0.0 ") +
                     oxygen[i] + " 0.0 0.0 0.0 0.0");
    // The point sources of cell (3, 3) bring no oxygen either.
    replace_once(wc, "     0.1 0.0 0.0 0.0 0.0 5.0 2.0 0.0",
                 "     0.1 0.0 0.0 0.0 0.0 0.0 2.0 0.0");
    replace_once(wc, "     0.2 0.0 0.0 0.0 0.0 6.0 4.0 0.0",
                 "     0.2 0.0 0.0 0.0 0.0 0.0 4.0 0.0");
    const std::string kin = p.dir() / "kinetics.inp";
    replace_once(kin, "  2 0 2.0 1.030", "  2 0 0.0 1.030");
    replace_once(kin, "  1 1 3.933 1.024", "  1 1 0.0 1.024");
    replace_once(p.dir() / "wq3dsd.inp", "2.0 30.0 4.0", "2.0 30.0 0.25");  // stress duration
    const ExampleRun r = run_with(p, "wq-bed", false);
    testing::expect_ran(r);
    std::istringstream s(r.faults);
    std::string tag;
    double sa = 0;
    ASSERT_TRUE(s >> tag >> flagged[i] >> po4[i] >> sa >> o2[i] >> fd1[i]) << r.faults;
  }
  EXPECT_GT(o2[0], 2.0);
  EXPECT_LT(o2[1], 2.0);
  EXPECT_EQ(flagged[0], 0);
  EXPECT_EQ(flagged[1], 12);
  EXPECT_GT(fd1[1], 5.0 * fd1[0]);
  EXPECT_GT(po4[1], po4[0]);
  EXPECT_GT(po4[1], 0.0);
}

}  // namespace
}  // namespace kova
