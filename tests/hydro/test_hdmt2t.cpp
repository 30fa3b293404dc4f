// The two-time-level loop: the last step of a run by its cards (no periods, a step that 32 bits
// round up, a start years into the model time, a step multiple), the time log, the state of
// every step (ramps, clock, the wind-stress-off window, schedules, the snapshot cursor, timers),
// outputs due at steps the dynamic step jumps over, the keyboard pause, the debug files and
// their switch, schedule divisors of zero, one skip line per missing routine, a lake at rest,
// and the same bits with 1 and 4 threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hydro_test.hpp"
#include "loop_fixture.hpp"
#include "main/child_process.hpp"
#include "main/main.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;
using testing::LoopSetup;
using testing::occurrences;

// Stdin from a new pseudo-terminal for the life of the object; keys are typed into its master.
class TerminalStdin {
 public:
  TerminalStdin() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    saved_ = ::dup(0);
    ::dup2(slave_, 0);
  }
  ~TerminalStdin() {
    run_terminal_restore();
    ::dup2(saved_, 0);
    ::close(saved_);
    ::close(slave_);
    ::close(master_);
  }
  // Types the keys and waits until the first of them can be read.
  bool type(const std::string& keys) {
    KEY_PRESSED();  // puts the terminal into key mode, so the keys need no line end
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      if (KEY_PRESSED()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  int master_ = -1, slave_ = -1, saved_ = -1;
};

// Stdin from /dev/null for the life of the object: no key can ever wait.
class NoTerminalStdin {
 public:
  NoTerminalStdin() : null_(::open("/dev/null", O_RDONLY)), saved_(::dup(0)) { ::dup2(null_, 0); }
  ~NoTerminalStdin() {
    ::dup2(saved_, 0);
    ::close(saved_);
    ::close(null_);
  }

 private:
  int null_, saved_;
};

class Hdmt2tTest : public HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    no_keys_ = std::make_unique<NoTerminalStdin>();
  }
  void TearDown() override {
    no_keys_.reset();
    HydroTest::TearDown();
  }
  static void make(const LoopSetup& t, int ni = 3, int nj = 2) {
    BasinSetup s;
    s.ni = ni;
    s.nj = nj;
    testing::make_loop_basin(s, t);
  }
  static int timelog_lines() { return occurrences(read("#output/TIME.LOG"), "\n"); }
  std::unique_ptr<NoTerminalStdin> no_keys_;
};

TEST_F(Hdmt2tTest, RunEndsTwoStepsAfterItsLastPeriodWhateverTheRounding) {
  struct Case {
    const char* what;
    LoopSetup t;
    i32 last;
  };
  const Case cases[] = {
      {"no periods", {0, 4, 1, 40.0f, 1.0f, 0.0f}, 2},
      {"one period of four steps", {1, 4, 1, 40.0f, 1.0f, 0.0f}, 6},
      {"DT 1/3 s, which 32 bits round up", {3, 3, 1, 1.0f, 1.0f, 0.0f}, 11},
      {"a start ten years into the model time", {1, 3600, 1, 3600.0f, 1.0f, 3.1536e8f}, 3602},
      {"a start in days", {2, 24, 1, 86400.0f, 86400.0f, 36525.25f}, 50},
      {"two reference periods per step multiple", {1, 4, 2, 40.0f, 1.0f, 0.0f}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.t);
    remove_if_exists(out_path("TIME.LOG"));
    HDMT2T();
    EXPECT_EQ(N, c.last);
    const f64 start = static_cast<f64>(c.t.timeunitsec) * static_cast<f64>(c.t.starttime);
    EXPECT_EQ(TIME_SECONDS, start + static_cast<f64>(N) * static_cast<f64>(DT));
    EXPECT_EQ(TIMEDAY, TIME_SECONDS / 86400.0);
    // The start-up line, then one line every NSTEPSPERIOD steps.
    EXPECT_EQ(timelog_lines(), 1 + c.last / c.t.nstepsperiod);
  }
}

TEST_F(Hdmt2tTest, StateOfEveryStepFollowsTheRampsClockWindowAndSchedules) {
  LoopSetup t;
  t.nperiods = 2;
  t.nstepsperiod = 4;
  t.refperiod = 86400.0f;  // DT a quarter of a day
  make(t);
  NWINSTARTSTEP = 1;
  NWINENDSTEP = 3;
  NBALWIN = 2;
  STEPPAR5 = 9.81f;
  HDMTPAR348 = 0.3;
  HDMTPAR350 = 0.8;
  for (i32 l = 2; l <= LA; ++l) CELLANGLE(l) = 0.7f;
  TSOUTOPT = 1;
  TSOUTV3 = 1;
  TSOUTV4 = 100;
  TSOUTV5 = 2;
  HDMTV5 = 1;
  NSNAPSHOTS = 2;
  SNAPSHOT_TIMES(1) = 0.4;
  SNAPSHOT_TIMES(2) = 0.6;
  SNAPSHOT_TIMES(3) = 0.9;  // the stop entry, which the run passes
  IHPLOT(1) = 1;
  NHPLOT(1) = 2;
  NHPLOTNEXT(1) = 2;

  struct Row {
    f32 rampfac, gbuoy;
    bool window_open;
    f64 window_start;
    i32 hdmtv5, snapshot, next_plot;
  };
  const f32 g = 9.81f;
  const Row rows[] = {
      {0.0f, 1.0f / 2.0f * g, false, 0.3, 2, 1, 2},
      {1.0f / 3.0f, g, true, 0.3, 1, 2, 4},
      {2.0f / 3.0f, g, true, 0.3, 2, 3, 4},
      {1.0f, g, false, 365.3, 1, 3, 6},
      {1.0f, g, false, 365.3, 2, 3, 6},
      {1.0f, g, false, 365.3, 1, 3, 8},
  };
  hdmt2t_startup();
  EXPECT_EQ(N, 0);
  EXPECT_EQ(NTIMELEVEL, 2);
  EXPECT_EQ(TWOLEVEL_ARG, 1);
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Row& w = rows[r];
    SCOPED_TRACE("step " + std::to_string(r + 1));
    ASSERT_TRUE(hdmt2t_step());
    EXPECT_EQ(N, static_cast<i32>(r + 1));
    EXPECT_EQ(TIME_SECONDS, 21600.0 * N);
    EXPECT_EQ(RAMPFAC, w.rampfac);
    EXPECT_EQ(GBUOY, w.gbuoy);
    EXPECT_EQ(CELLANGLESAVE(1), w.window_open ? 1.0f : 0.0f);
    EXPECT_EQ(CELLANGLE(LA), w.window_open ? 0.0f : 0.7f);
    EXPECT_DOUBLE_EQ(HDMTPAR348, w.window_start);
    EXPECT_EQ(HDMTV5, w.hdmtv5);
    EXPECT_EQ(SNAPSHOT_INDEX, w.snapshot);
    EXPECT_EQ(NHPLOTNEXT(1), w.next_plot);
  }
  while (hdmt2t_step()) {
  }
  hdmt2t_after_loop();
  EXPECT_EQ(N, 10);
  EXPECT_EQ(SNAPSHOT_INDEX, 3);
  for (f64 timer : {THDMT, TPUVVELS, TEXPLICIT, TCVERTVD, TCALCUVW, TTURBQQQ, TPARTTRK, THORIZDIF,
                    static_cast<f64>(TTBSHEAR)})
    EXPECT_GE(timer, 0.0);
  const f64 parts = TPUVVELS + TEXPLICIT + TCVERTVD + TCALCUVW + TTURBQQQ + TPARTTRK + THORIZDIF +
                    static_cast<f64>(TTBSHEAR);
  EXPECT_GE(THDMT * (1.0 + 1e-6), parts);

  // A window shorter than a step opens and closes in one step.
  make(t);
  HDMTPAR348 = 0.3;
  HDMTPAR350 = 0.4;
  for (i32 l = 2; l <= LA; ++l) CELLANGLE(l) = 0.7f;
  hdmt2t_startup();
  ASSERT_TRUE(hdmt2t_step());
  EXPECT_EQ(HDMTPAR348, 0.3);
  ASSERT_TRUE(hdmt2t_step());
  EXPECT_EQ(CELLANGLESAVE(1), 0.0f);
  EXPECT_EQ(CELLANGLE(LA), 0.7f);
  EXPECT_DOUBLE_EQ(HDMTPAR348, 365.3);
  EXPECT_DOUBLE_EQ(HDMTPAR350, 365.4);
}

// The due steps of the harmonic samples and the three-dimensional output, after each step.
struct DueTrace {
  std::vector<i32> n, harm, out3d;
};

DueTrace run_with_due_outputs(bool dynamic) {
  LoopSetup t;
  t.nperiods = 1;
  t.nstepsperiod = 48;
  t.refperiod = 480.0f;
  BasinSetup s;
  s.ni = 3;
  s.nj = 2;
  testing::make_loop_basin(s, t);
  if (dynamic) {
    DYNSTEP_FLAG = 1;
    DTSAFETY = 1.0f;
  }
  HARMSW = 1;
  HDMTV4 = 5;  // every NSTEPSPERIOD / 24 = 2 steps from step 5
  O3DSW = 1;
  OUT3DV3 = 12;
  HDMTV2 = 2;  // every 4 steps from step 2
  DueTrace d;
  hdmt2t_startup();
  while (hdmt2t_step()) {
    d.n.push_back(N);
    d.harm.push_back(HDMTV4);
    d.out3d.push_back(HDMTV2);
  }
  return d;
}

TEST_F(Hdmt2tTest, OutputsDueAtAStepTheDynamicStepJumpsOverFireAndMoveOn) {
  const DueTrace fixed = run_with_due_outputs(false);
  ASSERT_EQ(fixed.n.size(), 50u);
  for (std::size_t s = 0; s < fixed.n.size(); ++s) {
    const i32 n = fixed.n[s];
    // With unit steps each fires exactly at its due step and moves on by its interval.
    EXPECT_EQ(fixed.harm[s], n < 5 ? 5 : 5 + 2 * ((n - 5) / 2 + 1)) << n;
    EXPECT_EQ(fixed.out3d[s], n < 2 ? 2 : 2 + 4 * ((n - 2) / 4 + 1)) << n;
  }
  const DueTrace dyn = run_with_due_outputs(true);
  bool jumped = false;
  for (std::size_t s = 0; s < dyn.n.size(); ++s) {
    const i32 n = dyn.n[s];
    const i32 before = s == 0 ? 0 : dyn.n[s - 1];
    jumped = jumped || n - before > 2;
    // However far a step goes, the next due step lies just ahead of it.
    if (n >= 5) {
      EXPECT_TRUE(dyn.harm[s] > n && dyn.harm[s] <= n + 2) << n;
    }
    if (n >= 2) {
      EXPECT_TRUE(dyn.out3d[s] > n && dyn.out3d[s] <= n + 4) << n;
    }
  }
  EXPECT_TRUE(jumped) << "the dynamic step took several base steps at once";
  EXPECT_GE(dyn.n.back(), 50);
}

TEST_F(Hdmt2tTest, SameKeyTwiceEndsTheRunAfterThatStepAnotherKeyGoesOn) {
  LoopSetup t;
  t.nperiods = 2;
  struct Case {
    const char* keys;
    i32 last;
  };
  for (const Case c : {Case{"xx", 1}, Case{"xy", 10}}) {
    SCOPED_TRACE(c.keys);
    no_keys_.reset();
    {
      TerminalStdin keys;
      make(t);
      IDEBUG = true;
      QVARRAYOPT = 1;
      remove_if_exists(out_path("CFLMAX.OUT"));
      ASSERT_TRUE(keys.type(c.keys));
      ::testing::internal::CaptureStdout();
      HDMT2T();
      const std::string out = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(N, c.last);
      EXPECT_EQ(occurrences(out,
                            "PROGRAM PAUSED BY USER\n  KOVA_MOX: TO EXIT PRESS THE SAME KEY: x\n  "
                            "KOVA_MOX: TO CONTINUE RUN PRESS ANY OTHER KEY\n"),
                1);
      // The part after the loop ran.
      EXPECT_TRUE(std::filesystem::exists("#output/CFLMAX.OUT"));
    }
    no_keys_ = std::make_unique<NoTerminalStdin>();
  }
  // Without a terminal nothing waits for a key.
  make(t);
  HDMT2T();
  EXPECT_EQ(N, 10);
}

TEST_F(Hdmt2tTest, DebugFilesAreWrittenOnlyWithTheDebugSwitch) {
  LoopSetup t;
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    for (const char* f : {"ZVOLBAL.OUT", "CFLMAX.OUT", "DRYLOSS.OUT"})
      remove_if_exists(out_path(f));
    make(t);
    IDEBUG = debug;
    QVARRAYOPT = 1;
    DRYLOSSOPT = -1;
    WETDRY = 1;
    TSOUTOPT = 1;  // a time-series record every second step marks the volume-log steps
    TSOUTV3 = 1;
    TSOUTV4 = 100;
    TSOUTV5 = 2;
    HDMTV5 = 1;
    HDMTFLAG2 = 0;
    HDMT2T();
    EXPECT_EQ(std::filesystem::exists("#output/CFLMAX.OUT"), debug);
    EXPECT_EQ(std::filesystem::exists("#output/DRYLOSS.OUT"), debug);
    EXPECT_EQ(std::filesystem::exists("#output/ZVOLBAL.OUT"), debug);
    if (debug) {
      EXPECT_EQ(occurrences(read("#output/ZVOLBAL.OUT"), "\n"), 3);  // steps 2, 4 and 6
      EXPECT_EQ(occurrences(read("#output/CFLMAX.OUT"), "\n"), 4 * (LA - 1));
      EXPECT_EQ(occurrences(read("#output/DRYLOSS.OUT"), "\n"), LA - 1);
    }
  }
}

TEST_F(Hdmt2tTest, ZeroScheduleDivisorOfAnOutputThatIsOnStopsNamingItsCard) {
  struct Case {
    const char* card;
    const char* name;
    void (*set)();
  };
  const Case cases[] = {
      {"C71", "NHPLOT\\(3\\) = 0", [] { IHPLOT(3) = 2; }},
      {"C74", "NVPLOT\\(1\\) = 0", [] { IVPLOTSW(1) = 3; }},
      {"C71A", "C71AV3 = 0", [] { BEDPLTSW = 1, QV_BED_FLAG = 0; }},
      {"C77", "C77V2 = 0", [] { C77V3 = 1; }},
      {"C80", "OUT3DV3 = 0", [] { O3DSW = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    make(LoopSetup{});
    c.set();
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(hdmt2t_startup()), ::testing::ExitedWithCode(1),
                std::string(c.name) + ": THE OUTPUTS PER REFERENCE PERIOD MUST BE AT LEAST 1");
    EXPECT_NE(log_text().find(std::string("ON CARD ") + c.card + " OF KOVA.INP"),
              std::string::npos);
  }
  // Nothing but the output folder in the project folder.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(e.path().filename(), "#output");
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  // The same divisors with their outputs off stop nothing.
  make(LoopSetup{});
  hdmt2t_startup();
  EXPECT_TRUE(hdmt2t_step());
}

TEST_F(Hdmt2tTest, LakeAtRestStaysAtRestThroughTheLoop) {
  BasinSetup s;
  s.ni = 9;
  s.nj = 6;
  s.eta = 0.5f;
  s.bed = [](int i, int j) { return -(1.0f + 2.0f * ((i + 2 * j) % 3)); };
  LoopSetup t;
  t.nperiods = 3;
  t.nstepsperiod = 20;
  t.refperiod = 200.0f;
  testing::make_loop_basin(s, t);
  HDMT2T();
  EXPECT_EQ(N, 62);
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_NEAR(P(l) * GRAVINV, 0.5f, 1e-5f) << l;
    EXPECT_NEAR(UVEL(l, 1), 0.0f, 1e-6f) << l;
    EXPECT_NEAR(VVEL(l, 1), 0.0f, 1e-6f) << l;
  }
}

TEST_F(Hdmt2tTest, ClosedBasinFedByAConstantSourceRisesByTheVolumeOverTheArea) {
  BasinSetup s;
  s.ni = 6;
  s.nj = 4;
  LoopSetup t;
  t.nperiods = 2;
  t.nstepsperiod = 50;
  t.refperiod = 500.0f;  // DT = 10 s
  testing::make_loop_basin(s, t);
  const f32 q = 5.0f;  // [m3/s]
  NQSIJ = 1;
  QSIJL(1) = LIJ(2, 3);
  QSV4(1) = 0;
  QSIJFRAC(1) = 1.0f;
  QSIJAUX(1) = 1.0f;
  QSIJBAL(1, 1) = q;
  std::vector<f64> h0(LCDIM + 1);
  f64 area = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    h0[l] = HP(l);
    area += CELLAREA(l);
  }
  HDMT2T();
  ASSERT_EQ(N, 102);
  f64 volume = 0.0;
  for (i32 l = 2; l <= LA; ++l) volume += (HP(l) - h0[l]) * CELLAREA(l);
  const f64 rise = q * static_cast<f64>(N) * DT / area;
  EXPECT_NEAR(volume / area, rise, 1e-3 * rise);
}

// A tilted basin sloshing for two periods; the whole loop state afterwards.
std::vector<f32> loop_state_on(int threads, bool dynamic) {
  BasinSetup s;
  s.ni = 24;
  s.nj = 9;
  s.threads = threads;
  s.bed = [](int i, int j) { return -(4.0f + 0.3f * static_cast<f32>((i * 7 + j * 3) % 5)); };
  LoopSetup t;
  t.nperiods = 2;
  t.nstepsperiod = 30;
  t.refperiod = 300.0f;
  testing::make_loop_basin(s, t);
  for (i32 l = 2; l <= LA; ++l) {
    P(l) += GRAV * 0.05f * std::cos(3.1415927f * static_cast<f32>(IL(l)) / 24.0f);
    P1(l) = P(l);
    HP(l) = P(l) * GRAVINV - BELV(l);
    H1P(l) = HP(l);
  }
  VVISCBKC = 1e-3f;
  for (i32 l = 1; l <= LC; ++l) BOTROUGHX(l) = BOTROUGHY(l) = 0.003f;
  if (dynamic) {
    DYNSTEP_FLAG = 1;
    DTSAFETY = 0.5f;
    C3V7 = 3;
  }
  HDMT2T();
  std::vector<f32> out = {static_cast<f32>(N), static_cast<f32>(TIME_SECONDS), DTDYN, GBUOY,
                          RAMPFAC};
  for (i32 l = 2; l <= LA; ++l)
    for (f32 v : {P(l), HP(l), H1P(l), UVEL(l, 1), VVEL(l, 1), UVEL1(l, 1), QXEXT(l), EXTCOEFA(l),
                  EXTCOEFB(l), UVELBOT(l), HDMTACC1(l), HDMTACC3(l), TURBQ2(l, 0), TURBQ2(l, 1),
                  QXTRAN(l, 1), QZTRAN(l, 1)})
      out.push_back(v);
  return out;
}

TEST_F(Hdmt2tTest, LoopStateIsTheSameOnOneAndFourThreads) {
  for (bool dynamic : {false, true}) {
    SCOPED_TRACE(dynamic);
    const std::vector<f32> one = loop_state_on(1, dynamic);
    const std::vector<f32> four = loop_state_on(4, dynamic);
    ASSERT_EQ(one.size(), four.size());
    EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(f32)), 0);
    EXPECT_GT(std::fabs(one[5 + 16 + 3]), 0.0f) << "the basin moves";  // UVEL of cell 3
  }
}

// The example project, a basin with a tidal open boundary from PSER.INP, a river from QSER.INP
// and a spillway with its rating table in QCTL.INP, run by the program from its start-up to
// its end; with the debug switch and the Courant maxima on, so that the part after the loop
// leaves its file.
TEST(OpenBasinExample, RunsToTheEndOfItsPeriodAndExitsNormally) {
  testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  testing::copy_example(dir, "open-basin");
  std::string kova = testing::read_file(dir / "KOVA.INP");
  const auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = kova.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    kova.replace(at, from.size(), to);
  };
  replace("       0      0     0 0   0   0      0    0   0 0    0",
          "       0      0     0 0   0   0      0   -1   0 0    0");
  replace("        0    0    0    0     0     0  0  0      0.5",
          "        0    0    0    0     1     0  0  0      0.5");
  {
    std::ofstream out(dir / "KOVA.INP", std::ios::binary);
    out << kova;
  }
  const testing::RunResult r = testing::run_kova(dir, 120.0);
  ASSERT_FALSE(r.timed_out);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const std::string log = testing::read_file(dir / "#output/TIME.LOG");
  // The start-up line, the line at the end of the period, and the run end after two more
  // steps.
  EXPECT_EQ(log.find(" N =         0 "), 0u) << log;
  EXPECT_NE(log.find(" N =      2880 "), std::string::npos) << log;
  EXPECT_NE(log.find(" N =      2882 "), std::string::npos) << log;
  EXPECT_EQ(occurrences(log, " N = "), 3) << log;
  EXPECT_TRUE(std::filesystem::exists(dir / "#output/CFLMAX.OUT"));
  EXPECT_FALSE(std::filesystem::exists(dir / "0run"));
}

}  // namespace
}  // namespace kova
