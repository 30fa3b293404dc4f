// Values of the water-quality control file that cannot be negative, refused naming the line
// that holds them: a card whose values stand on three lines (C43, C48, C49, C50) quotes the line
// of the value, not the card's last; organic matter and particulate metal settle only down
// (C45), the non-point sources' flow is no withdrawal (C49). Rising algae stay allowed. A record
// that holds more values than its card takes stops.
#include <string>

#include "wq/wq_driver_fixture.hpp"
#include "wq/wq_fixture.hpp"

namespace kova {
namespace {

using testing::WqEdit;
using testing::WqStartup;

TEST(WqCardLines, ANegativeValueIsQuotedOnItsOwnLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* what;
    WqEdit edit;
    const char* message;
  } cases[] = {
      {"an initial concentration on the first of three lines",
       {"wq3dwc.inp", "  0.5 0.0 0.0 0.0 0.0 2.0\n", "  -0.5 0.0 0.0 0.0 0.0 2.0\n"},
       "THE INITIAL CONCENTRATION OF CONSTITUENT 1 (BC) = -0.5 IS NEGATIVE\n ON CARD C43 OF "
       "WQ3DWC.INP\n LINE 203 OF WQ3DWC.INP:   -0.5 0.0"},
      {"an initial concentration on the second line",
       {"wq3dwc.inp", "  0.0 0.0 0.0 0.02 0.0 0.0 0.0\n", "  0.0 0.0 0.0 -0.02 0.0 0.0 0.0\n"},
       "THE INITIAL CONCENTRATION OF CONSTITUENT 10 (PO4T) = -0.02 IS NEGATIVE\n ON CARD C43 OF "
       "WQ3DWC.INP\n LINE 204 OF WQ3DWC.INP:   0.0 0.0 0.0 -0.02"},
      {"a point-source concentration on its source's second line",
       {"wq3dwc.inp", "     0.0 0.0 0.0 0.01 0.0 0.0 0.0\n",
        "     0.0 0.0 0.0 -0.01 0.0 0.0 0.0\n"},
       "POINT SOURCE 1: THE CONCENTRATION OF CONSTITUENT 10 (PO4T) = -0.01 IS NEGATIVE\n ON CARD "
       "C48 OF WQ3DWC.INP\n LINE 227 OF WQ3DWC.INP:      0.0 0.0 0.0 -0.01"},
      {"a point-source flow on its source's first line",
       {"wq3dwc.inp", "  3 3 2 0 0.25 0.2", "  3 3 2 0 -0.25 0.2"},
       "POINT SOURCE 2: THE FLOW Q = -0.25 IS NEGATIVE\n ON CARD C48 OF WQ3DWC.INP\n LINE 229 OF "
       "WQ3DWC.INP:   3 3 2 0 -0.25"},
      {"a negative non-point-source flow",
       {"wq3dwc.inp", "  0.0 0.0 0.0 0.0 0.0 0.0 0.001\n", "  -1.0 0.0 0.0 0.0 0.0 0.0 0.001\n"},
       "THE NON-POINT-SOURCE FLOW DSQ = -1.0 IS NEGATIVE\n ON CARD C49 OF WQ3DWC.INP\n LINE 237 OF "
       "WQ3DWC.INP:   -1.0 0.0"},
      {"a non-point-source load on the first line",
       {"wq3dwc.inp", "  0.0 0.0 0.0 0.0 0.0 0.0 0.001\n", "  0.0 0.0 0.0 0.0 0.0 0.0 -0.001\n"},
       "THE NON-POINT-SOURCE LOAD OF CONSTITUENT 6 (DOC) = -0.001 IS NEGATIVE\n ON CARD C49 OF "
       "WQ3DWC.INP\n LINE 237 OF WQ3DWC.INP:"},
      {"a concentration in rain on the first line",
       {"wq3dwc.inp", "  0.0 0.0 0.0 0.0 0.0 1.0\n", "  0.0 0.0 0.0 0.0 0.0 -1.0\n"},
       "THE CONCENTRATION IN RAIN OF CONSTITUENT 6 (DOC) = -1.0 IS NEGATIVE\n ON CARD C50 OF "
       "WQ3DWC.INP\n LINE 245 OF WQ3DWC.INP:   0.0 0.0 0.0 0.0 0.0 -1.0"},
      {"organic matter settling upwards",
       {"wq3dwc.inp", "  0.1 0.1 0.1 0.5 0.5 1.0 0.0 1.0", "  0.1 0.1 0.1 -0.5 0.5 1.0 0.0 1.0"},
       "WSRP = -0.5 IS NEGATIVE\n ON CARD C45 OF WQ3DWC.INP\n LINE 213 OF WQ3DWC.INP:   0.1 0.1 "
       "0.1 -0.5"},
      {"particulate metal settling upwards",
       {"wq3dwc.inp", "  0.1 0.1 0.1 0.5 0.5 1.0 0.0 1.0", "  0.1 0.1 0.1 0.5 0.5 -1.0 0.0 1.0"},
       "WSS = -1.0 IS NEGATIVE\n ON CARD C45 OF WQ3DWC.INP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WqStartup s({.edits = {c.edit}});
    if (::testing::Test::HasFailure()) return;
    testing::expect_wq_stop([] { WQ3DINP(); }, c.message);
  }
}

// A record of the control file that holds more values than its card takes stops naming the card
// and what is left over, a comma between digits named as such; a note after the values is read.
TEST(WqCardLines, ARecordWithValuesTooManyStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* row = "  0.1 0.1 0.1 0.5 0.5 1.0 0.0 1.0";
  const struct {
    const char* what;
    const char* typed;
    const char* message;
  } cases[] = {
      {"a value too many", "  0.1 0.1 0.1 0.5 0.5 1.0 0.0 1.0 2.0",
       "THE RECORD HOLDS 9 VALUES, 1 MORE THAN THE 8 IT TAKES: '2.0' LEFT OVER"},
      {"a decimal comma", "  0.1 0.1 0.1 0,5 0.5 1.0 0.0 1.0",
       "A COMMA BETWEEN DIGITS SPLITS ONE NUMBER IN TWO: A DECIMAL IS WRITTEN WITH A POINT)\n ON "
       "CARD C45 OF WQ3DWC.INP\n LINE 213 OF WQ3DWC.INP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WqStartup s({.edits = {{"wq3dwc.inp", row, c.typed}}});
    if (::testing::Test::HasFailure()) return;
    testing::expect_wq_stop([] { WQ3DINP(); }, c.message);
  }
  {
    // Card C04, read apart from the other cards: its switches are echoed after a fix.
    SCOPED_TRACE("card C04 with a ninth value");
    WqStartup s(
        {.edits = {{"wq3dwc.inp", "  2  1  1  1  1  0  0  5\n", "  2  1  1  1  1  0  0  5  1\n"}}});
    if (::testing::Test::HasFailure()) return;
    testing::expect_wq_stop([] { WQ3DINP(); },
                            "THE RECORD HOLDS 9 VALUES, 1 MORE THAN THE 8 IT TAKES: '1' LEFT OVER");
  }
  WqStartup s(
      {.edits = {{"wq3dwc.inp", row, "  0.1 0.1 0.1 0.5 0.6 1.0 0.0 1.0  ZONE 1, AS MEASURED"}}});
  ASSERT_FALSE(::testing::Test::HasFailure());
  WQ3DINP();
  EXPECT_EQ(WSLP(1), 0.6f);
}

// Beside the refusals: algae that rise (a negative settling velocity of each group) and a flow
// of 0 are read as given.
TEST(WqCardLines, RisingAlgaeAreReadAsGiven) {
  WqStartup s({.edits = {{"wq3dwc.inp", "  0.1 0.1 0.1 0.5 0.5 1.0 0.0 1.0",
                          "  -0.1 -0.2 -0.3 0.5 0.5 1.0 0.0 1.0"}}});
  ASSERT_FALSE(::testing::Test::HasFailure());
  WQ3DINP();
  EXPECT_EQ(WSC(1), -0.1f);
  EXPECT_EQ(WSD(1), -0.2f);
  EXPECT_EQ(WSG(1), -0.3f);
  EXPECT_EQ(WSRP(1), 0.5f);
}

// The settling-velocity zone file holds the same velocities as card C45: a zone of organic matter
// settling upwards stops; one of rising algae is read.
TEST(WqCardLines, TheSettlingZoneFileHoldsItsVelocitiesAsCardC45) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto file = [](const char* zone1) {
    return std::string("TITLE 1\nTITLE 2\nTITLE 3\nSKIPPED\nHEADER\n") + zone1 +
           "\n2 0.1 0.1 0.1 0.5 0.5 1.0 1.0\n      5 END\n";
  };
  testing::WqDriver d(testing::DriverSetup{});
  STLFN.assign("wqstl.inp");
  testing::write_file("wqstl.inp", file("1 -0.1 -0.2 -0.3 0.5 0.5 1.0 1.0"));
  IWQSTL = 1;
  STLDAYNEXT = 0;
  i32 day = 0;
  RWQSTL(day);
  EXPECT_EQ(WSC(1), -0.1f);
  EXPECT_EQ(WSG(1), -0.3f);
  EXPECT_EQ(WSRP(2), 0.5f);
  testing::write_file("wqstl.inp", file("1 0.1 0.1 0.1 0.5 -0.5 1.0 1.0"));
  IWQSTL = 1;
  STLDAYNEXT = 0;
  testing::expect_wq_stop([&] { RWQSTL(day); }, "WSLP = -0.5 IS NEGATIVE\n IN FILE WQSTL.INP");
}

}  // namespace
}  // namespace kova
