// The water-quality basin with the sediment diagenesis and the rooted plants, restarted half-way
// through its day, continues the run that wrote the restart. The basin runs 2T without a stop
// (T = 48 steps of 900 s, the kinetic step 4 steps, so the restart falls between two kinetic
// steps), writing its restarts at T and 2T; a second copy restarts from the files written at T;
// a third from twins of them whose every real has its last printed digit moved by one. At 2T
// every field of every restart file and the final state of the water column, the sediment and
// the plants must be within five times the distance the twin files make, plus 1e-6 of the
// field's largest value; the sums of the binary outputs, whose interval here spans the run, too.
// And the one kinetic step after a restart: every value of the plants, the water column and the
// pore water within 1e-3 of itself: what a kinetic step hands to the next one must come back
// with the restart.
// Both time-stepping loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "grid/restart_twin.hpp"
#include "hydro/example_run.hpp"
#include "hydro/state_dump.hpp"

namespace kova::testing {
namespace {

constexpr int kT = 48;  // steps of the restart interval

// The restart files the water quality writes, and the names a restarted run reads them by.
const std::pair<const char*, const char*> kWqRestarts[] = {
    {"WQWCRST", "wqwcrst.inp"},     {"WQWCCLKRST", "wqwcclkrst.inp"},
    {"WQSDRST", "wqsdrst.inp"},     {"WQSDCLKRST", "wqsdclkrst.inp"},
    {"WQRPEMRST", "wqrpemrst.inp"}, {"WQBINRST", "wqbinrst.inp"}};

// Final-state fields compared at 2T: the flow, the water column and the dissolved fractions the
// kinetics form from it, the sediment pools and clocks, the plants. The chlorophyll is not
// among them: the kinetics of this basin do not renew it, so a run keeps the value its start
// formed (from the constants, or from the restart's concentrations).
const char* const kEndFields[] = {
    "HP", "UVEL", "VVEL", "WQCONC", "WQCELLK1", "WQCELLK2", "WQCELLK3", "GPON", "GPOP", "GPOC",
    "G1NH4", "G2NH4", "G2NO3", "G2PO4", "G2H2S", "GPSI", "G2SI", "GBST", "GT", "HYSTDAYS",
    "RPEMSV1", "RPEMSV2", "RPEMSV3", "RPEMSV4",
    // The sums of the binary outputs, gathered over the whole run: their interval is longer.
    "WQVSUM", "WQVMIN", "WQVMAX", "TOCSUM", "TNNSUM", "TPPSUM", "BODSUM", "SALSUM", "TEMMAX",
    "KETMIN", "WQCMPACC20", "WQCMPACC28"};

void replace(ExampleProject& p, const std::string& file, const std::string& from,
             const std::string& to) {
  std::string text = read_file(p.dir() / file);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << file << ": " << from;
  text.replace(at, from.size(), to);
  p.file(file, text);
}

// The numbers of a restart file after its heading line, by the token count of their line and
// their place in it: a column of the file.
using Columns = std::map<std::pair<std::size_t, std::size_t>, std::vector<double>>;
Columns columns(const std::string& text) {
  Columns c;
  const std::vector<std::string> lines = split_lines(text);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> t = tokens(lines[i]);
    for (std::size_t j = 0; j < t.size(); ++j) {
      char* end = nullptr;
      const double v = std::strtod(t[j].c_str(), &end);
      if (end != t[j].c_str() && *end == '\0') c[{t.size(), j}].push_back(v);
    }
  }
  return c;
}

struct Loop {
  const char* label;
  const char* timeloop;  // card C1A value 4: 1 two time levels, 0 three
};

std::ostream& operator<<(std::ostream& os, const Loop& l) { return os << l.label; }

class WqRestartTwin : public ::testing::TestWithParam<Loop> {
 protected:
  // The basin with diagenesis and plants, n periods of the given steps from start [day];
  // restarts written every period; restart = the water column, sediment and plants read back.
  void shape(ExampleProject& p, int periods, int steps, const char* start, bool restart) const {
    Control ctl(read_file(p.dir() / "KOVA.INP"));
    ctl.set("C1A", 0, 3, GetParam().timeloop);
    ctl.set("C2", 0, 0, restart ? "1" : "0");
    ctl.set("C2", 0, 1, "1");
    ctl.set("C7", 0, 0, std::to_string(periods));
    ctl.set("C7", 0, 1, std::to_string(steps));
    ctl.set("C8", 0, 1, start);
    ctl.set("C8", 0, 2, std::to_string(steps * 900) + ".");
    p.file("KOVA.INP", ctl.text());
    replace(p, "wq3dwc.inp", "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
            "  1  21  2  2  60  2  21  3  1  0  1  3600.0  1");
    replace(p, "wq3dwc.inp", "  4  0  2  0  0  0  0  1  0", "  4  0  1  0  0  0  0  1  0");
    // Every algal group on: the twin's last digits stock the ones the example has off, which a
    // restart refuses.
    replace(p, "wq3dwc.inp", "  1  0  0  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0",
            "  1  1  1  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0");
    // The binary outputs' sums run over both halves: no snapshot falls within the run.
    replace(p, "wq3dwc.inp", "  2  0.0  1.0  0.0417  0  0  0  0", "  2  0.0  1.0  2.0  0  0  0  0");
    replace(p, "wq3dwc.inp", " BENTHIC FLUXES                             wqbenflx.inp",
            " BENTHIC FLUXES                             NONE");
    if (restart) {
      replace(p, "wq3dwc.inp", "  0  0  0  0  0  0  0  1.0  1", "  2  0  0  0  0  0  0  1.0  1");
      replace(p, "wq3dsd.inp", "  1  0  1  1  0", "  1  2  1  1  0");
      replace(p, "wqrpem.inp", "0 0 0 10.0 10.0 8.0 1.0 2.0", "2 0 0 10.0 10.0 8.0 1.0 2.0");
    }
  }
  // A copy restarted from the files the whole run kept at T, each passed through edit, for
  // one period of the given steps.
  ExampleRun restarted(ExampleProject& p, const ExampleProject& from, int steps,
                       std::string (*edit)(const std::string&)) const {
    shape(p, 1, steps, "0.5", true);
    const std::string t = "." + std::to_string(kT);
    p.file("RESTART.INP", edit(read_file(from.dir() / ("RESTART" + t))));
    for (const auto& [kept, name] : kWqRestarts)
      p.file(name, edit(read_file(from.dir() / (std::string(kept) + t))));
    return p.run(1, {}, {{"KOVA_EXAMPLE_DUMP_END", "1"}});
  }
};

std::string same(const std::string& s) { return s; }

TEST_P(WqRestartTwin, RestartedRunContinuesTheContinuousOne) {
  ExampleProject whole("wq-basin"), again("wq-basin"), twin("wq-basin");
  shape(whole, 2, kT, "0.", false);
  const ExampleRun w = whole.run(
      1, {}, {{"KOVA_EXAMPLE_KEEP_RESTART", std::to_string(kT)}, {"KOVA_EXAMPLE_DUMP_END", "1"}});
  expect_ran(w);
  for (const auto& [kept, name] : kWqRestarts)
    ASSERT_TRUE(
        std::filesystem::exists(whole.dir() / (std::string(kept) + "." + std::to_string(kT))))
        << kept << " was not written at the restart";
  const ExampleRun r = restarted(again, whole, kT, same);
  expect_ran(r);
  const ExampleRun tw = restarted(twin, whole, kT, twin_of);
  expect_ran(tw);
  // A restart with its clocks says nothing of a clock started anew.
  EXPECT_EQ(r.run.out.find("STARTS AT"), std::string::npos) << r.run.out;
  ASSERT_FALSE(w.steps.empty());
  ASSERT_FALSE(r.steps.empty());
  EXPECT_NEAR(r.steps.back().t, w.steps.back().t, 1e-9 * std::fabs(w.steps.back().t));

  // The final state.
  const StateDump we = read_state_dump(whole.dir() / "state-end.bin");
  const StateDump re = read_state_dump(again.dir() / "state-end.bin");
  const StateDump te = read_state_dump(twin.dir() / "state-end.bin");
  ASSERT_FALSE(we.empty());
  ASSERT_FALSE(re.empty());
  ASSERT_FALSE(te.empty());
  const Cells cells{we.at("HP").ub1, we.at("#LA").at<i32>(0)};
  for (const char* f : kEndFields) {
    const DumpedArray& a = we.at(f);
    ASSERT_FALSE(a.bytes.empty()) << f;
    const double twin_gap = max_diff(cells, te.at(f), re.at(f));
    const double gap = max_diff(cells, re.at(f), a);
    EXPECT_LE(gap, 5.0 * twin_gap + 1e-6 * max_abs(cells, a))
        << f << " at 2T (twin gap " << twin_gap << ")";
  }

  // Every column of every restart file written at 2T.
  std::vector<std::string> files = {"RESTART"};
  for (const auto& [kept, name] : kWqRestarts) files.push_back(kept);
  for (const std::string& f : files) {
    const std::string out = "#output/" + f + ".OUT";
    const Columns wc = columns(read_file(whole.dir() / out));
    const Columns rc = columns(read_file(again.dir() / out));
    const Columns tc = columns(read_file(twin.dir() / out));
    ASSERT_FALSE(wc.empty()) << out;
    ASSERT_EQ(wc.size(), rc.size()) << out;
    ASSERT_EQ(rc.size(), tc.size()) << out;
    for (const auto& [key, wv] : wc) {
      const std::vector<double>& rv = rc.at(key);
      const std::vector<double>& tv = tc.at(key);
      ASSERT_EQ(wv.size(), rv.size()) << out;
      ASSERT_EQ(rv.size(), tv.size()) << out;
      double gap = 0.0, twin_gap = 0.0, largest = 0.0;
      for (std::size_t i = 0; i < wv.size(); ++i) {
        gap = std::max(gap, std::fabs(wv[i] - rv[i]));
        twin_gap = std::max(twin_gap, std::fabs(tv[i] - rv[i]));
        largest = std::max(largest, std::fabs(wv[i]));
      }
      EXPECT_LE(gap, 5.0 * twin_gap + 1e-6 * largest)
          << out << " column " << key.second << " of its " << key.first << "-value lines (twin gap "
          << twin_gap << ")";
    }
  }
}

// The benthic fluxes of the last diagenesis step, which the next kinetic step takes, come back
// with the diagenesis clock: the first kinetic step after a restart (T + 4 steps) neither
// loses the sediment's oxygen demand nor its ammonium release. The twin files are no measure
// here: their zeros move to 1e-4, more than one step of these fluxes makes.
TEST_P(WqRestartTwin, TheFirstKineticStepAfterARestartContinuesTheRun) {
  constexpr int kSteps = 4;
  ExampleProject whole("wq-basin"), again("wq-basin");
  shape(whole, kT / kSteps + 1, kSteps, "0.", false);
  const ExampleRun w = whole.run(
      1, {}, {{"KOVA_EXAMPLE_KEEP_RESTART", std::to_string(kT)}, {"KOVA_EXAMPLE_DUMP_END", "1"}});
  expect_ran(w);
  const ExampleRun r = restarted(again, whole, kSteps, same);
  expect_ran(r);
  const StateDump we = read_state_dump(whole.dir() / "state-end.bin");
  const StateDump re = read_state_dump(again.dir() / "state-end.bin");
  ASSERT_FALSE(we.empty());
  ASSERT_FALSE(re.empty());
  const Cells cells{we.at("HP").ub1, we.at("#LA").at<i32>(0)};
  for (const char* f : {"WQCONC", "G2NH4", "G2PO4", "RPEMSV1", "RPEMSV2", "RPEMSV3", "RPEMSV4"}) {
    const DumpedArray& a = we.at(f);
    const DumpedArray& b = re.at(f);
    const double floor = 1e-6 * max_abs(cells, a);
    double worst = 0.0;
    for (std::int64_t i = 0; i < a.count(); ++i)
      if (cells.water(a, i))
        worst = std::max(
            worst, std::fabs(value(b, i) - value(a, i)) / (std::fabs(value(a, i)) + floor + 1e-30));
    EXPECT_LE(worst, 1e-3) << f << " one kinetic step after the restart";
  }
}

// A diagenesis clock file written before it held the benthic fluxes ends with its cell records:
// it still restarts the run, and the console says that the first kinetic step takes none.
TEST_P(WqRestartTwin, AClockFileWithoutTheBenthicFluxesStillRestarts) {
  ExampleProject whole("wq-basin"), again("wq-basin");
  shape(whole, 1, kT, "0.", false);
  const ExampleRun w = whole.run(1, {}, {{"KOVA_EXAMPLE_KEEP_RESTART", std::to_string(kT)}});
  expect_ran(w);
  const std::string flux = "    L        BENFLUX1";
  const ExampleRun r = restarted(again, whole, kT, [](const std::string& text) {
    const std::size_t at = text.find("    L        BENFLUX1");
    return at == std::string::npos ? text : text.substr(0, at);
  });
  ASSERT_NE(read_file(whole.dir() / ("WQSDCLKRST." + std::to_string(kT))).find(flux),
            std::string::npos);
  EXPECT_EQ(read_file(again.dir() / "wqsdclkrst.inp").find(flux), std::string::npos);
  expect_ran(r);
  EXPECT_NE(r.run.err.find(" WQ: WQSDCLKRST.INP HOLDS NO BENTHIC FLUXES: THE FIRST KINETIC STEP "
                           "TAKES NONE FROM THE BED"),
            std::string::npos)
      << r.run.err;
}

// The benthic fluxes the bed gave at its last step are kept in the diagenesis clock file only: a
// bed restarted without it stops at the start naming the file, and writes no restart.
TEST_P(WqRestartTwin, ABedRestartWithoutItsClockFileStopsNamingIt) {
  ExampleProject whole("wq-basin"), again("wq-basin");
  shape(whole, 1, kT, "0.", false);
  expect_ran(whole.run(1, {}, {{"KOVA_EXAMPLE_KEEP_RESTART", std::to_string(kT)}}));
  shape(again, 1, kT, "0.5", true);
  const std::string t = "." + std::to_string(kT);
  again.file("RESTART.INP", read_file(whole.dir() / ("RESTART" + t)));
  for (const auto& [kept, name] : kWqRestarts)
    if (std::string(kept) != "WQSDCLKRST")
      again.file(name, read_file(whole.dir() / (std::string(kept) + t)));
  const ExampleRun r = again.run(1, {}, {});
  EXPECT_EQ(r.run.code, 1);
  EXPECT_NE(r.run.err.find("THE DIAGENESIS BED STARTS FROM ITS RESTART (ISMICOPT = 2, CARD 2 OF "
                           "WQ3DSD.INP), BUT WQSDCLKRST.INP IS MISSING"),
            std::string::npos)
      << r.run.err.substr(r.run.err.size() > 2000 ? r.run.err.size() - 2000 : 0);
  EXPECT_FALSE(std::filesystem::exists(again.dir() / "#output/WQSDRST.OUT"));
}

// The records of a water-quality snapshot file QV_WQ.OUT: after its header (the format number,
// the count of slots and a switch for each) records of a time and the values of the slots
// switched on in every layer of every cell, of which the basin has 12 x 2.
std::vector<std::vector<f32>> snapshot_records(const std::string& bytes) {
  const auto word = [&](std::size_t i) {
    i32 v = 0;
    std::memcpy(&v, bytes.data() + 4 * i, 4);
    return v;
  };
  std::vector<std::vector<f32>> out;
  if (bytes.size() < 8) return out;
  const std::size_t header = 2 + static_cast<std::size_t>(word(1));
  std::size_t slots = 0;
  for (std::size_t j = 2; j < header; ++j) slots += word(j) >= 1 ? 1 : 0;
  const std::size_t size = 1 + 12 * 2 * slots;
  const std::size_t words = bytes.size() / 4 - header;
  if (words % size != 0) return out;
  for (std::size_t r = 0; r < words / size; ++r) {
    std::vector<f32> v(size);
    std::memcpy(v.data(), bytes.data() + 4 * (header + r * size), 4 * size);
    out.push_back(v);
  }
  return out;
}

// The first snapshot of a restarted run holds the state it restarted from: the water-quality
// snapshot at T of the restarted run is the continuous run's at T within five times the distance
// the twin files make, plus 1e-6 of the largest value.
TEST_P(WqRestartTwin, TheFirstSnapshotAfterARestartHoldsTheRestartedState) {
  ExampleProject whole("wq-basin"), again("wq-basin"), twin("wq-basin");
  // One water-column snapshot a period, with the water quality's beside it.
  const auto snapshots = [](ExampleProject& p) {
    Control ctl(read_file(p.dir() / "KOVA.INP"));
    ctl.set("C71", 0, 0, "1");
    ctl.set("C71", 0, 1, "1");
    ctl.set("C71", 0, 3, "3");
    p.file("KOVA.INP", ctl.text());
  };
  shape(whole, 2, kT, "0.", false);
  snapshots(whole);
  expect_ran(whole.run(1, {}, {{"KOVA_EXAMPLE_KEEP_RESTART", std::to_string(kT)}}));
  const auto restarted_with_snapshots = [&](ExampleProject& p,
                                            std::string (*edit)(const std::string&)) {
    shape(p, 1, kT, "0.5", true);
    snapshots(p);
    const std::string t = "." + std::to_string(kT);
    p.file("RESTART.INP", edit(read_file(whole.dir() / ("RESTART" + t))));
    for (const auto& [kept, name] : kWqRestarts)
      p.file(name, edit(read_file(whole.dir() / (std::string(kept) + t))));
    expect_ran(p.run(1, {}, {}));
  };
  restarted_with_snapshots(again, same);
  restarted_with_snapshots(twin, twin_of);
  const auto w = snapshot_records(read_file(whole.dir() / "#output/QV_WQ.OUT"));
  const auto r = snapshot_records(read_file(again.dir() / "#output/QV_WQ.OUT"));
  const auto t = snapshot_records(read_file(twin.dir() / "#output/QV_WQ.OUT"));
  ASSERT_GE(r.size(), 1u);
  ASSERT_EQ(t.size(), r.size());
  // The continuous run's record of the restart time T.
  std::size_t at = w.size();
  for (std::size_t i = 0; i < w.size(); ++i)
    if (w[i][0] == r[0][0]) at = i;
  ASSERT_LT(at, w.size()) << "no record of the continuous run at day " << r[0][0];
  EXPECT_FLOAT_EQ(r[0][0], 0.5f);
  double largest = 0.0, twin_gap = 0.0, gap = 0.0;
  std::size_t worst = 0;
  for (std::size_t i = 1; i < r[0].size(); ++i) {
    largest = std::max(largest, std::fabs(static_cast<double>(w[at][i])));
    twin_gap = std::max(twin_gap, std::fabs(static_cast<double>(t[0][i]) - r[0][i]));
    const double d = std::fabs(static_cast<double>(r[0][i]) - w[at][i]);
    if (d > gap) {
      gap = d;
      worst = i;
    }
  }
  EXPECT_LE(gap, 5.0 * twin_gap + 1e-6 * largest)
      << "value " << worst << ": " << r[0][worst] << " against the continuous run's "
      << w[at][worst] << " (twin gap " << twin_gap << ")";
}

const Loop kLoops[] = {{"two_level", "1"}, {"three_level", "0"}};

INSTANTIATE_TEST_SUITE_P(Loops, WqRestartTwin, ::testing::ValuesIn(kLoops),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kova::testing
