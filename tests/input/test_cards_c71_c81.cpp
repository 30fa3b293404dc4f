// Cards C71 to C81: the water-column snapshot settings derived from the plot rows and the
// bed card, the section-plot offsets, the sections of both kinds with their cell lists,
// the three-dimensional output rows, and the stops on bad rows and section counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/card.hpp"
#include "input/output_cards_state.hpp"

namespace kova::testing {
namespace {

// One set of cards C71 to C81 that reads without a stop as it stands. A test replaces just the
// cards it is about, so a stop or a changed setting can be traced to that replacement. The
// defaults ask for no sections of either kind.
struct Plots {
  std::string c71 = "0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0";
  std::string c71a = "0 0 0 0 0 0 0 0 0 0 0";
  std::string c71b = "1 2 0.5 0.75";
  // Seven rows; the first value of row 1 is the count of constituent sections. The 9s that open
  // rows 2 and 3 would show up if a later row could overwrite that count.
  std::string c74 = "0 1 0 0 1\n9 2 0 0 0\n9 0 0 0 1\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0";
  std::string sections;  // C75, C76 when C74 asks for sections
  std::string c77 = "0 0 0 0";
  std::string vsections;  // C78, C79
  // Joins the cards in ascending card order. An empty sections or vsections string leaves its
  // cards out altogether, which fits only a count of 0 in the first row of c74 or at the start of
  // c77; a test that raises a count has to supply the matching cards.
  std::string text() const {
    std::string c81;
    // Every value is derived from the row number so that a swapped row or column shows: row 4
    // reads 'VAR4' 4 14 4.5 -4.25.
    for (int v = 1; v <= 9; ++v)
      c81 += "'VAR" + std::to_string(v) + "' " + std::to_string(v) + " " + std::to_string(10 + v) +
             " " + std::to_string(v) + ".5 -" + std::to_string(v) + ".25\n";
    return card_text("71", c71) + card_text("71A", c71a) + card_text("71B", c71b) +
           card_text("72", "1 4 0 2") + card_text("73", "2 6 1 3") + card_text("74", c74) +
           sections + card_text("77", c77) + vsections +
           card_text("80", "1 0 4 2 0 6 7 8 9 1 0.5 1.5") + card_text("81", c81);
  }
};

using PlotCards = OutputCards;

// The flag follows the plot rows alone, while the period count is the larger of the plot and bed
// counts and never falls below 1 in these cases.
TEST_F(PlotCards, WaterColumnSnapshotsFollowThePlotAndBedRows) {
  struct Case {
    std::string name, c71, c71a;
    i32 flag, nper;
  };
  // Row 2 is plotted with option 3 and has a count of 4; row 6 is not plotted but has 12. The
  // expected count is 12, so once one group qualifies the maximum runs over unplotted rows too. A
  // bed count of 24 then raises it to 24, but only with the bed switch before it at 1.
  const std::string plots_opt3 = "0 0 0 0\n1 4 0 3\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 12 0 0\n0 0 0 0";
  const Case cases[] = {
      {"no group plotted", "0 5 0 3\n0 7 0 3\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 12 0 3\n0 0 0 0",
       "0 0 0 0 0 0 0 0 0 0 0", 0, 1},
      {"option 3 of a plotted group, maximum over all groups", plots_opt3, "0 0 0 0 0 0 0 0 0 0 0",
       1, 12},
      {"bed snapshots raise the count", plots_opt3, "0 1 24 0 0 0 0 0 0 0 0", 1, 24},
      {"bed count alone without bed snapshots", plots_opt3, "0 0 24 0 0 0 0 0 0 0 0", 1, 12},
      {"bed snapshots without water-column plots",
       "0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0", "0 1 6 0 0 0 0 0 0 0 0", 0,
       6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Plots p;
    p.c71 = k.c71;
    p.c71a = k.c71a;
    InputFile in;
    open_control(in, p.text());
    // Cleared before each read, so the 1 expected below has to come from this read and not from
    // the previous case. It is expected even where the bed switch is 0.
    BEDPLTFLAG = 0;
    read_cards_c71_c81(in);
    EXPECT_EQ(QV_WC_FLAG, k.flag);
    EXPECT_EQ(QV_WC_NPER, k.nper);
    EXPECT_EQ(BEDPLTFLAG, 1);
  }
}

TEST_F(PlotCards, SettingsOfTheSnapshotSectionAndOutputCards) {
  Plots p;
  InputFile in;
  open_control(in, p.text());
  // Non-zero start values, so that the zeros checked after the read prove that the read resets
  // both counters.
  NCALL3D = NRCAL3D = 7;
  read_cards_c71_c81(in);
  EXPECT_EQ(IFOODCHAIN, 1);
  EXPECT_EQ(FOODC71B4, 0.75f);
  EXPECT_EQ(C72V2, 4);
  EXPECT_EQ(SURFPLTOPT, 2);
  EXPECT_EQ(VELPLTOPT, 2);
  EXPECT_EQ(VELPLTV4, 3);
  // Row 1 carries the section count; the first value of the other rows is dropped.
  EXPECT_EQ(NSECTSALV, 0);
  EXPECT_EQ(NVPLOT(2), 2);
  // The offset is the reverse of the last value in the row: rows 1 to 3 end in 1, 0, 1 and give 0,
  // 1, 0.
  EXPECT_EQ(SALPLTVFIX(1), 0.0f);
  EXPECT_EQ(SALPLTVFIX(2), 1.0f);
  EXPECT_EQ(SALPLTVFIX(3), 0.0f);
  EXPECT_EQ(O3DSW, 1);
  EXPECT_EQ(OUT3DV4, 2);
  EXPECT_EQ(C80PAR12, 1.5f);
  EXPECT_EQ(NCALL3D, 0);
  EXPECT_EQ(NRCAL3D, 0);
  // The rows land in the variables as named, whichever bound the name says.
  struct Row {
    i32 sw, scale;
    f32 value4, value5;
  };
  // The table copies the settings when it is built, so it must come after the read. Rows 4, 6 and
  // 7 take their fourth value in the LO name and the others in the HI name: 4.5 goes to OUT3DLO4,
  // but 1.5 to UUU3DHI.
  const Row rows[9] = {
      {O3DSW1, OUT3DN1, UUU3DHI, UUU3DLO},   {O3DSW2, OUT3DN2, VVV3DHI, VVV3DLO},
      {O3DSW3, OUT3DN3, WWW3DHI, WWW3DLO},   {O3DSW4, OUT3DN4, OUT3DLO4, OUT3DHI4},
      {O3DSW5, OUT3DN5, TEM3DHI, TEM3DLO},   {O3DSW6, OUT3DN6, OUT3DLO6, OUT3DHI6},
      {O3DSW7, OUT3DN7, OUT3DLO7, OUT3DHI7}, {O3DSW8, OUT3DN8, SND3DHI, SND3DLO},
      {O3DSW9, OUT3DN9, TOX3DHI, TOX3DLO},
  };
  for (int v = 1; v <= 9; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(rows[v - 1].sw, v);
    EXPECT_EQ(rows[v - 1].scale, 10 + v);
    EXPECT_EQ(rows[v - 1].value4, v + 0.5f);
    // Halves and quarters are exact in binary, so exact comparison of the floats holds.
    EXPECT_EQ(rows[v - 1].value5, -(v + 0.25f));
  }
  const std::string echo = echo_text();
  // The blank after the number keeps the headers of 71A and 71B out of the count.
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 71 "), 7);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 74 "), 7);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 81 "), 9);
  EXPECT_NE(echo.find("\n VAR4       4 14 4.5 -4.25\n"), std::string::npos) << echo;
  EXPECT_EQ(echo.find("C75"), std::string::npos);
  EXPECT_EQ(echo.find("C78"), std::string::npos);
}

// The cell cards carry no section number: rows are dealt out by the lengths given on C75 and C78,
// in section order.
TEST_F(PlotCards, SectionCellsFollowTheirSectionsInOrder) {
  Plots p;
  p.c74 = "2 1 0 0 1\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0";
  // The first section has length 0 and takes no row, so all three C76 rows belong to section 2.
  p.sections = card_text("75", "0.0 0 'EMPTY'\n0.0 3 'ALONG J=2'") +
               card_text("76", "0.0 2 2\n0.0 3 2\n0.0 4 2");
  p.c77 = "2 3 1 1";
  p.vsections = card_text("78", "0.0 1 90.0 'FIRST'\n0.0 2 45.0 'SECOND SECTION'") +
                card_text("79", "0.0 5 1\n0.0 5 2\n0.0 5 3");
  InputFile in;
  open_control(in, p.text());
  read_cards_c71_c81(in);
  EXPECT_EQ(NSECTSALV, 2);
  EXPECT_EQ(IVPLOT(1), 0);
  EXPECT_EQ(IVPLOT(2), 3);
  EXPECT_EQ(VSECTTITLE(2), "ALONG J=2");
  for (int c = 1; c <= 3; ++c) {
    // The first index is the cell within the section and the second is the section.
    EXPECT_EQ(VSECTSAL(c, 2), c + 1);
    EXPECT_EQ(SPROFJ(c, 2), 2);
    EXPECT_EQ(VSECTSAL(c, 1), 0);
  }
  EXPECT_EQ(NSECTVELV, 2);
  EXPECT_EQ(C77V4, 1);
  EXPECT_EQ(IVPLOTVEL(2), 2);
  EXPECT_EQ(VELPLTVFIX1(2), 45.0f);
  EXPECT_EQ(VVPLTTEXT1(2), "SECOND SECTION");
  EXPECT_EQ(VPROFJ(1, 1), 1);
  EXPECT_EQ(VPROFJ(2, 2), 3);
  EXPECT_EQ(VSECTVEL(2, 2), 5);
  // Titles echo in full width.
  EXPECT_NE(echo_text().find(" 0.0 3 ALONG J=2           \n"), std::string::npos) << echo_text();
}

using PlotCardStops = OutputCards;

TEST_F(PlotCardStops, BadRowsAndSectionCountsStopNamingTheCard) {
  struct Case {
    std::string name;
    Plots p;
    std::string message;
  };
  std::vector<Case> cases;
  {
    Plots p;
    p.c71 = "0 0 0 0\n0 0 0 0\n0 x 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0";
    cases.push_back({"malformed third plot row", p, "READ ERROR FROM FILE KOVA.INP ON CARD C71: "});
  }
  {
    Plots p;
    // No C75 follows, so the count itself must stop the read, before any section row is sought.
    p.c74 = "11 1 0 0 1\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0";
    cases.push_back({"eleven constituent sections", p,
                     "NSECTSALV = 11 EXCEEDS THE ALLOCATED EXTENT 10\n ON CARD C74"});
  }
  {
    Plots p;
    p.c74 = "1 1 0 0 1\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0";
    p.sections = card_text("75", "0.0 14 'TOO LONG'");
    cases.push_back({"constituent section longer than the cell table", p,
                     "IVPLOT(1) = 14 EXCEEDS THE ALLOCATED EXTENT 13\n ON CARD C75"});
  }
  {
    Plots p;
    p.c77 = "12 0 0 0";
    cases.push_back({"twelve velocity sections", p,
                     "NSECTVELV = 12 EXCEEDS THE ALLOCATED EXTENT 10\n ON CARD C77"});
  }
  {
    Plots p;
    p.c77 = "2 0 0 0";
    // The first section fits, so the message must carry index 2, that of the section at fault.
    p.vsections = card_text("78", "0.0 1 0.0 'A'\n0.0 20 0.0 'B'");
    cases.push_back({"velocity section longer than the cell table", p,
                     "IVPLOTVEL(2) = 20 EXCEEDS THE ALLOCATED EXTENT 13\n ON CARD C78"});
  }
  {
    Plots p;
    p.c74 = "1 1 0 0 1\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0";
    p.sections = card_text("75", "0.0 2 'S'") + card_text("76", "0.0 2 2\n0.0 2 2.5");
    cases.push_back({"real in a section cell", p, "READ ERROR FROM FILE KOVA.INP ON CARD C76: "});
  }
  // The food-chain means are kept per zone and divide by the bed window.
  {
    Plots p;
    p.c71b = "1 0 0.5 0.75";
    cases.push_back({"food chain without zones", p,
                     "THE NUMBER OF FOOD-CHAIN ZONES IS 0: WITH THE FOOD CHAIN ON IT MUST BE AT "
                     "LEAST 1\n ON CARD C71B"});
  }
  {
    Plots p;
    // A switch of 2 counts as food chain on, just as 1 does in the case above.
    p.c71b = "2 3 0 0.75";
    cases.push_back({"food chain with a bed window of no thickness", p,
                     "THE FOOD-CHAIN BED WINDOW IS 0.000000 M THICK: WITH THE FOOD CHAIN ON IT "
                     "MUST BE ABOVE 0\n ON CARD C71B"});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    InputFile in;
    open_control(in, k.p.text());
    const std::string before = folder_listing();
    // The read runs in a child process, so its exit and its changes to the global state do not
    // reach the next case. Files it wrote would remain, which is why the folder listing is
    // compared afterwards.
    EXPECT_EXIT(dying([&] { read_cards_c71_c81(in); }), ::testing::ExitedWithCode(1),
                literally(k.message));
    EXPECT_EQ(folder_listing(), before);
  }
}

}  // namespace
}  // namespace kova::testing
