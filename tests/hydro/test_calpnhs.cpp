// CALPNHS: the vertical velocity in fixed coordinates under a uniform surface rise, a basin at
// rest without pressure, the jets of withdrawal/return pairs with their angle factor, a
// pressure that does not depend on the cell size, and the diagnostic file PNHYDS.DIA.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hydro_test.hpp"
#include "state/run_work.hpp"
#include "turb_fixture.hpp"

namespace kova {
namespace {

using testing::LayeredSetup;

// A closed basin of ni x nj cells of size dx, 6 m deep, water at rest, with nwr
// withdrawal/return pairs.
void make_basin_at_rest(int kc, int ni, int nj, float dx = 100.0f, int nwr = 0) {
  LayeredSetup s;
  s.basin.ni = ni;
  s.basin.nj = nj;
  s.basin.kc = kc;
  s.basin.dx = s.basin.dy = dx;
  s.basin.bed = [](int, int) { return -6.0f; };
  s.nwr = nwr;
  testing::make_layered(s);
  NONHYDOPT = 1;
  N = 1;
  for (i32 l = 1; l <= LC; ++l) {
    H1P(l) = HP(l);
    P1(l) = P(l);
  }
}

std::vector<f32> pressures() { return {EXPLKC.begin(), EXPLKC.end()}; }

TEST(Calpnhs, BasinAtRestHasNoPressure) {
  for (int kc : {2, 5}) {
    make_basin_at_rest(kc, 4, 3);
    for (N = 1; N <= 3; ++N) CALPNHS();
    for (i32 l = 1; l <= LC; ++l) {
      for (i32 k = 1; k <= KC; ++k) EXPECT_EQ(EXPLKC(l, k), 0.0f);
      for (i32 k = 0; k <= KC; ++k) EXPECT_EQ(WPHYS(l, k), 0.0f);
    }
  }
}

TEST(Calpnhs, UniformSurfaceRiseGivesTheVerticalVelocityOfTheInterfaces) {
  for (int kc : {2, 4}) {
    SCOPED_TRACE(kc);
    make_basin_at_rest(kc, 3, 2);
    const f32 dp = GRAV * 0.01f;
    for (i32 l = 2; l <= LA; ++l) {
      P(l) = P1(l) + dp;
      for (i32 k = 1; k < KC; ++k) WVEL(l, k) = 1e-4f * static_cast<f32>(k);
    }
    CALPNHS();
    EXPECT_EQ(DTSTEP, DT);
    const f32 wtop = dp * GRAVINV / DT;
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_FLOAT_EQ(WPHYS(l, KC), wtop);
      EXPECT_EQ(WPHYS(l, 0), 0.0f);
      // Two layers included: the interior interface is formed as with more layers. Each
      // interface rises with the share of the surface rise that its own height carries.
      for (i32 k = 1; k < KC; ++k)
        EXPECT_FLOAT_EQ(WPHYS(l, k), ZINTF(k) * wtop + WVEL(l, k)) << "interface " << k;
    }
  }
}

// One pair whose return side is a jet into layer k of the cell at (2,1) (option 1), angle in
// degrees; withdrawal side off. The basin is at rest, so the jet is the only term.
void return_jet(f32 angle, i32 k) {
  make_basin_at_rest(3, 3, 1, 100.0f, 1);
  WR_IU(1) = 1, WRIUP(1) = 1, WRJUP(1) = 1;
  WR_ID(1) = 2, WRIDN(1) = 1, WRJDN(1) = k;
  WRCARD(1) = 0.5f;
  WRSERID(1) = 1;
  WRFLOW(1) = 1.5f;
  WRINT8(1) = 0;
  WRINT9(1) = 1;
  WRREAL11(1) = 2.0f;
  WRREAL12(1) = angle;
  CALPNHS();
}

TEST(Calpnhs, ReturnJetAngleFactor) {
  const struct {
    f32 angle, factor;
  } cases[] = {{90.0f, 1.0f},
               {89.5f, 1.0f},
               {89.0f, std::sin(89.0f * 0.017453f)},
               {88.9f, std::sin(88.9f * 0.017453f)},
               {30.0f, std::sin(30.0f * 0.017453f)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    return_jet(c.angle, 2);
    const i32 l = LIJ(2, 1);
    const f32 mr = c.factor * (0.5f + 1.5f) * (0.5f + 1.5f) / (HP(l) * LAYERFRAC(2) * 2.0f);
    // Relaxed with the zero pressure of the previous call: half of the jet's pressure, per unit
    // plan area, below the jet's layer and in it; nothing above it or in the other cells.
    const f32 p = -0.5f * mr / CELLAREA(l);
    EXPECT_FLOAT_EQ(EXPLKC(l, 1), p);
    EXPECT_FLOAT_EQ(EXPLKC(l, 2), p);
    EXPECT_EQ(EXPLKC(l, 3), 0.0f);
    EXPECT_EQ(EXPLKC(LIJ(1, 1), 1), 0.0f);
  }
}

TEST(Calpnhs, JetInTheTopLayerChangesNothing) {
  return_jet(90.0f, 3);
  for (f32 v : pressures()) EXPECT_EQ(v, 0.0f);
}

TEST(Calpnhs, WithdrawalOfAReversedPairLandsInTheReturnCell) {
  make_basin_at_rest(3, 3, 1, 100.0f, 1);
  WR_IU(1) = 1, WRIUP(1) = 1, WRJUP(1) = 1;
  WR_ID(1) = 3, WRIDN(1) = 1, WRJDN(1) = 2;
  WRSERID(1) = 1;
  WRFLOW(1) = -2.0f;
  WRINT8(1) = 1;
  WRREAL10(1) = 4.0f;
  CALPNHS();
  const i32 ret = LIJ(3, 1);
  const f32 mw = 2.0f * 2.0f / (HP(ret) * LAYERFRAC(2) * 4.0f);
  EXPECT_FLOAT_EQ(EXPLKC(ret, 1), 0.5f * mw / CELLAREA(ret));
  EXPECT_EQ(EXPLKC(LIJ(1, 1), 1), 0.0f);
}

// A horizontally uniform column, 6 m deep, in the middle of a 3 x 3 basin of cells of size dx,
// after the given number of calls from rest: the pressure at the middle cell.
std::vector<f32> uniform_column_pressure(float dx, i32 calls) {
  make_basin_at_rest(4, 3, 3, dx);
  for (i32 l = 2; l <= LA; ++l) {
    P(l) = P1(l) + GRAV * 0.02f;
    H1P(l) = HP(l) - 0.02f;
    for (i32 k = 1; k < KC; ++k) WVEL(l, k) = 2e-4f * static_cast<f32>(k * (KC - k));
  }
  for (N = 1; N <= calls; ++N) CALPNHS();
  std::vector<f32> p;
  for (i32 k = 1; k <= KC; ++k) p.push_back(EXPLKC(LIJ(2, 2), k));
  return p;
}

TEST(Calpnhs, PressureOfAUniformColumnDoesNotDependOnTheCellSize) {
  const std::vector<f32> small = uniform_column_pressure(10.0f, 2);
  const std::vector<f32> large = uniform_column_pressure(1000.0f, 2);
  for (i32 k = 0; k < 4; ++k) {
    EXPECT_NE(small[k], 0.0f);
    EXPECT_NEAR(large[k], small[k], 1e-5f * std::fabs(small[k])) << "layer " << k + 1;
  }
}

// On cells small against the depth the new pressure enters the average with the weight 0.5 / s,
// s = 4/pi^2 H^2 x 4 / dx^2 for a cell open on all four faces, in place of one half: there the
// pressure's own feedback through the face flows would otherwise grow from step to step.
TEST(Calpnhs, NewPressureWeighsLessOnCellsSmallAgainstTheDepth) {
  const std::vector<f32> wide = uniform_column_pressure(1000.0f, 1);
  const std::vector<f32> narrow = uniform_column_pressure(1.0f, 1);
  const f32 h = HP(LIJ(2, 2));
  const f32 s = 4.0f / (3.14159265f * 3.14159265f) * h * h * 4.0f;
  ASSERT_GT(s, 50.0f);
  for (i32 k = 0; k < 4; ++k) {
    EXPECT_NE(wide[k], 0.0f);
    EXPECT_NEAR(narrow[k], wide[k] / s, 1e-5f * std::fabs(wide[k] / s)) << "layer " << k + 1;
  }
}

// A leapfrog pass of the three-time-level loop (NTIMELEVEL 3) spans two steps from level n-1:
// at step 1 from the rest it forms what a two-level pass of twice the step forms, the surface
// rising over both steps; the pressure it forms drives the next step of its own chain (step 3),
// so the momentum terms of step 2 see the pressure of level 0.
TEST(Calpnhs, LeapfrogPassFormsOverTwoStepsAndDrivesItsOwnChain) {
  const f32 dp1 = GRAV * 0.01f, dp2 = GRAV * 0.004f;
  auto start = [&](i32 ntimelevel, f32 dt) {
    make_basin_at_rest(3, 3, 2);
    DT = dt;
    DTTWICE = 2.0f * dt;
    NTIMELEVEL = ntimelevel;
    for (i32 l = 2; l <= LA; ++l) {
      P(l) = P1(l) + dp1;
      for (i32 k = 1; k < KC; ++k) WVEL(l, k) = 1e-4f * static_cast<f32>(k);
    }
    N = 1;
    CALPNHS();
  };
  start(2, 2.0f);
  const std::vector<f32> two_level = pressures();
  EXPECT_NE(EXPLKC(LIJ(2, 1), 1), 0.0f);
  const f32 wtop = WPHYS(LIJ(2, 1), KC);
  EXPECT_FLOAT_EQ(wtop, dp1 * GRAVINV / 2.0f);

  start(3, 1.0f);
  EXPECT_EQ(WPHYS(LIJ(2, 1), KC), wtop);
  EXPECT_EQ(DTSTEP, DT);
  for (f32 v : pressures()) EXPECT_EQ(v, 0.0f) << "step 2 starts from level 0";
  // Step 2: from level 0 to level 2, the surface risen by both rises over two steps.
  for (i32 l = 2; l <= LA; ++l) {
    P1(l) = P(l);
    P(l) = P1(l) + dp2;
  }
  N = 2;
  CALPNHS();
  EXPECT_FLOAT_EQ(WPHYS(LIJ(2, 1), KC), (dp1 + dp2) * GRAVINV / 2.0f);
  const std::vector<f32> level1 = pressures();
  for (std::size_t i = 0; i < level1.size(); ++i)
    EXPECT_EQ(level1[i], two_level[i]) << "step 3 starts from level 1, entry " << i;
  NTIMELEVEL = 0;
}

using CalpnhsFile = testing::HydroTest;

// The diagnostic file: written at step 2 with the debug switch only. The pressures on entry are
// twice the values to be written, so that the relaxation of a basin at rest halves them.
std::string diagnostic_file(int kc, i32 n, bool debug) {
  make_basin_at_rest(kc, 2, 1);
  IDEBUG = debug;
  N = n;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k)
      EXPLKC(l, k) = 2.0f * (0.25f * static_cast<f32>(k) - static_cast<f32>(l) + 0.125f);
  std::filesystem::remove("#output/PNHYDS.DIA");
  CALPNHS();
  if (!std::filesystem::exists("#output/PNHYDS.DIA")) return "(none)";
  std::ifstream in("#output/PNHYDS.DIA");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(CalpnhsFile, WrittenAtStepTwoWithTheDebugSwitchOnly) {
  EXPECT_EQ(diagnostic_file(3, 1, true), "(none)");
  EXPECT_EQ(diagnostic_file(3, 3, true), "(none)");
  EXPECT_EQ(diagnostic_file(3, 2, false), "(none)");
  EXPECT_EQ(diagnostic_file(3, 2, true),
            "    1    1      -1.62500      -1.37500      -1.12500\n"
            "    2    1      -2.62500      -2.37500      -2.12500\n");
}

TEST_F(CalpnhsFile, MoreThanTenLayersContinueOnLinesOfTen) {
  std::string expect;
  for (int c = 0; c < 2; ++c) {
    const std::string ij = c == 0 ? "    1    1" : "    2    1";
    std::string line = ij;
    for (int k = 1; k <= 12; ++k) {
      if (k == 11) {
        expect += line + "\n";
        line = std::string(10, ' ');
      }
      char v[32];
      std::snprintf(v, sizeof v, "%14.5f", 0.25 * k - (c + 2) + 0.125);
      line += v;
    }
    expect += line + "\n";
  }
  EXPECT_EQ(diagnostic_file(12, 2, true), expect);
}

// The restart of the pressure: a run of six steps, and the same run written to PNHYDRST.OUT
// after step 3, its kept work dropped and read back from pnhydrst.inp by a restarted run that
// counts its steps from 0 again, give the same pressure and vertical velocity bit for bit, on
// the two-level loop and on the leapfrog (whose chains go by the parity of the step, here odd
// at the write). Without the file the pressure starts from rest and the run says so.
class CalpnhsRestart : public testing::HydroTest {
 protected:
  // The surface and the layer flows of step s of the run.
  static void forcing(i32 s) {
    for (i32 l = 2; l <= LA; ++l) {
      const f32 a = static_cast<f32>(s), b = static_cast<f32>(l);
      P1(l) = GRAV * 0.01f * std::sin(a - 1.0f + b);
      P(l) = GRAV * 0.01f * std::sin(a + b);
      for (i32 k = 1; k < KC; ++k) WVEL(l, k) = 1e-4f * static_cast<f32>(k) * std::cos(a * b);
    }
  }
  static void start(i32 ntimelevel) {
    make_basin_at_rest(3, 4, 2);
    DTTWICE = 2.0f * DT;
    NTIMELEVEL = ntimelevel;
  }
  // Steps first..last of the run, the step counter running from first - offset.
  static void steps(i32 first, i32 last, i32 offset) {
    for (i32 s = first; s <= last; ++s) {
      forcing(s);
      N = s - offset;
      CALPNHS();
    }
  }
  static std::vector<f32> state() {
    std::vector<f32> v(EXPLKC.begin(), EXPLKC.end());
    v.insert(v.end(), WPHYS.begin(), WPHYS.end());
    return v;
  }
};

TEST_F(CalpnhsRestart, ARestartedRunGoesOnAsTheRunThatWroteIt) {
  for (i32 ntimelevel : {2, 3}) {
    SCOPED_TRACE(ntimelevel);
    start(ntimelevel);
    steps(1, 6, 0);
    const std::vector<f32> whole = state();

    start(ntimelevel);
    steps(1, 3, 0);
    pnhs_restart();
    std::filesystem::copy_file("#output/PNHYDRST.OUT", "pnhydrst.inp",
                               std::filesystem::copy_options::overwrite_existing);
    // The restarted run: nothing kept, the pressure and the vertical velocity gone, step 0.
    state::reset_run_work("CALPNHS");
    EXPLKC.fill(0.0f);
    WPHYS1.fill(0.0f);
    N = 0;
    RESTARTINMODE = 1;
    ::testing::internal::CaptureStdout();
    pnhs_start_up(StepCall{});
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("READING RESTART FILE: PNHYDRST.INP"),
              std::string::npos);
    steps(4, 6, 3);
    RESTARTINMODE = 0;
    const std::vector<f32> again = state();
    ASSERT_EQ(whole.size(), again.size());
    for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(whole[i], again[i]) << "entry " << i;
    std::filesystem::remove("pnhydrst.inp");
  }
  NTIMELEVEL = 0;
}

TEST_F(CalpnhsRestart, WithoutTheFileThePressureStartsFromRestAndTheRunSaysSo) {
  start(2);
  RESTARTINMODE = 1;
  ::testing::internal::CaptureStdout();
  pnhs_start_up(StepCall{});
  const std::string out = ::testing::internal::GetCapturedStdout();
  RESTARTINMODE = 0;
  const std::string note =
      "NO PNHYDRST.INP: THE NON-HYDROSTATIC PRESSURE STARTS FROM REST, NOT FROM THE RESTART";
  EXPECT_NE(out.find(note), std::string::npos) << out;
  kovalog().flush();
  std::ifstream log("#output/KOVALOG.OUT");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find(note), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("pnhydrst.inp"));
}

}  // namespace
}  // namespace kova
