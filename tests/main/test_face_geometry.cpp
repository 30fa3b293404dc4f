// Face and cell metrics and the starting surface-elevation system: closed faces, cells that
// take no part, option 7 of card C5, unit cells, solver option 9, and the stop on a cell whose
// equation would be empty.
#include "grid/startup_fixture.hpp"

namespace kova {
namespace {

using testing::literally;

class FaceGeometry : public testing::StartupTest {
 protected:
  static void run() {
    AINIT();
    SETBCS();
    FACE_GEOMETRY();
    SURFACE_SYSTEM();
  }
};

TEST_F(FaceGeometry, UnitCellsWithEveryFaceOpen) {
  testing::draw_basin({"99999", "95559", "95559", "95559", "99999"}, 2, 1.0f, 1.0f, 1.0f);
  run();
  const i32 l = cell(3, 3);
  for (FArray<f32, 1>* a : {&AREAU, &AREAV, &AREAUINV, &AREAVINV, &XLENVINV, &FACEFACU, &FACEFACV,
                            &YLENVINV, &CELLAREA, &CELLAREAINV, &SMOOTHA, &SMOOTHB})
    EXPECT_EQ((*a)(l), 1.0f) << a->name();
  EXPECT_EQ(WETDRYB(l), 0.5f);
  EXPECT_EQ(SOLVCOEFA(l), 0.5f);
  EXPECT_FLOAT_EQ(CELLINIT3(l), 0.5f / 9.81f);
}

// A closed face keeps its area and reciprocals but conducts nothing.
TEST_F(FaceGeometry, ClosedFaceHasNoConductanceNorHalfWidth) {
  testing::draw_basin({"9999", "9559", "9999"}, 2, 10.0f, 20.0f, 3.0f);
  run();
  EXPECT_EQ(FACEU(2), 0.0f);
  EXPECT_EQ(SMOOTHB(2), 0.0f);
  EXPECT_EQ(SOLVMASKB(2), 0.0f);
  EXPECT_EQ(WETDRYB(2), 0.0f);
  EXPECT_FLOAT_EQ(AREAU(2), 200.0f);
  EXPECT_FLOAT_EQ(XLENVINV(2), 0.1f);
  EXPECT_FLOAT_EQ(SMOOTHB(3), 3.0f * 20.0f / 10.0f);
  EXPECT_FLOAT_EQ(CELLAREA(3), 200.0f);
}

// Two cells: the west one an open-boundary cell, which takes no part in the system.
TEST_F(FaceGeometry, SurfaceSystemOfACellThatTakesNoPartAndOfOption7) {
  for (i32 option : {0, 1}) {
    SCOPED_TRACE(option);
    testing::draw_basin({"9999", "9559", "9999"}, 2, 10.0f, 10.0f, 2.0f, -2.0f, {.nobcw = 1});
    NOBCW = 1;
    IELBW(1) = 2, OBCJ2(1) = 2, LELBW(1) = 2;
    C5OPT7 = option;
    run();
    EXPECT_EQ(CELLSWITCH(2), 0.0f);
    for (FArray<f32, 1>* a : {&OBCPSUM1, &OBCPSUM2, &OBCPSUM3, &OBCPSUM4, &CCE})
      EXPECT_EQ((*a)(2), 0.0f) << a->name();
    EXPECT_EQ(PSURFBC(2), 1.0f);
    EXPECT_EQ(CCC(2), 1.0f);
    EXPECT_EQ(CGWORK(2), 1.0f);
    // Cell 3 couples to cell 2 through its west face.
    const f32 c = -(9.81f * 10.0f * 10.0f * 1.0f * (1.0f / 100.0f));
    EXPECT_FLOAT_EQ(OBCPSUM1(3), c * 2.0f);
    EXPECT_EQ(OBCPSUM4(3), 0.0f);
    const f32 start = option == 1 ? 0.0f : 1.0f;
    EXPECT_FLOAT_EQ(PSURFBC(3), start - c * 2.0f);
    EXPECT_FLOAT_EQ(CCC(3), start - 0.25f * c * 2.0f);
    EXPECT_FLOAT_EQ(CGWORK(3) * CCC(3), 1.0f);
  }
}

TEST_F(FaceGeometry, SolverOption9BuildsItsOwnSystem) {
  testing::draw_basin({"9999", "9559", "9999"});
  SOLVERTYPE = 9;
  run();
  EXPECT_EQ(CGWORK(2), 0.0f);
  EXPECT_EQ(OBCPSUM4(2), 0.0f);
  EXPECT_GT(SMOOTHB(3), 0.0f);
}

TEST_F(FaceGeometry, StopsOnAnIsolatedCellWhoseEquationWouldBeEmpty) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::draw_basin({"999", "959", "999"});
  C5OPT7 = 1;
  AINIT();
  SETBCS();
  FACE_GEOMETRY();
  EXPECT_EXIT(dying([] { SURFACE_SYSTEM(); }), ::testing::ExitedWithCode(1),
              literally("SURFACE-ELEVATION SYSTEM: CELL I,J = 2 2 HAS NO OPEN FACE, SO WITH "
                        "CARD C5 VALUE 7 = 1 ITS EQUATION IS EMPTY"));
}

}  // namespace
}  // namespace kova
