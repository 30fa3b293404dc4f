// The report files as text: the 80-line table of the three-time-level sets, the blocks of
// BAL2T.OUT with the bed-load take-back of its notes block, the one-line files that wrap after
// eleven values, the budget headers byte for byte, and the exponent form of a value too wide for
// its field with one warning per file. The state holds no cell (LA = 1), so that the end
// totals are zero and the printed values are the accumulators set here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "balance_fixture.hpp"

namespace kova {
namespace {

using BalanceReports = testing::BalanceFixture;

// Fixed-point field of width w with d decimals, as the layouts print it.
std::string f(double v, int w = 14, int d = 6) {
  // The star forms take width and decimals from the arguments, and the width is a minimum: f(0)
  // gives six blanks and 0.000000, while a value with more digits comes out longer than w. The
  // widest field asked for here is 17, well within the buffer.
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  return b;
}

// Splits on newlines and drops trailing blanks, so a line of blanks counts as an empty one and
// padding at the end of a line goes unchecked. A newline at the very end adds no entry: "a\n\nb
// \n" gives "a", "" and "b". The line counts in the tests below rest on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    // A last line without a newline runs to the end of the text; p then lands past the end and the
    // loop stops.
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(p, e - p);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out.push_back(l);
    p = e + 1;
  }
  return out;
}

// The value line of a summary group: 1X, then F14.6 and 2X per value.
std::string row(const std::vector<double>& v) {
  // The separator after the last value is cut off again to match lines_of, which trims the
  // report's lines in the same way. Pass at least one value, so that the trim stops at a digit.
  std::string s = " ";
  for (double x : v) s += f(x) + "  ";
  while (s.back() == ' ') s.pop_back();
  return s;
}

// Headings of the seven summary groups in print order, shared by the three-level and the two-level
// test. Groups 0 and 3 (initial and final) have seven columns, the others six, as AMO has no out,
// error or ratio; the value rows must have the same lengths.
std::vector<std::string> summary_heads() {
  return {
      " INITIAL VOLUME    INITIAL SALT    INITIAL DYE     INITIAL ENER    INITIAL UMO     "
      "INITIAL VMO     INITIAL AMO",
      " VOLUME OUT        SALT OUT        DYE OUT         ENERGY OUT      UMO OUT         "
      "VMO OUT",
      " INITIAL-OUT VOL   INIT-OUT SALT   INIT-OUT DYE    INIT-OUT ENER   INIT-OUT UMO    "
      "INIT-OUT VMO",
      " FINAL VOLUME      FINAL SALT      FINAL DYE       FINAL ENERGY    FINAL UMO       "
      "FINAL VMO       FINAL AMO",
      " VOLUME ERR        SALT ERR        DYE ERR         ENERGY ERR      UMO ERR         "
      "VMO ERR",
      " R VOL/END ER      R SAL/END ER    R DYE/END ER    R ENE/END ER    R UMO/END ER    "
      "R VMO/END ER",
      " R VOL/OUT ER      R SAL/OUT ER    R DYE/OUT ER    R ENE/OUT ER    R UMO/OUT ER    "
      "R VMO/OUT ER"};
}

// Builds the whole expected table from a few accumulators and compares it line by line, then
// checks that a second report appends and that the even set writes a table of the same shape.
TEST_F(BalanceReports, ThreeLevelTableHasItsEightyLines) {
  LA = 1;
  TIMELOOPOPT = 0;
  NAVGINT = 10;
  N = 20;
  BAL5OPEN = 1;
  // A count equal to NAVGINT makes the coming call write its report.
  BAL5COUNT = 10;
  VOLBEG = 100.0f;
  SALBEG = 2.0f;
  UUEBEG = 1.0f;
  VOLOUT = 3.0f;  // a rate sum: the report scales it by DT = 10
  CALBAL5();
  // The three-level count starts again from 1, whereas BAL2T5 leaves it at 0 (see the end of the
  // two-level test).
  EXPECT_EQ(BAL5COUNT, 1);
  EXPECT_EQ(BAL5FIRST, 0);
  EXPECT_EQ(VOLOUT, 30.0f);
  std::vector<std::string> want = {
      " VOLUME, MASS, AND ENERGY BALANCE OVER   10 TIME STEPS ENDING AT TIME STEP   20", "", ""};
  // One row per heading. With the end totals at zero, volume gives 100 - 30 = 70 for initial less
  // out, 0 - 70 = -70 for the error and -70/30 for the error over out. A ratio whose divisor is
  // zero prints as -9999, but the two momentum columns of this table print 0 there. The energy of
  // 1 comes from UUEBEG.
  const std::vector<std::vector<double>> rows = {{100, 2, 0, 1, 0, 0, 0},
                                                 {30, 0, 0, 0, 0, 0},
                                                 {70, 2, 0, 1, 0, 0},
                                                 {0, 0, 0, 0, 0, 0, 0},
                                                 {-70, -2, 0, -1, 0, 0},
                                                 {-9999, -9999, -9999, -9999, 0, 0},
                                                 {-70.0 / 30.0, -9999, -9999, -9999, 0, 0}};
  // Three lines a group (heading, empty line, values) with three empty lines between groups: 3 + 7
  // x 3 + 6 x 3 = 42 lines so far.
  for (int g = 0; g < 7; ++g) {
    if (g > 0) want.insert(want.end(), 3, "");
    want.push_back(summary_heads()[g]);
    want.push_back("");
    want.push_back(row(rows[g]));
  }
  want.insert(want.end(), 5, "");
  const char* const fam[4] = {"UUE", "VVE", "PPE", "BBE"};
  // Columns are BEG, OUT, BMO and END, where BMO is BEG less OUT: 1 - 0 = 1 for UUE.
  const double vals[4][4] = {{1, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  for (int p = 0; p < 4; ++p) {
    if (p > 0) want.insert(want.end(), 3, "");
    const char* kind[4] = {"BEG", "OUT", "BMO", "END"};
    for (int q = 0; q < 4; ++q)
      want.push_back(std::string(" ") + fam[p] + kind[q] + " =  " + f(vals[p][q]));
  }
  // The five empty lines above bring the table to 47 lines, the four families with their gaps add
  // 16 + 9 = 25, and these eight make 80.
  want.insert(want.end(), 8, "");
  ASSERT_EQ(want.size(), 80u);
  EXPECT_EQ(lines_of(read("#output/BAL.OUT")), want);

  // The next report appends; the even set writes its own file with the suffixed labels.
  BAL5OPEN = 1;
  // The first report left the count at 1, so it has to be put back to NAVGINT for a second report.
  BAL5COUNT = 10;
  CALBAL5();
  EXPECT_EQ(lines_of(read("#output/BAL.OUT")).size(), 160u);
  N = 20;
  CBALEVOPEN = 1;
  // Half of NAVGINT; the title of the even table prints this 5 as its number of steps.
  CBALEVCOUNT = 5;
  CBALEV5();
  const std::vector<std::string> even = lines_of(read("#output/BALE.OUT"));
  ASSERT_EQ(even.size(), 80u);
  EXPECT_EQ(even[0],
            " VOLUME, MASS, AND ENERGY BALANCE OVER    5 TIME STEPS ENDING AT TIME STEP   20");
  // Index 47 is the first family line, after 42 lines of summary and five empty ones; index 71 is
  // the last, 24 lines further on. The even set's own accumulators were not set, so both are zero.
  EXPECT_EQ(even[47], " UUEBEGE =  " + f(0));
  EXPECT_EQ(even[71], " BBEENDE =  " + f(0));
}

// Writes two reports that both hold the wide value, so a warning given per report, or per value,
// would show up as a second one in the log.
TEST_F(BalanceReports, ValueTooWideForItsFieldGoesToExponentFormAndOneWarningPerFile) {
  LA = 1;
  TIMELOOPOPT = 0;
  for (int report = 0; report < 2; ++report) {
    N = 10 * (report + 1);
    BAL5OPEN = 1;
    BAL5COUNT = NAVGINT;
    // With six decimals 20000000.000000 takes 15 characters, one more than the field of 14 holds.
    VOLBEG = 2.0e7f;
    CALBAL5();
  }
  const std::vector<std::string> lines = lines_of(read("#output/BAL.OUT"));
  ASSERT_GT(lines.size(), 5u);
  EXPECT_EQ(lines[5].substr(0, 15), " 2.00000000E+07");
  const std::string log = log_text();
  const std::size_t first = log.find(
      "WARNING: BAL.OUT: VOLBEG =  2.00000E+07 IS TOO WIDE FOR ITS FIELD AND IS WRITTEN IN "
      "EXPONENT FORM");
  ASSERT_NE(first, std::string::npos) << log;
  // Starting 20 characters on steps over the file name in the first warning, so a hit here would
  // be another warning for BAL.OUT.
  EXPECT_EQ(log.find("BAL.OUT:", first + 20), std::string::npos) << log;
}

TEST_F(BalanceReports, TwoLevelReportBlocksAndTheBedLoadTakeBack) {
  LA = 1;
  NSED = NSND = NTOX = 1;
  // Class 2 is the first non-cohesive one, as it follows the NSED = 1 cohesive class. Block 6 uses
  // this value to turn bed load into a volume.
  SEDCLASSP1(2) = 2.5f;
  N = 9;
  STARTTIME = 0.0f;
  TIMEUNITSEC = 86400.0f;
  DT = 9600.0f;  // the report time: 9 x 9600 s = 1 day
  // BAL2T5 reports when it is entered with the count one short of NAVGINT, unlike CALBAL5, which
  // is given the full count above.
  BAL5COUNT = NAVGINT - 1;
  VOLBEG = VOLBEG2T = WVOLBEG2T = 50.0f;
  VOLOUT = WVOLOUT = 5.0f;
  // Out sum 5 and bed load 2 differ on purpose of the check: the class table must show 7, while
  // the notes block and the accumulator after the call must show 5 again.
  SNDOUT2T(1) = 5.0f;
  SBLOUT2T(1) = 2.0f;
  TOXOUT2T(1) = 4.0f;
  TOXBLB2T(1) = 1.0f;
  BAL2T5();
  const std::vector<std::string> l = lines_of(read("#output/BAL2T.OUT"));
  ASSERT_GT(l.size(), 200u);
  // Block 1: five empty lines, the title, two empty lines, seven groups.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(l[k], "");
  // Five empty lines put the title at index 5 and the first heading at 8. Each group then starts
  // six lines after the one before, with its values two lines below its heading: 10, 16, 22 and so
  // on to 46.
  EXPECT_EQ(l[5],
            " VOLUME, MASS, AND ENERGY BALANCE OVER          10 TIME STEPS ENDING AT TIME "
            "  0.1000E+01");
  EXPECT_EQ(l[8], summary_heads()[0]);
  EXPECT_EQ(l[10], row({50, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(l[14], summary_heads()[1]);
  EXPECT_EQ(l[16], row({5, 0, 0, 0, 0, 0}));
  EXPECT_EQ(l[22], row({45, 0, 0, 0, 0, 0}));
  EXPECT_EQ(l[28], row({0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(l[34], row({-45, 0, 0, 0, 0, 0}));
  EXPECT_EQ(l[40], row({-9999, -9999, -9999, -9999, -9999, -9999}));
  // The error over out is -45/5 = -9. The momentum ratios print -9999 here, where the three-level
  // table prints 0.
  EXPECT_EQ(l[46], row({-9, -9999, -9999, -9999, -9999, -9999}));
  // Block 2 after five empty lines: four lines a family, three empty lines after each.
  EXPECT_EQ(l[52], " UUEBEG =  " + f(0));
  EXPECT_EQ(l[59], " VVEBEG =  " + f(0));
  EXPECT_EQ(l[73], " BBEBEG =  " + f(0));
  // Block 3: the notes, the dye table and the class tables.
  std::size_t b3 = 0;
  while (b3 < l.size() && l[b3] != " NEW SEDIMENT-TOXIC MASS BALANCE W_COL+BED") ++b3;
  // Block 2 starts at 52 and takes seven lines a family, so it ends at 79; five more empty lines
  // put the notes at 85. If the title is missing, the search stops at the end of the text and this
  // check fails.
  ASSERT_EQ(b3, 85u);
  EXPECT_EQ(l[b3 + 7], " _R_O_ = RELATIVE ERROR = ERR/OUT");
  EXPECT_EQ(l[b3 + 11],
            "  NDYE DYEBEG2T         DYEOUT2T         DYEBMO2T     "
            "    DYEEND2T         DYEERR2T         RDYEERE2T"
            "        RDYEERO2T");
  EXPECT_EQ(l[b3 + 13], "    0" + f(0, 17, 9) + f(0, 17, 9) + f(0, 17, 9) + f(0, 17, 9) +
                            f(0, 17, 9) + f(-9999, 17, 9) + f(-9999, 17, 9));
  // The non-cohesive row holds the out sum with the bed load added, then its flux terms.
  std::size_t snd = b3;
  while (snd < l.size() && !l[snd].starts_with("  NSND SNDBEG2T(NS)")) ++snd;
  ASSERT_LT(snd, l.size());
  EXPECT_EQ(l[snd],
            "  NSND SNDBEG2T(NS)     SNDOUT2T(NS)     SNDBMO2T(NS)  "
            "   SNDEND2T(NS)     SNDERR2T(NS)     RSNDERE2T(NS)"
            "    RSNDERO2T(NS)"
            "    SNDFLUX2T(NS)    SBLOUT2T(NS)");
  // Out is 5 + 2 = 7, so BMO is 0 - 7 = -7, the error 0 - (-7) = 7 and the error over out 7/7 = 1.
  // The end total is zero, which gives -9999 for the other ratio. The bed load of 2 also stands in
  // the last column.
  EXPECT_EQ(l[snd + 2], "    1" + f(0, 17, 9) + f(7, 17, 9) + f(-7, 17, 9) + f(0, 17, 9) +
                            f(7, 17, 9) + f(-9999, 17, 9) + f(1, 17, 9) + f(0, 17, 9) +
                            f(2, 17, 9));
  // Block 4 and 5 headings; block 6 with the bed load as a volume.
  std::size_t b6 = 0;
  while (b6 < l.size() && l[b6] != " NEW TOTAL VOLUME (W_C+BED,WAT+SED) VOLUME BALANCE") ++b6;
  ASSERT_LT(b6 + 13, l.size());
  EXPECT_EQ(l[b6 + 11],
            "       VOLBEG2T         VOLOUT           VOLBMO2T "
            "       "
            " VOLEND2T         VOLERR2T         RVERDE2T"
            "         RVERDO2T       VOLBLOUT");
  // The last column is the bed load of 2 divided by 2.5 x 1e6, which is 0.000000800 in this field.
  EXPECT_EQ(l[b6 + 13], "     " + f(50, 17, 9) + f(5, 17, 9) + f(45, 17, 9) + f(0, 17, 9) +
                            f(-45, 17, 9) + f(-9999, 17, 9) + f(-9, 17, 9) + f(2.0 / 2.5e6, 17, 9));
  // Block 8: the notes, the out sums with the bed-load terms taken back out, last line.
  std::size_t b8 = 0;
  while (b8 < l.size() && l[b8] != " SEE NOTES IN BAL2T5 FOR INTERPRETATION OF FOLLOWING") ++b8;
  ASSERT_LT(b8, l.size());
  EXPECT_EQ(l[b8 + 7], "SEDBEG2T(NS)    = " + f(0, 15, 7));
  // Back to 5 from the 7 of block 3: the bed load has been taken out of the sum before this block
  // is written.
  EXPECT_EQ(l[b8 + 24], "SNDOUT2T(NS)    = " + f(5, 15, 7));
  EXPECT_EQ(l[b8 + 37], "TOXOUT2T(NT)    = " + f(4, 15, 7));
  EXPECT_EQ(l.back(), "TADFLUX2T(NT)   = " + f(0, 15, 7));
  EXPECT_EQ(l.size(), b8 + 43);
  // The take-back must reach the accumulators as well as the print, or the bed load would stay in
  // the out sum after the report.
  EXPECT_EQ(SNDOUT2T(1), 5.0f);
  EXPECT_EQ(TOXOUT2T(1), 4.0f);
  EXPECT_EQ(BAL5COUNT, 0);
  // The volume-error companion: the time, then three values.
  EXPECT_EQ(lines_of(read("#output/BAL2TERVWT.OUT")),
            (std::vector<std::string>{"  0.10E+01" + f(-9999) + f(-9999) + f(-9999)}));
}

TEST_F(BalanceReports, ElevenClassesWrapTheErrorLineOntoASecondOne) {
  // Room for five classes of each family.
  testing::SourceRoom r;
  // The arrays must have this room before the class counts are raised below, so the basin is built
  // anew with it first.
  r.classes = 5;
  {
    testing::BasinSetup s;
    s.ni = s.nj = 3;
    s.kc = 2;
    testing::make_source_basin(s, r);
  }
  LA = 1;
  // 5 + 3 + 3 = 11 values for one line of the error file.
  NSED = 5;
  NSND = 3;
  NTOX = 3;
  // The 5 + 3 solid classes each need a value, since the bed-load volume is a mass divided by it.
  for (int k = 1; k <= 8; ++k) SEDCLASSP1(k) = 2.65f;
  TIMEUNITSEC = 86400.0f;
  DT = 9600.0f;
  N = 9;
  BAL5FIRST = 1;
  BAL5COUNT = NAVGINT = 10;
  BAL2T5();
  std::string want = "  0.10E+01";
  // The time and ten errors fill the eleven values of the first line; the eleventh error goes to
  // the next line.
  for (int k = 0; k < 10; ++k) want += f(-9999);
  // The layout starts over on the second line, so the last -9999 is printed in the field of the
  // time, with two digits, and rounds to -0.10E+05.
  EXPECT_EQ(lines_of(read("#output/BAL2TERSTT.OUT")),
            (std::vector<std::string>{want, " -0.10E+05"}));
}

TEST_F(BalanceReports, BudgetHeadersAndLinesAsWritten) {
  TIMELOOPOPT = 0;
  BUDGETSWITCH = 1;
  NAVGINT = 10;
  N = 10;
  // A count of 1 opens the budget period in BUDGET1; the full count of 10 then lets BUDGET5 close
  // it and write its line.
  BUD5COUNT = 1;
  BUDGET1();
  BUD5COUNT = 10;
  BUDGET5();
  const std::string sed = read("#output/BUDGET.OUT");
  const std::string head =
      "       SEDIMENT BUDGET CALCULATIONS\n"
      "\n"
      "      SEDIMENT BUDGET OVER    10 TIME STEPS\n"
      "      STARTING ON JULIAN DAY 0.00E+00\n"
      "      N       = LAST TIME STEP IN PERIOD\n"
      "      BSEDBEG  = TOTAL BED SEDIMENT IN MODEL DOMAIN     AT BEGINNING OF TIME PERIOD\n"
      "      SSEDBEG  = TOTAL SUSPENDED SEDIMENT IN MODEL DOMAIN AT BEGINNING OF TIME PERIOD\n"
      "      SEDIN   = SEDIMENT ADDED TO MODEL FROM OUTFALL\n"
      "      SEDOUT  = SEDIMENT REMOVED ACROSS MODEL BOUNDARIES\n"
      "      SEDBMO  = SEDBEG+SEDIN-SEDOUT\n"
      "      SEDEND  = SEDIMENT REMAINING IN MODEL DOMAIN\n"
      "      SEDERR  = SEDEND-SEDBMO\n"
      "      RSDERDE = ERROR AS A FRACTION OF SEDIMENT IN  MODEL DOMAIN\n"
      "      RSDERDO = ERROR AS A FRACTION OF  SEDIMENT ADDED/REMOVED\n"
      "\n"
      " "
      "       N         BSEDBEG          SSEDBEG        SEDIN"
      " "
      "          SEDOUT          SEDBMO      "
      " "
      "    BSEDEND          SSEDEND          SEDERR         RSDERDE"
      " "
      "         RSDERDO\n"
      "\n";
  // Stops the test when the file is shorter than its header, since taking the rest with substr
  // beyond the end would throw.
  ASSERT_GE(sed.size(), head.size());
  EXPECT_EQ(sed.substr(0, head.size()), head);
  // N in ten columns, then eight totals and two ratios, each after two blanks. The totals are all
  // zero, so both ratios print -9999.
  EXPECT_EQ(lines_of(sed.substr(head.size())),
            (std::vector<std::string>{"        10" + std::string("  ") + f(0) + "  " + f(0) + "  " +
                                      f(0) + "  " + f(0) + "  " + f(0) + "  " + f(0) + "  " + f(0) +
                                      "  " + f(0) + "  " + f(-9999) + "  " + f(-9999)}));
  const std::string vol = read("#output/BUDGET2.OUT");
  const std::string vhead =
      "       MASS BALANCE CALCULATIONS\n"
      "\n"
      "      MASS BALANCE OVER    10 TIME STEPS\n"
      "      STARTING ON JULIAN DAY 0.00E+00\n"
      "      N       = LAST TIME STEP IN PERIOD\n"
      "      VOLMBEG = TOTAL WATER VOLUME IN MODEL DOMAIN     AT BEGINNING OF TIME PERIOD\n"
      "      VOLMIN  = WATER VOLUME ADDED TO MODEL FROM INFLOWS\n"
      "      VOLMOUT = WATER VOLUME REMOVED ACROSS MODEL BOUNDARIES\n"
      "      VOLMBMO = VOLMBEG-(VOLMIN+VOLMOUT)\n"
      "      VOLMEND = WATER VOLUME REMAINING IN MODEL DOMAIN\n"
      "      VOLMERR = VOLMEND-VOLMBMO\n"
      "      CELLS   = THE WATER CELLS THAT ARE NO ELEVATION OPEN-BOUNDARY CELL (CARDS C18 TO "
      "C21):\n"
      "                VOLMBEG AND VOLMEND HOLD THEIR WATER, VOLMIN WHAT THEIR SOURCES BRING, "
      "VOLMOUT\n"
      "                WHAT CROSSES THEIR FACES WITH THE ELEVATION OPEN-BOUNDARY CELLS\n"
      "      COLUMNS = VOLMBMO HOLDS VOLMBEG+VOLMIN-VOLMOUT\n"
      "\n"
      " "
      "       N         VOLMBEG        VOLMIN         VOLMOUT"
      " "
      "        VOLMBMO        VOLMEND          VOLMERR\n"
      "\n";
  // The header is compared as raw text rather than through lines_of, so that blanks at line ends
  // count too.
  EXPECT_EQ(vol.substr(0, vhead.size()), vhead);
  const std::string shead =
      "       SALT BALANCE CALCULATIONS\n"
      "\n"
      "      SALT BALANCE OVER    10 TIME STEPS\n"
      "      STARTING ON JULIAN DAY 0.00E+00\n"
      "      N        = LAST TIME STEP IN PERIOD\n"
      "      SMASSBEG = TOTAL WATER VOLUME IN MODEL DOMAIN     AT BEGINNING OF TIME PERIOD\n"
      "      SMASSIN  = WATER VOLUME ADDED TO MODEL FROM INFLOWS\n"
      "      SMASSOUT = WATER VOLUME REMOVED ACROSS MODEL BOUNDARIES\n"
      "      SMASSBMO = VOLMBEG-(VOLMIN+VOLMOUT)\n"
      "      SMASSEND = WATER VOLUME REMAINING IN MODEL DOMAIN\n"
      "      SMASSERR = VOLMEND-VOLMBMO\n"
      "      CELLS    = THE WATER CELLS THAT ARE NO CONCENTRATION OPEN-BOUNDARY CELL (CARDS C47 TO "
      "C50):\n"
      "                 SMASSBEG AND SMASSEND HOLD THEIR SALT, SMASSOUT WHAT CROSSES THEIR FACES "
      "WITH THOSE CELLS\n"
      "      COLUMNS  = SALT [PSU M3]: SMASSBMO HOLDS SMASSBEG+SMASSIN-SMASSOUT, SMASSERR "
      "SMASSEND-SMASSBMO\n"
      "\n"
      " "
      "       N        SMASSBEG       SMASSIN        SMASSOUT"
      " "
      "       SMASSBMO       SMASSEND         SMASSERR\n"
      "\n";
  EXPECT_EQ(read("#output/BUDGET3.OUT").substr(0, shead.size()), shead);
  // A later period appends one line to each file.
  BUD5COUNT = 1;
  N = 20;
  BUDGET1();
  BUD5COUNT = 10;
  BUDGET5();
  // 18 header lines and one line for each of the two periods; a header written again for the
  // second period would raise the count.
  EXPECT_EQ(lines_of(read("#output/BUDGET2.OUT")).size(), 20u);
}

}  // namespace
}  // namespace kova
