// Constants derived at start-up: step counts of the run and its windows, the layer and
// gravity constants, the harmonic-analysis tables, the layer weights of bottom and surface
// values, the open-boundary copies, and the stops on divisors that cannot be used.
#include <cmath>
#include <string>
#include <vector>

#include "main/main_fixture.hpp"

namespace kova {
namespace {

using testing::literally;
using testing::numbered_grid;

using DerivedConstants = testing::MainStepTest;

TEST_F(DerivedConstants, StepCountsOfTheRunAndItsWindows) {
  // 86400 x 24000 steps: the product needs all of 32 bits before it is divided.
  NSTEPSPERIOD = 86400;
  NDTMULT = 4;
  NWINSTART = 2;
  NWINLEN = 3;
  C7V8 = 5;
  NPERIODS = 24000;
  set_time_constants();
  EXPECT_EQ(NSTEPTOTAL, 518400000);
  EXPECT_EQ(NWINSTARTSTEP, 172800);
  EXPECT_EQ(NWINENDSTEP, 432000);
  EXPECT_EQ(NBALWIN, 432000);
  EXPECT_EQ(NSTEP2PER, 43200);
  EXPECT_EQ(NLASTPERSTART, 518400000 - 86400 + 2);  // plus 2, as the analysis expects
  EXPECT_EQ(DISPPARE4, 86400.0f);
  EXPECT_EQ(CSERFLAG, 1);
  EXPECT_EQ(NBALCOUNT, 1);
  EXPECT_EQ(HTACOUNT, 1);
  EXPECT_EQ(STEPPAR3, 1.0e-9f);
}

TEST_F(DerivedConstants, LayerAndStepConstants) {
  struct Case {
    i32 kc, ks;
    f32 rkcinv;
  };
  for (const Case c : {Case{1, 1, 1.0f}, Case{2, 1, 0.5f}, Case{4, 3, 0.25f}}) {
    KC = c.kc;
    QQCONST = 8.0f;
    VVISCWT = 0.25f;
    VVISC0 = 0.001f;
    BUOYSCALE = 2.0f;
    set_step_constants();
    EXPECT_EQ(KS, c.ks) << c.kc;
    EXPECT_EQ(RKCINV, c.rkcinv) << c.kc;
    EXPECT_EQ(RKC, static_cast<f32>(c.kc));
    // 0.667 and 0.333 as the closure was calibrated, not 2/3 and 1/3.
    EXPECT_EQ(QQCONST23, std::pow(8.0f, 0.667f));
    EXPECT_EQ(QQCONST13, std::pow(8.0f, 0.333f));
    EXPECT_NE(QQCONST13, 2.0f);
    EXPECT_EQ(DT, 900.0f);
    EXPECT_EQ(DTTWICE, 1800.0f);
    EXPECT_EQ(DTINV, 1.0f / 900.0f);
    EXPECT_EQ(DTMIN, 900.0f);
    EXPECT_EQ(GRAVINV, 1.0f / 9.81f);
    EXPECT_EQ(VVISCBKC, 0.75f * 2.0f * static_cast<f32>(c.kc) * 0.001f);
    EXPECT_EQ(STEPPAR5, 9.81f * 2.0f);
    EXPECT_EQ(TWOPI, 6.2831855f);
  }
}

TEST_F(DerivedConstants, LayerWeightsFallFromBedToSurfaceAndRise) {
  numbered_grid({"999", "959", "999"}, 3);
  KC = 3;
  layer_weights();
  EXPECT_EQ(TRNKBUF(1, 1), 1.0f);
  EXPECT_EQ(TRNKBUF(2, 1), 0.5f);
  EXPECT_EQ(TRNKBUF(3, 1), 0.0f);
  EXPECT_EQ(TRNKBUF(1, 2), 0.0f);
  EXPECT_EQ(TRNKBUF(2, 2), 0.5f);
  EXPECT_EQ(TRNKBUF(3, 2), 1.0f);
  numbered_grid({"999", "959", "999"}, 1);
  KC = 1;
  layer_weights();
  EXPECT_EQ(TRNKBUF(1, 1), 0.5f);
  EXPECT_EQ(TRNKBUF(1, 2), 0.5f);
}

// The normalisers make the least-squares cosine and sine coefficients of a full period.
TEST_F(DerivedConstants, HarmonicTablesHoldOnePeriodTwiceAndTheirNormalisers) {
  HTASW = 1;
  NSTEPSPERIOD = 8;
  NPERIODS = 3;
  DT = 10800.0f;
  NHTADIM = 16;
  HTAAUX.allocate(NHTADIM);
  HARMPAR.allocate(NHTADIM);
  set_time_constants();
  set_step_constants();
  harmonic_tables();
  for (i32 m = 1; m <= 8; ++m) {
    const f32 a = TWOPI * static_cast<f32>(m + 8) / 8.0f;
    EXPECT_FLOAT_EQ(HTAAUX(m), std::cos(a)) << m;
    EXPECT_EQ(HTAAUX(m + 8), HTAAUX(m));
    EXPECT_EQ(HARMPAR(m + 8), HARMPAR(m));
  }
  // Sums of 2 cos^2 and 2 sin^2 over a period are both NSP, and D = NSP^2.
  EXPECT_NEAR(HTAPAR1, 1.0f / 8.0f, 1e-6f);
  EXPECT_NEAR(HTAPAR3, 1.0f / 8.0f, 1e-6f);
  EXPECT_EQ(HTAPAR2, 0.0f);
  HTASW = 0;
}

TEST_F(DerivedConstants, OpenBoundaryCopiesAreSizedByTheBoundaryCellsAndThreads) {
  NOPENBC = 3;
  THREADCOUNT = 2;
  open_boundary_copies();
  EXPECT_EQ(OBCSAVE.extent(1), 3);
  EXPECT_EQ(OBCSAVE1.extent(3), 2);
  EXPECT_EQ(OBCSAVE.extent(2), KCDIM);
  NOPENBC = -1;
  open_boundary_copies();
  EXPECT_EQ(OBCSAVE.size(), 0);
  NOPENBC = 0;
  THREADCOUNT = 1;
}

TEST_F(DerivedConstants, DivisorsThatCannotBeUsedStopNamingTheirCard) {
  struct Case {
    const char* what;
    void (*setup)();
    void (*step)();
    std::string message;
  };
  const std::vector<Case> cases = {
      {"negative steps per period", [] { NSTEPSPERIOD = -96, NDTMULT = -1; }, set_time_constants,
       "NSTEPSPERIOD = -96 AND NDTMULT = -1 MUST BOTH BE AT LEAST 1\n ON CARD C7 OF KOVA.INP"},
      {"no layer", [] { KC = 0; }, set_step_constants,
       "THE NUMBER OF LAYERS KC = 0 MUST BE AT LEAST 1\n ON CARD C9A OF KOVA.INP"},
      {"harmonic analysis of two steps a period",
       [] { HTASW = 1, NSTEPSPERIOD = 2, DT = 43200.0f; }, harmonic_tables,
       "NEEDS MORE THAN 2 STEPS PER REFERENCE PERIOD; NSTEPSPERIOD = 2\n ON CARD C82 OF KOVA.INP"},
  };
  for (const Case& c : cases) {
    reset_settings();
    KC = 2;
    c.setup();
    EXPECT_EXIT(dying(c.step), ::testing::ExitedWithCode(1), literally(c.message)) << c.what;
  }
  HTASW = 0;
}

}  // namespace
}  // namespace kova
