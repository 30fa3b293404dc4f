// A buoyant plume in a closed, layered basin run through the two-time-level and the
// three-time-level loop: the basin gains the discharge and nothing else, and 1 and 4 threads
// give the same bits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "hydro/hydro.hpp"
#include "hydro/hydro_test.hpp"
#include "hydro/loop_fixture.hpp"
#include "hydro/turb_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {
namespace {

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

struct PlumeRun {
  std::vector<f32> state;
  f64 rise = 0.0, expected = 0.0;  // volume gained over the area [m]
};

// A 6 x 4 basin 10 m deep of salinity 30 in three layers with the turbulence closure at its
// cold-start floors, a plume of 3 ports of 10 m3/s of fresh water each at the bed of cell (3, 2),
// computed every other step, 40 steps of 10 s; loop is card C1A value 4 (0 the three-time-level
// loop, with a correction pass every 8 steps). The discharge lifts the surface by 0.05 m, so
// that 1e-5 of it lies well above the rounding of 10 m depths in single precision.
PlumeRun plume_on(int threads, int loop) {
  BasinSetup s;
  s.ni = 6;
  s.nj = 4;
  s.kc = 3;
  s.threads = threads;
  LoopSetup t;
  t.nperiods = 1;
  t.nstepsperiod = 40;
  t.refperiod = 400.0f;  // DT = 10 s
  make_loop_basin(s, t);
  for (i32 k = 1; k <= KC; ++k) LAYERFRAC(k) = 1.0f / 3.0f;
  RESTARTINMODE = 0;
  LAYER_GEOMETRY();
  closure_constants();
  cold_turbulence();
  // The cold start's length scale as a share of the depth, as the start-up sets it.
  for (i32 k = 1; k < KC; ++k)
    for (i32 l = 1; l <= LC; ++l) QQLOWER(l, k) = QQPAR12;
  TIMELOOPOPT = loop;
  if (loop == 0) {
    NTIMELEVEL = 3;
    NBALSTEPS = 8;  // the usual correction period
  }
  for (i32 l = 1; l <= LC; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      SAL(l, k) = SAL1(l, k) = 30.0f;
      TEM(l, k) = TEM1(l, k) = 20.0f;
    }
  VVISCBKC = 1e-3f;
  DTINV = 1.0f / DT;
  NQJPIJ = 1;
  JP_I(1) = 1, JP_J(1) = 3, JETA3(1) = 2, JETA4(1) = 1, JETA5(1) = 3;
  JETPAR(1) = -9.8f, JETCARDC(1) = 90.0f;
  JETA11(1) = 1.0f, JETA12(1) = 2.0f, JETA13(1) = 1e-4f;
  JETB1(1) = 5000, JETB2(1) = 50, JPPARI4(1) = 1, JETB5(1) = 2, JETB7(1) = 12;
  JETCAUX(1) = 1;
  JETCARDB(1) = 10.0f;
  const f64 t0 = TIME_SECONDS;
  f64 v0 = 0.0, area = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    v0 += static_cast<f64>(HP(l)) * CELLAREA(l);
    area += CELLAREA(l);
  }
  {
    const NoKeys keys;
    ::testing::internal::CaptureStdout();
    if (loop == 0)
      HDMT();
    else
      HDMT2T();
    ::testing::internal::GetCapturedStdout();
  }
  PlumeRun r;
  f64 v1 = 0.0;
  for (i32 l = 2; l <= LA; ++l) v1 += static_cast<f64>(HP(l)) * CELLAREA(l);
  r.rise = (v1 - v0) / area;
  r.expected = 3.0 * 10.0 * (TIME_SECONDS - t0) / area;
  for (i32 l = 2; l <= LA; ++l) {
    r.state.push_back(P(l));
    for (i32 k = 1; k <= KC; ++k)
      r.state.insert(r.state.end(), {UVEL(l, k), VVEL(l, k), QSUMLK(l, k)});
  }
  for (i32 k = 1; k <= KC; ++k) r.state.push_back(JP_LAYER_FLOW(k, 1));
  r.state.push_back(static_cast<f32>(JETL(1)));
  return r;
}

class JetLoop : public HydroTest, public ::testing::WithParamInterface<int> {};

TEST_P(JetLoop, PlumeBasinGainsOnlyTheDischargeAndIsTheSameOnOneAndFourThreads) {
  const PlumeRun one = plume_on(1, GetParam());
  const PlumeRun four = plume_on(4, GetParam());
  // The basin gains the delivered volume to 1e-5 of it. With a leapfrog first step from the
  // cold start it gained 2.5 % too much, the discharge of one step more.
  EXPECT_NEAR(one.rise, one.expected, 1e-5 * one.expected)
      << "volume gained over the area [m], against the delivered";
  EXPECT_GT(NJPCALL, 2);
  ASSERT_EQ(one.state.size(), four.state.size());
  EXPECT_EQ(std::memcmp(one.state.data(), four.state.data(), one.state.size() * sizeof(f32)), 0);
  f32 released = 0.0f;
  for (i32 k = 1; k <= KC; ++k) released += JP_LAYER_FLOW(k, 1);
  EXPECT_GT(released, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(BothLoops, JetLoop, ::testing::Values(0, 1),
                         [](const auto& i) { return i.param == 0 ? "ThreeLevel" : "TwoLevel"; });

}  // namespace
}  // namespace kova::testing
