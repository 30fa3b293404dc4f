// The CE-QUAL-ICM linkage writer: the files of the set-up call and two period ends against
// goldens made by hand from the record layouts, the files of a run with every switch off,
// the continuity of the period flows and volumes, the geometry records, the control and map
// checks at start-up, single-layer and many-layer grids, and the period means the writer
// leaves as averaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "icm_fixture.hpp"
#include "main/child_process.hpp"

namespace kova::testing {
namespace {

class Ceqicm : public IcmTest {
 protected:
  // The set-up call and two period ends.
  void run_two_periods() {
    ceqicm_read_control();
    CEQICM();
    for (int p = 1; p <= 2; ++p) {
      set_period(p);
      CEQICM();
    }
  }
  void expect_golden(const std::string& sub, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const bool rec =
          name.size() > 4 && name.substr(name.size() - 4) == ".inp" && name != "flwmap.inp";
      const std::string want = rec ? records_from_text(read(golden_dir(sub) + name + ".rec"))
                                   : read(golden_dir(sub) + name);
      ASSERT_FALSE(want.empty()) << name;
      EXPECT_EQ(out(name), want) << name;
    }
  }
};

const std::vector<std::string> kSetupFiles = {"INFLOWIJ.DAT", "KOVAHYD.ASC", "KOVAICM.LOG",
                                              "flwmap.inp", "kovahyd.inp"};
const std::vector<std::string> kPeriodFiles = {
    "HYDRLGY.ASC", "INFLOW.DAT",  "INFLOWIJ.DAT", "INTFLW.ASC",  "KOVAFLW.ASC", "KOVAHYD.ASC",
    "KOVAICM.LOG", "KOVARME.ASC", "SALICM.ASC",   "TEMICM.ASC",  "flwmap.inp",  "hydrlgy.inp",
    "intflw.inp",  "kovaflw.inp", "kovahyd.inp",  "kovarme.inp", "salicm.inp",  "temicm.inp"};

TEST_F(Ceqicm, SetUpCallAndTwoPeriodsMatchTheGoldensByteForByte) {
  make_icm();
  ceqicm_read_control();
  CEQICM();
  EXPECT_EQ(LINKFIRST, 0);
  expect_golden("icm/setup", kSetupFiles);
  // The set-up call writes no period data: the per-period files do not exist yet.
  for (const char* name : {"INFLOW.DAT", "intflw.inp", "kovaflw.inp", "salicm.inp"})
    EXPECT_FALSE(exists(name)) << name;
  for (int p = 1; p <= 2; ++p) {
    set_period(p);
    CEQICM();
  }
  expect_golden("icm/two_periods", kPeriodFiles);
  std::vector<std::string> want = kPeriodFiles;
  want.insert(want.end(), {"KOVALOG.OUT", "kova.icm"});
  std::sort(want.begin(), want.end());
  EXPECT_EQ(output_files(), want);
  EXPECT_EQ(NINTFL, 4);
}

TEST_F(Ceqicm, RecordSizesFollowTheGrid) {
  make_icm();
  run_two_periods();
  const auto sal = records("salicm.inp");
  ASSERT_EQ(sal.size(), 2u);
  EXPECT_EQ(sal[0].size(), static_cast<std::size_t>(KC * (LA - 1)));
  const auto hyd = records("kovahyd.inp");
  // Six geometry records, then five per period.
  ASSERT_EQ(hyd.size(), 16u);
  EXPECT_EQ(hyd[2].size(), 3u);  // NFICM / KC face areas
  EXPECT_EQ(hyd[8].size(), 6u);  // NFICM face flows
  EXPECT_EQ(records("kovaflw.inp").size(), static_cast<std::size_t>(2 * (1 + KC)));
  EXPECT_EQ(records("kovarme.inp").size(), 4u);
  EXPECT_EQ(records("hydrlgy.inp").size(), 8u);
}

TEST_F(Ceqicm, AllSwitchesOffWriteOnlyTheFiveFiles) {
  make_icm();
  write_control("0 0 0 9 9 3 6");
  run_two_periods();
  EXPECT_EQ(output_files(),
            (std::vector<std::string>{"INFLOWIJ.DAT", "KOVAICM.LOG", "KOVALOG.OUT", "kova.icm",
                                      "kovaflw.inp", "kovahyd.inp", "kovarme.inp"}));
  // No flow map: the log shows the count as it stood.
  EXPECT_NE(out("KOVAICM.LOG").find("NINTFL (LINES) IN FLWMAP.INP =          0"),
            std::string::npos);
}

TEST_F(Ceqicm, EveryPerPeriodFileOfAnEarlierRunStartsAnew) {
  // With the hydrology switch above 1 the inflow and internal-flow files are appended to as
  // well: a file of an earlier run must not stay in front of this run's periods.
  for (const char* sw : {"1 2 1 9 9 3 6", "1 1 1 9 9 3 6"}) {
    make_icm();
    write_control(sw);
    for (const char* name : {"INFLOW.DAT", "intflw.inp", "INTFLW.ASC", "kovaflw.inp", "KOVAFLW.ASC",
                             "kovarme.inp", "KOVARME.ASC", "salicm.inp", "TEMICM.ASC"})
      std::ofstream("#output/" + std::string(name)) << "an earlier run\n";
    run_two_periods();
    EXPECT_EQ(lines_of(out("INFLOW.DAT")).size(), 2u) << sw;
    EXPECT_EQ(records("intflw.inp").size(), 2u) << sw;
    EXPECT_EQ(out("INTFLW.ASC").find("an earlier run"), std::string::npos) << sw;
    EXPECT_EQ(records("kovaflw.inp").size(), 6u) << sw;
    EXPECT_EQ(out("KOVARME.ASC").find("an earlier run"), std::string::npos) << sw;
    EXPECT_EQ(records("salicm.inp").size(), 2u) << sw;
  }
}

// Two layers of 0.5, net horizontal inflow of 3 and 1 m3/s, no sources: the column gains
// 4 m3/s, 1 m3/s crosses the interface upwards and an hour adds 14 400 m3. The cell next to
// it takes no net inflow and keeps its volume.
TEST_F(Ceqicm, ContinuityClosesTheWaterBalance) {
  IcmSetup s;
  s.layers = {0.5f, 0.5f};
  make_icm(s);
  ceqicm_read_control();
  CEQICM();
  set_period(1);
  for (i32 l = 1; l <= LC; ++l)
    for (i32 k = 1; k <= KC; ++k)
      QXLPF(l, k) = QYLPF(l, k) = VVELLPF(l, k) = UVELLPF(l, k) = QSUMLKLPF(l, k) = 0.0f;
  for (i32 l = 1; l <= LC; ++l) RAINLPF(l) = EVPSLPF(l) = 0.0f;
  // Into cell 2 through its south face: 64 x q x 0.5 = 3 and 1 m3/s; into cell 4 through its
  // south face and out again through its west face the same.
  QYLPF(2, 1) = 3.0f / 32.0f;
  QYLPF(2, 2) = 1.0f / 32.0f;
  QYLPF(4, 1) = 0.25f;
  QYLPF(4, 2) = 0.125f;
  QXLPF(4, 1) = -0.25f;
  QXLPF(4, 2) = -0.125f;
  CEQICM();
  EXPECT_FLOAT_EQ(QZICM(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(QZVCHG(2, 1), 2.0f);
  EXPECT_FLOAT_EQ(QZICM(2, 0), 0.0f);
  EXPECT_FLOAT_EQ(QZICM(2, 2), 0.0f);
  const auto hyd = records("kovahyd.inp");
  ASSERT_EQ(hyd.size(), 11u);
  EXPECT_FLOAT_EQ(hyd[7][0] - hyd[5][0], 14400.0f);  // period volume minus initial volume
  EXPECT_FLOAT_EQ(hyd[7][2], hyd[5][2]);             // cell 4: through-flow only
  EXPECT_FLOAT_EQ(hyd[10][0], 1.0f);                 // record 5: upward at the interface
  EXPECT_FLOAT_EQ(HICMTRACK(2), (16384.0f + 14400.0f) / 4096.0f);
}

// A period that covers a reference period adds the long-period transport to the face flows;
// the vertical flows and volumes take the same flows, so that every layer of every cell
// closes: face flows in, vertical flow from below minus that above, and its sources make the
// layer's share of the volume change.
TEST_F(Ceqicm, LongPeriodTransportClosesEveryLayer) {
  IcmSetup s;
  s.layers = {0.25f, 0.75f};
  make_icm(s);
  ceqicm_read_control();
  CEQICM();
  set_period(1);
  const double seconds = static_cast<double>(N - NICMLAST) * DT;
  CEQICM();
  ASSERT_EQ(TPFACT, 1.0f);
  const auto hyd = records("kovahyd.inp");
  ASSERT_EQ(hyd.size(), 11u);
  const auto face = [](i32 l, i32 k, bool x) {
    const double q =
        x ? (VVELLPF(l, k) + QXLPF(l, k)) * YLENU(l) : (UVELLPF(l, k) + QYLPF(l, k)) * XLENV(l);
    return q * LAYERFRAC(k);
  };
  double size = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    const double dv = (hyd[7][l - 2] - hyd[5][l - 2]) / seconds;
    for (i32 k = 1; k <= KC; ++k) {
      const double below = k == 1 ? 0.0 : hyd[10][l - 2];
      const double above = k == KC ? 0.0 : hyd[10][l - 2];
      const double net = face(l, k, true) - face(l + 1, k, true) + face(l, k, false) -
                         face(LJPLUS(l), k, false) + QSUMLKLPF(l, k);
      size = std::max(size, std::fabs(net));
      EXPECT_NEAR(net + below - above, LAYERFRAC(k) * dv, 1e-5) << "cell " << l << " layer " << k;
    }
  }
  EXPECT_GT(size, 0.1);
}

// The two-time-level loop averages every step while the count of the averaging goes by two:
// its periods last NAVGINT / 2 steps, and the volumes take the time that has passed, not
// NAVGINT steps. So do the periods of a dynamic step.
TEST_F(Ceqicm, VolumesTakeTheTimeSinceTheLastCall) {
  IcmSetup s;
  s.layers = {0.5f, 0.5f};
  for (int dynamic = 0; dynamic <= 1; ++dynamic) {
    make_icm(s);
    ceqicm_read_control();
    N = 4;
    TIME_SECONDS = 240.0;
    CEQICM();
    set_period(1);
    for (i32 l = 1; l <= LC; ++l)
      for (i32 k = 1; k <= KC; ++k)
        QXLPF(l, k) = QYLPF(l, k) = VVELLPF(l, k) = UVELLPF(l, k) = QSUMLKLPF(l, k) = 0.0f;
    QSUMLKLPF(3, 1) = 2.0f;  // 2 m3/s into cell 3
    N = 34;                  // 30 steps of 60 s, half of NAVGINT
    DYNSTEP_FLAG = dynamic;
    TIME_SECONDS = dynamic == 1 ? 240.0 + 1000.0 : 34.0 * 60.0;
    CEQICM();
    const f32 gain = records("kovahyd.inp")[7][1] - 16384.0f;
    EXPECT_FLOAT_EQ(gain, dynamic == 1 ? 2000.0f : 3600.0f) << dynamic;
    EXPECT_EQ(NICMLAST, 34);
  }
}

TEST_F(Ceqicm, PeriodShorterThanAReferencePeriodDropsTheLongPeriodTerms) {
  make_icm();
  ceqicm_read_control();
  CEQICM();
  set_period(1);
  NSTEPSPERIOD = 61;
  CEQICM();
  EXPECT_EQ(TPFACT, 0.0f);
  const auto f = records("kovahyd.inp")[8];
  // Face 1 (west of cell 3, layer 2) and face 3 (south of cell 2, layer 2), face 6 (layer 1).
  EXPECT_FLOAT_EQ(f[0], 64.0f * 0.03125f * 0.75f);
  EXPECT_FLOAT_EQ(f[5], 64.0f * 0.125f * 0.25f);
}

TEST_F(Ceqicm, GeometryRecordsTakeTheLayersFromTheSurfaceAndTheFirstFaceRows) {
  IcmSetup s;
  s.kc = 3;
  s.layers = {0.2f, 0.3f, 0.5f};
  make_icm(s);
  // Seven face rows with three layers: two face areas, the second of direction 3.
  write_control("1 0 0 9 9 3 7");
  write_face_map({"0 0 3 3 0 1", "0 0 4 3 0 3", "0 0 2 3 0 2", "0 0 3 2 0 1", "0 0 4 2 0 1",
                  "0 0 2 2 0 2", "0 0 3 1 0 1"});
  ceqicm_read_control();
  EXPECT_NE(log_text().find("NFICM = 7 IS NOT A MULTIPLE OF KC = 3"), std::string::npos);
  CEQICM();
  const auto hyd = records("kovahyd.inp");
  ASSERT_EQ(hyd.size(), 6u);
  EXPECT_EQ(hyd[0], (std::vector<f32>{0.5f, 0.3f, 0.2f}));
  EXPECT_EQ(hyd[2], (std::vector<f32>{128.0f, 0.0f}));
  const std::string twin = out("KOVAHYD.ASC");
  for (const char* row : {"       1  0.50000E+00       3", "       2  0.30000E+00       2",
                          "       3  0.20000E+00       1", "       2  0.00000E+00       3       4"})
    EXPECT_NE(twin.find(row), std::string::npos) << row;
}

// A single layer has no interior interface: layer 1 counts once in the column and the two
// vertical records hold LA - 1 zeros. Eight layers give complete files, the internal-flow
// rows going on over a second line.
TEST_F(Ceqicm, OneAndEightLayersGiveCompleteFiles) {
  {
    IcmSetup s;
    s.kc = 1;
    s.layers = {1.0f};
    make_icm(s);
    run_two_periods();
    const auto hyd = records("kovahyd.inp");
    ASSERT_EQ(hyd.size(), 16u);
    // Cell 2, period 1: 8 m3/s in through the south face and 4 more with its long-period
    // transport, 4 out through the east face and a source of 0.25, counted once.
    EXPECT_FLOAT_EQ(hyd[7][0], 16384.0f + 8.25f * 3600.0f);
    EXPECT_EQ(hyd[9], (std::vector<f32>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(hyd[10], (std::vector<f32>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(records("kovaflw.inp").size(), 4u);
  }
  {
    IcmSetup s;
    s.kc = 8;
    s.layers = std::vector<f32>(8, 0.125f);
    make_icm(s);
    run_two_periods();
    EXPECT_EQ(records("kovahyd.inp").size(), 16u);
    EXPECT_EQ(records("salicm.inp")[0].size(), 24u);
    EXPECT_EQ(records("kovahyd.inp")[9].size(), 21u);  // 7 interfaces x 3 cells
    const auto rows = lines_of(out("INTFLW.ASC"));
    // Time line block (3 lines), header (2), then every flow in two lines.
    ASSERT_GE(rows.size(), 5u + 8u);
    EXPECT_EQ(rows[5].size(), 7u + 6u * 15u);
    EXPECT_EQ(rows[6].substr(0, 7), "       ");
    EXPECT_EQ(rows[6].size(), 7u + 2u * 15u);
    EXPECT_EQ(rows[7].substr(0, 5), "    2");
  }
}

TEST_F(Ceqicm, LayerRowsPastTwelveGoOnUnderTheFirstValueColumn) {
  IcmSetup s;
  s.kc = 13;
  s.layers = std::vector<f32>(13, 1.0f / 13.0f);
  make_icm(s);
  run_two_periods();
  const auto rows = lines_of(out("KOVAFLW.ASC"));
  // Time block (3 lines), header block (3), then two lines per cell.
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[6].size(), 12u + 12u * 13u);
  EXPECT_EQ(rows[7], std::string(12, ' ') + rows[7].substr(12));
  EXPECT_EQ(rows[7].size(), 12u + 13u);
  EXPECT_EQ(rows[8].substr(0, 12), "     2     3");
}

// The writer keeps its continuity flows, sources and tracked depth to itself: the residual
// writers after it read the means as averaged, and a morphology update between period ends
// (which sets BEDELEVCHG to the depth) does not move the volumes.
TEST_F(Ceqicm, PeriodMeansAndTheMorphologyDepthStayAsTheyAre) {
  make_icm();
  ceqicm_read_control();
  CEQICM();
  set_period(1);
  const f32 qz = QZLPF(3, 1), top = QSUMLKLPF(2, KC);
  CEQICM();
  EXPECT_EQ(QZLPF(3, 1), qz);
  EXPECT_EQ(QZLPF(3, 0), 0.0f);
  EXPECT_EQ(QSUMLKLPF(2, KC), top);
  EXPECT_EQ(QSUMLKICM(2, KC), top - RAINLPF(2));
  const std::vector<f32> after_one = records("kovahyd.inp")[7];

  // The same second period, once with a morphology update in between and once without.
  std::vector<f32> vols[2];
  for (int morph = 0; morph <= 1; ++morph) {
    make_icm();
    ceqicm_read_control();
    CEQICM();
    set_period(1);
    CEQICM();
    ASSERT_EQ(records("kovahyd.inp")[7], after_one);
    if (morph == 1)
      for (i32 l = 2; l <= LA; ++l) BEDELEVCHG(l) = HP(l) + 3.0f;
    set_period(2);
    CEQICM();
    vols[morph] = records("kovahyd.inp")[12];
  }
  EXPECT_EQ(vols[0], vols[1]);
}

TEST_F(Ceqicm, TimeStampFollowsTheDynamicStepClock) {
  make_icm();
  N = 90;
  EXPECT_FLOAT_EQ(icm::time_stamp(), (90.0f * 60.0f + 86400.0f) / 86400.0f);
  DYNSTEP_FLAG = 1;
  TIME_SECONDS = 129600.0;
  EXPECT_EQ(icm::time_stamp(), 1.5f);
}

// Bad control and map files stop the run at start-up through the fatal stop, naming the file
// and the line or row, and leave no linkage file behind.
TEST_F(Ceqicm, BadControlAndMapFilesStopAtStartUp) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* message;
  } cases[] = {
      {"no kova.icm", [] { std::filesystem::remove("#output/kova.icm"); },
       "INPUT FILE NOT FOUND: KOVA.ICM IN THE OUTPUT FOLDER"},
      {"kova.icm in the project folder only",
       [] { std::filesystem::rename("#output/kova.icm", "kova.icm"); },
       "INPUT FILE NOT FOUND: KOVA.ICM IN THE OUTPUT FOLDER"},
      {"no cell map", [] { std::filesystem::remove("kova_c_icm.inp"); },
       "INPUT FILE NOT FOUND: KOVA_C_ICM.INP IN THE PROJECT FOLDER"},
      {"no face map", [] { std::filesystem::remove("kova_f_icm.inp"); },
       "INPUT FILE NOT FOUND: KOVA_F_ICM.INP IN THE PROJECT FOLDER"},
      {"short headings", [] { write_control("", 4); }, "UNEXPECTED END OF INPUT FILE: KOVA.ICM"},
      {"six values", [] { write_control("1 1 1 9 9 3"); },
       "UNEXPECTED END OF INPUT FILE: KOVA.ICM"},
      {"a point in a count", [] { write_control("1 1 1 9 9 3 6.0"); },
       "READ ERROR FOR FILE KOVA.ICM.*LINE 10 OF KOVA.ICM"},
      {"a letter", [] { write_control("1 x 1 9 9 3 6"); }, "READ ERROR FOR FILE KOVA.ICM"},
      {"negative NCICM", [] { write_control("1 1 1 9 9 -1 6"); }, "NCICM = -1 MUST LIE IN 0..18"},
      {"NCICM above the table", [] { write_control("1 1 1 9 9 19 6"); },
       "NCICM = 19 MUST LIE IN 0..18"},
      {"negative NFICM", [] { write_control("1 1 1 9 9 3 -2"); }, "NFICM = -2 MUST LIE IN 0..36"},
      {"NFICM above the table", [] { write_control("1 1 1 9 9 3 37"); },
       "NFICM = 37 MUST LIE IN 0..36"},
      {"a short cell map", [] { write_cell_map(2); },
       "UNEXPECTED END OF INPUT FILE: KOVA_C_ICM.INP.*ROW 3 OF 3"},
      {"short cell map headings", [] { write_cell_map(0, 5); },
       "UNEXPECTED END OF INPUT FILE: KOVA_C_ICM.INP"},
      {"a short face map",
       [] {
         write_face_map({"0 0 3 2 0 1", "0 0 4 2 0 1"});
       },
       "UNEXPECTED END OF INPUT FILE: KOVA_F_ICM.INP.*ROW 3 OF 6"},
      {"a face row of five",
       [] {
         write_face_map({"0 0 3 2 0 1", "0 0 4 2 0"});
       },
       "UNEXPECTED END OF INPUT FILE: KOVA_F_ICM.INP"},
      {"a face in dummy cell 1",
       [] {
         write_face_map({"0 0 3 2 0 1", "0 0 1 2 0 1", "0 0 2 2 0 2", "a", "b", "c"});
       },
       "KOVA_F_ICM.INP: ROW 2 OF 6: CELL L = 1, LAYER K = 2 LIES OUTSIDE THE GRID"},
      {"a face past LA", [] { write_face_map({"0 0 5 2 0 1"}); },
       "ROW 1 OF 6: CELL L = 5, LAYER K = 2 LIES OUTSIDE THE GRID"},
      {"a face in layer 3", [] { write_face_map({"0 0 3 3 0 1"}); },
       "ROW 1 OF 6: CELL L = 3, LAYER K = 3 LIES OUTSIDE THE GRID"},
      {"a face in layer 0", [] { write_face_map({"0 0 3 0 0 1"}); },
       "ROW 1 OF 6: CELL L = 3, LAYER K = 0 LIES OUTSIDE THE GRID"},
  };
  for (const Case& c : cases) {
    make_icm();
    c.spoil();
    const std::vector<std::string> before = output_files();
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(ceqicm_read_control()), ::testing::ExitedWithCode(1),
                c.message)
        << c.what;
    EXPECT_EQ(output_files(), before) << c.what;
  }
}

// ---- The example project examples/icm-link: a small estuary with three layers, two
// sources and a spillway, two one-day periods.

const std::vector<std::string> kExampleFiles = {
    "HYDRLGY.ASC", "INFLOW.DAT",  "INFLOWIJ.DAT", "INTFLW.ASC",  "KOVAFLW.ASC", "KOVAHYD.ASC",
    "KOVAICM.LOG", "KOVARME.ASC", "SALICM.ASC",   "TEMICM.ASC",  "flwmap.inp",  "hydrlgy.inp",
    "intflw.inp",  "kovaflw.inp", "kovahyd.inp",  "kovarme.inp", "salicm.inp",  "temicm.inp"};

class IcmLinkProject {
 public:
  IcmLinkProject() {
    copy_example(dir_, "icm-link");
    std::filesystem::create_directory(dir_ / "#output");
    std::filesystem::copy_file(dir_ / "kova.icm", dir_ / "#output/kova.icm");
  }
  RunResult run(const std::string& threads) const {
    RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP", "-NT" + threads};
    o.cwd = dir_.path();
    o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
    o.timeout = 600.0;
    return run_program(o);
  }
  // The next run starts from the restart file of the last run.
  void restart_from(const IcmLinkProject& from) const {
    write_file(dir_ / "RESTART.INP", read_file(from.dir_ / "#output/RESTART.OUT"));
    replace_once(dir_ / "KOVA.INP", "       0     -1     0 0", "       1     -1     0 0");
  }
  std::string file(const std::string& name) const { return read_file(dir_ / ("#output/" + name)); }
  const TempDir& dir() const { return dir_; }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  void remove(const std::string& name) const { std::filesystem::remove(dir_ / name); }
  void edit(const std::string& name, const std::string& from, const std::string& to) const {
    replace_once(dir_ / name, from, to);
  }
  std::vector<std::vector<f32>> records(const std::string& name) const {
    RecordIn in;
    std::vector<std::vector<f32>> v;
    if (!in.open(dir_ / ("#output/" + name))) return v;
    std::vector<unsigned char> data;
    while (in.next(data)) {
      ByteReader r(data);
      std::vector<f32> rec;
      for (std::size_t n = 0; n < data.size() / 4; ++n) rec.push_back(r.get_f32());
      v.push_back(rec);
    }
    return v;
  }

 private:
  TempDir dir_;
};

void expect_ran(const RunResult& r) {
  ASSERT_FALSE(r.timed_out);
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
}

TEST(IcmLinkExample, OneAndFourThreadsWriteTheSameLinkageFiles) {
  IcmLinkProject one, four;
  expect_ran(one.run("1"));
  expect_ran(four.run("4"));
  // The two-time-level loop counts two steps per averaging call; the echo states the period.
  EXPECT_NE(one.file("KOVA.OUT")
                .find("EACH PERIOD OF NAVGINT = 5760 (CARD C7 VALUE 9) LASTS "
                      "2880 STEPS, 24.0000 HOURS"),
            std::string::npos);
  for (const std::string& name : kExampleFiles) {
    const std::string a = one.file(name);
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, four.file(name)) << name;
  }
  // The two sources from the dump cell (1, 1), the spillway to it.
  EXPECT_EQ(one.file("flwmap.inp"),
            "         1         1         9         3\n"
            "         1         1         5         4\n"
            "         6         3         1         1\n");
  const auto hyd = one.records("kovahyd.inp");
  ASSERT_EQ(hyd.size(), 6u + 2u * 5u);
  EXPECT_EQ(hyd[0], (std::vector<f32>{0.40f, 0.35f, 0.25f}));
  EXPECT_EQ(hyd[2].size(), 37u);
  EXPECT_EQ(hyd[8].size(), 111u);
  EXPECT_EQ(hyd[9].size(), 2u * 24u);
  // One-day periods: the time stamps of the two period ends.
  EXPECT_NEAR(hyd[6][0], 2881.0 * 30.0 / 86400.0, 1e-6);
  EXPECT_NEAR(hyd[11][0], 5761.0 * 30.0 / 86400.0, 1e-6);
  // The river's inflow: 2 m3/s, the creek's 0.5 m3/s.
  const auto inflow = split_lines(one.file("INFLOW.DAT"));
  ASSERT_EQ(inflow.size(), 2u);
  EXPECT_EQ(inflow[1].substr(12), "      2.0000      0.5000");
}

// The layer water balance of the second period of KOVAHYD.ASC: for every cell and layer the
// face flows in minus out, the vertical flow from below minus that above and the layer's
// sources (KOVAFLW.ASC, which leaves rain and evaporation out: KOVARME.ASC) make the layer's
// share of the volume change, to the rounding of the printed values: half a unit of the fifth
// digit of every flow and of the fifth decimal of the two depths. The periods cover a
// reference period, so the face flows carry the long-period transport.
TEST(IcmLinkExample, EveryLayerOfTheTextFilesBalancesItsWater) {
  IcmLinkProject p;
  expect_ran(p.run("1"));
  const std::vector<std::string> cellmap = split_lines(read_file(p.dir() / "kova_c_icm.inp"));
  std::map<std::pair<int, int>, int> at;  // (I, J) -> L
  std::map<int, std::pair<int, int>> where;
  for (std::size_t n = 7; n < cellmap.size(); ++n) {
    std::istringstream r(cellmap[n]);
    int licm, i, j, l;
    if (r >> licm >> i >> j >> l) {
      at[{i, j}] = l;
      where[l] = {i, j};
    }
  }
  ASSERT_EQ(where.size(), 24u);
  const double frac[3] = {0.25, 0.35, 0.40}, area = 1.0e4;
  // The rows under a heading of the text twin in period p (0, 1): the values of each line.
  const auto section = [](const std::string& text, int period, const std::string& heading) {
    const std::vector<std::string> lines = split_lines(text);
    std::vector<std::vector<double>> rows;
    int seen = -1;
    std::size_t n = 0;
    for (; n < lines.size(); ++n)
      if (lines[n].find("AT END OF AVERAGING PERIOD") != std::string::npos && ++seen == period)
        break;
    while (n < lines.size() && lines[n].find(heading) == std::string::npos) ++n;
    for (++n; n < lines.size() && lines[n].find_first_not_of(' ') == std::string::npos;) ++n;
    for (; n < lines.size() && lines[n].find_first_not_of(' ') != std::string::npos; ++n) {
      std::istringstream r(lines[n]);
      std::vector<double> v;
      for (double x; r >> x;) v.push_back(x);
      rows.push_back(v);
    }
    return rows;
  };
  const std::string hyd = p.file("KOVAHYD.ASC"), flw = p.file("KOVAFLW.ASC");
  const std::string rme = p.file("KOVARME.ASC");
  const auto stamp = [&](int period) {
    const std::vector<std::string> lines = split_lines(hyd);
    int seen = -1;
    for (const std::string& l : lines)
      if (l.find("AT END OF AVERAGING PERIOD") != std::string::npos && ++seen == period)
        return std::stod(l.substr(l.find('=') + 1));
    return 0.0;
  };
  const double seconds = (stamp(1) - stamp(0)) * 86400.0;
  ASSERT_NEAR(seconds, 86400.0, 1.0);
  std::map<int, double> h0, h1, rain;
  for (const auto& r : section(hyd, 0, "CELL VOLUMES")) h0[static_cast<int>(r[1])] = r[4];
  for (const auto& r : section(hyd, 1, "CELL VOLUMES")) h1[static_cast<int>(r[1])] = r[4];
  for (const auto& r : section(rme, 1, "")) rain[static_cast<int>(r[1])] = r[2];
  // Half a unit of the last printed digit of a value written in E13.5.
  const auto half_unit = [](double v) {
    return v == 0.0 ? 5e-11 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 4.0);
  };
  std::map<std::pair<int, int>, double> net, size, qz;
  for (const auto& r : section(hyd, 1, "HORIZONTAL FLOWS")) {
    const int l = static_cast<int>(r[3]), k = static_cast<int>(r[4]);
    const auto [i, j] = where.at(l);
    const int from = r[2] == 1 ? at.at({i - 1, j}) : at.at({i, j - 1});
    net[{l, k}] += r[1];
    net[{from, k}] -= r[1];
    size[{l, k}] += half_unit(r[1]);
    size[{from, k}] += half_unit(r[1]);
  }
  ASSERT_EQ(net.size(), 72u);
  for (const auto& r : section(hyd, 1, "VERTICAL SIGMA FLOW"))
    if (r[0] != 0) qz[{static_cast<int>(r[2]), static_cast<int>(r[3])}] = r[1];
  double largest = 0.0;
  for (const auto& r : section(flw, 1, "QSUMLPF")) {
    const int l = static_cast<int>(r[1]);
    ASSERT_EQ(r.size(), 5u);
    const double dv = (h1.at(l) - h0.at(l)) * area / seconds;
    for (int k = 1; k <= 3; ++k) {
      const double src = r[1 + k] + (k == 3 ? rain.at(l) : 0.0);
      const double below = k > 1 ? qz.at({l, k - 1}) : 0.0;
      const double above = k < 3 ? qz.at({l, k}) : 0.0;
      const double in = net.at({l, k}) + src + below - above;
      const double rounding = size.at({l, k}) + half_unit(r[1 + k]) + half_unit(below) +
                              half_unit(above) + frac[k - 1] * 1e-5 * area / seconds;
      largest = std::max(largest, std::fabs(net.at({l, k})));
      EXPECT_NEAR(in, frac[k - 1] * dv, 1.5 * rounding) << "cell " << l << " layer " << k;
    }
  }
  EXPECT_GT(largest, 0.1);
}

// The program reads the control file and the maps at start-up: a bad one stops the run before
// the first step, with the fatal stop's exit status, and leaves no linkage file.
TEST(IcmLinkExample, BadControlOrMapStopsTheRunBeforeTheFirstStep) {
  struct Case {
    const char* what;
    std::function<void(const IcmLinkProject&)> spoil;
    const char* message;
  } cases[] = {
      {"no kova.icm", [](const IcmLinkProject& p) { p.remove("#output/kova.icm"); },
       "INPUT FILE NOT FOUND: KOVA.ICM IN THE OUTPUT FOLDER"},
      {"a face past the last cell",
       [](const IcmLinkProject& p) {
         p.edit("kova_f_icm.inp", "      1     2     3     3     1     1",
                "      1     2    26     3     1     1");
       },
       "KOVA_F_ICM.INP: ROW 1 OF 111: CELL L = 26, LAYER K = 3 LIES OUTSIDE THE GRID"},
  };
  for (const Case& c : cases) {
    IcmLinkProject p;
    c.spoil(p);
    const RunResult r = p.run("1");
    ASSERT_TRUE(r.exited) << c.what;
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << c.what << r.out << r.err;
    for (const std::string& name : kExampleFiles) EXPECT_FALSE(p.exists("#output/" + name)) << name;
    EXPECT_FALSE(p.exists("0run")) << c.what;
  }
}

TEST(IcmLinkExample, RestartedRunRecreatesEveryFile) {
  // The restarted run in the folder of the first run (its files still there) writes what
  // the same restart writes in a folder of its own.
  IcmLinkProject first, fresh;
  expect_ran(first.run("1"));
  fresh.restart_from(first);
  first.restart_from(first);
  expect_ran(first.run("1"));
  expect_ran(fresh.run("1"));
  for (const std::string& name : kExampleFiles) {
    EXPECT_FALSE(first.file(name).empty()) << name;
    EXPECT_EQ(first.file(name), fresh.file(name)) << name;
  }
  EXPECT_EQ(occurrences(first.file("KOVAICM.LOG"), "INTERFACE INITIALIZATION"), 1);
}

}  // namespace
}  // namespace kova::testing
