// The cell map: numbering in grid order, dummy entries, neighbour maps with the dummy cell
// wherever no water cell lies, mapped connections, the second numbering, the global-grid
// map and the stops on a wrong cell count, bad positions and a second numbering too large.
#include "grid/grid_fixture.hpp"

namespace kova {
namespace {

using testing::count_in;
using testing::literally;

class CellMap : public testing::GridProject {};

// The list holds addresses, so a loop over it reads whatever the latest CELLMAP call left in the
// arrays, also after a test has drawn a second map.
const FArray<i32, 1>* const kMaps[] = {&LJPLUS,       &LJMINUS,      &LIPLUSJPLUS,
                                       &LIMINUSJPLUS, &LIPLUSJMINUS, &LIMINUSJMINUS};

TEST_F(CellMap, OneWaterRowFramedByLandOfTypeNine) {
  testing::map_grid({"000000",  //
                     "999999",  //
                     "911119",  //
                     "999999",  //
                     "000000"});
  EXPECT_EQ(LA, 5);
  EXPECT_EQ(LC, 6);
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(IL(l), l);
    EXPECT_EQ(JL(l), 3);
    EXPECT_EQ(LCELLTYPE(l), 1);
    EXPECT_EQ(LIJ(IL(l), JL(l)), l);
    EXPECT_EQ(LJPLUS(l), LC);
    EXPECT_EQ(LJMINUS(l), LC);
    EXPECT_EQ(LIPLUSJPLUS(l), LC);
    EXPECT_EQ(LIMINUSJMINUS(l), LC);
  }
  // LIJ marks a position without a cell by 0, whereas the neighbour maps name LC for it; the two
  // conventions must not be mixed.
  EXPECT_EQ(LIJ(1, 3), 0);
  EXPECT_EQ(LIJ(6, 3), 0);
  for (const FArray<i32, 1>* m : kMaps) {
    // The two dummies point at each other (1 to 6 and 6 to 1), so following a neighbour from a
    // dummy still gives an index within 1 to LC.
    EXPECT_EQ((*m)(1), LC) << m->name();
    EXPECT_EQ((*m)(LC), 1) << m->name();
  }
  EXPECT_EQ(IL(1) + JL(1) + IL(LC) + JL(LC), 0);
  const std::string la = "  LA=         5\n\n\n";
  const std::string link = "         5         6\n";
  // The two pieces are joined before counting, so the line with 5 and 6 must follow the LA line
  // directly, once in each file.
  EXPECT_EQ(count_in(echo_text(), la + link), 1);
  EXPECT_EQ(count_in(log_text(), la + link), 1);
  // With no global-grid map read, the two counts are simply LC and LA.
  EXPECT_EQ(NGCELL, 6);
  EXPECT_EQ(OUT3DCELLS, 5);
}

TEST_F(CellMap, NeighboursOutsideTheGridOrOnInactiveLandAreTheDummyCell) {
  // Water touches the edge of the map, a type-0 position and a type-9 one; the inner
  // neighbours are water cells. L: (1,1)=2 (2,1)=3 (3,1)=4 (1,2)=5 (2,2)=6, LC = 7.
  testing::map_grid({"119",  //
                     "111"});
  EXPECT_EQ(LA, 6);
  EXPECT_EQ(LJMINUS(2), LC);       // row 0
  EXPECT_EQ(LIMINUSJPLUS(2), LC);  // column 0
  EXPECT_EQ(LJPLUS(2), 5);         // water
  EXPECT_EQ(LIPLUSJPLUS(2), 6);    // water
  EXPECT_EQ(LJPLUS(4), LC);        // type 9
  EXPECT_EQ(LIPLUSJPLUS(4), LC);   // column IC + 1
  EXPECT_EQ(LJPLUS(5), LC);        // row JC + 1
  // Cell 6 is at (2,2), so its diagonal is (3,1), cell 4: the diagonal is water although (3,2),
  // next to cell 6 in its own row, is land.
  EXPECT_EQ(LIPLUSJMINUS(6), 4);
  // A type-0 position beside water is no cell either: the entry is LC, never 0.
  testing::map_grid({"101",  //
                     "111"});
  // Both entries aim at the type-0 position (2,2), diagonally from (1,1) and straight up from
  // (2,1).
  EXPECT_EQ(LIPLUSJPLUS(2), LC);
  EXPECT_EQ(LJPLUS(3), LC);
  for (const FArray<i32, 1>* m : kMaps)
    for (i32 l = 1; l <= LC; ++l) EXPECT_NE((*m)(l), 0) << m->name() << " " << l;
}

TEST_F(CellMap, MappedPairTakesItsDiagonalsFromThePartnersRow) {
  // Two water rows; the pair joins (3,2) to (5,4): L of row 2 = 2..6, row 4 = 7..11.
  testing::prepare_grid({"9999999",  //
                         "9111119",  //
                         "9999999",  //
                         "9111119",  //
                         "9999999"});
  // CELLMAP reads the switch, the number of pairs and the pair itself, so they have to be set
  // before the call.
  MAPPGOPT = 1;
  GRIDFLAG = 1;
  MAPPG_I1(1) = 3;
  MAPJ1(1) = 2;
  MAPPG_I2(1) = 5;
  MAPJ2(1) = 4;
  quietly([] { CELLMAP(); });
  const i32 l1 = LIJ(3, 2), l2 = LIJ(5, 4);
  // The cell numbers serve as subscripts below, so a wrong one ends the test here.
  ASSERT_EQ(l1, 3);
  ASSERT_EQ(l2, 10);
  EXPECT_EQ(LJMINUS(l1), l2);
  EXPECT_EQ(LIPLUSJMINUS(l1), LIJ(6, 4));
  EXPECT_EQ(LIMINUSJMINUS(l1), LIJ(4, 4));
  EXPECT_EQ(LJPLUS(l2), l1);
  // The way back counts from (3,2): the diagonals of cell 10 are (4,2), cell 4, and (2,2), cell 2.
  EXPECT_EQ(LIPLUSJPLUS(l2), LIJ(4, 2));
  EXPECT_EQ(LIMINUSJPLUS(l2), LIJ(2, 2));
  // The other maps of the pair keep the plain rule.
  EXPECT_EQ(LJPLUS(l1), LC);
  EXPECT_EQ(LJMINUS(l2), LC);
  // The second numbering gets the same connection, expressed in its own cell numbers.
  EXPECT_EQ(LJMINUSLT(LIJLT(3, 2)), LIJLT(5, 4));
}

TEST_F(CellMap, SecondNumberingDropsTypesSevenAndEightAboveWaspOptionFive) {
  testing::prepare_grid({"9999",  //
                         "9789",  //
                         "9119",  //
                         "9999"});
  WASP_OPTION = 6;
  quietly([] { CELLMAP(); });
  // The main map keeps all four cells whatever the option; the second numbers only the two of type
  // 1 as 2 and 3, with 4 as its upper dummy.
  EXPECT_EQ(LA, 5);
  EXPECT_EQ(NLINKCELL, 3);
  EXPECT_EQ(NLINKCELL2, 4);
  EXPECT_EQ(LIJLT(2, 3), 0);
  EXPECT_EQ(LIJLT(3, 3), 0);
  EXPECT_EQ(LIJLT(2, 2), 2);
  EXPECT_EQ(ILLT(3), 3);
  EXPECT_EQ(JLLT(3), 2);
  // The dummy rule holds here with the second numbering's own last index, 4, and not with LC = 6.
  EXPECT_EQ(LJMINUSLT(2), NLINKCELL2);
  EXPECT_EQ(LJMINUSLT(NLINKCELL2), 1);
  EXPECT_EQ(LJMINUSLT(1), NLINKCELL2);
  // Option 5 counts all eight types.
  testing::prepare_grid({"9999",  //
                         "9789",  //
                         "9119",  //
                         "9999"});
  WASP_OPTION = 5;
  quietly([] { CELLMAP(); });
  EXPECT_EQ(NLINKCELL, 5);
  EXPECT_EQ(LIJLT(3, 3), 5);
}

TEST_F(CellMap, WrongCellCountStopsWithBothCounts) {
  struct Case {
    i32 lc;
    const char* message;
  };
  const Case cases[] = {
      {7,
       " LC =    6 DETERMINED IN CELLMAP INCONSITENT WITH INPUT VALUE =    7\n\n CELL.INP HOLDS 4 "
       "WATER CELLS (TYPES 1 TO 8), WHICH NEED LC = 4 + 2 = 6; CARD C9 VALUE 3 GIVES LC = 7 (5 "
       "WATER CELLS): SET LC TO 6 IF CELL.INP IS RIGHT, ELSE MAKE CELL.INP HOLD 5 WATER CELLS\n"},
      {5, " LC =    6 DETERMINED IN CELLMAP INCONSITENT WITH INPUT VALUE =    5\n\n CELL.INP HOLDS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lc);
    // The last argument is the LC given as input; the row drawn has four water cells and needs 6,
    // so 7 and 5 miss it on either side.
    testing::prepare_grid({"911119"}, 2, c.lc);
    EXPECT_EXIT(dying([] { CELLMAP(); }), ::testing::ExitedWithCode(1), literally(c.message));
    // The stop happens in a child process, so the message is found here only if it reached the
    // files on disk before the exit. The two messages differ in the input value, so neither can be
    // counted for the other.
    EXPECT_EQ(count_in(log_text(), c.message), 1);
    EXPECT_EQ(count_in(echo_text(), c.message), 1);
  }
}

TEST_F(CellMap, BadPositionsAndOversizedSecondNumberingStop) {
  struct Case {
    const char* what;
    std::function<void()> set;
    const char* message;
  };
  const Case cases[] = {
      {"mapped pair on land",
       [] {
         // Record 1 joins two water cells and passes; the stop has to name record 2, whose second
         // end (1,2) is land.
         MAPPGOPT = 1;
         GRIDFLAG = 2;
         MAPPG_I1(1) = 2, MAPJ1(1) = 2, MAPPG_I2(1) = 2, MAPJ2(1) = 1;
         MAPPG_I1(2) = 2, MAPJ1(2) = 2, MAPPG_I2(2) = 1, MAPJ2(2) = 2;
       },
       "MAPPGNS.INP: RECORD 2: I,J = 1 2 IS NOT A WATER CELL"},
      {"mapped pair outside the grid",
       [] {
         // I = 0 lies outside the map, yet gives the same message as land.
         MAPPGOPT = 1;
         GRIDFLAG = 1;
         MAPPG_I1(1) = 0, MAPJ1(1) = 2, MAPPG_I2(1) = 2, MAPJ2(1) = 1;
       },
       "MAPPGNS.INP: RECORD 1: I,J = 0 2 IS NOT A WATER CELL"},
      {"second numbering above LC - 1",
       [] {
         // This turns (1,1) into water, and (1,2) follows, so the second map holds 5 cells against
         // 3. Both positions disagree with the main map; the message names (1,1).
         for (i32 i = 1; i <= IC; ++i) IJCTLT(i, 1) = 1;
         IJCTLT(1, 2) = 1;
       },
       "CELLLT.INP: I,J = 1 1 IS A WATER CELL OF CELLLT.INP BUT NOT OF CELL.INP (TYPES 9 AND 1): "
       "CELLLT.INP HOLDS 5 WATER CELLS, CELL.INP 3 (CARD C9 VALUE 3: LC - 2)"},
      {"second numbering on land of the main map",
       [] { IJCTLT(1, 2) = 5; },
       "CELLLT.INP: I,J = 1 2 IS A WATER CELL OF CELLLT.INP BUT NOT OF CELL.INP (TYPES 9 AND 5)"},
      {"a water cell of the main map that the second lacks",
       [] { IJCTLT(2, 2) = 9; },
       "CELLLT.INP: I,J = 2 2 IS A WATER CELL OF CELL.INP BUT NOT OF CELLLT.INP (TYPES 1 AND 9): "
       "CELLLT.INP HOLDS 2 WATER CELLS, CELL.INP 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::prepare_grid({"999",  //
                           "919",  //
                           "911"});
    // The change comes after the grid is prepared, because it overwrites entries of the freshly
    // drawn maps.
    c.set();
    EXPECT_EXIT(dying([] { CELLMAP(); }), ::testing::ExitedWithCode(1), literally(c.message));
  }
}

TEST_F(CellMap, GlobalGridMapIsReadWhenCellCentresAndEntriesAreAsked) {
  // Four header lines come first, then the two counts, then one record per cell, whose last two
  // numbers are its I,J in this grid.
  write("GCELLMP.INP", "H1\nH2\nH3\nH4\n 40 30\n 11 21 2 2\n 12 21 3 2\n");
  testing::prepare_grid({"9999",  //
                         "9119",  //
                         "9999"});
  LXLYOPT = 1;
  OUT3DOPT = 2;
  // Two records are expected, and the arrays that take them are sized to match before the call.
  NGCELLMPDIM = 2;
  GCELL_I.allocate(Dim(2));
  GLOBALI.allocate(Dim(2));
  GLOBALJ.allocate(Dim(2));
  const std::string out = quietly([] { CELLMAP(); });
  EXPECT_EQ(out.find("READING"), std::string::npos);
  EXPECT_EQ(NGCELL, 40);
  EXPECT_EQ(OUT3DCELLS, 30);
  EXPECT_EQ(GCELL_I(2), 12);
  EXPECT_EQ(GLOBALI(2), 21);
  EXPECT_EQ(GLOBALJ(1), 2);
  EXPECT_EQ(GLOBALJ(2), 3);

  // Record 2 now points at (1,2), which is land. The options and array sizes set above still
  // apply.
  write("GCELLMP.INP", "H1\nH2\nH3\nH4\n 40 30\n 11 21 2 2\n 12 21 1 2\n");
  testing::prepare_grid({"9999",  //
                         "9119",  //
                         "9999"});
  EXPECT_EXIT(dying([] { CELLMAP(); }), ::testing::ExitedWithCode(1),
              literally("GCELLMP.INP: RECORD 2: I,J = 1 2 IS NOT A WATER CELL"));
  write("GCELLMP.INP", "H1\nH2\nH3\nH4\n 40 30\n 11 21 2 2\n");
  // The grid needs no new preparation, since the failed run changed only its child process. One
  // record where two are expected runs into the end of the file.
  EXPECT_EXIT(dying([] { CELLMAP(); }), ::testing::ExitedWithCode(1),
              literally("UNEXPECTED END OF INPUT FILE: GCELLMP.INP"));
  std::filesystem::remove("GCELLMP.INP");
  const std::string before = folder_listing();
  EXPECT_EXIT(dying([] { CELLMAP(); }), ::testing::ExitedWithCode(1),
              literally("INPUT FILE NOT FOUND: GCELLMP.INP"));
  // A missing input file must not be created by the attempt to open it.
  EXPECT_EQ(folder_listing(), before);
  // Without cell centres no file is read.
  LXLYOPT = 0;
  // The file is still missing and OUT3DOPT still 2, so this call passes only if LXLYOPT = 0 alone
  // prevents the read; the counts fall back to LC = 4 and LA = 3.
  quietly([] { CELLMAP(); });
  EXPECT_EQ(NGCELL, 4);
  EXPECT_EQ(OUT3DCELLS, 3);
}

}  // namespace
}  // namespace kova
