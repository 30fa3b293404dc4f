// The grid side files: both layouts of the cell-type maps with their blocks of 640, the
// layout probe, the echo; mapped connections; default sizes and DXDY.INP with its known
// values and device cells; the stops on bad input; and the grid run of a small tidal basin.
#include <cmath>

#include "common/stages.hpp"
#include "grid/grid_fixture.hpp"
#include "input/sidefile.hpp"

namespace kova {
namespace {

using testing::count_in;
using testing::literally;

const std::string kHeader = "C TYPE FILE\nC LINE 2\nC LINE 3\nC LINE 4\n";

// Row layout: a 5-column label with J, then one digit per column; rows north first.
std::string row_file(const std::vector<std::string>& rows) {
  std::string s = kHeader;
  const i32 jc = static_cast<i32>(rows.size());
  // rows[0] is the northernmost row, so it gets the label J = jc and the labels fall to 1. For
  // kBasin the first line is "    599999": label 5, then five types. substr keeps just the five
  // label characters of what fmt returns.
  for (i32 r = 0; r < jc; ++r) s += fmt("(I5)", jc - r).substr(0, 5) + rows[r] + "\n";
  return s;
}

// Column layout: one line per column I, its digits from J = 1 upwards.
std::string column_file(const std::vector<std::string>& rows) {
  std::string s = kHeader;
  const std::size_t jc = rows.size();
  for (std::size_t i = 0; i < rows[0].size(); ++i) {
    // The rows are drawn north first, so J = 1 is the last string and the index runs backwards.
    // For kBasin, I = 3 gives "91119" and I = 2 gives "09119". The rows need equal lengths, since
    // the line count comes from rows[0].
    for (std::size_t j = 0; j < jc; ++j) s += rows[jc - 1 - j][i];
    s += "\n";
  }
  return s;
}

// Fixture for the readers of the grid side files. It gives the scales and offsets neutral values,
// so that a test states just the factors whose effect it checks.
class GridFiles : public testing::GridProject {
 protected:
  void SetUp() override {
    // The base set-up goes first, so that the values below are the ones left standing when a test
    // starts.
    GridProject::SetUp();
    CELLDX0 = 100.0f;
    CELLDY0 = 50.0f;
    DXYSCALE = 1.0f;
    INITC11V3 = 0.02f;
    ROUGHSCALE = 1.0f;
    HMINDEPTH = 0.05f;
    DEPTHOFFSET = 0.0f;
    DEPTHSCALE = 1.0f;
    BELVOFFSET = 0.0f;
    BELVSCALE = 1.0f;
    MODDXDYSW = 0;
    ZLJMODE = 0;
    SEDZLJON = false;
    // With drifters off, the grid run needs neither CORNERS.INP nor a drifter file. The drifter
    // test turns ISDRIFT on for itself.
    ISWAVE = ISDRIFT = 0;
  }
  // The map IJCT must hold for drawn rows.
  static void expect_map(const std::vector<std::string>& rows) {
    // Character c of string r belongs to I = c + 1 and J = jc - r. In kBasin the 9 in the last
    // string, at r = 4 and c = 2, is therefore cell 3,1. A failed ASSERT_EQ leaves just this
    // helper, and the calling test goes on.
    const i32 jc = static_cast<i32>(rows.size());
    for (i32 r = 0; r < jc; ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c)
        ASSERT_EQ(IJCT(static_cast<i32>(c) + 1, jc - r), rows[r][c] - '0')
            << "I " << c + 1 << " J " << jc - r;
  }
};

// String r is row J = 5 - r. Type 1 stands at I = 2 to 4 for J = 4 and 3, and at I = 3 for J = 2:
// seven water cells. They are numbered from L = 2, which is why the grid run expects LA = 8.
const std::vector<std::string> kBasin = {"99999",  //
                                         "91119",  //
                                         "91119",  //
                                         "99199",  //
                                         "00900"};

TEST_F(GridFiles, RowAndColumnLayoutsGiveTheSameMap) {
  for (const std::string& text : {row_file(kBasin), column_file(kBasin)}) {
    testing::size_grid_state(5, 5, 9);
    write("CELL.INP", text);
    quietly([] { read_cell_types("CELL.INP", IJCT); });
    expect_map(kBasin);
  }
  // The echo is taken after both reads and holds the output of each, so each layout must have left
  // its own heading exactly once.
  const std::string echo = echo_text();
  EXPECT_EQ(count_in(echo, "   CELLLT TYPE ARRAY,I=    1  TO I=    5\n\n\n"), 1);
  EXPECT_EQ(count_in(echo, "   CELL TYPE ARRAY,J=    1  TO J=    5\n\n\n"), 1);
  EXPECT_EQ(count_in(echo, "\n     491119\n"), 1);  // a blank, the label, the digits
  EXPECT_EQ(count_in(echo, "\n 09999\n"), 2);       // columns 1 and 5, from J = 1 up
}

// Tests the edge of a block: 640 columns still fit in one, while 641 open a second block that
// holds a single column.
TEST_F(GridFiles, RowsOfMoreThan640ColumnsComeInBlocks) {
  struct Case {
    i32 ic;
    std::vector<const char*> headings;
  };
  const Case cases[] = {
      {640, {"   CELLLT TYPE ARRAY,I=    1  TO I=  640\n"}},
      {641,
       {"   CELLLT TYPE ARRAY,I=    1  TO I=  640\n",
        "   CELLLT TYPE ARRAY,I=  641  TO I=  641\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ic);
    const i32 jc = 3;
    // The 7 ends the middle row, J = 2, so a last column that is lost or shifted shows in the map.
    // With 641 columns this 7 is the one type its row has in the second block.
    std::vector<std::string> rows = {std::string(c.ic, '9'), "9" + std::string(c.ic - 2, '1') + "7",
                                     std::string(c.ic, '9')};
    testing::size_grid_state(c.ic, jc, c.ic);
    std::string text = kHeader;
    // All rows of a block come before the next block, and each block repeats the labels. For 641
    // columns i0 takes 1 and 641, and the second substr returns the one character left. For 640
    // the loop ends after i0 = 1.
    for (i32 i0 = 1; i0 <= c.ic; i0 += 640)
      for (i32 r = 0; r < jc; ++r)
        text += fmt("(I5)", jc - r).substr(0, 5) + rows[r].substr(i0 - 1, 640) + "\n";
    write("CELL.INP", text);
    // Starts the echo afresh for each case. The heading for columns 1 to 640 belongs to both
    // cases, so a kept echo would count it twice in the second.
    kova_out().create();
    quietly([] { read_cell_types("CELL.INP", IJCT); });
    expect_map(rows);
    const std::string echo = echo_text();
    for (const char* h : c.headings) EXPECT_EQ(count_in(echo, h), 1) << h;
    // Counts the headings of either layout together, so a surplus block fails the test even if the
    // expected headings are present.
    EXPECT_EQ(count_in(echo, "TYPE ARRAY"), static_cast<int>(c.headings.size()));
    // Echo lines hold 120 digits; the rest of a line continues below the label.
    EXPECT_EQ(count_in(echo, "\n     2" + std::string(1, '9') + std::string(119, '1') + "\n" +
                                 std::string(6, ' ') + std::string(120, '1') + "\n"),
              1);
  }
}

TEST_F(GridFiles, TheLabelDecidesTheLayout) {
  struct Case {
    const char* what;
    std::string text;
    i32 jc;
    const char* heading;
  };
  // Three rows of five columns: as rows the first label is 3, which is JC. As columns the first
  // line is "999", and its label field does not read as 3.
  const std::vector<std::string> five = {"99999", "91119", "99999"};
  // In the blank case the blank line itself counts as column I = 1, so the four lines of digits
  // after it complete the five that IC = 5 needs.
  const Case cases[] = {
      {"label JC: row layout", row_file(five), 3, "CELLLT TYPE ARRAY"},
      {"label other than JC: column layout", column_file(five), 3, "CELL TYPE ARRAY"},
      {"blank probe: column layout", kHeader + "     \n99999\n91119\n91119\n99999\n", 5,
       "CELL TYPE ARRAY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::size_grid_state(5, c.jc, 5);
    write("CELL.INP", c.text);
    kova_out().create();
    quietly([] { read_cell_types("CELL.INP", IJCT); });
    // The heading depends on the layout and not on the file name: CELL.INP read by rows is echoed
    // as CELLLT. Neither heading contains the other, so one count is enough to tell the layouts
    // apart.
    EXPECT_EQ(count_in(echo_text(), c.heading), 1);
  }
}

// A blank position, and a position past the end of a line, read as type 0.
TEST_F(GridFiles, BlankAndMissingPositionsOfALineAreType0) {
  testing::size_grid_state(5, 3, 5);
  // Filling the map with 7 first proves that the zeros checked below are written by the reader and
  // are not left from the start.
  IJCT.fill(7);
  // The first label, 3, equals JC and selects the row layout. Row 3 gives types for I = 1 to 3
  // only, and row 2 has a blank at I = 1, then two ones.
  write("CELL.INP", kHeader + "    3999\n    2 11\n    199999\n");
  quietly([] { read_cell_types("CELL.INP", IJCT); });
  EXPECT_EQ(IJCT(3, 3), 9);
  EXPECT_EQ(IJCT(4, 3), 0);  // past the end of the line
  EXPECT_EQ(IJCT(1, 2), 0);  // blank
  EXPECT_EQ(IJCT(3, 2), 1);
  EXPECT_EQ(IJCT(5, 1), 9);
}

// A cell-type file that does not fit the extents of card C9 would be read into a map whose
// water cells are not the file's: wider or narrower, longer or shorter than IC and JC say, or a
// file of rows read by columns because its first label is not JC. Each stops naming the file,
// the layout it was read in, the card value and the line.
TEST_F(GridFiles, ACellTypeFileThatDoesNotFitTheGridExtentsStops) {
  struct Case {
    const char* what;
    i32 ic, jc;
    std::string text;
    const char* message;
  };
  const std::vector<std::string> basin = {"99999", "91119", "99999"};
  // Shared start of the messages for the cases with JC = 3, which are all read by rows.
  const char* const rows =
      "CELL.INP (READ BY ROWS: THE LABEL OF ITS FIRST LINE OF TYPES IS JC = 3): ";
  // With IC = 4 the types fill columns 6 to 9 after the label, so the fifth digit is the one in
  // column 10. With IC = 6 no line reaches the sixth type. In the last case "00005" reads as the
  // number 5, which is JC, so three lines of columns are taken for the first three of five rows.
  const Case cases[] = {
      {"IC one too small", 4, 3, row_file(basin),
       "LINE 5 HOLDS A CELL TYPE IN COLUMN 10, PAST ITS 4 TYPES (COLUMNS I = 1 TO IC = 4 AFTER THE "
       "5-CHARACTER LABEL): THE FILE IS WIDER THAN CARD C9 VALUE 1 (IC = 4) SAYS\n LINE 5 OF "
       "CELL.INP:     399999"},
      {"IC one too large", 6, 3, row_file(basin),
       "NO LINE HOLDS A CELL TYPE FOR THE LAST OF ITS 6 TYPES (COLUMNS I = 1 TO IC = 6 AFTER THE "
       "5-CHARACTER LABEL): THE LINES HOLD AT MOST 5, SO CARD C9 VALUE 1 (IC = 6) COUNTS MORE "
       "THAN THE FILE GIVES"},
      {"a file cut after two rows", 5, 3, kHeader + "    399999\n    291119\n",
       "THE FILE ENDS AFTER 2 OF ITS 3 LINES (ONE PER ROW J = JC = 3 DOWN TO 1)"},
      {"a row more than JC", 5, 3, row_file(basin) + "    099999\n",
       "LINE 8 FOLLOWS ITS 3 LINES (ONE PER ROW J = JC = 3 DOWN TO 1): THE FILE HOLDS MORE LINES "
       "OF "
       "CELL TYPES THAN CARD C9 VALUE 2 (JC = 3) SAYS"},
      {"JC one too small: the rows are read as columns", 5, 2, row_file(basin),
       "CELL.INP (READ BY COLUMNS: THE LABEL OF ITS FIRST LINE OF TYPES, COLUMNS 1 TO 5, IS NOT JC "
       "= 2 OF CARD C9 VALUE 2; A FILE OF ONE LINE PER ROW WHOSE FIRST LABEL IS 3 HAS JC = 3): "
       "LINE 5 HOLDS A CELL TYPE IN COLUMN 5, PAST ITS 2 TYPES (ROWS J = 1 TO JC = 2)"},
      {"a file of columns whose first digits read as JC", 3, 5, kHeader + "00005\n99999\n99999\n",
       "CELL.INP (READ BY ROWS: THE LABEL OF ITS FIRST LINE OF TYPES IS JC = 5): THE FILE ENDS "
       "AFTER 3 OF ITS 5 LINES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::size_grid_state(c.ic, c.jc, 5);
    write("CELL.INP", c.text);
    // rfind with position 0 tests for a prefix. A message that already begins with the file name
    // is complete; the others get the shared start when JC is 3.
    const std::string message = std::string(c.message).rfind("CELL.INP", 0) == 0
                                    ? std::string(c.message)
                                    : (c.jc == 3 ? rows : "") + std::string(c.message);
    // The reader ends the process, so EXPECT_EXIT runs it in a child and the loop can go on to the
    // next case. A bare string would be matched as a regular expression, in which the brackets and
    // dots of these messages have a meaning of their own.
    EXPECT_EXIT(dying([] { read_cell_types("CELL.INP", IJCT); }), ::testing::ExitedWithCode(1),
                literally(message));
  }
}

TEST_F(GridFiles, MappedConnectionsAreReadAndCounted) {
  testing::size_grid_state(5, 5, 9);
  // Eight header lines, the count, then I1, J1, I2, J2 per connection. The second record mixes
  // blanks and commas, and the checks below look at that one to show that both separate values.
  write("MAPPGNS.INP", std::string(8, '\n') + " 2\n 2 2 3 4\n 4 4, 2, 3\n");
  quietly([] { read_mapped_connections(); });
  EXPECT_EQ(GRIDFLAG, 2);
  EXPECT_EQ(MAPPG_I1(2), 4);
  EXPECT_EQ(MAPJ1(2), 4);
  EXPECT_EQ(MAPPG_I2(2), 2);
  EXPECT_EQ(MAPJ2(2), 3);
}

TEST_F(GridFiles, DefaultsAndCellGeometryKnownValues) {
  testing::map_grid(kBasin);
  DXYSCALE = 2.0f;
  DEPTHSCALE = 1.0f;
  BELVSCALE = 0.5f;
  BELVOFFSET = -1.0f;
  ROUGHSCALE = 2.0f;
  // DXDYOPT is the number of records to read, here two; a file with fewer or more stops the
  // reader.
  DXDYOPT = 2;
  write("DXDY.INP",
        "H\nH\nH\nH\n"
        " 3 4 10. 20. 2.0, -2.0, 0.0\n"
        " 2 4 11. 21. 1.5 6.0 0.02\n");
  // The defaults go in first and the records then replace them for the cells they name. In the
  // other order the defaults would overwrite what was read.
  quietly([] {
    set_default_cell_sizes();
    read_cell_geometry();
  });
  // The file gives b before a, so the values must follow the I,J of each record and not its
  // position. The cell rest has no record and keeps the defaults.
  const i32 a = LIJ(2, 4), b = LIJ(3, 4), rest = LIJ(4, 4);
  EXPECT_EQ(DXCELL(a), 22.0f);
  EXPECT_EQ(DYCELL(a), 42.0f);
  EXPECT_EQ(HCELLINIT(a), 1.5f);
  // Scale first, then offset: 6.0 x 0.5 - 1.0 = 2.0. Adding the offset first would give 2.5.
  EXPECT_EQ(BELV(a), 2.0f);
  EXPECT_EQ(BELVINIT(a), 2.0f);
  // The scaled roughness is added to the base INITC11V3: 0.02 + 2.0 x 0.02 = 0.06. Cell b has 0.0
  // in its record and so stays at the base of 0.02.
  EXPECT_FLOAT_EQ(ROUGHCELL(a), 0.06f);
  EXPECT_EQ(HCELLINIT(b), 2.0f);
  EXPECT_EQ(BELV(b), -2.0f);
  EXPECT_EQ(ROUGHCELL(b), 0.02f);
  EXPECT_EQ(DXCELL(rest), 200.0f);  // defaults: CELLDX0 x DXYSCALE
  EXPECT_EQ(DYCELL(rest), 100.0f);
  EXPECT_EQ(ROUGHCELL(rest), 0.02f);
  EXPECT_EQ(HCELLINIT(rest), 0.0f);
  // Cells 1 and LC lie outside the water cells 2 to LA, yet they must have the default sizes too.
  EXPECT_EQ(DXCELL(1), 200.0f);
  EXPECT_EQ(DXCELL(LC), 200.0f);
  // A depth of 0.01 below HMINDEPTH 0.05 takes 0.05.
  write("DXDY.INP", "H\nH\nH\nH\n 2 4 10. 20. 0.01 4.0 0.01\n");
  DXDYOPT = 1;
  quietly([] { read_cell_geometry(); });
  EXPECT_EQ(HCELLINIT(a), 0.05f);
  EXPECT_FALSE(MHKSWITCH);
}

TEST_F(GridFiles, VegetationClassesAndDeviceCells) {
  struct Case {
    i32 option;
    i32 devices;  // registered device cells
  };
  // The classes are stored under both options, but devices are registered only with option 1. A
  // device needs a class above 90, so of 90, 91, 93 and 5 just two count.
  const Case cases[] = {{1, 2}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    MHKCELLCNT = 2;
    testing::map_grid(kBasin);
    // Starts each case from zero, so that the two devices of the first case cannot pass into the
    // second, which expects none.
    NMHKCELL = 0;
    VEGOPTION = c.option;
    DXDYOPT = 4;
    write("DXDY.INP",
          "H\nH\nH\nH\n"
          " 2 4 1. 1. 1. 0. 0. 90\n"
          " 3 4 1. 1. 1. 0. 0. 91\n"
          " 4 3 1. 1. 1. 0. 0. 93\n"
          " 2 3 1. 1. 1. 0. 0. 5\n");
    quietly([] { read_cell_geometry(); });
    EXPECT_EQ(VEGCLASS(LIJ(2, 4)), 90);
    EXPECT_EQ(VEGCLASS(LIJ(3, 4)), 91);
    EXPECT_EQ(VEGCLASS(LIJ(4, 3)), 93);
    EXPECT_EQ(NMHKCELL, c.devices);
    EXPECT_EQ(static_cast<bool>(MHKSWITCH), c.devices > 0);
    if (c.devices == 0) continue;
    // Each registered device has a row holding I, J and L, in the order of the records: cell 3,4
    // with class 91 comes first, then 4,3 with class 93.
    EXPECT_EQ(MHKCELLS(1, 1), 3);
    EXPECT_EQ(MHKCELLS(1, 2), 4);
    EXPECT_EQ(MHKCELLS(1, 3), LIJ(3, 4));
    EXPECT_EQ(MHKCELLS(2, 3), LIJ(4, 3));
  }
}

TEST_F(GridFiles, BadInputStopsNamingFileAndRecord) {
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    std::function<void()> run;
    const char* message;
  };
  // These settings are made inside the call that EXPECT_EXIT runs in a child process, so they do
  // not reach the test process or the next case.
  const auto dxdy = [] {
    DXDYOPT = 2;
    read_cell_geometry();
  };
  const auto devices = [] {
    DXDYOPT = 2;
    VEGOPTION = 1;
    MHKCELLCNT = 1;
    // map_grid ran before this count was set, so the array is sized here: one row for the one
    // device allowed, three columns for I, J and L.
    MHKCELLS.allocate(Dim(1), Dim(3));
    read_cell_geometry();
  };
  const Case cases[] = {
      {"letter in a type", "CELLLT.INP", row_file({"999", "9X9", "999"}),
       [] { read_cell_types("CELLLT.INP", IJCTLT); },
       "  READ ERROR FOR FILE CELLLT.INP \n LINE 6 OF CELLLT.INP:     29X9\n EXPECTED: A "
       "5-CHARACTER LABEL, THEN ONE DIGIT (0 TO 9) FOR EACH OF THE 3 COLUMNS I = 1 TO 3; COLUMN "
       "7 HOLDS 'X'"},
      {"cell-type file without its first line", "CELL.INP", "H\nH\nH\nH\n",
       [] { read_cell_types("CELL.INP", IJCT); },
       "UNEXPECTED END OF INPUT FILE: CELL.INP\n AFTER LINE 4: H\n EXPECTED: THE FIRST LINE OF "
       "CELL TYPES"},
      {"short header", "CELL.INP", "H\nH\n", [] { read_cell_types("CELL.INP", IJCT); },
       "UNEXPECTED END OF INPUT FILE: CELL.INP\n AFTER LINE 2: H\n EXPECTED: HEADER LINE 3 OF 4"},
      {"DXDY position on land", "DXDY.INP", "H\nH\nH\nH\n 2 4 1 1 1 0 0\n 1 4 1 1 1 0 0\n", dxdy,
       "DXDY.INP: RECORD 2: I,J = 1 4 IS NOT A WATER CELL"},
      {"DXDY position outside the grid", "DXDY.INP", "H\nH\nH\nH\n 6 4 1 1 1 0 0\n", dxdy,
       "DXDY.INP: RECORD 1: I,J = 6 4 IS NOT A WATER CELL"},
      {"DXDY ending early", "DXDY.INP", "H\nH\nH\nH\n 2 4 1 1 1 0 0\n", dxdy,
       "UNEXPECTED END OF INPUT FILE: DXDY.INP\n AFTER LINE 5:  2 4 1 1 1 0 0\n EXPECTED: RECORD "
       "2 OF 2: I, J, DX, DY, DEPTH, BOTTOM ELEVATION, ROUGHNESS"},
      {"DXDY malformed value", "DXDY.INP", "H\nH\nH\nH\n 2 4 1 1 1.0.0 0 0\n", dxdy,
       "  READ ERROR FOR FILE DXDY.INP \n LINE 5 OF DXDY.INP:  2 4 1 1 1.0.0 0 0"},
      {"DXDY giving a cell twice", "DXDY.INP", "H\nH\nH\nH\n 2 4 1 1 1 0 0\n 2 4 1 1 2 0 0\n", dxdy,
       "DXDY.INP: RECORD 2 (LINE 6): CELL I,J = 2 4 HAS ITS RECORD ON LINE 5 ALREADY (RECORD 1): "
       "EACH WATER CELL HAS ONE RECORD\n LINE 6 OF DXDY.INP:  2 4 1 1 2 0 0"},
      {"DXDY holding more records than card C9 counts", "DXDY.INP",
       "H\nH\nH\nH\n 2 4 1 1 1 0 0\n 3 4 1 1 1 0 0\n 4 4 1 1 1 0 0\n\n", dxdy,
       "DXDY.INP: LINE 7 FOLLOWS THE 2 RECORDS THAT CARD C9 VALUE 4 (DXDYOPT) COUNTS: THE FILE "
       "HOLDS MORE RECORDS THAN THE CARD SAYS\n LINE 7 OF DXDY.INP:  4 4 1 1 1 0 0"},
      {"more device cells than counted", "DXDY.INP",
       "H\nH\nH\nH\n 2 4 1 1 1 0 0 91\n 3 4 1 1 1 0 0 92\n", devices,
       "DXDY.INP: DEVICE CELLS (VEGETATION CLASS ABOVE 90) = 2 EXCEEDS MHKCELLCNT = 1"},
      {"more connections than rows", "MAPPGNS.INP", std::string(8, '\n') + " 7\n",
       [] { read_mapped_connections(); }, "MAPPGNS.INP: GRIDFLAG = 7 EXCEEDS JCDIM = 6"},
      {"connections ending early", "MAPPGNS.INP", std::string(8, '\n') + " 2\n 2 2 3 4\n",
       [] { read_mapped_connections(); },
       "UNEXPECTED END OF INPUT FILE: MAPPGNS.INP\n AFTER LINE 10:  2 2 3 4\n EXPECTED: "
       "CONNECTION 2 OF 2: I1, J1, I2, J2 (4 INTEGERS)"},
      {"connection count malformed", "MAPPGNS.INP", std::string(8, '\n') + " two\n",
       [] { read_mapped_connections(); }, "  READ ERROR FOR FILE MAPPGNS.INP "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::map_grid(kBasin);
    // The cell-type cases use a map of 3 x 3, so the extents set for the basin are replaced. The
    // other files keep the basin, because their records refer to its water cells.
    if (std::string(c.file) == "CELLLT.INP" || std::string(c.file) == "CELL.INP")
      testing::size_grid_state(3, 3, 3);
    VEGOPTION = 0;
    write(c.file, c.text);
    // Taken after the input is written, so the comparison at the end shows whether the stopped run
    // added or removed a file.
    const std::string before = folder_listing();
    EXPECT_EXIT(dying(c.run), ::testing::ExitedWithCode(1), literally(c.message));
    // The child has ended, but it shares the folder with this process, so the message it wrote to
    // the log can be checked here.
    EXPECT_GE(count_in(log_text(), c.message), 1);
    EXPECT_EQ(folder_listing(), before);
  }
}

TEST_F(GridFiles, TidalBasinReadsThroughTheGridRun) {
  write("CELL.INP", row_file(kBasin));
  // The lower-case and mixed-case names must be found as well, while the progress lines give them
  // in capitals. One cell-type file has rows and the other columns, so the echo gets one heading
  // of each kind.
  write("celllt.inp", column_file(kBasin));
  write("DxDy.Inp", "H\nH\nH\nH\n 3 2 50. 60. 3.0 -3.0 0.01\n");
  testing::size_grid_state(5, 5, 9);
  DXDYOPT = 1;
  const std::string before = folder_listing();
  const std::string out = quietly([] { read_side_grid(); });
  EXPECT_EQ(folder_listing(), before);
  EXPECT_EQ(LA, 8);
  // One string for all three lines checks their order too, and that nothing is printed between
  // them.
  EXPECT_EQ(count_in(out, "READING CELL.INP\nREADING CELLLT.INP\nREADING DXDY.INP\n"), 1);
  const i32 l = LIJ(3, 2);
  // The cell nearest the south, 3,2, gets the first water number, 2. The checks after this rely on
  // it, hence ASSERT.
  ASSERT_EQ(l, 2);
  EXPECT_EQ(DXCELL(l), 50.0f);
  EXPECT_EQ(HCELLINIT(l), 3.0f);
  EXPECT_EQ(LJPLUS(l), LIJ(3, 3));
  // Cell 3,1 to the south is type 9, not water, so the link goes to the dummy cell LC.
  EXPECT_EQ(LJMINUS(l), LC);
  const std::string echo = echo_text(), log = log_text();
  EXPECT_EQ(count_in(echo, "   CELLLT TYPE ARRAY,I="), 1);
  EXPECT_EQ(count_in(echo, "   CELL TYPE ARRAY,J="), 1);
  EXPECT_EQ(count_in(echo, "  LA=         8\n\n\n         8         9\n"), 1);
  EXPECT_EQ(count_in(log, "  LA=         8\n\n\n         8         9\n"), 1);
}

TEST_F(GridFiles, MissingCellTypeFileStopsAndCreatesNothing) {
  // Only one of the two cell-type files is written, so the stop must name the other.
  write("CELL.INP", row_file(kBasin));
  testing::size_grid_state(5, 5, 9);
  const std::string before = folder_listing();
  EXPECT_EXIT(dying([] { read_side_grid(); }), ::testing::ExitedWithCode(1),
              literally("INPUT FILE NOT FOUND: CELLLT.INP"));
  EXPECT_EQ(folder_listing(), before);
}

TEST_F(GridFiles, DriftersReadTheirFileAfterTheCorners) {
  write("CELL.INP", row_file(kBasin));
  write("CELLLT.INP", row_file(kBasin));
  // Unit squares for the water cells of the basin: the drifters read the corners first.
  std::string corners = "* corners\n";
  for (const auto& [i, j] : {std::pair{2, 4}, {3, 4}, {4, 4}, {2, 3}, {3, 3}, {4, 3}, {3, 2}}) {
    // After I,J come the corners in turn around the cell. For 3,2 they are (3,2), (4,2), (4,3) and
    // (3,3), a square of area 1, which is the value checked for CORNAREA.
    for (const int v : {i, j, i, j, i + 1, j, i + 1, j + 1, i, j + 1})
      corners += " " + std::to_string(v);
    corners += "\n";
  }
  write("CORNERS.INP", corners);
  // The drifter starts at x = 3.5, y = 2.5, the middle of the unit square given for cell 3,2.
  write("drifter.inp", "0 0 1 0 0 0\n0 1 60\n1 1\n1 0\n3.5 2.5 0 0 1 1\n");
  testing::size_grid_state(5, 5, 9);
  ISDRIFT = 2;
  const std::string out = quietly([] { read_side_grid(); });
  EXPECT_EQ(count_in(out, "SKIPPED"), 0) << out;
  EXPECT_EQ(CORNAREA(LIJ(3, 2)), 1.0);
  EXPECT_EQ(DRIFTERV2, 1);
  EXPECT_EQ(DRX(1), 3.5);
}

// The sub-models that read files of their own do so inside the grid files, once the cell map
// and the cell geometry are there, each when it is on.
i32 g_input_cells = -1;
// The functions in the table capture nothing, so they share their switch and their results with
// the test through variables at namespace scope.
int g_input_calls = 0;
bool g_input_on = true;

TEST_F(GridFiles, SubModelsReadTheirInputOnceTheCellsAreKnown) {
  write("CELL.INP", row_file(kBasin));
  write("CELLLT.INP", row_file(kBasin));
  testing::size_grid_state(5, 5, 9);
  // The entry fills in its name, its on/off test and its last function, the one for input. That
  // function notes LA at the time of the call, so a call before the cells are numbered would not
  // give 8.
  static const SubModel table[] = {SubModel{"fake", [] { return g_input_on; }, nullptr, 0, nullptr,
                                            nullptr, nullptr, nullptr,
                                            [] {
                                              ++g_input_calls;
                                              g_input_cells = LA;
                                            }}};
  use_sub_models(table);
  g_input_calls = 0;
  g_input_on = true;
  quietly([] { read_side_grid(); });
  EXPECT_EQ(g_input_calls, 1);
  EXPECT_EQ(g_input_cells, 8);
  g_input_on = false;
  quietly([] { read_side_grid(); });
  // The second run has the entry switched off, so the counter must still be 1.
  EXPECT_EQ(g_input_calls, 1);
  // Empties the table so that later tests in this program do not run the fake entry. The checks
  // above are EXPECTs, which do not leave the test, so this line is reached even when one fails.
  use_sub_models({});
}

}  // namespace
}  // namespace kova
