// The options of the water-quality control file held to their values where they are read, the
// stops that name the file, the card, the line and the value (and, for the kinetics, the cell,
// the group, the step and the card of the kinetic step), and beside each refusal a variant that
// is taken; the macroalgae stocked where their map puts them.
#include <cstdio>
#include <string>
#include <vector>

#include "wq/wq_driver_fixture.hpp"
#include "wq/wq_fixture.hpp"

namespace kova {
namespace {

using testing::DriverSetup;
using testing::WqDriver;
using testing::WqEdit;
using testing::WqStartup;

const char* const kC02 = "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0";
const char* const kC03 = "  4  0  2  0  0  0  0  1  0";
const char* const kC05 = "  0  0  0  0  0  0  0  1.0  1";
const char* const kC06 = "  2  0.0  1.0  0.0417  0  0  0  0";
const char* const kC17 = "  0.1 0.2 0.5 0.20005 0.0 0.0 0.0 0.0 0.0 0.0";
const char* const kC19 = "  1.0 1.0 1.0 1.0 0.0 0.0 0.0002 0.0 2.5";
const char* const kBenthicFile = " BENTHIC FLUXES                             wqbenflx.inp";
const char* const kNoBenthicFile = " BENTHIC FLUXES                             NONE";
const char* const kLocation1 = "  2    2  1 0 0 0 0 1 0 0 0 0 0 0 0\n          1 0 0 0 0 1 0 0 1";

WqEdit wc(const std::string& from, const std::string& to) { return {"wq3dwc.inp", from, to}; }

struct Case {
  const char* what;
  std::vector<WqEdit> edits;
  const char* message;           // nullptr: the start-up takes the file
  const char* logged = nullptr;  // what the log then says of IWQDT; nullptr: nothing
  std::vector<std::pair<std::string, std::string>> files = {};  // further side files
};

const char* const kC43 = "  0.5 0.0 0.0 0.0 0.0 2.0";
const char* const kSwitches = "  1  0  0  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0";

// The initial-condition file of the 12 water cells, green algae at bg in cell (4, 3).
std::string initial_conditions(const char* bg) {
  std::string t = "TITLE 1\nTITLE 2\nTITLE 3\nSKIPPED\n   I   J  BC  BD  BG ...\n";
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 5; ++i) {
      t += "  " + std::to_string(i) + " " + std::to_string(j) + "  0.5 0.0 " +
           (i == 4 && j == 3 ? bg : "0.0");
      t += " 0.0 0.0 2.0 0.0 0.0 0.0 0.02 0.0 0.0 0.0 0.1 0.0 0.0 0.0 0.0 8.0 0.0 0.0\n";
    }
  return t;
}

// The water-column restart of the 12 water cells and 2 layers, 21 constituents and the
// macroalgae, diatoms at bd in cell (4, 3) layer 2, the rest 0 but the oxygen.
std::string column_restart(const char* bd) {
  std::string t = "CC  WQ RESTART FILE TIME STEP, TIME =         96     1.00000\nC   L    K\n";
  char v[32];
  for (int l = 2; l <= 13; ++l)
    for (int k = 1; k <= 2; ++k) {
      std::snprintf(v, sizeof v, "%5d%5d", l, k);
      t += v;
      for (int n = 1; n <= 22; ++n) {
        const double c = n == 2 && l == 8 && k == 2 ? std::stod(bd) : n == 19 ? 8.0 : 0.0;
        std::snprintf(v, sizeof v, "%16.8E", c);
        t += v;
      }
      t += "\n";
    }
  return t;
}

// Each refusal names what it must; each variant after it runs.
const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      // Kinetics option 0 has no constituents to take the diagenesis bed's nutrients.
      {"option 0 over the diagenesis bed",
       {wc(kC02, "  0  21  2  2  60  2  21  0  1  0  0  3600.0  0"),
        wc(kC03, "  4  0  1  0  0  0  0  1  0")},
       "KINETICS OPTION KINOPT = 0 (CARD C02 VALUE 1) TAKES NO DIAGENESIS BED (IWQBEN = 1, CARD "
       "C03 VALUE 3)"},
      {"option 0 over the diagenesis bed: both places",
       {wc(kC02, "  0  21  2  2  60  2  21  0  1  0  0  3600.0  0"),
        wc(kC03, "  4  0  1  0  0  0  0  1  0")},
       "OR KINOPT TO 1, 2, 3 OR 4 FOR THE BED\n ON CARDS C02 AND C03 OF WQ3DWC.INP\n LINE 11 OF "
       "WQ3DWC.INP:   0  21  2  2  60  2  21  0  1  0  0  3600.0  0\n LINE 16 OF WQ3DWC.INP:   4  "
       "0  1"},
      {"option 0 with the constant fluxes",
       {wc(kC02, "  0  21  2  2  60  2  21  0  1  0  0  3600.0  0"),
        wc(kC03, "  4  0  0  0  0  0  0  1  0"), wc(kBenthicFile, kNoBenthicFile)},
       nullptr},
      {"option 0 with the benthic-flux file",
       {wc(kC02, "  0  21  2  2  60  2  21  0  1  0  0  3600.0  0")},
       nullptr},
      // The rooted plants trade with constituents option 0 does not keep.
      {"option 0 with the rooted plants",
       {wc(kC02, "  0  21  2  2  60  2  21  0  1  0  0  3600.0  1")},
       "KINETICS OPTION KINOPT = 0 (CARD C02 VALUE 1) TAKES NO ROOTED PLANTS (IRPEM = 1, CARD C02 "
       "VALUE 13): OPTION 0 KEEPS ONLY DOC, NH4 AND DO"},
      {"option 1 with the rooted plants over the diagenesis bed",
       {wc(kC02, "  1  21  2  2  60  2  21  3  1  0  1  3600.0  1"),
        wc(kC03, "  4  0  1  0  0  0  0  1  0"), wc(kBenthicFile, kNoBenthicFile)},
       nullptr},
      // An algal group switched off starts empty, wherever its start comes from; option 0,
      // which reads the algae only into the decay of DOC, takes a stock in any group.
      {"diatoms switched off and stocked on card C43",
       {wc(kC43, "  0.5 0.3 0.0 0.0 0.0 2.0")},
       "ALGAL GROUP 2 (DIATOMS BD) IS SWITCHED OFF (VALUE 2 OF THE SWITCH LINE OF CARD C02 IS 0) "
       "BUT STARTS AT 0.3 G C/M3 IN CELL I = 2, J = 2, LAYER 1 (CARD C43): THE KINETICS KEEP A "
       "GROUP THAT IS OFF AS IT IS"},
      {"cyanobacteria switched off and stocked, option 2",
       {wc(kC02, "  2  21  2  2  60  2  21  0  1  0  0  3600.0  0"),
        wc(kSwitches, "  0  0  0  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0")},
       "ALGAL GROUP 1 (CYANOBACTERIA BC) IS SWITCHED OFF (VALUE 1 OF THE SWITCH LINE OF CARD C02 "
       "IS 0) BUT STARTS AT 0.5 G C/M3 IN CELL I = 2, J = 2, LAYER 1 (CARD C43)"},
      {"green algae switched off and stocked in one cell of the initial-condition file",
       {wc("  0  0  0  0  0  0  0  1.0  1", "  1  0  0  0  0  0  0  1.0  1"),
        wc(" INITIAL CONDITIONS                         NONE",
           " INITIAL CONDITIONS                         wqici.inp")},
       "ALGAL GROUP 3 (GREEN ALGAE BG) IS SWITCHED OFF (VALUE 3 OF THE SWITCH LINE OF CARD C02 IS "
       "0) BUT STARTS AT 0.25 G C/M3 IN CELL I = 4, J = 3, LAYER 1 (CARD C43 OR THE "
       "INITIAL-CONDITION FILE WQICI.INP): THE KINETICS",
       nullptr,
       {{"wqici.inp", initial_conditions("0.25")}}},
      {"the initial-condition file with the switched-off groups empty",
       {wc("  0  0  0  0  0  0  0  1.0  1", "  1  0  0  0  0  0  0  1.0  1"),
        wc(" INITIAL CONDITIONS                         NONE",
           " INITIAL CONDITIONS                         wqici.inp")},
       nullptr,
       nullptr,
       {{"wqici.inp", initial_conditions("0.0")}}},
      {"diatoms switched off and stocked in one record of the water-column restart",
       {wc(kC05, "  2  0  0  0  0  0  0  1.0  1")},
       "ALGAL GROUP 2 (DIATOMS BD) IS SWITCHED OFF (VALUE 2 OF THE SWITCH LINE OF CARD C02 IS 0) "
       "BUT STARTS AT 0.3 G C/M3 IN CELL I = 4, J = 3, LAYER 2 (THE WATER-COLUMN RESTART "
       "WQWCRST.INP (IWQICI = 2, CARD C05)): THE KINETICS KEEP A GROUP THAT IS OFF AS IT IS, YET "
       "TAKE ITS METABOLISM, PREDATION AND SETTLING INTO THE OTHER POOLS AND THE BED AT EVERY "
       "STEP, WHICH MAKES CARBON, NITROGEN AND PHOSPHORUS. START THE GROUP AT 0 OR SWITCH IT ON\n "
       "ON CARD C02 OF WQ3DWC.INP AND IN FILE WQWCRST.INP",
       nullptr,
       {{"wqwcrst.inp", column_restart("0.3")}}},
      {"the water-column restart with the switched-off groups empty",
       {wc(kC05, "  2  0  0  0  0  0  0  1.0  1")},
       nullptr,
       nullptr,
       {{"wqwcrst.inp", column_restart("0.0")}}},
      {"every group stocked and on",
       {wc(kC43, "  0.5 0.3 0.2 0.0 0.0 2.0"),
        wc(kSwitches, "  1  1  1  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0")},
       nullptr},
      {"diatoms stocked under option 0",
       {wc(kC02, "  0  21  2  2  60  2  21  0  1  0  0  3600.0  0"),
        wc(kC43, "  0.5 0.3 0.0 0.0 0.0 2.0")},
       nullptr},
      // The options of card C03, on card C03.
      {"IWQBEN of -1",
       {wc(kC03, "  4  0  -1  0  0  0  0  1  0")},
       "** ERROR!!! INVALID IWQBEN VALUE **: IWQBEN = -1 IS NOT 0 (THE CONSTANT FLUXES OF CARD "
       "C46), 1 (THE DIAGENESIS BED OF WQ3DSD.INP) OR 2 (THE BENTHIC-FLUX FILE)\n ON CARD C03 OF "
       "WQ3DWC.INP\n LINE 16 OF WQ3DWC.INP:   4  0  -1"},
      // Nothing reads IWQDT: a count that is not DTWQ in steps of DT, 0 among them, is said.
      {"IWQDT of 0",
       {wc(kC03, "  0  0  2  0  0  0  0  1  0")},
       nullptr,
       " WQ3DWC.INP CARD C03: IWQDT = 0 STEPS OF DT = 900.0 S ARE NOT DTWQ = 3600.0 S OF CARD C02 "
       "VALUE 12: THE KINETIC STEP IS DTWQ"},
      {"IWQDT of -4",
       {wc(kC03, "  -4  0  2  0  0  0  0  1  0")},
       nullptr,
       " WQ3DWC.INP CARD C03: IWQDT = -4 STEPS OF DT"},
      {"IWQDT of 8 with DTWQ of 7200 s",
       {wc(kC02, "  1  21  2  2  60  2  21  0  1  0  0  7200.0  0"),
        wc(kC03, "  8  0  2  0  0  0  0  1  0")},
       nullptr},
      {"IWQVELLIM of 3",
       {wc(kC03, "  4  0  2  0  0  0  0  1  3")},
       "IWQVELLIM = 3 IS NOT 0 (NO VELOCITY LIMIT OF MACROALGAE GROWTH), 1 (MICHAELIS-MENTEN) OR 2 "
       "(THE FIVE-PARAMETER LOGISTIC)\n ON CARD C03 OF WQ3DWC.INP\n LINE 16"},
      {"IWQVELLIM of -1", {wc(kC03, "  4  0  2  0  0  0  0  1  -1")}, "IWQVELLIM = -1 IS NOT 0"},
      {"IWQVELLIM of 2", {wc(kC03, "  4  0  2  0  0  0  0  1  2")}, nullptr},
      {"cards C03 and C05 with tabs, a note after their values and a CRLF line end",
       {wc(kC03 + std::string("\n"), "\t4\t0\t2\t0\t0\t0\t0\t1\t2   IWQVELLIM 2: LOGISTIC\r\n"),
        wc(kC05 + std::string("\n"), "  0,0,0,3,0  0\t0  1.0  1  IWQSOLAR 3\r\n")},
       nullptr},
      // The options of card C05, on card C05.
      {"IWQICI of -1",
       {wc(kC05, "  -1  0  0  0  0  0  0  1.0  1")},
       "IWQICI = -1 IS NOT 0 (THE CONSTANT VALUES OF CARD C43), 1 (THE INITIAL-CONDITION FILE) OR "
       "2 "
       "(THE WATER-COLUMN RESTART WQWCRST.INP)\n ON CARD C05 OF WQ3DWC.INP\n LINE 22 OF "
       "WQ3DWC.INP:   -1"},
      {"IWQICI of 3", {wc(kC05, "  3  0  0  0  0  0  0  1.0  1")}, "IWQICI = 3 IS NOT 0"},
      {"IWQSOLAR of -1",
       {wc(kC05, "  0  0  0  -1  0  0  0  1.0  1")},
       "IWQSOLAR = -1 IS NOT 0 (THE CONSTANT RADIATION AND DAY LENGTH OF CARD C09), 1 (THE DAILY "
       "FILE SUNDAY.INP), 2 (ATMOSPHERIC SERIES 1"},
      {"IWQSOLAR of 4",
       {wc(kC05, "  0  0  0  4  0  0  0  1.0  1")},
       "IWQSOLAR = 4 IS NOT 0 (THE CONSTANT RADIATION AND DAY LENGTH OF CARD C09), 1"},
      {"IWQSOLAR of 3", {wc(kC05, "  0  0  0  3  0  0  0  1.0  1")}, nullptr},
      {"IWQPSOPT of -1",
       {wc(kC05, "  0  0  0  0  -1  0  0  1.0  1")},
       "IWQPSOPT = -1 IS NOT 0 (THE CONSTANT LOADS OF CARD C48), 1 (THE POINT-SOURCE LOAD FILE) OR "
       "2 (THE CONCENTRATION SERIES OF THE VOLUME SOURCES)\n ON CARD C05 OF WQ3DWC.INP\n LINE 22"},
      // The time-series switches of card C06, on the line that holds each.
      {"a time-series switch of 2 on a location's first line",
       {wc(kLocation1, "  2    2  1 0 0 0 2 1 0 0 0 0 0 0 0\n          1 0 0 0 0 1 0 0 1")},
       "LOCATION 1: THE TIME-SERIES SWITCH OF CONSTITUENT 5 (VALUE 7 OF THE LINE) = 2 IS NOT 0 "
       "(OFF) OR 1 (ON)\n ON CARD C06 OF WQ3DWC.INP\n LINE 28 OF WQ3DWC.INP:   2    2  1 0 0 0 2"},
      {"a time-series switch of -1 for the macroalgae",
       {wc(kLocation1, "  2    2  1 0 0 0 0 1 0 0 0 0 0 0 0\n          1 0 0 0 0 1 0 0 -1")},
       "LOCATION 1: THE TIME-SERIES SWITCH OF THE MACROALGAE (VALUE 9 OF THE LINE) = -1 IS NOT 0 "
       "(OFF) OR 1 (ON)\n ON CARD C06 OF WQ3DWC.INP\n LINE 29 OF WQ3DWC.INP:           1 0"},
      {"every time-series switch on",
       {wc(kLocation1, "  2    2  1 1 1 1 1 1 1 1 1 1 1 1 1\n          1 1 1 1 1 1 1 1 1")},
       nullptr},
      // A metabolism split read on two cards: a share outside 0..1 on its own card; a sum that
      // misses 1 on the cards whose shares make it.
      {"a green-algae phosphorus share of 1.5 on card C17",
       {wc(kC17, "  0.1 0.2 0.5 0.20005 0.0 0.0 1.5 0.0 0.0 0.0")},
       "FPRG = 1.5 LIES OUTSIDE 0..1\n ON CARD C17 OF WQ3DWC.INP\n LINE 68 OF WQ3DWC.INP:   0.1 "
       "0.2 0.5 0.20005 0.0 0.0 1.5"},
      {"a negative cyanobacteria phosphorus share on card C17",
       {wc(kC17, "  0.1 0.2 0.5 0.20005 -0.5 0.0 0.0 0.0 0.0 0.0")},
       "FPRC = -0.5 LIES OUTSIDE 0..1\n ON CARD C17 OF WQ3DWC.INP\n LINE 68"},
      {"a green-algae phosphorus split of 1.5 from cards C17 and C19",
       {wc(kC17, "  0.1 0.2 0.5 0.20005 0.0 0.0 0.5 0.0 0.0 0.0")},
       "THE PHOSPHORUS METABOLISM SPLIT OF GREEN ALGAE FPRG+FPLG+FPDG+FPIG = 1.5002 MISSES 1 BY "
       "MORE THAN 1E-3\n ON CARDS C17 AND C19 OF WQ3DWC.INP\n LINE 68 OF WQ3DWC.INP:   0.1 0.2 "
       "0.5 0.20005 0.0 0.0 0.5 0.0 0.0 0.0\n LINE 75 OF WQ3DWC.INP:   1.0 1.0 1.0"},
      {"a green-algae phosphorus split of 1.2 on card C17 alone",
       {wc(kC17, "  0.1 0.2 0.5 0.20005 0.0 0.0 0.6 0.0 0.0 0.6"),
        wc(kC19, "  1.0 1.0 0.0 1.0 0.0 0.0 0.0 0.0 2.5")},
       "THE PHOSPHORUS METABOLISM SPLIT OF GREEN ALGAE FPRG+FPLG+FPDG+FPIG = 1.2 MISSES 1 BY MORE "
       "THAN 1E-3\n ON CARD C17 OF WQ3DWC.INP\n LINE 68"},
      {"a green-algae phosphorus split of 1 from cards C17 and C19",
       {wc(kC17, "  0.1 0.2 0.5 0.20005 0.0 0.0 0.5 0.0 0.0 0.0"),
        wc(kC19, "  1.0 1.0 0.5 1.0 0.0 0.0 0.0 0.0 2.5")},
       nullptr},
      {"a green-algae nitrogen split of 1.5 from cards C21 and C23",
       {wc("  0.15 0.325 0.5 0.025 0.0 0.0 0.0 0.0 0.0 0.0",
           "  0.15 0.325 0.5 0.025 0.0 0.0 0.0 0.0 0.0 0.5")},
       "THE NITROGEN METABOLISM SPLIT OF GREEN ALGAE FNRG+FNLG+FNDG+FNIG = 1.5 MISSES 1 BY MORE "
       "THAN 1E-3\n ON CARDS C21 AND C23 OF WQ3DWC.INP\n LINE 82"},
  };
  return c;
}

TEST(WqOptionChecks, EachOptionIsHeldToItsValuesWhereItIsRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    WqStartup s({.edits = c.edits, .files = c.files});
    if (::testing::Test::HasFailure()) return;  // an edit that found nothing to change
    if (c.message != nullptr) {
      testing::expect_wq_stop([] { WQ3DINP(); }, c.message);
      continue;
    }
    WQ3DINP();
    kovalog().flush();
    const std::string log = testing::read_file("#output/KOVALOG.OUT");
    if (c.logged == nullptr)
      EXPECT_EQ(log.find("IWQDT"), std::string::npos) << log;
    else
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

// The kinetic step in use is DTWQ; an IWQDT that gives another is taken and said.
TEST(WqOptionChecks, AStepCountThatIsNotDtwqIsSaid) {
  WqStartup s({.edits = {wc(kC02, "  1  21  2  2  60  2  21  0  1  0  0  7200.0  0")}});
  WQ3DINP();
  EXPECT_FLOAT_EQ(DTWQ, 7200.0f / 86400.0f);
  kovalog().flush();
  EXPECT_NE(testing::read_file("#output/KOVALOG.OUT")
                .find(" WQ3DWC.INP CARD C03: IWQDT = 4 STEPS OF DT = 900.0 S ARE NOT DTWQ = 7200.0 "
                      "S OF CARD C02 VALUE 12: THE KINETIC STEP IS DTWQ"),
            std::string::npos)
      << testing::read_file("#output/KOVALOG.OUT");
}

// More time-series locations than card C02 sizes for stop the pre-scan, which names the card,
// both counts and the line; as many as it sizes for are taken.
TEST(WqOptionChecks, MoreTimeSeriesLocationsThanSizedForStopNamingBothCounts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WqStartup s({});
  const std::string text = testing::read_file("wq3dwc.inp");
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  testing::write_file("wq3dwc.inp", with(kC06, "  3  0.0  1.0  0.0417  0  0  0  0"));
  testing::expect_wq_stop(
      [] { SCANWQ(); },
      " IWQTS.GT.NWQTSM: CARD C06 OF WQ3DWC.INP: IWQTS = 3 TIME-SERIES LOCATIONS EXCEED NWQTSM = "
      "MAX(1, NWQTS OF CARD C02 VALUE 6) = 2: RAISE NWQTS TO 3 OR LIST FEWER LOCATIONS\n LINE 25 "
      "OF WQ3DWC.INP:   3  0.0");
  testing::write_file("wq3dwc.inp", with(kC02, "  1  21  2  2  60  3  21  0  1  0  0  3600.0  0"));
  SCANWQ();
  EXPECT_EQ(NWQTSM, 3);
  EXPECT_EQ(IWQTS, 2);
}

// A growth that the kinetic step cannot take stops the run naming the group, the cell, the
// step, the kinetic step with its card and the growth rate with its card and zone.
TEST(WqOptionChecks, AGrowthTooFastForTheKineticStepNamesWhatToChange) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DriverSetup s;
  s.wq.edits = {wc("  2.0 2.0 2.0 1.0 0.05 0.05 0.05 0.05 0.1 0.1 0.1 0.05 0.45",
                   "  1e6 2.0 2.0 1.0 0.05 0.05 0.05 0.05 0.1 0.1 0.1 0.05 0.45")};
  WqDriver d(s);
  for (i32 l = 2; l <= LA; ++l) {  // wet interior cells, as the start-up of a run sets them
    WQBCMASK(l) = 1.0f;
    CELLWET(l) = true;
  }
  for (const char* part :
       {" *** WATER-QUALITY KINETICS: THE NET GROWTH RATE OF CYANOBACTERIA TIMES HALF THE "
        "KINETIC STEP IS A =",
        "IN STEP N =         1; 1/(1 - A) IS THEN INFINITE OR NEGATIVE: USE A SHORTER KINETIC "
        "STEP DTWQ\n CELL L =",
        "THIS KINETIC STEP IS       900.0 S (DTWQ =      3600.0 S, CARD C02 VALUE 12 OF "
        "WQ3DWC.INP): THIS GROWTH NEEDS A STEP BELOW",
        "S; OR CHECK PMC OF ZONE  1, THE MAXIMUM GROWTH RATE, = 1.0000E+06 /DAY (CARD C44 VALUE "
        "1 OF WQ3DWC.INP, OR THE ALGAL-KINETICS FILE WHEN IWQAGR = 1)"})
    testing::expect_wq_stop([&] { d.call(); }, part);
}

// Macroalgae start where their map puts them: the stock of card C43 in the mapped cells and 0
// in the others, said in the log; with every cell mapped, in every cell and nothing said.
TEST(WqOptionChecks, MacroalgaeStartWhereTheirMapPutsThem) {
  {
    WqStartup s({});
    WQ3DINP();
    ASSERT_EQ(MACALGIDX, 22);
    for (i32 l = 2; l <= LA; ++l) {
      const bool mapped = (IL(l) == 3 && JL(l) == 3) || (IL(l) == 4 && JL(l) == 2);
      EXPECT_EQ(WQCONC(l, 1, 22), mapped ? 2.0f : 0.0f) << l;
    }
    const std::string said =
        " THE INITIAL MACROALGAE OF CARD C43 (2.0) START IN THE 2 OF 12 WATER CELLS THAT "
        "MACALGMP.INP MAPS, AND AT 0 IN THE OTHERS";
    kovalog().flush();
    EXPECT_EQ(testing::count_of(testing::read_file("#output/KOVALOG.OUT"), " WQ3DWC.INP:" + said),
              1);
  }
  std::string every = "# MACALGMP.INP - EVERY CELL\n# I J PSHADE KMV KMVMIN KBP KMVA KMVB KMVC\n";
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 5; ++i)
      every += "  " + std::to_string(i) + " " + std::to_string(j) +
               " 1.0 0.2 0.1 6.0 1.0 10.0 0.3 0.2 2.0\n";
  WqStartup s({.files = {{"macalgmp.inp", every}}});
  WQ3DINP();
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(WQCONC(l, 1, 22), 2.0f) << l;
  kovalog().flush();
  EXPECT_EQ(testing::read_file("#output/KOVALOG.OUT").find("THE INITIAL MACROALGAE"),
            std::string::npos);
}

}  // namespace
}  // namespace kova
