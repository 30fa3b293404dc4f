// The three-time-level loop: the passes of every step by the correction period (steps, flags,
// step lengths and weights), a run without steps, the seiche of a closed basin through the loop
// against the two-time-level loop, the same bits on one and four threads, the field updates of
// the loop on a small basin, and the example project run by the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hydro_test.hpp"
#include "loop_fixture.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;
using testing::LoopSetup;
using testing::occurrences;

// Stdin from /dev/null: no key can ever wait.
class NoKeys {
 public:
  NoKeys() : null_(::open("/dev/null", O_RDONLY)), saved_(::dup(0)) { ::dup2(null_, 0); }
  ~NoKeys() {
    ::dup2(saved_, 0);
    ::close(saved_);
    ::close(null_);
  }

 private:
  int null_, saved_;
};

class HdmtTest : public HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    keys_ = std::make_unique<NoKeys>();
  }
  void TearDown() override {
    keys_.reset();
    HydroTest::TearDown();
  }
  static void make(const BasinSetup& s, const LoopSetup& t, i32 nbal) {
    testing::make_loop_basin(s, t);
    TIMELOOPOPT = 0;
    NBALSTEPS = nbal;
    NBALCOUNT = 1;
    NTIMELEVEL = 3;
  }
  std::unique_ptr<NoKeys> keys_;
};

TEST_F(HdmtTest, CorrectionPassesComeAtTheMultiplesOfTheirPeriod) {
  struct Case {
    i32 steps, nbal;
  };
  for (const Case c : {Case{6, 3}, Case{4, 1}, Case{5, 0}, Case{5, -2}, Case{7, 7}}) {
    SCOPED_TRACE(std::to_string(c.steps) + " steps, NBALSTEPS " + std::to_string(c.nbal));
    BasinSetup s;
    LoopSetup t;
    t.nstepsperiod = c.steps;
    make(s, t, c.nbal);
    HDMT();
    EXPECT_EQ(N, c.steps + 1);
    int i = 0;
    // A cold start has one level: its first step is one two-level pass over DT with the
    // explicit terms of that level, also where a correction pass is due.
    ASSERT_LT(i, hdmt_pass_count());
    const HdmtPass first = hdmt_pass(i++);
    EXPECT_EQ(first.n, 1);
    EXPECT_EQ(first.ntimelevel, 2);
    EXPECT_EQ(first.dtstep, DT);
    EXPECT_EQ(first.calexpc1, 1.0f);
    EXPECT_EQ(first.calexpc2, 0.0f);
    for (i32 n = 2; n <= c.steps; ++n) {
      ASSERT_LT(i, hdmt_pass_count());
      const HdmtPass a = hdmt_pass(i++);
      EXPECT_EQ(a.n, n);
      EXPECT_EQ(a.ntimelevel, 3);
      EXPECT_EQ(a.dtstep, DTTWICE);
      EXPECT_EQ(a.calexpc1, 1.0f);
      EXPECT_EQ(a.calexpc2, 0.0f);
      if (c.nbal > 0 && n % c.nbal == 0) {
        ASSERT_LT(i, hdmt_pass_count());
        const HdmtPass b = hdmt_pass(i++);
        EXPECT_EQ(b.n, n);
        EXPECT_EQ(b.ntimelevel, 2);
        EXPECT_EQ(b.dtstep, DT);
        EXPECT_EQ(b.calexpc1, 0.5f);
        EXPECT_EQ(b.calexpc2, 0.5f);
      }
    }
    EXPECT_EQ(i, hdmt_pass_count());
    EXPECT_EQ(NTIMELEVEL, 3);
    EXPECT_EQ(DTSTEP, DTTWICE);
  }
}

// A cold start's first step books one step of a source, not two: a closed basin 10 m deep fed
// by a constant source of 60 m3/s gains the delivered 0.1 m over 20 steps to 1e-5 of it, also
// where step 1 is a correction step. The leapfrog first step had gained 5 % too much.
TEST_F(HdmtTest, ColdStartBasinGainsTheVolumeItsSourceDelivers) {
  for (const i32 nbal : {8, 1}) {
    SCOPED_TRACE("NBALSTEPS " + std::to_string(nbal));
    BasinSetup s;
    LoopSetup t;
    t.nstepsperiod = 20;
    t.refperiod = 200.0f;  // DT = 10 s
    make(s, t, nbal);
    NQSIJ = 1;
    QSIJL(1) = LIJ(2, 2);
    QSV4(1) = 0;
    QSIJFRAC(1) = 1.0f;
    QSIJAUX(1) = 1.0f;
    for (i32 k = 1; k <= KC; ++k) QSIJBAL(k, 1) = 60.0f * LAYERFRAC(k);
    f64 v0 = 0.0, area = 0.0;
    for (i32 l = 2; l <= LA; ++l) {
      v0 += static_cast<f64>(HP(l)) * CELLAREA(l);
      area += CELLAREA(l);
    }
    HDMT();
    f64 v1 = 0.0;
    for (i32 l = 2; l <= LA; ++l) v1 += static_cast<f64>(HP(l)) * CELLAREA(l);
    const f64 delivered = 60.0 * 20.0 * static_cast<f64>(DT) / area;
    EXPECT_NEAR((v1 - v0) / area, delivered, 1e-5 * delivered) << "rise of the surface [m]";
  }
}

TEST_F(HdmtTest, RunWithoutStepsWritesTheStepZeroLogLineAndEndsAtStepOne) {
  BasinSetup s;
  LoopSetup t;
  make(s, t, 4);
  NSTEPTOTAL = 0;
  HDMT();
  EXPECT_EQ(N, 1);
  EXPECT_EQ(hdmt_pass_count(), 0);
  const std::string log = read("#output/TIME.LOG");
  EXPECT_EQ(occurrences(log, "\n"), 1);
  EXPECT_EQ(log.find(" N =         0 "), 0u) << log;
}

// A closed basin 10 km long and 10 m deep in 40 cells of 250 m, without friction, started from
// a cosine tilt of 0.1 m, run for 1200 steps of 10 s; the west-end elevation of every step.
std::vector<f32> seiche(int loop, int threads = 1) {
  BasinSetup s;
  s.ni = 40;
  s.nj = 1;
  s.dx = s.dy = 250.0f;
  s.threads = threads;
  LoopSetup t;
  t.nstepsperiod = 1200;
  t.refperiod = 12000.0f;
  testing::make_loop_basin(s, t);
  TIMELOOPOPT = loop;
  NBALSTEPS = 8;
  NBALCOUNT = 1;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 x = (static_cast<f32>(IL(l)) - 0.5f) * 250.0f;
    HP(l) = H1P(l) = H2P(l) = 10.0f + 0.1f * std::cos(3.14159265f * x / 10000.0f);
    P(l) = P1(l) = (HP(l) + BELV(l)) * GRAV;
  }
  for (i32 l = 2; l <= LA; ++l) {
    HU(l) = H1U(l) = 0.5f * (HP(l) + HP(l - 1));
    VFLOWHD(l) = H1UAUX(l) = 1.0f / HU(l);
  }
  std::vector<f32> eta;
  const i32 west = LIJ(1, 1);
  if (loop == 0) {
    hdmt_startup();
    do eta.push_back(P(west) * GRAVINV);
    while (hdmt_step());
    hdmt_after_loop();
  } else {
    hdmt2t_startup();
    while (hdmt2t_step()) eta.push_back(P(west) * GRAVINV);
    hdmt2t_after_loop();
  }
  return eta;
}

f64 period_of(const std::vector<f32>& eta) {
  std::vector<f64> ups;
  for (std::size_t n = 1; n < eta.size(); ++n)
    if (eta[n - 1] < 0.0f && eta[n] >= 0.0f)
      ups.push_back((static_cast<f64>(n) - 1.0 + eta[n - 1] / (eta[n - 1] - eta[n])) * 10.0);
  if (ups.size() < 2) return 0.0;
  return (ups.back() - ups.front()) / static_cast<f64>(ups.size() - 1);
}

TEST_F(HdmtTest, SeicheThroughTheLoopHasThePeriodOfTheTwoLevelLoop) {
  const f64 period = 2.0 * 10000.0 / std::sqrt(9.81 * 10.0);
  const f64 three = period_of(seiche(0));
  const f64 two = period_of(seiche(1));
  EXPECT_NEAR(three, period, 0.02 * period);
  EXPECT_NEAR(three, two, 0.01 * two);
}

TEST_F(HdmtTest, SameBitsOnOneAndFourThreads) {
  const std::vector<f32> one = seiche(0, 1);
  const std::vector<f32> four = seiche(0, 4);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(f32)), 0);
}

// The level shift of the stresses and boundary turbulence: the third store is the sum of the
// two levels with MOMOPT = 2 and twice the old level otherwise.
TEST_F(HdmtTest, LevelShiftFillsTheThirdStoreByTheMomentumOption) {
  for (const i32 momopt : {2, 0, 1}) {
    BasinSetup s;
    s.ni = s.nj = 3;
    s.kc = 2;
    LoopSetup t;
    make(s, t, 0);
    MOMOPT = momopt;
    for (i32 l = 2; l <= LA; ++l) {
      HDMTACC3(l) = 1.0f + l;
      HDMTACC1(l) = 2.0f + l;
      for (const i32 k : {0, KC}) {
        TURBQ2(l, k) = 3.0f + k;
        TURBQ2P(l, k) = 5.0f + k;
      }
    }
    level_shift_stress_turbulence();
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_EQ(HDMTACC2(l), 1.0f + l);
      EXPECT_EQ(HDMTACC4(l), 2.0f + l);
      for (const i32 k : {0, KC}) {
        EXPECT_EQ(TURBQ2B(l, k), momopt == 2 ? 8.0f + 2 * k : 10.0f + 2 * k) << momopt;
        EXPECT_EQ(TURBQ2P(l, k), 3.0f + k);
      }
    }
  }
}

// Steady uniform flow through a 3 x 3 basin with equal depths at every level: the two-step
// transport depth equals the depth, every interface flow is zero.
TEST_F(HdmtTest, TwoStepTransportDepthOfSteadyUniformFlowIsTheDepth) {
  BasinSetup s;
  s.ni = s.nj = 3;
  s.kc = 2;
  LoopSetup t;
  make(s, t, 0);
  for (i32 l = 2; l <= LA; ++l) {
    HWQSTEP0(l) = HP(l);
    for (i32 k = 1; k <= KC; ++k) {
      QXLAY1(l, k) = QXTRAN(l, k) = 4.0f;
      QYLAY1(l, k) = QYTRAN(l, k) = -1.5f;
    }
  }
  two_step_transport_fields();
  for (i32 l = 2; l <= LA; ++l) {
    // The east column and north row see the zero flow of the dummy cell across their edge.
    if (IL(l) == 3 || JL(l) == 3) continue;
    EXPECT_FLOAT_EQ(HWQSTEP(l), HP(l)) << l;
    EXPECT_FLOAT_EQ(QXEXTAUX(l), 4.0f);
    EXPECT_NEAR(DEPTHAVGK(l, 1), 0.0f, 1e-7f);
  }
}

// The example project of the three-time-level loop, run by the program from its start-up to its
// end: the time log holds step 0 and the last step, and the run ends normally.
TEST(Seiche3tlExample, RunsAllItsStepsAndExitsNormally) {
  testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  testing::copy_example(dir, "seiche-3tl");
  const testing::RunResult r = testing::run_kova(dir, 120.0);
  ASSERT_FALSE(r.timed_out);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const std::string log = testing::read_file(dir / "#output/TIME.LOG");
  EXPECT_EQ(log.find(" N =         0 "), 0u) << log;
  EXPECT_NE(log.find(" N =       400 "), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(dir / "0run"));
}

// The outputs of the three-time-level loop are written, not skipped: the time series of one
// cell, the surface snapshots of card C72 and the restart file at the end of the run.
TEST(Seiche3tlExample, WritesItsTimeSeriesSnapshotsAndRestart) {
  testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  testing::copy_example(dir, "seiche-3tl");
  std::string inp = testing::read_file(dir / "KOVA.INP");
  const auto edit = [&inp](const std::string& from, const std::string& to) {
    const std::size_t p = inp.find(from);
    ASSERT_NE(p, std::string::npos) << from;
    inp.replace(p, from.size(), to);
  };
  edit("       0      0     0 0   0   0      0    0   0 0    0",
       "       0     -1     0 0   0   0      0    0   0 0    0");
  edit("      0     0      0      0       0     0    86400.",
       "      1     1      0   999999    10     1    86400.");
  edit("C85  V1  NWIN\n", "C85  V1  NWIN\n      1     1\n");
  edit("C86  V1  V2   TSTART  TEND\n", "C86  V1  V2   TSTART  TEND\n      1   1      0.   1000.\n");
  edit("C87  I   J  SET  ELEV  CONC  AVV  UVE  UVT  UV3  QQE  Q3D  NAME\n",
       "C87  I   J  SET  ELEV  CONC  AVV  UVE  UVT  UV3  QQE  Q3D  NAME\n"
       "      2   2   1     1     0    0    0    0    0    0    0  'WEST END'\n");
  testing::write_file(dir / "KOVA.INP", inp);
  const testing::RunResult r = testing::run_kova(dir, 120.0);
  ASSERT_FALSE(r.timed_out);
  EXPECT_TRUE(r.exited);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  std::string series;
  for (const auto& e : std::filesystem::directory_iterator(dir / "#output"))
    if (e.path().filename().string().rfind("SELTS", 0) == 0) series = testing::read_file(e.path());
  // 400 steps, a record every 10 steps.
  std::size_t lines = 0;
  for (char c : series) lines += c == '\n';
  EXPECT_GE(lines, 40u) << series;
  EXPECT_GT(std::filesystem::file_size(dir / "#output/SURFCON.OUT"), 0u);
  EXPECT_GT(std::filesystem::file_size(dir / "#output/RESTART.OUT"), 0u);
}

}  // namespace
}  // namespace kova
