// Paths of the water-quality model with a known answer each: option 1 with phosphate sorbed
// to suspended solids, the die-off of fecal bacteria in options 2 to 4 through the driver's
// tables, the initial-condition file read by the driver's first call, and the output-period
// stop of card C04 for options 2 to 4.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "wq/kinetics_fixture.hpp"
#include "wq/wq_driver_fixture.hpp"

namespace kova {
namespace {

using testing::DriverSetup;
using testing::KinBox;
using testing::kinetic_step;
using testing::make_kinetics_box;
using testing::WqDriver;
using testing::WqStartup;

const char* const kC02 = "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0";
const char* const kC03 = "  4  0  2  0  0  0  0  1  0";
const char* const kC04 = "  2  1  1  1  1  0  0  5";
const char* const kC05 = "  0  0  0  0  0  0  0  1.0  1";

// Two 1 m layers of phosphate only, on 10 and 20 g/m3 of suspended solids settling at
// 0.864 m/day: the sorbed share f = K S / (1 + K S) of each layer settles, the surface layer
// by the trapezoidal decay of rate w f / h, the lower one gaining what the upper loses; the
// dissolved phosphate of the step follows the same shares, and the bed takes what the column
// lost.
TEST(WqPaths, OptionOneSettlesPhosphateSorbedToSuspendedSolids) {
  KinBox b;
  b.kc = 2;
  make_kinetics_box(b);
  IWQACT.fill(0);
  IWQACT(10) = 1;
  IWQSRP = 2;
  IWQBEN = 1;
  KPO4P = 0.5f;
  SEDCLSP4(1) = 1.0e-5f;  // [m/s]
  WQLIGHT(2, 2) = 10.0f;
  WQLIGHT(2, 1) = 20.0f;
  WQCONC(2, 2, 10) = 0.04f;
  WQCONC(2, 1, 10) = 0.02f;
  kinetic_step(1);
  const double w = 0.864, dt = 0.1;
  const double f2 = 5.0 / 6.0, f1 = 10.0 / 11.0;
  const double x2 = 0.5 * dt * w * f2, x1 = 0.5 * dt * w * f1;
  const double top = 0.04 * (1 - x2) / (1 + x2);
  EXPECT_NEAR(WQCONC(2, 2, 10), top, 1e-8);
  const double bottom = (0.02 * (1 - x1) + 0.5 * dt * w * f2 * (0.04 + top)) / (1 + x1);
  EXPECT_NEAR(WQCONC(2, 1, 10), bottom, 1e-8);
  EXPECT_NEAR(WQCELLK2(2, 2), top / 6.0, 1e-8);
  EXPECT_NEAR(WQCELLK2(2, 1), bottom / 11.0, 1e-8);
  EXPECT_NEAR(WQDEPFLX5(2), 0.5 * (0.02 + bottom) * f1 * w, 1e-7);
  EXPECT_NEAR(WQDEPFLX5(2) * dt, 0.06 - top - bottom, 1e-9);
}

// Bacteria at 25 degC, KFCB 1/day and TFCB 1.07: the first kinetic step (one base step of
// 900 s) takes them down by (1 - x) / (1 + x), x = KFCB TFCB^5 dt / 2.
TEST(WqPaths, BacteriaDieOffInOptionsTwoToFour) {
  for (const char* option : {"2", "3", "4"}) {
    SCOPED_TRACE(option);
    DriverSetup s;
    s.wq.edits = {{"wq3dwc.inp", kC02,
                   std::string("  ") + option + "  21  2  2  60  2  21  0  1  0  0  3600.0  0"},
                  {"wq3dwc.inp", kC03, "  4  0  2  0  1  0  0  1  0"},
                  {"wq3dwc.inp", "  1  0  0  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0",
                   "  1  0  0  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  1"},
                  {"wq3dwc.inp", "  0.1 0.0 0.0 0.0 0.0 8.0 0.0 0.0 2.0 0.01",
                   "  0.1 0.0 0.0 0.0 0.0 8.0 0.0 1000.0 2.0 0.01"}};
    if (std::string(option) == "4")
      s.wq.edits.push_back({"wq3dwc.inp", kC04, "  2  1  1  3  4  0  0  5"});
    WqDriver d(s);
    for (i32 l = 2; l <= LA; ++l) WQBCMASK(l) = 1.0f;  // interior cells, as the start-up sets
    for (i32 l = 1; l <= LC; ++l)
      for (i32 k = 1; k <= KC; ++k) TEM(l, k) = 25.0f;
    ASSERT_TRUE(d.call());
    const double x = 1.0 * std::pow(1.07, 5.0) * 0.5 * 900.0 / 86400.0;
    for (i32 l = 2; l <= LA; ++l)
      EXPECT_NEAR(WQCONC(l, 1, 21), 1000.0 * (1 - x) / (1 + x), 2e-3) << l;
  }
}

// The initial-condition file of card C05 (IWQICI 1) is read at start-up, before the first
// snapshot records: the run's first state and its kinetics start from its values, the
// chlorophyll and dissolved phosphate follow them, and the switch is spent.
TEST(WqPaths, InitialConditionFileIsReadAtStartUp) {
  // The basin's 12 cells, I = 2..5, J = 2..4, every constituent n at 0.1 n.
  std::string f = "T1\nT2\nT3\nSKIP\nHEADER\n";
  for (i32 j = 2; j <= 4; ++j)
    for (i32 i = 2; i <= 5; ++i) {
      f += std::to_string(i) + " " + std::to_string(j);
      for (i32 n = 1; n <= 21; ++n) f += " " + std::to_string(0.1 * n);
      f += "\n";
    }
  DriverSetup s;
  s.wq.edits = {{"wq3dwc.inp", kC05, "  1  0  0  0  0  0  0  1.0  1"},
                {"wq3dwc.inp", " INITIAL CONDITIONS                         NONE",
                 " INITIAL CONDITIONS                         wqici.inp"},
                // The file stocks every algal group: all three on.
                {"wq3dwc.inp", "  1  0  0  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0",
                 "  1  1  1  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0"}};
  s.wq.files = {{"wqici.inp", f}};
  WqDriver d(s);
  EXPECT_EQ(IWQICI, 0);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) EXPECT_NEAR(WQCONC(l, k, 19), 1.9f, 1e-6f);
  ASSERT_TRUE(d.call());
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_NEAR(WQCONCSTART(l, k, 1), 0.1f, 1e-6f);
      EXPECT_NEAR(WQCONCSTART(l, k, 19), 1.9f, 1e-6f);
      EXPECT_NEAR(LIGHTEXT(l, k), 0.1f * CCHLC + 0.2f * CCHLD + 0.3f * CCHLG, 1e-6f);
    }
  EXPECT_NE(testing::read_file("#output/WQ3D.OUT").find("* READING INITIAL CONDITIONS"),
            std::string::npos);
}

// A diurnal or light output period of card C04 below one step stops options 2 to 4, which
// write those files; option 1 does not write them and reads on.
TEST(WqPaths, OutputPeriodBelowOneStepStopsOptionsTwoToFour) {
  for (const char* option : {"1", "2"}) {
    SCOPED_TRACE(option);
    WqStartup start(
        {.edits = {{"wq3dwc.inp", kC02,
                    std::string("  ") + option + "  21  2  2  60  2  21  0  1  0  0  3600.0  0"},
                   {"wq3dwc.inp", kC04, "  2  1  1  1  1  1  0  5"}}});
    NSTEPSPERIOD = 1;  // half a step per unit of the period
    if (std::string(option) == "1") {
      WQ3DINP();
      EXPECT_EQ(WQC4V6, 1);
    } else {
      testing::expect_wq_stop([] { WQ3DINP(); },
                              "WQC4V6 = 1 GIVES AN OUTPUT PERIOD BELOW ONE STEP: NOTHING WOULD "
                              "BE WRITTEN");
    }
  }
}

}  // namespace
}  // namespace kova
