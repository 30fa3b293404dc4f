// The hydrodynamic files of the WASP linkage writers of versions 4, 5 and 6 on the linkage
// fixture (two one-day periods): layouts against hand-made files, the switches that choose
// files and listings, the network fixed at the first call, partners looked up on the map, and
// the segment values against known answers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/binio.hpp"
#include "output/linkage/wasp_hydro.hpp"
#include "wasp_fixture.hpp"

namespace kova::testing {
namespace {

const std::string kGolden =
    std::string(KOVA_SOURCE_DIR) + "/tests/output/linkage/golden/wasp-v456/";

bool exists(const std::string& name) { return std::filesystem::exists("#output/" + name); }

// Byte lengths of the records of an unformatted file.
std::vector<int> record_lengths(const std::string& name) {
  RecordIn in;
  std::vector<int> n;
  if (!in.open("#output/" + name)) return n;
  std::vector<unsigned char> data;
  while (in.next(data)) n.push_back(static_cast<int>(data.size()));
  EXPECT_FALSE(in.failed()) << name;
  return n;
}

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> v;
  std::size_t a = 0;
  for (std::size_t b = s.find('\n'); b != std::string::npos; a = b + 1, b = s.find('\n', a))
    v.push_back(s.substr(a, b - a));
  return v;
}

class WaspV456 : public WaspTest {
 protected:
  // Two period ends of the writer of the fixture's version.
  static void run_two_periods(void (*writer)()) {
    set_period(1);
    writer();
    EXPECT_EQ(LINKFIRST, 0);
    set_period(2);
    writer();
  }
  static void expect_golden(const std::string& name, int version) {
    const std::string want = read(kGolden + name + "." + std::to_string(version));
    ASSERT_FALSE(want.empty()) << name;
    EXPECT_EQ(read("#output/" + name), want) << name << " of WASP" << version;
  }
  // A fresh output folder and run log for the next case of a table.
  static void clear_output() {
    std::filesystem::remove_all("#output");
    std::filesystem::create_directory("#output");
    kovalog().create();
    kovalog().release();
  }
  // A repeated count: n copies of each length in turn.
  static void append(std::vector<int>& v, int n, int len) { v.insert(v.end(), n, len); }
};

TEST_F(WaspV456, Wasp4WritesItsThreeFilesAsLaidOut) {
  make_wasp({.wasp_option = 4});
  run_two_periods(WASP4);
  expect_golden("WASPDHD.OUT", 4);
  expect_golden("WASPDH.OUT", 4);
  expect_golden("WASPDHU.OUT", 4);
  // Header 32, nine paths of 20, eight segments of 44, then per period eight segment records
  // of 20 and nine flows of 4.
  std::vector<int> want{32};
  append(want, 9, 20);
  append(want, 8, 44);
  for (int p = 0; p < 2; ++p) {
    append(want, 8, 20);
    append(want, 9, 4);
  }
  EXPECT_EQ(record_lengths("WASPDHU.OUT"), want);
}

TEST_F(WaspV456, Wasp5ListingExistsOnlyWhenSwitchedOn) {
  for (const int sw : {0, 1, 2}) {
    SCOPED_TRACE(sw);
    new_run();
    clear_output();
    make_wasp({.wasp_option = 5});
    WDHDSW = sw;
    {
      std::ofstream old("#output/WASPDHD.OUT");
      old << "left by an earlier run\n";
    }
    run_two_periods(WASP5);
    expect_golden("WASPDH.OUT", 5);
    expect_golden("ADVMOD.WSP", 5);
    if (sw == 1)
      expect_golden("WASPDHD.OUT", 5);
    else
      EXPECT_FALSE(exists("WASPDHD.OUT"));
    EXPECT_FALSE(exists("WASPDHU.OUT"));
  }
}

TEST_F(WaspV456, Wasp6FilesFollowFlowOptionAndListingSwitch) {
  for (const int opt : {3, 4, 5})
    for (const int sw : {0, 1, 2}) {
      SCOPED_TRACE(::testing::Message() << "WFLOWOPT " << opt << " WDHDSW " << sw);
      new_run();
      clear_output();
      make_wasp({.wasp_option = 6});
      WFLOWOPT = opt;
      WDHDSW = sw;
      run_two_periods(WASP6);
      expect_golden("WASPB.MRM", 6);
      EXPECT_EQ(exists("WASPDH.OUT"), opt == 3);
      EXPECT_EQ(exists("WASPDHU.OUT"), opt == 4);
      if (opt == 3) expect_golden("WASPDH.OUT", 6);
      if (opt == 4) {
        expect_golden("WASPDHU.OUT", 6);
        // Header 24, paths 8, initial segments 12, then per period flows 8, segments 12.
        std::vector<int> want{24};
        append(want, 9, 8);
        append(want, 6, 12);
        for (int p = 0; p < 2; ++p) {
          append(want, 9, 8);
          append(want, 6, 12);
        }
        EXPECT_EQ(record_lengths("WASPDHU.OUT"), want);
      }
      if (sw == 1)
        expect_golden("WASPDHD.OUT", 6);
      else
        EXPECT_EQ(read("#output/WASPDHD.OUT"), "    6    9\n");
      EXPECT_EQ(occurrences(log_text(), "WFLOWOPT = 5"), opt == 5 ? 1 : 0);
    }
}

TEST_F(WaspV456, FlowFileSwitchLeavesTheHydrodynamicFilesAlone) {
  for (const int version : {5, 6})
    for (const int sw : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "WASP" << version << " WDOUTSW " << sw);
      new_run();
      clear_output();
      make_wasp({.wasp_option = version});
      WDOUTSW = sw;
      run_two_periods(version == 5 ? WASP5 : WASP6);
      expect_golden("WASPDH.OUT", version);
      expect_golden("WASPDHD.OUT", version);
      EXPECT_EQ(exists("WASPD.OUT"), sw == 1);
    }
}

// With one layer: no vertical paths, and every file complete (WASPB.MRM keeps its time
// function, bed field and closing line).
TEST_F(WaspV456, OneLayerFilesAreComplete) {
  for (const int version : {4, 5, 6}) {
    SCOPED_TRACE(version);
    new_run();
    clear_output();
    make_wasp({.wasp_option = version, .kc = 1});
    run_two_periods(version == 4 ? WASP4 : version == 5 ? WASP5 : WASP6);
    const std::vector<std::string> dh = split_lines(read("#output/WASPDH.OUT"));
    ASSERT_FALSE(dh.empty());
    // Three open west faces in version 4 and 5 (the type-8 cell has none), three in 6.
    const int nseg = version == 6 ? 3 : 4;
    EXPECT_EQ(dh[0].substr(0, 10), fmt("(2I5)", nseg, 3).substr(0, 10));
    if (version == 4) {
      // Header, 3 paths, 4 segments, then per period a time line, 4 segments and 3 flows.
      EXPECT_EQ(dh.size(), 1u + 3 + 4 + 2 * (1 + 4 + 3));
    }
    if (version == 6) {
      const std::vector<std::string> mrm = split_lines(read("#output/WASPB.MRM"));
      // Records 1 to 3, three paths, 5 to 8, three bed cells, 10 to 12.
      ASSERT_EQ(mrm.size(), 3u + 3 + 4 + 3 + 3);
      EXPECT_EQ(mrm[9], "    3");
      EXPECT_EQ(mrm[10].substr(20), "    1    4");
      std::string zeros;
      for (int n = 0; n < 16; ++n) zeros += "    0";
      EXPECT_EQ(mrm.back(), zeros);
    }
  }
}

// A face that dries after the first call keeps its path: every block of WASP4 holds one flow
// per path of the first call, and WASP6 gives the dry face a zero exchange coefficient.
TEST_F(WaspV456, DriedFaceKeepsTheNetwork) {
  make_wasp({.wasp_option = 4});
  set_period(1);
  WASP4();
  FACEU(4) = 0.0f;
  set_period(2);
  WASP4();
  const std::vector<std::string> dh = split_lines(read("#output/WASPDH.OUT"));
  // Header, 9 paths, 8 segments, then two blocks of 1 + 8 + 9 lines.
  EXPECT_EQ(dh.size(), 1u + 9 + 8 + 2 * (1 + 8 + 9));

  new_run();
  make_wasp({.wasp_option = 6});
  set_period(1);
  WASP6();
  FACEU(4) = 0.0f;
  set_period(2);
  WASP6();
  const std::vector<std::string> d6 = split_lines(read("#output/WASPDH.OUT"));
  // Flows of period 2 start after header, 9 paths, 6 initial segments and the first block.
  const std::size_t b2 = 1 + 9 + 6 + 9 + 6;
  ASSERT_GE(d6.size(), b2 + 9);
  // Paths 2 and 5 cross the west face of cell 4 (layers 2 and 1).
  for (std::size_t n : {1u, 4u}) {
    EXPECT_EQ(d6[b2 + n].substr(17), fmt("(E17.9)", 0.0f).substr(0, 17)) << n;
    EXPECT_NE(d6[b2 + n].substr(0, 17), fmt("(E17.9)", 0.0f).substr(0, 17)) << n;
  }
  EXPECT_NE(d6[b2].substr(17), fmt("(E17.9)", 0.0f).substr(0, 17));
}

// Partners are looked up on the map: behind a column the version-6 numbering leaves out
// (type 7), the first cell of the second row pairs with the outside, not with the last cell
// of the row before; south partners come from the row below.
TEST_F(WaspV456, RowStartBehindAnExcludedColumnPairsWithTheOutside) {
  WaspSetup s;
  s.wasp_option = 6;
  s.nj = 4;
  s.water = [](int i, int j) { return (j == 2 || j == 3) && i >= 2 && i <= 5; };
  s.link_type = [](int i, int j) {
    if (j < 2 || j > 3 || i < 2 || i > 5) return 9;
    return i == 2 ? 7 : 5;
  };
  make_wasp(s);
  const WaspVersion& v = wasp_version(6);
  ASSERT_EQ(NLINKCELL, 7);
  std::vector<WaspPath> west, south;
  wasp_walk_paths(v, [&](const WaspPath& p) {
    if (p.k != KC) return;
    if (p.kind == WaspPathKind::West) west.push_back(p);
    if (p.kind == WaspPathKind::South) south.push_back(p);
  });
  ASSERT_EQ(west.size(), 6u);
  EXPECT_EQ(west[0].from, 0);  // LT 2 at (3, 2)
  EXPECT_EQ(west[3].lt, 5);    // LT 5 at (3, 3), the row start
  EXPECT_EQ(west[3].from, 0);
  EXPECT_EQ(west[4].from, 4);
  ASSERT_EQ(south.size(), 3u);  // (3..5, 3); the type-7 cell at (2, 3) is no linkage cell
  for (const WaspPath& p : south) EXPECT_EQ(p.from, p.to - 3) << p.lt;
  EXPECT_EQ(wasp_path_count(v), 2 * (6 + 3) + 6);
}

// Known answers: 0.5 m/s at 2 m depth gives a speed of 0.5; on a closed grid the net inflows
// of the segments add up to their sources.
TEST_F(WaspV456, SegmentValuesMatchKnownAnswers) {
  make_wasp({.wasp_option = 6, .navgint = 1440});
  set_period(1);
  wasp_entry();
  ASSERT_EQ(PERIODFAC, 0.0f);
  HLPF(4) = 2.0f;
  for (i32 k = 1; k <= KC; ++k) {
    QXLPF(4, k) = 1.0f;  // 0.5 m/s times 2 m on both faces of cell 4
    QXLPF(5, k) = 1.0f;
  }
  for (i32 k = 0; k <= KC; ++k) QZLPF(4, k) = 0.0f;
  wasp_face_flows();
  for (i32 k = 1; k <= KC; ++k) EXPECT_FLOAT_EQ(wasp_segment_values(3, k).speed, 0.5f);
  HLPF(4) = 0.0f;
  EXPECT_EQ(wasp_segment_values(3, 1).speed, 0.0f);

  new_run();
  WaspSetup s;
  s.wasp_option = 4;
  s.link_type = [](int i, int j) { return j == 2 && i >= 2 && i <= 5 ? 5 : 9; };
  make_wasp(s);
  set_period(2);
  for (i32 k = 1; k <= KC; ++k) {  // nothing through the closed west face of the grid
    QXLPF(2, k) = 0.0f;
    VVELLPF(2, k) = 0.0f;
  }
  wasp_entry();
  wasp_face_flows();
  f64 net = 0, src = 0;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const WaspSegmentValues v = wasp_segment_values(lt, k);
      net += v.net;
      src += v.source;
    }
  EXPECT_NEAR(net, src, 1e-4 * (std::fabs(src) + 1.0));
  EXPECT_NE(src, 0.0);
}

// An extra east path takes the exchange coefficient of the face it crosses (the west face of
// the cell east of it) and that face's switch; version 5 names the face with two paths in the
// run log once.
TEST_F(WaspV456, ExtraEastPathTakesTheFaceItCrosses) {
  WaspSetup s;
  s.wasp_option = 6;
  s.link_type = [](int i, int j) {
    if (j != 2 || i < 2 || i > 5) return 9;
    return i == 5 ? 8 : 5;
  };
  make_wasp(s);
  set_period(1);
  wasp_entry();
  FACEU(4) = 0.0f;  // the west face of the cell with the east path is closed now
  const WaspVersion& v = wasp_version(6);
  int east = 0;
  wasp_walk_paths(v, [&](const WaspPath& p) {
    if (p.kind != WaspPathKind::East) return;
    ++east;
    EXPECT_EQ(p.face, 5);
    EXPECT_EQ(p.to, 0);
    const f32 want =
        YLENU(5) * VMMT(5, p.k) * LAYERFRAC(p.k) * 0.5f * (HLPF(5) + HLPF(4)) * XLENVINV(5);
    EXPECT_FLOAT_EQ(wasp_path_excoef(p), want);
    EXPECT_GT(want, 0.0f);
    FACEU(5) = 0.0f;
    EXPECT_EQ(wasp_path_excoef(p), 0.0f);
    FACEU(5) = 1.0f;
  });
  EXPECT_EQ(east, 2);

  new_run();
  clear_output();
  s.wasp_option = 5;
  make_wasp(s);
  run_two_periods(WASP5);
  EXPECT_EQ(occurrences(log_text(), "TYPE-8 CELL I,J = 5,2"), 1);
}

}  // namespace
}  // namespace kova::testing
