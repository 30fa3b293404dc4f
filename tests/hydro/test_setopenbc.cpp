// Open-boundary rows of the elevation system: the prescribed level from series, blending and
// tides, the fixed-level and radiation rows, the dry cell, a cell listed on two sides, the
// removal of the neighbour coupling, the checks of the card rows, and a boundary cell that
// holds its level through the external step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;
using testing::ObcCell;
using testing::ObcSide;

class SetopenbcTest : public HydroTest {};

// A 5 x 4 basin 10 m deep at rest, the listed cells open, two elevation series and one tidal
// constituent, a system with recognisable values (FP = 1, every coefficient -1).
void make_boundary_basin(const std::vector<ObcCell>& open, i32 nelevser = 2) {
  BasinSetup s;
  s.ni = 5;
  s.nj = 4;
  s.eta = 0.0f;
  s.open = open;
  s.nelevser = nelevser;
  s.ntidecon = 1;
  testing::make_basin(s);
  for (i32 l = 2; l <= LA; ++l) {
    FP(l) = 1.0f;
    OBCPSUM1(l) = OBCPSUM2(l) = OBCPSUM3(l) = OBCPSUM4(l) = -1.0f;
    PSURFBC(l) = 5.0f;
    OBCELEVA(l) = OBCELEVB(l) = 1.0f;
  }
  // Series 1: 0.7 m in all, from its four parts; series 2: 0.2 m.
  PSERFACB(1) = 0.2f * GRAV;
  PSERCELLB(1) = 0.3f * GRAV;
  PSERCELLA(1) = 0.1f * GRAV;
  PSERFACA(1) = 0.4f * GRAV;
  PSERCELLB(2) = 0.2f * GRAV;
  TIDEPERIOD(1) = 44712.0f;
  DTSTEP = DT;
  DTSTEPINV = 1.0f / DT;
}

void call_setopenbc() {
  const f32 half = 0.5f * DTSTEP;
  SETOPENBC(DTSTEP, half, DTSTEPINV, HU, HV);
}

// The magnitude of the face coefficient of the boundary face stored at cell f (U or V face).
f32 face_c(i32 f, bool v) {
  const f32 h = 0.5f * DTSTEP;
  return v ? 0.5f * h * GRAV * SOLVMASKA(f) * OBCELEVA(f) * HV(f) * FACEV(f)
           : 0.5f * h * GRAV * SOLVMASKB(f) * OBCELEVB(f) * HU(f) * FACEU(f);
}

TEST_F(SetopenbcTest, FixedLevelRowHoldsTheSeriesLevelAndFeedsTheNeighbour) {
  make_boundary_basin({{ObcSide::kWest, 1, 2}});
  OBCIDA2(1) = 1;
  const i32 l = LIJ(1, 2), li = l + 1;
  call_setopenbc();
  const f32 pb = 0.5f * PSERFACB(1) + PSERCELLB(1) + PSERCELLA(1) + 0.5f * PSERFACA(1);
  EXPECT_EQ(PSURFBC(l), DTSTEPINV * CELLAREA(l));
  EXPECT_EQ(FP(l), DTSTEPINV * CELLAREA(l) * pb);
  EXPECT_EQ(OBCPSUM1(l), 0.0f);
  EXPECT_EQ(OBCPSUM2(l), 0.0f);
  EXPECT_EQ(OBCPSUM3(l), 0.0f);
  EXPECT_EQ(OBCPSUM4(l), 0.0f);
  EXPECT_EQ(FP(li), 1.0f + face_c(li, false) * pb);
  EXPECT_EQ(OBCPSUM1(li), -1.0f);
  SETOPENBC2();
  EXPECT_EQ(OBCPSUM1(li), 0.0f);
}

TEST_F(SetopenbcTest, PrescribedLevelTable) {
  struct Case {
    const char* name;
    i32 nobcforc, sa, sb;
    f32 w;
    i32 ntidecon;
    f32 expect_m;  // level [m]
  };
  const Case cases[] = {
      {"first series", 0, 1, 0, 0.0f, 0, 0.7f},
      {"no blending without the forcing switch", 0, 1, 2, 1.0f, 0, 0.7f},
      {"second series number 0: no blending", 1, 1, 0, 1.0f, 0, 0.7f},
      {"weight 0 gives the first series", 1, 1, 2, 0.0f, 0, 0.7f},
      {"weight 1 gives the second series", 1, 1, 2, 1.0f, 0, 0.2f},
      {"series 0: the tide alone, a quarter period in", 0, 0, 0, 0.0f, 1, 0.35f},
      {"series and tide", 0, 2, 0, 0.0f, 1, 0.55f},
  };
  for (const Case& c : cases) {
    make_boundary_basin({{ObcSide::kEast, 5, 3}});
    NOBCFORC = c.nobcforc;
    OBCIDA3(1) = c.sa;
    OBCIDB3(1) = c.sb;
    OBCPAR3(1) = c.w;
    NTIDECON = c.ntidecon;
    OBHARMBN(1, 1) = 0.8f * GRAV;  // cosine part, zero a quarter period in
    OBHARMAN(1, 1) = 0.35f * GRAV;
    DT = 1.0f;
    N = 11178;  // a quarter of the period of 44712 s
    TIDECOS(1) = 7.0f;
    call_setopenbc();
    const i32 l = LIJ(5, 3);
    EXPECT_NEAR(FP(l) / (DTSTEPINV * CELLAREA(l)) / GRAV, c.expect_m, 1e-6f) << c.name;
    if (c.ntidecon == 0) {
      EXPECT_EQ(TIDECOS(1), 7.0f) << c.name;  // not touched
    } else {
      EXPECT_NEAR(TIDECOS(1), 0.0f, 1e-7f) << c.name;
      EXPECT_EQ(TIDESIN(1), 1.0f) << c.name;
    }
  }
}

TEST_F(SetopenbcTest, DryBoundaryCellIsHeldJustAboveItsBed) {
  // Level 9.99 m below the surface: less than the dry depth over the 10 m deep bed.
  make_boundary_basin({{ObcSide::kSouth, 3, 1}});
  OBCIDA1(1) = 2;
  PSERCELLB(2) = -9.99f * GRAV;
  const i32 l = LIJ(3, 1), li = LJPLUS(l);
  call_setopenbc();
  EXPECT_FLOAT_EQ(FP(l) / (DTSTEPINV * CELLAREA(l)), (BELV(l) + 0.01f * HDRYMIN) * GRAV);
  EXPECT_EQ(FP(li), 1.0f);  // nothing fed into the neighbour
  SETOPENBC2();
  EXPECT_EQ(OBCPSUM2(li), 0.0f);

  // A level whose depth is exactly the dry depth is not dry.
  make_boundary_basin({{ObcSide::kSouth, 3, 1}});
  OBCIDA1(1) = 2;
  HDRYMIN = 0.25f;
  PSERCELLB(2) = -9.75f * GRAV;
  const f32 pb = PSERCELLB(2);
  ASSERT_EQ(pb / GRAV - HDRYMIN, BELV(l));
  call_setopenbc();
  EXPECT_EQ(FP(l), DTSTEPINV * CELLAREA(l) * pb);
  EXPECT_EQ(FP(li), 1.0f + face_c(li, true) * pb);
}

TEST_F(SetopenbcTest, RadiationRowAndItsFallbackToTheFixedLevel) {
  make_boundary_basin({{ObcSide::kNorth, 3, 4, 1}});
  OBCIDA4(1) = 2;
  const i32 l = LIJ(3, 4), li = LJMINUS(l);
  QYEXPL(l) = 30.0f;
  call_setopenbc();
  const f32 pb = PSERCELLB(2);
  const f32 c = face_c(l, true);
  const f32 c0 = std::sqrt(GRAV * HV(l));
  const f32 s = c0 * 0.5f * DTSTEP * YLENVINV(l);
  EXPECT_EQ(PSURFBC(l), c * (1.0f + s) / s);
  EXPECT_EQ(OBCPSUM2(l), -c);
  EXPECT_EQ(OBCPSUM1(l), 0.0f);
  EXPECT_EQ(FP(l), c * (2.0f * pb + 1.0f * c0 * QYEXPL(l) * FACEFACV(l) / HV(l)) / s);
  EXPECT_EQ(FP(li), 1.0f);
  SETOPENBC2();
  EXPECT_EQ(OBCPSUM3(li), -1.0f);  // the radiation row keeps the coupling both ways

  // With its face closed by the wetting and drying the radiation cell has no conducting face:
  // it takes the fixed-level row, and its neighbour's coupling goes.
  make_boundary_basin({{ObcSide::kNorth, 3, 4, 1}});
  OBCIDA4(1) = 2;
  FACEV(l) = 0.0f;
  call_setopenbc();
  EXPECT_EQ(PSURFBC(l), DTSTEPINV * CELLAREA(l));
  EXPECT_EQ(FP(l), DTSTEPINV * CELLAREA(l) * pb);
  EXPECT_EQ(FP(li), 1.0f);
  SETOPENBC2();
  EXPECT_EQ(OBCPSUM3(li), 0.0f);

  // Likewise when its level is dry.
  make_boundary_basin({{ObcSide::kNorth, 3, 4, 1}});
  OBCIDA4(1) = 2;
  PSERCELLB(2) = -20.0f * GRAV;
  call_setopenbc();
  EXPECT_EQ(PSURFBC(l), DTSTEPINV * CELLAREA(l));
  EXPECT_GT(PSURFBC(l), 0.0f);
}

TEST_F(SetopenbcTest, CellOnTwoSidesTakesTheRowOfTheLaterSide) {
  // The corner (1,1) on the west and on the south side; the sides are built west first.
  make_boundary_basin({{ObcSide::kWest, 1, 1}, {ObcSide::kSouth, 1, 1, 1}});
  OBCIDA2(1) = 1;
  OBCIDA1(1) = 2;
  const i32 l = LIJ(1, 1), east = l + 1, north = LJPLUS(l);
  call_setopenbc();
  // The west listing fed its level into the east neighbour; the south listing (radiation)
  // then decided the row: coupling only toward the north neighbour.
  const f32 pw = 0.5f * PSERFACB(1) + PSERCELLB(1) + PSERCELLA(1) + 0.5f * PSERFACA(1);
  EXPECT_EQ(FP(east), 1.0f + face_c(east, false) * pw);
  EXPECT_EQ(OBCPSUM3(l), -face_c(north, true));
  EXPECT_EQ(OBCPSUM4(l), 0.0f);
  EXPECT_EQ(FP(north), 1.0f);
  SETOPENBC2();
  EXPECT_EQ(OBCPSUM1(east), 0.0f);    // the west listing was a fixed level
  EXPECT_EQ(OBCPSUM2(north), -1.0f);  // the south one radiates
}

TEST_F(SetopenbcTest, BadCardRowsStopNamingCardRowAndValue) {
  struct Case {
    const char* name;
    ObcCell cell;
    int what;  // 0 not water, 1 as given, 2 series 3, 3 switch -1
    const char* message;
  };
  const Case cases[] = {
      {"not a water cell",
       {ObcSide::kWest, 1, 2},
       0,
       "KOVA.INP CARD C19 \\(WEST OPEN BOUNDARY\\), ROW 1, CELL I,J = 1 2: THE CELL IS NOT A "
       "WATER CELL"},
      {"west cell without an interior neighbour",
       {ObcSide::kWest, 5, 2},
       1,
       "CARD C19 .*CELL I,J = 5 2: ITS INTERIOR NEIGHBOUR \\(EAST\\) IS NOT A WATER CELL ACROSS AN "
       "OPEN FACE"},
      {"north cell on the south edge",
       {ObcSide::kNorth, 3, 1},
       1,
       "CARD C21 .*INTERIOR NEIGHBOUR \\(SOUTH\\) IS NOT A WATER CELL"},
      {"series beyond NELEVSER",
       {ObcSide::kSouth, 3, 1},
       2,
       "CARD C18 .*ELEVATION SERIES NUMBER 3 LIES OUTSIDE 0..2"},
      {"negative radiation switch",
       {ObcSide::kEast, 5, 2},
       3,
       "CARD C20 .*RADIATION SWITCH -1 IS NEGATIVE"},
  };
  for (const Case& c : cases) {
    make_boundary_basin({c.cell});
    if (c.what == 0) OBCL2(1) = 0;
    if (c.what == 2) OBCIDB1(1) = 3;
    if (c.what == 3) LELBE(1) = -1;
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(call_setopenbc()), ::testing::ExitedWithCode(1), c.message)
        << c.name;
  }
}

TEST_F(SetopenbcTest, FixedLevelCellHoldsItsLevelThroughTheStep) {
  BasinSetup s;
  s.ni = 12;
  s.nj = 3;
  s.eta = 0.0f;
  s.open = {{ObcSide::kWest, 1, 1}, {ObcSide::kWest, 1, 2}, {ObcSide::kWest, 1, 3}};
  s.nelevser = 1;
  testing::make_basin(s);
  for (i32 m = 1; m <= 3; ++m) OBCIDA2(m) = 1;
  PSERCELLB(1) = 0.2f * GRAV;
  for (int n = 0; n < 20; ++n) testing::step_external();
  for (int j = 1; j <= 3; ++j) {
    const i32 l = LIJ(1, j);
    EXPECT_NEAR(P(l) * GRAVINV, 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(HP(l), GRAVINV * P(l) - BELV(l));
  }
  EXPECT_GT(testing::eta_at(2, 2), 0.01f);  // the raised level is felt inside
}

}  // namespace
}  // namespace kova
