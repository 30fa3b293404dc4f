// The explicit momentum terms of the three-time-level scheme: the inertial oscillation of a
// wide basin in both hemispheres through the loop, exact zeros for a fluid at rest and for zero
// flow, the baroclinic form of two layers under the four-layer switch, and the stop on a zero
// momentum divisor of a withdrawal/return pair.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "hydro_test.hpp"
#include "loop_fixture.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;
using testing::LoopSetup;

class CalexpTest : public HydroTest {};

struct Inertial {
  f64 period = 0.0;      // from the zero crossings of U at the centre [s]
  f32 turn = 0.0f;       // sign of V a quarter period after the start (U > 0 at the start)
  f32 amplitude = 0.0f;  // largest speed at the centre over the last period / the start speed
};

// A basin 400 km wide and 0.25 m deep (a long wave travels 200 km in two inertial periods)
// in cells of 10 km, at rest but for a uniform east velocity of 1 cm/s, rotating at f; two
// inertial periods in steps of 300 s with a correction every 8 steps.
Inertial inertial(f32 f) {
  BasinSetup s;
  s.ni = s.nj = 40;
  s.dx = s.dy = 10000.0f;
  s.dt = 300.0f;
  s.bed = [](int, int) { return -0.25f; };
  LoopSetup t;
  const f64 period = 2.0 * 3.14159265358979 / std::fabs(f);
  t.nstepsperiod = static_cast<int>(2.0 * period / 300.0);
  t.refperiod = static_cast<f32>(t.nstepsperiod) * 300.0f;
  testing::make_loop_basin(s, t);
  TIMELOOPOPT = 0;
  NBALSTEPS = 8;
  NBALCOUNT = 1;
  MOMSRCLOG = true;
  RAMPFAC = 1.0f;
  for (i32 l = 1; l <= LC; ++l) {
    EXPTERMG(l) = f;
    OBCFACA(l) = OBCFACB(l) = OBCFACC(l) = OBCFACD(l) = 1.0f;
  }
  for (i32 l = 2; l <= LA; ++l) {
    const f32 u = FACEU(l) > 0.5f ? 0.01f : 0.0f;
    UVEL(l, 1) = UVEL1(l, 1) = u;
    QXLAY(l, 1) = QXLAY1(l, 1) = QXEXT(l) = QXEXT1(l) = u * HU(l) * DYCELL(l);
    UEXT(l) = u * HU(l);
  }
  const i32 c = LIJ(20, 20);
  std::vector<f32> u, v;
  hdmt_startup();
  do {
    u.push_back(UVEL(c, 1));
    v.push_back(VVEL(c, 1));
  } while (hdmt_step());
  hdmt_after_loop();

  Inertial r;
  std::vector<f64> downs;
  for (std::size_t n = 1; n < u.size(); ++n)
    if (u[n - 1] > 0.0f && u[n] <= 0.0f)
      downs.push_back((static_cast<f64>(n) - 1.0 + u[n - 1] / (u[n - 1] - u[n])) * 300.0);
  if (downs.size() >= 2) r.period = downs.back() - downs.front();
  r.turn = v[static_cast<std::size_t>(period / 4.0 / 300.0)] > 0.0f ? 1.0f : -1.0f;
  for (std::size_t n = u.size() / 2; n < u.size(); ++n)
    r.amplitude = std::max(r.amplitude, std::sqrt(u[n] * u[n] + v[n] * v[n]) / 0.01f);
  return r;
}

TEST_F(CalexpTest, InertialOscillationTurnsWithTheRotationOfEachHemisphere) {
  const int null = ::open("/dev/null", O_RDONLY), saved = ::dup(0);
  ::dup2(null, 0);  // no key waits at the loop's keyboard check
  for (const f32 f : {1e-4f, -1e-4f}) {
    SCOPED_TRACE(f);
    const Inertial r = inertial(f);
    const f64 period = 2.0 * 3.14159265358979 / 1e-4;
    EXPECT_NEAR(r.period, period, 0.02 * period);
    // Clockwise (east turns south) in the north, anticlockwise in the south.
    EXPECT_EQ(r.turn, f > 0.0f ? -1.0f : 1.0f);
    EXPECT_NEAR(r.amplitude, 1.0f, 0.05f);
  }
  ::dup2(saved, 0);
  ::close(saved);
  ::close(null);
}

TEST_F(CalexpTest, StillFluidAndZeroFlowGiveExactZeros) {
  BasinSetup s;
  s.ni = 5;
  s.nj = 4;
  s.kc = 3;
  s.bed = [](int i, int j) { return -(2.0f + 0.5f * static_cast<f32>((i + j) % 3)); };
  testing::make_basin(s);
  testing::set_layers({0.3f, 0.3f, 0.4f});
  KS = 2;
  MOMSRCLOG = true;
  BUOYSCALE = 1.0f;
  GBUOY = 9.81f;
  CALEXPC1 = 1.0f;
  CALEXPC2 = 0.0f;
  RAMPFAC = 1.0f;
  for (i32 l = 1; l <= LC; ++l) {
    EXPTERMG(l) = 1e-4f;
    OBCFACA(l) = OBCFACB(l) = OBCFACC(l) = OBCFACD(l) = 1.0f;
    for (i32 k = 1; k <= KC; ++k) BUOY(l, k) = 0.01f;  // uniform: no baroclinic force
  }
  for (const i32 momopt : {0, 1, 2}) {
    for (const i32 level : {3, 2}) {
      MOMOPT = momopt;
      CALEXP(level);
      for (i32 l = 2; l <= LA; ++l) {
        EXPECT_EQ(EXPTERMD(l), 0.0f);
        EXPECT_EQ(EXPTERMC(l), 0.0f);
        EXPECT_EQ(EXPTERMF(l), 0.0f);
        EXPECT_EQ(EXPTERME(l), 0.0f);
        for (i32 k = 1; k <= KS; ++k) {
          EXPECT_EQ(BAROCX(l, k), 0.0f) << l << " " << k;
          EXPECT_EQ(WTEMP(l, k), 0.0f);
          EXPECT_EQ(DZAUXLK(l, k), 0.0f);
        }
      }
    }
  }
  EXPECT_EQ(DTSTEP, DT);
  CALEXP(3);
  EXPECT_EQ(DTSTEP, DTTWICE);
}

// With two layers the four-layer form has no layers to span: the interface form is used, and
// no layer above the top one is read.
TEST_F(CalexpTest, TwoLayerBaroclinicTermIsTheInterfaceFormUnderEitherSwitch) {
  BasinSetup s;
  s.ni = 4;
  s.nj = 3;
  s.kc = 2;
  testing::make_basin(s);
  testing::set_layers({0.5f, 0.5f});
  KS = 1;
  BUOYSCALE = 1.0f;
  GBUOY = 9.81f;
  CALEXPC1 = 1.0f;
  CALEXPC2 = 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    BUOY(l, 1) = 0.001f * static_cast<f32>(IL(l));
    BUOY(l, 2) = 0.0005f * static_cast<f32>(IL(l) + JL(l));
    BUOY(l, 3) = 1e9f;  // the slot above the top layer must not enter
  }
  std::vector<f32> form0;
  MOMOPT12 = 0;
  CALEXP(3);
  for (i32 l = 2; l <= LA; ++l) form0.push_back(BAROCX(l, 1)), form0.push_back(BAROCY(l, 1));
  MOMOPT12 = 1;
  CALEXP(3);
  std::size_t i = 0;
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(BAROCX(l, 1), form0[i++]);
    EXPECT_EQ(BAROCY(l, 1), form0[i++]);
  }
  EXPECT_GT(std::fabs(form0[2]), 0.0f);
}

TEST_F(CalexpTest, ZeroMomentumDivisorOfAPairStopsNamingTheCard) {
  BasinSetup s;
  s.ni = 4;
  s.nj = 3;
  NWRCELLDIM = 1;  // room for one withdrawal/return pair
  NWRSERDIM = 1;
  testing::make_basin(s);
  NWRCELL = 1;
  WR_IU(1) = 2;
  WRIUP(1) = 2;
  WRJUP(1) = 1;
  WR_ID(1) = 3;
  WRIDN(1) = 2;
  WRJDN(1) = 1;
  WRINT8(1) = 1;
  WRREAL10(1) = 0.0f;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALEXP(3)), ::testing::ExitedWithCode(1),
              "CARD C33 VALUE 11: WRREAL10 = 0");
}

}  // namespace
}  // namespace kova
