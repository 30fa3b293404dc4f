// The hydrodynamic linkage of WASP 7 and its EPA variant on the three linkage cells of the WASP
// fixture: the files of two periods against layouts written by hand, the record lengths of the
// unformatted file, known rates and speeds, the face an extra boundary path crosses, the checks
// of the hydrodynamic-file name, the EPA start delay and a single layer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/linkage/wasp7.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "wasp_fixture.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

std::string golden(const std::string& name) {
  std::ifstream f(std::string(KOVA_SOURCE_DIR) + "/tests/output/linkage/golden/wasp7/" + name,
                  std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) v.push_back(line);
  return v;
}

// Lengths of the records of an unformatted sequential file, each checked against its trailer.
std::vector<int> record_lengths(const std::string& bytes) {
  std::vector<int> v;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    std::int32_t n = 0, m = -1;
    std::memcpy(&n, bytes.data() + at, 4);
    if (at + 8 + static_cast<std::size_t>(n) > bytes.size()) break;
    std::memcpy(&m, bytes.data() + at + 4 + n, 4);
    EXPECT_EQ(n, m) << "record at byte " << at;
    v.push_back(n);
    at += 8 + static_cast<std::size_t>(n);
  }
  EXPECT_EQ(at, bytes.size());
  return v;
}

class Wasp7 : public WaspTest {
 protected:
  // A volume source in the middle linkage cell (4, 2) and a structure from the east cell (5, 2)
  // to the west one (3, 2), with constant layer flows.
  // The per-source and per-structure arrays are sized at the start-up scan: one of each here.
  void make_wasp_with_sources(const WaspSetup& s) {
    NQSIJDIM = 1;
    NSTRUCTDIM = 1;
    NFLOWSERDIM = 1;
    make_wasp(s);
  }
  static void add_source_and_structure() {
    ASSERT_GE(QSIJ_I.size(), 1);
    ASSERT_GE(QCTLLPF.count(), 2);
    NQSIJ = 1;
    QSIJ_I(1) = 4;
    QSI(1) = 2;
    QSIJL(1) = LIJ(4, 2);
    QSV4(1) = 0;
    QSIJBAL(1, 1) = 0.375f;
    QSIJBAL(2, 1) = 0.625f;
    NSTRUCT = 1;
    STRUCT_IU(1) = 5;
    STRV1(1) = 2;
    STRUCT_ID(1) = 3;
    STRV3(1) = 2;
    QCTLLPF(1, 1) = 1.5f;
    QCTLLPF(2, 1) = 2.5f;
  }

  // One writer call's hydrodynamic part, after the sections before it: the exchange section
  // has set its factors to 1 and, in the EPA variant, the segment files have filled IJKWSEG.
  static void call(const WaspVersion& v, int period) {
    set_period(period);
    wasp_entry();
    WEXSCAL = 1.0f;
    WEXCONV = 1.0f;
    if (LINKFIRST == 1 && v.segment_map) wasp_segment_files();
    wasp7_hydro_files(v);
    LINKFIRST = 0;
  }
  static void two_periods(const WaspVersion& v) {
    call(v, 1);
    call(v, 2);
  }
  static std::string out(const std::string& name) { return read("#output/" + name); }
};

TEST_F(Wasp7, TwoPeriodsMatchTheHandMadeLayouts) {
  struct Case {
    int option, flowopt, dhdsw;
    const char* hyd;  // golden of the hydrodynamic file
    const char* dhd;  // golden of WASPDHD.OUT
    const char* mrm;  // golden of WASPB.MRM
  } cases[] = {
      {7, 3, 1, "kovahyd.hyd.7", "WASPDHD.OUT.7", "WASPB.MRM.7"},
      {7, 4, 1, "kovahyd.hyd.7u", "WASPDHD.OUT.7", "WASPB.MRM.7"},
      {7, 3, 2, "kovahyd.hyd.7", "WASPDHD.OUT.7d2", "WASPB.MRM.7"},
      {17, 3, 1, "kovahyd.hyd.17", "WASPDHD.OUT.17", "WASPB.MRM.17"},
      {17, 4, 1, "kovahyd.hyd.17u", "WASPDHD.OUT.17", "WASPB.MRM.17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hyd + std::string(" ") + c.dhd);
    WaspSetup s;
    s.wasp_option = c.option;
    make_wasp_with_sources(s);
    ASSERT_EQ(CELLAREA(3), 20000.0f);
    ASSERT_EQ(XLENVINV(4), 0.01f);
    WFLOWOPT = c.flowopt;
    WDHDSW = c.dhdsw;
    if (c.option == 17) add_source_and_structure();
    two_periods(wasp_version(c.option));
    EXPECT_EQ(out("kovahyd.hyd"), golden(c.hyd));
    EXPECT_EQ(out("WASPDHD.OUT"), golden(c.dhd));
    EXPECT_EQ(out("WASPB.MRM"), golden(c.mrm));
    // The file lies in the output folder only.
    EXPECT_FALSE(fs::exists("kovahyd.hyd"));
    // The segment values of the last period stay for the run.
    EXPECT_EQ(VOLSEG(1), 43750.0f);
    EXPECT_EQ(DEPSEG(6), 1.6875f);
  }
}

TEST_F(Wasp7, TheWholeWriterWritesTheSameFilesWithOrWithoutTheFlowFile) {
  // WASP7 and WASP7EPA as the period end calls them, segment, exchange, flow and settling
  // files included: the hydrodynamic files do not depend on WASPD.OUT being written.
  for (int option : {7, 17})
    for (int doutsw : {0, 1}) {
      SCOPED_TRACE(std::to_string(option) + " WDOUTSW " + std::to_string(doutsw));
      WaspSetup s;
      s.wasp_option = option;
      make_wasp_with_sources(s);
      if (option == 17) add_source_and_structure();
      WDOUTSW = doutsw;
      fs::remove("#output/WASPD.OUT");  // from the case before
      for (int p = 1; p <= 2; ++p) {
        set_period(p);
        if (option == 7)
          WASP7();
        else
          WASP7EPA();
        EXPECT_EQ(LINKFIRST, 0);
      }
      const std::string tag = std::to_string(option);
      EXPECT_EQ(out("kovahyd.hyd"), golden("kovahyd.hyd." + tag));
      EXPECT_EQ(out("WASPDHD.OUT"), golden("WASPDHD.OUT." + tag));
      EXPECT_EQ(out("WASPB.MRM"), golden("WASPB.MRM." + tag));
      EXPECT_EQ(fs::exists("#output/WASPD.OUT"), doutsw == 1);
      EXPECT_TRUE(fs::exists("#output/WASPD.MRM"));
    }
}

TEST_F(Wasp7, EpaSourceAndStructurePathsTakePeriodMeans) {
  // A source with a flow series adds the series' period-mean inflow and outflow to its constant
  // part; a structure without a downstream cell leads to segment 0 and takes both depths and
  // its rate from its upstream cell.
  WaspSetup s;
  s.wasp_option = 17;
  make_wasp_with_sources(s);
  add_source_and_structure();
  QSV4(1) = 1;
  QSERLPFA(2, 1) = 0.25f;
  QSERLPFB(2, 1) = -0.125f;
  STRUCT_ID(1) = 0;
  STRV3(1) = 0;
  call(wasp_version(17), 1);
  const std::vector<std::string> f = lines_of(out("kovahyd.hyd"));
  // Paths: 6 west, source in layers 2 and 1, structure in layers 2 and 1, 3 vertical.
  ASSERT_EQ(f.size(), 1u + 13 + 6 + 13 + 6);
  EXPECT_EQ(f[9], "    3    0    !    0    0    2   ust");
  const std::size_t flows = 1 + 13 + 6;
  double q = 0, rate = 0, e = 0;
  std::istringstream source(f[flows + 6]);
  source >> q >> rate >> e;
  EXPECT_EQ(static_cast<f32>(q), 0.625f + 0.25f - 0.125f);
  std::istringstream structure(f[flows + 8]);
  structure >> q >> rate >> e;
  const i32 lu = LIJ(5, 2);
  EXPECT_EQ(static_cast<f32>(q), 2.5f);
  EXPECT_EQ(static_cast<f32>(rate),
            2.5f / DXCELL(lu) / DYCELL(lu) / (LAYERFRAC(2) * HCELLINIT(lu)));
  EXPECT_EQ(static_cast<f32>(e),
            YLENU(lu) * VMMT(lu, 2) * LAYERFRAC(2) * (0.5f * (HLPF(lu) + HLPF(lu))) * XLENVINV(lu));
}

TEST_F(Wasp7, UnformattedRecordsHaveTheirLengths) {
  for (int option : {7, 17}) {
    SCOPED_TRACE(option);
    WaspSetup s;
    s.wasp_option = option;
    make_wasp(s);
    WFLOWOPT = 4;
    two_periods(wasp_version(option));
    const std::vector<int> n = record_lengths(out("kovahyd.hyd"));
    // Header, 9 paths, 6 initial segments, then per period 9 flows and 6 segments.
    ASSERT_EQ(n.size(), 1u + 9 + 6 + 2 * (9 + 6));
    EXPECT_EQ(n[0], option == 7 ? 24 : 28);
    for (int p = 1; p <= 9; ++p) EXPECT_EQ(n[p], 8);
    for (int p = 10; p <= 15; ++p) EXPECT_EQ(n[p], 12);
    for (int b = 0; b < 2; ++b) {
      const int at = 16 + b * 15;
      for (int p = 0; p < 9; ++p) EXPECT_EQ(n[at + p], 16);
      for (int p = 9; p < 15; ++p) EXPECT_EQ(n[at + p], 12);
    }
  }
}

TEST_F(Wasp7, HydrodynamicPathsAreThePathsOfTheFlowList) {
  // Boundary positions west and east of the row, a face dried at the call: the hydrodynamic
  // file lists the flow list's paths in its order, with its segments and its flows.
  WaspSetup s;
  s.link_type = [](int i, int j) {
    if (j != 2 || i < 2 || i > 5) return 9;
    return i == 2 || i == 5 ? 8 : 5;
  };
  make_wasp(s);
  set_period(1);
  FACEU(LIJ(4, 2)) = 0.0f;
  const WaspVersion& v = wasp_version(7);
  wasp_entry();
  wasp_face_flows();
  wasp_build_flow_list(v);
  wasp7_hydro_files(v);
  const std::vector<std::string> f = lines_of(out("kovahyd.hyd"));
  ASSERT_GT(NQPATH, 0);
  const std::size_t flows = 1 + NQPATH + 2 * (NLINKCELL - 1);
  ASSERT_EQ(f.size(), flows + NQPATH + 2 * (NLINKCELL - 1));
  for (i32 n = 1; n <= NQPATH; ++n) {
    SCOPED_TRACE(n);
    std::istringstream path(f[n]);
    int from = -1, to = -1;
    path >> from >> to;
    EXPECT_EQ(from, FLOWFROM(n));
    EXPECT_EQ(to, FLOWTO(n));
    std::istringstream flow(f[flows + n - 1]);
    double q = 0;
    flow >> q;
    EXPECT_EQ(static_cast<f32>(q), FLOWQ(n));
  }
}

TEST_F(Wasp7, ListingSwitchAndFlowOptionChooseTheFilesWritten) {
  // WDHDSW 0: the listing keeps its header line alone. WFLOWOPT 5: no hydrodynamic file at all
  // (not even an empty one) and one line in the run log.
  make_wasp();
  WDHDSW = 0;
  WFLOWOPT = 5;
  two_periods(wasp_version(7));
  EXPECT_EQ(out("WASPDHD.OUT"), "    6    9\n");
  EXPECT_FALSE(fs::exists("#output/kovahyd.hyd"));
  EXPECT_EQ(out("WASPB.MRM"), golden("WASPB.MRM.7"));
  EXPECT_EQ(occurrences(log_text(), "NO HYDRODYNAMIC FILE IS WRITTEN"), 1) << log_text();
}

TEST_F(Wasp7, RateAndSpeedOfAKnownCurrent) {
  // 0.5 m/s in water 2 m deep: a face transport of 1 m2/s on every face, 100 m between the
  // centres. The rate is 0.5 / 100 = 0.005 1/s, the speed of the middle cell 0.5 m/s.
  make_wasp();
  set_period(1);
  for (i32 l = 2; l <= LA; ++l) {
    HLPF(l) = 2.0f;
    for (i32 k = 1; k <= KC; ++k) {
      QXLPF(l, k) = 1.0f;
      VVELLPF(l, k) = 0.0f;
    }
    for (i32 k = 0; k <= KC; ++k) {
      QZLPF(l, k) = 0.0f;
      UVWAVG(l, k) = 0.0f;
    }
  }
  wasp_entry();
  wasp7_hydro_files(wasp_version(7));
  const std::vector<std::string> f = lines_of(out("kovahyd.hyd"));
  ASSERT_EQ(f.size(), 1u + 9 + 6 + 9 + 6);
  std::istringstream flow(f[16 + 1]);  // the west face of the middle cell, top layer
  double q = 0, rate = 0, e = 0;
  flow >> q >> rate >> e;
  EXPECT_FLOAT_EQ(static_cast<f32>(rate), 0.005f);
  std::istringstream seg(f[25 + 1]);  // the middle cell's top segment
  double vol = 0, dep = 0, vel = 0;
  seg >> vol >> dep >> vel;
  EXPECT_FLOAT_EQ(static_cast<f32>(vel), 0.5f);
  // Where the period-mean depth is 0 the rate and the speed are 0, not a division by it.
  for (i32 l = 2; l <= LA; ++l) HLPF(l) = 0.0f;
  LINKFIRST = 0;
  wasp7_hydro_files(wasp_version(7));
  for (const std::string& line : lines_of(out("kovahyd.hyd")))
    EXPECT_EQ(line.find("NAN"), std::string::npos) << line;
  EXPECT_EQ(out("kovahyd.hyd").find("INF"), std::string::npos);
}

TEST_F(Wasp7, ExtraEastPathCarriesTheFaceItCrosses) {
  // A type-8 position east of the linkage cells: the extra east path of the last cell takes the
  // flow and the exchange coefficient of the east face (the west face of the cell at I = 5),
  // and 0 for that coefficient once drying has closed the face, while the path stays listed.
  WaspSetup s;
  s.link_type = [](int i, int j) {
    if (j != 2 || i < 2 || i > 5) return 9;
    return i == 2 || i == 5 ? 8 : 5;
  };
  make_wasp(s);
  ASSERT_EQ(NLINKCELL, 3);
  set_period(1);
  wasp_entry();
  wasp7_hydro_files(wasp_version(7));
  std::vector<std::string> f = lines_of(out("kovahyd.hyd"));
  // Per layer: west (0, 1), west (1, 2), extra east (2, 0).
  ASSERT_GE(f.size(), 4u);
  EXPECT_EQ(f[3], "    2    0    !    4    2    2   U+1");
  const i32 le = LIJ(5, 2);
  const std::size_t flows = 1 + 8 + 4;  // header, 6 horizontal and 2 vertical paths, 4 segments
  std::istringstream east(f[flows + 2]);
  double q = 0, rate = 0, e = 0;
  east >> q >> rate >> e;
  EXPECT_FLOAT_EQ(static_cast<f32>(q), QFU(le, KC));
  EXPECT_FLOAT_EQ(static_cast<f32>(e), wasp_excoef_west(le, KC));
  EXPECT_NE(wasp_excoef_west(le, KC), wasp_excoef_west(LIJ(4, 2), KC));

  FACEU(le) = 0.0f;
  LINKFIRST = 0;
  set_period(2);
  wasp7_hydro_files(wasp_version(7));
  f = lines_of(out("kovahyd.hyd"));
  ASSERT_EQ(f.size(), flows + 2 * (8 + 4));
  std::istringstream dried(f[flows + 12 + 2]);
  dried >> q >> rate >> e;
  EXPECT_EQ(e, 0.0);
  EXPECT_FLOAT_EQ(static_cast<f32>(q), QFU(le, KC));
}

TEST_F(Wasp7, HydrodynamicFileNamesThatCannotBeUsedStopTheRun) {
  struct Case {
    const char* name;
    const char* fault;
  } bad[] = {
      {"", "IS EMPTY"},
      {"   ", "IS EMPTY"},
      {".", "NAMES A FOLDER"},
      {"..", "NAMES A FOLDER"},
      {"../KOVA.INP", "HOLDS THE CHARACTER '/'"},
      {"..\\KOVA.INP", "HOLDS THE CHARACTER '\\'"},
      {"C:KOVA.INP", "HOLDS THE CHARACTER ':'"},
      {"A\tB", "HOLDS A CONTROL CHARACTER"},
      {"wasPB.out", "IS THE NAME OF WASPB.OUT"},
      {"kovalog.out", "IS THE NAME OF KOVALOG.OUT"},
      {"Kova.Wsp", "IS THE NAME OF KOVA.WSP"},
      {"WASPDHD.OUT", "IS THE NAME OF WASPDHD.OUT"},
  };
  for (int option : {7, 17}) {
    WaspSetup s;
    s.wasp_option = option;
    make_wasp(s);
    std::ofstream("KOVA.INP") << "the user's control file\n";
    write_control(kControlText);
    for (const Case& c : bad) {
      SCOPED_TRACE(std::to_string(option) + " '" + c.name + "'");
      WHYDNAME = c.name;
      EXPECT_NE(wasp7_hydname_fault(WHYDNAME.str()), "");
      EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(wasp7_check_hydname()), ::testing::ExitedWithCode(1),
                  ::testing::HasSubstr("KOVA.WSP: RECORD 3, VALUE 5 (WHYDNAME)"));
      EXPECT_NE(log_text().find(c.fault), std::string::npos) << log_text();
      EXPECT_EQ(read("KOVA.INP"), "the user's control file\n");
    }
    // A plain name is used as it stands, in the output folder: even the name of the project's
    // control file leaves that file alone.
    for (const char* good : {"kovahyd.hyd", "KOVA.INP", "hyd file.dat", "..x"}) {
      WHYDNAME = good;
      EXPECT_EQ(wasp7_hydname_fault(WHYDNAME.str()), "") << good;
    }
    WHYDNAME = "KOVA.INP";
    wasp7_check_hydname();
    set_period(1);
    wasp_entry();
    if (option == 17) wasp_segment_files();
    wasp7_hydro_files(wasp_version(option));
    EXPECT_EQ(read("KOVA.INP"), "the user's control file\n");
    EXPECT_FALSE(read("#output/KOVA.INP").empty());
  }
  // Versions that write no such file do not look at the name.
  WaspSetup s;
  s.wasp_option = 6;
  make_wasp(s);
  WHYDNAME = "../x";
  wasp7_check_hydname();
}

TEST_F(Wasp7, EpaStartDelayCountsStepsOfTheRun) {
  // d = 2 reference periods of 44 712 s in a run whose time unit is a day: the header starts
  // 2 x 44 712 s after the run start (not 2 days), and calls before step 2 NSTEPSPERIOD append
  // nothing, the first in the window its starting segments only, later ones flows and segments.
  WaspSetup s;
  s.wasp_option = 17;
  s.dt = 44712.0f / 2880.0f;
  s.nsteptotal = 4 * 2880;
  make_wasp(s);
  WDELAYPER = 2;
  EXPECT_FLOAT_EQ(wasp7epa_start_time(), 89424.0f);
  STARTTIME = 1.5f;
  EXPECT_FLOAT_EQ(wasp7epa_start_time(), 1.5f * 86400.0f + 89424.0f);
  STARTTIME = 0.0f;

  const WaspVersion& v = wasp_version(17);
  const std::size_t head = 1 + 9;  // header and paths; no initial segments under a delay
  std::size_t expect[] = {head, head + 6, head + 6 + 15, head + 6 + 30};
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE(p);
    call(v, p);
    EXPECT_EQ(lines_of(out("kovahyd.hyd")).size(), expect[p - 1]);
    EXPECT_EQ(lines_of(out("WASPDHD.OUT")).size(), 1 + 9 + expect[p - 1] - head);
  }
  std::istringstream h(lines_of(out("kovahyd.hyd"))[0]);
  double nseg = 0, nq = 0, navg = 0, dt = 0, t0 = 0, t1 = 0, kc = 0;
  h >> nseg >> nq >> navg >> dt >> t0 >> t1 >> kc;
  EXPECT_NEAR(t0, 89424.0, 0.01);
  EXPECT_NEAR(t1, 4 * 44712.0, 0.05);
  // WASPB.MRM dates its fields in days with the moved start.
  EXPECT_NE(out("WASPB.MRM").find(" 0.000E+00   1.03500"), std::string::npos) << out("WASPB.MRM");
}

TEST_F(Wasp7, OneLayerWritesEveryFileWhole) {
  // KC = 1: no vertical path, and WASPB.MRM still ends with its bed field and closing line.
  for (int option : {7, 17}) {
    SCOPED_TRACE(option);
    WaspSetup s;
    s.wasp_option = option;
    s.kc = 1;
    make_wasp(s);
    two_periods(wasp_version(option));
    const std::vector<std::string> hyd = lines_of(out("kovahyd.hyd"));
    EXPECT_EQ(hyd.size(), 1u + 3 + 3 + 2 * (3 + 3));
    const std::vector<std::string> mrm = lines_of(out("WASPB.MRM"));
    ASSERT_EQ(mrm.size(), 3u + 3 + 4 + 3 + 3);
    EXPECT_EQ(mrm[2], "    3");
    EXPECT_EQ(mrm[9], "    3");
    EXPECT_EQ(mrm[10], " 0.200E+05 0.125E+00    1    4");
    std::string zeros;
    for (int z = 0; z < 16; ++z) zeros += "    0";
    EXPECT_EQ(mrm.back(), zeros);
  }
}

}  // namespace
}  // namespace kova::testing
