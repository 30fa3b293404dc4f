// Rows of KOVA.INP held to their cards, run with the program on a copy of a shipped example: a
// row with more values than its card takes (a decimal comma among them), a boundary cell given
// twice, a grid too small for its dummy cells and a bed-load formula without its divisor stop
// with a message naming the file, the card, the line that holds the value and what is wrong,
// and leave the project folder outside #output as it was; notes after the values, tabs, CRLF
// line ends, comment lines and rows split over lines run as the unchanged project does.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::RunResult;
using testing::TempDir;

// One change of a project file: the text from (which must stand there exactly once) becomes
// to.
struct Edit {
  // The path is taken from the project folder, and both texts are matched byte for byte, so blanks
  // and line ends in from have to be those of the example's file.
  std::string file, from, to;
};

// A private copy of one shipped example. The folder belongs to the object, so each case builds its
// own Project and the edits of one case cannot reach the next.
class Project {
 public:
  explicit Project(const std::string& example) { testing::copy_example(dir_, example); }
  // Edits work on the file as the edits before them left it: when two go to the same file, the
  // second must still find its text exactly once after the first.
  void edit(const Edit& e) { testing::replace_once(dir_ / e.file, e.from, e.to); }
  RunResult run() const { return testing::run_kova(dir_, 120.0); }
  std::string path(const std::string& name) const { return dir_ / name; }
  // The files below the folder (outside #output when outputs is false, else in it) by size.
  std::map<std::string, std::uintmax_t> files(bool outputs) const {
    // With names as keys and sizes as values, comparing two of these maps shows a file that was
    // added, removed or changed in length.
    return testing::project_files(dir_.path(), outputs);
  }

 private:
  TempDir dir_;
};

// One broken input and what its message has to say. The tables fill it by position in braces, so
// the order of the fields matters.
struct Refusal {
  // Only the pointer is kept, so this must be a string that outlives the table, such as a literal.
  const char* what;
  const char* example;
  // Applied in order before the run. A case may need two, for example a higher row count together
  // with the row it admits.
  std::vector<Edit> edits;
  std::vector<std::string> words;  // each in the message, on the console and in KOVALOG.OUT
};

// Copies the example, edits it, runs the program and looks for each phrase in both places, one
// case after the other.
void expect_refused(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Project p(c.example);
    for (const Edit& e : c.edits) p.edit(e);
    // A fatal failure inside a helper only leaves that helper, so it is asked for here. Without
    // this the program would run on a file that was not edited as planned, and the phrases missing
    // from its message would hide the real cause.
    if (::testing::Test::HasFatalFailure()) return;
    // Taken after the edits and before the run, so that the edits themselves do not count as a
    // change made by the program.
    const auto before = p.files(false);
    const RunResult r = p.run();
    // A run that was cut off or did not end by itself has no exit code worth comparing, so the
    // table stops here.
    ASSERT_TRUE(r.exited && !r.timed_out) << r.out << r.err;
    // Code 1 is the program's own refusal. A run that accepts the input ends with 0, as the valid
    // variants below do.
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    const std::string log = testing::read_file(p.path("#output/KOVALOG.OUT"));
    for (const std::string& w : c.words) {
      EXPECT_NE(r.out.find(w), std::string::npos) << w << "\n" << r.out << r.err;
      EXPECT_NE(log.find(w), std::string::npos) << w << "\n" << log;
    }
    // Only the files outside #output are compared, since the refused run still writes its log
    // inside it.
    EXPECT_EQ(p.files(false), before);
  }
}

// The C11 line of open-basin with its 13 values, of which value 10 is 0.05. It is the search text
// of several edits, so it must stay identical to the line in the example, blanks included.
const char* const kC11 =
    "   100. 100. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1.";
// The 12 values of C13 in open-basin, on one line. Cases split it after value 6 to get a card over
// two lines.
const char* const kC13 = "    0.4 16.6 0. 1.8 0. 1.33 0.25 0.5 0. 1E-8 1E-12 0.";
// The C9 line of open-basin: 13 values, with IC = 10, JC = 5 and LC = 26 as the first three and
// value 12 = 0.
const char* const kC9 = "   10  5 26   24    0    1    24     0     0   0       0  0.       0.";
const char* const kWestRows = "    2 2  0  0  1\n    2 3  0  0  1\n";

TEST(CardRowsRefused, ValuesBeyondTheRowStopNamingCardLineAndCount) {
  // A comma separates values, so '1,0' in place of 0.05 reads as 1 and 0: C11 then holds 14 values
  // and its last, '1.', is left over. In the same way 0 and 9*0. make 1 + 9 = 10 values for the 9
  // of C11A, of which one repeat, '1*0.', remains. Unquoted CELL 3 is two values where 'WEST
  // BASIN' in quotes is one, which gives 13 for 12.
  expect_refused({
      {"a decimal comma in C11 value 10 shifts every value after it",
       "open-basin",
       {{"KOVA.INP", kC11,
         "   100. 100. 1.  0      0.      1.     0.1  0.   1.     1,0 0.1  0.   1."}},
       {"THE CARD HOLDS 14 VALUES, 1 MORE THAN THE 13 OF CARD C11: '1.' LEFT OVER ON LINE 84",
        "VALUE 10 IS WRITTEN '1,0', WHICH READS AS TWO VALUES", "(1.0)",
        "\n LINE 84 OF KOVA.INP:    100. 100.", "ON CARD C11 OF KOVA.INP"}},
      {"a decimal comma in the last value: the part after it is left over",
       "open-basin",
       {{"KOVA.INP", kC11,
         "   100. 100. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1,5"}},
       {"THE CARD HOLDS 14 VALUES", "'5' LEFT OVER ON LINE 84", "VALUE 13 IS WRITTEN '1,5'",
        "(1.5)"}},
      {"a card over two lines with a value too many on its second",
       "open-basin",
       {{"KOVA.INP", kC13, "    0.4 16.6 0. 1.8 0. 1.33\n    0.25 0.5 0. 1E-8 1E-12 0. 7."}},
       {"THE CARD HOLDS 13 VALUES, 1 MORE THAN THE 12 OF CARD C13: '7.' LEFT OVER ON LINE 110",
        "LINE 110 OF KOVA.INP:     0.25 0.5"}},
      {"a repeat count beyond the card",
       "open-basin",
       {{"KOVA.INP", "      0 0. 0. 0. 0. 0. 0. 0. 0.", "      0 9*0."}},
       {"THE CARD HOLDS 10 VALUES, 1 MORE THAN THE 9 OF CARD C11A: '1*0.' LEFT OVER ON LINE 89"}},
      {"a table row of one line with a sixth value",
       "open-basin",
       {{"KOVA.INP", kWestRows, "    2 2  0  0  1\n    2 3  0  0  1  7\n"}},
       {"ROW 2 HOLDS 6 VALUES, 1 MORE THAN THE 5 OF EACH ROW OF CARD C19: '7' LEFT OVER ON LINE "
        "147",
        "LINE 147 OF KOVA.INP:     2 3  0  0  1  7", "ON CARD C19 OF KOVA.INP"}},
      {"a row of one value per constituent with a fifth",
       "open-basin",
       {{"KOVA.INP", "C25  SAL   TEM   DYE   SFL\n     0.0   0.0   0.0   0.0\n",
         "C25  SAL   TEM   DYE   SFL\n     0.0   0.0   0.0   0.0   2.5\n"}},
       {"ROW 1 HOLDS 5 VALUES, 1 MORE THAN THE 4 OF EACH ROW OF CARD C25: '2.5' LEFT OVER",
        "ON CARD C25 OF KOVA.INP"}},
      {"a name with a blank, unquoted, as the last value of a row",
       "channel-link",
       {{"KOVA.INP", "0    0    0    0  'WEST BASIN'", "0    0    0    0  CELL 3"}},
       {"ROW 1 HOLDS 13 VALUES, 1 MORE THAN THE 12 OF EACH ROW OF CARD C87: '3' LEFT OVER ON LINE "
        "513",
        "A TEXT VALUE THAT HOLDS BLANKS STANDS IN QUOTES"}},
      {"a decimal comma in a card the pre-scan sizes the grid by",
       "open-basin",
       {{"KOVA.INP", kC9,
         "   10  5 26   24    0    1    24     0     0   0       0  0,5       0."}},
       {"THE CARD HOLDS 14 VALUES, 1 MORE THAN THE 13 OF CARD C9", "VALUE 12 IS WRITTEN '0,5'",
        "LINE 69 OF KOVA.INP", "ON CARD C9 OF KOVA.INP"}},
      {"a fourth row of card C19, whose count (card C16 value 2) is 3",
       "open-basin",
       {{"KOVA.INP", "    2 4  0  0  1\n", "    2 4  0  0  1\n    2 5  0  0  1\n"}},
       {"KOVA.INP: LINE 149 HOLDS DATA AFTER THE 3 ROWS OF CARD C19 AND BEFORE THE NEXT CARD'S "
        "LABEL: A ROW BEYOND THE CARD'S COUNT",
        "\n LINE 149 OF KOVA.INP:     2 5  0  0  1"}},
  });
}

TEST(CardRowsRefused, ABoundaryCellGivenTwiceNamesBothRows) {
  expect_refused({
      {"the same west elevation cell on two rows of C19",
       "open-basin",
       {{"KOVA.INP", "       0    3    0    0     0    0     1      0.",
         "       0    4    0    0     0    0     1      0."},
        {"KOVA.INP", kWestRows, "    2 2  0  0  1\n    2 3  0  0  1\n    2 2  0  0  1\n"}},
       {"ROWS 1 AND 3 BOTH GIVE THE CELL I,J = 2 2, WHICH CAN BE ONE OF THE WEST ELEVATION "
        "OPEN-BOUNDARY CELLS ONLY ONCE\n ON CARD C19 OF KOVA.INP\n LINE 146 OF KOVA.INP:     2 2  "
        "0  0  "
        "1\n LINE 148 OF KOVA.INP:     2 2  0  0  1"}},
      {"the same west concentration cell on two rows of C52",
       "channel-transport",
       {{"KOVA.INP", "     2   3   10    0    0    0    0    0    0    0",
         "     2   2   10    0    0    0    0    0    0    0"}},
       {"ROWS 1 AND 2 BOTH GIVE THE CELL I,J = 2 2, WHICH CAN BE ONE OF THE WEST CONCENTRATION "
        "OPEN-BOUNDARY CELLS ONLY ONCE",
        "LINE 349 OF KOVA.INP", "LINE 350 OF KOVA.INP", "ON CARD C52 OF KOVA.INP"}},
  });
}

TEST(CardRowsRefused, AGridTooSmallNamesItsCardValueAndLine) {
  // Built in a loop because the four C9 cases differ only in the row and the first phrase, and the
  // message must quote that same row.
  std::vector<Refusal> cases;
  // Each row changes one value of kC9. IC = 2 and LC = 2 are the largest values refused, one below
  // the least of 3, and -1 shows that a negative count meets the same check.
  const struct {
    const char* row;
    const char* words;
  } rows[] = {
      {"   -1  5 26   24    0    1    24     0     0   0       0  0.       0.",
       "IC MUST BE AT LEAST 3: IC = -1 (VALUE 1)"},
      {"    2  5 26   24    0    1    24     0     0   0       0  0.       0.",
       "IC MUST BE AT LEAST 3: IC = 2 (VALUE 1)"},
      {"   10 -1 26   24    0    1    24     0     0   0       0  0.       0.",
       "IJ MUST BE AT LEAST 3: JC = -1 (VALUE 2)"},
      {"   10  5  2   24    0    1    24     0     0   0       0  0.       0.",
       "LC MUST BE AT LEAST 3: LC = 2 (VALUE 3)"},
  };
  // The phrase serves as the case's name too, which works because it is a literal and Refusal
  // keeps just the pointer.
  for (const auto& r : rows)
    cases.push_back(
        {r.words,
         "open-basin",
         {{"KOVA.INP", kC9, r.row}},
         {r.words, "\n LINE 69 OF KOVA.INP: " + std::string(r.row), "\n ON CARD C9 OF KOVA.INP"}});
  // Layers have a least count of 1, not 3. The value stands on card C9A, so the card and the line
  // named differ from those of the loop above.
  cases.push_back({"no layer",
                   "open-basin",
                   {{"KOVA.INP", "     1  0  0 0. 0.  0\n", "     0  0  0 0. 0.  0\n"}},
                   {"KC MUST BE AT LEAST 1: KC = 0 (VALUE 1)", "LINE 74 OF KOVA.INP",
                    "ON CARD C9A OF KOVA.INP"}});
  expect_refused(cases);
}

// These rows have the right number of values, and it is a value itself that is refused. The
// message prints the number in the program's own form and the line as it is written: -1E-6 in the
// file appears as -1E-06 in the first part and as -1E-6 in the quoted line. In the bed-load case
// value 3 becomes 1E-5 while value 5 stays 0.0.
TEST(CardRowsRefused, ValueStopsQuoteTheLineThatHoldsTheValue) {
  expect_refused({
      {"bed-load formula 1 with a critical stress given and no Shields parameter",
       "sediment-channel",
       {{"KOVA.INP", "      1     1    -1.0      0.0     0.0     0    0    0     4      0     2.0",
         "      1     1    1E-5      0.0     0.0     0    0    0     4      0     2.0"}},
       {"ROW 1: THE CRITICAL SHIELDS PARAMETER (VALUE 5) = 0.0 MUST BE ABOVE 0 WITH BED-LOAD "
        "FORMULA 1 (VALUE 2)",
        "\n LINE 283 OF KOVA.INP:       1     1    1E-5", "ON CARD C42 OF KOVA.INP"}},
      {"a negative toxic loss rate",
       "channel-transport",
       {{"KOVA.INP", "      1    0       0       1.0    0.0    0.0     0    0.0     0",
         "      1    0       0       1.0    0.0   -1E-6    0    0.0     0"}},
       {"ROW 1: WATER-COLUMN LOSS RATE (VALUE 6) = -1E-06 IS NEGATIVE",
        "\n LINE 281 OF KOVA.INP:       1    0       0       1.0    0.0   -1E-6",
        "ON CARD C43 OF KOVA.INP"}},
      {"a layer fraction of 0",
       "open-basin",
       {{"KOVA.INP", "    1 1.0\n", "    1 0.0\n"}},
       {"LAYER FRACTION OF ROW 1 IS NOT POSITIVE", "\n LINE 79 OF KOVA.INP:     1 0.0",
        "ON CARD C10 OF KOVA.INP"}},
  });
}

// What a run makes that must not change with the layout of its control file: the outputs but
// KOVALOG.OUT and TIME.LOG (the clock) and KOVA.OUT, of which the echo of every value read (each
// echo header and its values' line) but not the lines passed over nor the copy of the file.
std::map<std::string, std::string> results(const Project& p) {
  // Keyed by the path from the project folder, so the keys begin with #output/.
  std::map<std::string, std::string> out;
  for (const auto& [rel, size] : p.files(true)) {
    const std::string name = std::filesystem::path(rel).filename().string();
    // The listing may hold entries that are not plain files, and those have no text to read.
    if (!std::filesystem::is_regular_file(p.path(rel))) continue;
    if (name == "KOVALOG.OUT" || name == "TIME.LOG") continue;
    std::string text = testing::read_file(p.path(rel));
    if (name == "KOVA.OUT") {
      // Rebuilt from pairs of header and values. Lines passed over on the way to a card differ
      // when notes or blank lines are added, and would make equal runs look different.
      std::string echo;
      const std::vector<std::string> lines = testing::split_lines(text);
      for (std::size_t k = 0; k < lines.size(); ++k) {
        // rfind with position 0 matches only at the start of the line, so the same words further
        // along a line are not taken for a header.
        if (lines[k].rfind("INPUT ECHO NCARD", 0) != 0) continue;
        echo += lines[k] + "\n";
        // The echo leaves blank lines between a header and its values.
        std::size_t v = k + 1;
        while (v < lines.size() && lines[v].empty()) ++v;
        // When the next text is already the search for another card, this header had no values
        // line, and just the header is kept.
        if (v < lines.size() && lines[v].rfind("SEEKING", 0) != 0) echo += lines[v] + "\n";
      }
      text = echo;
    }
    out[rel] = text;
  }
  return out;
}

// The unchanged project sets the reference, and each variant must give the same files with the
// same text.
TEST(CardRowsValidVariants, NotesTabsLineEndsAndSplitRowsRunAsTheProjectDoes) {
  Project base("open-basin");
  const RunResult b = base.run();
  ASSERT_EQ(b.code, 0) << b.out << b.err;
  const auto expected = results(base);
  // The two files must be there before anything is compared: two empty maps would be equal, and
  // at() on the next line throws for a missing key.
  ASSERT_TRUE(expected.count("#output/SURFCON.OUT") && expected.count("#output/KOVA.OUT"));
  // The text counted is the filtered one, so more than 50 headers show that the filter kept the
  // echo and the comparisons below have something to compare.
  ASSERT_GT(testing::count_of(expected.at("#output/KOVA.OUT"), "INPUT ECHO"), 50);

  // Each variant changes the layout and no value. After the slash '1 2 3' is not read, or C13
  // would hold 15 values for 12. The row 9 3 0 0 0 under C20, whose count is 0, is passed over,
  // while a row beyond the count of 3 on C19 is refused above.
  const struct {
    const char* what;
    std::vector<Edit> edits;
    bool crlf;
  } variants[] = {
      {"a note after the values of a card and of table rows",
       {{"KOVA.INP", kC11, std::string(kC11) + "   ! HDRY 0.05 M, HWET 0.1 M"},
        {"KOVA.INP", kWestRows, "    2 2  0  0  1   WEST EDGE\n    2 3  0  0  1 'SERIES 1'\n"}},
       false},
      {"a slash after the values, then text",
       {{"KOVA.INP", kC13, std::string(kC13) + " / 1 2 3"}},
       false},
      {"tabs between values, commas as separators",
       {{"KOVA.INP", kC11, "\t100.\t100.\t1.\t0\t0.\t1.\t0.1\t0.\t1.\t0.05\t0.1\t0.\t1.\t"},
        {"KOVA.INP", kC13, "    0.4,16.6,0.,1.8,0.,1.33,0.25,0.5,0.,1E-8,1E-12,0."}},
       false},
      {"a card split over lines, a row of one value per constituent wrapped with a note, blank "
       "and comment lines between cards",
       {{"KOVA.INP", kC13, "    0.4 16.6 0. 1.8 0. 1.33\n    0.25 0.5 0. 1E-8 1E-12 0."},
        {"KOVA.INP", "C25  SAL   TEM   DYE   SFL\n     0.0   0.0   0.0   0.0\n",
         "C25  SAL   TEM   DYE   SFL\n     0.0   0.0\n     0.0   0.0   ! DYE, LARVAE\n"},
        {"KOVA.INP", "C11A MOMENTUM OPTIONS\n",
         "\n*  A NOTE BETWEEN CARDS\n\nC11A MOMENTUM OPTIONS\n"}},
       false},
      {"comment lines after the rows of a table, a row left under a count of 0",
       {{"KOVA.INP", "    2 4  0  0  1\n", "    2 4  0  0  1\n* THE 3 WEST CELLS\n   ! END\n\n"},
        {"KOVA.INP", "C20 I J SW NS NA NB T\n", "C20 I J SW NS NA NB T\n    9 3  0  0  0\n"}},
       false},
      {"CRLF line ends and a note on every value line of C11 and C19",
       {{"KOVA.INP", kC11, std::string(kC11) + " ! NOTE"},
        {"KOVA.INP", kWestRows, "    2 2  0  0  1 ! A\n    2 3  0  0  1 ! B\n"}},
       true},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.what);
    Project p("open-basin");
    for (const Edit& e : v.edits) p.edit(e);
    // Done after the edits, because their search texts hold bare '\n' and would not match a file
    // with CRLF ends.
    if (v.crlf) {
      std::string text = testing::read_file(p.path("KOVA.INP")), crlf;
      // Both arms have to be std::string for the conditional to have one type. Each '\n' becomes
      // two characters and the others are copied as they are.
      for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
      testing::write_file(p.path("KOVA.INP"), crlf);
    }
    const RunResult r = p.run();
    // Outputs of a run that stopped are incomplete, so the comparison is made only after a good
    // end.
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(results(p), expected);
  }
}

// Beside the refusal of bed-load formula 1 without its divisor: the same critical stress with a
// Shields parameter runs.
TEST(CardRowsValidVariants, BedLoadFormulaOneRunsWithItsShieldsParameterGiven) {
  // Shows that the refusal depends on the missing divisor and not on the critical stress: value 3
  // is 1E-5 as in the refused case, but value 5 is 0.05 instead of 0.0.
  Project p("sediment-channel");
  p.edit({"KOVA.INP", "      1     1    -1.0      0.0     0.0     0    0    0     4      0     2.0",
          "      1     1    1E-5      0.0     0.05    0    0    0     4      0     2.0"});
  const RunResult r = p.run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
}

}  // namespace
}  // namespace kova
