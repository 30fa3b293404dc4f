// Whole runs of the closed wq-basin (tests/wq/closed_basin.hpp) with its diagenesis bed keeping
// what it gets and the macroalgae stocked by card C43 in every cell, where macalgmp.inp maps 2
// of the 12: 30 days on both loops, nitrogen and phosphorus of the water (the macroalgae at their
// ratios) and the bed held within 1e-6 of their start at every daily snapshot. The stock starts
// in the mapped cells only, so no matter vanishes at the first kinetic step. Under an 8 m/s wind
// that moves the surface over the macroalgae the same books, counted with the remainders, hold
// within 1e-7. Kinetics option 0 over the diagenesis bed is refused at the start of a run,
// naming both cards, with nothing written outside #output/; option 0 with the constant fluxes
// runs.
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
  const double n = t.n + t.bn + d.sinks.n, p = t.p + t.bp + d.sinks.p;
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

TEST(WqOptionSeason, MacroalgaeStockedOutsideTheirMapKeepNitrogenAndPhosphorus) {
  for (const char* loop : {"1", "0"}) {
    SCOPED_TRACE(*loop == '1' ? "two-level loop" : "three-level loop");
    ExampleProject p("wq-basin");
    make_macroalgae_basin(p, loop, 30);
    if (::testing::Test::HasFatalFailure()) return;
    const ExampleRun r =
        p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "wq-option-days"}}, 600.0 + 600.0 * 30);
    testing::expect_ran(r);
    double n = -1.0, pf = -1.0, mac = -1.0;
    long samples = 0;
    const std::size_t at = r.faults.find("WQDAYS ");
    ASSERT_NE(at, std::string::npos) << r.faults;
    std::istringstream(r.faults.substr(at + 7)) >> n >> pf >> samples >> mac;
    std::printf("| macroalgae outside their map, %s loop, 30 days | N %.1e | P %.1e | %.0f s |\n",
                *loop == '1' ? "two-level" : "three-level", n, pf, r.run.seconds);
    EXPECT_EQ(samples, 32);  // the start, every day, the end
    // The stock of the two mapped cells only: 2 g C/m3 in their bottom layers.
    EXPECT_GT(mac, 0.0);
    EXPECT_LE(n, 1e-6);
    EXPECT_LE(pf, 1e-6);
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
    ExampleProject p("wq-basin");
    make_macroalgae_basin(p, loop, 30, 8.0);
    if (::testing::Test::HasFatalFailure()) return;
    const ExampleRun r =
        p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "wq-option-days-exact"}}, 600.0 + 600.0 * 30);
    testing::expect_ran(r);
    double n = -1.0, pf = -1.0, mac = -1.0;
    long samples = 0;
    const std::size_t at = r.faults.find("WQDAYS ");
    ASSERT_NE(at, std::string::npos) << r.faults;
    std::istringstream(r.faults.substr(at + 7)) >> n >> pf >> samples >> mac;
    std::printf("| macroalgae under an 8 m/s wind, %s loop, 30 days | N %.1e | P %.1e | %.0f s |\n",
                *loop == '1' ? "two-level" : "three-level", n, pf, r.run.seconds);
    EXPECT_EQ(samples, 32);
    EXPECT_GT(mac, 0.0);
    EXPECT_LE(n, 1e-7);
    EXPECT_LE(pf, 1e-7);
  }
}

// The files of the project folder outside #output, each with its size.
std::map<std::string, std::uintmax_t> project_files(const ExampleProject& p) {
  std::map<std::string, std::uintmax_t> files;
  const std::filesystem::path root(p.dir().path());
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string rel = std::filesystem::relative(it->path(), root).string();
    if (rel.rfind("#output", 0) == 0) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    files[rel] = it->is_regular_file() ? it->file_size() : 0;
  }
  return files;
}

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
    const std::map<std::string, std::uintmax_t> before = project_files(p);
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
    EXPECT_EQ(project_files(p), before);
  }
}

}  // namespace
}  // namespace kova
