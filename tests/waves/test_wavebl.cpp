// The prescribed-wave boundary layer: which calls read which wave file, the boundary layer
// against its formulas, the depth and vegetation rules (once per pass, whatever the number of
// passes), the diagnostic files, the records it skips, the stops on bad input, and 1 and 4
// threads alike.
#include <omp.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "hydro/example_run.hpp"
#include "waves/wave_fixture.hpp"

namespace kova {
namespace {

using testing::channel_rows;
using testing::count_in;
using testing::literally;
using testing::slurp;

// The name of wave file n.
std::string wave_name(i32 n) { return fmt("('wv',I3.3,'.inp')", n).substr(0, 9); }

// One record of a wave file.
struct Wave {
  i32 i, j;
  f64 height, dir, period, length;
};

class WaveBoundaryLayer : public testing::WaveGrid {
 protected:
  // A channel of n cells, depth h, prescribed waves, no vegetation, no sediment.
  void channel(i32 n, f32 h = 5.0f) {
    make_grid(channel_rows(n), 100.0, 100.0, 0.0, 1, h);
    ISWAVE = 1;
    WAVEBLOPT = 0;
    wave_dispersion_table();
  }
  static void control(const std::string& text) {
    write("wavebl.inp", "* prescribed waves\n* scale flag interval ramp diagnostics\n" + text);
  }
  static void wave_file(i32 n, const std::vector<Wave>& waves) {
    std::string s = "* I J H DIR T L\n";
    for (const Wave& w : waves)
      s += std::to_string(w.i) + " " + std::to_string(w.j) + " " + std::to_string(w.height) + " " +
           std::to_string(w.dir) + " " + std::to_string(w.period) + " " + std::to_string(w.length) +
           "\n";
    write(wave_name(n), s);
  }
  // The console line of a working call.
  static std::string updated(i32 n, const std::string& file) {
    return fmt("(' UPDATED WAVE FIELD N,FNWAVE = ',I12,A12)", n, file);
  }
};

TEST_F(WaveBoundaryLayer, CallGatesReadTheFilesOnTheirCalls) {
  struct Case {
    const char* control;
    // The wave file read at each call, 0 for none.
    std::vector<i32> reads;
  };
  const Case cases[] = {
      {"1.0 0 3 0 0\n", {1, 0, 0, 2, 0, 0, 3, 0}},
      {"1.0 0 1 0 0\n", {1, 2, 3}},
      {"1.0 0 0 0 0\n", {1, 0, 0, 0}},
      {"1.0 0 -2 0 0\n", {1, 0, 0}},
      {"1.0 0 3 0 0\n1\n", {0, 0, 0, 1, 0, 0, 2}},
      {"1.0 0 1 0 0\n 1\n", {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    new_run();
    kovalog().create();
    channel(2);
    control(c.control);
    for (i32 n = 1; n <= 3; ++n) wave_file(n, {{2, 2, 0.1 * n, 0.0, 4.0, 20.0}});
    for (std::size_t call = 0; call < c.reads.size(); ++call) {
      N = static_cast<i32>(call);
      // The depth moves at every call: kh follows it only on a working call.
      HP(2) = 5.0f + 0.1f * static_cast<f32>(call);
      const f32 kh_before = WVCELLD(2);
      const std::string out = quietly([] { WAVEBL(); });
      const i32 file = c.reads[call];
      if (call == 0) {
        EXPECT_NE(out.find("WAVE: READING WAVEBL.INP\n"), std::string::npos);
        // The first call prints step 0 and, with the first file deferred, no name.
        EXPECT_NE(out.find(updated(0, file == 1 ? "wv001.inp" : "")), std::string::npos) << out;
      } else if (file > 0) {
        EXPECT_EQ(out, updated(static_cast<i32>(call), wave_name(file)));
        EXPECT_NE(log_text().find(out), std::string::npos);
      } else {
        EXPECT_EQ(out, "") << call;
        EXPECT_EQ(WVCELLD(2), kh_before) << call;
      }
      if (file > 0) {
        EXPECT_NEAR(WVCELLC(2), 0.1 * file, 1e-6) << call;
        EXPECT_FLOAT_EQ(WVCELLD(2), HP(2) * 2.0f * PI / 20.0f) << call;
      } else if (call == 0) {
        // Deferred: no waves until the first file.
        EXPECT_EQ(WVCELLC(2), 0.0f);
        EXPECT_EQ(WAVEPER(2), 0.0f);
        EXPECT_EQ(WVCELLB(2), 0.0f);
      }
    }
  }
}

TEST_F(WaveBoundaryLayer, BoundaryLayerOfEachFrictionRegime) {
  channel(6, 4.0f);
  control("2.0 2 1 10 0\n");
  // Sand sets each cell's roughness ks = 2.5 times its grain size.
  ISTRAN(7) = 1;
  KBT.fill(1);
  struct Cell {
    f64 h, t, length;  // height before scaling by 2, period, wavelength
    f64 r;             // excursion over roughness; 0: ks 2.5e-5 m
    const char* regime;
  };
  const Cell cells[] = {{0.25, 4.0, 20.0, 0.0, "laminar"},
                        {1.5, 12.0, 90.0, 0.0, "smooth"},
                        {1.5, 12.0, 90.0, 1.55, "rough"},
                        {1.5, 12.0, 90.0, 1.2, "rough, at the cap"}};
  std::vector<Wave> file;
  for (i32 c = 0; c < 4; ++c) {
    const Cell& e = cells[c];
    const f64 kh = 2.0 * M_PI * 4.0 / e.length, a = e.h / std::sinh(kh);
    BEDLAYA(c + 2, 1) = static_cast<f32>((e.r > 0.0 ? a / e.r : 2.5e-5) / 2.5);
    file.push_back({c + 2, 2, e.h, 30.0 * c, e.t, e.length});
  }
  // A height below 1 mm after scaling, and a wave so short that kh is capped at 44.
  file.push_back({6, 2, 0.00025, 0.0, 4.0, 20.0});
  file.push_back({7, 2, 0.5, 0.0, 2.0, 0.5});
  wave_file(1, file);
  quietly([] { WAVEBL(); });
  EXPECT_EQ(WAVEFLAG, 2);
  EXPECT_EQ(WAVECOUNT, 10);
  EXPECT_EQ(NWAVECELL, 6);
  EXPECT_EQ(WVCELLC(6), 0.0f);
  EXPECT_EQ(WVCELLB(6), 0.0f);
  EXPECT_EQ(WVCELLD(6), 1.0f);
  EXPECT_EQ(WAVEPER(6), 0.0f);
  EXPECT_EQ(WAVEQTY2(6), 0.0f);
  EXPECT_EQ(WVCELLD(7), 44.0f);

  for (i32 c = 0; c < 4; ++c) {
    const Cell& e = cells[c];
    const i32 l = c + 2;
    SCOPED_TRACE(e.regime);
    const f64 h = 2.0 * e.h, kh = 2.0 * M_PI * 4.0 / e.length, omega = 2.0 * M_PI / e.t;
    const f64 a = 0.5 * h / std::sinh(kh), ub = omega * a;
    const f64 re = ub * a / 1.36e-6, r = a / WVCELLA(l);
    f64 fw = 0.0;
    if (c == 0) {
      ASSERT_LE(re, 5e5);
      fw = 2.0 / std::sqrt(re);
    } else if (c == 1) {
      ASSERT_GT(re, 5e5);
      ASSERT_GT(r, 1.57);
      fw = 0.09 * std::pow(re, -0.2);
    } else {
      ASSERT_GT(re, 5e5);
      ASSERT_NEAR(r, e.r, 1e-4);
      fw = std::min(0.3, std::exp(5.2 * std::pow(r, -0.19) - 6.0));
      if (c == 3) {
        EXPECT_EQ(fw, 0.3);
      }
      if (c == 2) {
        EXPECT_LT(fw, 0.3);
      }
    }
    EXPECT_NEAR(WVCELLC(l), h, 1e-6);
    EXPECT_NEAR(WVCELLB(l), omega, 1e-5 * omega);
    EXPECT_NEAR(WVCELLD(l), kh, 1e-5 * kh);
    EXPECT_NEAR(WAVEQTY1(l), M_PI / 6.0 * c, 1e-6);
    EXPECT_NEAR(WAVEQTY2(l), ub * ub, 1e-4 * ub * ub);
    EXPECT_NEAR(WAVEPER(l), 0.5 * fw * ub * ub, 1e-4 * 0.5 * fw * ub * ub);
  }
}

TEST_F(WaveBoundaryLayer, TheGridTurnsTheDirectionAndSandSetsTheRoughness) {
  make_grid(channel_rows(2), 100.0, 100.0, 30.0, 1, 5.0f);
  ISWAVE = 1;
  wave_dispersion_table();
  ISTRAN(7) = 1;
  KBT(2) = KBT(3) = 1;
  BEDLAYA(2, 1) = 2e-4f;
  BEDLAYA(3, 1) = 0.0f;
  control("1.0 0 1 0 0\n");
  // Waves toward 30 degrees anticlockwise from east run along I of a grid turned by 30.
  wave_file(1, {{2, 2, 0.5, 30.0, 4.0, 20.0}, {3, 2, 0.5, 120.0, 4.0, 20.0}});
  quietly([] { WAVEBL(); });
  EXPECT_NEAR(WAVEQTY1(2), 0.0, 1e-6);
  EXPECT_NEAR(WAVEQTY1(3), M_PI / 2.0, 1e-6);
  EXPECT_FLOAT_EQ(WVCELLA(2), 5e-4f);
  EXPECT_FLOAT_EQ(WVCELLA(3), 2.5e-6f);
}

TEST_F(WaveBoundaryLayer, ShallowStartingDepthsHaveNoWaves) {
  channel(3);
  HCELLINIT(2) = 0.5f;
  HCELLINIT(3) = 0.55f;
  HCELLINIT(4) = 0.549f;
  control("1.0 0 1 0 0\n");
  wave_file(
      1, {{2, 2, 0.3, 0.0, 4.0, 20.0}, {3, 2, 0.3, 0.0, 4.0, 20.0}, {4, 2, 0.3, 0.0, 4.0, 20.0}});
  quietly([] { WAVEBL(); });
  EXPECT_EQ(WVCELLC(2), 0.0f);
  EXPECT_EQ(WAVEPER(2), 0.0f);
  EXPECT_FLOAT_EQ(WVCELLC(3), 0.3f);
  EXPECT_GT(WAVEPER(3), 0.0f);
  EXPECT_EQ(WVCELLC(4), 0.0f);
}

TEST_F(WaveBoundaryLayer, VegetationActsOnceWhateverTheNumberOfPasses) {
  // Cells 2 to 4 along a row, then a land gap, then cell 5.
  make_grid({"9999999", "9555959", "9999999"}, 100.0, 100.0, 0.0, 1, 5.0f);
  ISWAVE = 1;
  wave_dispersion_table();
  ASSERT_EQ(LA, 5);
  // Waves persist in class 0; cell 4 holds another class, and so does cell 5 beyond the gap.
  WAVEFLAG2 = 0;
  VEGCLASS(4) = 2;
  VEGCLASS(5) = 2;
  control("1.0 0 1 0 0\n");
  const std::vector<Wave> all = {{2, 2, 0.4, 0.0, 4.0, 20.0},
                                 {3, 2, 0.4, 0.0, 4.0, 20.0},
                                 {4, 2, 0.4, 0.0, 4.0, 20.0},
                                 {6, 2, 0.4, 0.0, 4.0, 20.0}};
  wave_file(1, all);
  // The later files list cell 2 only: the others keep their waves as read.
  for (i32 n = 2; n <= 4; ++n) wave_file(n, {{2, 2, 0.4, 0.0, 4.0, 20.0}});
  for (i32 pass = 1; pass <= 4; ++pass) {
    SCOPED_TRACE(pass);
    quietly([] { WAVEBL(); });
    EXPECT_FLOAT_EQ(WVCELLC(2), 0.4f);
    // Next to the other class: half the height as read, never a quarter or less.
    EXPECT_FLOAT_EQ(WVCELLC(3), 0.2f);
    EXPECT_EQ(WVCELLC(4), 0.0f);
    EXPECT_EQ(WAVEPER(4), 0.0f);
    EXPECT_EQ(WVCELLC(5), 0.0f);
    EXPECT_EQ(NWAVECELL, pass == 1 ? 4 : 1);
  }
  // Cell 5's west neighbour across the gap is land, not cell 4: a cell of class 0 there
  // keeps its whole height.
  VEGCLASS(5) = 0;
  wave_file(5, all);
  quietly([] { WAVEBL(); });
  EXPECT_FLOAT_EQ(WVCELLC(5), 0.4f);
}

TEST_F(WaveBoundaryLayer, DiagnosticFilesOfAWorkingCall) {
  channel(3);
  ROUGHCELL.fill(0.02f);
  control("1.0 0 1 0 1\n");
  // Cell 3 has no waves: its line repeats the values of cell 2.
  wave_file(1, {{2, 2, 0.5, 0.0, 4.0, 20.0}, {4, 2, 0.5, 0.0, 6.0, 40.0}});
  quietly([] { WAVEBL(); });
  const std::string tab = slurp("#output/WVTAB.OUT");
  ASSERT_EQ(tab.size(), 1001u * 29u);
  EXPECT_EQ(tab.substr(0, 29), fmt("(2E14.4)", WVTABY(1), WVTABX(1)));
  EXPECT_EQ(tab.substr(1000 * 29), fmt("(2E14.4)", WVTABY(1001), WVTABX(1001)));

  const std::string dia = slurp("#output/WAVEBL.DIA");
  ASSERT_EQ(dia.size(), 3u * (15u + 11u * 12u + 1u));
  const std::string line2 = dia.substr(0, 148), line3 = dia.substr(148, 148);
  EXPECT_EQ(line2.substr(0, 15), fmt("(3I5)", 2, 2, 2).substr(0, 15));
  EXPECT_EQ(line2.substr(15, 24), fmt("(2E12.4)", WVCELLC(2), WVCELLB(2)).substr(0, 24));
  EXPECT_EQ(line3.substr(15, 24), fmt("(2E12.4)", 0.0f, 0.0f).substr(0, 24));
  // A, UB, nu, RE and fw/2 as the cell before.
  EXPECT_EQ(line3.substr(39, 60), line2.substr(39, 60));
  EXPECT_EQ(line3.substr(99, 12), fmt("(E12.4)", 0.0f).substr(0, 12));
  EXPECT_EQ(dia.substr(296 + 99, 48),
            fmt("(4E12.4)", WAVEPER(4), WAVEHGT(4), 0.02f, WVCELLA(4)).substr(0, 48));

  // Without diagnostics neither file is written.
  std::filesystem::remove("#output/WVTAB.OUT");
  std::filesystem::remove("#output/WAVEBL.DIA");
  new_run();
  kovalog().create();
  channel(3);
  control("1.0 0 1 0 0\n");
  quietly([] { WAVEBL(); });
  EXPECT_FALSE(std::filesystem::exists("#output/WVTAB.OUT"));
  EXPECT_FALSE(std::filesystem::exists("#output/WAVEBL.DIA"));
}

TEST_F(WaveBoundaryLayer, RecordsOfNoWaterCellAreSkippedAndCounted) {
  // Water at I = 2, 4, 5 and 6: LA - 1 = 4 records are read.
  make_grid({"99999999", "95955599", "99999999"}, 100.0, 100.0, 0.0, 1, 5.0f);
  ISWAVE = 1;
  wave_dispersion_table();
  WAVEMASK.fill(false);
  control("1.0 0 1 0 0\n");
  // Off the grid, on land, off the grid, then a water cell.
  wave_file(1, {{0, 2, 0.5, 0.0, 4.0, 20.0},
                {3, 2, 0.5, 0.0, 4.0, 20.0},
                {9, 9, 0.5, 0.0, 4.0, 20.0},
                {4, 2, 0.5, 0.0, 4.0, 20.0}});
  quietly([] { WAVEBL(); });
  EXPECT_EQ(NWAVECELL, 1);
  EXPECT_EQ(WAVECELL(1), 3);
  EXPECT_TRUE(WAVEMASK(3));
  EXPECT_FALSE(WAVEMASK(2));
  EXPECT_EQ(count_in(log_text(), "WV001.INP: 3 RECORDS NAME NO WATER CELL AND ARE SKIPPED"), 1);
  // Records after the first LA - 1 are not read; the log says so.
  wave_file(2, {{4, 2, 0.5, 0.0, 4.0, 20.0},
                {2, 2, 0.5, 0.0, 4.0, 20.0},
                {5, 2, 0.5, 0.0, 4.0, 20.0},
                {6, 2, 0.5, 0.0, 4.0, 20.0},
                {4, 2, 0.9, 0.0, 4.0, 20.0}});
  quietly([] { WAVEBL(); });
  EXPECT_EQ(NWAVECELL, 4);
  EXPECT_FLOAT_EQ(WVCELLC(3), 0.5f);
  EXPECT_EQ(count_in(log_text(), "WV002.INP: RECORDS AFTER THE FIRST 4 (LA - 1) ARE NOT READ"), 1);
  EXPECT_EQ(count_in(log_text(), "NO WATER CELL"), 1);
}

TEST_F(WaveBoundaryLayer, BadInputStopsNamingTheFileAndLine) {
  struct Case {
    const char* control;  // nullptr: no wavebl.inp
    const char* wave;     // nullptr: no wv001.inp
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "2 2 0.5 0 4 20\n", "INPUT FILE NOT FOUND: WAVEBL.INP"},
      {"1.0 0 1 0 0\n", nullptr, "INPUT FILE NOT FOUND: WV001.INP"},
      {"1.0 0 x 0 0\n", "2 2 0.5 0 4 20\n",
       "  READ ERROR ON FILE WAVE.INP , 1ST DATA\n LINE 3 OF WAVEBL.INP: 1.0 0 x 0 0"},
      {"1.0 0 1 0 0\n", "* waves\n2 2 0.5 0 4 20\n3 2 0.5 east 4 20\n",
       "  READ ERROR ON FILE WAVE.INP , 2ND DATA, NWV =     3\n LINE 3 OF WV001.INP: 3 2 0.5 "
       "east 4 20"},
      {"1.0 0 1 0 0\n", "2 2 0.5 0 4 20\n3 2 0.5 0\n", "UNEXPECTED END OF INPUT FILE: WV001.INP"},
      {"1.0 0 1 0 0\n", "2 2 0.5 0 0 20\n",
       "WV001.INP: RECORD 1: I,J = 2 2: A WAVE OF HEIGHT 0.5000 M NEEDS A PERIOD AND A "
       "WAVELENGTH ABOVE 0; PERIOD = 0.000, WAVELENGTH = 20.00\n LINE 1 OF WV001.INP: 2 2 0.5 0 "
       "0 20"},
      {"1.0 0 1 0 0\n", "2 2 0.5 0 4 20\n3 2 0.5 0 4 -1\n",
       "WV001.INP: RECORD 2: I,J = 3 2: A WAVE OF HEIGHT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    new_run();
    kovalog().create();
    channel(2);
    std::filesystem::remove("wavebl.inp");
    std::filesystem::remove("wv001.inp");
    if (c.control != nullptr) control(c.control);
    if (c.wave != nullptr) write("wv001.inp", c.wave);
    EXPECT_EXIT(dying([] { WAVEBL(); }), ::testing::ExitedWithCode(1), literally(c.message));
    // Input files are never created.
    EXPECT_EQ(std::filesystem::exists("wavebl.inp"), c.control != nullptr);
    EXPECT_EQ(std::filesystem::exists("wv001.inp"), c.wave != nullptr);
  }
  // A wave of no height needs no period; a short header is no error, a bad deferral record
  // means no deferral.
  new_run();
  kovalog().create();
  channel(2);
  control("1.0 0 1\n");
  write("wv001.inp", "2 2 0.0 0 0 0\n");
  quietly([] { WAVEBL(); });
  EXPECT_EQ(NWVINT, 1);
  EXPECT_NE(log_text().find("WAVEBL.INP: THE HEADER RECORD HOLDS 3 OF ITS 5 VALUES"),
            std::string::npos);
  new_run();
  kovalog().create();
  channel(2);
  control("1.0 0 1 0 0\nnone\n");
  quietly([] { WAVEBL(); });
  EXPECT_EQ(IWVDEFER, 0);
  EXPECT_EQ(NWVREC, 1);
  // The file after wv999.inp has no name.
  NWVREC = 999;
  EXPECT_EXIT(dying([] { WAVEBL(); }), ::testing::ExitedWithCode(1),
              literally("WAVEBL: WAVE FILE NUMBER 1000 IS DUE AT STEP N = 0"));
  // A deferred first file that no update will read.
  new_run();
  kovalog().create();
  channel(2);
  control("1.0 0 0 0 0\n1\n");
  quietly([] { WAVEBL(); });
  EXPECT_EQ(NWVREC, 0);
  EXPECT_NE(log_text().find("NWVINT = 0 ASKS FOR NO UPDATE: NO WAVE FILE IS READ IN THIS RUN"),
            std::string::npos);
}

TEST_F(WaveBoundaryLayer, OneAndFourThreadsAgreeBitForBit) {
  const int threads_before = omp_get_max_threads();
  std::vector<std::vector<f32>> runs;
  for (const int threads : {1, 4}) {
    new_run();
    kovalog().create();
    omp_set_num_threads(threads);
    channel(6);
    NDOMAIN = 3;
    DOMAINSIZE = 2;
    VEGCLASS(5) = 1;
    control("1.5 0 2 0 1\n");
    std::vector<Wave> w;
    for (i32 i = 2; i <= 7; ++i) w.push_back({i, 2, 0.1 * i, 15.0 * i, 3.0 + i, 10.0 + 7.0 * i});
    wave_file(1, w);
    for (Wave& x : w) x.height *= 1.3;
    wave_file(2, w);
    std::vector<f32> all;
    for (i32 call = 1; call <= 4; ++call) {
      N = call - 1;
      quietly([] { WAVEBL(); });
      for (i32 l = 2; l <= LA; ++l)
        for (const f32 v :
             {WVCELLC(l), WVCELLB(l), WVCELLD(l), WAVEQTY1(l), WAVEQTY2(l), WAVEPER(l), WVCELLA(l)})
          all.push_back(v);
    }
    runs.push_back(all);
  }
  omp_set_num_threads(threads_before);
  ASSERT_EQ(runs[0].size(), runs[1].size());
  EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(f32)), 0);
}

// The wind-wave channel run with prescribed waves instead: a new wave file every third call,
// its bed stress in the bottom-stress and turbulence steps, on 1 and 4 threads.
TEST(WaveBoundaryLayerExample, WaveFilesOnTheirCallsAndThreads) {
  const auto project = [] {
    auto p = std::make_unique<testing::ExampleProject>("wind-waves");
    EXPECT_TRUE(p->change("0     1     0  0    0    4 0", "0     1     0  0    0    1 0"));
    // Steps of 10 s; the loop runs steps N = 1 to 8.
    EXPECT_TRUE(p->change("      1    360      0", "      1      6      0"));
    EXPECT_TRUE(p->change("   1.   0.   3600. 0.", "   1.   0.   60. 0."));
    p->file("wavebl.inp", "* scale flag interval ramp diagnostics\n 1.0 0 3 0 1\n");
    for (int n = 1; n <= 3; ++n) {
      std::string s = "* I J H DIR T L\n";
      for (int i = 2; i <= 21; ++i)
        s += std::to_string(i) + " 2 " + std::to_string(0.2 * n + 0.01 * i) + " 0 4.0 24.0\n";
      p->file(wave_name(n), s);
    }
    return p;
  };
  const auto one = project(), four = project();
  const testing::ExampleRun a = one->run(1), b = four->run(4);
  testing::expect_ran(a);
  testing::expect_ran(b);
  const std::string& err = a.run.err;
  EXPECT_NE(err.find("WAVE: READING WAVEBL.INP\n"), std::string::npos);
  // The start-up call, then the calls of steps 1 to 8: files on calls 1, 4 and 7, at steps 0,
  // 3 and 6.
  const std::string log =
      slurp((std::filesystem::path(one->dir().path()) / "#output" / "KOVALOG.OUT").string());
  for (const char* name : {"wv001.inp", "wv002.inp", "wv003.inp"}) {
    EXPECT_EQ(count_in(err, " UPDATED WAVE FIELD N,FNWAVE = "), 3);
    EXPECT_EQ(count_in(err, name), 1) << name;
    EXPECT_EQ(count_in(log, name), 1) << name;
  }
  EXPECT_NE(err.find(fmt("(' UPDATED WAVE FIELD N,FNWAVE = ',I12,A12)", 0, "wv001.inp")),
            std::string::npos);
  EXPECT_NE(err.find(fmt("(' UPDATED WAVE FIELD N,FNWAVE = ',I12,A12)", 6, "wv003.inp")),
            std::string::npos);
  const std::filesystem::path out = std::filesystem::path(one->dir().path()) / "#output";
  EXPECT_EQ(count_in(slurp((out / "WVTAB.OUT").string()), "\n"), 1001);
  EXPECT_EQ(count_in(slurp((out / "WAVEBL.DIA").string()), "\n"), 20);
  testing::expect_same_fields(a, b);
}

}  // namespace
}  // namespace kova
