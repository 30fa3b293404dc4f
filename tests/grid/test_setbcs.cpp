// The boundary face switches: faces by cell type, land and grid edge, open boundaries and
// their interior faces, dead-end weights and partners of listed cells, list order and
// counts, the mask file, the diagnostic file, and the stops on card positions that are no
// water cells and on lists longer than the cell table.
#include "grid/startup_fixture.hpp"

namespace kova {
namespace {

using testing::Lists;
using testing::literally;

class SetBcs : public testing::StartupTest {
 protected:
  static void run() {
    AINIT();
    SETBCS();
  }
};

TEST_F(SetBcs, WestFaceByTheTypesOfTheCellAndItsNeighbour) {
  struct Case {
    char west, cell;
    f32 faceu;
  };
  const Case cases[] = {
      {'3', '1', 1.0f},                    // east side of 3 and west side of 1 open
      {'2', '1', 0.0f},                    // type 2 is closed to the east
      {'6', '1', 1.0f},                    // 6 next to 1 to 5: kept
      {'5', '3', 0.0f},                    // type 3 is closed to the west
      {'7', '3', 1.0f},                    // kept towards 6 and 7
      {'4', '6', 1.0f},                    // 6 meets 1 to 7 by their sides
      {'1', '7', 0.0f}, {'5', '8', 1.0f},  // a cell of type 8 keeps every face
      {'8', '5', 1.0f},                    // 5 next to 8: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.west) + c.cell);
    testing::draw_basin({"9999", std::string("9") + c.west + c.cell + "9", "9999"});
    run();
    EXPECT_EQ(FACEU(3), c.faceu);
    EXPECT_EQ(FACEU(2), c.west == '8' ? 1.0f : 0.0f);  // land to the west of cell 2
  }
}

// A water cell in the first column and one next to inactive land (type 0): both faces are
// closed like faces to land, never joined to the unrelated cell L - 1.
TEST_F(SetBcs, FacesTowardsTheGridEdgeAndInactiveLandAreClosed) {
  testing::draw_basin({"5599",  //
                       "5 59",  //
                       "9999"});
  run();
  const i32 edge = cell(1, 2);
  const i32 beside_zero = cell(3, 2);
  EXPECT_EQ(FACEU(edge), 0.0f);
  EXPECT_EQ(FACEU(beside_zero), 0.0f);
  EXPECT_EQ(FACEV(cell(2, 3)), 0.0f);  // south of it lies the type-0 position
  EXPECT_EQ(FACEU(cell(2, 3)), 1.0f);
  EXPECT_EQ(CELLFLAGB(edge), 1.0f);
}

TEST_F(SetBcs, NoWaterCellClosesTheDummyFaces) {
  testing::draw_basin({"999", "999"});
  run();
  EXPECT_EQ(LA, 1);
  EXPECT_EQ(BCEXTRAN, 0);
  EXPECT_EQ(FACEU(1), 0.0f);
  EXPECT_EQ(FACEV(2), 0.0f);
  EXPECT_EQ(NOPENBC, 0);
  EXPECT_EQ(NBCLIST, 0);
}

TEST_F(SetBcs, TriangularCellsAreMarked) {
  testing::draw_basin({"9999", "9159", "9999"});
  run();
  EXPECT_EQ(BCEXTRAN, 1);
  EXPECT_EQ(CELLFLAGB(2), 0.0f);
  EXPECT_EQ(CELLINIT1(2), 0.5f);
  EXPECT_EQ(CELLINIT1(3), 1.0f);
}

// West boundary cell (2,2) of a 3 x 2 basin: a boundary value of 1 closes the south face of
// the interior cell L + 1, a value of 2 leaves it.
TEST_F(SetBcs, WestBoundaryValueOneClosesTheInteriorFaceAlongTheBoundary) {
  for (i32 value : {1, 2}) {
    SCOPED_TRACE(value);
    testing::draw_basin({"99999", "95559", "95559", "99999"}, 2, 100, 100, 5, -5, {.nobcw = 1});
    NOBCW = 1;
    IELBW(1) = 2;
    OBCJ2(1) = 3;
    LELBW(1) = value;
    run();
    const i32 l = cell(2, 3);
    EXPECT_EQ(OBCL2(1), l);
    EXPECT_EQ(CELLSWITCH(l), 0.0f);
    EXPECT_EQ(FACEU(l), 0.0f);
    EXPECT_EQ(FACEV(l), 0.0f);
    EXPECT_EQ(OBCFACD(l + 1), 0.0f);
    EXPECT_EQ(FACEV(l + 1), value == 1 ? 0.0f : 1.0f);
    EXPECT_EQ(OBCFACB(l + 1), value == 1 ? 0.0f : 1.0f);
    EXPECT_EQ(BCWGTW(l), 0.0f);
    EXPECT_EQ(BCWGTE(l), 2.0f);
    EXPECT_EQ(NOPENBC, 1);
    EXPECT_EQ(LBCFLAGV(1), l + 1);
    EXPECT_EQ(LBCFLAGU(1), l);
  }
}

TEST_F(SetBcs, OpenBoundaryCellsAreListedSouthWestEastNorth) {
  testing::draw_basin({"999999", "955559", "955559", "955559", "999999"}, 2, 100, 100, 5, -5,
                      {.nobcs = 2, .nobcw = 1, .nobcn = 1});
  NOBCS = 2;
  NOBCW = 1;
  NOBCN = 1;
  IELBS(1) = 3, OBCJ1(1) = 2, LELBS(1) = 2;
  IELBS(2) = 4, OBCJ1(2) = 2, LELBS(2) = 2;
  IELBW(1) = 2, OBCJ2(1) = 3, LELBW(1) = 2;
  IELBN(1) = 3, OBCJ4(1) = 4, LELBN(1) = 2;
  run();
  EXPECT_EQ(NOPENBC, 4);
  const i32 expected[] = {cell(3, 2), cell(4, 2), cell(2, 3), cell(3, 4)};
  for (i32 k = 1; k <= 4; ++k) {
    EXPECT_EQ(LTRANMASK(k), expected[k - 1]);
    EXPECT_EQ(LBCFLAG(k), expected[k - 1]);
  }
  EXPECT_EQ(LBCFLAGU(1), cell(3, 3));  // south: the partner to the north
  EXPECT_EQ(LBCFLAGU(4), cell(3, 3));  // north: the partner to the south
  EXPECT_EQ(BCWGTS(cell(3, 2)), 0.0f);
  EXPECT_EQ(BCWGTN(cell(3, 2)), 2.0f);
  EXPECT_EQ(BCWGTS(cell(3, 4)), 2.0f);
  EXPECT_EQ(BCWGTN(cell(3, 4)), 0.0f);
  EXPECT_EQ(NBCLIST, 4);
}

// A source at the west end of a one-cell-wide east-west channel can only discharge east:
// the east face takes the whole weight and the next face gets the boundary weight.
TEST_F(SetBcs, SourceAtTheDeadEndOfAChannel) {
  testing::draw_basin({"999999", "955559", "999999"}, 2, 100, 100, 5, -5, {.nqsij = 1});
  NQSIJ = 1;
  QSIJ_I(1) = 2;
  QSI(1) = 2;
  QSJ(1) = 1;
  BCWEIGHT = 0.25f;
  run();
  const i32 l = cell(2, 2);
  EXPECT_EQ(QSIJL(1), l);
  EXPECT_EQ(QSIJAUX(1), 100.0f);
  EXPECT_EQ(BCWGTW(l), 0.0f);
  EXPECT_EQ(BCWGTE(l), 2.0f);
  EXPECT_EQ(LBCFLAG(1), l);
  EXPECT_EQ(LBCFLAGV(1), l + 1);
  EXPECT_EQ(LBCFLAGU(1), l);
  EXPECT_EQ(OBCFACD(l), 0.0f);
  EXPECT_EQ(OBCFACC(l), 0.0f);
  EXPECT_EQ(OBCFACD(l + 1), 0.25f);
  EXPECT_EQ(OBCFACC(l + 1), 0.25f);
  EXPECT_EQ(NBCLIST, 1);
}

TEST_F(SetBcs, SourceWithEveryFaceOpenKeepsItsWeightsAndIsItsOwnPartner) {
  testing::draw_basin({"99999", "95559", "95559", "95559", "99999"}, 2, 100, 100, 5, -5,
                      {.nqsij = 1});
  NQSIJ = 1;
  QSIJ_I(1) = 3;
  QSI(1) = 3;
  QSJ(1) = 3;
  run();
  const i32 l = cell(3, 3);
  for (FArray<f32, 1>* w : {&BCWGTW, &BCWGTE, &BCWGTS, &BCWGTN}) EXPECT_EQ((*w)(l), 1.0f);
  EXPECT_EQ(LBCFLAGV(1), l);
  EXPECT_EQ(LBCFLAGU(1), l);
  EXPECT_EQ(QSIJAUX(1), 200.0f);
}

TEST_F(SetBcs, JetOfTypeTwoAddsTwoEntriesAfterTheOpenBoundaries) {
  testing::draw_basin({"99999", "95559", "95559", "99999"}, 2, 100, 100, 5, -5, {.nqjpij = 2});
  NQJPIJ = 2;
  JP_I(1) = 2, JP_J(1) = 2, JETA3(1) = 2, JPPARI9(1) = 4, JETB10(1) = 3;
  JP_I(2) = 1, JP_J(2) = 3, JETA3(2) = 3;
  run();
  EXPECT_EQ(NBCLIST, 3);
  EXPECT_EQ(LBCFLAG(1), cell(2, 2));
  EXPECT_EQ(LBCFLAG(2), cell(4, 3));
  EXPECT_EQ(LBCFLAG(3), cell(3, 3));
  EXPECT_EQ(LBCFLAGV(2), 1);
  EXPECT_EQ(LBCFLAGU(3), 1);
}

TEST_F(SetBcs, MaskClosesAFaceAfterItsLengthsAreSet) {
  testing::draw_basin({"99999", "95559", "99999"});
  SETBCOPT = 1;
  write("mask.inp", "1\n2\n3\n4\n5\n6\n1\n3 2 1\n");
  quietly([] { run(); });
  const i32 l = cell(3, 2);
  EXPECT_EQ(FACESW2(l), 0.0f);
  EXPECT_EQ(FACEU(l), 0.0f);
  EXPECT_FLOAT_EQ(XLENU(l), 100.0f);
  EXPECT_FLOAT_EQ(YLENU(l), 100.0f);
}

// A closed west face next to an open east face takes the width the cell has at its west
// side when the width changes linearly towards the east neighbour.
TEST_F(SetBcs, ClosedFaceLengthFollowsTheWidthTowardsTheOpenSide) {
  testing::draw_basin({"9999", "9559", "9999"});
  DYCELL(3) = 140.0f;
  run();
  EXPECT_FLOAT_EQ(YLENU(2), 100.0f - 50.0f * (40.0f * 2.0f / 200.0f));
  EXPECT_FLOAT_EQ(XLENU(2), 100.0f);
  EXPECT_FLOAT_EQ(YLENU(3), 120.0f);
}

TEST_F(SetBcs, DiagnosticFileUnderTheDebugSwitch) {
  testing::draw_basin({"9999", "9559", "9999"});
  IDEBUG = true;
  run();
  EXPECT_EQ(testing::slurp("#output/SETBC.DIA"),
            "    2    2   0.0000E+00   0.1000E+01   0.0000E+00   0.0000E+00   0.1000E+01\n"
            "    3    2   0.1000E+01   0.0000E+00   0.0000E+00   0.0000E+00   0.1000E+01\n");
}

TEST_F(SetBcs, StopsOnCardPositionsThatAreNoWaterCells) {
  struct Case {
    void (*set)();
    const char* message;
  };
  const Case cases[] = {
      {[] { NOBCS = 1, IELBS(1) = 1, OBCJ1(1) = 2; },
       "KOVA.INP CARD C18: RECORD 1: I,J = 1 2 IS NOT A WATER CELL"},
      {[] { NOBCN = 1, IELBN(1) = 3, OBCJ4(1) = 9; },
       "KOVA.INP CARD C21: RECORD 1: I,J = 3 9 IS NOT A WATER CELL"},
      {[] { NQSIJ = 1, QSIJ_I(1) = 0, QSI(1) = 0; },
       "KOVA.INP CARD C24: RECORD 1: I,J = 0 0 IS NOT A WATER CELL"},
      {[] { NQJPIJ = 1, JP_I(1) = 2, JP_J(1) = 2, JETA3(1) = 2, JPPARI9(1) = 5, JETB10(1) = 2; },
       "KOVA.INP CARD C28: RECORD 1: I,J = 5 2 IS NOT A WATER CELL"},
      {[] { NSTRUCT = 1, STRUCT_IU(1) = 2, STRV1(1) = 2, STRUCT_ID(1) = 3, STRV3(1) = 0; },
       "KOVA.INP CARD C32: RECORD 1: I,J = 3 0 IS NOT A WATER CELL"},
      {[] { NWRCELL = 1, WR_IU(1) = 2, WRIUP(1) = 2, WR_ID(1) = 1, WRIDN(1) = 1; },
       "KOVA.INP CARD C33: RECORD 1: I,J = 1 1 IS NOT A WATER CELL"},
      {[] { NCBE = 1, ICBE(1) = 5, OBCCJ3(1) = 2; },
       "KOVA.INP CARD C57: RECORD 1: I,J = 5 2 IS NOT A WATER CELL"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Lists one{
      .nobcs = 1, .nobcn = 1, .ncbe = 1, .nqsij = 1, .nqjpij = 1, .nstruct = 1, .nwrcell = 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testing::draw_basin({"99999", "95559", "99999"}, 2, 100, 100, 5, -5, one);
    AINIT();
    c.set();
    EXPECT_EXIT(dying([] { SETBCS(); }), ::testing::ExitedWithCode(1), literally(c.message));
  }
}

// A structure without a downstream cell gives (0, 0); the structure still closes nothing
// downstream and is listed once.
TEST_F(SetBcs, StructureWithoutDownstreamCell) {
  testing::draw_basin({"99999", "95559", "99999"}, 2, 100, 100, 5, -5, {.nstruct = 1});
  NSTRUCT = 1;
  STRUCT_IU(1) = 3, STRV1(1) = 2, STRV6(1) = 2;
  run();
  EXPECT_EQ(NBCLIST, 1);
  EXPECT_EQ(QCTLAUX(1), 100.0f);
  EXPECT_EQ(LBCFLAG(1), cell(3, 2));
}

TEST_F(SetBcs, StopsWhenTheListsOutgrowTheCellTable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Four water cells: LCDIM = LC + 1 = 7 entries.
  testing::draw_basin({"999999", "955559", "999999"}, 2, 100, 100, 5, -5, {.nobcs = 8, .nqsij = 8});
  AINIT();
  NOBCS = 8;
  for (i32 m = 1; m <= 8; ++m) IELBS(m) = 2, OBCJ1(m) = 2;
  EXPECT_EXIT(dying([] { SETBCS(); }), ::testing::ExitedWithCode(1),
              literally("THE 8 OPEN-BOUNDARY CELLS OF CARDS C18 TO C21 EXCEED THE CELL TABLE "
                        "LCDIM = 7"));
  NOBCS = 0;
  NQSIJ = 8;
  for (i32 n = 1; n <= 8; ++n) QSIJ_I(n) = 3, QSI(n) = 2;
  EXPECT_EXIT(dying([] { SETBCS(); }), ::testing::ExitedWithCode(1),
              literally("THE BOUNDARY-CELL LIST NEEDS 8 ENTRIES"));
}

}  // namespace
}  // namespace kova
