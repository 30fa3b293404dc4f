// The balances of whole runs against the model's own volumes, in both time loops: the sediment
// channel (tide and river through its open west end, 30 s steps, intervals of 480 steps: four
// hours) and the closed coastal basin (16 layers, stratified, wind, 300 s steps, half a day in
// intervals of 48 steps), each a copy of the example with the balance on. Every interval starts
// from the volume the one before it ended with and ends with the volume the model holds; the
// volume error of every interval of every set stays within a cubic metre or two in the channel,
// where the three-time-level loop's correction passes (every 8 steps) and the sediment step's
// restart of the previous level used to leave up to 1,000 m3 an interval unbooked in the set of
// their parity and 600 m3 in the main set; the water budget reports what the main set reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "balances/balance_files.hpp"
#include "balances/balance_parts.hpp"
#include "hydro/example_run.hpp"

namespace kova {
namespace {

// One closed interval of a set as the model state holds it right after the report: the start
// volume, the volume gone out (sources and correction passes in it) and the volume the model
// holds, summed as the balance sums it and in 8-byte precision.
struct Closed {
  i32 n;
  f32 beg, out, end;
  double end8;
};

struct Watched {
  std::vector<Closed> sets[4];  // main (or two-level), even, odd, budget
  i32 open[4] = {0, 0, 0, 0};
};
Watched& watched() {
  static Watched w;
  return w;
}

double volume8() {
  double v = 0.0;
  for (i32 l = 2; l <= LA; ++l) v += double(CELLSWITCH(l)) * double(CELLAREA(l)) * double(HP(l));
  return v;
}

// After every step: the intervals that closed in it.
void watch_intervals() {
  Watched& w = watched();
  const f32 vol = domain_contents(false).vol;
  const auto closed = [&](int s, i32 open, f32 beg, f32 out) {
    if (w.open[s] != 0 && open == 0) w.sets[s].push_back({N, beg, out, vol, volume8()});
    w.open[s] = open;
  };
  if (TIMELOOPOPT >= 1) {
    if (BAL5COUNT == 0) w.sets[0].push_back({N, VOLBEG, VOLOUT, vol, volume8()});
    return;
  }
  closed(0, BAL5OPEN, VOLBEG, VOLOUT);
  closed(1, CBALEVOPEN, VOLBEGE, VOLOUTE);
  closed(2, CBALODOPEN, VOLBEGO, VOLOUTO);
  closed(3, BUD5OPEN, VOLMBEG, VOLMOUT - VOLMIN);
}

// The volume error a set may keep per interval [m3]; the sums are 4-byte reals, so a large
// basin also has the last places of its volume.
double allowed(double volume) {
  const char* e = std::getenv("KOVA_BALANCE_ALLOWED");
  return (e != nullptr ? std::atof(e) : 0.0) + 4.0e-7 * std::fabs(volume);
}

std::string interval_faults() {
  static const char* const kNames[4] = {"MAIN", "EVEN", "ODD", "BUDGET"};
  std::string out;
  const Watched& w = watched();
  for (int s = 0; s < 4; ++s) {
    const std::vector<Closed>& c = w.sets[s];
    for (std::size_t k = 0; k < c.size(); ++k) {
      const std::string at =
          std::string(kNames[s]) + " INTERVAL ENDING AT " + std::to_string(c[k].n) + ": ";
      const double err = double(c[k].end) - (double(c[k].beg) - double(c[k].out));
      if (!(std::fabs(err) <= allowed(c[k].end)))
        out += at + "VOLUME ERROR " + std::to_string(err) + "\n";
      // The balance's 4-byte sum of the volume against the model's own in 8 bytes.
      if (!(std::fabs(double(c[k].end) - c[k].end8) <= 4.0e-6 * c[k].end8))
        out +=
            at + "END " + std::to_string(c[k].end) + " AGAINST " + std::to_string(c[k].end8) + "\n";
      if (k + 1 < c.size() && c[k + 1].beg != c[k].end)
        out += at + "NEXT STARTS FROM " + std::to_string(c[k + 1].beg) + " NOT " +
               std::to_string(c[k].end) + "\n";
    }
  }
  // The water budget closes its periods with the main set, on the same steps and volumes.
  if (!w.sets[3].empty()) {
    if (w.sets[3].size() != w.sets[0].size()) out += "BUDGET AND MAIN SET CLOSE APART\n";
    for (std::size_t k = 0; k < w.sets[3].size() && k < w.sets[0].size(); ++k) {
      const Closed &b = w.sets[3][k], &m = w.sets[0][k];
      if (b.n != m.n || b.beg != m.beg || b.end != m.end ||
          !(std::fabs(double(b.out) - double(m.out)) <= 1e-6 * std::fabs(double(m.beg))))
        out += "BUDGET PERIOD ENDING AT " + std::to_string(b.n) + " BOOKS " +
               std::to_string(b.beg) + " " + std::to_string(b.out) + " " + std::to_string(b.end) +
               " WHERE THE MAIN SET BOOKS " + std::to_string(m.beg) + " " + std::to_string(m.out) +
               " " + std::to_string(m.end) + "\n";
    }
  }
  return out;
}

const testing::ExampleCheckName kIntervals{"balance-intervals", interval_faults, watch_intervals};

using testing::ExampleProject;
using testing::ExampleRun;
using testing::rows_under;

struct Variant {
  const char* example;
  bool three_level;
  double allowed;  // volume error allowed per interval [m3], beyond the last places
  std::vector<std::pair<std::string, std::string>> changes;
};

// The balance on, intervals of four hours; the three-time-level loop with a correction pass
// every 8 steps, and in the channel the budgets too.
std::vector<Variant> variants() {
  const std::string sc_bal = "       0      0     0 0   0   0      0   -1   0 0    0";
  const std::string sc_on = "       0      0     0 0   0   0      0   -1   1 0    0";
  const std::string sc_c7 = "      1   2880      0    0  0    0  0  0    1       1       0";
  const std::string cb_bal = "       0      0     0 0   0   0      0    0   0 0    0";
  const std::string cb_on = "       0      0     0 0   0   0      0    0   1 0    0";
  const std::string cb_c7 = "      5    288      0    0  0    0  0  0    1       1       0";
  // Half a day at the example's 300 s steps: three intervals.
  const std::string cb_c8 = "   86400.   0.  86400. 1.0313E-4";
  const std::string cb_half = "   86400.   0.  43200. 1.0313E-4";
  const std::string loop2 = "        0     0     0           1          0";
  const std::string loop3 = "        0     0     0           0          0";
  return {
      {"sediment-channel",
       false,
       2.0,
       {{sc_bal, sc_on}, {sc_c7, "      1   2880      0    0  0    0  0  0  480       1       0"}}},
      {"sediment-channel",
       true,
       10.0,
       {{sc_bal, sc_on},
        {loop2, loop3},
        {sc_c7, "      1   2880      0    0  0    8  0  0  480       1       0"},
        {"       1    1    1     0     0     0      0      0      0      0      0",
         "       1    1    1     0     0     0      0      0      0      0      1"}}},
      {"coastal-basin",
       false,
       0.0,
       {{cb_bal, cb_on},
        {cb_c7, "      1    144      0    0  0    0  0  0   48       1       0"},
        {cb_c8, cb_half}}},
      {"coastal-basin",
       true,
       0.0,
       {{cb_bal, cb_on},
        {loop2, loop3},
        {cb_c7, "      1    144      0    0  0    8  0  0   48       1       0"},
        {cb_c8, cb_half}}},
  };
}

// The volume columns of a report: start, out, end and error of every interval, as printed.
struct Printed {
  std::vector<double> beg, out, end, err;
};
Printed printed(const std::string& text) {
  Printed p;
  for (const auto& r : rows_under(text, " INITIAL VOLUME")) p.beg.push_back(r.at(0));
  for (const auto& r : rows_under(text, " VOLUME OUT")) p.out.push_back(r.at(0));
  for (const auto& r : rows_under(text, " FINAL VOLUME")) p.end.push_back(r.at(0));
  for (const auto& r : rows_under(text, " VOLUME ERR")) p.err.push_back(r.at(0));
  return p;
}

// Two printed values agree to the digits of the field: six decimals, or seven significant
// digits in exponent form. A value that is not a number (a field of asterisks) agrees with
// nothing.
bool same_print(double a, double b) {
  return std::fabs(a - b) <= 1.01e-6 + 1.01e-7 * std::max(std::fabs(a), std::fabs(b));
}

void expect_report_joins(const std::string& name, const std::string& text, double allowed) {
  SCOPED_TRACE(name);
  const Printed p = printed(text);
  ASSERT_FALSE(p.end.empty());
  ASSERT_EQ(p.beg.size(), p.end.size());
  ASSERT_EQ(p.out.size(), p.end.size());
  ASSERT_EQ(p.err.size(), p.end.size());
  for (std::size_t k = 0; k < p.end.size(); ++k) {
    if (k + 1 < p.end.size()) {
      EXPECT_TRUE(same_print(p.beg[k + 1], p.end[k]))
          << "interval " << k + 2 << " starts from " << p.beg[k + 1] << ", interval " << k + 1
          << " ended with " << p.end[k];
    }
    // The printed error is the error of the totals themselves, in 8 bytes: the water of the
    // large basin follows the last places of its 4-byte depths, a few parts in 1e9 of it.
    EXPECT_LE(std::fabs(p.err[k]), allowed + 1e-8 * std::fabs(p.end[k])) << "interval " << k + 1;
    // The printed error is the printed end less the printed start minus out, to the last
    // places of the 4-byte sums.
    EXPECT_NEAR(p.err[k], p.end[k] - (p.beg[k] - p.out[k]), 4e-6 + 2.4e-7 * std::fabs(p.end[k]))
        << "interval " << k + 1;
  }
}

class BalanceIntervalsExample : public ::testing::TestWithParam<int> {};

TEST_P(BalanceIntervalsExample, IntervalsJoinAndCloseOnTheModelsOwnVolumes) {
  const Variant v = variants().at(static_cast<std::size_t>(GetParam()));
  {
    SCOPED_TRACE(std::string(v.example) + (v.three_level ? " three-level" : " two-level"));
    ExampleProject p(v.example);
    for (const auto& [from, to] : v.changes) ASSERT_TRUE(p.change(from, to)) << from;
    const ExampleRun r = p.run(4, {},
                               {{"KOVA_EXAMPLE_CHECK", "balance-intervals"},
                                {"KOVA_BALANCE_ALLOWED", std::to_string(v.allowed)}});
    testing::expect_ran(r);
    EXPECT_EQ(r.faults, "");
    const auto file = [&p](const char* name) {
      return testing::read_file(p.dir() / (std::string("#output/") + name));
    };
    if (!v.three_level) {
      expect_report_joins("BAL2T.OUT", file("BAL2T.OUT"), v.allowed + 1.0);
      return;
    }
    for (const char* f : {"BAL.OUT", "BALE.OUT", "BALO.OUT"})
      expect_report_joins(f, file(f), v.allowed + 1.0);
    if (std::string(v.example) != "sediment-channel") return;
    // The water budget: N, VOLMBEG, VOLMIN, VOLMOUT, VOLMBMO, VOLMEND, VOLMERR against the
    // main set's start, out, end and error.
    const auto water = testing::budget_rows(file("BUDGET2.OUT"));
    const Printed m = printed(file("BAL.OUT"));
    ASSERT_EQ(water.size(), m.end.size());
    for (std::size_t k = 0; k < water.size(); ++k) {
      SCOPED_TRACE("budget period " + std::to_string(k + 1));
      EXPECT_TRUE(same_print(water[k][1], m.beg[k])) << water[k][1] << " " << m.beg[k];
      EXPECT_TRUE(same_print(water[k][5], m.end[k])) << water[k][5] << " " << m.end[k];
      EXPECT_NEAR(water[k][3] - water[k][2], m.out[k], 1e-6 * water[k][1]);
      EXPECT_NEAR(water[k][6], m.err[k], 1e-6 * water[k][1]);
    }
  }
}

// The sediment channel and the coastal basin, each in the two-level and the three-level loop.
INSTANTIATE_TEST_SUITE_P(EveryLoop, BalanceIntervalsExample, ::testing::Range(0, 4));

}  // namespace
}  // namespace kova
