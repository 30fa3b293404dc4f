// The sand step: grain properties of the top layer, the critical test of equilibrium option 1,
// still-water settling columns against their known answers, conservation of sand with bed load
// emptying top layers, the same results on any number of threads, and the listing of negative
// values.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "sand_fixture.hpp"

namespace kova::testing {
namespace {

class SandStep : public SandTest {};

TEST_F(SandStep, GrainPropertiesOfTheTopLayer) {
  struct Case {
    const char* what;
    float d1, d2, m1, m2;
    float expo1, hide1, expo2, hide2, tot;
  };
  const Case cases[] = {
      {"0.2 and 0.4 mm in equal masses", 2e-4f, 4e-4f, 50.f, 50.f, 0.41667f, 0.58333f, 0.58333f,
       0.41667f, 100.f},
      {"one class alone", 2e-4f, 4e-4f, 80.f, 0.f, 0.5f, 0.5f, 0.6667f, 0.3333f, 80.f},
      {"no sand", 2e-4f, 4e-4f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SandSetup s;
    s.nsnd = 2;
    make_sand(s);
    SEDCLASPC(1) = c.d1;
    SEDCLASPC(2) = c.d2;
    SNDC42V1(1) = 1;  // equilibrium option 1 asks for the sorting too
    for (i32 l = 2; l <= LA; ++l) {
      SNDB(l, 1, 1) = c.m1;
      SNDB(l, 1, 2) = c.m2;
      BEDVOLFRAC(l, 1, 1) = c.m1 / std::max(c.m1 + c.m2, 1.0f);
      BEDVOLFRAC(l, 1, 2) = c.m2 / std::max(c.m1 + c.m2, 1.0f);
    }
    sand_grain_prepare();
    sand_grain_statistics();
    EXPECT_NEAR(SNDEXPOSURE(2, 1), c.expo1, 1e-4);
    EXPECT_NEAR(SNDHIDING(2, 1), c.hide1, 1e-4);
    EXPECT_NEAR(SNDEXPOSURE(2, 2), c.expo2, 1e-4);
    EXPECT_NEAR(SNDHIDING(2, 2), c.hide2, 1e-4);
    EXPECT_EQ(SNDBTOT(2, 1), c.tot);
    // Phi sizes 2.32 and 1.32: half a phi either side of the mean with equal fractions.
    const f32 sig = c.m1 > 0 && c.m2 > 0 ? 0.5f : 0.0f;
    EXPECT_NEAR(SIGPHIBED(2, 1), sig, 1e-5);
  }
}

TEST_F(SandStep, PhiSizesAndShieldsOfTheMeanGrain) {
  SandSetup s;
  s.nsnd = 2;
  make_sand(s);
  SEDCLASPC(1) = 1e-3f;
  SEDCLASPC(2) = 0.25e-3f;
  sand_grain_prepare();
  EXPECT_NEAR(PHISIZE(1), 0.0, 1e-6);
  EXPECT_NEAR(PHISIZE(2), 2.0, 1e-6);
  EXPECT_EQ(BEDSCAL38, 1e-3f);
  // Without the armouring option the sorting stays 0; the Shields value follows the grain,
  // and a layer without a mean grain takes the grain size of sand-free layers.
  BEDLAYA(3, 1) = 0.0f;
  CALSND();
  EXPECT_EQ(SIGPHIBED(2, 1), 0.0f);
  f32 tc = 0, th = 0, ds = 0, us = 0;
  SETSHLD(tc, th, 5e-4f, 2.65f, ds, us);
  EXPECT_EQ(SHIELDSD50(2), th);
  SETSHLD(tc, th, 2.5e-5f, 2.65f, ds, us);
  EXPECT_EQ(SHIELDSD50(3), th);
}

// Equilibrium option 1 with the class's own critical value: no resuspension just below it,
// the formula's concentration at it.
TEST_F(SandStep, OptionOneResuspendsFromTheCriticalValueOn) {
  for (const bool below : {true, false}) {
    SCOPED_TRACE(below);
    SandSetup s;
    s.d = 2e-4f, s.tau = 1.0e-3f;
    make_sand(s);
    SNDC42V1(1) = 1;
    class_constants(1);
    const f32 theta = BEDSTRESS1(2) / CLASSGPD;
    SNDCLASSP1(1) = below ? std::nextafter(theta, 1.0f) : theta;
    start_of_step();
    CALSND();
    if (below) {
      EXPECT_EQ(CEQREF(2), 0.0f);
    } else {
      EXPECT_GT(CEQREF(2), 0.0f);
    }
  }
}

// Still water over a bed that does not erode: deposited share of 100 mg/L settling at the
// Stokes speed of 0.05 mm sand through 2 m in steps of 20 s.
TEST_F(SandStep, SettlingColumnKnownAnswers) {
  const f32 ws = SETSTVEL(5e-5f, 2.65f);
  ASSERT_NEAR(ws, 2.2504e-3, 1e-7);
  struct Check {
    int kc, n;
    double share, tol;
  };
  const Check checks[] = {{20, 11, 0.24754, 1e-4},
                          {20, 22, 0.49416, 1e-4},
                          {20, 44, 0.8884, 1e-4},
                          {20, 89, 0.99988, 1e-4},
                          {1, 44, 1.0 - std::pow(1.0 + ws * 20.0 / 2.0, -44.0), 1e-4}};
  for (const Check& c : checks) {
    SCOPED_TRACE(c.kc);
    SCOPED_TRACE(c.n);
    SandSetup s;
    s.kc = c.kc, s.d = 5e-5f, s.bed_mass = 0.0f;
    make_sand(s);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) SND(l, k, 1) = 100.0f;
    const double m0 = sand_mass(1);
    for (int n = 1; n <= c.n; ++n) {
      start_of_step();
      CALSND();
    }
    const double share = SNDB(2, 1, 1) / (100.0 * 2.0);
    if (c.kc == 1) {
      // One layer deposits at F1 ws: the Rouse factor of a still column is 2 / 2 = 1 here.
      const f32 r = ROUSENUM(2);
      const double f1 = 2.0 * (1.0 + r) / ((1.0 - ZREFREL(2)) * r + 2.0);
      EXPECT_NEAR(share, 1.0 - std::pow(1.0 + f1 * ws * 20.0 / 2.0, -c.n), c.tol);
    } else {
      EXPECT_NEAR(share, c.share, c.tol);
    }
    EXPECT_NEAR(sand_mass(1), m0, 1e-5 * m0);
  }
}

// A dry cell has no bed exchange, but its column still settles: what leaves the upper layer
// stays in the bottom one, and the cell keeps its sand.
TEST_F(SandStep, DryCellKeepsTheSandThatSettlesIntoItsBottomLayer) {
  SandSetup s;
  s.kc = 3, s.d = 5e-5f;
  make_sand(s);
  CELLWET(2) = false;
  for (i32 k = 1; k <= KC; ++k) SND(2, k, 1) = 100.0f;
  const double m0 = sand_mass(1);
  for (int n = 1; n <= 10; ++n) {
    start_of_step();
    CALSND();
  }
  EXPECT_LT(SND(2, 3, 1), 100.0f);
  EXPECT_GT(SND(2, 1, 1), 100.0f);
  EXPECT_NEAR(sand_mass(1), m0, 1e-9 * m0);
}

// A closed basin under a uniform stress with bed load toward every side and thin top layers
// that run empty: sand of the water and the bed together keeps its mass, and no top layer
// goes below 0.
TEST_F(SandStep, SandKeepsItsMassWhenTopLayersRunEmpty) {
  SandSetup s;
  s.ni = 3, s.nj = 3, s.kc = 2, s.dx = s.dy = 10.0f, s.tau = 1e-3f, s.d = 2e-4f;
  make_sand(s);
  IBEDLOAD = 1;
  SNDC42V1(1) = 5;
  for (i32 l = 2; l <= LA; ++l) {
    const int i = IL(l), j = JL(l);
    UDIRBED(l) = i == 2 ? 0.6f : (i == 1 ? -0.6f : 0.6f);
    VDIRBED(l) = j == 2 ? -0.8f : (j == 1 ? 0.8f : -0.8f);
    SNDB(l, 1, 1) = (i + j) % 2 == 0 ? 3.0f : 400.0f;
    for (i32 k = 1; k <= KC; ++k) SND(l, k, 1) = 5.0f;
  }
  const double m0 = sand_mass(1);
  for (int n = 1; n <= 300; ++n) {
    start_of_step();
    CALSND();
    for (i32 l = 2; l <= LA; ++l) ASSERT_GE(SNDB(l, 1, 1), 0.0f) << n << " " << l;
  }
  EXPECT_NEAR(sand_mass(1), m0, 1e-5 * m0);
}

// Resuspension from a heavy bed (1e6 g/m2, a last place of 0.0625 g/m2) in steps that each
// move less than that: water and bed together keep the sand the bed gave, to 1e-4 of it, not
// a steady share of every step lost or created by the layer's rounding. A negative
// concentration the transport left, in the bottom layer or above it, is made up from the same
// cell's bed: the water ends at or above 0 and no sand is created.
TEST_F(SandStep, ExchangeWithAHeavyBedKeepsTheMass) {
  struct Case {
    const char* what;
    float start, start2;  // bottom and second layer concentrations the step starts from [g/m3]
    float tau;            // bed stress [m2/s2]
    int steps;
  };
  const Case cases[] = {{"resuspension in small steps", 0.0f, 0.0f, 1e-3f, 200},
                        {"negative start in still water", -0.5f, 0.0f, 0.0f, 1},
                        {"negative start under resuspension", -0.5f, 0.0f, 1e-3f, 20},
                        {"negative layer above the bottom in still water", 0.0f, -0.5f, 0.0f, 1},
                        {"both layers negative under resuspension", -0.2f, -0.5f, 1e-3f, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SandSetup s;
    s.kc = 2, s.d = 2e-4f, s.tau = c.tau, s.dt = 2.0f;
    make_sand(s);
    for (i32 l = 2; l <= LA; ++l) {
      SND(l, 1, 1) = c.start;
      SND(l, 2, 1) = c.start2;
    }
    const double m0 = sand_mass(1);
    double water0 = 0.0;
    for (i32 l = 2; l <= LA; ++l)
      water0 += double(CELLAREA(l)) * HP(l) * (LAYERFRAC(1) * c.start + LAYERFRAC(2) * c.start2);
    for (int n = 1; n <= c.steps; ++n) {
      start_of_step();
      CALSND();
      for (i32 l = 2; l <= LA; ++l)
        for (i32 k = 1; k <= KC; ++k) ASSERT_GE(SND(l, k, 1), 0.0f) << n;
    }
    double water = 0.0;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k)
        water += double(CELLAREA(l)) * HP(l) * LAYERFRAC(k) * SND(l, k, 1);
    const double given = water - water0;
    EXPECT_GT(given, 0.0);
    EXPECT_NEAR(sand_mass(1), m0, 1e-4 * given);
  }
}

// Bed load converging on block edges, resuspension and settling over 20 steps: every field the
// step writes is the same on 1 and 4 threads and for one block or four.
TEST_F(SandStep, SameResultsOnAnyThreadsAndBlocks) {
  struct Run {
    int threads, ndomain;
  };
  std::vector<float> first;
  for (const Run r : {Run{1, 1}, Run{1, 4}, Run{4, 4}}) {
    SCOPED_TRACE(r.threads * 10 + r.ndomain);
    SandSetup s;
    s.ni = 6, s.nj = 5, s.kc = 3, s.dx = s.dy = 10.0f, s.d = 2e-4f, s.tau = 1e-3f;
    s.threads = r.threads, s.ndomain = r.ndomain;
    make_sand(s);
    IBEDLOAD = 1;
    for (i32 l = 2; l <= LA; ++l) {
      const int i = IL(l), j = JL(l);
      UDIRBED(l) = (i % 3 == 1) ? -0.8f : 0.6f;
      VDIRBED(l) = (j % 2 == 1) ? 0.6f : -0.8f;
      SNDB(l, 1, 1) = 5.0f + 30.0f * static_cast<f32>((i * j) % 3);
      for (i32 k = 1; k <= KC; ++k) SND(l, k, 1) = 2.0f * static_cast<f32>(k);
    }
    for (int n = 1; n <= 20; ++n) {
      start_of_step();
      CALSND();
    }
    IGRPOPT(GRP_SND) = 1;
    start_of_step();
    CALSND();
    std::vector<float> now;
    for (i32 l = 2; l <= LA; ++l) {
      for (i32 k = 1; k <= KC; ++k) now.push_back(SND(l, k, 1));
      now.push_back(SNDB(l, 1, 1));
      now.push_back(SNDFLUXZ(l, 0, 1));
      now.push_back(SNDBLFLUXY(l, 1));
      now.push_back(SNDBLFLUXX(l, 1));
      now.push_back(BANKFLUXB(l));
    }
    if (first.empty()) {
      first = now;
      continue;
    }
    ASSERT_EQ(now.size(), first.size());
    for (size_t n = 0; n < now.size(); ++n) EXPECT_EQ(now[n], first[n]) << n;
  }
}

// Negative sand in a dry cell, where the step leaves the bottom layer and the bed alone: with
// the debug switch it is listed (threshold 0), and a negative top layer is always set to 0.
TEST_F(SandStep, NegativeValuesListedOnlyWithTheDebugSwitch) {
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    std::filesystem::remove("#output/NEGSEDSND.OUT");
    SandSetup s;
    s.kc = 2;
    make_sand(s);
    IDEBUG = debug;
    N = 5;
    const i32 l = LIJ(1, 2);
    CELLWET(l) = false;
    SND(l, 1, 1) = -0.001f;
    SNDB(l, 1, 1) = -0.001f;
    start_of_step();
    CALSND();
    EXPECT_EQ(SNDB(l, 1, 1), 0.0f);
    EXPECT_EQ(SND(l, 1, 1), -0.001f);
    if (!debug) {
      EXPECT_FALSE(std::filesystem::exists("#output/NEGSEDSND.OUT"));
      continue;
    }
    EXPECT_EQ(read("#output/NEGSEDSND.OUT"),
              " TIME,NS,I,J,K,NEGSND =   0.1000E+03    1    1    2    1      -0.0010\n"
              " TIME,NS,I,J,NEGSNDB,SNDF =   0.1000E+03    1    1    2    1      -0.0010"
              "       0.0000\n");
  }
}

}  // namespace
}  // namespace kova::testing
