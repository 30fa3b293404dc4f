// The free-format record reader: separators, lines spanned and dropped, slash, empty
// values, repeat counts, the value types, status and place of errors and file end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/reader.hpp"
#include "common/textio.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh project folder with its output folder and KOVA.OUT.
class Reader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The project paths are relative to the working folder, so the old folder is kept here for
    // TearDown to go back to.
    home_ = fs::current_path();
    // mkdtemp replaces the six X characters in place, so the string must be writable and dir_ can
    // only be taken from it after the call.
    std::string tmpl = (fs::temp_directory_path() / "kova-reader-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    // The folder must exist before KOVA.OUT is created in it, and the working folder must already
    // be the new one.
    fs::create_directory("#output");
    kova_out().create();
  }
  void TearDown() override {
    // The order matters: let go of KOVA.OUT, leave the folder, then delete it.
    kova_out().release();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  static void write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything opens it. Binary mode keeps "\r\n" and a missing last line end exactly as the test
    // wrote them.
    std::ofstream(name, std::ios::binary) << text;
  }
  // Opens DATA.INP holding the text.
  void open(InputFile& in, const std::string& text) {
    write("DATA.INP", text);
    // A failed ASSERT here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(in.open("DATA.INP"));
  }
  fs::path home_, dir_;
};

// Comparing names instead of enum values makes a failed check print OK, ERROR or END.
const char* status_name(ReadStatus s) {
  return s == ReadStatus::OK ? "OK" : s == ReadStatus::ERROR ? "ERROR" : "END";
}

// Three integers that start at 7, read by one read.
struct IntCase {
  const char* text;
  // Expected values after the read; 7 means the variable was left as it was.
  i32 a, b, c;
  ReadStatus status;
  int line;  // line number after the read
};

TEST_F(Reader, IntegerRecordsFollowTheListRules) {
  using S = ReadStatus;
  // Two rows traced: in "1 2*4 8" the first variable takes 1, the repeat fills the other two with
  // 4, and 8 is dropped with the line. In "1 3.0 4" the second item is no integer, so the read
  // stops there and the third variable keeps 7 although 4 would be valid.
  const IntCase cases[] = {
      {"1 2 3\n", 1, 2, 3, S::OK, 1},
      {"1,2,3", 1, 2, 3, S::OK, 1},             // no line end on the last line
      {"1\t2 ,\t3", 1, 2, 3, S::OK, 1},         // tabs, blanks around a comma
      {"1\n\n  2\n3 99\n", 1, 2, 3, S::OK, 4},  // a list over three lines and a blank one
      {"1\r\n2\r\n3\r\n", 1, 2, 3, S::OK, 3},
      {"1,,3", 1, 7, 3, S::OK, 1},
      {",2,3", 7, 2, 3, S::OK, 1},
      {"1,\n,3", 1, 7, 3, S::OK, 2},   // comma, line end, comma: an empty value
      {"1\n,3 4", 1, 3, 4, S::OK, 2},  // line end then comma: one separator
      {"1 /\n2 3\n", 1, 7, 7, S::OK, 1},
      {"1 2/3", 1, 2, 7, S::OK, 1},
      {"3*5", 5, 5, 5, S::OK, 1},
      {"1 2*4 8", 1, 4, 4, S::OK, 1},
      {"2*,9", 7, 7, 9, S::OK, 1},
      {"2* 9", 7, 7, 9, S::OK, 1},
      {"+1 -2 -2147483648", 1, -2, -2147483648, S::OK, 1},
      {"1 3.0 4", 1, 7, 7, S::ERROR, 1},
      {"1\n2\n3.0\n4\n", 1, 2, 7, S::ERROR, 3},
      {"1 2x 3", 1, 7, 7, S::ERROR, 1},
      {"1 1E3 3", 1, 7, 7, S::ERROR, 1},
      {"1 2147483648 3", 1, 7, 7, S::ERROR, 1},
      {"1 '2' 3", 1, 7, 7, S::ERROR, 1},
      {"0*5", 7, 7, 7, S::ERROR, 1},
      {"1 2\n", 1, 2, 7, S::END, 1},  // end of file inside the record
      {"", 7, 7, 7, S::END, 0},
  };
  for (const IntCase& k : cases) {
    // PrintToString escapes tabs and line ends, so the trace shows the record on one line.
    SCOPED_TRACE(::testing::PrintToString(std::string(k.text)));
    InputFile in;
    open(in, k.text);
    // No record in the table holds the value 7, so a 7 afterwards can only be a variable that was
    // not written.
    i32 a = 7, b = 7, c = 7;
    const ReadStatus s = (in.read() >> a >> b >> c).status();
    EXPECT_EQ(status_name(s), status_name(k.status));
    EXPECT_EQ(a, k.a);
    EXPECT_EQ(b, k.b);
    EXPECT_EQ(c, k.c);
    EXPECT_EQ(in.line_number(), k.line);
  }
}

TEST_F(Reader, ReadDropsTheRestOfItsLastLineAndSlashLeavesTheLineAfter) {
  InputFile in;
  open(in, "1 2 3 4\n5 / 6\n7\n");
  i32 a = 0, b = 0, c = 0;
  // Takes 1 and drops "2 3 4", so the next read begins at the 5.
  EXPECT_TRUE(in.read().items(&a, 1).ok());
  EXPECT_EQ(a, 1);
  EXPECT_TRUE((in.read() >> a >> b >> c).ok());
  EXPECT_EQ(a, 5);
  // The slash ends the read with success and b unset; 6 goes with the slash's line, and the 7
  // below it waits for the next read.
  EXPECT_EQ(b, 0);
  EXPECT_TRUE((in.read() >> c).ok());
  EXPECT_EQ(c, 7);
  EXPECT_EQ((in.read() >> c).status(), ReadStatus::END);
  EXPECT_EQ(c, 7);
}

TEST_F(Reader, ReadOfNoValuesSkipsOneLine) {
  InputFile in;
  open(in, "header one\n\nheader 3 x\n42\n");
  // No value is asked for and the result is not looked at, yet the first header line is still
  // passed.
  in.read();
  EXPECT_TRUE(in.read().ok());
  EXPECT_TRUE(in.read().skip(2).ok());  // values thrown away, the line is used up
  i32 v = 0;
  EXPECT_TRUE((in.read() >> v).ok());
  EXPECT_EQ(v, 42);
  // A read of no values also reports the end of the file once no line is left to skip.
  EXPECT_EQ(in.read().status(), ReadStatus::END);
}

TEST_F(Reader, NextReadAfterAnErrorStartsOnTheLineAfterTheBadOne) {
  InputFile in;
  open(in, "SERIES 3.5 X\n10 2.5\n");
  i32 n = 0;
  f32 t = 0;
  // The read is held in a variable so its status can be asked later. It is still alive when the
  // next read starts, which must not disturb that one.
  ListRead r = in.read();
  r >> n >> t;
  EXPECT_EQ(r.status(), ReadStatus::ERROR);
  EXPECT_EQ(in.line_number(), 1);
  EXPECT_EQ(in.detail(), " LINE 1 OF DATA.INP: SERIES 3.5 X");
  EXPECT_TRUE((in.read() >> n >> t).ok());
  EXPECT_EQ(n, 10);
  EXPECT_EQ(t, 2.5f);
}

TEST_F(Reader, RealsTakeFortranFormsAndRoundOnceToTheirType) {
  // Each type has its own outcome because their ranges differ: 1e40 is too large for f32 but fits
  // f64. Too small is no error: 1e-50 becomes 0 in f32.
  struct RealCase {
    const char* text;
    bool ok32;
    f32 v32;
    bool ok64;
    f64 v64;
  };
  const RealCase cases[] = {
      {"1.5", true, 1.5f, true, 1.5},
      {"3", true, 3.0f, true, 3.0},
      {"-.5", true, -0.5f, true, -0.5},
      {"5.", true, 5.0f, true, 5.0},
      {"+2.5e3", true, 2500.0f, true, 2500.0},
      {"1.5D-3", true, 1.5e-3f, true, 1.5e-3},
      {"1.5d+2", true, 150.0f, true, 150.0},
      {"1.5+3", true, 1500.0f, true, 1500.0},
      {"1.5-3", true, 1.5e-3f, true, 1.5e-3},
      {"0.1", true, 0.1f, true, 0.1},
      // Just above half-way between 1 and the next float: read through a double it
      // would tie to 1.
      {"1.00000005960464477539062501", true, std::nextafter(1.0f, 2.0f), true,
       1.00000005960464477539062501},
      {"1e40", false, 0, true, 1e40},
      {"1e-50", true, 0.0f, true, 1e-50},
      {"1e999", false, 0, false, 0},
      {"NaN", false, 0, false, 0},
      {"Inf", false, 0, false, 0},
      {"1.5E", false, 0, false, 0},
      {".", false, 0, false, 0},
      {"1.2.3", false, 0, false, 0},
      {"2x", false, 0, false, 0},
      {"'1.5'", false, 0, false, 0},
  };
  for (const RealCase& k : cases) {
    SCOPED_TRACE(k.text);
    InputFile in;
    // The text stands on two lines, one for each type. A failed read uses up its line too, so the
    // f64 read always gets the second copy.
    open(in, std::string(k.text) + "\n" + k.text + "\n");
    f32 a = -9.0f;
    f64 b = -9.0;
    EXPECT_EQ((in.read() >> a).ok(), k.ok32);
    EXPECT_EQ((in.read() >> b).ok(), k.ok64);
    // The comparison is exact, so a result one rounding step off fails; a refused value must leave
    // the -9.
    EXPECT_EQ(a, k.ok32 ? k.v32 : -9.0f);
    EXPECT_EQ(b, k.ok64 ? k.v64 : -9.0);
  }
}

TEST_F(Reader, LogicalsBeginWithTOrFAfterAnOptionalPoint) {
  InputFile in;
  open(in, "T F .TRUE. .F. t false\nX\n1\n");
  b32 v[6];
  // Each element starts as the opposite of what it should become, so one that is never stored
  // fails the check.
  for (int k = 0; k < 6; ++k) v[k] = (k % 2 == 0) ? b32(false) : b32(true);
  EXPECT_TRUE(in.read().items(v, 6).ok());
  const bool want[] = {true, false, true, false, true, false};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(static_cast<bool>(v[k]), want[k]) << k;
  // True is stored with all bits set, which reads as -1.
  EXPECT_EQ(v[0].bits, -1);
  b8 w = true;
  EXPECT_EQ((in.read() >> w).status(), ReadStatus::ERROR);
  // The number 1 is no logical, just as X on the line before is not, and w keeps its value through
  // both.
  EXPECT_EQ((in.read() >> w).status(), ReadStatus::ERROR);
  EXPECT_TRUE(static_cast<bool>(w));
}

TEST_F(Reader, TextIsQuotedOrBareAndCutOrPaddedToItsLength) {
  InputFile in;
  open(in,
       "'a b c' \"x, y/z\" 'it''s' bare,next/rest\n"
       "'toolongtext' ab 2*'r s'\n"
       "'first half\n"
       "second half' 5\n");
  std::string s1, s2, s3, s4, s5, s6 = "keep";
  EXPECT_TRUE((in.read() >> s1 >> s2 >> s3 >> s4 >> s5 >> s6).ok());
  EXPECT_EQ(s1, "a b c");
  EXPECT_EQ(s2, "x, y/z");
  EXPECT_EQ(s3, "it's");
  EXPECT_EQ(s4, "bare");
  EXPECT_EQ(s5, "next");
  EXPECT_EQ(s6, "keep");  // after the slash
  // Four characters: "toolongtext" is cut to "tool" and "ab" gets two blanks. The repeat count
  // applies to quoted text with a blank inside, filling both t3 and t4.
  Text<4> t1, t2, t3, t4;
  EXPECT_TRUE((in.read() >> t1 >> t2 >> t3 >> t4).ok());
  EXPECT_EQ(t1.view(), "tool");
  EXPECT_EQ(t2.view(), "ab  ");
  EXPECT_EQ(t3.view(), "r s ");
  EXPECT_EQ(t4.view(), "r s ");
  // Quoted text goes on over a line end, which adds nothing to it.
  i32 n = 0;
  EXPECT_TRUE((in.read() >> s1 >> n).ok());
  EXPECT_EQ(s1, "first halfsecond half");
  // Reading the 5 shows that the read carries on in the line where the quote closed.
  EXPECT_EQ(n, 5);
}

TEST_F(Reader, QuotedTextMustEndAtASeparator) {
  InputFile in;
  // A doubled quote would stand for one quote character, but here a letter follows the closing
  // quote, so the item is refused.
  open(in, "'abc'def 1\n");
  std::string s;
  EXPECT_EQ((in.read() >> s).status(), ReadStatus::ERROR);
}

TEST_F(Reader, StepBackRewindAndLinesLongerThanTheReadBuffer) {
  InputFile in;
  // Lines longer than the read buffer, and many of them, come back whole.
  std::string text, longline(100000, 'x');
  for (int k = 0; k < 3; ++k) text += longline + "\r\n";
  for (int k = 1; k <= 20000; ++k) text += std::to_string(k) + "\n";
  open(in, text);
  std::string line;
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(in.next_line(line));
    EXPECT_EQ(line, longline);
  }
  i64 sum = 0;
  // The loop ends at the first read that is not OK; v is added only after a successful read, so it
  // needs no start value.
  for (i32 v; (in.read() >> v).ok();) sum += v;
  EXPECT_EQ(sum, 20000LL * 20001 / 2);
  EXPECT_TRUE(in.at_end());
  // Three long lines and 20000 numbers.
  EXPECT_EQ(in.line_number(), 20003);

  in.rewind();
  EXPECT_EQ(in.line_number(), 0);
  EXPECT_FALSE(in.at_end());
  ASSERT_TRUE(in.next_line(line));
  ASSERT_TRUE(in.next_line(line));
  in.step_back();
  in.step_back();  // only one line goes back
  ASSERT_TRUE(in.next_line(line));
  EXPECT_EQ(in.line_number(), 2);
  ASSERT_TRUE(in.next_line(line));
  EXPECT_EQ(in.line_number(), 3);
  i32 v = 0;
  EXPECT_TRUE((in.read() >> v).ok());
  EXPECT_EQ(v, 1);
}

TEST_F(Reader, InputFilesAreFoundIgnoringCaseAndNeverCreated) {
  write("Cell.Inp", "3\n");
  InputFile in;
  in.open_input("cell.inp");
  // The name is reported in upper case, whatever the case of the request or of the file on disk.
  EXPECT_EQ(in.name(), "CELL.INP");
  i32 v = 0;
  EXPECT_TRUE((in.read() >> v).ok());
  EXPECT_EQ(v, 3);

  InputFile missing;
  // open reports a missing file by its result, while open_input below ends the program with exit
  // code 1.
  EXPECT_FALSE(missing.open("nothere.inp"));
  fs::create_directory("folder.inp");
  // A folder of that name exists but does not count as an input file.
  EXPECT_FALSE(missing.open("folder.inp"));
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        ::dup2(2, 1);  // the stop's console line, where the death test can see it
        missing.open_input("qser.inp");
      },
      ::testing::ExitedWithCode(1), "INPUT FILE NOT FOUND: QSER.INP");
  // The death test's child process runs in the same folder, so a file it created by mistake would
  // show up here.
  EXPECT_FALSE(fs::exists("qser.inp"));
  EXPECT_FALSE(fs::exists("QSER.INP"));
  EXPECT_FALSE(fs::exists("nothere.inp"));
}

}  // namespace
}  // namespace kova
