// Sediment class cards: values computed for sand classes that ask for them (with the
// echo of the computed values), class positions of the cohesive and sand arrays, the
// morphology depth tolerance and the smallest sand critical stress, the critical-stress
// file of the cohesive bed, and grains that cannot give a computed value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "input/card.hpp"
#include "input/cards_b_state.hpp"

namespace kova::testing {
namespace {

class SedimentClassCards : public ProjectFolder {
 protected:
  void SetUp() override {
    ProjectFolder::SetUp();
    Dims d;
    d.nsed = 2, d.nsnd = 2;
    size_with_classes(d);
    size_bed(3);
    HWETMIN = 0.05f;
  }
  static std::string cohesive(const char* sedn1, const char* ierosion1 = "1") {
    return card_text("39", std::string(" 10. 100. 3.77E-7 2.65 1.0E-5 ") + sedn1 +
                               " 0. 1.0E-4 6 1\n 20. 200. 3.77E-7 2.60 2.0E-5 0.9 0. 2.0E-4 7 2") +
           card_text("40", std::string(" ") + ierosion1 +
                               " 3 0.001 2.0E-4 4.0E-4 1. 1.0E-4 0.5\n 2 4 0.002 3.0E-4 "
                               "5.0E-4 2. 2.0E-4 0.6");
  }
  static std::string sand(const char* c41, const char* c42) {
    return card_text("41", c41) + card_text("42", c42) +
           card_text("42A",
                     " 1 1.5 0. 1. 1. 0. 0. 0. 2 0.1\n"
                     " 0 1.6 1. 2. 3. 4. 5. 6. 3 0.2");
  }
};

const char* kC41 =
    " 5. 1000. 3.77E-7 2.65 2.0E-4 -1.0 0. 0. 0. 4\n"
    " 6. 1100. 3.77E-7 2.65 5.0E-4 0.07 0. 0. 0. 5";
const char* kC42 =
    " 1 1 -1.0   0.0    0.0  2 1 1 4 0 2.0\n"
    " 2 3 3.0E-4 4.0E-4 0.05 3 2 0 2 1 3.0";

TEST_F(SedimentClassCards, SandValuesComputedWhereAskedAndEchoed) {
  ICOHERO(3) = ICOHERO(4) = 5;
  SEDCLSINI(3) = SEDCLSINI(4) = 1.0f;
  InputFile in;
  open_control(in, cohesive("0.2") + sand(kC41, kC42));
  read_cards_c39_c42a(in);

  // Settling velocity of the 0.2 mm class from its grain; the given one stays.
  EXPECT_NEAR(SEDCLSP4(3), 0.02576675, 1e-5 * 0.02576675);
  EXPECT_FLOAT_EQ(SEDCLSP4(4), 0.07f);
  EXPECT_EQ(SEDC39V8(3), 4);
  // Critical stress and Shields parameter of the grain, also as the second stress.
  EXPECT_NEAR(SEDCLASSP3(3), 1.607127e-4, 1e-5 * 1.607127e-4);
  EXPECT_EQ(SEDCLASSP4(3), SEDCLASSP3(3));
  EXPECT_NEAR(SNDCLASSP1(3), 0.0495935, 1e-5 * 0.0495935);
  EXPECT_FLOAT_EQ(SEDCLASSP3(4), 3.0e-4f);
  EXPECT_FLOAT_EQ(SEDCLASSP4(4), 4.0e-4f);
  EXPECT_FLOAT_EQ(SNDCLASSP1(4), 0.05f);
  EXPECT_FLOAT_EQ(TBXYPAR78, SEDCLASSP3(3));

  // Values 1 to 7 of sand class 2 at class index 4, values 8 to 11 at index 2.
  EXPECT_EQ(SNDC42V1(4), 2);
  EXPECT_EQ(SNDC42V2(4), 3);
  EXPECT_EQ(SNDC42V5(4), 3);
  EXPECT_EQ(SNDC42V6(4), 2);
  EXPECT_EQ(SNDC42V7(2), 0);
  EXPECT_EQ(SNDC42V8(2), 2);
  EXPECT_EQ(SNDC42V9(2), 1);
  EXPECT_FLOAT_EQ(SNDCLASPA(2), 3.0f);
  EXPECT_EQ(SNDC42V8(1), 4);
  EXPECT_EQ(SNDC42V8(4), 0);
  // Cohesive properties of the sand classes are cleared.
  EXPECT_EQ(ICOHERO(3), 0);
  EXPECT_EQ(ICOHERO(4), 0);
  EXPECT_EQ(SEDCLSINI(4), 0.0f);

  // The C42 echo: SNDC42V1, the two stresses, the Shields parameter, diameter, specific
  // gravity, D* and u*c; zero D* and u*c where nothing was computed.
  const std::string echo = echo_text();
  const std::vector<std::string> e1 = echo_values(echo, "42 ", 1), e2 = echo_values(echo, "42 ", 2);
  ASSERT_EQ(e1.size(), 8u);
  ASSERT_EQ(e2.size(), 8u);
  EXPECT_EQ(e1[0], "1");
  EXPECT_NEAR(std::stod(e1[1]), 1.607127e-4, 1e-9);
  EXPECT_NEAR(std::stod(e1[3]), 0.0495935, 1e-6);
  EXPECT_NEAR(std::stod(e1[4]), 2.0e-4, 1e-9);
  EXPECT_NEAR(std::stod(e1[5]), 2.65, 1e-6);
  EXPECT_NEAR(std::stod(e1[6]), 5.060855, 1e-4);
  EXPECT_NEAR(std::stod(e1[7]), 0.01267725, 1e-7);
  EXPECT_EQ(std::stod(e2[6]), 0.0);
  EXPECT_EQ(std::stod(e2[7]), 0.0);
  // The C41 echo shows the computed velocity.
  const std::vector<std::string> c41 = echo_values(echo, "41 ", 1);
  ASSERT_EQ(c41.size(), 10u);
  EXPECT_NEAR(std::stod(c41[5]), 0.02576675, 1e-7);

  // The bed-load scalars come from the last C42A row.
  EXPECT_EQ(IBEDLOAD, 0);
  EXPECT_EQ(BEDLOADOPT, 3);
  EXPECT_FLOAT_EQ(BEDLOADPAR3, 0.2f);
  EXPECT_FLOAT_EQ(BLCARD2(1), 1.5f);
  EXPECT_FLOAT_EQ(BLCARD8(2), 6.0f);
}

TEST_F(SedimentClassCards, CohesiveClassesAndTheirEcho) {
  struct Case {
    const char* sedn1;
    f32 sedpar1;
  };
  // The depth tolerance of cohesive class 1, never below the wet depth.
  for (const Case& c : {Case{"0.2", 0.2f}, Case{"0.01", 0.05f}}) {
    Dims d;
    d.nsed = 2, d.nsnd = 0;
    size_with_classes(d);
    size_bed(3);
    SEDCLASPC(1) = SEDCLASPC(2) = 1.0f;
    SNDC42V1(2) = 3;
    InputFile in;
    open_control(in, cohesive(c.sedn1));
    read_cards_c39_c42a(in);
    EXPECT_FLOAT_EQ(SEDPAR1, c.sedpar1) << c.sedn1;
  }
  EXPECT_FLOAT_EQ(SEDCLASPB(2), 20.0f);
  EXPECT_FLOAT_EQ(SEDBIDEF(2), 200.0f);
  EXPECT_FLOAT_EQ(SEDCLASSP7(2), 2.0e-4f);
  EXPECT_EQ(SEDC39V8(2), 7);
  EXPECT_EQ(IDEPOPT(2), 2);
  EXPECT_EQ(SEDCLASPC(2), 0.0f);
  EXPECT_EQ(ICOHERO(2), 2);
  EXPECT_EQ(SEDCLASSOPT(2), 4);
  EXPECT_FLOAT_EQ(SEDCLASSPAR(2), 0.6f);
  EXPECT_EQ(SNDC42V1(2), 0);
  // No sand: the smallest sand critical stress keeps its default.
  EXPECT_FLOAT_EQ(TBXYPAR78, 1000.0f);
  // The C39 echo leaves out the class option (value 9).
  const std::vector<std::string> v = echo_values(echo_text(), "39 ", 2);
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(v[8], "2");
}

TEST_F(SedimentClassCards, NoCohesiveClassesLeaveTheDepthToleranceAlone) {
  Dims d;
  d.nsed = 0, d.nsnd = 2;
  size_with_classes(d);
  SEDPAR1 = 0.7f;
  InputFile in;
  open_control(in, sand(kC41, kC42));
  read_cards_c39_c42a(in);
  EXPECT_FLOAT_EQ(SEDPAR1, 0.7f);
  EXPECT_EQ(echo_text().find("SEEKING GROUP: C39"), std::string::npos);
  EXPECT_NEAR(SEDCLSP4(1), 0.02576675, 1e-5 * 0.02576675);
}

// Cohesive classes only, KB = 3 bed layers.
void size_cohesive_only() {
  Dims d;
  d.nsed = 2, d.nsnd = 0;
  size_with_classes(d);
  size_bed(3);
}

// tau_crit_coh.inp with the given number of records of ten layers, value 100 L + K.
void write_tau_file(int records, int bad_record = 0) {
  std::ofstream f("tau_crit_coh.inp");
  for (int l = 2; l < 2 + records; ++l) {
    for (int k = 1; k <= 10; ++k)
      f << ' ' << (l == bad_record + 1 && k == 5 ? "x" : "") << 100 * l + k;
    f << '\n';
  }
}

TEST_F(SedimentClassCards, CriticalStressFileFillsTheCellsAndLayersThatExist) {
  size_cohesive_only();
  write_tau_file(4392);
  InputFile in;
  open_control(in, cohesive("0.2", "999"));
  read_cards_c39_c42a(in);
  // LC = 18: cells 2 to 17; KB = 3: layers 1 to 3.
  EXPECT_FLOAT_EQ(TAUCRITCOH(2, 1), 201.0f);
  EXPECT_FLOAT_EQ(TAUCRITCOH(17, 3), 1703.0f);
  EXPECT_EQ(TAUCRITCOH(18, 1), 0.0f);
  EXPECT_EQ(TAUCRITCOH(2, 4), 0.0f);
  EXPECT_EQ(TAUCRITCOH(1, 1), 0.0f);
}

TEST_F(SedimentClassCards, OnlyClassOneReadsTheCriticalStressFile) {
  // 999 on class 2 reads nothing (there is no file to read).
  size_cohesive_only();
  InputFile in;
  open_control(in, card_text("39",
                             " 10. 100. 3.77E-7 2.65 1.0E-5 0. 0. 1.0E-4 6 1\n"
                             " 20. 200. 3.77E-7 2.60 2.0E-5 0. 0. 2.0E-4 7 2") +
                       card_text("40",
                                 " 1 3 0.001 2.0E-4 4.0E-4 1. 1.0E-4 0.5\n"
                                 " 999 4 0.002 3.0E-4 5.0E-4 2. 2.0E-4 0.6"));
  read_cards_c39_c42a(in);
  EXPECT_EQ(ICOHERO(2), 999);
}

TEST_F(SedimentClassCards, CriticalStressFileFaultsStop) {
  struct Case {
    int records, bad_record;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, "INPUT FILE NOT FOUND: TAU_CRIT_COH.INP"},
      {4391, 0,
       "UNEXPECTED END OF INPUT FILE: TAU_CRIT_COH.INP\n AFTER LINE 4391: .*\n EXPECTED: "
       "RECORD 4392 OF 4392: 10 REALS"},
      {4392, 3,
       "  READ ERROR FOR FILE TAU_CRIT_COH.INP \n LINE 3 OF TAU_CRIT_COH.INP: .*\n EXPECTED: "
       "RECORD 3 OF 4392: 10 REALS"},
  };
  for (const Case& c : cases) {
    size_cohesive_only();
    std::filesystem::remove("tau_crit_coh.inp");
    if (c.records > 0) write_tau_file(c.records, c.bad_record);
    InputFile in;
    open_control(in, cohesive("0.2", "999"));
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([&] { read_cards_c39_c42a(in); }), ::testing::ExitedWithCode(1), c.message);
    EXPECT_EQ(folder_listing(), before);
  }
}

TEST_F(SedimentClassCards, GrainThatCannotGiveAComputedValueStops) {
  struct Case {
    const char* c41;
    const char* c42;
    const char* message;
    const char* card;
  };
  const char* good42 = " 1 1 3.0E-4 0. 0. 0 0 0 4 0 2.\n 1 1 3.0E-4 0. 0. 0 0 0 4 0 2.";
  const Case cases[] = {
      {" 5. 0. 3.77E-7 2.65 0.0 -1. 0. 0. 0. 0\n 5. 0. 3.77E-7 2.65 2E-4 0.02 0. 0. 0. 0", good42,
       "ROW 1: A NEGATIVE SETTLING VELOCITY ASKS FOR THE VALUE OF THE GRAIN", "C41"},
      {" 5. 0. 3.77E-7 2.65 2E-4 0.02 0. 0. 0. 0\n 5. 0. 3.77E-7 1.0 2E-4 0.02 0. 0. 0. 0",
       " 1 1 3.0E-4 0. 0. 0 0 0 4 0 2.\n 1 1 -1. 0. 0. 0 0 0 4 0 2.",
       "ROW 2: A NEGATIVE CRITICAL STRESS ASKS FOR THE VALUE OF THE GRAIN", "C42"},
  };
  for (const Case& c : cases) {
    Dims d;
    d.nsed = 0, d.nsnd = 2;
    size_with_classes(d);
    InputFile in;
    open_control(in, sand(c.c41, c.c42));
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([&] { read_cards_c39_c42a(in); }), ::testing::ExitedWithCode(1),
                literally(c.message) + ".*SPECIFIC GRAVITY > 1\n \\(DIAMETER =.*\n ON CARD " +
                    c.card + " OF KOVA.INP");
    EXPECT_EQ(folder_listing(), before);
  }
}

// The sand step calls the equilibrium formulas with the class option in every wet cell: with
// sand transported an option they do not know stops the reader, naming the row.
TEST_F(SedimentClassCards, EquilibriumOptionOutsideOneToFiveStopsWithSandOn) {
  const char* c41 =
      " 5. 0. 3.77E-7 2.65 2E-4 0.02 0. 0. 0. 0\n 5. 0. 3.77E-7 2.65 2E-4 0.02 0. 0. 0. 0";
  for (const char* opt : {"0", "6"}) {
    SCOPED_TRACE(opt);
    Dims d;
    d.nsed = 0, d.nsnd = 2;
    size_with_classes(d);
    const std::string c42 =
        std::string(" 1 1 3.0E-4 0. 0. 0 0 0 4 0 2.\n ") + opt + " 1 3.0E-4 0. 0. 0 0 0 4 0 2.";
    {
      // Without sand transport the cards are only stored.
      ISTRAN(GRP_SND) = 0;
      InputFile in;
      open_control(in, sand(c41, c42.c_str()));
      read_cards_c39_c42a(in);
      EXPECT_EQ(SNDC42V1(2), std::atoi(opt));
    }
    ISTRAN(GRP_SND) = 1;
    InputFile in;
    open_control(in, sand(c41, c42.c_str()));
    EXPECT_EXIT(dying([&] { read_cards_c39_c42a(in); }), ::testing::ExitedWithCode(1),
                literally(std::string("ROW 2: EQUILIBRIUM OPTION (VALUE 1) = ") + opt +
                          " IS NONE OF 1 TO 5\n ON CARD C42 OF KOVA.INP"));
  }
}

}  // namespace
}  // namespace kova::testing

namespace kova::testing {
namespace {

// A grain no heavier than water has no submerged weight: with its group transported the
// reader stops, naming the card and the row; without it the rows are only stored.
TEST_F(SedimentClassCards, SpecificGravityNotAboveOneStopsWithTheGroupOn) {
  const char* good42 = " 1 1 3.0E-4 0. 0. 0 0 0 4 0 2.\n 1 1 3.0E-4 0. 0. 0 0 0 4 0 2.";
  struct Case {
    bool sand;
    const char* gravity;
    const char* message;
  };
  const Case cases[] = {
      {false, "-2.65", "ROW 2: SPECIFIC GRAVITY (VALUE 4) = -2.65 IS NOT ABOVE 1\n ON CARD C39"},
      {false, "1.0", "ROW 2: SPECIFIC GRAVITY (VALUE 4) = 1.0 IS NOT ABOVE 1\n ON CARD C39"},
      {true, "-2.65", "ROW 2: SPECIFIC GRAVITY (VALUE 4) = -2.65 IS NOT ABOVE 1\n ON CARD C41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sand ? "sand " : "cohesive ") + c.gravity);
    Dims d;
    d.nsed = c.sand ? 0 : 2, d.nsnd = c.sand ? 2 : 0;
    size_with_classes(d);
    const std::string text =
        c.sand ? sand((std::string(" 5. 0. 3.77E-7 2.65 2E-4 0.02 0. 0. 0. 0\n 5. 0. 3.77E-7 ") +
                       c.gravity + " 2E-4 0.02 0. 0. 0. 0")
                          .c_str(),
                      good42)
               : card_text("39", std::string(" 10. 100. 3.77E-7 2.65 1.0E-5 0.05 0. 1.0E-4 6 1\n"
                                             " 20. 200. 3.77E-7 ") +
                                     c.gravity + " 2.0E-5 0.9 0. 2.0E-4 7 2") +
                     card_text("40",
                               " 1 3 0.001 2.0E-4 4.0E-4 1. 1.0E-4 0.5\n 2 4 0.002 3.0E-4 "
                               "5.0E-4 2. 2.0E-4 0.6");
    const i32 group = c.sand ? GRP_SND : GRP_SED;
    {
      ISTRAN(group) = 0;
      InputFile in;
      open_control(in, text);
      read_cards_c39_c42a(in);
    }
    ISTRAN(group) = 1;
    InputFile in;
    open_control(in, text);
    EXPECT_EXIT(dying([&] { read_cards_c39_c42a(in); }), ::testing::ExitedWithCode(1),
                literally(c.message));
  }
}

}  // namespace
}  // namespace kova::testing

namespace kova::testing {
namespace {

// Amounts and rates that cannot be negative: the starting concentration and bed value, the
// specific volume of the solids and the surface-erosion rate. With the group transported the
// reader stops naming the card, the row and the value.
TEST_F(SedimentClassCards, NegativeAmountsAndErosionRateStopWithTheGroupOn) {
  const char* good42 = " 1 1 3.0E-4 0. 0. 0 0 0 4 0 2.\n 1 1 3.0E-4 0. 0. 0 0 0 4 0 2.";
  const std::string c39 = " 10. 100. 3.77E-7 2.65 1.0E-5 0.05 0. 1.0E-4 6 1\n";
  const std::string c40 = " 1 1 0.001 2.0E-4 4.0E-4 1. 1.0E-4 0.5\n";
  const std::string c41 = " 5. 0. 3.77E-7 2.65 2E-4 0.02 0. 0. 0. 0\n";
  struct Case {
    bool sand;
    const char* row2;    // the second row of C39 (C41 for sand)
    const char* c40row;  // the second row of C40
    const char* message;
  };
  const Case cases[] = {
      {false, " -1. 100. 3.77E-7 2.65 1.0E-5 0.05 0. 1.0E-4 6 1", nullptr,
       "ROW 2: INITIAL CONCENTRATION (VALUE 1) = -1.0 IS NEGATIVE\n ON CARD C39"},
      {false, " 10. -100. 3.77E-7 2.65 1.0E-5 0.05 0. 1.0E-4 6 1", nullptr,
       "ROW 2: INITIAL BED VALUE (VALUE 2) = -100.0 IS NEGATIVE\n ON CARD C39"},
      {false, nullptr, " 2 1 -0.5 3.0E-4 5.0E-4 2. 2.0E-4 0.6",
       "ROW 2: SURFACE-EROSION RATE (VALUE 3) = -0.5 IS NEGATIVE\n ON CARD C40"},
      {true, " 5. 0. -3.77E-7 2.65 2E-4 0.02 0. 0. 0. 0", nullptr,
       "ROW 2: SPECIFIC VOLUME (VALUE 3) = -3.77E-07 IS NEGATIVE\n ON CARD C41"},
      {true, " 5. NaN 3.77E-7 2.65 2E-4 0.02 0. 0. 0. 0", nullptr,
       "READ ERROR FROM FILE KOVA.INP ON CARD C41: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Dims d;
    d.nsed = c.sand ? 0 : 2, d.nsnd = c.sand ? 2 : 0;
    size_with_classes(d);
    const std::string text =
        c.sand ? sand((c41 + c.row2).c_str(), good42)
               : card_text("39", c39 + (c.row2 ? c.row2
                                               : " 20. 200. 3.77E-7 2.65 2.0E-5 0.9 0. "
                                                 "2.0E-4 7 2")) +
                     card_text("40", c40 + (c.c40row ? c.c40row
                                                     : " 2 1 0.002 3.0E-4 5.0E-4 2. 2.0E-4 0.6"));
    ISTRAN(c.sand ? GRP_SND : GRP_SED) = 1;
    InputFile in;
    open_control(in, text);
    EXPECT_EXIT(dying([&] { read_cards_c39_c42a(in); }), ::testing::ExitedWithCode(1),
                literally(c.message));
  }
}

}  // namespace
}  // namespace kova::testing
