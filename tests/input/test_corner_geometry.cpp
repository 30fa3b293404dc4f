// The corner geometry of the cells: corners.inp with its comment lines read into corners,
// centroids and areas; the point-in-cell test on its edges and tolerance; the polygon area;
// the stops on bad records; and the read inside the grid files when waves or drifters ask.
#include <functional>

#include "grid/grid_fixture.hpp"
#include "input/sidefile.hpp"

namespace kova {
namespace {

using testing::count_in;
using testing::literally;

// Two water cells side by side: L = 2 at I,J = 2 2 and L = 3 at 3 2.
const std::vector<std::string> kPair = {"9999", "9119", "9999"};

// Puts every test on the grid of kPair, so that LIJ(2, 2) and LIJ(3, 2) name water cells. The
// corners themselves come from the file that a test writes.
class Corners : public testing::GridProject {
 protected:
  void SetUp() override {
    GridProject::SetUp();
    testing::map_grid(kPair);
  }
  // Unit squares [1,2] x [0,1] and [2,3] x [0,1], corners anticlockwise and clockwise.
  static std::string unit_squares() {
    // The text mixes what the reader must accept: plain and indented comments, values parted by
    // blanks or by commas, and both directions around a cell.
    return "* corners of the cells\n"
           "   * an indented comment\n"
           " 2 2  1 0  2 0  2 1  1 1\n"
           " 3,2, 2,0, 2,1, 3,1, 3,0\n";
  }
};

TEST_F(Corners, RecordsGiveCornersCentroidsAndAreas) {
  write("corners.inp",
        "* a trapezoid and a rotated square\n"
        " 3 2  10 0  14 0  13 2  11 2\n"
        " 2 2  0 -1  1 0  0 1  -1 0\n");
  quietly([] { AREA_CENTRD(); });
  // The records list cell 3 2 before 2 2, so the values must be filed by I,J and not by their
  // place in the file.
  const i32 a = LIJ(3, 2), b = LIJ(2, 2);
  EXPECT_DOUBLE_EQ(CORNAREA(a), 6.0);  // (4 + 2) / 2 * 2
  EXPECT_DOUBLE_EQ(CORNX(a, 5), 12.0);
  // Index 5 is the mean of the four corners: (0 + 0 + 2 + 2) / 4 = 1. The centre of area of this
  // trapezoid would lie lower, at 8/9.
  EXPECT_DOUBLE_EQ(CORNY(a, 5), 1.0);
  EXPECT_DOUBLE_EQ(CORNX(a, 3), 13.0);
  EXPECT_DOUBLE_EQ(CORNY(a, 4), 2.0);
  // The diagonals are both 2, so the area is 2 * 2 / 2 = 2.
  EXPECT_DOUBLE_EQ(CORNAREA(b), 2.0);
  EXPECT_DOUBLE_EQ(CORNX(b, 5), 0.0);
  EXPECT_DOUBLE_EQ(CORNY(b, 1), -1.0);
  // The dummy cell keeps no corners.
  EXPECT_EQ(CORNAREA(LC), 0.0);
}

TEST_F(Corners, PointsOnTheUnitSquareAndItsEdges) {
  // The name is in capitals here and in small letters in the test above; the reader finds either.
  write("CORNERS.INP", unit_squares());
  quietly([] { AREA_CENTRD(); });
  const i32 west = LIJ(2, 2), east = LIJ(3, 2);
  ASSERT_DOUBLE_EQ(CORNAREA(west), 1.0);
  struct Case {
    const char* what;
    // The point and the answer for both cells. A point on the shared edge belongs to both, so
    // callers cannot take a hit as unique.
    f64 x, y;
    bool in_west, in_east;
  };
  const Case cases[] = {
      {"inside", 1.5, 0.5, true, false},
      {"on the south edge", 1.5, 0.0, true, false},
      {"on a corner", 1.0, 1.0, true, false},
      {"on the shared edge", 2.0, 0.5, true, true},
      {"1e-7 outside, inside by the tolerance", 1.5, -1e-7, true, false},
      {"1e-5 outside", 1.5, -1e-5, false, false},
      {"1e-5 beyond the west edge", 1.0 - 1e-5, 0.5, false, false},
      {"in the east cell", 2.75, 0.9, false, true},
      {"far away", 100.0, 100.0, false, false},
  };
  // The tolerance lies between the two near misses: 1e-7 outside the edge still counts as inside,
  // 1e-5 does not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(INSIDECELL(west, c.x, c.y), c.in_west);
    EXPECT_EQ(INSIDECELL(east, c.x, c.y), c.in_east);
  }
  // A cell without corners holds no point, not every point.
  CORNAREA(east) = 0.0;
  // With the corners all at the origin, a triangle from any point to an edge has no area. A test
  // that compared the sum of such triangles with CORNAREA = 0 would accept both points below.
  for (i32 k = 1; k <= 5; ++k) CORNX(east, k) = CORNY(east, k) = 0.0;
  EXPECT_FALSE(INSIDECELL(east, 0.0, 0.0));
  EXPECT_FALSE(INSIDECELL(east, 2.5, 0.5));
}

TEST_F(Corners, PolygonAreaIsAFanOfUnsignedTriangles) {
  const std::vector<f64> sx = {0, 2, 2, 0}, sy = {0, 0, 3, 3};
  const std::vector<f64> tx = {0, 4, 0}, ty = {0, 0, 1};
  // No area is negative, so -1 shows whether AREACAL has written its result.
  f64 area = -1.0;
  AREACAL(sx, sy, area);
  EXPECT_DOUBLE_EQ(area, 6.0);
  // One triangle: 4 * 1 / 2 = 2. The rectangle above is a fan of two, 3 + 3 = 6.
  AREACAL(tx, ty, area);
  EXPECT_DOUBLE_EQ(area, 2.0);
  // Clockwise gives the same area.
  const std::vector<f64> cx = {0, 0, 2, 2}, cy = {0, 3, 3, 0};
  AREACAL(cx, cy, area);
  EXPECT_DOUBLE_EQ(area, 6.0);
  // Two points form no triangle. The result must be set to 0, not left at the 6 of the call
  // before.
  AREACAL(std::span<const f64>(sx).first(2), std::span<const f64>(sy).first(2), area);
  EXPECT_EQ(area, 0.0);
}

TEST_F(Corners, CommentSkipStopsAtABlankOrDataLine) {
  write("f.inp", "* one\n   * two\n\n* three\n 5\n");
  InputFile in;
  ASSERT_TRUE(in.open("f.inp"));
  // Skips the two comments and leaves the blank line unread, as the next read shows. A blank line
  // ends the skip, so "* three" needs a second call.
  READSTR(in);
  std::string line;
  ASSERT_TRUE(in.next_line(line));
  EXPECT_EQ(line, "");
  READSTR(in);
  i32 v = 0;
  in.read() >> v;
  EXPECT_EQ(v, 5);
}

TEST_F(Corners, BadRecordsStopNamingFileAndRecord) {
  // An empty text means that no file is written at all.
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"missing file", "", "INPUT FILE NOT FOUND: CORNERS.INP"},
      {"bad value", " 2 2 1 0 2 0 2 x 1 1\n",
       "CORNERS.INP READING ERROR!\n LINE 1 OF CORNERS.INP:  2 2 1 0 2 0 2 x 1 1\n EXPECTED: "
       "RECORD 1: I, J (2 INTEGERS), THEN X1, Y1, X2, Y2, X3, Y3, X4, Y4 (8 REALS)"},
      {"record cut short", " 2 2 1 0 2 0 2 1 1 1\n 3 2 2 0 2 1\n",
       "CORNERS.INP READING ERROR!\n LINE 2 OF CORNERS.INP:  3 2 2 0 2 1\n EXPECTED: RECORD 2: "
       "I, J (2 INTEGERS), THEN X1, Y1, X2, Y2, X3, Y3, X4, Y4 (8 REALS); THE FILE ENDS INSIDE IT"},
      {"only comments", "* nothing\n", "CORNERS.INP READING ERROR!"},
      {"land cell", " 1 2 0 0 1 0 1 1 0 1\n",
       "CORNERS.INP: RECORD 1: I,J = 1 2 IS NOT A WATER CELL"},
      {"listed twice", " 2 2 1 0 2 0 2 1 1 1\n 2 2 1 0 2 0 2 1 1 1\n",
       "CORNERS.INP: RECORD 2: I,J = 2 2 IS LISTED A SECOND TIME (FIRST ON LINE 1)"},
      {"no area", " 2 2 1 0 2 0 3 0 4 0\n",
       "CORNERS.INP: RECORD 1: I,J = 2 2: THE FOUR CORNERS ENCLOSE NO AREA"},
      {"water cell without a record", " 2 2 1 0 2 0 2 1 1 1\n",
       "CORNERS.INP: THE WATER CELL I,J = 3 2 (L = 3) HAS NO RECORD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the file of the case before, or "missing file" would depend on its place in the
    // table.
    std::filesystem::remove("CORNERS.INP");
    if (!c.text.empty()) write("CORNERS.INP", c.text);
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([] { AREA_CENTRD(); }), ::testing::ExitedWithCode(1), literally(c.message));
    // The stop must reach the log as well as the output that EXPECT_EXIT matches.
    EXPECT_GE(count_in(log_text(), c.message), 1);
    EXPECT_EQ(folder_listing(), before);
  }
}

TEST_F(Corners, GridFilesReadTheCornersForWavesAndDrifters) {
  // Four header lines, then the rows from the top down: kPair[0] is row J = 3 and kPair[2] is row
  // J = 1.
  write("CELL.INP",
        "C\nC\nC\nC\n    3" + kPair[0] + "\n    2" + kPair[1] + "\n    1" + kPair[2] + "\n");
  write("CELLLT.INP",
        "C\nC\nC\nC\n    3" + kPair[0] + "\n    2" + kPair[1] + "\n    1" + kPair[2] + "\n");
  write("corners.inp", unit_squares());
  write("drifter.inp", "0 0 1 0 0 0\n0 1 60\n0 0\n");  // the drifters' own file, no drifters
  struct Case {
    i32 iswave, isdrift;
    bool read;
  };
  // Wave options 3 and 4 ask for the corners, and so does drifter option 2 without waves. Wave
  // option 2 with drifter option 1 does not.
  for (const Case c : {Case{3, 0, true}, Case{4, 1, true}, Case{0, 2, true}, Case{2, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.iswave) + " " + std::to_string(c.isdrift));
    // Sized anew on each pass, so that an area read in an earlier pass cannot stand in for this
    // one; the last case relies on finding 0.
    testing::size_grid_state(4, 3, 4);
    ISWAVE = c.iswave;
    ISDRIFT = c.isdrift;
    quietly([] { read_side_grid(); });
    EXPECT_EQ(CORNAREA(LIJ(3, 2)), c.read ? 1.0 : 0.0);
  }
}

}  // namespace
}  // namespace kova
