// The side-file frame: the progress line, the case-insensitive read-only open, the
// missing file, header lines, and the read-error and end-of-file stops naming the file.
#include "input/cards_fixture.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::ProjectFolder;

class SideFileFrame : public ProjectFolder {};

TEST_F(SideFileFrame, FindsTheFileInAnyCaseSkipsHeadersAndReadsRecords) {
  // The file is stored in mixed case and asked for in upper case. Its last line is 90 characters
  // long to give line80() something to cut off.
  write("Cell.Inp", "HEADER 1\nHEADER 2\n 3 4.5\n" + std::string(90, 'x') + "\n");
  ::testing::internal::CaptureStdout();
  SideFile f("CELL.INP");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "READING CELL.INP\n");
  ASSERT_TRUE(f.is_open());
  f.skip(2);
  i32 a = 0;
  f32 b = 0;
  // One record fills variables of two types and uses up the whole third line, so the next call
  // starts at the row of x characters.
  f.read(a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4.5f);
  EXPECT_EQ(f.line80(), std::string(80, 'x'));
}

TEST_F(SideFileFrame, OptionalFileMayBeMissing) {
  ::testing::internal::CaptureStdout();
  // With Need::Optional an absent file leaves the object closed instead of ending the program, so
  // the caller has to ask is_open() before reading.
  SideFile f("gwater.inp", SideFile::Need::Optional);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(f.name(), "GWATER.INP");
}

TEST_F(SideFileFrame, FileOfWhichNothingIsReadIsNotOpened) {
  write("TOXW.INP", "1\n");
  ::testing::internal::CaptureStdout();
  // TOXW.INP does exist here, so the closed state and the silent console show that NotRead leaves
  // the file alone rather than failing to find it.
  SideFile f("TOXW.INP", SideFile::Need::NotRead);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(f.is_open());
  ::testing::internal::CaptureStdout();
  SideFile g("TOXB.INP", SideFile::Need::NotRead);  // missing: no stop
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(g.is_open());
}

TEST_F(SideFileFrame, StopsNamingTheFileAndLine) {
  struct Case {
    const char* text;
    std::function<void(SideFile&)> act;
    const char* message;
  };
  const Case cases[] = {
      {"H1\nH2\n", [](SideFile& f) { f.skip(3); },
       "UNEXPECTED END OF INPUT FILE: DXDY.INP\n AFTER LINE 2: H2"},
      {"", [](SideFile& f) { f.skip(1); },
       "UNEXPECTED END OF INPUT FILE: DXDY.INP\n THE FILE IS EMPTY"},
      {"H1\n 1 2\n",
       [](SideFile& f) {
         f.skip(1);
         i32 a, b, c;
         f.read(a, b, c);
       },
       "UNEXPECTED END OF INPUT FILE: DXDY.INP"},
      {"H1\n 1 X\n",
       [](SideFile& f) {
         f.skip(1);
         i32 a, b;
         f.read(a, b);
       },
       "  READ ERROR FOR FILE DXDY.INP \n LINE 2 OF DXDY.INP:  1 X"},
      {"H1\n 1.5\n",
       [](SideFile& f) {
         // A real in the place of an integer stops the run; it must not be cut to 1.
         f.skip(1);
         i32 a;
         f.read(a);
       },
       "  READ ERROR FOR FILE DXDY.INP "},
      {"H1\n",
       [](SideFile& f) {
         f.skip(1);
         f.line80();
       },
       "UNEXPECTED END OF INPUT FILE: DXDY.INP\n AFTER LINE 1: H1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    write("dxdy.inp", c.text);
    // EXPECT_EXIT runs the statement in a child process, so the exit with code 1 does not end the
    // test program.
    EXPECT_EXIT(dying([&] {
                  SideFile f("DXDY.INP");
                  c.act(f);
                }),
                ::testing::ExitedWithCode(1), testing::literally(c.message));
    // At least one, not exactly one: the cases share one folder, and the third message is also the
    // beginning of the first two, so a log that still holds earlier stops would count more.
    EXPECT_GE(testing::count_in(log_text(), c.message), 1);
  }
}

TEST_F(SideFileFrame, MissingRequiredFileStopsAndCreatesNothing) {
  const std::string before = folder_listing();
  EXPECT_EXIT(dying([] { SideFile f("mask.inp"); }), ::testing::ExitedWithCode(1),
              "INPUT FILE NOT FOUND: MASK.INP");
  EXPECT_EQ(folder_listing(), before);
  EXPECT_EQ(testing::count_in(log_text(), "INPUT FILE NOT FOUND: MASK.INP"), 1);
}

// A 4 x 3 grid whose water cells are (2,2) = 2, (3,2) = 3 and (2,3) = 4; LC = 5.
class CellRecords : public ProjectFolder {
 protected:
  void SetUp() override {
    ProjectFolder::SetUp();
    IC = 4;
    JC = 3;
    LC = 5;
    // The map gets one column and one row more than the grid, 5 x 4 here. Cells not set below
    // count as land in the tests.
    ICDIM = IC + 1;
    JCDIM = JC + 1;
    LIJ.allocate(Dim(ICDIM), Dim(JCDIM));
    LIJ(2, 2) = 2;
    LIJ(3, 2) = 3;
    LIJ(2, 3) = 4;
  }
  void TearDown() override {
    LIJ.release();
    ProjectFolder::TearDown();
  }
};

TEST_F(CellRecords, RecordsFollowTheCellOrderAndSkipTheirLeadingIntegers) {
  struct Case {
    // 1 means that three integers come before the values of a record, 0 that the values stand
    // alone.
    i32 layout;
    const char* text;
    std::vector<f32> values;  // of cells 2, 3, 4
  };
  // The leading integers name other cells on purpose: the position decides. A record
  // may run over lines, and a note after its last value is passed over (a value there stops
  // the run: see the side files refused).
  const Case cases[] = {
      {1, "H\n 9 9 9 1.5 / 2.5\n 7 7 7\n 3.5 ! 4.5 extra\n 8 8 8 5.5\n", {1.5f, 3.5f, 5.5f}},
      {0, "H\n 1.5 / 2.5\n 3.5\n 4.5 extra\n", {1.5f, 3.5f, 4.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    write("f.inp", c.text);
    ::testing::internal::CaptureStdout();
    SideFile f("F.INP");
    ::testing::internal::GetCapturedStdout();
    f.skip(1);
    std::vector<i32> cells;
    std::vector<f32> values;
    // The callback runs once for each water cell in the order of L, and its reader already stands
    // behind the leading integers. In the first text cell 2 takes 1.5 and the slash ends its
    // record; cell 3 finds its integers on one line and 3.5 on the next.
    f.cell_records(c.layout, "1 REAL", [&](i32 l, ListRead& r) {
      f32 v = 0;
      r >> v;
      cells.push_back(l);
      values.push_back(v);
    });
    EXPECT_EQ(cells, (std::vector<i32>{2, 3, 4}));
    EXPECT_EQ(values, c.values);
  }
}

TEST_F(CellRecords, BadOrMissingCellRecordsStopNamingFileLineAndCell) {
  struct Case {
    i32 layout;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {1, "H\n 1 1 1 2.0\n 1 1 X 3.0\n",
       "  READ ERROR FOR FILE F.INP \n LINE 3 OF F.INP:  1 1 X 3.0\n EXPECTED: CELL RECORD 2 OF "
       "3 (L = 3): 3 INTEGERS, THEN 1 REAL"},
      {1, "H\n 1 1 1.5 2.0\n", "  READ ERROR FOR FILE F.INP \n LINE 2 OF F.INP:  1 1 1.5 2.0"},
      {0, "H\n 2.0\n 3.0\n",
       "UNEXPECTED END OF INPUT FILE: F.INP\n AFTER LINE 3:  3.0\n EXPECTED: CELL RECORD 3 OF 3 "
       "(L = 4): 1 REAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    write("f.inp", c.text);
    EXPECT_EXIT(dying([&] {
                  SideFile f("F.INP");
                  f.skip(1);
                  f.cell_records(c.layout, "1 REAL", [](i32, ListRead& r) {
                    f32 v;
                    r >> v;
                  });
                }),
                ::testing::ExitedWithCode(1), testing::literally(c.message));
  }
}

TEST_F(CellRecords, GridPositionsMustNameWaterCells) {
  EXPECT_EQ(water_cell("DXDY.INP", 1, 3, 2), 3);
  EXPECT_EQ(water_cell("DXDY.INP", 1, 2, 3), 4);
  struct Case {
    i32 i, j;
  };
  // Land inside the grid, each side outside it, and the extra column and row of the map.
  const Case cases[] = {{1, 1}, {0, 2}, {2, 0}, {5, 2}, {2, 4}, {-3, 7}};
  for (const Case& c : cases) {
    const std::string m = "DXDY.INP: RECORD 7: I,J = " + std::to_string(c.i) + " " +
                          std::to_string(c.j) + " IS NOT A WATER CELL";
    SCOPED_TRACE(m);
    EXPECT_FALSE(is_water_cell(c.i, c.j));
    EXPECT_EXIT(dying([&] { water_cell("dxdy.inp", 7, c.i, c.j); }), ::testing::ExitedWithCode(1),
                testing::literally(m));
  }
}

TEST_F(CellRecords, CountBeyondItsTableStopsWithBothNumbers) {
  write("mappgns.inp", "");
  ::testing::internal::CaptureStdout();
  SideFile f("MAPPGNS.INP");
  ::testing::internal::GetCapturedStdout();
  // A count equal to the bound still fits: 4 of 4 returns, 5 of 4 stops.
  f.check_count("GRIDFLAG", 4, "JCDIM", 4);
  EXPECT_EXIT(dying([&] { f.check_count("GRIDFLAG", 5, "JCDIM", 4); }),
              ::testing::ExitedWithCode(1),
              testing::literally("MAPPGNS.INP: GRIDFLAG = 5 EXCEEDS JCDIM = 4"));
}

}  // namespace
}  // namespace kova
