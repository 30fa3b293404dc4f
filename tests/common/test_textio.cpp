// The text of messages made fit for a terminal: bytes it cannot show as themselves are
// written as \xHH, well-formed UTF-8 characters stay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/textio.hpp"

namespace kova {
namespace {

TEST(Printable, EscapesWhatATerminalCannotShow) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text, line ends and tabs", "A B\n\tC/D\\E", "A B\n\tC/D\\E"},
      {"NUL and other controls", std::string("A\0B\rC\x1B[0m", 9), "A\\x00B\\x0DC\\x1B[0m"},
      {"DEL", "A\x7F", "A\\x7F"},
      {"well-formed UTF-8 of two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\x8A",
       "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\x8A"},
      {"a C1 control", "\xC2\x85", "\\xC2\\x85"},
      {"a lone continuation byte and a lead byte cut short", "\x80 \xE2\x82", "\\x80 \\xE2\\x82"},
      {"overlong forms", "\xC0\xAF \xE0\x80\xAF", "\\xC0\\xAF \\xE0\\x80\\xAF"},
      {"a surrogate and a code point above U+10FFFF", "\xED\xA0\x80 \xF4\x90\x80\x80",
       "\\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},
      {"bytes that never start a character", "\xFF\xFE", "\\xFF\\xFE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(printable(c.in), c.out);
  }
}

// Every write, flush and close of a text file is checked: a device that takes no data stops
// the run naming the file and the reason, whichever of the three first sees the failure.
TEST(TextOut, FailedWriteFlushOrCloseStopsTheRunNamingTheFile) {
  const char* expect = "CANNOT WRITE OUTPUT FILE: /dev/full \\(No space left on device\\)";
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        TextOut out;
        out.open_or_stop("/dev/full", FileMode::Append);
        out.line("one line");
        out.close();
      },
      ::testing::ExitedWithCode(1), expect);
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        TextOut out;
        out.open_or_stop("/dev/full", FileMode::Append);
        out.line("one line");
        out.flush();
      },
      ::testing::ExitedWithCode(1), expect);
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        TextOut out;
        out.open_or_stop("/dev/full", FileMode::Append);
        out.text(std::string(1 << 20, 'x'));  // more than the buffer holds
      },
      ::testing::ExitedWithCode(1), expect);
}

}  // namespace
}  // namespace kova
