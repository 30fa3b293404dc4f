// The three-time-level external step: known answers (a lake at rest, the seiche period of a
// closed basin against the two-time-level step, volume to round-off, the solved potential
// against the new depth), the solver types, the friction factor of a reversed near-bed flow,
// zero and NaN depths, the continuity check without a qualifying cell, the per-step dumps,
// and the stops on a diagonal that cannot be solved and on a zero storage fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;
using testing::make_basin;

class Calpuv9Test : public HydroTest {};

// Runs the step as the three-time-level loop does for one layer: leapfrog passes, a correction
// pass every nbal steps, the single-layer velocities after each pass.
void step3(int nbal) {
  N = N + 1;
  TIME_SECONDS = static_cast<f64>(N) * static_cast<f64>(DT);
  CALPUV9(3);
  testing::single_layer_velocities();
  if (nbal > 0 && N % nbal == 0) {
    CALPUV9(2);
    testing::single_layer_velocities();
  }
}

f64 volume() {
  f64 v = 0.0;
  for (i32 l = 2; l <= LA; ++l) v += static_cast<f64>(HP(l)) * static_cast<f64>(CELLAREA(l));
  return v;
}

// A closed basin 10 km long, 10 m deep in 40 cells with a cosine tilt of 0.1 m.
void seiche_basin(float dt) {
  BasinSetup s;
  s.ni = 40;
  s.nj = 1;
  s.dx = 250.0f;
  s.dy = 250.0f;
  s.dt = dt;
  make_basin(s);
  for (i32 l = 2; l <= LA; ++l) {
    const f32 x = (static_cast<f32>(IL(l)) - 0.5f) * s.dx;
    HP(l) = 10.0f + 0.1f * std::cos(3.14159265f * x / 10000.0f);
  }
  for (i32 l = 2; l <= LA; ++l) {
    P(l) = P1(l) = (HP(l) + BELV(l)) * GRAV;
    H1P(l) = H2P(l) = HP(l);
  }
  for (i32 l = 2; l <= LA; ++l) {
    HU(l) = H1U(l) = 0.5f * (HP(l) + HP(l - 1));
    VFLOWHD(l) = H1UAUX(l) = 1.0f / HU(l);
  }
}

// Period of the west-end elevation from its upward zero crossings over six periods.
f64 seiche_period(bool three_level, f64* drift = nullptr) {
  seiche_basin(10.0f);
  const f64 v0 = volume();
  const i32 west = LIJ(1, 1);
  std::vector<f64> ups;
  f32 last = P(west) * GRAVINV;
  for (int n = 1; n <= 1212; ++n) {
    if (three_level)
      step3(8);
    else
      testing::step_external();
    const f32 now = P(west) * GRAVINV;
    if (last < 0.0f && now >= 0.0f) ups.push_back((n - 1 + last / (last - now)) * 10.0);
    last = now;
  }
  if (drift) *drift = std::fabs(volume() - v0) / v0;
  if (ups.size() < 2) return 0.0;
  return (ups.back() - ups.front()) / static_cast<f64>(ups.size() - 1);
}

TEST_F(Calpuv9Test, SeicheHasItsPeriodLikeTheTwoLevelStepAndKeepsItsVolume) {
  const f64 period = 2.0 * 10000.0 / std::sqrt(9.81 * 10.0);  // 2019 s
  f64 drift = 1.0;
  const f64 three = seiche_period(true, &drift);
  const f64 two = seiche_period(false);
  EXPECT_NEAR(three, period, 0.02 * period);
  EXPECT_NEAR(three, two, 0.01 * two);
  EXPECT_LT(drift, 1e-6);
}

TEST_F(Calpuv9Test, LakeAtRestStaysAtRest) {
  BasinSetup s;
  s.ni = 9;
  s.nj = 6;
  s.eta = 0.5f;
  s.bed = [](int i, int j) { return -(1.0f + 3.0f * ((i / 3 + j) % 3)); };
  make_basin(s);
  for (int n = 0; n < 100; ++n) step3(4);
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_NEAR(P(l) * GRAVINV, 0.5f, 1e-5f) << l;
    EXPECT_NEAR(QXEXT(l), 0.0f, 1e-3f) << l;
    EXPECT_NEAR(QYEXT(l), 0.0f, 1e-3f) << l;
  }
}

// The stages of one step run by hand up to the new depths: the potential that the solver
// returns is GRAV times the surface of the new depth, for both passes and every solver type.
TEST_F(Calpuv9Test, SolvedPotentialIsTheSurfaceOfTheNewDepthForEverySolverType) {
  for (const i32 type : {0, 9, 99, 9999}) {
    for (const i32 level : {3, 2}) {
      seiche_basin(10.0f);
      SOLVERTYPE = type;
      RSQ_TOL = 1e-16f;
      f32 half = 0.0f;
      N = 1;
      puv9_step_length(level, half);
      puv9_explicit_flows(level, half);
      puv9_source_limits();
      puv9_old_level_rhs();
      if (level == 3) puv9_level_shift();
      puv9_rhs();
      puv9_coefficients(half);
      puv9_diagonal("CALPUV9", true);
      CONGRAD();
      puv9_unscale();
      puv9_face_flows(half);
      puv9_depths(level);
      for (i32 l = 2; l <= LA; ++l)
        EXPECT_NEAR(P(l) * GRAVINV, HP(l) + BELV(l), 2e-5f)
            << "type " << type << " level " << level << " cell " << l;
    }
  }
}

// A bottom layer flowing against the depth-mean flow gives a negative near-bed ratio; the
// friction factor stays in (0, 1] (it is 1: no drag acts on a reversed ratio).
TEST_F(Calpuv9Test, ReversedNearBedFlowGivesAFrictionFactorInZeroToOne) {
  BasinSetup s;
  s.ni = 4;
  s.nj = 2;
  s.kc = 2;
  make_basin(s);
  PUVPAR4 = 1.0f;
  const i32 l = LIJ(3, 1);
  for (i32 c = 2; c <= LA; ++c) BOTROUGHY(c) = BOTROUGHX(c) = 0.1f;
  UEXT(l) = 1.0f;
  UVEL(l, 1) = -5.0f;
  VEXT(l) = 1.0f;
  VVEL(l, 1) = 5.0f;
  f32 half = 0.0f;
  puv9_step_length(3, half);
  puv9_explicit_flows(3, half);
  EXPECT_FLOAT_EQ(OBCELEVB(l), 1.0f);
  EXPECT_GT(OBCELEVA(l), 0.0f);
  EXPECT_LT(OBCELEVA(l), 1.0f);
}

TEST_F(Calpuv9Test, ZeroDepthHasFiniteReciprocalsAndNegativeOrNaNDepthsAreReported) {
  BasinSetup s;
  s.ni = 3;
  s.nj = 2;
  s.bed = [](int, int) { return -1.0f; };
  make_basin(s);
  const i32 l = LIJ(2, 1);
  P(l) = GRAV * BELV(l);  // the solved surface at the bed: zero depth
  HP(l) = 0.0f;
  puv9_derived_depths();
  EXPECT_FLOAT_EQ(HPAUX(l), 1.0f / 1e-6f);
  EXPECT_TRUE(std::isfinite(VFLOWHD(l)));

  HP(l) = std::nanf("");
  NEGDEPOPT = 1;
  ::testing::internal::CaptureStdout();
  puv9_negative_depths(3, true);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("  NEG DEPTH AT I,J =   2   1  HP,H1P,H2P ="), 0u) << out;
  EXPECT_EQ(testing::occurrences(out, "\n"), 5);

  NEGDEPOPT = 2;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(puv9_negative_depths(3, true)), ::testing::ExitedWithCode(1),
              "NEGATIVE DEPTH");
  const std::string cfl = read("#output/CFLMAX.OUT");
  EXPECT_EQ(cfl.find('\n'), 10u + 7u);  // I, J and one E7.2 value
  // The value keeps a blank after J: ".00E+00" would run into it.
  EXPECT_EQ(cfl.substr(10, 7), " 0.00E0");
  const std::string eqterm = read("#output/EQTERM.OUT");
  EXPECT_EQ(eqterm.find('\n', 11) - 11, 88u);
}

TEST_F(Calpuv9Test, ContinuityCheckWithoutAQualifyingCellNamesCellZero) {
  BasinSetup s;
  s.ni = 3;
  s.nj = 2;
  make_basin(s);
  PUVOPT = 1;
  for (i32 l = 2; l <= LA; ++l) CELLSWITCH(l) = 0.0f;
  ::testing::internal::CaptureStdout();
  puv9_continuity_check(3);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "  DIVEXMX=      0.00000              0         0\n"
            "  DIVEXMN=1000000.00000              0         0\n");
}

TEST_F(Calpuv9Test, PerStepDumpsHoldTheLastStepAndCopiesOfStepsOneAndTwo) {
  for (const i32 opt : {1, 2}) {
    seiche_basin(10.0f);
    IDEBUG = true;
    PUV9OPT = opt;
    for (const char* f : {"FP.OUT", "FP1.OUT", "FP2.OUT", "EQCOEF.OUT", "EQTERM.OUT"})
      std::filesystem::remove(std::string("#output/") + f);
    N = 0;
    for (int n = 0; n < 4; ++n) step3(0);
    const int records = LA;  // a header and LA - 1 cells
    const std::string fp = read("#output/FP.OUT");
    EXPECT_EQ(testing::occurrences(fp, "\n"), opt == 1 ? records : 4 * records) << opt;
    EXPECT_EQ(fp.find('\n', 11) - 11, 114u);
    EXPECT_EQ(read("#output/FP1.OUT").substr(0, 11), "    1    3\n");
    EXPECT_EQ(read("#output/FP2.OUT").substr(0, 11), "    2    3\n");
    const std::string eqcoef = read("#output/EQCOEF.OUT");
    EXPECT_EQ(eqcoef.find('\n', 11) - 11, 101u);
    if (opt == 1) {
      EXPECT_EQ(eqcoef.substr(0, 11), "    4    3\n");
    }
    EXPECT_EQ(read("#output/EQTERM.OUT").find('\n', 11) - 11, 88u);
  }
}

TEST_F(Calpuv9Test, DiagonalThatCannotBeSolvedAndZeroStorageFractionStop) {
  BasinSetup s;
  s.ni = 4;
  s.nj = 2;
  make_basin(s);
  const i32 l = LIJ(3, 2);
  CELLSWITCH(l) = 0.0f;
  PSURFBC(l) = -1.0f;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALPUV9(3)), ::testing::ExitedWithCode(1),
              "DIAGONAL OF THE ELEVATION SYSTEM AT CELL I,J = 3 2");
  make_basin(s);
  GWEXCHOPT = 1;
  PUVPAR6 = 0.0f;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALPUV9(3)), ::testing::ExitedWithCode(1),
              "GWATER.INP VALUE 2: THE STORAGE FRACTION PUVPAR6");
}

// Same bits on one and four threads: only the solver forks.
TEST_F(Calpuv9Test, SameResultOnOneAndFourThreads) {
  auto run = [](int threads) {
    seiche_basin(10.0f);
    testing::set_threads(threads);
    for (int n = 0; n < 50; ++n) step3(8);
    std::vector<f32> out;
    for (i32 l = 2; l <= LA; ++l) out.push_back(P(l)), out.push_back(QXEXT(l));
    return out;
  };
  const std::vector<f32> one = run(1), four = run(4);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(f32)), 0);
}

}  // namespace
}  // namespace kova
