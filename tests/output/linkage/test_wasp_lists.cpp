// The WASP exchange list, period window and flow list: the segment pairs and counts of small
// grids (a row of cells, a type-8 boundary column, a dried face, a row start behind an
// excluded column), known exchange coefficients, the window late in a year against double
// arithmetic, and WASPB.OUT and WASPD.OUT of the shared fixture byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../main/child_process.hpp"
#include "common/common.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "output/linkage/wasp_versions.hpp"
#include "state/state.hpp"
#include "wasp_fixture.hpp"

namespace kova::testing {
namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Water at I = 1 .. ni of row J = 1 (no land ring), every position of type 5.
WaspSetup row(int option, int ni, int kc) {
  WaspSetup s;
  s.wasp_option = option;
  s.kc = kc;
  s.ni = ni;
  s.nj = 1;
  s.water = [](int, int) { return true; };
  s.link_type = [](int, int) { return 5; };
  return s;
}

class WaspListsTest : public WaspTest {
 protected:
  static std::vector<std::string> lines(const std::string& name) {
    std::ifstream f("#output/" + name);
    std::vector<std::string> v;
    for (std::string s; std::getline(f, s);) v.push_back(s);
    return v;
  }
  static bool exists(const std::string& name) { return std::filesystem::exists("#output/" + name); }
  // The two segments of an exchange record (columns 21 to 30).
  static std::pair<int, int> pair_of(const std::string& rec) {
    return {std::stoi(rec.substr(20, 5)), std::stoi(rec.substr(25, 5))};
  }
  static Pairs exchange_pairs(const std::vector<std::string>& t, std::size_t count_line) {
    Pairs v;
    const int n = std::stoi(t[count_line]);
    for (int e = 1; e <= n; ++e) v.push_back(pair_of(t[count_line + static_cast<std::size_t>(e)]));
    return v;
  }
  static Pairs flow_pairs() {
    Pairs v;
    for (i32 n = 1; n <= NQPATH; ++n) v.emplace_back(FLOWFROM(n), FLOWTO(n));
    return v;
  }
};

// Three cells in a row, west faces of the second and third open, two layers: seven entries
// (west faces of both layers, then the interface), three bed entries.
TEST_F(WaspListsTest, ExchangeListOfARowOfThreeCells) {
  make_wasp(row(6, 3, 2));
  set_period(1);
  const WaspVersion& v = wasp_version(6);
  const WaspExchangeCounts c = wasp_exchange_counts(v);
  EXPECT_EQ(c.nhexch, 2);
  EXPECT_EQ(c.nvexch, 3);
  EXPECT_EQ(c.nexpath, 7);
  wasp_exchange_file(v);
  EXPECT_EQ(NEXPATH, 7);
  const auto t = lines("WASPB.OUT");
  ASSERT_EQ(t.size(), 2u + (1 + 7 + 3) + (1 + 1 + 3 + 3 + 1));
  EXPECT_EQ(exchange_pairs(t, 2), (Pairs{{1, 2}, {2, 3}, {4, 5}, {5, 6}, {1, 4}, {2, 5}, {3, 6}}));
  EXPECT_EQ(t[13], "    1    1.0000    1.0000");
  EXPECT_EQ(exchange_pairs(t, 14), (Pairs{{4, 7}, {5, 8}, {6, 9}}));
  EXPECT_EQ(WEXSCAL, 1.0f);
  EXPECT_EQ(WEXCONV, 1.0f);
}

// The first call of a run of ten one-day periods: the period count, a coefficient of 12.5 and
// the breakpoints of the first day.
TEST_F(WaspListsTest, FirstCallWritesPeriodCountCoefficientAndWindow) {
  WaspSetup s = row(7, 4, 1);
  s.nsteptotal = 28800;
  make_wasp(s);
  const WaspVersion* v = find_wasp_version(7);
  if (v == nullptr) v = &wasp_version(6);
  N = 2880;
  for (i32 l = 2; l <= LA; ++l) HLPF(l) = 2.0f;
  // 200 m x V x 1 x 0.5 x (2 + 2) m / 100 m = 4 V.
  VMMT(5, 1) = 3.125f;
  wasp_exchange_file(*v);
  const auto t = lines("WASPB.OUT");
  EXPECT_EQ(t[0], "    2          DATA GROUP B: EXCHANGE COEFFICIENTS               ");
  EXPECT_EQ(t[1], "   10    1.5000    2.0000");
  EXPECT_EQ(t[2], "    3");
  EXPECT_EQ(t[5], " 0.125E+02 0.100E+01    3    4");
  EXPECT_EQ(t[6], "    6");
  EXPECT_EQ(t[7],
            " 0.000E+00  -0.00002 0.000E+00  -0.00001 0.100E+01   0.00001 0.100E+01   0.99999");
  EXPECT_EQ(t[8], " 0.000E+00   1.00001 0.000E+00  10.00002");
}

// A one-day period ending at day D: the breakpoints are D - 1 -+ 0.00001 and D -+ 0.00001 in
// double arithmetic; single precision would merge them near day 365.
TEST_F(WaspListsTest, PeriodWindowKeepsItsRampsLateInTheYear) {
  make_wasp();
  const WaspVersion& v = wasp_version(6);
  NSTEPTOTAL = 2880 * 400;
  for (const int day : {1, 200, 365}) {
    N = 2880 * day;
    const WaspWindow t = wasp_period_window(v);
    const double te = 2880.0 * day * 30.0 / 86400.0;
    EXPECT_EQ(t[0], -0.00002) << day;
    EXPECT_EQ(t[1], (te - 1.0) - 0.00001) << day;
    EXPECT_EQ(t[2], (te - 1.0) + 0.00001) << day;
    EXPECT_EQ(t[3], te - 0.00001) << day;
    EXPECT_EQ(t[4], te + 0.00001) << day;
    EXPECT_EQ(t[5], 400.0 + 0.00002) << day;
    EXPECT_EQ(TBREAK(4), t[3]) << day;
  }
  N = 2880 * 365;
  const WaspWindow t = wasp_period_window(v);
  EXPECT_EQ(fmt("(4F10.5)", t[1], t[2], t[3], t[4]), " 363.99999 364.00001 364.99999 365.00001\n");
  EXPECT_EQ(
      fmt("(4F10.5)", 364.0f - 0.00001f, 364.0f + 0.00001f, 365.0f - 0.00001f, 365.0f + 0.00001f),
      " 364.00000 364.00000 365.00000 365.00000\n");
  // Under the dynamic time step the period ends at the model time, except in the EPA variant,
  // which always counts steps.
  DYNSTEP_FLAG = 1;
  TIME_SECONDS = 10.5 * 86400.0;
  EXPECT_EQ(wasp_period_window(v)[3], 10.5 - 0.00001);
  if (const WaspVersion* epa = find_wasp_version(17)) {
    EXPECT_EQ(wasp_period_window(*epa)[3], 365.0 - 0.00001);
  }
  DYNSTEP_FLAG = 0;
  // The same figures in the flow file.
  WDOUTSW = 1;
  wasp_flows(v);
  const auto d = lines("WASPD.OUT");
  EXPECT_EQ(d[d.size() - 2],
            "   0.00000  -0.00002   0.00000 363.99999   1.00000 364.00001   1.00000 364.99999");
  EXPECT_EQ(d.back(), "   0.00000 365.00001   0.00000 400.00002");
}

// Known coefficients: face area times diffusivity over the centre distance, A K / dz across an
// interface, and the bed diffusion over half the bed thickness.
TEST_F(WaspListsTest, ExchangeCoefficientsHaveTheirKnownValues) {
  make_wasp(row(6, 2, 2));
  const i32 l = 3;
  YLENU(l) = 100.0f;
  VMMT(l, 1) = 2.0f;
  LAYERFRAC(1) = 0.5f;
  HLPF(l) = 4.0f;
  HLPF(l - 1) = 2.0f;
  XLENVINV(l) = 1.0f / 50.0f;
  EXPECT_FLOAT_EQ(wasp_excoef_west(l, 1), 6.0f);
  XLENV(l) = 100.0f;
  UMMT(l, 1) = 2.0f;
  YLENVINV(l) = 1.0f / 50.0f;
  HLPF(LJMINUS(l)) = 2.0f;
  EXPECT_FLOAT_EQ(wasp_excoef_south(l, 1), 6.0f);
  // K = 0.01 m2/s over a 10 m depth, held as K / H; two equal layers; 10^4 m2.
  CELLAREA(l) = 1.0e4f;
  LAYERFRAC(1) = LAYERFRAC(2) = 0.5f;
  DZINTFB(1) = 1.0f / (0.5f * (LAYERFRAC(1) + LAYERFRAC(2)));
  WMMT(l, 1) = 0.01f / 10.0f;
  EXPECT_FLOAT_EQ(wasp_excoef_vertical(l, 1), 20.0f);
  WBENDIFF = 1.0e-6f;
  WBENDEP = 0.1f;
  EXPECT_FLOAT_EQ(wasp_excoef_bed(l), 0.2f);
}

// Drying closes the west face between the first two cells at the call. Version 4 drops the
// entry and its count; the later versions keep the set-up network and give the dried face no
// exchange. Either way the count line equals the entries behind it.
TEST_F(WaspListsTest, DriedFaceKeepsTheCountLineTrue) {
  struct Case {
    int option;
    std::size_t count_line;
    Pairs water;
  };
  const Case cases[] = {
      {4, 2, {{2, 3}, {5, 6}, {1, 4}, {2, 5}, {3, 6}}},
      {6, 2, {{1, 2}, {2, 3}, {4, 5}, {5, 6}, {1, 4}, {2, 5}, {3, 6}}},
  };
  for (const Case& c : cases) {
    make_wasp(row(c.option, 3, 2));
    set_period(1);
    FACEU(3) = 0.0f;
    wasp_exchange_file(wasp_version(c.option));
    const auto t = lines("WASPB.OUT");
    EXPECT_EQ(exchange_pairs(t, c.count_line), c.water) << c.option;
    EXPECT_EQ(t[c.count_line + c.water.size() + 1], "    6") << c.option;
    if (c.option != 4) {
      EXPECT_EQ(t[c.count_line + 1].substr(0, 10), " 0.000E+00");
      EXPECT_EQ(t[c.count_line + 3].substr(0, 10), " 0.000E+00");
      EXPECT_NE(t[c.count_line + 2].substr(0, 10), " 0.000E+00");
    }
  }
}

// The flow list of two cells behind a type-8 west position, two layers: paths from outside
// into the first cell, between the cells, and down through the interface; six paths, written
// as a line of four and a line of two completed with zero fillers.
TEST_F(WaspListsTest, FlowListBehindABoundaryColumn) {
  WaspSetup s;
  s.wasp_option = 6;
  s.ni = 5;
  s.water = [](int i, int j) { return j == 2 && i >= 2 && i <= 4; };
  s.link_type = [](int i, int j) { return j != 2 || i < 2 || i > 4 ? 9 : i == 2 ? 8 : 5; };
  make_wasp(s);
  ASSERT_EQ(NLINKCELL, 3);
  set_period(1);
  PERIODFAC = 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    QXLPF(l, 1) = 1.0f;
    QXLPF(l, 2) = -0.5f;
    QZLPF(l, 1) = 0.0f;
  }
  QZLPF(3, 1) = 0.001f;
  QZLPF(4, 1) = -0.002f;
  wasp_flows(wasp_version(6));
  EXPECT_EQ(NQPATH, 6);
  EXPECT_EQ(flow_pairs(), (Pairs{{0, 1}, {1, 2}, {0, 3}, {3, 4}, {1, 3}, {2, 4}}));
  // Face width 200 m, top layer 0.625, bottom 0.375, plan area 2 x 10^4 m2, vertical flows
  // positive downward.
  EXPECT_FLOAT_EQ(FLOWQ(1), -62.5f);
  EXPECT_FLOAT_EQ(FLOWQ(3), 75.0f);
  EXPECT_FLOAT_EQ(FLOWQ(5), -20.0f);
  EXPECT_FLOAT_EQ(FLOWQ(6), 40.0f);
  const auto t = lines("WASPD.OUT");
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[2], "    6");
  EXPECT_EQ(t[4],
            "-0.200E+02    1    3 0.400E+02    2    4 0.000E+00    0    0 0.000E+00    0    0");
  EXPECT_EQ(t[5], "    6");
}

// An open east face onto a type-8 position adds a path out of the segment grid; a closed one
// adds none. The second row starts behind the excluded column: its first cell pairs with the
// outside, never with the last cell of the row below.
TEST_F(WaspListsTest, BoundaryPathsAndRowStartsFindTheirPartners) {
  WaspSetup s;
  s.wasp_option = 6;
  s.kc = 1;
  s.ni = 6;
  s.nj = 4;
  s.water = [](int i, int j) { return j >= 2 && j <= 3 && i >= 2 && i <= 5; };
  s.link_type = [](int i, int j) {
    if (j < 2 || j > 3 || i < 2 || i > 5) return 9;
    return i == 2 || i == 5 ? 8 : 5;
  };
  make_wasp(s);
  ASSERT_EQ(NLINKCELL, 5);
  set_period(1);
  FACESW2(LIJ(5, 3)) = 0.0f;
  const WaspVersion& v = wasp_version(6);
  wasp_flows(v);
  EXPECT_EQ(flow_pairs(), (Pairs{{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {1, 3}, {2, 4}}));
  wasp_exchange_file(v);
  EXPECT_EQ(exchange_pairs(lines("WASPB.OUT"), 2),
            (Pairs{{0, 1}, {1, 2}, {0, 3}, {3, 4}, {1, 3}, {2, 4}}));
}

// Version 4 lists all west paths of all layers, then all south paths, knows no boundary
// positions and takes the faces as they stand at the call.
TEST_F(WaspListsTest, VersionFourListsAllWestPathsFirst) {
  WaspSetup s;
  s.wasp_option = 4;
  s.ni = 4;
  s.nj = 4;
  s.water = [](int i, int j) { return i >= 2 && i <= 3 && j >= 2 && j <= 3; };
  s.link_type = [](int i, int j) { return i >= 2 && i <= 3 && j >= 2 && j <= 3 ? 5 : 9; };
  make_wasp(s);
  set_period(1);
  FACEV(LIJ(3, 3)) = 0.0f;
  wasp_flows(wasp_version(4));
  // Segments: model layer 2 holds 1 .. 4, layer 1 5 .. 8.
  EXPECT_EQ(
      flow_pairs(),
      (Pairs{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {1, 3}, {5, 7}, {1, 5}, {2, 6}, {3, 7}, {4, 8}}));
}

// Without WDOUTSW = 1 the later versions write no flow file at all, not even an empty one;
// the list is still built for the hydrodynamic files. Version 4 always writes it.
TEST_F(WaspListsTest, FlowFileAbsentWhenSwitchedOff) {
  make_wasp(row(5, 3, 2));
  set_period(1);
  WDOUTSW = 0;
  wasp_flows(wasp_version(5));
  EXPECT_FALSE(exists("WASPD.OUT"));
  EXPECT_EQ(NQPATH, 2 * 2 + 3);
  wasp_flows(wasp_version(4));
  EXPECT_TRUE(exists("WASPD.OUT"));
}

// Version 5 appends a water-column block per call and writes the bed field at the run's last
// period end, also when the run is no whole number of periods.
TEST_F(WaspListsTest, VersionFiveWritesTheBedFieldAtTheLastPeriodEnd) {
  WaspSetup s = row(5, 3, 2);
  s.nsteptotal = 2 * 2880 + 100;
  make_wasp(s);
  const WaspVersion& v = wasp_version(5);
  for (int p = 1; p <= 2; ++p) {
    set_period(p);
    wasp_exchange_file(v);
    if (p == 1) {
      EXPECT_EQ(lines("WASPB.OUT").size(), 2u + 11);
    }
    LINKFIRST = 0;
  }
  const auto t = lines("WASPB.OUT");
  ASSERT_EQ(t.size(), 2u + 2 * 11 + 8 + 1);
  EXPECT_EQ(t[1], "    2    1.5000    2.0000");
  EXPECT_EQ(t[13], "    7");
  EXPECT_EQ(t[24], "    1    1.0000    1.0000");
  std::string zeros;
  for (int n = 0; n < 16; ++n) zeros += "    0";
  EXPECT_EQ(t.back(), zeros);
}

// Two one-day periods of the shared fixture (three linkage cells behind a type-8 west
// position, four with versions 4 and 5), each call running the exchange and flow sections in
// the writer's order: WASPB.OUT and WASPD.OUT match the layouts written by hand, byte for
// byte, for WFLOWOPT 3 and 4.
TEST_F(WaspListsTest, ExchangeAndFlowFilesMatchTheirLayouts) {
  struct Case {
    int option;
    int wflowopt;
    const char* waspb;
    const char* waspd;
  };
  const Case cases[] = {
      {4, 3, "WASPB.OUT.4", "WASPD.OUT.4"},    {5, 3, "WASPB.OUT.5", "WASPD.OUT.5"},
      {6, 3, "WASPB.OUT.6", "WASPD.OUT.6"},    {6, 4, "WASPB.OUT.6", "WASPD.OUT.6.WFLOWOPT4"},
      {7, 3, "WASPB.OUT.7", "WASPD.OUT.7"},    {7, 4, "WASPB.OUT.7", "WASPD.OUT.7.WFLOWOPT4"},
      {17, 3, "WASPB.OUT.17", "WASPD.OUT.17"},
  };
  const std::string golden =
      std::string(KOVA_SOURCE_DIR) + "/tests/output/linkage/golden/wasp-lists/";
  int checked = 0;
  for (const Case& c : cases) {
    const WaspVersion* v = find_wasp_version(c.option);
    if (v == nullptr) continue;  // a version whose writer is not in the table yet
    WaspSetup s;
    s.wasp_option = c.option;
    make_wasp(s);
    WFLOWOPT = c.wflowopt;
    for (int p = 1; p <= 2; ++p) {
      set_period(p);
      wasp_entry();
      wasp_exchange_file(*v);
      wasp_flows(*v);
      LINKFIRST = 0;
    }
    EXPECT_EQ(read_file("#output/WASPB.OUT"), read_file(golden + c.waspb)) << c.option;
    EXPECT_EQ(read_file("#output/WASPD.OUT"), read_file(golden + c.waspd))
        << c.option << " WFLOWOPT " << c.wflowopt;
    ++checked;
  }
  EXPECT_GE(checked, 4);
}

// An exchange or flow file that cannot be opened stops the run naming the file and the
// system's reason.
TEST_F(WaspListsTest, AnOutputThatCannotBeOpenedStopsNamingIt) {
  for (const char* name : {"WASPB.OUT", "WASPD.OUT"}) {
    make_wasp();
    set_period(1);
    const std::string path = std::string("#output/") + name;
    std::filesystem::create_directories(path + "/kept");
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR({
                  wasp_exchange_file(wasp_version(6));
                  wasp_flows(wasp_version(6));
                }),
                ::testing::ExitedWithCode(1), std::string(name) + ".*Is a directory");
    std::filesystem::remove_all(path);
  }
}

// One layer: no vertical entries or paths; every version still writes complete files (the
// bed field with its window and closing line where the version writes one at the first call).
TEST_F(WaspListsTest, OneLayerFilesAreComplete) {
  struct Case {
    int option;
    std::size_t waspb_lines;
  };
  for (const Case c : {Case{4, 8}, Case{5, 8}, Case{6, 17}, Case{7, 17}, Case{17, 17}}) {
    const WaspVersion* v = find_wasp_version(c.option);
    if (v == nullptr) continue;
    make_wasp(row(c.option, 3, 1));
    set_period(1);
    wasp_entry();
    wasp_exchange_file(*v);
    wasp_flows(*v);
    const auto b = lines("WASPB.OUT");
    ASSERT_EQ(b.size(), c.waspb_lines) << c.option;
    EXPECT_EQ(exchange_pairs(b, 2), (Pairs{{1, 2}, {2, 3}})) << c.option;
    if (c.waspb_lines > 8) {
      EXPECT_EQ(exchange_pairs(b, 9), (Pairs{{1, 4}, {2, 5}, {3, 6}})) << c.option;
    }
    EXPECT_EQ(flow_pairs(), (Pairs{{1, 2}, {2, 3}})) << c.option;
    EXPECT_EQ(lines("WASPD.OUT").size(), 7u) << c.option;
  }
}

}  // namespace
}  // namespace kova::testing
