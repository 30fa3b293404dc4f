// The frame of the control-file reader: the two header-line parsers and the copy of the
// control file into KOVA.OUT.
#include "input/card.hpp"
#include "input/cards_fixture.hpp"
#include "input/input.hpp"

namespace kova {
namespace {

TEST(HeaderParsers, RealAfterTheFirstColon) {
  struct Case {
    const char* line;
    f32 value;
    bool message;
  };
  const Case cases[] = {
      {"TIME: 12.5", 12.5f, false},
      {"X: 1.5,2", 1.5f, false},
      {"X: 25", 2.5f, false},  // no point: one implied decimal digit
      {"X: 25.0", 25.0f, false},
      {"X:  -3.5E2  more text", -350.0f, false},
      {"X: 125E1", 125.0f, false},  // 12.5 x 10
      {"X: 1.5D-1", 0.15f, false},
      {"X: 1.5+2", 150.0f, false},  // an exponent given by its sign alone
      {"X: ,5", 0.0f, false},       // a comma first ends an empty field
      {"A: 1.0 B: 2.0", 1.0f, false},
      {"A: T B: 2.0", 0.0f, true},  // only the first colon is looked at
      {"X 3", 0.0f, true},
      {"X: ABC", 0.0f, true},
      {"X: 1.2.3", 0.0f, true},
      {"X: 1E99", 0.0f, true},  // beyond a REAL*4
      {"X: 1.0E39", 0.0f, true},
      {"X: NaN", 0.0f, true},
      {"X: inf", 0.0f, true},
      {"X: -Infinity", 0.0f, true},
      {"", 0.0f, true},
      {"X:", 0.0f, false},
      {"X:      ", 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ::testing::internal::CaptureStdout();
    const f32 v = PARSE_REAL(c.line);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(v, c.value);
    EXPECT_EQ(out.find("error parsing real") != std::string::npos, c.message) << out;
  }
}

TEST(HeaderParsers, LogicalFlagAfterAnyColon) {
  struct Case {
    const char* line;
    bool value;
  };
  const Case cases[] = {
      {"FLAG: T", true},    {"FLAG: Y", true},  {"A: F  B: T", true}, {"FLAG:   TRUE", true},
      {"FLAG: yes", false}, {"FLAG: t", false}, {"FLAG: F", false},   {"FLAG:", false},
      {"FLAG T", false},    {"", false},        {"A: F B:", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PARSE_LOGICAL(c.line), c.value) << c.line;
}

class ControlFileCopy : public testing::ProjectFolder {};

TEST_F(ControlFileCopy, EveryLineAsABlankAndEightyColumns) {
  const std::string wide = std::string(85, 'w');
  InputFile in;
  open_control(in, "C1 FIRST\r\n\n" + wide + "\nlast line without an end");
  std::string skip;
  in.next_line(skip);  // the copy starts from the top wherever the file stands
  copy_control_file(in);
  const auto pad = [](std::string s) {
    s.resize(80, ' ');
    return " " + s + "\n";
  };
  EXPECT_EQ(echo_text(), pad("C1 FIRST") + pad("") + pad(wide) + pad("last line without an end"));
}

// The first fragment of the all-cards project: cards C1 to C23 with every conditional
// card of them sought, read to its end on a state sized for its counts.
TEST_F(ControlFileCopy, AllCardsFragmentOfTheRunControlCardsReadsToTheEnd) {
  testing::size_state({});
  OBCHTMID.allocate(NOBCFORCDIM, NTIDECONDIM);
  GRAV = 9.81f;
  PI = 3.1415927f;
  TWOPI = PI + PI;
  const std::string text =
      testing::slurp(std::string(KOVA_SOURCE_DIR) + "/tests/fixtures/input/all_cards/part_a.inp");
  ASSERT_FALSE(text.empty());
  InputFile in;
  open_control(in, text);
  Text<80> title;
  ::testing::internal::CaptureStdout();
  read_cards_c01_c08(in, title);
  read_cards_c09_c13(in);
  read_cards_c14_c16(in);
  read_cards_c17_c21(in);
  read_cards_c22_c23(in);
  ::testing::internal::GetCapturedStdout();
  OBCHTMID.release();
  EXPECT_EQ(title.str(), "KOVA ALL-CARDS TEST PROJECT: EVERY CARD OF THE CONTROL FILE");
  EXPECT_EQ(NSTEPSPERIOD, 1440);
  EXPECT_EQ(KC, 3);
  EXPECT_EQ(WAVESXYOPT, 0);
  EXPECT_EQ(WAVEC14A1, 0.001);
  EXPECT_EQ(HARMNAME(2).str(), "S2");
  EXPECT_EQ(NOBCFORC, 1);
  EXPECT_EQ(IELBN(2), 3);
  EXPECT_EQ(OBHARMBW(1, 1), 9.81f * 0.5f);
  EXPECT_EQ(SNDCONIDX(2), 10);
  EXPECT_EQ(NQJPIJ, 2);
  const std::string echo = echo_text();
  for (const char* id : {"C14A", "C14B", "C15", "C17", "C18", "C19", "C20", "C21", "C23"})
    EXPECT_EQ(testing::count_in(echo, std::string("SEEKING GROUP: ") + id + "\n"), 1) << id;
  EXPECT_EQ(testing::count_in(echo, "INPUT ECHO NCARD = 17 \n"), 4);
  EXPECT_EQ(testing::count_in(echo, "INPUT ECHO NCARD = 21 \n"), 2);
  // Nothing but the closing rule of the last card is left.
  std::string rest, line;
  while (in.next_line(line)) rest += line + "\n";
  EXPECT_EQ(rest, std::string(79, '-') + "\n");
}

class ControlFileReader : public testing::ProjectFolder {};

TEST_F(ControlFileReader, MissingControlFileStopsAndCreatesNothing) {
  testing::size_state({});
  const std::string before = folder_listing();
  EXPECT_EXIT(dying([] {
                Text<80> title;
                INPUT(title);
              }),
              ::testing::ExitedWithCode(1), "INPUT FILE NOT FOUND: KOVA.INP");
  EXPECT_EQ(folder_listing(), before);
}

}  // namespace
}  // namespace kova
