// Cards C1 to C8: the protocol (labels found in any case and indentation, the echo, the
// card error block, a missing card, text ending inside a card), the settings derived
// from the run-control cards, and the stop on a bad solver.
#include "input/card.hpp"
#include "input/cards_fixture.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::CardList;
using testing::count_in;
using testing::literally;

// Nine rows of ten zeros for the groups 0 to 8. Card C6 is read by row position, so a row for
// group k needs k rows before it.
std::string c6_rows() {
  std::string s;
  for (int k = 0; k <= 8; ++k) s += "0 0 0 0 0 0 0 0 0 0\n";
  return s;
}

// A valid set of cards that the cases change one or two at a time. Value 4 of C1A is 1, which
// selects the two-time-level loop; cases about the three-level loop replace C1A. The cards stand
// in the order in which they are read, and the test of the missing cards relies on their positions
// in the list.
CardList run_control_cards() {
  CardList c;
  c.set("1", "A TEST RUN")
      .set("1A", "0 0 0 1 0")
      .set("2", "0 0 0 0 0 0 0 0 0 0 0")
      .set("3", "1.8 1E-8 100 0 0. 0. 0 0 0 0 0.")
      .set("4", "0 0 0 0 0. 0. 0 0")
      .set("5", "0 0 0 0 0 0 0 0 0 0 0 0")
      .set("6", c6_rows())
      .set("7", "10 1440 0 0 0 0 0 0 0 1 0")
      .set("8", "86400. 0. 86400. 0. 0 0 0 0 0. 0.");
  return c;
}

// Settings a card leaves alone unless it sets them.
void clear_links() {
  // These are globals shared by the tests of this program. A 1 left by the WASP_OPTION 99 case
  // would otherwise still be there when the next case expects ICM_LINK to be 0.
  ICM_LINK = 0;
  RCA_LINK = 0;
  HIADVFLAG = 0;
  ISTRAN.fill(0);
}

// Runs the reader of C1 to C8 on a list of cards in a project folder. The settings land in global
// state, where the tests look them up, and the title is handed back through title_.
class RunControlCards : public testing::ProjectFolder {
 protected:
  void read(const CardList& cards) {
    InputFile in;
    open_control(in, cards.text());
    // Emptied before each read, so that a title seen afterwards comes from this read.
    title_ = Text<80>();
    read_cards_c01_c08(in, title_);
  }
  Text<80> title_;
};

// C1 and C6 are checked apart from the other cards: the title has a layout of its own, and C6 is
// echoed once per row, which makes nine headers instead of one.
TEST_F(RunControlCards, ReadsTitleAndEchoesEveryCard) {
  clear_links();
  ::testing::internal::CaptureStdout();
  read(run_control_cards());
  // Value 8 of C2 is 0, so the diagnostics stay off and this line is all that the read prints.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " DEBUG OFF\n");
  EXPECT_EQ(title_.str(), "A TEST RUN");
  const std::string echo = echo_text();
  EXPECT_NE(echo.find("SEEKING GROUP: C1\n"), std::string::npos);
  // The title is echoed at its full width: the 10 characters of A TEST RUN and 70 blanks make the
  // 80 of the text variable.
  EXPECT_NE(echo.find("\nINPUT ECHO NCARD = 1  \n\nA TEST RUN" + std::string(70, ' ') + "\n"),
            std::string::npos);
  // Card numbers are padded to three characters in the header, hence '1A ' with one blank and '2
  // ' with two.
  for (const char* id : {"1A ", "2  ", "3  ", "4  ", "5  ", "7  ", "8  "})
    EXPECT_EQ(count_in(echo, std::string("INPUT ECHO NCARD = ") + id + "\n"), 1) << id;
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 6  \n"), 9);
  // Value 2 of C7, and below it value 3 of C8. Whole numbers of this size are exact in a float, so
  // a plain comparison is enough.
  EXPECT_EQ(NSTEPSPERIOD, 1440);
  EXPECT_EQ(REFPERIOD, 86400.0f);
}

// Cards are sought forward from where the last one ended, and a label has to match as a whole.
TEST_F(RunControlCards, LabelsAreFoundIndentedOrInLowerCase) {
  std::string text = run_control_cards().text();
  // The C1A label lines indented and in lower case; a line "C1A" before C1 must not
  // be taken for C1.
  const std::string plain = "C1A DESCRIPTION OF THE CARD\n*  A COMMENT LINE\nC1A HEADING\n";
  // If the plain text were not in the list, find would give npos and replace would throw, so a
  // change in how the fixture writes a card shows up here at once.
  text.replace(text.find(plain), plain.size(), "   c1a description\n*\n    C1A heading\n");
  // While C1 is sought this line must be passed over. Taken by its first two characters, it would
  // make the wrong text the title.
  text = "C1A NOT YET\n" + text;
  InputFile in;
  // The text was edited after it was made from the list, so it is opened directly instead of
  // through read(), which takes a list.
  open_control(in, text);
  read_cards_c01_c08(in, title_);
  EXPECT_EQ(title_.str(), "A TEST RUN");
  // Value 4 of C1A arrived, which shows that the lower-case, indented label was found and its row
  // read.
  EXPECT_EQ(TIMELOOPOPT, 1);
}

// One variant of the valid cards: the cards to replace, as pairs of id and rows, and a check that
// sees the global settings and the echo of that read.
struct Derived {
  const char* what;
  std::vector<std::pair<std::string, std::string>> rows;
  std::function<void(const std::string& echo)> check;
};

TEST_F(RunControlCards, DerivedSettingsTable) {
  const std::string zero9 = "0 0 0 0 0 0 0 0 0 0\n";
  // Value 3 of a C6 row is the advection scheme and value 1 switches transport on. Here row 0 has
  // scheme 4 with transport off, so HIADVFLAG is expected to be 1 while ANYTRAN stays 0.
  std::string c6_row0_adv4 = "0 0 4 0 0 0 0 0 0 0\n";
  for (int k = 1; k <= 8; ++k) c6_row0_adv4 += zero9;
  // Transport is switched on in the fourth line alone, which is row 3 because rows count from 0.
  std::string c6_dye_on;
  for (int k = 0; k <= 8; ++k) c6_dye_on += k == 3 ? "1 0 0 0 0 0 0 0 0 0\n" : zero9;

  const Derived cases[] = {
      {"RUNDIAGOPT -1 turns the diagnostics on, echoed as read",
       {{"2", "0 0 0 0 0 0 0 -1 0 0 0"}},
       [](const std::string& echo) {
         EXPECT_TRUE(static_cast<bool>(IDEBUG));
         // The -1 only serves as a switch: IDEBUG takes it over and the option itself goes back to
         // 0. The echo still shows -1, as written on the card.
         EXPECT_EQ(RUNDIAGOPT, 0);
         EXPECT_NE(echo.find(" 0 0 0 0 0 0 0 -1 0 0 0\n"), std::string::npos);
       }},
      {"RUNDIAGOPT 0 leaves them off",
       {{"2", "0 0 0 0 0 0 0 0 0 0 0"}},
       [](const std::string&) {
         EXPECT_FALSE(static_cast<bool>(IDEBUG));
         EXPECT_EQ(RUNDIAGOPT, 0);
       }},
      {"C3V7 0 is stored and echoed as 1",
       {{"3", "1.8 1E-8 100 9999 0. 0. 0 0 0 0 0."}},
       [](const std::string& echo) {
         EXPECT_EQ(C3V7, 1);
         EXPECT_EQ(SOLVERTYPE, 9999);
         // Unlike the option of C2, this value is echoed after its change: the card says 0 and the
         // echo says 1.
         EXPECT_NE(echo.find(" 9999 0.0 0.0 1 0 0 0 0.0\n"), std::string::npos) << echo;
       }},
      {"C3V7 -4 is stored as 1",
       {{"3", "1.8 1E-8 100 99 0. 0. -4 0 0 0 0."}},
       [](const std::string&) { EXPECT_EQ(C3V7, 1); }},
      {"WETDRY -2 is made positive and flagged",
       {{"5", "0 0 0 0 -2 0 0 0 0 0 0 0"}},
       [](const std::string&) {
         // The sign and the size are kept apart: -2 becomes WETDRY 2 with the flag WETDRYNEG at 1.
         EXPECT_EQ(WETDRY, 2);
         EXPECT_EQ(WETDRYNEG, 1);
       }},
      // Value 7 = 1 is wetting and drying -1: the dry-cell test with the cut-off of dry cells.
      {"C5OPT7 1 with WETDRY 0 gives the variant -1",
       {{"5", "0 0 0 0 0 0 1 0 0 0 0 0"}},
       [](const std::string&) {
         // Value 7 = 1 acts as if value 5 were -1, so the stored pair is 1 and 1 although value 5
         // is 0 on the card.
         EXPECT_EQ(WETDRY, 1);
         EXPECT_EQ(WETDRYNEG, 1);
       }},
      {"C5OPT7 1 with WETDRY -1 gives the same",
       {{"5", "0 0 0 0 -1 0 1 0 0 0 0 0"}},
       [](const std::string&) {
         EXPECT_EQ(WETDRY, 1);
         EXPECT_EQ(WETDRYNEG, 1);
       }},
      {"HDIFFOPT 2 is the diffusion with the side-wall drag",
       {{"5", "0 2 0 0 0 0 0 0 0 0 0 0"}},
       [](const std::string&) { EXPECT_EQ(HDIFFOPT, 2); }},
      {"WETDRY 98 is the dry-cell test on either loop",
       {{"1A", "0 0 0 0 0"}, {"5", "0 0 0 0 98 0 0 0 0 0 0 0"}},
       [](const std::string&) {
         // The highest number that still means the dry-cell test. It is read with value 4 of C1A
         // at 0, to show that the three-level loop takes it; 99 on that loop is refused in the
         // stop table.
         EXPECT_EQ(WETDRY, 98);
         EXPECT_EQ(WETDRYNEG, 0);
       }},
      {"WETDRY -99 is the iterative face test with the cut-off on the two-level loop",
       {{"5", "0 0 0 0 -99 0 0 0 0 0 0 0"}},
       [](const std::string&) {
         // Accepted because the valid set selects the two-level loop.
         EXPECT_EQ(WETDRY, 99);
         EXPECT_EQ(WETDRYNEG, 1);
       }},
      {"WASP_OPTION 99 sets the ICM link",
       {{"5", "0 0 0 99 0 0 0 0 0 0 0 0"}},
       [](const std::string&) {
         // Both links are checked in each of the two cases, since setting one must leave the other
         // at 0.
         EXPECT_EQ(ICM_LINK, 1);
         EXPECT_EQ(RCA_LINK, 0);
       }},
      {"WASP_OPTION 10 sets the RCA link",
       {{"5", "0 0 0 10 0 0 0 0 0 0 0 0"}},
       [](const std::string&) {
         EXPECT_EQ(ICM_LINK, 0);
         EXPECT_EQ(RCA_LINK, 1);
       }},
      {"C6 row 0 with scheme 4 sets HIADVFLAG",
       {{"6", c6_row0_adv4}},
       [](const std::string&) {
         EXPECT_EQ(HIADVFLAG, 1);
         EXPECT_EQ(ISADVSCHEME(0), 4);
         EXPECT_EQ(ANYTRAN, 0);
       }},
      {"C6 row k goes to element k",
       {{"6", c6_dye_on}},
       [](const std::string&) {
         // The neighbour, group 2, is checked as well, so that a shift by one row would be seen.
         EXPECT_EQ(ISTRAN(3), 1);
         EXPECT_EQ(ISTRAN(2), 0);
         EXPECT_EQ(ANYTRAN, 1);
         EXPECT_EQ(HIADVFLAG, 0);
       }},
      {"DTSAFETY 0.5 with the three-time-level loop leaves the dynamic step off",
       {{"1A", "0 0 0 0 0"}, {"8", "86400. 0. 86400. 0. 0 0 0 0 0.5 0."}},
       [](const std::string&) { EXPECT_EQ(DYNSTEP_FLAG, 0); }},
      {"DTSAFETY 0.5 with the two-time-level loop turns it on",
       {{"8", "86400. 0. 86400. 0. 0 0 0 0 0.5 0."}},
       [](const std::string&) { EXPECT_EQ(DYNSTEP_FLAG, 1); }},
      {"C7 and C8 values go to their settings",
       {{"7", "10 1440 0 0 0 0 0 0 0 3 0"}, {"8", "1. 0. 44712. 0. 0 0 0 0 0. 0."}},
       [](const std::string&) {
         // Value 10 of C7, value 3 of C8 and value 1 of C7, each given a number that differs from
         // the default set, except for the 10 periods.
         EXPECT_EQ(NDTMULT, 3);
         EXPECT_EQ(REFPERIOD, 44712.0f);
         EXPECT_EQ(NPERIODS, 10);
       }},
  };
  for (const Derived& c : cases) {
    SCOPED_TRACE(c.what);
    // State and echo file start anew for each case. Otherwise a flag or an echoed line from an
    // earlier case could satisfy the check.
    clear_links();
    kova_out().create();
    CardList cards = run_control_cards();
    for (const auto& [id, rows] : c.rows) cards.set(id, rows);
    ::testing::internal::CaptureStdout();
    // Standard output is captured only to keep the debug line of each read out of the test's own
    // output.
    read(cards);
    ::testing::internal::GetCapturedStdout();
    c.check(echo_text());
  }
}

// One bad card and the text of its stop. Most cases change a single card; c1a is there for the
// stop that also depends on which time loop is selected.
struct Stop {
  const char* what;
  std::string id, rows;
  std::string message;
  std::string c1a = "";  // card C1A in place of the list's, when given
};

// The C6 cases give only the rows up to the refused one, so the stop has to come as that row is
// read. With the check after the whole card, the reader would run into the label of C7 first and
// stop with another message.
TEST_F(RunControlCards, StopsNameTheCard) {
  const std::string block = "READ ERROR FROM FILE KOVA.INP ON CARD C";
  // Limits are tried just outside the range: 3 and -1 for an option of 0 to 2, 100 for one that
  // ends at 99. Value 7 = 1 of C5 asks for the drying of value 5 = -1 and so conflicts with a 99
  // there. Rows of C6 count from 0: the case with scheme 6 has it in the sixth line, and the
  // message says row 5.
  const Stop cases[] = {
      {"a letter in C2", "2", "0 0 0 0 X 0 0 0 0 0 0", block + "2: "},
      {"a letter in C3 value 3", "3", "1.8 1E-8 X 0 0. 0. 0 0 0 0 0.", block + "3: "},
      {"a real in an integer of C8", "8", "86400. 0. 86400. 0. 1.5 0 0 0 0. 0.", block + "8: "},
      {"a bad C6 row", "6", "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 Y\n", block + "6: "},
      {"SOLVERTYPE 1", "3", "1.8 1E-8 100 1 0. 0. 0 0 0 0 0.", "INVALID IRVEC\n ON CARD C3"},
      {"a weight of the new level below one half", "3", "1.8 1E-8 100 0 0.3 0. 0 0 0 0 0.",
       "VALUE 5 (THE WEIGHT OF THE NEW LEVEL IN THE EXTERNAL STEP) MUST BE 0 OR FROM 0.5 TO 1\n ON "
       "CARD C3"},
      {"a weight of the new level above 1", "3", "1.8 1E-8 100 0 1.5 0. 0 0 0 0 0.",
       "VALUE 5 (THE WEIGHT OF THE NEW LEVEL IN THE EXTERNAL STEP) MUST BE 0 OR FROM 0.5 TO 1\n ON "
       "CARD C3"},
      {"C5 value 7 neither 0 nor 1", "5", "0 0 0 0 0 0 2 0 0 0 0 0",
       "VALUE 7 (C5OPT7) = 2 MUST BE 0 OR 1: 1 SELECTS THE WETTING AND DRYING OF VALUE 5 = -1\n"
       " ON CARD C5"},
      {"C5 value 7 = 1 against another wetting and drying of value 5", "5",
       "0 0 0 0 99 0 1 0 0 0 0 0",
       "VALUE 7 (C5OPT7) = 1 SELECTS THE WETTING AND DRYING OF VALUE 5 = -1, BUT VALUE 5 (WETDRY) "
       "IS 99: SET VALUE 5 TO 0, 1 OR -1, OR VALUE 7 TO 0\n ON CARD C5"},
      {"C5 value 2 above 2", "5", "0 3 0 0 0 0 0 0 0 0 0 0",
       "VALUE 2 (HDIFFOPT) = 3 IS NO HORIZONTAL MOMENTUM DIFFUSION OPTION: 0 OFF, 1 ON, 2 ON WITH "
       "THE SIDE-WALL DRAG\n ON CARD C5"},
      {"C5 value 2 below 0", "5", "0 -1 0 0 0 0 0 0 0 0 0 0",
       "VALUE 2 (HDIFFOPT) = -1 IS NO HORIZONTAL MOMENTUM DIFFUSION OPTION"},
      {"C5 value 5 above 99", "5", "0 0 0 0 100 0 0 0 0 0 0 0",
       "VALUE 5 (WETDRY) = 100 IS NO WETTING-AND-DRYING OPTION: 0 OFF, 1 TO 98 THE DRY-CELL "
       "TEST, 99 THE ITERATIVE FACE TEST (TWO-LEVEL LOOP), A NEGATIVE VALUE THE SAME WITH THE "
       "CUT-OFF OF DRY CELLS\n ON CARD C5"},
      {"C5 value 5 below -99", "5", "0 0 0 0 -150 0 0 0 0 0 0 0",
       "VALUE 5 (WETDRY) = -150 IS NO WETTING-AND-DRYING OPTION"},
      {"the iterative face test on the three-level loop", "5", "0 0 0 0 -99 0 0 0 0 0 0 0",
       "VALUE 5 (WETDRY) = -99 SELECTS THE ITERATIVE FACE TEST, WHICH THE THREE-LEVEL LOOP (CARD "
       "C1A VALUE 4 = 0) DOES NOT HAVE: USE 1 TO 98 (THE DRY-CELL TEST) OR THE TWO-LEVEL LOOP\n"
       " ON CARD C5",
       "0 0 0 0 0"},
      {"an advected group with a scheme above 5", "6",
       "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0\n1 0 6 0 0 0 0 0 0 0\n",
       "ADVECTION SCHEME ISADVSCHEME = 6 OF ROW 5 IS ABOVE 5: NO SCHEME WOULD ADVECT THE GROUP\n"
       " ON CARD C6"},
      {"larvae with a higher-order scheme", "6",
       "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
       "1 0 4 0 0 0 0 0 0 0\n",
       "ADVECTION SCHEME ISADVSCHEME = 4 OF ROW 4 IS NOT AVAILABLE: GROUP 4 IS ALWAYS MOVED BY THE "
       "STANDARD SCHEME (0 TO 3)\n ON CARD C6"},
      {"water quality with a higher-order scheme", "6",
       "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
       "1 0 5 1 1 0 0 0 0 0\n",
       "ADVECTION SCHEME ISADVSCHEME = 5 OF ROW 8 IS NOT AVAILABLE: GROUP 8 IS ALWAYS MOVED BY THE "
       "STANDARD SCHEME (0 TO 3)\n ON CARD C6"},
  };
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.what);
    kova_out().create();
    // Created anew because the count below expects the message once, and the log would still hold
    // that of the case before.
    kovalog().create();
    CardList cards = run_control_cards();
    cards.set(c.id, c.rows);
    if (!c.c1a.empty()) cards.set("1A", c.c1a);
    // The read ends the process, so it runs in a child: settings made there are lost, while the
    // log it wrote stays on disk for the next line. The expected text is matched as a regular
    // expression, hence literally() for messages with brackets and full stops.
    EXPECT_EXIT(dying([&] { read(cards); }), ::testing::ExitedWithCode(1), literally(c.message));
    EXPECT_EQ(count_in(log_text(), c.message), 1);
  }
}

// The stop still echoes the card, so that a user can see how far the read came.
TEST_F(RunControlCards, ReadErrorBlockFollowsTheEchoInEveryLog) {
  CardList cards = run_control_cards();
  cards.set("3", "1.8 1E-8 X 0 0. 0. 0 0 0 0 0.");
  // Values the read does not reach keep what they held.
  SOLVERMAXIT = 7;
  // Set here because the echo prints the whole card, including the values after the bad one, and
  // the expected line must not depend on an earlier test.
  SOLVERTYPE = 0;
  C3V7 = 0;
  // The child starts with the values set above. It reads 1.8 and 1E-8, fails at X and leaves 7 in
  // the third place; the 0 in C3V7 is echoed as 1.
  EXPECT_EXIT(dying([&] { read(cards); }), ::testing::ExitedWithCode(1),
              literally("READ ERROR FROM FILE KOVA.INP ON CARD C3: "));
  const std::string echo = echo_text();
  // The echo shows what was read before the bad value, then the error block.
  const std::string expected =
      "\nINPUT ECHO NCARD = 3  \n\n 1.8 1E-08 7 0 0.0 0.0 1 0 0 0 0.0\n"
      "READ ERROR FROM FILE KOVA.INP ON CARD C3: ";
  EXPECT_NE(echo.find(expected), std::string::npos) << echo;
  EXPECT_EQ(count_in(log_text(), "READ ERROR FROM FILE KOVA.INP ON CARD C3: "), 1);
}

// Each text breaks off or is out of order at a different point, and the message must tell a label
// that was not found from a card whose values ran out.
TEST_F(RunControlCards, MissingOrUnfinishedCardsStop) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::string all = run_control_cards().text();
  // Everything before the label of C8, so that C7 is complete and the search for C8 meets the end
  // of the file.
  const std::string upto_c7 = all.substr(0, all.find("C8 DESCRIPTION"));
  // Leaves 2 of the 11 values of C7. The reader goes on to the following lines for the rest and
  // finds none.
  const std::string c7_cut = upto_c7.substr(0, upto_c7.find("10 1440")) + "10 1440\n";
  CardList swapped = run_control_cards();
  // Places 2 and 3 hold C2 and C3, after C1 and C1A. The search for C2 passes C3 and does not turn
  // back, so it is C3 that is reported as missing although the file holds it.
  std::swap(swapped.cards[2], swapped.cards[3]);
  const std::string swapped_c2_c3 = swapped.text();
  const Case cases[] = {
      {"C8 missing", upto_c7, "GROUP: C8 NOT FOUND BEFORE END OF FILE"},
      {"the file ends inside C7", c7_cut, "UNEXPECTED END OF INPUT FILE: KOVA.INP\n ON CARD C7"},
      {"C3 standing before C2", swapped_c2_c3, "GROUP: C3 NOT FOUND BEFORE END OF FILE"},
      {"the file ends before the title", testing::card_text("1", ""),
       "UNEXPECTED END OF INPUT FILE: KOVA.INP\n ON CARD C1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kovalog().create();
    // The file is opened inside the child as well, so opening and reading happen in the process
    // that ends.
    EXPECT_EXIT(dying([&] {
                  InputFile in;
                  open_control(in, c.text);
                  read_cards_c01_c08(in, title_);
                }),
                ::testing::ExitedWithCode(1), literally(c.message));
    EXPECT_EQ(count_in(log_text(), c.message), 1);
  }
}

}  // namespace
}  // namespace kova
