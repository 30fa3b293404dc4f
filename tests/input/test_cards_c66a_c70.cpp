// Cards C66A to C70: the relaxation cells with one echo header for the whole table, the
// drifter rows with one header each, the grid origin, the dump window and its derived
// flags, and the stops on bad rows and counts.
#include <gtest/gtest.h>

#include <string>

#include "input/card.hpp"
#include "input/output_cards_state.hpp"

namespace kova::testing {
namespace {

std::string c66a(int nloc) {
  return card_text("66A", std::to_string(nloc) + " 0.25 1 0 2 0 0 3 -1");
}
std::string c67(int ndrift) {
  return card_text("67", "1 " + std::to_string(ndrift) + " 3 4 5 6 7 8 9 10 11");
}
const std::string kTail =
    card_text("69", "10.0 1.0 0.5 50.0 2.0 0.25") + card_text("70", "1 2 100 0.5 1.5 6 7 8 9 10");

using RelaxationDriftersDumps = OutputCards;

TEST_F(RelaxationDriftersDumps, AllCardsLandInTheirSettings) {
  InputFile in;
  open_control(in, c66a(3) +
                       card_text("66B",
                                 "0 2 3 0 0 1 2 3 4 5 6 7\n"
                                 "1 3 4 2 5 11 12 13 14 15 16 17\n"
                                 "0 4 4 0 0 0 0 0 0 0 0 21") +
                       c67(2) + card_text("68", "1.5 2.5 3.5\n4.5 5.5 6.5") + kTail);
  DUMPOPT = HDMTV3 = 0;
  read_cards_c66a_c70(in);
  EXPECT_EQ(CONCOPT66A, 3);
  EXPECT_EQ(CONCC66A2, 0.25f);
  const i32 groups[] = {1, 0, 2, 0, 0, 3, -1};
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(IC6EXTRA(k), groups[k - 1]) << k;
  // A kind-1 row keeps its series numbers too.
  EXPECT_EQ(CONCLOC_L(2), 1);
  EXPECT_EQ(CONCLOC_I(2), 3);
  EXPECT_EQ(CONCMAPI(2), 4);
  EXPECT_EQ(CONCLOC_V(2), 2);
  EXPECT_EQ(CONCMAPK(2), 5);
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(CONCMAPSW(2, k), 10 + k) << k;
  EXPECT_EQ(CONCMAPSW(3, 7), 21);
  EXPECT_EQ(ISDRIFT, 1);
  EXPECT_EQ(DRIFTERV2, 2);
  EXPECT_EQ(DRIFTOPT11, 11);
  EXPECT_EQ(C68VAL1(2), 4.5f);
  EXPECT_EQ(C68VAL3(1), 3.5f);
  EXPECT_EQ(C69PAR1, 10.0f);
  EXPECT_EQ(C69PAR6, 0.25f);
  EXPECT_EQ(DUMPSW, 1);
  EXPECT_EQ(C70V3, 100);
  EXPECT_EQ(HDMTC70V4, 0.5f);
  EXPECT_EQ(HDMTC70V5, 1.5f);
  EXPECT_EQ(DUMPOPT10, 10);
  EXPECT_EQ(DUMPOPT, 1);
  EXPECT_EQ(HDMTV3, 1);

  const std::string echo = echo_text();
  EXPECT_NE(echo.find("INPUT ECHO NCARD = 66B\n\n 0 2 3 0 0 1 2 3 4 5 6 7\n"
                      " 1 3 4 2 5 11 12 13 14 15 16 17\n 0 4 4 0 0 0 0 0 0 0 0 21\n"),
            std::string::npos)
      << echo;
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 66B"), 1);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 68 "), 2);
}

TEST_F(RelaxationDriftersDumps, CountsOfZeroSeekNoTables) {
  InputFile in;
  open_control(in, c66a(0) + c67(0) + kTail);
  read_cards_c66a_c70(in);
  const std::string echo = echo_text();
  EXPECT_EQ(echo.find("C66B"), std::string::npos);
  EXPECT_EQ(echo.find("C68"), std::string::npos);
  EXPECT_EQ(C69PAR5, 2.0f);
}

using RelaxationDriftersDumpsStops = OutputCards;

TEST_F(RelaxationDriftersDumpsStops, BadRowsAndCountsStopNamingTheCard) {
  struct Case {
    std::string name, text, message;
  };
  const Case cases[] = {
      {"malformed second drifter row", c66a(0) + c67(2) + card_text("68", "1 2 3\n1 2 x"),
       "READ ERROR FROM FILE KOVA.INP ON CARD C68: "},
      {"real in a relaxation row", c66a(1) + card_text("66B", "0 2 3 0 0 1 2 3 4 5 6 7.5"),
       "READ ERROR FROM FILE KOVA.INP ON CARD C66B: "},
      {"a series target the temperature has not got",
       c66a(1) + card_text("66B", "0 2 3 0 0 0 3 0 0 0 0 0"),
       "ROW 1: THE COLUMN 2 TARGET SERIES 3 IS NOT 0 (NONE) OR ONE OF THE 2 SERIES OF TSER.INP\n"
       " ON CARD C66B OF KOVA.INP"},
      {"relaxation cells beyond the table", c66a(4),
       "CONCOPT66A = 4 EXCEEDS THE ALLOCATED EXTENT 3\n ON CARD C66A OF KOVA.INP"},
      {"drifter rows beyond the table", c66a(0) + c67(3),
       "DRIFTERV2 = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C67 OF KOVA.INP"},
      {"text ends in the dump card",
       c66a(0) + c67(0) + card_text("69", "1 2 3 4 5 6") + card_text("70", "1 2 3 0.5"),
       "UNEXPECTED END OF INPUT FILE: KOVA.INP\n ON CARD C70"},
  };
  // The transport switches are no part of the sized state: set here, cleared at the end.
  for (i32 g = 0; g <= 8; ++g) ISTRAN(g) = 0;
  ISTRAN(GRP_TEM) = 1;
  CSERCOUNT(2) = 2;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    InputFile in;
    open_control(in, k.text);
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([&] { read_cards_c66a_c70(in); }), ::testing::ExitedWithCode(1),
                literally(k.message));
    EXPECT_EQ(folder_listing(), before);
  }
  // A series the group has, a target cell (kind 1) whose series numbers are not used, and a
  // group not transported pass.
  InputFile in;
  open_control(in, c66a(2) + card_text("66B", "0 2 3 0 0 9 2 0 0 0 0 0\n1 2 3 2 4 0 7 0 0 0 0 0") +
                       c67(0) + kTail);
  read_cards_c66a_c70(in);
  EXPECT_EQ(CONCMAPSW(1, 2), 2);
  EXPECT_EQ(CONCMAPSW(2, 2), 7);
  ISTRAN(GRP_TEM) = 0;
}

}  // namespace
}  // namespace kova::testing
