// Cards C14 to C16: the wave cards read without an echo under their wave options, the
// widened default roughness, the groundwater override, the tidal constituents and their
// period check, the open-boundary counts and their checks against the sized state.
#include "input/card.hpp"
#include "input/cards_fixture.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::CardList;
using testing::count_in;
using testing::literally;

// Reads cards C14 to C16 from a small control file and checks what lands in the shared model
// state, the echo and the log. One valid set of cards serves the tests, mostly with a single card
// replaced to steer the reader or make it stop. The state must be sized before the read, because
// counts on the cards are checked against the sized extents.
CardList forcing_cards() {
  CardList c;
  c.set("14", "2 0 0 0 0 4 0 0 7 0")
      .set("14A", "0.001 1")
      .set("14B", "1 2 0.5 0.1 0.2 1")
      .set("15", "'M2' 44712.0\nS2 43200.")
      .set("16", "2 2 2 2 1 1 1 0.5");
  return c;
}

class ForcingCards : public testing::ProjectFolder {
 protected:
  void read(const CardList& cards) {
    InputFile in;
    open_control(in, cards.text());
    read_cards_c14_c16(in);
  }
};

TEST_F(ForcingCards, ReadsEveryCardUnderWaveOption4) {
  testing::size_state({});
  read(forcing_cards());
  EXPECT_EQ(MOMOPT8, 7);  // value 9 of C14
  // Compared as a double, unlike WAVEC14B5 below: 0.001 read in single precision and then widened
  // would not be equal.
  EXPECT_EQ(WAVEC14A1, 0.001);
  EXPECT_EQ(C14AV2, 1);
  EXPECT_EQ(WAVEV2, 2);
  EXPECT_EQ(WAVEC14B5, 0.2f);
  EXPECT_EQ(WAVESXYOPT, 1);
  // Row 1 gives its name in quotes and row 2 without; both come out bare and blank-padded to five
  // characters.
  EXPECT_EQ(HARMNAME(1).view(), "M2   ");
  EXPECT_EQ(HARMNAME(2).view(), "S2   ");
  EXPECT_EQ(TIDEPERIOD(1), 44712.0f);
  EXPECT_EQ(NOBCHSER, 1);
  EXPECT_EQ(PSERFAC, 0.5f);
  const std::string echo = echo_text();
  // The blank before the line end keeps card 14 from matching 14A. C14B is sought but its values
  // are not echoed, while C15 echoes once for each of its two rows.
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 14 \n"), 1);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 14A"), 0);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 14B"), 0);
  EXPECT_EQ(count_in(echo, "SEEKING GROUP: C14B\n"), 1);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 15 \n"), 2);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 16 \n"), 1);
}

TEST_F(ForcingCards, ConditionalCardsTable) {
  struct Case {
    const char* what;
    std::string c14;
    bool c14a, c14b, c15;
  };
  // Value 6 of C14 is the wave option and value 1 the number of constituents: "2 0 0 0 0 3" asks
  // for C14A and C15 but not C14B.
  const Case cases[] = {
      {"no waves, no constituents", "0 0 0 0 0 0 0 0 0 0", false, false, false},
      {"prescribed waves read C14A only", "0 0 0 0 0 2 0 0 0 0", true, false, false},
      {"wave option 3 reads C14A only", "2 0 0 0 0 3 0 0 0 0", true, false, true},
      {"wave option 4 reads both", "2 0 0 0 0 4 0 0 0 0", true, true, true},
  };
  testing::size_state({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kova_out().create();
    // Numbers that no case expects, so a missing reset shows: WAVEFLAG must drop from 5 to 0 even
    // when no wave card is read.
    WAVESXYOPT = 5;
    WAVEFLAG = 5;
    WAVEC14A1 = 9.0;
    HARMNAME(1) = "";
    // The cards not sought stand in the file all the same and are passed over.
    read(forcing_cards().set("14", c.c14));
    const std::string echo = echo_text();
    EXPECT_EQ(count_in(echo, "SEEKING GROUP: C14A\n"), c.c14a ? 1 : 0);
    EXPECT_EQ(count_in(echo, "SEEKING GROUP: C14B\n"), c.c14b ? 1 : 0);
    EXPECT_EQ(count_in(echo, "SEEKING GROUP: C15\n"), c.c15 ? 1 : 0);
    EXPECT_EQ(WAVEFLAG, 0);
    EXPECT_EQ(WAVESXYOPT, c.c14b ? 1 : 0);
    if (c.c14a)
      EXPECT_EQ(WAVEC14A1, 0.001);
    else
      EXPECT_EQ(WAVEC14A1, static_cast<f64>(2.5E-5f));
    // The default is a single-precision constant widened to double, so it differs slightly from
    // the double 2.5E-5.
    EXPECT_NE(WAVEC14A1, 2.5E-5);
    EXPECT_EQ(HARMNAME(1).str(), c.c15 ? "M2" : "");
    EXPECT_EQ(NOBCFORC, 1);
  }
}

TEST_F(ForcingCards, GroundwaterOverrideIsEchoedAsRead) {
  testing::size_state({});
  read(forcing_cards().set("14", "2 0 0 0 0 0 0 1 0 0"));
  // Value 8 of C14, here 1, turns the option into 3, yet the echo keeps the 1 as read.
  EXPECT_EQ(GWOPTION, 3);
  EXPECT_NE(echo_text().find(" 2 0 0 0 0 0 0 1 0 0\n"), std::string::npos);
}

TEST_F(ForcingCards, StopsNameTheCard) {
  struct Stop {
    const char* what;
    std::string id, rows, message;
  };
  const Stop cases[] = {
      {"a bad C14B value", "14B", "1 2 X 0.1 0.2 1",
       "READ ERROR FROM FILE KOVA.INP ON CARD C14B: "},
      {"a bad C14A value", "14A", "0.001 Z", "READ ERROR FROM FILE KOVA.INP ON CARD C14A: "},
      {"a bad period", "15", "M2 44712.0\nS2 X", "READ ERROR FROM FILE KOVA.INP ON CARD C15: "},
      {"a zero period", "15", "M2 44712.0\nS2 0.",
       "TIDAL PERIOD OF ROW 2 (S2) IS NOT POSITIVE: 0.0\n ON CARD C15"},
      {"a negative period", "15", "M2 -1.\nS2 43200.", "TIDAL PERIOD OF ROW 1 (M2)"},
      {"more constituents than sized", "14", "4 0 0 0 0 0 0 0 0 0",
       "NTIDECON = 4 EXCEEDS THE ALLOCATED EXTENT 3\n ON CARD C14"},
      {"more south cells than sized", "16", "3 2 2 2 1 1 1 0.",
       "NOBCS = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C16"},
      {"more harmonic series than sized", "16", "2 2 2 2 2 1 1 0.",
       "NOBCHSER = 2 EXCEEDS THE ALLOCATED EXTENT 1"},
      {"more elevation series than sized", "16", "2 2 2 2 1 1 2 0.",
       "NELEVSER = 2 EXCEEDS THE ALLOCATED EXTENT 1"},
  };
  testing::size_state({});
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.what);
    kovalog().create();
    const CardList cards = forcing_cards().set(c.id, c.rows);
    // The read runs in a child process, so its changes to the state never reach this loop and
    // sizing once is enough. The parent then finds the message in the log.
    EXPECT_EXIT(dying([&] { read(cards); }), ::testing::ExitedWithCode(1), literally(c.message));
    EXPECT_EQ(count_in(log_text(), c.message), 1);
  }
}

// Value 1 of C14A is also the grain size of bed layers without sand: with sand transported a
// value of 0 or less stops the reader; without sand it is only stored.
TEST_F(ForcingCards, GrainSizeOfSandFreeLayersMustBePositiveWithSand) {
  testing::size_state({});
  for (const char* v : {"0.", "-0.001"}) {
    SCOPED_TRACE(v);
    // The second pass would otherwise start with sand still switched on from the first, and this
    // read, made in the test process itself, would end the whole program.
    ISTRAN(GRP_SND) = 0;
    read(forcing_cards().set("14A", std::string(v) + " 1"));
    ISTRAN(GRP_SND) = 1;
    kovalog().create();
    EXPECT_EXIT(dying([&] { read(forcing_cards().set("14A", std::string(v) + " 1")); }),
                ::testing::ExitedWithCode(1),
                literally("MUST BE POSITIVE WITH SAND TRANSPORTED\n ON CARD C14A"));
  }
  ISTRAN(GRP_SND) = 0;
}

}  // namespace
}  // namespace kova
