// The shared part of the WASP linkage writers: the control file read and checked at start-up,
// the segment numbering, and the segment, parameter and settling files of the first call.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/stages.hpp"
#include "wasp_fixture.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

std::string golden(const std::string& name) {
  std::ifstream f(std::string(KOVA_SOURCE_DIR) + "/tests/output/linkage/golden/wasp-core/" + name,
                  std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string regex_literal(const std::string& text) {
  std::string r;
  for (char c : text) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) r += '\\';
    r += c;
  }
  return r;
}

// The entries of the output folder other than the run log, for "no file was created".
std::string output_listing() {
  std::string s;
  for (const auto& e : fs::directory_iterator("#output")) {
    const std::string n = e.path().filename().string();
    if (n != "KOVALOG.OUT" && n != "KOVA.OUT") s += n + "\n";
  }
  return s;
}

// The leading integers of each line of a volume-data file after its two header lines: segment,
// segment below, type.
struct SegmentRow {
  int s, below, type;
  bool operator==(const SegmentRow&) const = default;
};

std::vector<SegmentRow> segment_rows(const std::string& text) {
  std::vector<SegmentRow> rows;
  std::istringstream in(text);
  std::string line;
  for (int n = 0; std::getline(in, line); ++n) {
    if (n < 2) continue;
    std::istringstream f(line);
    SegmentRow r{};
    f >> r.s >> r.below >> r.type;
    rows.push_back(r);
  }
  return rows;
}

class WaspCore : public WaspTest {
 protected:
  // Runs a stopping call in a death-test child with the console on stderr.
  static void dying(void (*f)()) {
    std::fflush(stdout);
    kovalog().flush();
    ::dup2(2, 1);
    f();
  }
};

// ---- First-call files against layouts written by hand.

TEST_F(WaspCore, SegmentAndSettlingFilesMatchTheirLayoutsInEveryVersion) {
  for (int opt : {4, 5, 6, 7, 17}) {
    SCOPED_TRACE(opt);
    new_run();
    make_wasp({.wasp_option = opt});
    set_period(1);
    wasp_entry();
    // An earlier, longer run's files are replaced whole.
    for (const char* name : {"WASPC.OUT", "WASPP.OUT", "WASPSEG.OUT", "WASPD.MRM"})
      std::ofstream("#output/" + std::string(name)) << std::string(5000, 'x') << "\n";
    if (opt != 17) fs::remove("#output/WASPSEG.OUT");
    wasp_segment_files();
    const std::string suffix = "." + std::to_string(opt);
    EXPECT_EQ(read("#output/WASPC.OUT"), golden("WASPC.OUT" + suffix));
    EXPECT_EQ(read("#output/WASPP.OUT"), golden("WASPP.OUT" + suffix));
    EXPECT_EQ(fs::exists("#output/WASPSEG.OUT"), opt == 17);
    if (opt == 17) {
      EXPECT_EQ(read("#output/WASPSEG.OUT"), golden("WASPSEG.OUT.17"));
    }
    EXPECT_EQ(IWSEG, wasp_segment_count());
    // Versions 6 and 7 leave the last depth written in the multiplier, the bed thickness.
    EXPECT_EQ(WDEPMULT, opt >= 6 ? WBENDEP : 1.5f);
    if (opt >= 6) {
      wasp_settling_file();
      EXPECT_EQ(read("#output/WASPD.MRM"), golden("WASPD.MRM" + suffix));
      EXPECT_EQ(WFLSCAL, 1.0f);
      EXPECT_EQ(WFLCONV, 1.0f / 86400.0f);
    }
  }
}

TEST_F(WaspCore, EpaSegmentMapHoldsEveryWaterSegment) {
  make_wasp({.wasp_option = 17});
  set_period(1);
  wasp_segment_files();
  // Linkage cells at I = 3, 4, 5 of row 2; the type-8 cell at I = 2 has none.
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_EQ(IJKWSEG(2, 2, k), 0);
    for (i32 i = 3; i <= 5; ++i) EXPECT_EQ(IJKWSEG(i, 2, k), wasp_seg_k(LIJLT(i, 2), k));
  }
  EXPECT_EQ(IJKWSEG(3, 2, 2), 1);
  EXPECT_EQ(IJKWSEG(5, 2, 1), 6);
}

// ---- Numbering.

TEST_F(WaspCore, NumberingTableGivesSegmentsBelowLinksAndTypes) {
  struct Case {
    const char* what;
    int opt, kc, cells;
    std::vector<SegmentRow> rows;
  };
  const Case cases[] = {
      {"KC 3, four cells",
       7,
       3,
       4,
       {{1, 5, 1},
        {2, 6, 1},
        {3, 7, 1},
        {4, 8, 1},
        {5, 9, 2},
        {6, 10, 2},
        {7, 11, 2},
        {8, 12, 2},
        {9, 13, 2},
        {10, 14, 2},
        {11, 15, 2},
        {12, 16, 2},
        {13, 17, 3},
        {14, 17, 3},
        {15, 17, 3},
        {16, 17, 3},
        {17, 0, 4}}},
      {"KC 2, two cells, EPA",
       17,
       2,
       2,
       {{1, 3, 1}, {2, 4, 1}, {3, 5, 2}, {4, 6, 2}, {5, 7, 3}, {6, 7, 3}, {7, 0, 4}}},
      {"KC 1, three cells",
       6,
       1,
       3,
       {{1, 4, 1}, {2, 5, 1}, {3, 6, 1}, {4, 7, 3}, {5, 7, 3}, {6, 7, 3}, {7, 0, 4}}},
      {"KC 1, version 4: no lower benthic segment",
       4,
       1,
       2,
       {{1, 3, 1}, {2, 4, 1}, {3, 0, 3}, {4, 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_run();
    WaspSetup s{.wasp_option = c.opt, .kc = c.kc, .ni = c.cells + 2};
    s.water = [n = c.cells](int i, int j) { return j == 2 && i >= 2 && i <= n + 1; };
    s.link_type = [n = c.cells](int i, int j) { return j == 2 && i >= 2 && i <= n + 1 ? 5 : 9; };
    make_wasp(s);
    set_period(1);
    wasp_segment_files();
    EXPECT_EQ(segment_rows(read("#output/WASPC.OUT")), c.rows);
    EXPECT_EQ(wasp_segment_count(), static_cast<i32>(c.rows.size()));
    EXPECT_EQ(IWSEG, static_cast<i32>(c.rows.size()));
    if (c.opt == 17) {
      // The lower benthic volume is the summed plan area times the bed thickness.
      std::istringstream in(read("#output/WASPC.OUT"));
      std::string line, last;
      while (std::getline(in, line)) last = line;
      EXPECT_EQ(last.substr(30, 10), "    5000.0");  // (20000 + 20000) * 0.125
      EXPECT_EQ(occurrences(read("#output/WASPSEG.OUT"), "\n"), 4);
    }
  }
}

TEST_F(WaspCore, NeighboursAreFoundOnTheMapsNotByIndex) {
  // Two rows: the first column is a type-8 position, left out of the numbering above option 5.
  WaspSetup s{.wasp_option = 7, .ni = 5, .nj = 4};
  s.water = [](int i, int j) { return j >= 2 && j <= 3 && i >= 2 && i <= 4; };
  s.link_type = [](int i, int j) {
    if (j < 2 || j > 3 || i < 2 || i > 4) return 9;
    return i == 2 ? 8 : 5;
  };
  make_wasp(s);
  ASSERT_EQ(NLINKCELL, 5);  // (3,2) (4,2) (3,3) (4,3)
  const i32 row2_start = LIJLT(3, 3);
  EXPECT_EQ(row2_start, 4);
  // The previous number is the last cell of row 2; the map says there is nothing to the west.
  EXPECT_EQ(wasp_west_lt(row2_start), 0);
  EXPECT_TRUE(wasp_boundary_at(2, 3));
  EXPECT_EQ(wasp_seg_or_outside(wasp_west_lt(row2_start), 2), 0);
  EXPECT_EQ(wasp_south_lt(row2_start), LIJLT(3, 2));
  EXPECT_EQ(wasp_east_lt(LIJLT(3, 2)), LIJLT(4, 2));
  EXPECT_EQ(wasp_north_lt(LIJLT(4, 2)), LIJLT(4, 3));
  EXPECT_EQ(wasp_north_lt(LIJLT(4, 3)), 0);
  EXPECT_EQ(wasp_east_lt(LIJLT(4, 3)), 0);
  // Positions outside the map are neither cells nor boundaries.
  EXPECT_EQ(wasp_lt_at(0, 2), 0);
  EXPECT_EQ(wasp_cell_at(IC + 1, 2), 0);
  EXPECT_FALSE(wasp_boundary_at(1, 0));
}

TEST_F(WaspCore, ShortPeriodsTakeTheInitialDepthInVersionSevenOnly) {
  for (int opt : {6, 7}) {
    SCOPED_TRACE(opt);
    new_run();
    make_wasp({.wasp_option = opt, .navgint = 1440});
    set_period(1);
    wasp_entry();
    EXPECT_EQ(PERIODFAC, 0.0f);
    wasp_segment_files();
    std::istringstream in(read("#output/WASPC.OUT"));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    // Cell LT 2 (L 3): top then bottom layer.
    const f32 h = opt == 7 ? HCELLINIT(3) : HLPF(3);
    f32 sum = 0.0f;
    for (i32 k : {2, 1}) {
      std::getline(in, line);
      if (k == 1)
        for (int n = 0; n < 2; ++n) std::getline(in, line);
      const f32 v = std::stof(line.substr(30, 10));
      const f32 d = std::stof(line.substr(60, 10));
      sum += v;
      EXPECT_NEAR(d, h * LAYERFRAC(k), 0.0005f);
    }
    EXPECT_FLOAT_EQ(sum, CELLAREA(3) * h);
  }
}

TEST_F(WaspCore, PeriodFactorIsOneWhenThePeriodSpansAReferencePeriod) {
  make_wasp();
  for (auto [navg, nper, want] :
       {std::tuple{2880, 2880, 1.0f}, {5760, 2880, 1.0f}, {100, 2880, 0.0f}}) {
    NAVGINT = navg;
    NSTEPSPERIOD = nper;
    wasp_entry();
    EXPECT_EQ(PERIODFAC, want);
  }
}

TEST_F(WaspCore, OneLayerSettlingListsTheBedPaths) {
  make_wasp({.wasp_option = 7, .kc = 1});
  set_period(1);
  wasp_settling_file();
  const std::string t = read("#output/WASPD.MRM");
  // Three cells, each from its only water segment to its benthic segment.
  EXPECT_EQ(occurrences(t,
                        "    3\n 2.000E+04    1    4 2.000E+04    2    5 2.000E+04    3    6"
                        " 0.000E+00    0    0\n"),
            3);
}

// The inner neighbour of an elevation boundary, whose FACESW1 the boundary set-up clears, still
// settles and moves water between its layers: only the boundary cell itself has no path.
TEST_F(WaspCore, OpenBoundaryCellsHaveNoSettlingPathTheirInnerNeighboursDo) {
  make_wasp({.wasp_option = 7});
  CELLSWITCH(4) = FACESW1(4) = 0.0f;  // LT 3, the boundary cell
  FACESW1(5) = 0.0f;                  // LT 4, its inner neighbour
  set_period(1);
  wasp_settling_file();
  const std::string t = read("#output/WASPD.MRM");
  EXPECT_EQ(occurrences(t,
                        "\n    4\n 2.000E+04    1    4 2.000E+04    3    6 2.000E+04    4    7"
                        " 2.000E+04    6    9\n"),
            3);
}

// A volume too wide for its field keeps its figure in exponent form, with no warning: only a
// value that is not finite prints as asterisks and warns.
TEST_F(WaspCore, WideValuesKeepTheirFigureInExponentForm) {
  make_wasp({.wasp_option = 7});
  set_period(1);
  for (i32 l = 2; l <= LA; ++l) CELLAREA(l) = 1.0e8f;
  wasp_segment_files();
  EXPECT_EQ(read("#output/WASPC.OUT").find('*'), std::string::npos);
  EXPECT_NE(read("#output/WASPC.OUT").find("E+0"), std::string::npos);
  EXPECT_EQ(occurrences(log_text(), "WASPC.OUT:"), 0);
}

// The programs that read these files read them by column: values that fill their fields stay
// side by side, in the columns and with the digits of the format (10,000 segments and more).
TEST_F(WaspCore, TouchingValuesKeepTheirColumnsAndDigits) {
  make_wasp({.wasp_option = 7});
  {
    WaspText t("WASPX.OUT", true);
    t.rec("(I5,2X,E12.4,10I5)", 10000, -1.5f, 10001, 99999);
    t.rec("(2F6.2)", 999.99f, -99.99f);
  }
  EXPECT_EQ(read("#output/WASPX.OUT"), "10000   -0.1500E+011000199999\n999.99-99.99\n");
}

TEST_F(WaspCore, OutputThatCannotBeOpenedStopsNamingIt) {
  make_wasp({.wasp_option = 7});
  set_period(1);
  fs::create_directories("#output/WASPC.OUT/x");
  EXPECT_EXIT(dying(wasp_segment_files), ::testing::ExitedWithCode(1),
              "CANNOT OPEN OUTPUT FILE: #output/WASPC\\.OUT \\(Is a directory\\)");
}

// ---- KOVA.WSP.

TEST_F(WaspCore, ControlFileTableReadsTheValuesOfEachVersion) {
  struct Case {
    const char* what;
    int opt;
    const char* text;
  };
  const std::string epa = kControlText;
  const Case cases[] = {
      {"EPA records, EPA", 17, kControlText},
      {"EPA records read by version 4", 4, kControlText},
      {"values split over lines, commas, trailing text", 17,
       "r1\nr1\n1, 0, 1.0, 1.0,\n 0.25 0.5\n1.5 0.75 trailing words\n"
       "r2\nr2\n2,1.5,2.0,1 ! note\n"
       "r3\nr3\n3 1 1.25 0.5 kovahyd.hyd\n1 1 0 more\n"
       "r4\nr4\n0.125 0.5 0.0625 2.5 1.0 0.0 9 9 9\n"},
      {"file name in another letter case", 17, kControlText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_run();
    make_wasp({.wasp_option = c.opt});
    fs::remove("#output/KOVA.WSP");
    fs::remove("#output/kova.wsp");
    write_control(c.text, std::string(c.what).starts_with("file name") ? "kova.wsp" : "KOVA.WSP");
    // Values the file does not give stay at their start.
    WVOLOPT = WBEDOPT = WNEXCH = WHORZEX = WFLOWOPT = WNFLOW = WDOUTSW = WDHDSW = 0;
    WVOLSCAL = WVELMULT = WDEPMULT = WBENDEP = WVOLPAR = WBENDIFF = WSETVEL1 = 0.0f;
    WHYDNAME = "";
    read_input_sub_models();
    EXPECT_EQ(WVOLOPT, 1);
    EXPECT_EQ(WVELMULT, 0.25f);
    EXPECT_EQ(WDEPMULT, 1.5f);
    EXPECT_EQ(WDEPEXPO, 0.75f);
    EXPECT_EQ(WNEXCH, 2);
    EXPECT_EQ(WEXCONV, 2.0f);
    EXPECT_EQ(WFLOWOPT, 3);
    EXPECT_EQ(WFLCONV, 0.5f);
    EXPECT_EQ(WBENDEP, 0.125f);
    const bool v5 = c.opt >= 5;
    EXPECT_EQ(WHORZEX, v5 ? 1 : 0);
    EXPECT_EQ(WHYDNAME.str(), v5 ? "kovahyd.hyd" : "");
    EXPECT_EQ(WDOUTSW, v5 ? 1 : 0);
    EXPECT_EQ(WBENDIFF, v5 ? 0.0625f : 0.0f);
    EXPECT_EQ(WSETVEL1, c.opt >= 6 ? 2.5f : 0.0f);
    // The file is read, never written.
    EXPECT_EQ(read(std::string("#output/") +
                   (std::string(c.what).starts_with("file name") ? "kova.wsp" : "KOVA.WSP")),
              c.text);
  }
}

TEST_F(WaspCore, ControlFileNamesAreCutToTheirVersionLength) {
  const std::string text = std::string(kControlText);
  const std::string longer = [&] {
    std::string t = text;
    t.replace(t.find("'kovahyd.hyd'"), 13, "'a long hydro name.hyd'");
    return t;
  }();
  for (auto [opt, want] : {std::pair{7, "a long hydro"}, {17, "a long hydro name.hy"}}) {
    new_run();
    make_wasp({.wasp_option = opt});
    write_control(longer);
    wasp_read_control();
    EXPECT_EQ(WHYDNAME.str(), want);
  }
}

TEST_F(WaspCore, BadControlFilesStopBeforeAnyFile) {
  struct Case {
    const char* what;
    int opt;
    const char* text;  // nullptr: no KOVA.WSP
    const char* message;
  };
  auto with = [](const char* from, const char* to) {
    std::string t = kControlText;
    t.replace(t.find(from), std::string(from).size(), to);
    return t;
  };
  const std::string letter = with("2 1.5 2.0 1", "2 1.5 2.0 x");
  const std::string point = with("3 1 1.25", "3.5 1 1.25");
  const std::string zero_bed = with("0.125 0.5 0.0625", "0.0 0.5 0.0625");
  const std::string negative_bed = with("0.125 0.5 0.0625", "-1 0.5 0.0625");
  const std::string across = with("2 1.5 2.0 1", "2 1.5 2.0 2");
  const std::string negative_diffusion = with("0.125 0.5 0.0625", "0.125 0.5 -1");
  const std::string not_a_number = with("0.125 0.5 0.0625", "nan 0.5 0.0625");
  const std::string too_large = with("0.125 0.5 0.0625", "0.125 0.5 1e39");
  const std::string delay = with("'kovahyd.hyd' 1 1 0", "'kovahyd.hyd' 1 1 -2");
  const std::string short_end =
      std::string(kControlText).substr(0, std::string(kControlText).rfind("0.125"));
  const std::string short_slash = with("0.125 0.5 0.0625 2.5 1.0 0.0", "0.125 0.5 /");
  const Case cases[] = {
      {"missing", 7, nullptr, "INPUT FILE NOT FOUND: KOVA.WSP"},
      {"missing, where it belongs", 7, nullptr,
       "KOVA.WSP BELONGS IN THE OUTPUT FOLDER: #output/KOVA.WSP"},
      {"a letter for an integer", 7, letter.c_str(),
       "KOVA.WSP: RECORD 2, VALUE 4 (WHORZEX): AN INTEGER IS DUE"},
      {"its line", 7, letter.c_str(), "LINE 6 OF KOVA.WSP: 2 1.5 2.0 x"},
      {"a point for an integer", 7, point.c_str(),
       "KOVA.WSP: RECORD 3, VALUE 1 (WFLOWOPT): AN INTEGER IS DUE"},
      {"the file ends", 7, short_end.c_str(), "KOVA.WSP: RECORD 4, VALUE 1 (WBENDEP): MISSING"},
      {"a record short of a value", 6, short_slash.c_str(),
       "KOVA.WSP: RECORD 4, VALUE 3 (WBENDIFF): MISSING"},
      {"no bed thickness", 7, zero_bed.c_str(), "KOVA.WSP: WBENDEP = 0.0 MUST BE ABOVE 0"},
      {"negative bed thickness", 4, negative_bed.c_str(),
       "KOVA.WSP: WBENDEP = -1.0 MUST BE ABOVE 0"},
      {"negative delay", 17, delay.c_str(), "KOVA.WSP: WDELAYPER = -2 MUST NOT BE BELOW 0"},
      {"horizontal switch 2", 5, across.c_str(), "KOVA.WSP: WHORZEX = 2 MUST BE 0 OR 1"},
      {"negative bed diffusion", 6, negative_diffusion.c_str(),
       "KOVA.WSP: WBENDIFF = -1.0 MUST NOT BE BELOW 0"},
      {"nan", 7, not_a_number.c_str(), "KOVA.WSP: RECORD 4, VALUE 1 (WBENDEP): A NUMBER IS DUE"},
      {"beyond a float", 7, too_large.c_str(),
       "KOVA.WSP: RECORD 4, VALUE 3 (WBENDIFF): A NUMBER IS DUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_run();
    make_wasp({.wasp_option = c.opt});
    fs::remove("#output/KOVA.WSP");
    if (c.text != nullptr) write_control(c.text);
    const std::string before = output_listing();
    EXPECT_EXIT(dying(read_input_sub_models), ::testing::ExitedWithCode(1),
                regex_literal(c.message));
    EXPECT_NE(log_text().find(c.message), std::string::npos) << log_text();
    EXPECT_EQ(output_listing(), before);
  }
}

TEST_F(WaspCore, LinkageCellsMustBeModelWaterCells) {
  struct Case {
    const char* what;
    std::function<int(int, int)> link_type;
    const char* message;
  };
  const Case cases[] = {
      {"a linkage cell on land",
       [](int i, int j) {
         return j == 2 && i >= 2 && i <= 5 ? (i == 2 ? 8 : 5) : (i == 6 && j == 2 ? 5 : 9);
       },
       "CELLLT.INP: LINKAGE CELL AT I,J = 6 2 (TYPE 5) IS NOT A WATER CELL OF CELL.INP (LIJ = 0)"},
      {"no linkage cell", [](int, int) { return 9; }, "CELLLT.INP: NO LINKAGE CELL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_run();
    WaspSetup s{.wasp_option = 7};
    s.link_type = c.link_type;
    make_wasp(s);
    write_control(kControlText);
    const std::string before = output_listing();
    EXPECT_EXIT(dying(read_input_sub_models), ::testing::ExitedWithCode(1),
                regex_literal(c.message));
    EXPECT_EQ(output_listing(), before);
  }
}

}  // namespace
}  // namespace kova::testing
