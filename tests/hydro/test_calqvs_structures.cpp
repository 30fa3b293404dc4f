// Hydraulic structures inside the volume sources: linear single-valued and bilinear
// double-valued tables read exactly, a head on an axis entry, no flow below the threshold
// level or out of a cell without water, the cap that never takes more than the water above
// the dry depth, the relaxation of type 1 to the table flow, and the exact records of a head
// outside its table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hydro/hydro.hpp"
#include "hydro/hydro_test.hpp"
#include "hydro/sources_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {
namespace {

// Table 1: single-valued, Q(H) = 3 + 2 H per layer (layer 2 twice that) on H = 0, 1, 3, 6.
// Table 2: double-valued, Q = 1 + 2 SU - SD + 0.5 SU SD per layer on SU, SD = -10, -9, -8, -7.
// One structure from (2, 2) to (3, 2) on a 100 m grid, beds at -10 m, two layers.
void make_structure_basin() {
  BasinSetup s;
  s.kc = 2;
  make_source_basin(s);
  N = 5;
  NCTLTAB = 2;
  STRTABINT(1) = STRTABINT(2) = 4;
  const f32 h[] = {0.0f, 1.0f, 3.0f, 6.0f};
  const f32 e[] = {-10.0f, -9.0f, -8.0f, -7.0f};
  for (i32 m = 1; m <= 4; ++m) {
    QCTLSERA(m, 1) = h[m - 1];
    QCTLSERA(m, 2) = QCTLSERB(m, 2) = e[m - 1];
    for (i32 k = 1; k <= 2; ++k) {
      QCTLTAB(m, 1, k, 1) = k * (3.0f + 2.0f * h[m - 1]);
      for (i32 md = 1; md <= 4; ++md) {
        const f32 su = e[m - 1], sd = e[md - 1];
        QCTLTAB(m, md, k, 2) = k * (1.0f + 2.0f * su - sd + 0.5f * su * sd);
      }
    }
  }
  QCTLSERC(1) = QCTLSERE(1) = 1.0f;
  NSTRUCT = 1;
  STRUCT_IU(1) = 2, STRV1(1) = 2, STRUCT_ID(1) = 3, STRV3(1) = 2;
  STRV4(1) = 0;
  STRV5(1) = 1;
  QCTLAUX(1) = 1.0f;
}

i32 up() { return LIJ(2, 2); }
i32 down() { return LIJ(3, 2); }

// Surface elevations of the two cells from their depths over the -10 m bed.
void surfaces(f32 su, f32 sd) {
  HP(up()) = su + 10.0f;
  HP(down()) = sd + 10.0f;
}

class Structures : public ::testing::Test {
 protected:
  void SetUp() override { make_structure_basin(); }
};

TEST_F(Structures, SingleValuedLinearTableIsReadExactly) {
  const struct {
    f32 head;
    const char* what;
  } cases[] = {{0.4f, "inside the first interval"},
               {2.2f, "inside"},
               {3.0f, "on an entry"},
               {6.0f, "on the last entry"},
               {5.9f, "in the last interval"}};
  for (const auto& c : cases) {
    surfaces(-4.0f + c.head, -4.0f);
    step_sources(5);
    for (i32 k = 1; k <= 2; ++k) {
      EXPECT_NEAR(QCTLLK(k, 1), k * (3.0 + 2.0 * c.head), 2e-5 * k) << c.what;
      EXPECT_FLOAT_EQ(QSUMLK(up(), k), -QCTLLK(k, 1));
      EXPECT_FLOAT_EQ(QSUMLK(down(), k), QCTLLK(k, 1));
    }
  }
}

TEST_F(Structures, HeadOnAnAxisEntryGivesTheTabulatedFlowExactly) {
  // A head of 0 (the first entry) does not flow at all.
  for (i32 m = 2; m <= 4; ++m) {
    surfaces(-4.0f + QCTLSERA(m, 1), -4.0f);
    step_sources(5);
    EXPECT_EQ(QCTLLK(1, 1), QCTLTAB(m, 1, 1, 1)) << "entry " << m;
    EXPECT_EQ(QCTLLK(2, 1), QCTLTAB(m, 1, 2, 1)) << "entry " << m;
  }
}

TEST_F(Structures, DoubleValuedBilinearTableIsReadExactly) {
  STRV4(1) = 2;
  STRV5(1) = 2;
  const struct {
    f32 su, sd;
  } cases[] = {{-9.5f, -9.75f}, {-7.2f, -8.9f}, {-8.0f, -9.0f}, {-7.0f, -7.0f}, {-9.8f, -7.01f}};
  for (const auto& c : cases) {
    surfaces(c.su, c.sd);
    step_sources(5);
    const f64 want = 1.0 + 2.0 * c.su - c.sd + 0.5 * c.su * c.sd;
    EXPECT_NEAR(QCTLLK(1, 1), want, 2e-5) << c.su << " " << c.sd;
    EXPECT_NEAR(QCTLLK(2, 1), 2.0 * want, 4e-5);
    EXPECT_NEAR(QSUMLK(up(), 1) + QSUMLK(down(), 1), 0.0, 1e-6);
  }
  // A downstream level at or below the first entry is read just above it.
  surfaces(-8.5f, -12.0f);
  step_sources(5);
  EXPECT_NEAR(QCTLLK(1, 1), 1.0 + 2.0 * -8.5 - -9.999 + 0.5 * -8.5 * -9.999, 1e-4);
}

TEST_F(Structures, NoFlowBelowTheThresholdLevelOrOutOfACellWithoutWater) {
  // Type 0 whose upstream level lies below a positive lowest flowing level.
  STRTABREAL(1) = 2.0f;
  surfaces(1.5f, -3.0f);
  step_sources(5);
  EXPECT_EQ(QCTLLK(1, 1), 0.0f);
  STRTABREAL(1) = 0.0f;
  // Upstream depth between the dry depth and the wet depth: nothing moves.
  HP(up()) = 0.07f;
  HP(down()) = 0.0f;
  BELV(down()) = -20.0f;
  step_sources(5);
  EXPECT_EQ(QCTLLK(1, 1), 0.0f);
  EXPECT_EQ(QSUMLK(down(), 1), 0.0f);
  // Upstream depth below the dry depth: no reversed flow out of the downstream cell.
  HP(up()) = 0.01f;
  HP(down()) = 9.0f;
  step_sources(5);
  EXPECT_EQ(QCTLLK(1, 1), 0.0f);
  EXPECT_EQ(QSUMLK(down(), 1), 0.0f);
  // Type -1 takes the flow out of the model: the downstream cell receives nothing.
  STRV4(1) = -1;
  HP(up()) = 2.2f;
  step_sources(5);
  EXPECT_NEAR(QCTLLK(1, 1), 3.0 + 2.0 * 2.2, 2e-5);
  EXPECT_EQ(QSUMLK(down(), 1), 0.0f);
  EXPECT_EQ(QSUMLK(LC, 1), 0.0f);
}

TEST_F(Structures, CapNeverTakesMoreThanTheWaterAboveTheDryDepthAfterTheWidthFactor) {
  STRV6(1) = 1;
  QCTLAUX(1) = 100.0f;  // the upstream cell's J-size
  for (f32 depth : {0.06f, 0.2f, 0.6f, 3.0f}) {
    surfaces(-10.0f + depth, -10.0f + depth - 0.5f);
    // Head 0.5: 4 and 8 m3/s per unit width, 400 and 800 m3/s in total.
    step_sources(5);
    const f64 taken = (static_cast<f64>(QCTLLK(1, 1)) + QCTLLK(2, 1)) * DTSTEP;
    const f64 above_dry = (depth - HDRYMIN) * CELLAREA(up());
    EXPECT_LE(taken, above_dry * (1.0 + 1e-5)) << "depth " << depth;
    if (depth >= 0.1f && 1200.0 * DTSTEP > above_dry) {
      EXPECT_NEAR(taken, above_dry, above_dry * 1e-5) << "depth " << depth;
    }
  }
  surfaces(-10.0f + 3.0f, -10.0f + 2.5f);
  step_sources(5);
  EXPECT_NEAR(QCTLLK(1, 1), 400.0, 1e-3);
  EXPECT_NEAR(QCTLLK(2, 1), 800.0, 1e-3);
}

TEST_F(Structures, TypeOneRelaxesToTheTableFlowUnderASteadyHead) {
  STRV4(1) = 1;
  STRTABREAL(1) = 0.02f;   // relaxation rate
  surfaces(-4.0f, -8.0f);  // head 4, its root 2: table flow 7 and 14
  for (i32 n = 1; n <= 200; ++n) step_sources(n);
  EXPECT_NEAR(QCTLLK(1, 1), 7.0, 1e-4);
  EXPECT_NEAR(QCTLLK(2, 1), 14.0, 2e-4);
  EXPECT_NEAR(QCTLCARD(1, 1), 7.0, 1e-4);
  // The three-time-level step keeps the relaxed flow as well.
  TIMELOOPOPT = 0;
  for (i32 k = 1; k <= 2; ++k) QCTLCARD(k, 1) = 0.0f;
  for (i32 n = 1; n <= 200; ++n) {
    N = n;
    CALQVS(3);
  }
  EXPECT_NEAR(QCTLLK(1, 1), 7.0, 1e-4);
}

class StructureStop : public HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    make_structure_basin();
  }
};

struct StopCase {
  const char* name;
  i32 type, table;
  f32 su, sd;
};

TEST_F(StructureStop, HeadOutsideItsTableStopsWithTheExactRecords) {
  const std::string id = " NCTL,NCTLT,IU,JU,ID,JD =     1    1    2    2    3    2\n";
  const std::string id2 = " NCTL,NCTLT,IU,JU,ID,JD =     1    2    2    2    3    2\n";
  const std::string axes =
      " HUF,HUL,HDF,HDL =    -0.1000E+02   -0.7000E+01   -0.1000E+02   -0.7000E+01\n";
  const StopCase cases[] = {
      {"single, above the last entry", 0, 1, 3.0f, -4.0f},
      {"double, upstream", 2, 2, -6.0f, -9.0f},
      {"double, downstream", 2, 2, -8.0f, -5.0f},
  };
  // After the records: the row of card C32, the table, the step, the value against the table's
  // range, and what must fit.
  const std::string head_fit =
      ": THE TABLE MUST SPAN EVERY HEAD THE RUN REACHES: ITS HEADS AND THE OFFSETS AND WEIGHTS OF "
      "ITS HEADER (QCTL.INP), OR THE DEPTH AND BED OF THE CELL (DXDY.INP, WITH THE LEAST DEPTH, "
      "OFFSETS AND SCALES OF CARD C11), DO NOT FIT\n";
  const std::string elevation_fit =
      ": THE TABLE MUST SPAN EVERY ELEVATION THE RUN REACHES: ITS ELEVATIONS AND THE OFFSETS OF "
      "ITS HEADER (QCTL.INP), OR THE DEPTHS AND BEDS OF THE CELLS (DXDY.INP, WITH THE LEAST DEPTH, "
      "OFFSETS AND SCALES OF CARD C11), DO NOT "
      "FIT\n";
  const std::string want[] = {
      " SINGLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS \n" + id +
          " SELU,HU,SELD,HD =     0.3000E+01    0.1300E+02   -0.4000E+01    0.6000E+01\n" +
          "CARD C32 ROW 1 (THE STRUCTURE OUT OF CELL I,J = 2 2, TYPE 0) LOOKS UP TABLE 1 OF "
          "QCTL.INP AT STEP 5 WITH THE HEAD (UPSTREAM ELEVATION x WEIGHT - DOWNSTREAM x WEIGHT) = "
          "7.0, OUTSIDE THE TABLE'S 4 VALUES FROM 0.0 TO 6.0" +
          head_fit,
      " DOUBLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS, UP \n" + id2 +
          " SELU,HU,SELD,HD =    -0.6000E+01    0.4000E+01   -0.9000E+01    0.1000E+01\n" + axes +
          "CARD C32 ROW 1 (THE STRUCTURE OUT OF CELL I,J = 2 2, TYPE 2) LOOKS UP TABLE 2 OF "
          "QCTL.INP AT STEP 5 WITH THE UPSTREAM ELEVATION = -6.0, OUTSIDE THE TABLE'S 4 VALUES "
          "FROM -10.0 TO -7.0" +
          elevation_fit,
      " DOUBLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS, DW \n" + id2 +
          " SELU,HU,SELD,HD =    -0.8000E+01    0.2000E+01   -0.5000E+01    0.5000E+01\n" + axes +
          "CARD C32 ROW 1 (THE STRUCTURE OUT OF CELL I,J = 2 2, TYPE 2) LOOKS UP TABLE 2 OF "
          "QCTL.INP AT STEP 5 WITH THE DOWNSTREAM ELEVATION = -5.0, OUTSIDE THE TABLE'S 4 VALUES "
          "FROM -10.0 TO -7.0" +
          elevation_fit,
  };
  for (int i = 0; i < 3; ++i) {
    const StopCase& c = cases[i];
    STRV4(1) = c.type;
    STRV5(1) = c.table;
    surfaces(c.su, c.sd);
    kovalog().create();
    kovalog().release();
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(step_sources(5)), ::testing::ExitedWithCode(1),
                "CONTROL STRUCTURE TABLE OUT OF BOUNDS")
        << c.name;
    EXPECT_EQ(log_text(), want[i]) << c.name;
  }
}

}  // namespace
}  // namespace kova::testing
