// Whole runs of the closed wq-basin (tests/wq/closed_basin.hpp) with its diagenesis bed keeping
// what it gets and the macroalgae stocked by card C43 in every cell, where macalgmp.inp maps 2
// of the 12: 30 days on both loops, nitrogen and phosphorus of the water (the macroalgae at their
// ratios) and the bed held within 1e-6 of their start at every daily snapshot. The stock starts
// in the mapped cells only, so no matter vanishes at the first kinetic step. Under an 8 m/s wind
// that moves the surface over the macroalgae the same books, counted with the remainders, hold
// within 1e-7. Kinetics option 0 over the diagenesis bed is refused at the start of a run,
// naming both cards, with nothing written outside #output/; option 0 with the constant fluxes
// runs. A table of switch cases on the basin under an 8 m/s wind (algae switched off, under
// options 1 and 2 and on both loops; rooted plants held at their shoot floor on the two-level
// loop) keeps the nitrogen and phosphorus of water, bed and plants within 1e-7 (2e-7 on the
// three-level loop) over a few days; KOVA_SEASON_DAYS sets the length for the 30-day figures:
//   KOVA_SEASON_DAYS=30 build/kova_tests --gtest_filter='*WqSwitchSeason*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"
#include "state/state.hpp"
#include "wq/closed_basin.hpp"

namespace kova {
namespace {

using testing::Basin;
using testing::ExampleProject;
using testing::ExampleRun;

// ---- In the child: nitrogen and phosphorus of water + bed, sampled every model day.

struct Days {
  bool started = false;
  bool exact = false;  // the totals with the remainders of the depths and the concentrations
  i32 per_day = 1;
  testing::WqBedSinks sinks;
  double n0 = 0.0, p0 = 0.0, mac0 = 0.0;
  double worst_n = 0.0, worst_p = 0.0;
  long samples = 0;
};
Days& days() {
  static Days d;
  return d;
}

// The macroalgae of the bottom layers [g C].
double macroalgae() {
  double m = 0.0;
  for (i32 l = 2; l <= LA; ++l)
    m += double(CELLAREA(l)) * double(HP(l)) * double(LAYERFRAC(1)) *
         double(WQCONC(l, 1, MACALGIDX));
  return m;
}

void sample() {
  Days& d = days();
  const testing::WqTotals t = testing::wq_totals_of_state(d.exact);
  double pn = 0.0, pp = 0.0;
  testing::plant_totals(pn, pp);
  const double n = t.n + t.bn + d.sinks.n + pn, p = t.p + t.bp + d.sinks.p + pp;
  ++d.samples;
  if (d.samples == 1) {
    d.n0 = n;
    d.p0 = p;
    d.mac0 = macroalgae();
    return;
  }
  d.worst_n = std::max(d.worst_n, std::fabs(n - d.n0) / d.n0);
  d.worst_p = std::max(d.worst_p, std::fabs(p - d.p0) / d.p0);
}

void watch_days() {
  Days& d = days();
  if (!d.started) {
    d.started = true;
    d.per_day = std::max<i32>(1, static_cast<i32>(std::lround(86400.0 / double(DT))));
    d.sinks.calls = ITNWQ;
    sample();
    return;
  }
  d.sinks.after_step();
  if (N > 0 && N % d.per_day == 0) sample();
}

// "WQDAYS worst-nitrogen worst-phosphorus samples macroalgae-at-start" at the end.
std::string days_figures() {
  sample();
  const Days& d = days();
  char buf[200];
  std::snprintf(buf, sizeof buf, "WQDAYS %.6e %.6e %ld %.9g\n", d.worst_n, d.worst_p, d.samples,
                d.mac0);
  return buf;
}
const testing::ExampleCheckName kDays("wq-option-days", days_figures, watch_days);

void watch_days_exact() {
  days().exact = true;
  watch_days();
}
const testing::ExampleCheckName kDaysExact("wq-option-days-exact", days_figures, watch_days_exact);

// The closed basin with its bed keeping what it gets and the macroalgae stocked at 2 g C/m3 by
// card C43 (no floor), days long, on the loop given (card C1A: "1" two-level, "0" three-level).
// A steady wind toward the north-east [m/s], 0 none: without it the depth under the macroalgae
// stays all but still and the case holds what the stock gives.
void make_macroalgae_basin(ExampleProject& p, const char* loop, int length, double wind = 0.0) {
  Basin b;
  b.loop = loop;
  b.wind = wind;
  b.days = length;
  b.settling = true;
  b.bed = true;
  b.corrections = *loop == '0' ? 8 : 0;
  testing::make_basin(p, b);
  testing::replace_once(p.dir() / "wq3dwc.inp", "  0.1 0.2 0.5 1.0 0.0 8.0 0.0 0.0 0.0 0.0",
                        "  0.1 0.2 0.5 1.0 0.0 8.0 0.0 0.0 2.0 0.0");
}

// The figures the day check prints at the end of a run (days_figures).
struct DayFigures {
  double n = -1.0, p = -1.0, mac = -1.0;
  long samples = 0;
};

// The figures of a run under the day check: the run ended well and the check printed them.
void read_day_figures(const ExampleRun& r, DayFigures& f) {
  testing::expect_ran(r);
  const std::size_t at = r.faults.find("WQDAYS ");
  ASSERT_NE(at, std::string::npos) << r.faults;
  std::istringstream(r.faults.substr(at + 7)) >> f.n >> f.p >> f.samples >> f.mac;
}

// The macroalgae basin run for 30 days on the loop under the wind [m/s] with the day check
// named; its figures, and its line of the table of measured figures (what the case is).
void run_macroalgae_days(const char* loop, double wind, const char* check, const char* what,
                         DayFigures& f) {
  ExampleProject p("wq-basin");
  make_macroalgae_basin(p, loop, 30, wind);
  if (::testing::Test::HasFatalFailure()) return;
  const ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", check}}, 600.0 + 600.0 * 30);
  read_day_figures(r, f);
  if (::testing::Test::HasFatalFailure()) return;
  std::printf("| macroalgae %s, %s loop, 30 days | N %.1e | P %.1e | %.0f s |\n", what,
              *loop == '1' ? "two-level" : "three-level", f.n, f.p, r.run.seconds);
}

TEST(WqOptionSeason, MacroalgaeStockedOutsideTheirMapKeepNitrogenAndPhosphorus) {
  for (const char* loop : {"1", "0"}) {
    SCOPED_TRACE(*loop == '1' ? "two-level loop" : "three-level loop");
    DayFigures f;
    run_macroalgae_days(loop, 0.0, "wq-option-days", "outside their map", f);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(f.samples, 32);  // the start, every day, the end
    // The stock of the two mapped cells only: 2 g C/m3 in their bottom layers.
    EXPECT_GT(f.mac, 0.0);
    EXPECT_LE(f.n, 1e-6);
    EXPECT_LE(f.p, 1e-6);
  }
}

// The macroalgae of the two mapped cells under an 8 m/s wind toward the north-east, which tilts
// the surface and moves it under them (the three-level loop's correction pass every 8 steps
// moves it once more after the water quality's step): the macroalgae keep their mass per area
// through every change, so the books of water + bed, counted with the remainders the model
// carries, hold what the kinetics and the transport keep. With their concentration held through
// the depth change 1.1e-6 of the nitrogen drifted in 30 days on either loop.
TEST(WqOptionSeason, MacroalgaeUnderAMovingSurfaceKeepNitrogenAndPhosphorus) {
  for (const char* loop : {"1", "0"}) {
    SCOPED_TRACE(*loop == '1' ? "two-level loop" : "three-level loop");
    DayFigures f;
    run_macroalgae_days(loop, 8.0, "wq-option-days-exact", "under an 8 m/s wind", f);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(f.samples, 32);
    EXPECT_GT(f.mac, 0.0);
    EXPECT_LE(f.n, 1e-7);
    EXPECT_LE(f.p, 1e-7);
  }
}

// ---- Switches on the closed basin: its settling into the bed that keeps what it gets, under
// an 8 m/s wind toward the north-east, with one group switched off or the rooted plants on.

const char* const kSwitchLine = "  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1";
const char* const kBedC02 = "  1  21  2  2  60  2  21  3  1  0  1  3600.0  0";
const char* const kShootCard = "0.3 0.2 0.02 0.01 0.5 0.01 0.005 0.0";

void algae_off(ExampleProject& p) {
  const std::string wc = p.dir() / "wq3dwc.inp";
  testing::replace_once(wc, kSwitchLine,
                        "  0  0  0  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1");
  testing::replace_once(wc, "  0.5 0.4 0.3 0.6 0.5 2.0", "  0.0 0.0 0.0 0.6 0.5 2.0");
}
void plants(ExampleProject& p) {
  testing::replace_once(p.dir() / "wq3dwc.inp", kBedC02,
                        "  1  21  2  2  60  2  21  3  1  0  1  3600.0  1");
}
void plants_floor_2(ExampleProject& p) {
  plants(p);
  testing::replace_once(p.dir() / "wqrpem.inp", kShootCard, "0.3 0.2 0.02 2.0 0.5 0.01 0.005 0.0");
}
void plants_floor_5(ExampleProject& p) {
  plants(p);
  testing::replace_once(p.dir() / "wqrpem.inp", kShootCard, "0.3 0.2 0.02 5.0 0.5 0.01 0.005 0.0");
}

struct SwitchCase {
  const char* id;
  const char* what;
  const char* loop;  // card C1A: "1" two-level, "0" three-level
  i32 option;        // the kinetics option
  void (*edit)(ExampleProject&);
  double within;  // the largest drift of either total over the run, relative to its start
};

// Algae switched off start empty (a stock is refused at the start); shoots held at their floor
// by a shoot loss of 2 or 5 a day pour their nutrients into the water and take them back from
// the water and the bed at every kinetic step.
const SwitchCase kSwitchCases[] = {
    {"algae_off_two_level", "algae off, two-level", "1", 1, algae_off, 1e-7},
    {"algae_off_three_level", "algae off, three-level", "0", 1, algae_off, 2e-7},
    {"algae_off_option2_two_level", "algae off, option 2, two-level", "1", 2, algae_off, 1e-7},
    {"shoot_floor_loss2_two_level", "shoots at their floor, loss 2/day, two-level", "1", 1,
     plants_floor_2, 1e-7},
    {"shoot_floor_loss5_two_level", "shoots at their floor, loss 5/day, two-level", "1", 1,
     plants_floor_5, 1e-7},
    {"shoot_floor_loss2_three_level", "shoots at their floor, loss 2/day, three-level", "0", 1,
     plants_floor_2, 2e-7},
    {"shoot_floor_loss5_three_level", "shoots at their floor, loss 5/day, three-level", "0", 1,
     plants_floor_5, 2e-7},
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.what; }

class WqSwitchSeason : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(WqSwitchSeason, TheBasinKeepsItsNitrogenAndPhosphorus) {
  const SwitchCase& c = GetParam();
  int length = 3;
  if (const char* d = std::getenv("KOVA_SEASON_DAYS"); d != nullptr && std::atoi(d) > 0)
    length = std::atoi(d);
  ExampleProject p("wq-basin");
  Basin b;
  b.loop = c.loop;
  b.option = c.option;
  b.days = length;
  b.settling = true;
  b.bed = true;
  b.wind = 8.0;
  b.corrections = *c.loop == '0' ? 8 : 0;
  testing::make_basin(p, b);
  if (::testing::Test::HasFatalFailure()) return;
  c.edit(p);
  if (::testing::Test::HasFatalFailure()) return;
  const ExampleRun r =
      p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "wq-option-days"}}, 600.0 + 600.0 * length);
  DayFigures f;
  read_day_figures(r, f);
  if (::testing::Test::HasFatalFailure()) return;
  std::printf("| %s, %d days | N %.1e | P %.1e | %.0f s |\n", c.what, length, f.n, f.p,
              r.run.seconds);
  EXPECT_EQ(f.samples, length + 2);  // the start, every day, the end
  EXPECT_LE(f.n, c.within);
  EXPECT_LE(f.p, c.within);
}

INSTANTIATE_TEST_SUITE_P(Cases, WqSwitchSeason, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& i) { return i.param.id; });

TEST(WqOptionSeason, OptionZeroOverTheDiagenesisBedIsRefusedAndRunsWithConstantFluxes) {
  struct Case {
    const char* what;
    const char* iwqben;   // card C03 value 3
    const char* message;  // nullptr: the run goes on to its end
  };
  const Case cases[] = {
      {"over the diagenesis bed", "1",
       "KINETICS OPTION KINOPT = 0 (CARD C02 VALUE 1) TAKES NO DIAGENESIS BED (IWQBEN = 1, CARD "
       "C03 VALUE 3)"},
      {"with the constant fluxes of card C46", "0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleProject p("wq-basin");
    Basin b;
    b.option = 0;
    b.days = 1;
    b.bed = true;
    testing::make_basin(p, b);
    testing::replace_once(p.dir() / "wq3dwc.inp", "  4  0  1  1  0  0  0  1  0",
                          std::string("  4  0  ") + c.iwqben + "  1  0  0  0  1  0");
    if (::testing::Test::HasFatalFailure()) return;
    const std::map<std::string, std::uintmax_t> before = testing::project_files(p.dir().path());
    const testing::RunResult r = testing::run_kova(p.dir(), 120.0);
    ASSERT_TRUE(r.exited) << r.out << r.err;
    if (c.message == nullptr) {
      EXPECT_EQ(r.code, 0) << r.out << r.err;
      continue;
    }
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("\n ON CARDS C02 AND C03 OF WQ3DWC.INP\n LINE 11 OF WQ3DWC.INP:   0  21"),
              std::string::npos)
        << r.out;
    const std::string log = testing::read_file(p.dir() / "#output/KOVALOG.OUT");
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(testing::project_files(p.dir().path()), before);
  }
}

}  // namespace
}  // namespace kova
