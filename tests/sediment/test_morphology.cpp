// Morphology update at the end of the sediment step: the depth gains what the bed lost, the
// concentrations keep each water column's mass, nearly dry cells become a small dry depth, and
// a deep cell driven to a depth of 0 or below stops the run after its lines, in cell order, the
// crash restart and the dry-loss listing. The same bits on 1 and 4 threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bed_fixture.hpp"
#include "hydro/hydro_test.hpp"
#include "sediment/bed_thickness.hpp"

namespace kova {
namespace {

using testing::BedSetup;
using testing::make_bed;
using testing::set_layer;

class Morphology : public testing::HydroTest {
 protected:
  // ni x 1 cells of 100 m x 100 m, two bed layers of 0.3125 m and 0.1875 m (bed base at -2.5 m),
  // 2.00 m of water, salinity, temperature, one cohesive and one sand class transported, three
  // water layers; step 100 s.
  void bed(int ni = 3, int kb = 2, int threads = 1) {
    make_bed(BedSetup{.ni = ni, .nj = 1, .kb = kb, .nsed = 1, .nsnd = 1, .threads = threads});
    state::find_array("DELHBEDT")->allocate();  // the driver's saved work
    ISTRAN(GRP_SAL) = ISTRAN(GRP_TEM) = 1;
    GRAV = 9.81f;
    HWETMIN = 0.02f;
    HDRYMIN = 0.01f;
    SEDPAR1 = 0.1f;
    for (i32 l = 2; l <= LA; ++l) {
      set_layer(l, 1, 0.3125f, 1.0f);
      set_layer(l, 2, 0.1875f, 1.0f);
      for (i32 k = 3; k <= kb; ++k) set_layer(l, k, 0.0f, 0.0f);
      KBT(l) = 2;
      // The total as the preparation pass forms it: the layers' sum with its remainder.
      store_set_signed(HBEDT(l), HBEDTREM(l), bed_thickness(l));
      ZBEDB(l) = -2.5f;
      BELV(l) = -2.0f;
      HP(l) = 2.0f;
      HPAUX(l) = 0.5f;
      P(l) = GRAV * 0.0f;
      for (i32 k = 1; k <= KC; ++k) {
        SAL(l, k) = 30.0f + k;
        TEM(l, k) = 10.0f + k;
        SED(l, k, 1) = 100.0f * k;
        SND(l, k, 1) = 7.0f * k;
      }
    }
  }
};

TEST_F(Morphology, DepthGainsWhatTheBedLostAndColumnsKeepTheirMass) {
  bed();
  const i32 l = 3;
  HBED(l, 2) = 0.1775f;  // 0.01 m of bed lost under 2.00 m of water
  P(l) = 4.0f;
  sediment_morphology();
  EXPECT_NEAR(DELHBEDT(l), 0.01f, 1e-7);
  EXPECT_NEAR(HP(l), 2.01f, 1e-6);
  EXPECT_FLOAT_EQ(HPAUX(l), 1.0f / HP(l));
  EXPECT_EQ(H1P(l), 2.0f);
  EXPECT_EQ(HPMORPH(l), 2.0f);
  EXPECT_EQ(P(l), 4.0f);
  EXPECT_EQ(P1(l), 4.0f);
  EXPECT_NEAR(BELV(l), -2.01f, 1e-6);
  EXPECT_EQ(BELVINIT(l), -2.0f);
  EXPECT_NEAR(SEDMORPHA(l), CELLAREA(l) * 0.01f / DTSTEP, 1e-4 * CELLAREA(l) * 0.01f / DTSTEP);
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_NEAR(SED(l, k, 1), 100.0f * k * 2.00f / 2.01f, 1e-6 * 100.0f * k);
    EXPECT_NEAR(SND(l, k, 1), 7.0f * k * 2.00f / 2.01f, 1e-6 * 7.0f * k);
    EXPECT_NEAR(SAL(l, k), (30.0f + k) * 2.00f / 2.01f, 1e-6 * 40.0f);
    EXPECT_NEAR(TEM(l, k), (10.0f + k) * 2.00f / 2.01f, 1e-6 * 20.0f);
    EXPECT_NEAR(double(HP(l)) * SED(l, k, 1), 2.0 * 100.0 * k, 1e-6 * 200.0 * k);
  }
  // No change in the other cells: exactly nothing moves.
  for (const i32 m : {2, 4}) {
    EXPECT_EQ(DELHBEDT(m), 0.0f);
    EXPECT_EQ(HP(m), 2.0f);
    EXPECT_EQ(SEDMORPHA(m), 0.0f);
    EXPECT_EQ(BELV(m), -2.0f);
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_EQ(SED(m, k, 1), 100.0f * k);
      EXPECT_EQ(SAL(m, k), 30.0f + k);
    }
  }
  EXPECT_EQ(log_text(), "");
}

TEST_F(Morphology, GroundwaterEntersThroughTheBed) {
  bed();
  GWOPTION = 2;
  const i32 l = 2;
  BEDQVS(l) = 1.0f;  // 1 m3/s over 1e4 m2 for 100 s: 0.01 m
  P(l) = 3.0f;
  sediment_morphology();
  EXPECT_NEAR(HP(l), 2.01f, 1e-6);
  EXPECT_NEAR(P(l), 3.0f + 9.81f * 0.01f, 1e-6);
  EXPECT_NEAR(SED(l, 1, 1), 100.0f * 2.0f / 2.01f, 1e-4);
  EXPECT_EQ(HP(3), 2.0f);
}

// Cells that were shallower than the tolerance go on at 0.9 HDRYMIN, a depth of exactly 0 as
// well as a negative one; one deeper than HWETMIN logs a line.
TEST_F(Morphology, NearlyDryCellsBecomeASmallDryDepth) {
  bed();
  TIMEDAY = 1.5;
  const i32 a = 2, b = 3;
  HP(a) = 0.05f;  // loses 0.06 m of bed: -0.01 m
  HBED(a, 2) = 0.2475f;
  HP(b) = 0.015625f;  // exactly 0 after the change, not deeper than HWETMIN
  HBED(b, 1) = 0.25f;
  HBED(b, 2) = 0.265625f;
  sediment_morphology();
  for (const i32 l : {a, b}) {
    EXPECT_EQ(HP(l), 0.9f * HDRYMIN);
    EXPECT_EQ(HPAUX(l), 1.0f / (0.9f * HDRYMIN));
    EXPECT_NEAR(SED(l, 1, 1), 100.0f * HPMORPH(l) / (0.9f * HDRYMIN), 1e-3);
  }
  EXPECT_EQ(log_text(),
            "WITHIN TOLERANCE MORPH CHANGE NEG DEPTH .15000E+01    1    1 0.18750E+00 0.24750E+00"
            " -.20000E+01 -.19400E+01 0.10000E+03\n");
}

// Without a dry depth (HDRYMIN 0) a nearly dry cell cannot go on either: it stops the run
// before any concentration is divided by its depth.
TEST_F(Morphology, NearlyDryCellWithoutADryDepthStopsTheRun) {
  bed();
  HDRYMIN = 0.0f;
  kovalog().create();
  kovalog().release();
  HP(2) = 0.05f;  // loses 0.06 m of bed: -0.01 m
  HBED(2, 2) = 0.26f;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(sediment_morphology()), ::testing::ExitedWithCode(1),
              "CELLS WITH A NEGATIVE DEPTH: 1");
}

// Two deep cells go below 0 (one to exactly 0); the run stops after their lines in cell order,
// a layer list of more than twelve continued on a second line, the crash restart and, with the
// debug switch and a negative DRYLOSSOPT, the dry-loss listing.
TEST_F(Morphology, DeepCellBelowZeroStopsTheRunAfterItsLines) {
  for (const bool dryloss : {true, false}) {
    SCOPED_TRACE(dryloss);
    bed(4, 14);
    TIMEDAY = 2.0;
    IDEBUG = true;
    DRYLOSSOPT = dryloss ? -1 : 0;
    std::filesystem::remove("#output/DRYLOSS.OUT");
    std::filesystem::remove("#output/CRASHST.OUT");
    kovalog().create();
    kovalog().release();
    const i32 a = 2, b = 4;
    HP(b) = 0.5f;  // exactly 0: 1.0 m of bed where 0.5 m was
    HBED(b, 1) = 0.5f;
    HBED(b, 2) = 0.5f;
    HP(a) = 0.15f;  // 14 layers of 0.05 m: 0.7 m of bed where 0.5 m was
    for (i32 k = 1; k <= 14; ++k) HBED(a, k) = 0.05f;
    KBT(a) = 14;
    BANKFLUXB(a) = 1e-6f;
    DRYLOSSVOL(3) = 50.0f;
    DRYLOSS(3) = 0.25f;
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(sediment_morphology()), ::testing::ExitedWithCode(1),
                "NEG DEPTH DUE TO MORPH CHANGE\nCELLS WITH A NEGATIVE DEPTH: 2");
    const std::string log = log_text();
    const std::string want_lines =
        "WITHIN TOLERANCE MORPH CHANGE NEG DEPTH .20000E+01    1    1 0.00000E+00 0.50000E-01"
        " -.20000E+01 -.18000E+01 0.10000E+03\n"
        "NEG DEPTH DUE TO MORPH CHANGE     1    1 0.00000E+00 0.50000E-01 -.20000E+01"
        " -.18000E+01 0.10000E+03 0.10000E-05 0.00000E+00 0.70000E+00\n" +
        std::string(30, ' ') + "    2   14" +
        [] {
          std::string s;
          for (int k = 0; k < 12; ++k) s += " 0.50000E-01";
          return s + "\n" + std::string(40, ' ') + " 0.50000E-01 0.50000E-01\n";
        }() +
        "WITHIN TOLERANCE MORPH CHANGE NEG DEPTH .20000E+01    3    1 0.18750E+00 0.50000E+00"
        " -.20000E+01 -.15000E+01 0.10000E+03\n"
        "NEG DEPTH DUE TO MORPH CHANGE     3    1 0.18750E+00 0.50000E+00 -.20000E+01"
        " -.15000E+01 0.10000E+03 0.00000E+00 0.00000E+00 0.10000E+01\n" +
        std::string(30, ' ') + "    4    2 0.50000E+00 0.50000E+00\n";
    EXPECT_EQ(log.substr(0, want_lines.size()), want_lines);
    EXPECT_NE(log.find("NEG DEPTH DUE TO MORPH CHANGE\nCELLS WITH A NEGATIVE DEPTH: 2"),
              std::string::npos)
        << log;
    // The first cell, its bed's rise over the water it had and where the sediment came from.
    EXPECT_NE(log.find(" THE FIRST, CELL I,J = 1 1 (L = 2), AT STEP " + std::to_string(N) +
                       ": ITS BED ROSE BY 0.2 M IN THE STEP, FROM -2 TO -1.8 M, ABOVE THE WATER "
                       "SURFACE AT -1.85 M (DEPTH -0.05 M): MORE SEDIMENT SETTLED OUT OF ITS "
                       "WATER THAN ITS DEPTH CAN HOLD (THE CONCENTRATIONS OF SEDW.INP"),
              std::string::npos)
        << log;
    EXPECT_TRUE(std::filesystem::exists("#output/CRASHST.OUT"));
    if (dryloss)
      EXPECT_EQ(read("#output/DRYLOSS.OUT"),
                "     2     1     50.000000      0.005000      0.250000\n");
    else
      EXPECT_FALSE(std::filesystem::exists("#output/DRYLOSS.OUT"));
  }
}

// A thick bed under deep water, its top layer changing by 1e-9 m a step: far below the
// single-precision spacing of the layer (6e-8 m), of the bed surface and of the 50 m depth
// (3.8e-6 m). Over 20,000 steps the bed surface rises and the depth falls by the 2e-5 m the
// layers gained, each to half its own spacing, and the water column keeps its mass: a
// concentration kept with a remainder to the last place of the pair (it starts with a
// remainder far beyond the value's spacing, which the rescale must scale with the value).
TEST_F(Morphology, DeepWaterGivesWayToAThickBedChangingBelowItsSpacing) {
  bed();
  const i32 l = 3;
  set_layer(l, 1, 1.2f, 1.0f);
  set_layer(l, 2, 0.9f, 1.0f);
  store_set_signed(HBEDT(l), HBEDTREM(l), bed_thickness(l));
  ZBEDB(l) = -52.1f;
  BELV(l) = f32(f64(ZBEDB(l)) + bed_thickness(l));
  HP(l) = 50.0f;
  const f64 belv0 = BELV(l), hp0 = HP(l), h0 = bed_thickness(l);
  SEDREM(l, 1, 1) = 0.25;
  const f64 sed0 = f64(HP(l)) * (f64(SED(l, 1, 1)) + SEDREM(l, 1, 1));
  const int steps = 20000;
  for (int n = 0; n < steps; ++n) {
    set_layer_thickness(l, 2, layer_thickness(l, 2) + 1e-9);
    sediment_morphology();
  }
  const f64 rise = steps * 1e-9;
  EXPECT_NEAR(bed_thickness(l) - h0, rise, 2e-12);
  EXPECT_NEAR(f64(HBEDT(l)) + HBEDTREM(l), h0 + rise, 2e-12);
  EXPECT_NEAR(f64(BELV(l)) - belv0, rise, 4e-6);  // both ends within half a spacing
  EXPECT_NEAR(f64(HP(l)) - hp0, -rise, 2e-6);
  EXPECT_NEAR(f64(HP(l)) + HPREM(l), hp0 - rise, 1e-10);
  // The column's mass, the depth and the concentration each with its remainder.
  EXPECT_NEAR((f64(HP(l)) + HPREM(l)) * (f64(SED(l, 1, 1)) + SEDREM(l, 1, 1)), sed0, 1e-12 * sed0);
}

void random_run(int threads) {
  make_bed(BedSetup{.ni = 12, .nj = 9, .kb = 3, .nsed = 1, .nsnd = 1, .threads = threads});
  state::find_array("DELHBEDT")->allocate();
  HWETMIN = 0.02f;
  HDRYMIN = 0.01f;
  SEDPAR1 = 0.5f;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 l = 2; l <= LA; ++l) {
    for (i32 k = 1; k <= 3; ++k) set_layer(l, k, 0.1f * u(rng), 1.0f);
    KBT(l) = 3;
    store_set_signed(HBEDT(l), HBEDTREM(l), bed_thickness(l));
    HP(l) = 0.05f + 2.0f * u(rng);
    for (i32 k = 1; k <= KC; ++k) SED(l, k, 1) = SND(l, k, 1) = 100.0f * u(rng);
  }
  for (int step = 0; step < 10; ++step) {
    for (i32 l = 2; l <= LA; ++l) HBED(l, 3) *= 0.5f + 1.0f * u(rng);
    sediment_morphology();
  }
}

TEST_F(Morphology, OneAndFourThreadsAgreeBitForBit) {
  random_run(1);
  const auto hp = testing::bytes_of(HP), belv = testing::bytes_of(BELV),
             sed = testing::bytes_of(SED), snd = testing::bytes_of(SND);
  random_run(4);
  EXPECT_EQ(hp, testing::bytes_of(HP));
  EXPECT_EQ(belv, testing::bytes_of(BELV));
  EXPECT_EQ(sed, testing::bytes_of(SED));
  EXPECT_EQ(snd, testing::bytes_of(SND));
}

}  // namespace
}  // namespace kova
