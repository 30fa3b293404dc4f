// The card finder and the comment skipper: which label lines match, the echo of the
// passed lines to KOVA.OUT, the stop when a card is missing or behind the position,
// and the comment lines, copies and step back of the comment skipper.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/common.hpp"
#include "common/reader.hpp"
#include "common/textio.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

class CardFinder : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "kova-seek-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    fs::create_directory("#output");
    kova_out().create();
  }
  void TearDown() override {
    set_skipcomm_copy(nullptr);
    kova_out().release();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  void open(InputFile& in, const std::string& text) {
    std::ofstream("KOVA.INP", std::ios::binary) << text;
    ASSERT_TRUE(in.open("KOVA.INP"));
  }
  static std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static std::string kova_out_text() {
    kova_out().flush();
    return slurp("#output/KOVA.OUT");
  }
  fs::path home_, dir_;
};

TEST_F(CardFinder, SkipsNearMissesAndStopsAfterTheSecondLabelLine) {
  InputFile in;
  open(in,
       "C40 NOT THIS CARD\n"
       "   c4 description, indented and in lower case\n"
       "C4 HEADING\n"
       " 5 6\n");
  SEEK(in, "C4");
  i32 a = 0, b = 0;
  EXPECT_TRUE((in.read() >> a >> b).ok());
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(kova_out_text(),
            "SEEKING GROUP: C4\n"
            "C40 NOT THIS CARD\n"
            "   c4 description, indented and in lower case\n"
            "C4 HEADING\n");
}

// Each candidate line stands twice, then the value 1, then two plain label lines and
// the value 2: the value read after SEEK tells whether the candidate matched.
TEST_F(CardFinder, LabelLineMatchesTable) {
  struct Case {
    std::string line, id;
    bool match;
  };
  const Case cases[] = {
      {"C4 description", "C4", true},
      {"c4 lower case in the file", "C4", true},
      {"C9A upper case in the file", "c9a", true},
      {"      C4 indented", "C4", true},
      {"C4", "C4", true},      // nothing but the id
      {"C4    ", "C4", true},  // the id and trailing blanks
      {"C40 a longer id", "C4", false},
      {"C4A", "C4", false},
      {"C1A", "C1", false},
      {"          AB", "ABC", false},  // blanks removed leave fewer characters than the id
      {"AB", "ABC", false},
      {std::string(78, ' ') + "C4", "C4", true},   // the label ends in column 80
      {std::string(79, ' ') + "C4", "C4", false},  // cut after column 80
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("line \"" + k.line + "\" id " + k.id);
    InputFile in;
    open(in, k.line + "\n" + k.line + "\n1\n" + upper(k.id) + " A\n" + upper(k.id) + " B\n2\n");
    SEEK(in, k.id);
    i32 v = 0;
    EXPECT_TRUE((in.read() >> v).ok());
    EXPECT_EQ(v, k.match ? 1 : 2);
  }
}

TEST_F(CardFinder, EchoesPassedLinesAsReadWithoutTrailingBlanks) {
  InputFile in;
  const std::string wide = "X" + std::string(90, 'y');
  open(in, "\n     \nTRAIL   \r\n" + wide + "\nc1 first\n  C1 second\n1\n");
  SEEK(in, "c1");
  EXPECT_EQ(kova_out_text(),
            "SEEKING GROUP: C1\n \n \nTRAIL\n" + wide.substr(0, 80) + "\nc1 first\n  C1 second\n");
}

TEST_F(CardFinder, NeverRewindsAndStopsWhenTheCardIsNotAhead) {
  InputFile in;
  open(in, "C1 a\nC1 b\n1\nC2 a\nC2 b\n2\nC3 only a description line\n3\n");
  SEEK(in, "C2");
  const auto seek_dies = [&](const char* id) {
    std::fflush(stdout);
    ::dup2(2, 1);  // the stop's console line, where the death test can see it
    SEEK(in, id);
  };
  EXPECT_EXIT(seek_dies("C1"), ::testing::ExitedWithCode(1),
              "GROUP: C1 NOT FOUND BEFORE END OF FILE");
  EXPECT_EXIT(seek_dies("c3"), ::testing::ExitedWithCode(1),
              "GROUP: C3 NOT FOUND BEFORE END OF FILE");
  // Still on the line after the second C2 label.
  i32 v = 0;
  EXPECT_TRUE((in.read() >> v).ok());
  EXPECT_EQ(v, 2);
}

TEST_F(CardFinder, CommentSkipperKnowsItsCommentLines) {
  struct Case {
    const char* line;
    bool comment;
  };
  const Case cases[] = {
      {"# comment", true}, {"C comment", true}, {"c comment", true}, {" # data", false},
      {"", false},         {"* data", false},   {"1.5 2.5", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    InputFile in;
    open(in, std::string(k.line) + "\nnext\n");
    SKIPCOMM(in, '#');
    std::string line;
    ASSERT_TRUE(in.next_line(line));
    EXPECT_EQ(line, k.comment ? "next" : k.line);
  }
}

TEST_F(CardFinder, CommentSkipperCopiesEveryLineItReadsAndStepsBack) {
  const std::string wide(130, 'w');
  InputFile in;
  open(in, "* wave input\nC card text\n" + wide + "\n 3 4\n");
  TextOut log;
  ASSERT_TRUE(log.open("#output/WQ3D.OUT", FileMode::Create));
  set_skipcomm_copy(&log);
  SKIPCOMM(in, '*');
  log.close();
  const auto rec = [](const std::string& s) {
    std::string r = " " + s.substr(0, 120);
    r.resize(121, ' ');
    return r + "\n";
  };
  // The wide line is data: it is copied, stepped back and read again by the caller.
  EXPECT_EQ(slurp("#output/WQ3D.OUT"), rec("* wave input") + rec("C card text") + rec(wide));
  std::string line;
  ASSERT_TRUE(in.next_line(line));
  EXPECT_EQ(line, wide);
  SKIPCOMM(in, '*');
  i32 a = 0, b = 0;
  EXPECT_TRUE((in.read() >> a >> b).ok());
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
}

TEST_F(CardFinder, CommentSkipperOnlyCommentsReachesTheEndAndDropsCopiesWithNoLog) {
  InputFile in;
  open(in, "# one\nc two\n");
  set_skipcomm_copy(nullptr);
  SKIPCOMM(in, '#');
  EXPECT_TRUE(in.at_end());
  i32 v = 9;
  EXPECT_EQ((in.read() >> v).status(), ReadStatus::END);
  EXPECT_EQ(v, 9);
  // Nothing was written anywhere: the output folder holds only the run echo.
  EXPECT_EQ(std::distance(fs::directory_iterator("#output"), fs::directory_iterator()), 1);
  EXPECT_EQ(kova_out_text(), "");
}

// The end of the file met while seeking: a file that stops inside a card standing before the
// one sought names that card; a card that is really missing (the walk passed the cards after
// it, or no card at all) keeps the not-found message.
TEST_F(CardFinder, EndOfFileNamesTheCardTheFileStopsIn) {
  struct Case {
    std::string text, id;
    std::string message;  // a pattern of the stop's console text
  };
  const Case cases[] = {
      {"C41 a\nC41 b\n5.0 53000\n", "C46",
       "UNEXPECTED END OF INPUT FILE: KOVA.INP.* ON CARD C41: THE FILE ENDS THERE, BEFORE CARD "
       "C46"},
      {"C41 a description only\n*\n", "C46", " ON CARD C41: THE FILE ENDS THERE"},
      {"  c9a lower case\nC9A b\n1\n", "C10", " ON CARD C9A: THE FILE ENDS THERE"},
      {"C9 a\nC9 b\n1\n", "C9A", " ON CARD C9: THE FILE ENDS THERE"},
      {"C45D a\nC45D b\n1\nC47 a\nC47 b\n1\n", "C46", "GROUP: C46 NOT FOUND BEFORE END OF FILE"},
      {"C46A a\nC46A b\n1\n", "C46", "GROUP: C46 NOT FOUND BEFORE END OF FILE"},
      {"1 2 3\n", "C46", "GROUP: C46 NOT FOUND BEFORE END OF FILE"},
      {"C41X1 a\nC41X1 b\n", "C46", "GROUP: C46 NOT FOUND BEFORE END OF FILE"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text + " seeking " + k.id);
    InputFile in;
    open(in, k.text);
    const auto seek_dies = [&] {
      std::fflush(stdout);
      ::dup2(2, 1);  // the stop's console line, where the death test can see it
      SEEK(in, k.id);
    };
    EXPECT_EXIT(seek_dies(), ::testing::ExitedWithCode(1), k.message);
  }
}

}  // namespace
}  // namespace kova
