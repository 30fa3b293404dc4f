// The RCA linkage writer on a grid of 4 x 3 positions with six water cells of the cell types
// 1 to 6 among land (type 0): every file against goldens written from the record layouts over
// two calls, the record sizes, the known answers of the vertical flows and of the elevation
// bookkeeping, and the checks of the control file KOVA.RCA.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/hydro_test.hpp"
#include "input/cards_fixture.hpp"
#include "main/child_process.hpp"
#include "output/linkage/rcahq.hpp"
#include "state/state.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

using Records = std::vector<std::vector<f32>>;

// The records of a sequential binary file, each decoded as single reals; the byte counts of
// the records in bytes.
Records read_records(const std::string& path, std::vector<std::size_t>* sizes = nullptr) {
  Records out;
  RecordIn in;
  if (!in.open(path)) return out;
  std::vector<unsigned char> data;
  while (in.next(data)) {
    if (sizes) sizes->push_back(data.size());
    ByteReader r(data);
    std::vector<f32> v;
    for (std::size_t k = 0; k + 4 <= data.size(); k += 4) v.push_back(r.get_f32());
    out.push_back(v);
  }
  EXPECT_FALSE(in.failed()) << path;
  return out;
}

std::string golden_dir() {
  return std::string(KOVA_SOURCE_DIR) + "/tests/output/linkage/golden/rca/";
}

// A golden record list: one record a line, '#' lines are comments, '|' separates map rows.
Records read_golden(const std::string& name) {
  std::ifstream f(golden_dir() + name);
  EXPECT_TRUE(f.good()) << name;
  Records out;
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    for (char& c : line)
      if (c == '|') c = ' ';
    std::istringstream s(line);
    std::vector<f32> v;
    for (double x; s >> x;) v.push_back(static_cast<f32>(x));
    out.push_back(v);
  }
  return out;
}

void expect_records(const std::string& file, const std::string& golden) {
  SCOPED_TRACE(file);
  const Records got = read_records("#output/" + file);
  const Records want = read_golden(golden);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t r = 0; r < got.size(); ++r) {
    ASSERT_EQ(got[r].size(), want[r].size()) << "record " << r + 1;
    for (std::size_t k = 0; k < got[r].size(); ++k)
      EXPECT_NEAR(got[r][k], want[r][k], 1e-6 * std::max(1.0f, std::fabs(want[r][k])))
          << "record " << r + 1 << " value " << k + 1;
  }
}

std::string slurp_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The grid: J = 1 (0 1 2 0), J = 2 (0 5 6 0), J = 3 (0 3 4 0); cells L = 2..7 in J, I order.
constexpr int kTypes[3][4] = {{0, 1, 2, 0}, {0, 5, 6, 0}, {0, 3, 4, 0}};

class RcaLink : public HydroTest {
 protected:
  void SetUp() override {
    new_run();
    HydroTest::SetUp();
  }

  // The fixture with kc layers: two sources (one with a series), a structure with no
  // downstream cell and a withdrawal/return pair between layers; cell 3 is an open-boundary
  // cell (CELLSWITCH and FACESW1 0).
  void make(int kc = 2, int nchan = 0) {
    WASP_OPTION = 10;
    RCA_LINK = 1;
    NQSIJ = 2;
    NQSIJDIM = 2;
    NSTRUCT = 1;
    NSTRUCTDIM = 1;
    NWRCELL = 1;
    NWRCELLDIM = 1;
    NFLOWSER = 1;
    NFLOWSERDIM = 1;
    NWRSER = 1;
    NWRSERDIM = 1;
    NQCELLDIM = NQSIJ + NSTRUCT + NWRCELL + 2 * nchan;
    BasinSetup b;
    b.ni = 4;
    b.nj = 3;
    b.dx = 1024.0f;
    b.dy = 1024.0f;
    b.kc = kc;
    b.dt = 675.0f;
    b.nchandim = std::max(1, nchan);
    b.water = [](int i, int j) { return kTypes[j - 1][i - 1] != 0; };
    make_basin(b);
    NCHANCON = nchan;
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 4; ++i) IJCT(i, j) = kTypes[j - 1][i - 1];
    CELLDX0 = 1000.0f;
    CELLDY0 = 900.0f;
    if (kc == 2) {
      LAYERFRAC(1) = 0.25f;
      LAYERFRAC(2) = 0.75f;
    }
    for (i32 k = 1; k < KC; ++k) DZVARA(k) = 0.5f * (LAYERFRAC(k) + LAYERFRAC(k + 1));
    for (i32 l = 2; l <= LA; ++l) {
      HCELLINIT(l) = 4.0f;
      HP(l) = 4.0f;
    }
    CELLSWITCH(3) = 0.0f;
    FACESW1(3) = 0.0f;
    NAVGINT = 32;
    TIMEUNITSEC = 86400.0f;
    STARTTIME = 1.0f;
    LINKFIRST = 1;
    IRCAASC = 1;
    IDUMP = 5;
    JDUMP = 1;

    // Source 1 at (2,2) with flow series 1, source 2 at (2,1) drawing water; the structure
    // out of (2,1) to the dump cell; the pair from layer 1 of (2,3) into layer 2 of (3,3).
    QSIJ_I(1) = 2, QSI(1) = 2, QSV4(1) = 1;
    QSIJ_I(2) = 2, QSI(2) = 1, QSV4(2) = 0;
    QSIJL(1) = LIJ(2, 2);
    QSIJL(2) = LIJ(2, 1);
    STRUCT_IU(1) = 2, STRV1(1) = 1, STRUCT_ID(1) = 0, STRV3(1) = 0;
    WR_IU(1) = 2, WRIUP(1) = 3, WRJUP(1) = 1;
    WR_ID(1) = 3, WRIDN(1) = 3, WRJDN(1) = std::min(2, kc);
    WRCARD(1) = 1.5f;
    WRSERID(1) = 1;
    means(4.25f);
  }

  // The period means of one call, the depth of the open-boundary cell and the step count.
  static void means(f32 hp3) {
    HP(3) = hp3;
    for (i32 l = 2; l <= LA; ++l) {
      AB(l, 1) = static_cast<f32>(l) / 64.0f;
      for (i32 k = 0; k <= KC; ++k) QZLPF(l, k) = (k >= 1 && k <= KS) ? 9.0f : 0.0f;
      for (i32 k = 1; k <= KC; ++k) {
        SALLPF(l, k) = 10.0f * static_cast<f32>(l) + static_cast<f32>(k);
        TEMLPF(l, k) = 20.0f + static_cast<f32>(l) + 0.5f * static_cast<f32>(k);
      }
    }
    for (i32 k = 1; k <= KC; ++k) {
      QXLPF(5, k) = k == 1 ? 0.0625f : 0.03125f;
      QYLPF(6, k) = 0.015625f;
    }
    for (i32 k = 1; k <= KC; ++k) {
      QSIJBAL(k, 1) = QSIJBAL(k, 2) = 0.0f;
      QSERLPFA(k, 1) = QSERLPFB(k, 1) = 0.0f;
      QCTLLPF(k, 1) = 0.0f;
      for (i32 l = 2; l <= LA; ++l) QSUMLKLPF(l, k) = 0.0f;
    }
    const i32 k2 = std::min<i32>(2, KC);
    QSIJBAL(1, 1) = 1.0f;
    QSIJBAL(k2, 1) = QSIJBAL(k2, 1) + 3.0f;
    QSERLPFA(1, 1) = 0.5f;
    QSERLPFA(k2, 1) = QSERLPFA(k2, 1) + 0.5f;
    QSERLPFB(1, 1) = -0.25f;
    QSIJBAL(1, 2) = -0.5f;
    QSIJBAL(k2, 2) = QSIJBAL(k2, 2) - 1.5f;
    QCTLLPF(1, 1) = 0.25f;
    QCTLLPF(k2, 1) = QCTLLPF(k2, 1) + 0.75f;
    WRFLOWLPF(1) = 0.5f;
    // The layer sources as the averaging forms them: sources, structure and pair.
    const i32 l2 = LIJ(2, 1), l4 = LIJ(2, 2), l6 = LIJ(2, 3), l7 = LIJ(3, 3);
    for (i32 k = 1; k <= KC; ++k) {
      QSUMLKLPF(l2, k) = QSIJBAL(k, 2) - QCTLLPF(k, 1);
      QSUMLKLPF(l4, k) = QSIJBAL(k, 1) + QSERLPFA(k, 1) + QSERLPFB(k, 1);
    }
    QSUMLKLPF(l6, 1) = -2.0f;
    QSUMLKLPF(l7, WRJDN(1)) = 2.0f;
    for (i32 l = 2; l <= LA; ++l) {
      QSUMLPF(l) = 0.0f;
      for (i32 k = 1; k <= KC; ++k) QSUMLPF(l) = QSUMLPF(l) + QSUMLKLPF(l, k);
    }
    RAINLPF(2) = 0.5f;
    EVPSLPF(3) = 0.25f;
    RINFLPF(7) = 0.125f;
    EVPGLPF(6) = 1.0f;
    GWLPF(5) = 2.0f;
    N += NAVGINT;
  }

  // Zeroes the source, structure and pair flows (and their layer sources).
  static void no_internal_flows() {
    for (i32 k = 1; k <= KC; ++k) {
      QSIJBAL(k, 1) = QSIJBAL(k, 2) = 0.0f;
      QSERLPFA(k, 1) = QSERLPFB(k, 1) = 0.0f;
      QCTLLPF(k, 1) = 0.0f;
      for (i32 l = 2; l <= LA; ++l) QSUMLKLPF(l, k) = 0.0f;
    }
    WRCARD(1) = 0.0f;
    WRFLOWLPF(1) = 0.0f;
    for (i32 l = 2; l <= LA; ++l) QSUMLPF(l) = 0.0f;
  }

  // The maps of one period of kovahyd.inp: index of the first record of each group.
  static std::size_t period_records() { return 1 + 4 * KC + (KC + 1) + (KC > 1 ? KC + 1 : 0) + 2; }
  static std::size_t sels_record(std::size_t period) {
    return period * period_records() + 1 + 2 * KC + (KC + 1) + (KC > 1 ? KC + 1 : 0);
  }
  // The value of cell L in a map record.
  static f32 at(const std::vector<f32>& map, i32 l) {
    return map[(JL(l) - 1) * (IC + 1) + IL(l) - 1];
  }

  static void expect_text(const std::string& file) {
    EXPECT_EQ(slurp_file("#output/" + file), slurp_file(golden_dir() + file)) << file;
  }
};

TEST_F(RcaLink, TwoCallsWriteEveryFileAsTheGoldens) {
  make();
  RCAHQ();
  EXPECT_EQ(LINKFIRST, 0);
  means(4.75f);
  RCAHQ();
  EXPECT_EQ(NINTFL, 4);
  for (const char* f : {"flwmap.inp", "KOVARCA.LOG", "INFLWIJ.DAT", "INFLOW.DAT", "INTFLW.ASC",
                        "KOVAHYD.ASC", "HYDRLGY.ASC"})
    expect_text(f);
  expect_records("GCM_GEOM", "GCM_GEOM.rec");
  expect_records("kovahyd.inp", "kovahyd.inp.rec");
  expect_records("hydrlgy.inp", "hydrlgy.inp.rec");
  expect_records("intflw.inp", "intflw.inp.rec");
  // The CE-QUAL-ICM writer's inflow list is not this writer's file.
  EXPECT_FALSE(fs::exists("#output/INFLOWIJ.DAT"));
}

TEST_F(RcaLink, RecordSizesFollowTheLayersAndTheGrid) {
  for (int kc : {1, 2, 8}) {
    SCOPED_TRACE("KC " + std::to_string(kc));
    make(kc);
    RCAHQ();
    means(4.75f);
    RCAHQ();
    const std::size_t map = 4 * (IC + 1) * (JC + 1);
    std::vector<std::size_t> geom, hyd, hydro, intf;
    read_records("#output/GCM_GEOM", &geom);
    ASSERT_EQ(geom.size(), 5u);
    EXPECT_EQ(geom[0], 8u * (kc + 2));
    for (int r = 1; r < 5; ++r) EXPECT_EQ(geom[r], map);
    const Records h = read_records("#output/kovahyd.inp", &hyd);
    const std::size_t per = 1 + 4 * kc + (kc + 1) + (kc > 1 ? kc + 1 : 0) + 2;
    ASSERT_EQ(hyd.size(), 2 * per);
    for (std::size_t r = 0; r < hyd.size(); ++r) EXPECT_EQ(hyd[r], r % per == 0 ? 4u : map);
    // Every map leaves its last row and its last column 0.
    for (const std::vector<f32>& m : h) {
      if (m.size() == 1) continue;
      for (i32 j = 1; j <= JC + 1; ++j) EXPECT_EQ(m[(j - 1) * (IC + 1) + IC], 0.0f);
      for (i32 i = 1; i <= IC + 1; ++i) EXPECT_EQ(m[JC * (IC + 1) + i - 1], 0.0f);
    }
    read_records("#output/hydrlgy.inp", &hydro);
    EXPECT_EQ(hydro, (std::vector<std::size_t>{4, map, map, map, 4, map, map, map}));
    read_records("#output/intflw.inp", &intf);
    EXPECT_EQ(intf, (std::vector<std::size_t>(2, 4u * NQCELLDIM * (kc + 1))));

    // The text twin: nine blocks (no AZ block with one layer) of LA - 1 rows, a row of more
    // than six layers going on below its first value column; no field overflows.
    const std::string asc = slurp_file("#output/KOVAHYD.ASC");
    EXPECT_EQ(asc.find('*'), std::string::npos);
    const auto rows = [](int n) { return (n + 5) / 6; };
    std::vector<int> values = {kc, kc, std::max(kc - 1, 1)};  // QX, QY, QZ
    if (kc > 1) values.push_back(kc - 1);                     // AZ
    for (int n : {1, 1, 4, kc, kc}) values.push_back(n);      // SELS, DSEL, summary, SAL, TEM
    int want = 0;
    for (int n : values) want += 2 + (LA - 1) * rows(n) + 3;
    int lines = 0;
    for (char c : asc) lines += c == '\n';
    EXPECT_EQ(lines, 2 * (2 + want));
    if (kc == 8) {
      const std::size_t at = asc.find("\n    5    3    2");
      ASSERT_NE(at, std::string::npos);
      const std::string second = asc.substr(asc.find('\n', at + 1) + 1, 15 + 2 * 15);
      EXPECT_EQ(second.substr(0, 15), std::string(15, ' '));
      EXPECT_EQ(second.substr(15, 15), "       4.000000");
    }
  }
}

// Uniform layer transports and no source: every layer takes its share of the column's flow, so
// the recomputed vertical flows vanish; an open-boundary cell (FACESW1 0) gets none.
TEST_F(RcaLink, UniformLayerTransportsGiveNoVerticalFlow) {
  make(3);
  LAYERFRAC(1) = 0.2f, LAYERFRAC(2) = 0.3f, LAYERFRAC(3) = 0.5f;
  no_internal_flows();
  f32 scale = 0.0f;
  for (i32 l = 2; l <= LC; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      QXLPF(l, k) = l <= LA ? 0.013f * static_cast<f32>(l) : 0.0f;
      QYLPF(l, k) = l <= LA ? -0.007f * static_cast<f32>(l * l) : 0.0f;
      scale =
          std::max(scale, std::fabs(YLENU(l) * QXLPF(l, k)) + std::fabs(XLENV(l) * QYLPF(l, k)));
    }
  RCAHQ();
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KS; ++k) {
      SCOPED_TRACE("cell " + std::to_string(l) + " interface " + std::to_string(k));
      EXPECT_LE(std::fabs(CELLAREA(l) * QZLPF(l, k)), 1e-6f * scale);
      if (l == 3) {
        EXPECT_EQ(QZLPF(l, k), 0.0f);
      }
    }
  // The QZ maps carry the same flows [m3/s], surface first.
  const Records h = read_records("#output/kovahyd.inp");
  for (i32 j = 1; j <= KC + 1; ++j)
    for (i32 l = 2; l <= LA; ++l)
      EXPECT_EQ(at(h[1 + 2 * KC + j - 1], l), CELLAREA(l) * QZLPF(l, KC + 1 - j));
}

// With no source, structure or pair, DSEL x area = TAVGLEN x (net inflow through the faces and
// the channel links + rain - evaporation - infiltration); a cell with CELLSWITCH 0 has DSEL 0
// and ends the period at the model depth.
TEST_F(RcaLink, ElevationChangeIsThePeriodVolumeBudget) {
  make(2, 1);
  no_internal_flows();
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      QXLPF(l, k) = 0.001f * static_cast<f32>(l + 3 * k);
      QYLPF(l, k) = -0.002f * static_cast<f32>(l - k);
    }
  for (i32 l = 2; l <= LA; ++l) {
    RAINLPF(l) = 0.01f * static_cast<f32>(l);
    EVPSLPF(l) = 0.003f * static_cast<f32>(l);
    RINFLPF(l) = 0.002f;
  }
  // A channel link of type 1 from cell 4 to cell 7, no row of its own in the flow list.
  CHANTYPE(1) = 1;
  CHANLCHAN2(1) = LIJ(2, 2);
  CHANLCHAN(1) = LIJ(3, 3);
  CHANLPFB(1) = 0.75f;
  RCAHQ();
  const Records h = read_records("#output/kovahyd.inp");
  const std::vector<f32>& dsel = h[sels_record(0) + 1];
  const f32 p = 32.0f * 675.0f;
  for (i32 l = 2; l <= LA; ++l) {
    SCOPED_TRACE("cell " + std::to_string(l));
    double net = 0.0;
    for (i32 k = 1; k <= KC; ++k)
      net +=
          LAYERFRAC(k) * (YLENU(l) * QXLPF(l, k) + XLENV(l) * QYLPF(l, k) -
                          YLENU(l + 1) * QXLPF(l + 1, k) - XLENV(LJPLUS(l)) * QYLPF(LJPLUS(l), k));
    if (l == LIJ(2, 2)) net += 0.75;
    if (l == LIJ(3, 3)) net -= 0.75;
    const double budget = p * (net + RAINLPF(l) - EVPSLPF(l) - RINFLPF(l));
    if (l == 3) {
      EXPECT_EQ(dsel[(JL(l) - 1) * (IC + 1) + IL(l) - 1], 0.0f);
      EXPECT_EQ(RCADEPTH(l), HP(l));
    } else {
      EXPECT_NEAR(at(dsel, l) * CELLAREA(l), budget, 1e-5 * std::fabs(budget));
      EXPECT_EQ(RCADEPTH(l), HCELLINIT(l) + at(dsel, l));
    }
  }
  // The next period starts where this one ended: SELS of the open-boundary cell is the model's
  // depth over the initial one.
  means(4.75f);
  RCAHQ();
  const Records h2 = read_records("#output/kovahyd.inp");
  EXPECT_EQ(at(h2[sels_record(1)], 3), 4.25f - 4.0f);
  EXPECT_EQ(RCADEPTH(3), 4.75f);
}

// Under the dynamic step a period of NAVGINT steps spans more base steps than NAVGINT: the
// elevation change is the budget over the base steps the period covered since the last close.
TEST_F(RcaLink, DynamicStepPeriodTakesTheBaseStepsItCovered) {
  make(2, 1);
  no_internal_flows();
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) QXLPF(l, k) = 0.001f * static_cast<f32>(l + 3 * k);
  RCAHQ();
  const std::vector<f32> fixed = read_records("#output/kovahyd.inp")[sels_record(0) + 1];
  DYNSTEP_FLAG = 1;
  N += 3 * NAVGINT;
  NMMTLAST = N - 3 * NAVGINT;
  RCAHQ();
  const std::vector<f32> dynamic = read_records("#output/kovahyd.inp")[sels_record(1) + 1];
  ASSERT_EQ(dynamic.size(), fixed.size());
  bool moved = false;
  for (i32 l = 2; l <= LA; ++l) {
    if (l == 3) continue;  // the open-boundary cell takes the model depth
    EXPECT_NEAR(at(dynamic, l), 3.0f * at(fixed, l), 1e-6f * std::fabs(at(fixed, l)) + 1e-12f);
    moved = moved || at(fixed, l) != 0.0f;
  }
  EXPECT_TRUE(moved);
}

// Each internal flow moves its volume from its first cell to its second, as DSEL x area / P
// shows cell by cell; flows that leave the grid lower only the cell they leave.
TEST_F(RcaLink, InternalFlowsMoveWaterBetweenTheirCells) {
  struct Case {
    const char* what;
    void (*set)();
    double change[8];  // DSEL x area / P of cells 2..7 [m3/s]
  };
  const Case cases[] = {
      {"a pair taking 2 m3/s from layer 1 of (2,3) into layer 2 of (3,3)",
       [] {
         WRCARD(1) = 1.5f;
         WRFLOWLPF(1) = 0.5f;
       },
       {0, 0, 0, 0, 0, 0, -2, 2}},
      {"a pair with both layers 1",
       [] {
         WRCARD(1) = 2.0f;
         WRJDN(1) = 1;
       },
       {0, 0, 0, 0, 0, 0, -2, 2}},
      {"a pair whose withdrawal layer lies outside the column moves nothing",
       [] {
         WRCARD(1) = 2.0f;
         WRJUP(1) = 3;
       },
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"a structure with no downstream cell lowers only its upstream cell",
       [] { QCTLLPF(1, 1) = 1.0f; },
       {0, 0, -1, 0, 0, 0, 0, 0}},
      {"a structure into (3,3)",
       [] {
         STRUCT_ID(1) = 3;
         STRV3(1) = 3;
         QCTLLPF(2, 1) = 1.0f;
       },
       {0, 0, -1, 0, 0, 0, 0, 1}},
      {"a source drawing 2 m3/s, one of 1 m3/s with a series taking 0.25 m3/s",
       [] {
         QSIJBAL(1, 2) = -2.0f;
         QSIJBAL(2, 1) = 1.0f;
         QSERLPFB(1, 1) = -0.25f;
       },
       {0, 0, -2, 0, 0.75, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make();
    CELLSWITCH(3) = FACESW1(3) = 1.0f;
    no_internal_flows();
    for (i32 l = 2; l <= LC; ++l)
      for (i32 k = 1; k <= KC; ++k) QXLPF(l, k) = QYLPF(l, k) = 0.0f;
    RINFLPF(7) = RAINLPF(2) = EVPSLPF(3) = 0.0f;
    c.set();
    RCAHQ();
    const Records h = read_records("#output/kovahyd.inp");
    const std::vector<f32>& dsel = h[sels_record(0) + 1];
    const f32 pa = 32.0f * 675.0f / CELLAREA(2);
    for (i32 l = 2; l <= LA; ++l) EXPECT_NEAR(at(dsel, l), pa * c.change[l], 1e-7) << "cell " << l;
  }
}

// The morphology update resets BEDELEVCHG to the depth; the bookkeeping lives in RCADEPTH and
// the next SELS is the last SELE.
TEST_F(RcaLink, BedElevationChangeBetweenPeriodsLeavesTheBookkeeping) {
  make();
  RCAHQ();
  std::vector<f32> sele;
  for (i32 l = 2; l <= LA; ++l) sele.push_back(RCADEPTH(l) - HCELLINIT(l));
  for (i32 l = 1; l <= LC; ++l) BEDELEVCHG(l) = HP(l) + 1.0f;
  means(4.75f);
  RCAHQ();
  const Records h = read_records("#output/kovahyd.inp");
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(at(h[sels_record(1)], l), sele[l - 2]) << "cell " << l;
}

// The first call of a run makes every file anew, whatever an earlier run left; with any
// text-twin switch other than 1 no twin is written.
TEST_F(RcaLink, FirstCallStartsEveryFileAnewAndTwinsFollowTheSwitch) {
  for (int asc : {1, 0, 2, -1}) {
    SCOPED_TRACE("IRCAASC " + std::to_string(asc));
    make();
    IRCAASC = asc;
    for (const char* f :
         {"flwmap.inp", "KOVARCA.LOG", "INFLWIJ.DAT", "GCM_GEOM", "INFLOW.DAT", "intflw.inp",
          "INTFLW.ASC", "kovahyd.inp", "KOVAHYD.ASC", "hydrlgy.inp", "HYDRLGY.ASC"})
      write_file(std::string("#output/") + f, "stale stale stale\n");
    RCAHQ();
    for (const char* f : {"flwmap.inp", "KOVARCA.LOG", "INFLWIJ.DAT", "GCM_GEOM", "INFLOW.DAT",
                          "intflw.inp", "kovahyd.inp", "hydrlgy.inp"})
      EXPECT_EQ(slurp_file(std::string("#output/") + f).find("stale"), std::string::npos) << f;
    EXPECT_EQ(read_records("#output/kovahyd.inp").size(), period_records());
    for (const char* f : {"INTFLW.ASC", "KOVAHYD.ASC", "HYDRLGY.ASC"}) {
      const std::string text = slurp_file(std::string("#output/") + f);
      if (asc == 1)
        EXPECT_EQ(text.find("stale"), std::string::npos) << f;
      else
        EXPECT_EQ(text, "stale stale stale\n") << f;  // an earlier run's twin is not this run's
    }
    for (const char* f : {"INTFLW.ASC", "KOVAHYD.ASC", "HYDRLGY.ASC"})
      fs::remove(std::string("#output/") + f);
  }
}

// KOVA.RCA is read at start-up from the output folder in any letter case; a bad file stops the
// run naming the file and the line, creating no file.
TEST_F(RcaLink, ControlFileIsReadFromTheOutputFolderInAnyCase) {
  write_file("#output/kova.Rca", "title\nc\nc\nc\n 1 7\n 2\n");
  rcahq_read_control();
  EXPECT_EQ(IRCAASC, 1);
  EXPECT_EQ(IDUMP, 7);
  EXPECT_EQ(JDUMP, 2);
}

TEST_F(RcaLink, BadControlFilesStopBeforeAnyFileIsMade) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    const char* message;
  };
  const Case cases[] = {
      {"missing", nullptr,
       "INPUT FILE NOT FOUND: KOVA.RCA\n KOVA.RCA BELONGS IN THE OUTPUT FOLDER: #output/KOVA.RCA"},
      {"three heading lines", "a\nb\nc\n", "KOVA.RCA: FILE ENDS AFTER 3 OF ITS 4 HEADING LINES"},
      {"two values", "a\nb\nc\nd\n1 5\n", "KOVA.RCA: 2 OF ITS 3 VALUES IRCAASC, IDUMP, JDUMP"},
      {"no values", "a\nb\nc\nd\n", "KOVA.RCA: 0 OF ITS 3 VALUES"},
      {"a real", "a\nb\nc\nd\n1 5.5 1\n", "KOVA.RCA: VALUE 2 (IDUMP) IS NOT AN INTEGER"},
      {"a word", "a\nb\nc\nd\n1\n5\nJ\n", "KOVA.RCA: VALUE 3 (JDUMP) IS NOT AN INTEGER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("#output/KOVA.RCA");
    if (c.text != nullptr) write_file("#output/KOVA.RCA", c.text);
    const auto listing = [] {
      std::string s;
      for (const auto& e : fs::recursive_directory_iterator(".")) s += e.path().string() + "\n";
      return s;
    };
    const std::string before = listing();
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(rcahq_read_control()), ::testing::ExitedWithCode(1),
                literally(c.message));
    EXPECT_EQ(listing(), before);
  }
}

}  // namespace
}  // namespace kova::testing
