// Whole runs of the closed wq-basin with rooted plants in all of its 12 cells (wqrpem.inp as
// shipped: shoots 10, roots 8, epiphytes 1, detritus 2 g C/m2, both exchanges on) over its
// diagenesis bed, which keeps what it gets and takes what settles, under an 8 m/s wind that moves
// the water, on both time loops, 30 days: the nitrogen and the
// phosphorus of water + bed + plants stay within 1e-6 of their start at every model day. The
// content is the double-precision sum of the stored single-precision values (the water's
// constituents, the bed's classes and layer-2 pools, the plants' pools at the ratios of card C2),
// without the remainders the model carries beside them: what the state and its files show.
// The cases: the plants as shipped; the plants not growing (card C3 value 1 and card C6 value 2
// = 0), which only give back; the plants in richer water (initial PO4T 0.5, NH4 2, NO3 2 mg/L),
// which take from it faster than the kinetics give; shoots that die back to their floor of
// 0.2 g C/m2 (a shoot loss of 0.5/day), which the roots hold up, and the same with roots that
// die back too (a root loss of 0.5/day), which leaves the floor to the nutrients of the water
// and the bed: these keep their nitrogen and phosphorus within 1e-7 on the two-level loop and
// 2e-7 on the three-level loop (1.7e-8 in 30 days; 1.4e-7 while the constituents did not keep
// their mass over the depth of the correction passes). A day of each on 1, 4 and 8 threads
// gives the same state, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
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
using testing::hash_of;
using testing::replace_once;

// ---- In the child: the books, sampled every model day.

struct Books {
  bool started = false;
  i32 per_day = 1;
  double start[2] = {0, 0};  // nitrogen, phosphorus [g]
  double worst[2] = {0, 0};  // largest |content - start| / start
  long samples = 0;
};
Books& books() {
  static Books b;
  return b;
}

void sample() {
  Books& b = books();
  const testing::WqTotals t = testing::wq_totals_of_state(false);
  double pn = 0, pp = 0;
  testing::plant_totals(pn, pp);
  const double q[2] = {t.n + t.bn + pn, t.p + t.bp + pp};
  ++b.samples;
  for (int i = 0; i < 2; ++i) {
    if (!b.started) {
      b.start[i] = q[i];
      continue;
    }
    b.worst[i] = std::max(b.worst[i], std::fabs(q[i] - b.start[i]) / b.start[i]);
  }
  b.started = true;
}

// Before the first step and after every model day.
void watch_books() {
  Books& b = books();
  if (!b.started) {
    b.per_day = std::max<i32>(1, static_cast<i32>(std::lround(86400.0 / double(DT))));
    sample();
    return;
  }
  if (N > 0 && N % b.per_day == 0) sample();
}

// At the end: "BOOKS samples nitrogen-start nitrogen-figure phosphorus-start phosphorus-figure
// least-shoots most-shoots least-roots", the pools over the plant cells [g C/m2].
std::string book_figures() {
  sample();
  const Books& b = books();
  double s0 = 1e30, s1 = -1e30, r0 = 1e30;
  for (i32 l = 2; l <= LA; ++l) {
    if (IRPEM != 1 || !RPEMCELL(l)) continue;
    s0 = std::min(s0, double(RPEMSV1(l)));
    s1 = std::max(s1, double(RPEMSV1(l)));
    r0 = std::min(r0, double(RPEMSV2(l)));
  }
  char buf[300];
  std::snprintf(buf, sizeof buf, "BOOKS %ld %.17g %.6e %.17g %.6e %.9g %.9g %.9g", b.samples,
                b.start[0], b.worst[0], b.start[1], b.worst[1], s0, s1, r0);
  return buf;
}
const testing::ExampleCheckName kBooks("rpem-books", book_figures, watch_books);

// The plants' pools with their remainders and the bed pools they trade with, one hash a line.
std::string plant_state() {
  std::string s;
  const auto add = [&s](const char* name, const std::string& h) {
    s += std::string("HASH ") + name + " " + h + "\n";
  };
  add("RPEMSV1", hash_of(RPEMSV1));
  add("RPEMSV2", hash_of(RPEMSV2));
  add("RPEMSV3", hash_of(RPEMSV3));
  add("RPEMSV4", hash_of(RPEMSV4));
  add("RPEMSV1REM", hash_of(RPEMSV1REM));
  add("RPEMSV4REM", hash_of(RPEMSV4REM));
  add("WQCONCREM", hash_of(WQCONCREM));
  add("G2NH4", hash_of(G2NH4));
  add("G2NO3", hash_of(G2NO3));
  add("G2PO4", hash_of(G2PO4));
  add("G2NH4REM", hash_of(G2NH4REM));
  add("GPON", hash_of(GPON));
  add("GPOP", hash_of(GPOP));
  return s;
}
const testing::ExampleCheckName kPlantState("rpem-state", plant_state);

// ---- The cases.

enum class Plants { Shipped, NotGrowing, Richer, Floor, FloorWithoutRoots };

struct Case {
  const char* id;
  const char* what;
  Plants plants;
  const char* loop;      // card C1A value 4: "1" the two-level loop, "0" the three-level loop
  double within = 1e-6;  // the largest drift of either total, relative to its start
};

const Case kCases[] = {
    {"shipped_two_level", "plants as shipped, two-level", Plants::Shipped, "1"},
    {"shipped_three_level", "plants as shipped, three-level", Plants::Shipped, "0"},
    {"not_growing_two_level", "plants not growing, two-level", Plants::NotGrowing, "1"},
    {"not_growing_three_level", "plants not growing, three-level", Plants::NotGrowing, "0"},
    {"richer_two_level", "richer water, two-level", Plants::Richer, "1"},
    {"richer_three_level", "richer water, three-level", Plants::Richer, "0"},
    {"floor_two_level", "shoots at their floor, two-level", Plants::Floor, "1", 1e-7},
    {"floor_three_level", "shoots at their floor, three-level", Plants::Floor, "0", 2e-7},
    {"floor_without_roots_two_level", "shoots and roots die back, two-level",
     Plants::FloorWithoutRoots, "1", 1e-7},
    {"floor_without_roots_three_level", "shoots and roots die back, three-level",
     Plants::FloorWithoutRoots, "0", 2e-7},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The closed basin with its bed and the plants of the case, days long.
void make_project(ExampleProject& p, const Case& c, int days) {
  testing::Basin b;
  b.loop = c.loop;
  b.days = days;
  b.bed = true;
  b.settling = true;
  b.wind = 8.0;                            // toward the north-east, it moves the water
  b.corrections = *c.loop == '0' ? 8 : 0;  // the three-level loop corrects every 8 steps
  testing::make_basin(p, b);
  const std::string wc = p.dir() / "wq3dwc.inp";
  // IRPEM, the last value of card C02.
  replace_once(wc, "  1  21  2  2  60  2  21  3  1  0  1  3600.0  0",
               "  1  21  2  2  60  2  21  3  1  0  1  3600.0  1");
  const std::string rp = p.dir() / "wqrpem.inp";
  if (c.plants == Plants::NotGrowing) {
    replace_once(rp, "0.3 0.2 0.02 0.01 0.5 0.01 0.005 0.0",
                 "0.0 0.2 0.02 0.01 0.5 0.01 0.005 0.0");
    replace_once(rp, "1 0.4 0.05 0.02 0.01", "1 0.0 0.05 0.02 0.01");
  }
  if (c.plants == Plants::Floor || c.plants == Plants::FloorWithoutRoots)
    replace_once(rp, "0.3 0.2 0.02 0.01 0.5 0.01 0.005 0.0", "0.3 0.2 0.02 0.5 0.5 0.01 0.005 0.0");
  if (c.plants == Plants::FloorWithoutRoots) replace_once(rp, "0.01 0.005 0.05", "0.01 0.5 0.05");
  if (c.plants == Plants::Richer)
    replace_once(wc,
                 "  0.01 0.01 0.01 0.02 0.05 0.05 0.05\n"
                 "  0.1 0.2 0.5 1.0 0.0 8.0 0.0 0.0 0.0 0.0",
                 "  0.01 0.01 0.01 0.5 0.05 0.05 0.05\n"
                 "  2.0 2.0 0.5 1.0 0.0 8.0 0.0 0.0 0.0 0.0");
}

class RpemSeason : public ::testing::TestWithParam<Case> {};

TEST_P(RpemSeason, WaterBedAndPlantsKeepTheirNitrogenAndPhosphorus) {
  const Case& c = GetParam();
  const int days = 30;
  ExampleProject p("wq-basin");
  make_project(p, c, days);
  const ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "rpem-books"}}, 1800.0);
  testing::expect_ran(r);
  std::istringstream s(r.faults.substr(std::min(r.faults.find("BOOKS "), r.faults.size())));
  std::string tag;
  long samples = 0;
  double n0 = 0, n = 1, p0 = 0, ph = 1, least = 0, most = 0, roots = 0;
  s >> tag >> samples >> n0 >> n >> p0 >> ph >> least >> most >> roots;
  ASSERT_EQ(tag, "BOOKS") << r.faults;
  std::printf("| %s, %d days | N %.1e | P %.1e | shoots %.7g..%.7g, roots from %.3g | %.0f s |\n",
              c.what, days, n, ph, least, most, roots, r.run.seconds);
  EXPECT_EQ(samples, days + 2);  // the start, every day, the end
  EXPECT_GT(n0, 0.0);
  EXPECT_GT(p0, 0.0);
  EXPECT_LE(n, c.within) << "nitrogen of water + bed + plants";
  EXPECT_LE(ph, c.within) << "phosphorus of water + bed + plants";
  // Shoots that die back end at their floor in every cell, which something paid for.
  if (c.plants == Plants::Floor || c.plants == Plants::FloorWithoutRoots) {
    EXPECT_FLOAT_EQ(least, 0.2);
    EXPECT_FLOAT_EQ(most, 0.2);
  }
}

// A day of each case on 1, 4 and 8 threads: the same state, bit for bit.
class RpemThreads : public ::testing::TestWithParam<Case> {};

TEST_P(RpemThreads, ThreadCountsGiveBitIdenticalStates) {
  const Case& c = GetParam();
  ExampleProject p("wq-basin");
  make_project(p, c, 1);
  const std::vector<std::pair<std::string, std::string>> env = {
      {"KOVA_EXAMPLE_CHECK", "rpem-state"}};
  const ExampleRun one = p.run(1, {}, env);
  testing::expect_ran(one);
  ASSERT_NE(one.faults.find("HASH RPEMSV1 "), std::string::npos) << one.faults;
  for (int threads : {4, 8}) {
    SCOPED_TRACE(threads);
    const ExampleRun r = p.run(threads, {}, env);
    testing::expect_ran(r);
    testing::expect_same_fields(one, r);
    EXPECT_EQ(one.faults, r.faults);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RpemSeason, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.id; });
INSTANTIATE_TEST_SUITE_P(Cases, RpemThreads, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.id; });

}  // namespace
}  // namespace kova
