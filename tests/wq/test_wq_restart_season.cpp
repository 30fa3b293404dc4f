// The plants' basin (the closed wq-basin over its diagenesis bed, which keeps what it gets, with
// the rooted plants in all of its cells, two-level loop) restarted after D days from every restart
// file the run wrote then goes on as the straight run of 2D days: at its end the nitrogen and the
// phosphorus of water + bed + plants lie within 1e-7 of the straight run's, and every field of the
// water column, the bed and the plants within 1e-6 of its largest value. The files carry every
// digit of the single-precision state; what is left is the part below its spacing that the model
// keeps beside each value and no file holds. The water is at rest, so the flow comes back as it
// was: a wind-driven flow restarted from RESTART.OUT differs from the straight run's by some 4e-4
// of its largest velocity two days on, and the bed's pools follow it. D = 2 here;
// KOVA_SEASON_DAYS sets it by hand (60 for the mid-season restart of a 120-day run):
//   KOVA_SEASON_DAYS=60 build/kova_tests --gtest_filter='WqRestartSeason.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

#include "grid/restart_twin.hpp"
#include "hydro/example_run.hpp"
#include "hydro/state_dump.hpp"
#include "wq/closed_basin.hpp"

namespace kova::testing {
namespace {

// Nitrogen and phosphorus of water + bed + plants at the end of the run [g], the stored values
// without the remainders beside them: what the state and its files hold.
std::string end_totals() {
  const WqTotals t = wq_totals_of_state(false);
  double pn = 0.0, pp = 0.0;
  plant_totals(pn, pp);
  char buf[120];
  std::snprintf(buf, sizeof buf, "TOTALS %.17g %.17g", t.n + t.bn + pn, t.p + t.bp + pp);
  return buf;
}
const ExampleCheckName kTotals("wq-restart-totals", end_totals);

// The restart files of the water quality and the names a restarted run reads them by.
const std::pair<const char*, const char*> kFiles[] = {
    {"RESTART", "RESTART.INP"},  {"WQWCRST", "wqwcrst.inp"},       {"WQWCCLKRST", "wqwcclkrst.inp"},
    {"WQSDRST", "wqsdrst.inp"},  {"WQSDCLKRST", "wqsdclkrst.inp"}, {"WQRPEMRST", "wqrpemrst.inp"},
    {"WQBINRST", "wqbinrst.inp"}};

const char* const kFields[] = {"HP",    "UVEL",  "VVEL",    "WQCONC",  "GPON",    "GPOP",   "GPOC",
                               "G1NH4", "G2NH4", "G2NO3",   "G2PO4",   "G2H2S",   "GPSI",   "G2SI",
                               "GBST",  "GT",    "RPEMSV1", "RPEMSV2", "RPEMSV3", "RPEMSV4"};

// The plants' basin, days long from day start, writing its restarts every `every` days; restart:
// every water-quality state read back from the files of the project folder.
void make_plants_basin(ExampleProject& p, int days, int start, int every, bool restart) {
  Basin b;
  b.days = days;
  b.bed = true;
  b.settling = true;
  make_basin(p, b);
  Control ctl(read_file(p.dir() / "KOVA.INP"));
  ctl.set("C2", 0, 0, restart ? "1" : "0");
  ctl.set("C2", 0, 1, std::to_string(every));
  ctl.set("C8", 0, 1, std::to_string(start) + ".");
  p.file("KOVA.INP", ctl.text());
  const std::string wc = p.dir() / "wq3dwc.inp";
  replace_once(wc, "  1  21  2  2  60  2  21  3  1  0  1  3600.0  0",
               "  1  21  2  2  60  2  21  3  1  0  1  3600.0  1");
  if (!restart) return;
  replace_once(wc, "  0  0  0  0  0  0  0  1.0  1", "  2  0  0  0  0  0  0  1.0  1");
  replace_once(p.dir() / "wq3dsd.inp", "  1  0  1  1  0", "  1  2  1  1  0");
  replace_once(p.dir() / "wqrpem.inp", "0 0 0 10.0 10.0 8.0 1.0 2.0",
               "2 0 0 10.0 10.0 8.0 1.0 2.0");
}

double totals(const ExampleRun& r, int which) {
  std::istringstream s(r.faults.substr(std::min(r.faults.find("TOTALS "), r.faults.size())));
  std::string tag;
  double v[2] = {0.0, 0.0};
  s >> tag >> v[0] >> v[1];
  EXPECT_EQ(tag, "TOTALS") << r.faults;
  return v[which];
}

// The files as the run wrote them, and in the five digits (six for the plants) of earlier
// writers, which a restart still reads: the gap they leave is the one the nine digits close.
struct Form {
  const char* what;
  bool older;
  double totals;  // the largest gap of the nitrogen and the phosphorus at the end [-]
  double fields;  // the largest gap of a field, relative to its largest value [-]
};
const Form kForms[] = {{"nine digits", false, 1e-7, 1e-6},
                       {"five digits of earlier writers", true, 1e-5, 1e-3}};

std::string as_read(const std::string& name, const std::string& text, bool older) {
  if (!older) return text;
  if (name == "wqwcrst.inp" || name == "wqsdrst.inp") return in_older_form(text, 4);
  if (name == "wqrpemrst.inp") return in_older_form(text, 5);
  return text;
}

TEST(WqRestartSeason, ARestartedPlantsBasinContinuesTheStraightRun) {
  int d = 2;
  if (const char* e = std::getenv("KOVA_SEASON_DAYS"); e != nullptr && std::atoi(e) > 0)
    d = std::atoi(e);
  const int steps = 96 * d;  // the restart step
  const double timeout = 600.0 + 60.0 * d;
  ExampleProject whole("wq-basin");
  make_plants_basin(whole, 2 * d, 0, d, false);
  if (::testing::Test::HasFatalFailure()) return;
  const ExampleRun w = whole.run(1, {},
                                 {{"KOVA_EXAMPLE_KEEP_RESTART", std::to_string(steps)},
                                  {"KOVA_EXAMPLE_DUMP_END", "1"},
                                  {"KOVA_EXAMPLE_CHECK", "wq-restart-totals"}},
                                 timeout);
  expect_ran(w);
  const StateDump we = read_state_dump(whole.dir() / "state-end.bin");
  ASSERT_FALSE(we.empty());
  const Cells cells{we.at("HP").ub1, we.at("#LA").at<i32>(0)};
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.what);
    ExampleProject again("wq-basin");
    make_plants_basin(again, d, d, d, true);
    if (::testing::Test::HasFatalFailure()) return;
    for (const auto& [kept, name] : kFiles) {
      const std::filesystem::path f =
          whole.dir() / (std::string(kept) + "." + std::to_string(steps));
      ASSERT_TRUE(std::filesystem::exists(f)) << f;
      again.file(name, as_read(name, read_file(f), form.older));
    }
    const ExampleRun r = again.run(
        1, {}, {{"KOVA_EXAMPLE_DUMP_END", "1"}, {"KOVA_EXAMPLE_CHECK", "wq-restart-totals"}},
        timeout);
    expect_ran(r);
    EXPECT_NEAR(r.steps.back().t, w.steps.back().t, 1e-9 * w.steps.back().t);
    double gaps[2];
    for (int q = 0; q < 2; ++q) {
      const double a = totals(w, q);
      gaps[q] = std::fabs(totals(r, q) - a) / a;
      EXPECT_LE(gaps[q], form.totals) << (q == 0 ? "nitrogen" : "phosphorus");
    }
    const StateDump re = read_state_dump(again.dir() / "state-end.bin");
    ASSERT_FALSE(re.empty());
    double worst = 0.0;
    const char* worst_field = "";
    for (const char* f : kFields) {
      const DumpedArray& a = we.at(f);
      const double largest = max_abs(cells, a);
      const double gap = largest > 0.0 ? max_diff(cells, a, re.at(f)) / largest : 0.0;
      if (gap > worst) worst = gap, worst_field = f;
      EXPECT_LE(gap, form.fields) << f << " at day " << 2 * d << ", relative to its largest value";
    }
    std::printf("| restart at day %d of %d, %s | N %.1e | P %.1e | fields %.1e (%s) |\n", d, 2 * d,
                form.what, gaps[0], gaps[1], worst, worst_field);
  }
}

}  // namespace
}  // namespace kova::testing
