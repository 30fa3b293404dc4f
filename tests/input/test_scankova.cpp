/*
 * Runs the start of the program on small project folders and checks how the cards and side files
 * size its arrays, or stop it. A Project takes changes to the cards of a working control file,
 * file() adds side files, and varinit() carries out the run. The VarinitRun that comes back holds
 * the exit code, the console text, the log, and the dimensions and array shapes that were reached.
 * Side files must be in place before varinit() is called, and dimensions are compared only after a
 * run that ended with code 0.
 */
#include <gtest/gtest.h>

#include "input/project_fixture.hpp"

namespace kova {
namespace {

using testing::CardChanges;
using testing::header_lines;
using testing::Project;
using testing::VarinitRun;

struct KovaStop {
  const char* what;
  // The new text of a card by its name. An empty text takes the card out, as the case of the
  // missing C46A shows.
  CardChanges cards;
  std::vector<std::string> messages;  // each on the console and in KOVALOG.OUT
  // Text that must be absent from the console, to show that the run stopped before a later step.
  // With IC and JC both 2, the message about JC must not follow the one about IC.
  const char* not_shown = nullptr;
};

TEST(Scankova, BadCardValuesStopTheRunOnConsoleAndLog) {
  // Card C22 with a 1 as its second value, the count NSED. The bed-layer cases pair it with card
  // C36, whose value 8 is KB.
  const std::string sed = "0 1 0 0 0 0 0 0 0 0 0";
  const KovaStop cases[] = {
      {"IC 2 stops before JC is tested",
       {{"C9", "2 2 10 8 0 1 0 0 0 0 0 0.0 0.0"}},
       {"IC MUST BE AT LEAST 3"},
       "IJ MUST"},
      {"JC 2", {{"C9", "5 2 10 8 0 1 0 0 0 0 0 0.0 0.0"}}, {"IJ MUST BE AT LEAST 3"}},
      {"LC 2", {{"C9", "5 5 2 8 0 1 0 0 0 0 0 0.0 0.0"}}, {"LC MUST BE AT LEAST 3"}},
      {"KC 0", {{"C9A", "0 0 0 0.0 0.0 0"}}, {"KC MUST BE AT LEAST 1"}},
      {"KB 0", {{"C22", sed}, {"C36", "0 0 0 0 0 0 0 0 0"}}, {"KB MUST BE AT LEAST 1"}},
      {"a million bed layers",
       {{"C22", sed}, {"C36", "0 0 0 0 0 0 0 1000000 0"}},
       {"KB = 1000000 (CARD C36 VALUE 8 OF KOVA.INP) EXCEEDS 1000 BED LAYERS"},
       "ALLOCATING ARRAYS"},
      {"ISLTMT 1", {{"C4", "1 0 0 0 0.0 0.0 0 0"}}, {"ISLTMT LONG TERM SIMULATION DISABLED!"}},
      {"MOMOPT 10",
       {{"C5", "10 0 0 0 0 0 0 0 0 0 0 0"}},
       {"KOVA 1D CHANNEL MODE IS DISABLED IN THIS VERSION OF KOVA"}},
      {"MOMOPT 3",
       {{"C5", "3 0 0 0 0 0 0 0 0 0 0 0"}},
       {"EXPERIMENTAL MOMENTUM OPTIONs ARE ARE DISABLED IN THIS VERSION OF KOVA"}},
      {"a letter in card C9",
       {{"C9", "5 5 X 8 0 1 0 0 0 0 0 0.0 0.0"}},
       {"READ ERROR FROM FILE KOVA.INP ON CARD C9: VALUE 3 DOES NOT READ AS A NUMBER", "5 5 X 8"}},
      {"a file cut inside card C88", {{"C88", "0 0"}}, {"UNEXPECTED END OF INPUT FILE: KOVA.INP"}},
      {"a card missing", {{"C46A", ""}}, {"GROUP: C46A NOT FOUND BEFORE END OF FILE"}},
      {"a side file missing",
       {{"C5", "0 0 0 0 0 0 0 1 0 0 0 0"}},
       {"INPUT FILE NOT FOUND: VEGE.INP"}},
      {"more sediment classes than the class tables hold",
       {{"C22", "0 15 6 0 0 0 0 0 0 0 0"}},
       {"NSED + NSND = 21", "CARD C22"}},
  };
  for (const KovaStop& c : cases) {
    SCOPED_TRACE(c.what);
    const VarinitRun r = Project(c.cards).varinit();
    EXPECT_TRUE(r.run.exited);
    EXPECT_NE(r.run.code, 0);
    for (const std::string& m : c.messages) {
      EXPECT_NE(r.run.out.find(m), std::string::npos) << m << "\n" << r.run.out;
      EXPECT_NE(r.log.find(m), std::string::npos) << m << "\n" << r.log;
    }
    if (c.not_shown != nullptr) {
      EXPECT_EQ(r.run.out.find(c.not_shown), std::string::npos);
    }
  }
}

// The accepted side of the first value of C5; 3 and 10 are among the stops above.
TEST(Scankova, MomentumOptionsMinusOneToTwoPass) {
  for (const char* momopt : {"-1", "0", "1", "2"}) {
    SCOPED_TRACE(momopt);
    const VarinitRun r =
        Project(CardChanges{{"C5", std::string(momopt) + " 0 0 0 0 0 0 0 0 0 0 0"}}).varinit();
    EXPECT_EQ(r.run.code, 0) << r.run.out;
  }
}

TEST(Scankova, BedErosionModelIsChosenByCardC36OrTheFirstValueOfC40) {
  // Nine rows for card C6, all zero but for the 1 that opens the seventh.
  const std::string cohesive_on =
      "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
      "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
      "0 0 0 0 0 0 0 0 0 0";
  const std::string bed = "COMMENT\n1 1 0 2 0 0 0 1.0\nCOMMENT\n2 2\n";
  struct Case {
    const char* what;
    CardChanges cards;
    // The same number means different things on the two cards: 99 as value 3 of C36 gives mode 2,
    // while on C40 it is 98 that gives mode 1 and 99 gives 0. The first case also removes C40, so
    // the run would stop if the card were still sought.
    long long zljmode;
  } cases[] = {
      {"C36 value 3 = 99, card C40 not sought",
       {{"C6", cohesive_on},
        {"C22", "0 1 0 0 0 0 0 0 0 0 0"},
        {"C36", "0 0 99 0 0 0 0 2 0"},
        {"C40", ""}},
       2},
      {"C40 value 1 = 98",
       {{"C6", cohesive_on}, {"C22", "0 1 0 0 0 0 0 0 0 0 0"}, {"C40", "98 0 0.0 0.0"}},
       1},
      {"C40 value 1 = 99 selects nothing",
       {{"C6", cohesive_on}, {"C22", "0 1 0 0 0 0 0 0 0 0 0"}, {"C40", "99 0 0.0 0.0"}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project p(c.cards);
    // Written for all three cases, so that the mode follows from the cards and not from whether
    // the file is there.
    p.file("bed.sdf", bed);
    const VarinitRun r = p.varinit();
    ASSERT_EQ(r.run.code, 0) << r.run.out;
    EXPECT_EQ(r.dim("ZLJMODE"), c.zljmode);
  }
}

TEST(Scankova, DeviceCellsAreDxdyRecordsOfClassAbove90) {
  Project p(
      CardChanges{{"C5", "0 0 0 0 0 0 0 1 0 0 0 0"}, {"C9", "5 5 10 3 0 1 0 0 0 0 0 0.0 0.0"}});
  p.file("VEGE.INP", header_lines(12) + "120 0 2 0.5\n");
  // Two series of 3 and 6 points; the dimension expected below is the larger count, not the sum of
  // 9.
  p.file("VEGSER.INP", header_lines(8) + "3 86400.0 0.0\n" + header_lines(3, "0.0 1.0 0.01") +
                           "6 86400.0 0.0\n" + header_lines(6, "0.0 1.0 0.01"));
  // The last value of a record is its class. With 91, 90 and 0 the count must be 1, as 90 itself
  // is still outside the device range.
  p.file("DXDY.INP", header_lines(4) + "2 2 10.0 10.0 1.0 0.0 0.01 91\n" +
                         "3 2 10.0 10.0 1.0 0.0 0.01 90\n4 2 10.0 10.0 1.0 0.0 0.01 0\n");
  p.file("MHK.INP", header_lines(29) + "2\n");
  const VarinitRun r = p.varinit(1, "walk");
  ASSERT_EQ(r.run.code, 0) << r.run.out;
  EXPECT_EQ(r.dim("MHKCELLCNT"), 1);
  EXPECT_EQ(r.dim("MHKTYPES"), 2);
  EXPECT_EQ(r.dim("NVEGCLASSMAX"), 120);
  EXPECT_EQ(r.dim("NVEGPTSDIM"), 6);
  EXPECT_EQ(r.shape("MHKCELLS"), "1:1,1:3");
  // The class index starts at 0, so 120 classes take 121 places.
  EXPECT_EQ(r.shape("VEGSERB"), "0:120");
}

TEST(Scankova, BankErosionSeriesPassOverCommentLinesBetweenSeries) {
  const std::string sed_on = "0 1 0 0 0 0 0 0 0 0 0";
  Project p(CardChanges{{"C22", sed_on}, {"C36A", "0 0 0 0.0 0.0 1"}});
  p.file("BEMAP.INP", header_lines(10) + "4 2\n");
  // The text lines stand before the header of a series, where they may be passed over. With 3 and
  // 5 points the dimension is 5.
  p.file("BESER.INP",
         "SERIES 1\n3 86400.0 0.0 1.0 0.0\n0.0 1.0 1.0\n1.0 1.0 1.0\n2.0 1.0 1.0\n"
         "SERIES 2\n5 86400.0 0.0 1.0 0.0\n0.0 1.0 1.0\n1.0 1.0 1.0\n2.0 1.0 1.0\n"
         "3.0 1.0 1.0\n4.0 1.0 1.0\n");
  VarinitRun r = p.varinit();
  ASSERT_EQ(r.run.code, 0) << r.run.out;
  EXPECT_EQ(r.dim("NBANKPTSDIM"), 5);

  // A text line inside the points of a series is a read error.
  p.file("BESER.INP", "3 86400.0 0.0 1.0 0.0\n0.0 1.0 1.0\nA COMMENT\n2.0 1.0 1.0\n");
  // The header promises 3 points, so the text stands where the second one is due. The changed file
  // is read by a second run of the same project.
  r = p.varinit();
  EXPECT_NE(r.run.code, 0);
  EXPECT_NE(r.run.out.find("READ ERROR IN INPUT FILE: BESER.INP"), std::string::npos) << r.run.out;
}

}  // namespace
}  // namespace kova
