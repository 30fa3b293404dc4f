// Cards C82 to C90 and the closing time settings: analysis, time-series and profile cells
// and windows; the step count, DT and the profile steps with their window, including
// clipping, rounding and the scale of the profile times; and the stops on bad rows, counts
// beyond their tables, a time step that is not positive, a step count beyond 32 bits and a
// zero time scale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/card.hpp"
#include "input/output_cards_state.hpp"

namespace kova::testing {
namespace {

// Holds the text of cards C82 to C90, one string per card, with defaults that ask for no cells,
// windows or profiles. A test overwrites the cards it is about, and text() joins them in card
// order. A card left empty is omitted from the text, so a reader that sought it would run into the
// wrong place or the end.
struct Output {
  std::string c82 = "0 0 1 1 0";
  std::string c83;
  std::string c84 = "0 0 1 100 10 0 86400.";
  std::string c85, c86, c87;
  std::string c88 = "0 0 0 60.0 0.0";
  std::string c89, c90;
  std::string text() const {
    std::string s = card_text("82", c82);
    if (!c83.empty()) s += card_text("83", c83);
    s += card_text("84", c84);
    // C86 hangs on C85: a test that sets c86 alone gets neither card.
    if (!c85.empty()) s += card_text("85", c85) + card_text("86", c86);
    if (!c87.empty()) s += card_text("87", c87);
    s += card_text("88", c88);
    if (!c89.empty()) s += card_text("89", c89);
    if (!c90.empty()) s += card_text("90", c90);
    return s;
  }
};

// Cards C7 and C8 as read earlier: 10 periods of 1440 steps of one day.
void time_base(i32 nperiods = 10, i32 nsteps = 1440, i32 ndtmult = 1, f32 refperiod = 86400.0f,
               f32 unit = 86400.0f, f32 start = 0.0f) {
  // The defaults give DT = 1 * 86400 / 1440 = 60 s and a run of 10 * 1440 = 14400 steps, the
  // numbers that the expectations below rest on.
  NPERIODS = nperiods;
  NSTEPSPERIOD = nsteps;
  NDTMULT = ndtmult;
  REFPERIOD = refperiod;
  TIMEUNITSEC = unit;
  STARTTIME = start;
}

// Profile rows of card C90 at the given times, all at cell (2, 3).
std::string profiles(const std::vector<std::string>& times) {
  std::string s;
  // Rows are numbered from 1, so {"100", "200"} gives "1 100 2 3" and "2 200 2 3". An empty list
  // gives an empty string, and text() then leaves C90 out.
  for (std::size_t m = 0; m < times.size(); ++m)
    s += std::to_string(m + 1) + " " + times[m] + " 2 3\n";
  return s;
}

using OutputLocations = OutputCards;

TEST_F(OutputLocations, CellsWindowsAndProfilesLandInTheirTables) {
  Output o;
  o.c82 = "1 2 3 1 1";
  o.c83 = "2 3 1 0 1 0 'HARBOUR MOUTH'\n4 5 0 1 0 1 'INNER BASIN'";
  o.c84 = "2 2 5 500 10 2 3600.";
  // Row "1 0" gives set 1 no windows and row "2 2" gives set 2 two, so C86 has 0 + 2 = 2 rows.
  o.c85 = "1 0\n2 2";
  o.c86 = "1 1 0.5 1.5\n2 2 2.5 3.5";
  o.c87 = "2 3 2 1 0 1 0 1 0 1 0 'FIRST'\n4 5 1 0 1 0 1 0 1 0 1 'SECOND'";
  o.c88 = "1 2 0 60.0 0.0";
  o.c89 = "1 0.5\n2 4.0";
  time_base();
  InputFile in;
  open_control(in, o.text());
  // Cleared first, so that the ones expected after the read can only have been set by it.
  TMSRFIRST = HDMTV5 = VSFPFIRST = 0;
  read_cards_c82_c90(in);
  EXPECT_EQ(HARMSW, 1);
  EXPECT_EQ(HTASW, 1);
  EXPECT_EQ(HARMLOC_I(2), 4);
  EXPECT_EQ(HARMLOCI(2), 5);
  EXPECT_EQ(HARMLOCJ(1), 1);
  EXPECT_EQ(HARMLOCV5(2), 1);
  EXPECT_EQ(HARMLOCNAME(1), "HARBOUR MOUTH");
  EXPECT_EQ(TSOUTOPT, 2);
  EXPECT_EQ(TSOUTV4, 500);
  EXPECT_EQ(TSERTIMEUNIT, 3600.0f);
  EXPECT_EQ(TMSRFIRST, 1);
  EXPECT_EQ(HDMTV5, 1);
  // Set 1 has no windows: both rows of C86 belong to set 2.
  EXPECT_EQ(TSVARSW(1), 0);
  EXPECT_EQ(TSVARSW(2), 2);
  // The first index is the window and the second the set: 0.5 opens window 1 of set 2, and 3.5 on
  // the next line closes window 2 of the same set.
  EXPECT_EQ(TMSRCODE(1, 2), 0.5f);
  EXPECT_EQ(TMSRFLAG(2, 2), 3.5f);
  EXPECT_EQ(TMSRCODE(1, 1), 0.0f);
  EXPECT_EQ(TSLOC_I(2), 4);
  EXPECT_EQ(TSLOCJ(1), 2);
  // After I, J and the window set, a C87 row holds eight switches. The two rows alternate in
  // opposite phase, 1 0 1 0 and 0 1 0 1, so a switch stored one place off shows up.
  EXPECT_EQ(TSLOCSW1(1), 1);
  EXPECT_EQ(TSLOCSW8(2), 1);
  EXPECT_EQ(TSLOCSW7(1), 1);
  EXPECT_EQ(TSLOCNAME(2), "SECOND");
  EXPECT_EQ(VSFPOPT, 1);
  EXPECT_EQ(VSFPFIRST, 1);
  EXPECT_EQ(VSFPPAR(2), 4.0f);
  const std::string echo = echo_text();
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 86 "), 2);
  // C88 asks for 0 profiles, so C90 must not even be sought; the text does not contain it.
  EXPECT_EQ(echo.find("C90"), std::string::npos);
  // The name is echoed without quotes and padded to 20 columns: 13 letters and blanks, then 7
  // more.
  EXPECT_NE(echo.find(" 2 3 1 0 1 0 HARBOUR MOUTH       \n"), std::string::npos) << echo;
}

using ClosingTimeSettings = OutputCards;

TEST_F(ClosingTimeSettings, StepCountTimeStepAndProfileWindow) {
  struct Case {
    std::string name;
    // With 3 the step becomes 3 * 86400 / 1440 = 180 s while the step count stays 14400.
    i32 ndtmult;
    f32 start;
    std::string c88;
    std::vector<std::string> times;
    f32 dt;
    // The window starts empty at first = 14400, last = 0. A profile at step s sets first =
    // min(first, s) - 1 and last = max(last, s) + 1. Steps 100, 200, 300 take first through 99,
    // 98, 97 and last through 101, 201, 301, so the result depends on the order of the rows.
    i32 first, last;
    // Expected step per profile: time plus shift, times the scale, less the start time in seconds,
    // divided by DT. For the last case (1.0 + 0.5) * 86400 - 86400 = 43200 s, and 43200 / 60 =
    // 720. Results are held between -(2^30) and the last step, 14400.
    std::vector<i32> steps;
  };
  // clang-format off
  const Case cases[] = {
      {"no profiles: empty window", 1, 0.0f, "0 0 0 60.0 0.0", {}, 60.0f, 14400, 0, {}},
      {"step multiple changes DT only", 3, 0.0f, "0 0 0 60.0 0.0", {}, 180.0f, 14400, 0, {}},
      {"profiles on steps 100, 200, 300", 1, 0.0f, "1 0 3 60.0 0.0", {"100", "200", "300"},
       60.0f, 97, 301, {100, 200, 300}},
      // Each entry moves both ends one step further out, whichever step it holds.
      {"later profiles first", 1, 0.0f, "1 0 3 60.0 0.0", {"300", "100", "200"},
       60.0f, 98, 303, {300, 100, 200}},
      {"beyond the run: clipped", 1, 0.0f, "1 0 1 60.0 0.0", {"1.0E6"},
       60.0f, 14399, 14401, {14400}},
      {"far beyond any integer: clipped", 1, 0.0f, "1 0 1 1.0E10 0.0", {"1.0E30"},
       60.0f, 14399, 14401, {14400}},
      {"far before the run", 1, 0.0f, "1 0 1 1.0E10 0.0", {"-1.0E30"},
       60.0f, -(1 << 30) - 1, 1, {-(1 << 30)}},
      {"half steps round away from zero", 1, 0.0f, "1 0 2 1.0 0.0", {"150", "-150"},
       60.0f, -4, 5, {3, -3}},
      {"days with shift and start time", 1, 1.0f, "1 0 1 86400. 0.5", {"1.0"},
       60.0f, 719, 721, {720}},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Output o;
    o.c88 = k.c88;
    o.c90 = profiles(k.times);
    time_base(10, 1440, k.ndtmult, 86400.0f, 86400.0f, k.start);
    InputFile in;
    open_control(in, o.text());
    read_cards_c82_c90(in);
    EXPECT_EQ(NSTEPTOTAL, 14400);
    EXPECT_EQ(DT, k.dt);
    EXPECT_EQ(HDMTV1, k.first);
    EXPECT_EQ(HDMTV7, k.last);
    for (std::size_t m = 0; m < k.steps.size(); ++m)
      EXPECT_EQ(VSFPCELL(static_cast<i32>(m + 1)), k.steps[m]) << m + 1;
  }
}

TEST_F(ClosingTimeSettings, ProfileTimesReturnToTheirUnit) {
  Output o;
  o.c88 = "1 0 1 86400. 0.0";
  o.c90 = profiles({"1.5"});
  time_base();
  InputFile in;
  open_control(in, o.text());
  read_cards_c82_c90(in);
  // 1.5 days are 129600 s, step 2160 at one minute.
  EXPECT_EQ(VSFPCELL(1), 2160);
  // The time is back in days, the unit of the card, and not left as 129600 s. The comparison
  // allows for rounding on the way there and back.
  EXPECT_FLOAT_EQ(VSFPDEPTH(1), 1.5f);
  EXPECT_EQ(VSFPLIST(1), 2);
  EXPECT_EQ(VSFPINT(1), 3);
}

using OutputCardStops = OutputCards;

TEST_F(OutputCardStops, BadRowsCountsAndTimeSettingsStop) {
  // One stop: the cards, the time base to set before the read, and a part of the message that must
  // appear.
  struct Case {
    std::string name;
    Output o;
    i32 nperiods, nsteps, ndtmult;
    f32 refperiod, start;
    std::string message;
  };
  std::vector<Case> cases;
  // The defaults repeat those of time_base, so a case about a card need not mention the time base.
  const auto add = [&](const std::string& name, Output o, const std::string& message,
                       i32 nperiods = 10, i32 nsteps = 1440, i32 ndtmult = 1,
                       f32 refperiod = 86400.0f, f32 start = 0.0f) {
    // The values follow the order of the fields in Case, where message comes last, not the order
    // of the parameters.
    cases.push_back({name, o, nperiods, nsteps, ndtmult, refperiod, start, message});
  };
  // Unchanged cards, for the cases where the time base alone must cause the stop.
  Output base;
  {
    Output o;
    o.c84 = "1 1 1 100 10 0 1.0";
    // The third value of a C87 row is an integer, the window set, so 1.5 must be refused and not
    // cut to 1.
    o.c87 = "2 3 1.5 1 0 1 0 1 0 1 0 'CELL'";
    add("real window set of a time-series cell", o, "READ ERROR FROM FILE KOVA.INP ON CARD C87: ");
  }
  add("step multiple 0", base, "TIME STEP DT = NDTMULT * REFPERIOD / NSTEPSPERIOD IS NOT POSITIVE",
      10, 1440, 0);
  // -3600 / 1440 gives a step of -2.5 s.
  add("negative reference period", base, "ON CARDS C7 AND C8 OF KOVA.INP", 10, 1440, 1, -3600.0f);
  // In floating-point arithmetic 86400 / 0 is infinite and would pass a plain test for DT > 0, yet
  // this case must stop too.
  add("no steps per period", base, "IS NOT POSITIVE", 10, 0);
  // The product 10^10 is beyond 2147483647 and must be printed in full, so it has to be formed in
  // a wider type. DT is 0.864 s here, so the test of the time step does not stop the run first.
  add("step count beyond 32 bits", base,
      "NPERIODS * NSTEPSPERIOD = 100000 * 100000 = 10000000000 EXCEEDS THE 32-BIT STEP "
      "COUNTER\n ON CARD C7 OF KOVA.INP",
      100000, 100000);
  {
    Output o;
    // A scale of 0 would put both profiles at the same moment, whatever their times.
    o.c88 = "1 0 2 0.0 0.0";
    o.c90 = profiles({"1", "2"});
    add("zero time scale with profiles", o,
        "VSFPTSCALE = 0 WITH 2 PROFILES\n ON CARD C88 OF KOVA.INP");
  }
  {
    Output o;
    // In single precision 1.0E30 * 1.0E10 and the start time 1.0e35 * 86400 both overflow to
    // infinity, and their difference is not a number. Clipping cannot turn that into a step. With
    // start time 0 the same card is clipped to step 14400 in the test above.
    o.c88 = "1 0 1 1.0E10 0.0";
    o.c90 = profiles({"1.0E30"});
    add("profile time with no step", o, "PROFILE 1: ITS TIME GIVES NO STEP NUMBER\n ON CARD C90",
        10, 1440, 1, 86400.0f, 1.0e35f);
  }
  {
    Output o;
    // The count is tested although the first value of the card is 0. No C83 follows, so the stop
    // must come before that card is sought.
    o.c82 = "0 3 1 1 0";
    add("analysis cells beyond the table", o,
        "NHARMLOC = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C82");
  }
  {
    Output o;
    o.c84 = "1 3 1 100 10 0 1.0";
    add("time-series cells beyond the table", o,
        "NTSLOC = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C84");
  }
  {
    Output o;
    o.c84 = "1 0 1 100 10 3 1.0";
    add("window sets beyond the table", o,
        "TSOUTV6 = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C84");
  }
  {
    Output o;
    // Set 1 fits with one window; the count of set 2 breaks the limit, and the message must name
    // that set.
    o.c84 = "1 0 1 100 10 2 1.0";
    o.c85 = "1 1\n2 3";
    o.c86 = "1 1 0 1";
    add("windows beyond the table", o,
        "TSVARSW(2) = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C85");
  }
  {
    Output o;
    o.c88 = "1 0 4 60.0 0.0";
    add("profiles beyond the table", o, "VSFPV3 = 4 EXCEEDS THE ALLOCATED EXTENT 3\n ON CARD C88");
  }
  {
    Output o;
    o.c88 = "1 3 0 60.0 0.0";
    add("depth classes beyond the table", o,
        "VSFPOPT2 = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C88");
  }
  {
    Output o;
    o.c88 = "1 0 2 60.0 0.0";
    // The second row lacks its last value. C90 closes the text, so the reader meets the end of the
    // file inside the row.
    o.c90 = "1 100 2 3\n2 200 2";
    add("text ends in a profile row", o, "UNEXPECTED END OF INPUT FILE: KOVA.INP\n ON CARD C90");
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // EXPECT_EXIT runs its statement in a child process that inherits these globals, so they are
    // set before it.
    time_base(k.nperiods, k.nsteps, k.ndtmult, k.refperiod, 86400.0f, k.start);
    InputFile in;
    open_control(in, k.o.text());
    // Taken after open_control, so that whatever that call writes is already in the listing and a
    // difference can only come from the read.
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([&] { read_cards_c82_c90(in); }), ::testing::ExitedWithCode(1),
                literally(k.message));
    EXPECT_EQ(folder_listing(), before);
  }
}

TEST_F(OutputCardStops, ZeroTimeScaleWithoutProfilesIsAccepted) {
  Output o;
  // The counterpart of the zero-scale stop: without profiles the scale is never applied, so 0 is
  // harmless and the window stays at its empty start, 14400.
  o.c88 = "0 0 0 0.0 0.0";
  time_base();
  InputFile in;
  open_control(in, o.text());
  read_cards_c82_c90(in);
  EXPECT_EQ(HDMTV1, 14400);
}

}  // namespace
}  // namespace kova::testing

namespace kova::testing {
namespace {

using AllCardsFragment = OutputCards;

// The output-card share of the all-cards control file, with the time base and the counts
// of its earlier cards: every conditional card of C46 to C90 is sought and read.
TEST_F(AllCardsFragment, SeeksAndReadsEveryOutputCard) {
  // Only lc is named, so the other extents keep the defaults of OutputDims.
  size_output_state(OutputDims{.lc = 18});
  time_base();
  InputFile in;
  open_control(in,
               slurp(std::string(KOVA_SOURCE_DIR) + "/tests/fixtures/input/all_cards/part_c.inp"));
  read_cards_c46_c66(in);
  read_cards_c66a_c70(in);
  read_cards_c71_c81(in);
  read_cards_c82_c90(in);
  const std::string echo = echo_text();
  const char* ids[] = {"46",  "46A", "47",  "48",  "49", "50", "51", "52", "53", "54",
                       "55",  "56",  "57",  "58",  "59", "60", "61", "62", "63", "64",
                       "65",  "66",  "66A", "66B", "67", "68", "69", "70", "71", "71A",
                       "71B", "72",  "73",  "74",  "75", "76", "77", "78", "79", "80",
                       "81",  "82",  "83",  "84",  "85", "86", "87", "88", "89", "90"};
  // The line end after the id keeps C46 from counting C46A as well; the blank after 86 and 90
  // below does the same for the row headers.
  for (const char* id : ids)
    EXPECT_EQ(count_in(echo, "SEEKING GROUP: C" + std::string(id) + "\n"), 1) << id;
  // One header for the relaxation table, one per row elsewhere.
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 66B"), 1);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 86 "), 3);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 90 "), 3);
  EXPECT_EQ(BUOYLINEAR, 0);
  EXPECT_EQ(REFTEM, 12.5f);
  EXPECT_EQ(OBCCSER1(1, 10), 1);
  EXPECT_EQ(OBCCON4(2, 2, 10), 2.5f);
  EXPECT_EQ(QV_WC_FLAG, 1);
  EXPECT_EQ(QV_WC_NPER, 24);
  EXPECT_EQ(VSECTSAL(1, 2), 3);
  EXPECT_EQ(TSLOCNAME(2), "INNER BASIN");
  // Profiles at 0.5, 1 and 1.5 days with one-minute steps.
  EXPECT_EQ(DT, 60.0f);
  EXPECT_EQ(NSTEPTOTAL, 14400);
  EXPECT_EQ(VSFPCELL(3), 2160);
  // The profiles fall on steps 720, 1440 and 2160. The lower end goes 719, 718, 717 and the upper
  // end 721, 1441, 2161.
  EXPECT_EQ(HDMTV1, 717);
  EXPECT_EQ(HDMTV7, 2161);
}

}  // namespace
}  // namespace kova::testing
