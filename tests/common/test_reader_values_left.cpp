// What a free-format read leaves of its last line: the values a record holds beyond those its
// reader takes (which the read itself drops), a note that may follow them, and two values that
// are one number written with a decimal comma.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/reader.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

class ReaderValuesLeft : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kova-left-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void open(InputFile& in, const std::string& text) {
    const std::string path = (dir_ / "DATA.INP").string();
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_TRUE(in.open(path));
  }
  // The first read of the text with the given number of reals taken from it.
  ListRead read_taking(InputFile& in, const std::string& text, int asked) {
    open(in, text);
    ListRead r = in.read();
    f32 v = 0.0f;
    for (int k = 0; k < asked; ++k) r >> v;
    return r;
  }
  fs::path dir_;
};

TEST_F(ReaderValuesLeft, CountsTheNumbersBeforeANoteOrASlash) {
  const struct {
    const char* text;
    int asked;  // reals taken
    int left;
  } cases[] = {
      {"1 2 3\n", 3, 0},
      {"1 2 3 4 5\n", 3, 2},
      {"1,2,3,4\n", 3, 1},
      {"1 2 3   ! 4 5 a note\n", 3, 0},
      {"1 2 3 NOTE 4\n", 3, 0},
      {"1 2 3 'TEXT' 4\n", 3, 0},
      {"1 2 3 T\n", 3, 0},
      {"1 2 3 / 4 5\n", 3, 0},
      {"1 2 / 4 5\n", 3, 0},  // the slash ended the read: nothing after it counts
      {"1 2 3 2*7 8\n", 3, 3},
      {"1 2 3 4* 5\n", 3, 1},  // empty values are no values
      {"5*1\n", 3, 2},         // copies of an r*v not handed out
      {"1 2 3 1.5E3 -2D-1\n", 3, 2},
      {"1 2\n3 4\n", 3, 1},  // the rest of the read's last line
      {"1\t2\t3\t4\r\n", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    InputFile in;
    ListRead r = read_taking(in, c.text, c.asked);
    ASSERT_EQ(r.status(), ReadStatus::OK);
    EXPECT_EQ(r.values_left(), c.left);
  }
}

TEST_F(ReaderValuesLeft, AReadThatFailedOrRanOutLeavesNothingToCount) {
  InputFile in;
  open(in, "1 X 3 4\n1 2");
  i32 a = 0, b = 0, c = 0;
  ListRead bad = in.read();
  bad >> a >> b;
  EXPECT_EQ(bad.status(), ReadStatus::ERROR);
  EXPECT_EQ(bad.values_left(), 0);
  ListRead end = in.read();
  end >> a >> b >> c;
  EXPECT_EQ(end.status(), ReadStatus::END);
  EXPECT_EQ(end.values_left(), 0);
}

TEST_F(ReaderValuesLeft, TheColumnOfEachValueTaken) {
  InputFile in;
  open(in, "  10,  2.5 3*7 'AB'\n");
  ListRead r = in.read();
  i32 i = 0;
  f32 x = 0.0f;
  std::string s;
  r >> i;
  EXPECT_EQ(r.last_column(), 2u);
  r >> x;
  EXPECT_EQ(r.last_column(), 7u);
  for (int k = 0; k < 3; ++k) {
    r >> i;
    EXPECT_EQ(r.last_column(), 11u);  // the copies of an r*v stand where it stands
  }
  r >> s;
  EXPECT_EQ(r.last_column(), 15u);
}

// A reader that takes the leading values of a record and leaves the rest of its line: a decimal
// comma among the values it took is named (in a line written with blanks between its values),
// one in the columns it leaves is not, nor a comma that separates values; the values asked
// count the empty ones, so a note of values left counts the record's layout.
TEST_F(ReaderValuesLeft, ADecimalCommaAmongTheValuesTakenIsNamed) {
  const struct {
    const char* text;
    int asked;
    const char* note;  // empty: none
  } cases[] = {
      {"1 1 50,0 50.0 1.0\n", 4, "'50,0' READS AS TWO VALUES, 50 AND 0: A COMMA SEPARATES VALUES"},
      {"1 1 50.0 50.0 1,5\n", 4, ""},  // in a column the reader leaves
      {"1 1 50.0 50,5\n", 4, "'50,5' READS AS TWO VALUES, 50 AND 5"},
      {"1 1 50.0 -0,5 2\n", 4, "(-0.5)"},
      {"1 1 1.5,2 3\n", 4, ""},  // a point already: two values
      // Commas as the separators of the line: values, not decimals.
      {"3,2\n", 2, ""},
      {"2,2,50.0,50.0 1.0\n", 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    InputFile in;
    ListRead r = read_taking(in, c.text, c.asked);
    ASSERT_EQ(r.status(), ReadStatus::OK);
    const std::string note = r.taken_comma_note();
    if (std::string(c.note).empty())
      EXPECT_EQ(note, "");
    else
      EXPECT_NE(note.find(c.note), std::string::npos) << note;
  }
  InputFile in;
  open(in, "1,,3 4\n");
  ListRead r = in.read();
  f32 a = 0.0f, b = 0.0f, c = 0.0f;
  r >> a >> b >> c;
  ASSERT_EQ(r.status(), ReadStatus::OK);
  EXPECT_EQ(r.taken(), 2);
  EXPECT_EQ(r.asked(), 3);
  EXPECT_NE(r.values_left_note(static_cast<std::size_t>(r.asked()))
                .find("THE RECORD HOLDS 4 VALUES, 1 MORE THAN THE 3 IT TAKES: '4'"),
            std::string::npos);
}

// Lines that end in a carriage return alone make the whole file one line: the reader names them
// at the first line, where a file with LF or CRLF ends reads on.
TEST_F(ReaderValuesLeft, LineEndsOfACarriageReturnAloneAreNamed) {
  InputFile ok;
  open(ok, "1 2\r\n3 4\r\n");
  std::string line;
  ASSERT_TRUE(ok.next_line(line));
  EXPECT_EQ(line, "1 2");
  InputFile cr;
  open(cr, "C TITLE\r1 2\r3 4\r");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        std::string l;
        cr.next_line(l);
      },
      ::testing::ExitedWithCode(1),
      "INPUT FILE DATA.INP: ITS LINES END IN A CARRIAGE RETURN ALONE");
}

TEST(DecimalComma, DigitsACommaAndADigitWithNoBlankBetween) {
  const struct {
    const char* line;
    std::size_t at;  // the column after the comma, npos for none
  } cases[] = {
      {"1,0", 2},
      {"0.1 0. 1,5 2", 9},
      {"-3,25 1", 3},
      {"+3,25", 3},
      {"10, 2", std::string_view::npos},  // a blank after the comma: two values
      {"10 ,2", std::string_view::npos},  // a blank before it
      {"1.5,2", std::string_view::npos},  // a point already: two values
      {"1E3,2", std::string_view::npos},
      {"A1,2", std::string_view::npos},
      {"2*1,0", std::string_view::npos},  // a repeat count is no number of its own
      {"1,,2", std::string_view::npos},
      {"1,-2", std::string_view::npos},
      {"5 1.5,2 7,0", 10},  // the first that looks like one number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(decimal_comma(c.line), c.at);
  }
}

}  // namespace
}  // namespace kova
