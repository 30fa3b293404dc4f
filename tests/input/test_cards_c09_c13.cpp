// Cards C9 to C13: the cell blocks of the parallel loops, the layer count and fractions
// with their checks, the momentum flag, the clamped boundary weight, and the stops on
// bad values and on counts beyond the sized state.
#include "input/card.hpp"
#include "input/cards_fixture.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::CardList;
using testing::count_in;
using testing::literally;

// A valid grid of IC = 6, JC = 6, LC = 18 and three layers with fractions 0.25 + 0.35 + 0.40 = 1.
// These counts equal the extents that size_state gives by default, so a larger count on C9 or C9A
// is refused unless the case also sizes the state for it.
CardList grid_cards() {
  CardList c;
  c.set("9", "6 6 18 16 0 0 0 0 0 0 0 0. 0.")
      .set("9A", "3 0 0 0. 0. 0")
      .set("10", "1 0.25\n2 0.35\n3 0.40")
      .set("11", "100. 100. 1. 0 0.02 1. 0.1 0. 1. 0.05 0.1 0. 1.")
      .set("11A", "0 0. 0. 0. 0. 0. 0. 0. 0.")
      .set("11B", "0 0 0.")
      .set("12", "1. 0.2 1E-3 1E-6 1E-6 1E-8 0. 0. 1.")
      .set("12A", "1 0 0 0 0 0 0 0 0.5")
      .set("13", "0.4 16.6 0. 1.8 0. 1.33 0.25 0.5 0. 1E-8 1E-12 .1");
  return c;
}

// Runs the reader of C9 to C13. The state has to be sized before read() is called, because the
// reader checks the counts on the cards against the allocated extents.
class GridCards : public testing::ProjectFolder {
 protected:
  void TearDown() override {
    // The thread count is a global that the cases change. It goes back to 1 here, so that later
    // tests do not inherit four threads.
    THREADCOUNT = 1;
    ProjectFolder::TearDown();
  }
  void read(const CardList& cards) {
    InputFile in;
    open_control(in, cards.text());
    read_cards_c09_c13(in);
  }
};

TEST_F(GridCards, DerivedSettingsTable) {
  // Sizes and options that exist before the cards are read, the cards to replace and the check on
  // what came out.
  struct Case {
    const char* what;
    testing::Dims dims;
    i32 threads;
    // Set before the read, as the reader only keeps or clears it: one layer leaves the 1 in place
    // and more layers turn it into 0.
    i32 bstressopt;
    std::vector<std::pair<std::string, std::string>> rows;
    std::function<void(const std::string& echo)> check;
  };
  const Case cases[] = {
      {"four threads over 100 cells, whatever C9 says of the blocks, in whole padding units",
       testing::Dims{.lc = 102},
       4,
       0,
       {{"9", "6 6 102 16 0 9 9 0 0 0 0 0. 0."}},
       [](const std::string&) {
         // LC = 102 stands for 100 cells. Shared among 4 threads that is 25 each, raised to 32,
         // and 4 blocks of 32 cover the 100. The two 9s that C9 gives are not used.
         EXPECT_EQ(DOMAINSIZE, 32);
         EXPECT_EQ(NDOMAIN, 4);
         EXPECT_EQ(LC, 102);
       }},
      {"one thread takes every cell in one block",
       testing::Dims{},
       1,
       0,
       {},
       [](const std::string&) {
         // A single thread has 16 cells for LC = 18, and its one block is raised to 32 as well.
         EXPECT_EQ(DOMAINSIZE, 32);
         EXPECT_EQ(NDOMAIN, 1);
         EXPECT_EQ(MOMFLAG2, 0);
       }},
      {"one layer keeps the bottom-stress option",
       testing::Dims{.kc = 1},
       1,
       1,
       {{"9A", "1 0 0 0. 0. 0"}, {"10", "1 1.0"}},
       [](const std::string&) { EXPECT_EQ(BSTRESSOPT, 1); }},
      {"two or more layers clear it",
       testing::Dims{},
       1,
       1,
       {},
       [](const std::string&) { EXPECT_EQ(BSTRESSOPT, 0); }},
      {"a negative layer count is made positive and sets the momentum flag",
       testing::Dims{.kc = 5},
       1,
       0,
       {{"9A", "-5 0 0 0. 0. 0"}, {"10", "1 0.2\n2 0.2\n3 0.2\n4 0.2\n5 0.2"}},
       [](const std::string& echo) {
         // The sign of -5 is a switch and its size is the layer count: 5 layers are stored and
         // MOMFLAG2 becomes 1. The next case shows that a positive first value on C11A, here 2,
         // takes the place of that 1.
         EXPECT_EQ(KC, 5);
         EXPECT_EQ(MOMFLAG2, 1);
         EXPECT_EQ(LAYERFRAC(5), 0.2f);
         // C10 is echoed once per row, so five layers give five headers.
         EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 10 \n"), 5);
       }},
      {"C11AV1 > 0 replaces the momentum flag",
       testing::Dims{.kc = 5},
       1,
       0,
       {{"9A", "-5 0 0 0. 0. 0"},
        {"10", "1 0.2\n2 0.2\n3 0.2\n4 0.2\n5 0.2"},
        {"11A", "2 0. 0. 0. 0. 0. 0. 0. 0."}},
       [](const std::string&) { EXPECT_EQ(MOMFLAG2, 2); }},
      {"the row's place, not its number, is the layer",
       testing::Dims{},
       1,
       0,
       {{"10", "3 0.25\n1 0.35\n2 0.40"}},
       [](const std::string&) {
         // The first row is numbered 3 on the card and still fills layer 1; the number is not used
         // as an index.
         EXPECT_EQ(LAYERFRAC(1), 0.25f);
         EXPECT_EQ(LAYERFRAC(3), 0.40f);
       }},
      {"BCWEIGHT 1.7 is stored as 1 and echoed as read",
       testing::Dims{},
       1,
       0,
       {{"12A", "1 0 0 0 0 0 0 0 1.7"}},
       [](const std::string& echo) {
         // The weight is held to the range 0 to 1. The echo is written from the value on the card,
         // so it shows 1.7 where the setting is 1.
         EXPECT_EQ(BCWEIGHT, 1.0f);
         EXPECT_EQ(IGRPOPT(0), 1);
         EXPECT_NE(echo.find(" 1 0 0 0 0 0 0 0 1.7\n"), std::string::npos);
       }},
      {"BCWEIGHT -0.2 is stored as 0",
       testing::Dims{},
       1,
       0,
       {{"12A", "0 0 0 0 0 0 0 0 -0.2"}},
       [](const std::string& echo) {
         EXPECT_EQ(BCWEIGHT, 0.0f);
         EXPECT_NE(echo.find(" -0.2\n"), std::string::npos);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comes first, since the read stores into this state and compares its counts with it. The
    // options below must be in place before the read for the same reason.
    testing::size_state(c.dims);
    THREADCOUNT = c.threads;
    BSTRESSOPT = c.bstressopt;
    // Begins a new echo, because one case counts headers and those of an earlier case would be
    // added.
    kova_out().create();
    CardList cards = grid_cards();
    for (const auto& [id, rows] : c.rows) cards.set(id, rows);
    read(cards);
    c.check(echo_text());
  }
}

// Up to 1 % off 1 the sum is only logged; beyond, the stop table below holds the cases.
TEST_F(GridCards, LayerFractionsSlightlyOffOneAreLogged) {
  // The cards of this test keep the default counts, so one sizing serves all three reads.
  testing::size_state({});
  struct Case {
    const char* rows;
    const char* warning;  // nullptr: none
  };
  // The sums are 0.995, 1.01 and 1.00005. The second is exactly 1 % off and still only logged,
  // while 1.011 stops the run in the table below; the third is close enough to 1 to pass without a
  // word.
  const Case cases[] = {
      {"1 0.25\n2 0.35\n3 0.395", "THE LAYER FRACTIONS OF CARD C10 SUM TO 0.995, NOT 1"},
      {"1 0.25\n2 0.35\n3 0.41", "THE LAYER FRACTIONS OF CARD C10 SUM TO 1.01, NOT 1"},
      {"1 0.25\n2 0.35\n3 0.40005", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    kovalog().create();
    // The changed list is a temporary that lives until the end of this statement, which is long
    // enough because read() finishes with it before returning.
    read(grid_cards().set("10", c.rows));
    if (c.warning != nullptr)
      EXPECT_EQ(count_in(log_text(), c.warning), 1) << log_text();
    else
      EXPECT_EQ(count_in(log_text(), "THE LAYER FRACTIONS OF CARD C10"), 0) << log_text();
  }
}

// A layered run whose closure weight (C12 value 8) is 0 has no drag of its bed's roughness:
// the log says so once; one layer, or a weight above 0, says nothing.
TEST_F(GridCards, ZeroClosureWeightOfALayeredRunIsLogged) {
  testing::size_state({});
  struct Case {
    const char* what;
    const char* c9a;
    const char* c10;
    const char* c12;
    bool warned;
  };
  // The second case changes only the weight and the third only the layers, so each condition of
  // the warning is shown to be needed.
  const Case cases[] = {{"three layers, weight 0", "3 0 0 0. 0. 0", "1 0.25\n2 0.35\n3 0.40",
                         "1. 0.2 1E-3 1E-6 1E-6 1E-8 0. 0. 1.", true},
                        {"three layers, weight 0.5", "3 0 0 0. 0. 0", "1 0.25\n2 0.35\n3 0.40",
                         "1. 0.2 1E-3 1E-6 1E-6 1E-8 0. 0.5 1.", false},
                        {"one layer, weight 0", "1 0 0 0. 0. 0", "1 1.0",
                         "1. 0.2 1E-3 1E-6 1E-6 1E-8 0. 0. 1.", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kovalog().create();
    read(grid_cards().set("9A", c.c9a).set("10", c.c10).set("12", c.c12));
    // The count must be exactly 1 where the warning is due, so writing it once per layer would
    // fail here.
    EXPECT_EQ(count_in(log_text(),
                       "WARNING: CARD C12 VALUE 8 (VVISCWT) = 0 WITH 3 LAYERS: THE "
                       "BED HAS NO ROUGHNESS DRAG"),
              c.warned ? 1 : 0)
        << log_text();
  }
}

TEST_F(GridCards, StopsNameTheCard) {
  struct Stop {
    const char* what;
    std::string id, rows, message;
  };
  // A layer count of -4 is made positive before it is compared, so the message says KC = 4 against
  // the extent 3. The fractions 0.1 + 0.1 + 0.1 pass the check of each row, and only their sum of
  // 0.3 stops the run.
  const Stop cases[] = {
      {"a letter in C11", "11", "100. 100. 1. X 0.02 1. 0.1 0. 1. 0.05 0.1 0. 1.",
       "READ ERROR FROM FILE KOVA.INP ON CARD C11: "},
      {"a bad C10 row", "10", "1 0.25\n2 A\n3 0.4", "READ ERROR FROM FILE KOVA.INP ON CARD C10: "},
      {"a zero layer fraction", "10", "1 0.5\n2 0.\n3 0.5",
       "LAYER FRACTION OF ROW 2 IS NOT POSITIVE: 0.0\n ON CARD C10"},
      {"a negative layer fraction", "10", "1 -0.5\n2 1.\n3 0.5",
       "LAYER FRACTION OF ROW 1 IS NOT POSITIVE: -0.5"},
      {"layer fractions summing to 0.3", "10", "1 0.1\n2 0.1\n3 0.1",
       "THE LAYER FRACTIONS SUM TO 0.3, MORE THAN 1 % OFF 1: THE LAYERS WOULD NOT ADD UP TO THE "
       "WATER DEPTH\n ON CARD C10 OF KOVA.INP"},
      {"layer fractions summing to 1.011", "10", "1 0.25\n2 0.35\n3 0.411",
       "THE LAYER FRACTIONS SUM TO 1.011, MORE THAN 1 % OFF 1"},
      {"more cells than sized", "9", "6 6 30 16 0 0 0 0 0 0 0 0. 0.",
       "LC = 30 EXCEEDS THE ALLOCATED EXTENT 18\n ON CARD C9"},
      {"more grid columns than sized", "9", "7 6 18 16 0 0 0 0 0 0 0 0. 0.",
       "IC = 7 EXCEEDS THE ALLOCATED EXTENT 6"},
      {"more layers than sized", "9A", "-4 0 0 0. 0. 0",
       "KC = 4 EXCEEDS THE ALLOCATED EXTENT 3\n ON CARD C9A"},
      {"no wall roughness with the wall drag", "12", "1. 0.2 1E-3 1E-6 1E-6 1E-8 0. 0. 0.",
       "VALUE 9: THE SIDE-WALL ROUGHNESS WALLRDIV = 0.0 MUST BE ABOVE 0 WITH THE WALL DRAG OF "
       "HDIFFOPT = 2 (CARD C5 VALUE 2)\n ON CARD C12"},
      {"a negative horizontal viscosity", "12", "-1. 0.2 1E-3 1E-6 1E-6 1E-8 0. 0. 1.",
       "VALUE 1 (THE HORIZONTAL EDDY VISCOSITY HVISC0) = -1.0 MUST NOT BE NEGATIVE\n ON CARD C12"},
  };
  // HDIFFOPT belongs to C5, which this reader does not read, so it is set by hand. The stop on a
  // zero wall roughness applies only with the value 2.
  HDIFFOPT = 2;
  testing::size_state({});
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.what);
    kovalog().create();
    // The child ends with the stop, so the state sized above is unchanged for the next case and
    // one sizing is enough.
    EXPECT_EXIT(dying([&] { read(grid_cards().set(c.id, c.rows)); }), ::testing::ExitedWithCode(1),
                literally(c.message));
    EXPECT_EQ(count_in(log_text(), c.message), 1);
  }
  // Back to 0, as the fixture's clean-up resets only the thread count and later tests would read
  // their cards with the wall drag on.
  HDIFFOPT = 0;
}

// With layers the eddy viscosity and the closure divide by these values or floor at them.
TEST_F(GridCards, TurbulenceSettingsThatNoLayeredRunCanUseStop) {
  struct Stop {
    const char* what;
    std::vector<std::pair<std::string, std::string>> rows;
    std::string message;
  };
  // C13 with values that a layered run accepts, among them a stability limit of 0.28. With it as
  // the base, each case has one fault and the stop can only come from that.
  const std::string c13 = "0.4 16.6 0. 1.8 0. 1.33 0.25 0.5 0.28 1E-8 1E-12 1E-4";
  // The last case needs two cards: a stability limit of 0 is refused only while value 6 of C12A is
  // 2. The base set has 0 in both places and is read without a stop.
  const Stop cases[] = {
      {"no background viscosity",
       {{"12", "1. 0.2 0. 1E-6 1E-6 1E-8 0. 0. 1."}},
       "VALUE 3 (THE BACKGROUND VERTICAL EDDY VISCOSITY) = 0.0 MUST BE ABOVE 0 WITH TWO OR MORE "
       "LAYERS\n ON CARD C12"},
      {"a negative background diffusivity",
       {{"12", "1. 0.2 1E-3 -1E-6 1E-6 1E-8 0. 0. 1."}},
       "VALUE 4 (THE BACKGROUND VERTICAL EDDY DIFFUSIVITY) = -1E-06 MUST NOT BE NEGATIVE"},
      {"a variant without constants",
       {{"12A", "4 0 0 0 0 0 0 0 0.5"}},
       "VALUE 1 (THE TURBULENCE VARIANT) = 4 IS ABOVE 3: THE EDDY VISCOSITY HAS STABILITY "
       "CONSTANTS FOR THE VARIANTS 1 TO 3\n ON CARD C12A"},
      {"no closure constant",
       {{"13", "0.4 0. 0. 1.8 0. 1.33 0.25 0.5 0.28 1E-8 1E-12 1E-4"}},
       "VALUE 2 (THE TURBULENCE CLOSURE CONSTANT) = 0.0 MUST BE ABOVE 0 WITH TWO OR MORE "
       "LAYERS\n ON CARD C13"},
      {"no least q squared",
       {{"13", "0.4 16.6 0. 1.8 0. 1.33 0.25 0.5 0.28 0. 1E-12 1E-4"}},
       "VALUE 10 (THE LEAST Q SQUARED) = 0.0 MUST BE ABOVE 0"},
      {"a negative least length-scale quantity",
       {{"13", "0.4 16.6 0. 1.8 0. 1.33 0.25 0.5 0.28 1E-8 -1E-12 1E-4"}},
       "VALUE 11 (THE LEAST Q SQUARED TIMES THE LENGTH SCALE) = -1E-12 MUST BE ABOVE 0"},
      {"no least length scale",
       {{"13", "0.4 16.6 0. 1.8 0. 1.33 0.25 0.5 0.28 1E-8 1E-12 0."}},
       "VALUE 12 (THE LEAST LENGTH SCALE OVER THE DEPTH) = 0.0 MUST BE ABOVE 0"},
      {"a stability limit of 0 that limits",
       {{"12A", "1 0 0 0 0 2 0 0 0.5"},
        {"13", "0.4 16.6 0. 1.8 0. 1.33 0.25 0.5 0. 1E-8 1E-12 1E-4"}},
       "VALUE 9 (THE STABILITY LIMIT) = 0.0 MUST BE ABOVE 0 WHILE CARD C12A VALUE 6 = 2 LIMITS BY "
       "IT\n ON CARD C13"},
  };
  testing::size_state({});
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.what);
    kovalog().create();
    CardList cards = grid_cards();
    // The sound C13 goes in first and the case's own rows after it, so that a case about C13
    // replaces it.
    cards.set("13", c13);
    for (const auto& [id, rows] : c.rows) cards.set(id, rows);
    EXPECT_EXIT(dying([&] { read(cards); }), ::testing::ExitedWithCode(1), literally(c.message));
  }
  // No horizontal viscosity at all is a viscosity.
  kovalog().create();
  // Zero is accepted where -1 is refused in the table above: the rule for this value is not
  // negative, whereas the background vertical viscosity must be above 0.
  read(grid_cards().set("12", "0. 0. 1E-3 1E-6 1E-6 1E-8 0. 0. 1."));
  EXPECT_EQ(HVISC0, 0.0f);
  // One layer: no eddy viscosity and no closure run, and the same values read.
  kovalog().create();
  // The zeros and the negative diffusivity refused above for three layers are given together here.
  // The read has to go through to the end, which the layer count checked below confirms. One layer
  // fits in the state sized for three, since only a count above the extent stops.
  read(grid_cards()
           .set("9A", "1 0 0 0. 0. 0")
           .set("10", "1 1.")
           .set("12", "1. 0.2 0. -1E-6 1E-6 1E-8 0. 0. 1.")
           .set("13", "0.4 0. 0. 1.8 0. 1.33 0.25 0.5 0. 0. 0. 0."));
  EXPECT_EQ(KC, 1);
}

}  // namespace
}  // namespace kova
