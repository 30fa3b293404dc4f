// The diagenesis control file read into the state: both layouts alike, the echo, the unit
// conversions and derived constants against hand-worked figures, the class-split checks, the
// time-series window in steps, the zone map and the stops on bad input.
#include <cmath>
#include <string>

#include "wq/sm_fixture.hpp"

namespace kova {
namespace {

using testing::sd_steps;
using testing::SdStep;
using testing::with;

// Runs SMRIN1 on control files built from a list of step texts, one or more records to a step, and
// checks what it leaves in the shared global state and in the echo file. A test changes its input
// by matching a step's exact text and replacing it, so an edit of the base steps has to be carried
// into the strings quoted here. Good input is read in the test's own process through read_sd and
// compared value by value. Bad input is written to the folder first and then read in a child
// process, which must exit with code 1 and print the expected message.
class Smrin1 : public testing::SmTest {};

// Every value the reader leaves, in one text, for comparing two reads.
std::string parameters() {
  // The values are compared as ListOut prints them, so two reads count as alike when their printed
  // forms match.
  ListOut o;
  o << NSMZONE << ISMICOPT << ISMORST << ISMHYS << ISMZBLOG << ISMTS << ISSDBIN << SMTSBEG
    << SMTSEND << SMTSFREQ << SMDIFT << RM1 << RM2 << SMPOCR << KMO2DP << RKMO2DP << KBST << SMDDMIN
    << RBIOIRR << SMO2BST << SMBSTLAG << SMBSTDUR << KMNH4 << KMNH4O2 << P2PO4 << SMO2PO4 << SMSALCR
    << STCH2S << STCDEN << STO2NIT << KMPSI << SISAT << P2SI << DP1SI << SMO2SI << JSIDET << FD1NH4
    << FD2NH4 << FD2PO4 << FD1H2S << FD2H2S << FD2SI;
  for (FArray<f32, 1>* a :
       {&SMFNBC, &SMFNBD, &SMFNBG, &SMFPBC, &SMFPBD, &SMFPBG, &SMFCBC, &SMFCBD, &SMFCBG})
    o.items(a->data(), 3);
  // Zone 1 is enough here: the base steps set NSMZONE to 1.
  for (FArray<f32, 1>* a : {&SMHSD, &SMWBUR, &SMDDIS, &SMDPMX, &SMVNIT, &SMVDN1, &SMVDN2, &DP1PO4,
                            &SMSODF, &SMDTOH, &SMHODT, &SMTDIFN, &SMBURF, &SMBURV, &SMKLMIN})
    o << (*a)(1);
  // One class column of each rate table stands for the table, over all 60 temperature entries.
  for (i32 m = 1; m <= 60; ++m)
    o << TKPON(m, 1) << TKPOC(m, 2) << TTHDP(m) << TKH2S(m) << TCH4SAT(m) << TKPSI(m);
  // Cells are numbered from 2 to LA, so the loop starts at 2.
  for (i32 l = 2; l <= LA; ++l) o << GPON(l, 3) << GPOC(l, 1) << G2PO4(l) << GT(l) << ISMZMAP(l);
  return o.str();
}

TEST_F(Smrin1, PlainAndCommentLayoutsGiveTheSameParameters) {
  read_sd(sd_steps(), false);
  const std::string plain = parameters();
  const std::string plain_echo = echo();
  // The first echo is already held in plain_echo. Removing the file means that what echo() returns
  // after the second read can come from that read alone.
  std::filesystem::remove("#output/WQ3D.OUT");
  read_sd(sd_steps(), true);
  EXPECT_EQ(parameters(), plain);
  // The comment layout echoes its comment lines as well, nothing else differs.
  EXPECT_NE(echo().find("# a skip point"), std::string::npos);
  EXPECT_EQ(plain_echo.find("# a skip point"), std::string::npos);
}

TEST_F(Smrin1, EchoMatchesItsGoldenFile) {
  // Turns on three more of the switches on this card, so that the golden echo covers the titles
  // printed for them.
  auto steps = with(sd_steps(), "  1  0  0  0  0", "  1  1  1  1  0");
  // A number without a decimal point: 25 is taken as 0.0025, its last four digits being decimals,
  // and the check on SMDIFT below expects 0.0025 * 86400 = 216. A text with a point, such as
  // 1.8E-7, keeps its face value.
  steps = with(steps, "1.8E-7", "25");
  read_sd(steps);
  const std::string golden =
      testing::slurp(std::string(KOVA_SOURCE_DIR) + "/tests/fixtures/wq/wq3dsd_echo.golden");
  EXPECT_EQ(echo(), golden);
  // The 44-character title right-aligned, the 51-character one cut to 50.
  EXPECT_NE(echo().find("\n      * WRITE SPATIAL DISTRIBUTIONS TO WQSDRST.OUT\n"),
            std::string::npos);
  EXPECT_NE(echo().find("\n* SPATIALLY/TEMPORALLY-VARYING ICS FROM WQSDICI.IN\n"),
            std::string::npos);
  EXPECT_EQ(SMDIFT, 0.0025f * 86400.0f);
}

TEST_F(Smrin1, ConversionsAndDerivedConstantsMatchHandWorkedFigures) {
  read_sd(sd_steps());
  // Per second to per day: 1.8E-7 * 86400 = 0.015552.
  EXPECT_NEAR(SMDIFT, 0.015552f, 1.0e-8f);
  // Centimetres per year to metres per day: 0.25 / 100 / 365 = 6.849315E-6.
  EXPECT_NEAR(SMWBUR(1), 6.849315e-6f, 1.0e-12f);
  // KMNH4O2 0.74 is echoed as read and held doubled.
  EXPECT_EQ(KMNH4O2, 0.74f + 0.74f);
  EXPECT_NE(echo().find(" : (KMNH4, KMNH4O2)      =   0.7280    0.7400\n"), std::string::npos);
  // SMHSD 0.1 m and a step of 0.1 day.
  EXPECT_EQ(SMDTOH(1), 1.0f);
  EXPECT_EQ(SMHODT(1), 1.0f);
  // With both quotients above equal to 1, burial adds just its daily figure to 1: 1 + 6.85E-6 =
  // 1.0000068. The tolerance is about one f32 spacing near 1.
  EXPECT_NEAR(SMBURF(1), 1.0000068f, 1.0e-7f);
  EXPECT_NEAR(SMBURV(1), 1.0000068f, 1.0e-7f);
  // 60 table entries from -10 degC by 1 degC: entry 31 is 20 degC.
  EXPECT_EQ(SMTDEL, 1.0f);
  // The rates of card 9 hold at 20 degC, where the temperature factor is a base raised to the
  // power 0, exactly 1. Entry 31 is -10 + 30 * 1 = 20 degC, so the table must return the card's
  // values unchanged and the comparison can be exact.
  const f32 kpon[3] = {0.035f, 0.0018f, 0.0f};
  for (i32 g = 1; g <= 3; ++g) EXPECT_EQ(TKPON(31, g), kpon[g - 1]);
  EXPECT_EQ(TCH4SAT(31), 20.0f);
  // The reciprocal of KMO2DP, 1 / 4.0, which binary floats hold exactly.
  EXPECT_EQ(RKMO2DP, 0.25f);
  // Solids 0.5 times partition coefficient 100 gives 1 / 51, about 0.0196. The expected value is
  // formed in f32 as well, so that equality can be asked for.
  EXPECT_EQ(FD2PO4, 1.0f / (1.0f + 0.5f * 100.0f));
  // Constant initial state in every cell.
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(GPON(l, 3), 3.0f);
    EXPECT_EQ(GPSI(l), 40.0f);
    EXPECT_EQ(GT(l), 12.0f);
    EXPECT_EQ(ISMZMAP(l), 1);
  }
}

TEST_F(Smrin1, TimeSeriesWindowInSteps) {
  struct Case {
    f32 dt;
    const char* card3;
    i32 beg, freq;
  } cases[] = {{7.0f, "  0  0.0  10.0  1.0  0", 0, 514},
               {60.0f, "  0  0.5  10.0  1.0  0", 720, 60}};
  // The card gives the start in days and the interval in hours, and the reader turns both into
  // steps. At 7 s an hour is 3600 / 7 = 514.3, held as 514; at 60 s day 0.5 is 43200 / 60 = 720
  // and an hour is 60.
  for (const Case& c : cases) {
    DT = c.dt;
    // DT and DTDAYS are separate globals, so a change of step has to set both before the read.
    DTDAYS = DT / 86400.0f;
    read_sd(with(sd_steps(), "  0  0.0  10.0  1.0  0", c.card3));
    EXPECT_EQ(SMTSBEG, c.beg);
    EXPECT_EQ(SMTSFREQ, c.freq);
  }
}

// A split within the tolerance goes on, taken as exactly 1: the bed classes then share exactly
// what the water gave them.
TEST_F(Smrin1, SplitSumsWithinTheToleranceGoOnTakenAsOne) {
  const char* line = "0.65 0.20 0.15  0.65 0.20 0.15  0.65 0.20 0.15";
  // The second group sums to 0.5 + 0.50005 + 0.0 = 1.00005, off by 5E-5 and still accepted. The
  // other two groups sum to 1.
  read_sd(with(sd_steps(), line, "0.65 0.20 0.15  0.5 0.50005 0.0  1.0 0.0 0.0"));
  // Each share is divided by the sum: 0.50005 / 1.00005 = 0.500025. The value as read would miss
  // this by 2.5E-5, far more than the tolerance.
  EXPECT_NEAR(SMFNBD(2), 0.50005 / 1.00005, 1e-7);
  // Added in f64, so that rounding in the addition itself does not blur the check on the sum.
  EXPECT_NEAR(double(SMFNBD(1)) + SMFNBD(2) + SMFNBD(3), 1.0, 1e-7);
}

TEST_F(Smrin1, EachSplitThatMissesOneStopsWithItsArraysMessage) {
  // In this style the child starts the test program anew and runs this test again up to the death
  // statement. The loop before that point must therefore do the same thing on every run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The good group sums to 1, the bad one to 0.9, well outside the tolerance.
  const std::string ok = "0.65 0.20 0.15  ", bad = "0.6 0.2 0.1  ";
  const char* line = "0.65 0.20 0.15  0.65 0.20 0.15  0.65 0.20 0.15";
  const char* zone = "  1  0.0 0.65 0.35  0.0 0.65 0.35  0.0 0.65 0.35";
  struct Row {
    int card, group;  // card 6, 7, 8 (group 0..2) or 20 (group 0..2)
    const char* message;
  } rows[] = {
      {6, 0, "ERROR!! SMFNBC(1)+SMFNBC(2)+SMFNBC(3) SHOULD BE 1"},
      {6, 1, "ERROR!! SMFNBD(1)+SMFNBD(2)+SMFNBD(3) SHOULD BE 1"},
      {6, 2, "ERROR!! SMFNBG(1)+SMFNBG(2)+SMFNBG(3) SHOULD BE 1"},
      {7, 0, "ERROR!! SMFPBC(1)+SMFPBC(2)+SMFPBC(3) SHOULD BE 1"},
      {7, 1, "ERROR!! SMFPBD(1)+SMFPBD(2)+SMFPBD(3) SHOULD BE 1"},
      {7, 2, "ERROR!! SMFPBG(1)+SMFPBG(2)+SMFPBG(3) SHOULD BE 1"},
      {8, 0, "ERROR!! SMFCBC(1)+SMFCBC(2)+SMFCBC(3) SHOULD BE 1"},
      {8, 1, "ERROR!! SMFPBD(1)+SMFCBD(2)+SMFCBD(3) SHOULD BE 1"},
      {8, 2, "ERROR!! SMFCBG(1)+SMFCBG(2)+SMFCBG(3) SHOULD BE 1"},
      {20, 0, "ERROR!! SMFNR(I,1)+SMFNR(I,2)+SMFNR(I,3) SHOULD BE 1"},
      {20, 1, "ERROR!! SMFPR(I,1)+SMFPR(I,2)+SMFPR(I,3) SHOULD BE 1"},
      {20, 2, "ERROR!! SMFCR(I,1)+SMFCR(I,2)+SMFCR(I,3) SHOULD BE 1"},
  };
  for (const Row& r : rows) {
    // A fresh copy for each row, so that the bad split of one row does not stop the next row at
    // the wrong card.
    std::vector<SdStep> steps = sd_steps();
    int seen = 0;
    for (SdStep& s : steps) {
      // Cards 6, 7 and 8 hold the same text and are told apart by counting matches: card 7 is
      // match 7 - 5 = 2. The counter stands last in the condition so that it moves on matching
      // steps only.
      if (r.card != 20 && s.text == line && ++seen == r.card - 5) {
        std::string t;
        for (int g = 0; g < 3; ++g) t += g == r.group ? bad : ok;
        s.text = t;
      }
      if (r.card == 20 && s.text == zone) {
        std::string t = "  1  ";
        // The other two groups keep their valid shares, so the stop can come from the chosen group
        // alone.
        for (int g = 0; g < 3; ++g) t += g == r.group ? "0.6 0.2 0.1  " : "0.0 0.65 0.35  ";
        s.text = t;
      }
    }
    write("wq3dsd.inp", testing::sd_file(steps, false));
    // The messages hold plus signs and parentheses, which a regular expression would read as
    // operators, hence literally(). The card number is matched along with the message, so a stop
    // at another card fails the test.
    EXPECT_EXIT(dying([] { SMRIN1(); }), ::testing::ExitedWithCode(1),
                testing::literally(std::string(r.message) + "\n ON CARD " + std::to_string(r.card) +
                                   " OF WQ3DSD.INP"))
        << r.message;
  }
}

// A split that sums to one but gives one class a negative share is refused as well.
TEST_F(Smrin1, ASplitWithANegativeFractionStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* line = "0.65 0.20 0.15  0.65 0.20 0.15  0.65 0.20 0.15";
  const char* zone = "  1  0.0 0.65 0.35  0.0 0.65 0.35  0.0 0.65 0.35";
  struct Row {
    const char* from;
    const char* to;
    int card;
    const char* message;
  } rows[] = {
      {line, "1.5 -0.5 0.0  0.65 0.20 0.15  0.65 0.20 0.15", 6,
       "ERROR!! SMFNBC(1)+SMFNBC(2)+SMFNBC(3): A FRACTION IS BELOW 0 (1.5, -0.5, 0.0)"},
      {zone, "  1  0.0 0.65 0.35  0.0 0.65 0.35  -0.25 0.5 0.75", 20,
       "ERROR!! SMFCR(I,1)+SMFCR(I,2)+SMFCR(I,3): A FRACTION IS BELOW 0 (-0.25, 0.5, 0.75)"},
  };
  // Both bad splits still sum to 1 (1.5 - 0.5 + 0.0 and -0.25 + 0.5 + 0.75), so the check on the
  // sum lets them pass and only the check on the sign can stop them.
  for (const Row& r : rows) {
    std::vector<SdStep> steps = sd_steps();
    for (SdStep& s : steps)
      if (s.text == r.from) {
        s.text = r.to;
        // Cards 7 and 8 hold the same text as card 6. Leaving at the first match keeps the fault
        // on card 6, the card the message has to name.
        break;
      }
    write("wq3dsd.inp", testing::sd_file(steps, false));
    EXPECT_EXIT(dying([] { SMRIN1(); }), ::testing::ExitedWithCode(1),
                testing::literally(std::string(r.message) + "\n ON CARD " + std::to_string(r.card) +
                                   " OF WQ3DSD.INP"))
        << r.message;
  }
}

// A diagenesis rate of card 9 below 0 would grow its class out of nothing.
TEST_F(Smrin1, ANegativeDiagenesisRateStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* line = "0.035 0.0018 0.0  0.035 0.0018 0.0  0.035 0.0018 0.0";
  struct Row {
    const char* to;
    const char* message;
  } rows[] = {
      {"0.035 -0.0018 0.0  0.035 0.0018 0.0  0.035 0.0018 0.0", "KPON2 = -0.0018 IS NEGATIVE"},
      {"0.035 0.0018 0.0  0.035 0.0018 -1.0  0.035 0.0018 0.0", "KPOP3 = -1.0 IS NEGATIVE"},
      {"0.035 0.0018 0.0  0.035 0.0018 0.0  -0.5 0.0018 0.0", "KPOC1 = -0.5 IS NEGATIVE"}};
  // The name in the message follows from the position on the card: three groups of three classes,
  // so the second value is KPON2, the sixth KPOP3 and the seventh KPOC1.
  for (const Row& r : rows) {
    write("wq3dsd.inp", testing::sd_file(with(sd_steps(), line, r.to), false));
    EXPECT_EXIT(dying([] { SMRIN1(); }), ::testing::ExitedWithCode(1),
                testing::literally(std::string(r.message)))
        << r.to;
    // A second run on the same file checks the card and that a line is given; the line's number
    // itself is left open.
    EXPECT_EXIT(dying([] { SMRIN1(); }), ::testing::ExitedWithCode(1),
                testing::literally(" IS NEGATIVE\n ON CARD 9 OF WQ3DSD.INP\n LINE "))
        << r.to;
  }
}

TEST_F(Smrin1, ZoneLinesFillZonesInFileOrderAndTheMapAssignsCells) {
  auto steps = with(sd_steps(), "  1  0  0  0  0", "  3  0  0  0  0");
  const char* z19 = "  1  0.1  0.25  5.0E-4  1.2E-4  0.131  0.1  0.25  20.0  1.0";
  const char* z20 = "  1  0.0 0.65 0.35  0.0 0.65 0.35  0.0 0.65 0.35";
  for (SdStep& s : steps) {
    // One step may hold several records joined by line breaks. The zone numbers run 3, 1, 2 while
    // the first values run 0.1, 0.2, 0.3, so storing by number and storing by file order give
    // different results.
    if (s.text == z19)
      s.text =
          "  3  0.1  0.25  5.0E-4  1.2E-4  0.131  0.1  0.25  20.0  1.0\n"
          "  1  0.2  0.25  5.0E-4  1.2E-4  0.131  0.1  0.25  20.0  1.0\n"
          "  2  0.3  0.25  5.0E-4  1.2E-4  0.131  0.1  0.25  20.0  1.0";
    // Card 20 needs one record for each zone too. All three carry the number 1 and are still
    // accepted.
    if (s.text == z20) s.text = std::string(z20) + "\n" + z20 + "\n" + z20;
  }
  // Four heading lines, then one line of I, J and zone for each of the LA - 1 = 3 cells. The map
  // must be in the folder before the read, since with more than one zone the reader asks for it.
  write("wqsdmap.inp", "T1\nT2\nT3\n  I  J  ZONE\n  2  2  3\n  3  2  1\n  4  2  2\n");
  read_sd(steps);
  EXPECT_EQ(NWQBEN, 3);
  // The record numbered 3 came first and fills zone 1: the number at its head does not choose the
  // zone.
  EXPECT_EQ(SMHSD(1), 0.1f);
  EXPECT_EQ(SMHSD(2), 0.2f);
  EXPECT_EQ(SMHSD(3), 0.3f);
  // The echo prints the number as it stands in the file, 3, beside the values that went to zone 1.
  EXPECT_NE(echo().find("\n       3   0.100   0.250"), std::string::npos);
  EXPECT_EQ(ISMZMAP(LIJ(2, 2)), 3);
  EXPECT_EQ(ISMZMAP(LIJ(3, 2)), 1);
  EXPECT_EQ(ISMZMAP(LIJ(4, 2)), 2);
  EXPECT_NE(echo().find("    L    I    J    ISMZMAP\n    2    2    2    3\n"), std::string::npos);
}

TEST_F(Smrin1, BadInputStopsNamingFileAndFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // This input has two zones, which makes the map necessary and makes zone 3 the first one out of
  // range.
  auto zones3 = with(sd_steps(), "  1  0  0  0  0", "  2  0  0  0  0");
  const char* z19 = "  1  0.1  0.25  5.0E-4  1.2E-4  0.131  0.1  0.25  20.0  1.0";
  const char* z20 = "  1  0.0 0.65 0.35  0.0 0.65 0.35  0.0 0.65 0.35";
  // Cards 19 and 20 get a second record to match the two zones, so that the read gets as far as
  // the map and the map cases fail there.
  for (SdStep& s : zones3) {
    if (s.text == z19) s.text = std::string(z19) + "\n" + z19;
    if (s.text == z20) s.text = std::string(z20) + "\n" + z20;
  }
  const std::string head = "T1\nT2\nT3\n I J Z\n";
  // Some cases rest on their figures. 1.0E39 is above the f32 limit of about 3.4E38. The decimal
  // comma in 0,5 splits it into 0 and 5, which makes a tenth value. The map that leaves a cell out
  // has the right three lines but names (3,2) twice, so only the check on each cell finds that
  // cell 4 has no zone.
  struct Case {
    const char* what;
    // An empty list means that no control file is written at all.
    std::vector<SdStep> steps;
    std::string map;  // wqsdmap.inp, none when empty
    const char* message;
  } cases[] = {
      {"no control file", {}, "", "INPUT FILE NOT FOUND: WQ3DSD.INP"},
      {"more zones than NWQBEN", with(sd_steps(), "  1  0  0  0  0", "  4  0  0  0  0"), "",
       "NSMZONE = 4 IS NOT 1 TO NWQBEN = 3"},
      {"no zones", with(sd_steps(), "  1  0  0  0  0", "  0  0  0  0  0"), "",
       "NSMZONE = 0 IS NOT 1 TO NWQBEN = 3"},
      {"SMDIFT not a number", with(sd_steps(), "1.8E-7", "nan"), "",
       "FIELD 1 IS NOT A NUMBER: 'nan'\n ON CARD 5 OF WQ3DSD.INP"},
      {"SMDIFT infinite", with(sd_steps(), "1.8E-7", "-inf"), "",
       "FIELD 1 IS NOT A NUMBER: '-inf'\n ON CARD 5 OF WQ3DSD.INP"},
      {"SMDIFT beyond a float", with(sd_steps(), "1.8E-7", "1.0E39"), "",
       "FIELD 1 IS NOT A NUMBER: '1.0E39'\n ON CARD 5 OF WQ3DSD.INP"},
      {"KMO2DP zero",
       with(sd_steps(), "0.5 0.5 1.08 1.117 0.1 4.0 0.03 0.001 1.0",
            "0.5 0.5 1.08 1.117 0.1 0.0 0.03 0.001 1.0"),
       "", "KMO2DP = 0.0 MUST BE ABOVE 0 (IT DIVIDES)\n ON CARD 11 OF WQ3DSD.INP"},
      {"SMPOCR negative",
       with(sd_steps(), "0.5 0.5 1.08 1.117 0.1 4.0 0.03 0.001 1.0",
            "0.5 0.5 1.08 1.117 -0.1 4.0 0.03 0.001 1.0"),
       "", "SMPOCR = -0.1 MUST BE ABOVE 0"},
      {"KMNH4 zero",
       with(sd_steps(), "1.0 1.0 0.728 0.74 1.123 1.08 100.0 2.0",
            "1.0 1.0 0.0 0.74 1.123 1.08 100.0 2.0"),
       "", "KMNH4 = 0.0 MUST BE ABOVE 0"},
      {"KMH2SO2 zero",
       with(sd_steps(), "100.0 100.0 0.2 0.4 1.08 4.0 0.2 1.079 1.0",
            "100.0 100.0 0.2 0.4 1.08 0.0 0.2 1.079 1.0"),
       "", "KMH2SO2 = 0.0 MUST BE ABOVE 0"},
      {"SMHSD zero",
       with(sd_steps(), z19, "  1  0.0  0.25  5.0E-4  1.2E-4  0.131  0.1  0.25  20.0  1.0"), "",
       "SMHSD(1) = 0.0 MUST BE ABOVE 0 (IT DIVIDES)\n ON CARD 19"},
      {"series interval 0", with(sd_steps(), "  0  0.0  10.0  1.0  0", "  1  0.0  10.0  0.01  0"),
       "", "HOUR IS SHORTER THAN HALF A TIME STEP"},
      {"ISSDBIN 3", with(sd_steps(), "  0  0.0  10.0  1.0  0", "  0  0.0  10.0  1.0  3"), "",
       "ISSDBIN = 3 IS NOT 0, 1 OR 2"},
      // On/off switches take 0 or 1; values that cannot be negative are refused when they are.
      {"hysteresis switched 2", with(sd_steps(), "  1  0  0  0  0", "  1  0  0  2  0"), "",
       "ISMHYS = 2 IS NOT 0 (OFF) OR 1 (ON)\n ON CARD 2 OF WQ3DSD.INP"},
      {"a negative heat diffusion", with(sd_steps(), "1.8E-7", "-1.8E-7"), "",
       "SMDIFT = -1.8E-07 IS NEGATIVE\n ON CARD 5 OF WQ3DSD.INP"},
      {"a temperature base of 0",
       with(sd_steps(), "1.10 1.15 1.17  1.10 1.15 1.17  1.10 1.15 1.17",
            "1.10 1.15 1.17  1.10 0.0 1.17  1.10 1.15 1.17"),
       "", "THKP2 = 0.0 IS NOT ABOVE 0\n ON CARD 10 OF WQ3DSD.INP"},
      {"a negative solids concentration",
       with(sd_steps(), "0.5 0.5 1.08 1.117 0.1 4.0 0.03 0.001 1.0",
            "-0.5 0.5 1.08 1.117 0.1 4.0 0.03 0.001 1.0"),
       "", "RM1 = -0.5 IS NEGATIVE\n ON CARD 11 OF WQ3DSD.INP"},
      {"a negative initial ammonium",
       with(sd_steps(), "1.0 2.0 0.1 3.0 0.5 40.0 5.0 0.0 12.0",
            "1.0 -2.0 0.1 3.0 0.5 40.0 5.0 0.0 12.0"),
       "", "G2NH4 = -2.0 IS NEGATIVE\n ON CARD 18 OF WQ3DSD.INP"},
      // A record with a value too many, on the cards of fixed counts read in loops.
      {"card 6 with a tenth split",
       with(sd_steps(), "0.65 0.20 0.15  0.65 0.20 0.15  0.65 0.20 0.15",
            "0.65 0.20 0.15  0.65 0.20 0.15  0.65 0.20 0.15  0.1"),
       "", "THE RECORD HOLDS 10 VALUES, 1 MORE THAN THE 9 IT TAKES: '0.1' LEFT OVER"},
      {"card 9 with a decimal comma",
       with(sd_steps(), "0.035 0.0018 0.0  0.035 0.0018 0.0  0.035 0.0018 0.0",
            "0.035 0.0018 0.0  0.035 0.0018 0.0  0.035 0.0018 0,5"),
       "", "'5' LEFT OVER"},
      {"card 18 with a tenth initial pool",
       with(sd_steps(), "1.0 2.0 0.1 3.0 0.5 40.0 5.0 0.0 12.0",
            "1.0 2.0 0.1 3.0 0.5 40.0 5.0 0.0 12.0 7.0"),
       "", "THE RECORD HOLDS 10 VALUES, 1 MORE THAN THE 9 IT TAKES: '7.0' LEFT OVER"},
      {"a negative burial velocity",
       with(sd_steps(), z19, "  1  0.1  -1.0  5.0E-4  1.2E-4  0.131  0.1  0.25  20.0  1.0"), "",
       "SMWBUR(1) = -1.0 IS NEGATIVE\n ON CARD 19 OF WQ3DSD.INP"},
      {"more locations than sized",
       with(sd_steps(), "  0  0.0  10.0  1.0  0", "  5  0.0  10.0  1.0  0"), "",
       "ISMTS = 5 EXCEEDS THE 4 LOCATIONS"},
      {"location off the grid",
       with(with(sd_steps(), "  0  0.0  10.0  1.0  0", "  1  0.0  10.0  1.0  0"),
            "** C04 I J ICSMTS", "** C04 I J ICSMTS\n      99       2\n       0"),
       "", "ERROR!! INVALID (I,J): TIME-SERIES LOCATION"},
      {"no zone map", zones3, "", "INPUT FILE NOT FOUND: WQSDMAP.INP"},
      {"map line count", zones3, head + "2 2 1\n3 2 2\n",
       "ERROR!! NUMBER OF LINES IN FILE WQSDMAP.INP =\\ (LA-1)"},
      {"map leaves a cell out", zones3, head + "2 2 1\n3 2 2\n3 2 1\n",
       "CELL L = 4 (I = 4, J = 2) IS NOT MAPPED"},
      {"map zone 0", zones3, head + "2 2 1\n3 2 0\n4 2 1\n", "ZONE 0 IS BELOW 1"},
      {"map zone above", zones3, head + "2 2 1\n3 2 3\n4 2 1\n",
       "ERROR!! INVALID (I,J) IN FILE WQSDMAP.INP"},
      {"map off the grid", zones3, head + "2 2 1\n3 9 1\n4 2 1\n",
       "ERROR!! INVALID (I,J) IN FILE WQSDMAP.INP"},
  };
  NWQTS = 10;  // the locations are limited by the pre-scan's count alone
  for (const Case& c : cases) {
    // Both inputs are removed before each case; otherwise the cases for an absent file would find
    // the one the case before had written.
    std::filesystem::remove("wq3dsd.inp");
    std::filesystem::remove("wqsdmap.inp");
    if (!c.steps.empty()) write("wq3dsd.inp", testing::sd_file(c.steps, false));
    if (!c.map.empty()) write("wqsdmap.inp", c.map);
    // Taken after the inputs are written and before the run, so that a difference can come only
    // from the reader. A refused input must leave the folder's listing as it was.
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([] { SMRIN1(); }), ::testing::ExitedWithCode(1),
                testing::literally(c.message))
        << c.what;
    EXPECT_EQ(folder_listing(), before) << c.what;
  }
}

}  // namespace
}  // namespace kova
