// The console value monitor: labels and units by quantity code, the value line with its
// rounding, caps and non-finite values, one line every SHOWEVERY-th call, the headings
// every 20 lines with the elapsed-time line from the second step, and the stops on show.inp.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "main/child_process.hpp"
#include "main/main_fixture.hpp"

namespace kova {
namespace {

using testing::count_in;
using testing::literally;
using testing::numbered_grid;

// Drives SHOWVAL() on a small two-layer grid and compares the console text it prints. A test
// writes show.inp, sets the global model state, then calls SHOWVAL() through a helper that returns
// the captured output. The monitor keeps its call and line counts between calls, so tests of the
// cadence depend on how many calls came before, and loops over cases reset the state first.
class ShowVal : public testing::MainStepTest {
 protected:
  void SetUp() override {
    MainStepTest::SetUp();
    reset();
  }
  static void reset() {
    // Water cells are i = 2 to 4, j = 2 and 3, inside a frame of 9s. Numbering runs along i first,
    // so cell (3, 2) is L = 3 and its east neighbour is L = 4.
    numbered_grid({"99999", "95559", "95559", "99999"});
    SHOWVAL_RESET();
    KC = 2;
    KS = 1;
    N = 1;
    DYNSTEP_FLAG = 0;
    NTOX = NSED = NSND = 1;
    NWQCONST = 0;
    MACALGIDX = 0;
    ISTRAN(8) = 0;
    SHOWSTEPS = 0;
    for (i32 k = 1; k <= 23; ++k) SHOWVARLBL(k) = "";
  }
  // show.inp naming the cell (i, j), the quantity code and the line interval.
  static void show_inp(i32 type, i32 i, i32 j, i32 every) {
    write("show.inp", "H1\nH2\nH3\nH4\nH5\nH6\n" + std::to_string(type) + " 20 " +
                          std::to_string(i) + " " + std::to_string(j) + " " +
                          std::to_string(every) + "\n0.0 0.0 0.0\n");
  }
  static std::string calls(int n) {
    capture();
    for (int k = 0; k < n; ++k) SHOWVAL();
    return captured();
  }
  static std::vector<std::string> lines(const std::string& s) { return testing::split_lines(s); }
};

TEST_F(ShowVal, LabelAndUnitByQuantityCode) {
  struct Case {
    i32 type;
    i32 ntox;
    bool wq;
    const char* label;
    const char* unit;
  };
  // Code 502 gives TX2 with two toxics but TOX with one, so the count matters as well as the code.
  // Code 4 has no label: three blanks keep the columns in place, and the unit falls back to PPM.
  const std::vector<Case> cases = {
      {0, 1, false, "TSS", "PPM"},   {1, 1, false, "SAL", "PPT"},   {2, 1, false, "TEM", "D:C"},
      {3, 1, false, "DYE", "PPM"},   {502, 2, false, "TX2", "PPB"}, {502, 1, false, "TOX", "PPB"},
      {601, 1, false, "SD1", "PPM"}, {703, 1, false, "SND", "PPM"}, {800, 1, true, "DOX", "PPM"},
      {4, 1, false, "   ", "PPM"},
  };
  for (const Case& c : cases) {
    reset();
    NTOX = c.ntox;
    if (c.wq) {
      NWQCONST = 21;
      ISTRAN(8) = 1;
      // Code 800 takes its label from this table, which reset() blanks, so the entry must be set
      // after reset().
      SHOWVARLBL(19) = "DOX";
      WQCONC.allocate(Dim(LCDIM), Dim(KCDIM), Dim(0, 21));
    }
    show_inp(c.type, 3, 2, 1);
    const std::string out = calls(1);
    EXPECT_NE(out.find("    TIME     TIME  ELEV VELE VELN  " + std::string(c.label) +
                       "   AV    AB   VELE  VELN  " + c.label + "    AV   AB \n"),
              std::string::npos)
        << c.type << "\n"
        << out;
    EXPECT_NE(out.find("    DAYS      SEC   CM  CM/S CM/S  " + std::string(c.unit) +
                       " CM/S  CM/S   CM/S  CM/S  " + c.unit + "  CM/S CM/S\n"),
              std::string::npos)
        << c.type;
  }
  ISTRAN(8) = 0;
}

TEST_F(ShowVal, ValueLineRoundsCapsAndMarksValuesThatAreNotFinite) {
  // Cell (3, 2) is L = 3, the index the arrays below use.
  show_inp(1, 3, 2, 1);
  N = 4;
  HP(3) = 3.766f;
  // 3.766 - 5.0 = -1.234 m, printed as -123 cm.
  BELV(3) = -5.0f;  // elevation -1.234 m
  UVEL(3, 2) = 0.1f;
  // The two faces of the cell are averaged: (0.1 + 0.3) / 2 = 0.2 m/s.
  UVEL(4, 2) = 0.3f;    // surface east 20 cm/s
  VVEL(3, 1) = -0.05f;  // bottom north -2.5 cm/s, rounded away from zero
  // Too wide for five digits, so it prints as 99999 and runs into the field before it.
  SAL(3, 2) = 123456.7f;
  SAL(3, 1) = 2.5f;
  // The printed mixing values are multiplied by depth: 0.01 x 3.766 m x 10000 = 376.6, shown as
  // 377; AB gives 188. With KS = 1 the surface and bottom columns both read layer 1.
  AV(3, 1) = 0.01f;
  AB(3, 1) = 0.005f;
  const std::string out = calls(1);
  const std::vector<std::string> l = lines(out);
  ASSERT_GE(l.size(), 6u) << out;
  // Fields: time F9.3, step F8.3, elevation I6, surface east, north, quantity I5, surface
  // AV, AB, bottom east, north I6, bottom quantity I5, bottom AV, AB I6.
  EXPECT_EQ(l.back(),
            "    0.042 900.000  -123   20    099999   377   188     0    -3    3   377   188")
      << out;
  SAL(3, 2) = std::numeric_limits<f32>::quiet_NaN();
  HP(3) = std::numeric_limits<f32>::infinity();
  const std::vector<std::string> m = lines(calls(1));
  // Offset 17 follows the 9 and 8 characters of time and step; the quantity starts at 33.
  EXPECT_EQ(m.back().substr(17, 6), "******");
  EXPECT_EQ(m.back().substr(33, 5), "*****");
}

TEST_F(ShowVal, OneLineEverySHOWEVERYCallsAndHeadingsEvery20Lines) {
  struct Case {
    i32 every;
    int calls;
    int value_lines;
    int heading_blocks;
  };
  for (const Case c :
       {Case{0, 5, 5, 1}, Case{1, 21, 21, 2}, Case{3, 9, 3, 1}, Case{2, 79, 40, 2}}) {
    reset();
    show_inp(1, 2, 3, c.every);
    const std::string out = calls(c.calls);
    EXPECT_EQ(count_in(out, "    DAYS"), c.heading_blocks) << c.every;
    // The step column, 900.000 s, appears once in each value line and so counts them.
    EXPECT_EQ(count_in(out, " 900.000 "), c.value_lines) << c.every;
    EXPECT_EQ(SHOWSTEPS, c.calls);
  }
}

TEST_F(ShowVal, ElapsedTimeLineFromTheSecondStepOn) {
  show_inp(1, 3, 2, 1);
  N = 1;
  EXPECT_EQ(count_in(calls(1), "ELAPSED CPU TIME"), 0);
  N = 50;
  TIME_SECONDS = 45000.0;
  EXPECT_EQ(count_in(calls(19), "ELAPSED CPU TIME"), 0);
  const std::string out = calls(1);
  EXPECT_EQ(count_in(out, " ** ELAPSED CPU TIME: "), 1) << out;
  EXPECT_NE(out.find(" (hr)  ESTIMATED TIME TO COMPLETION:"), std::string::npos);
}

TEST_F(ShowVal, DynamicStepSummaryAndItsColumns) {
  show_inp(1, 3, 2, 1);
  DYNSTEP_FLAG = 1;
  DTDYN = 12.5f;
  DTLIMMOM = 20.0f;
  DYNSTEP1 = 5;
  DHDT_LIMIT_FLAG = 0.0f;
  DYNSTEP5 = 6;
  const std::string out = calls(1);
  EXPECT_NE(out.find("\n AUTOSTEPPING SUMMARY (WITH SAFETY FACTOR):\n   METHOD1:   MOMENTUM CHECK "
                     "(DT,L):    20.0000    5\n"),
            std::string::npos)
      << out;
  // Without the depth-change limit the summary ends at the method-4 label.
  EXPECT_NE(out.find("   METHOD4: LIM DHDT,I,J,DTM (DT,L): \n\n---"), std::string::npos) << out;
  EXPECT_NE(out.find("  CM/S LMIN\n"), std::string::npos);
  EXPECT_NE(out.find("  12.500"), std::string::npos);
  // The last column, LMIN, is the cell in DYNSTEP5, six characters wide.
  EXPECT_EQ(lines(out).back().substr(lines(out).back().size() - 6), "     6");
  DYNSTEP_FLAG = 0;
}

TEST_F(ShowVal, ShowFileThatCannotBeUsedStops) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing", "", "INPUT FILE NOT FOUND: SHOW.INP"},
      {"cell on the frame", "H\nH\nH\nH\nH\nH\n1 20 1 1 1\n0 0 0\n",
       "SHOW.INP: RECORD 1: I,J = 1 1 IS NOT A WATER CELL"},
      {"cell off the grid", "H\nH\nH\nH\nH\nH\n1 20 3 40 1\n0 0 0\n",
       "SHOW.INP: RECORD 1: I,J = 3 40 IS NOT A WATER CELL"},
      {"value that does not read", "H\nH\nH\nH\nH\nH\n1 20 three 2 1\n0 0 0\n",
       "  READ ERROR FOR FILE SHOW.INP \n LINE 7 OF SHOW.INP: 1 20 three 2 1"},
  };
  for (const Case& c : cases) {
    reset();
    if (!c.text.empty()) write("show.inp", c.text);
    // The stop exits the process, so it runs in a child and the loop goes on to the next case.
    EXPECT_EXIT(dying([] { SHOWVAL(); }), ::testing::ExitedWithCode(1), literally(c.message))
        << c.what;
    std::remove("show.inp");
  }
}

}  // namespace
}  // namespace kova
