// Sediment option cards: the derived void ratios and final void ratio, the C36B echo
// without the bed-load formula, no sediment cards without classes, and a porosity that
// would divide by zero.
#include <gtest/gtest.h>

#include "input/card.hpp"
#include "input/cards_b_state.hpp"

namespace kova::testing {
namespace {

// Builds a full set of cards C36 to C38, runs read_cards_c36_c38 on it and checks the globals, the
// echo or the exit message. Most tests vary only the C37 row, whose values decide the void ratios
// and several of the stops. Whether a stop applies also depends on globals set before the read,
// such as TIMELOOPOPT, ISTRAN and SEDZLJON. Those outlive a read, so the tests that change them
// put them back at the end.
class SedimentOptionCards : public ProjectFolder {
 protected:
  // Value 8 of the C36 row is the number of bed layers, 4 here. One test finds that row by its
  // exact text, so the two must change together.
  static std::string cards(const std::string& c37) {
    return card_text("36", " 0 1 0 1 0 2 3 4 1") + card_text("36A", " 3 1 1 0.5 0.02 1") +
           card_text("36B", " 7 2 1 1 2 0.05 1.5 0.3") + card_text("37", c37) +
           card_text("38", " 2 1. 2. 3. 4. 5. 6.");
  }
};

TEST_F(SedimentOptionCards, DerivedVoidRatios) {
  struct Case {
    const char* c37;
    i32 ibedconsol;
    f32 evoidfinal;
  };
  // Without consolidation the final void ratio is that of new deposits (value 8).
  const Case cases[] = {{" 1 0 0 0. 0.4 0.5 0.2 2.0 1.5 1e-6", 0, 2.0f},
                        {" 1 1 0 0. 0.4 0.5 0.2 2.0 1.5 1e-6", 1, 1.5f}};
  for (const Case& c : cases) {
    Dims d;
    d.nsed = 2, d.nsnd = 1;
    size_with_classes(d);
    size_bed(4);
    // A stale count that the reader must set back to zero.
    SEDSTEPCNT = 7;
    InputFile in;
    open_control(in, cards(c.c37));
    read_cards_c36_c38(in);
    EXPECT_EQ(IBEDCONSOL, c.ibedconsol);
    EXPECT_FLOAT_EQ(EVOIDFINAL, c.evoidfinal);
    EXPECT_EQ(SEDSTEPCNT, 0);
    // A void ratio is n / (1 - n): porosity 0.4 (value 5) gives 0.4 / 0.6, about 0.667.
    EXPECT_FLOAT_EQ(BEDSCAL3C, 0.4f / 0.6f);
    // Cohesive classes come first in the class index. Classes 1 and 2 take the void ratio of new
    // deposits (value 8), and sand class 3 takes the one derived from the porosity.
    EXPECT_FLOAT_EQ(SEDCLASSP2(1), 2.0f);
    EXPECT_FLOAT_EQ(SEDCLASSP2(2), 2.0f);
    EXPECT_FLOAT_EQ(SEDCLASSP2(3), 0.4f / 0.6f);
  }
  EXPECT_EQ(KB, 4);
  EXPECT_EQ(ICOHSET, 2);
  EXPECT_EQ(SNDOPT7, 3);
  EXPECT_EQ(SEDROUGHOPT, 3);
  EXPECT_FLOAT_EQ(SEDC36A5, 0.02f);
  EXPECT_EQ(IBANKERO, 1);
  EXPECT_EQ(NSEDSTEP, 1);
  EXPECT_FLOAT_EQ(CONSOLRATE, 1e-6f);
  EXPECT_EQ(ICONSOLFN, 2);
  EXPECT_FLOAT_EQ(BEDCONSP6, 6.0f);
}

TEST_F(SedimentOptionCards, BedLoadFormulaIsReadButNotEchoed) {
  Dims d;
  d.nsed = 1, d.nsnd = 0;
  size_with_classes(d);
  size_bed(4);
  InputFile in;
  open_control(in, cards(" 1 0 0 0. 0.4 0.5 0.2 2.0 1.5 0."));
  read_cards_c36_c38(in);
  EXPECT_EQ(BEDLDFORM, 2);
  EXPECT_EQ(IALSTUP, 1);
  EXPECT_FLOAT_EQ(BEDLOADPAR2, 0.3f);
  const std::vector<std::string> v = echo_values(echo_text(), "36B");
  // The C36B row has eight values, but its echo has seven.
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0], "7");
  EXPECT_EQ(v[3], "1");
  EXPECT_FLOAT_EQ(std::stof(v[4]), 0.05f);  // the thickness follows IALSTUP
}

TEST_F(SedimentOptionCards, NoClassesSeeksNone) {
  Dims d;
  d.nsed = 0, d.nsnd = 0;
  size_with_classes(d);
  InputFile in;
  // Only C39 is in the file, so the reader has to return without looking for any C36 card.
  open_control(in, card_text("39", " 1"));
  read_cards_c36_c38(in);
  EXPECT_EQ(echo_text().find("SEEKING GROUP: C36"), std::string::npos);
}

TEST_F(SedimentOptionCards, PorosityOutsideItsRangeStops) {
  // A porosity of 1.0 makes 1 - n zero. The other two would give negative void ratios, for example
  // 1.5 / -0.5 = -3.
  for (const char* porosity : {"1.0", "-0.1", "1.5"}) {
    Dims d;
    d.nsed = 1, d.nsnd = 1;
    size_with_classes(d);
    size_bed(4);
    InputFile in;
    open_control(in, cards(std::string(" 1 0 0 0. ") + porosity + " 0.5 0.2 2.0 1.5 0."));
    // Listed after the control file is written. The exit runs in a child process sharing this
    // folder, so any file it added or removed would show in the second listing.
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([&] { read_cards_c36_c38(in); }), ::testing::ExitedWithCode(1),
                "BED POROSITY \\(VALUE 5\\) = .* MUST LIE IN 0 <= N < 1\n ON CARD C37")
        << porosity;
    EXPECT_EQ(folder_listing(), before);
  }
}

TEST_F(SedimentOptionCards, NoSedimentStepInTheTwoLevelLoopStops) {
  struct Case {
    i32 timeloop, istran6, istran7;
    bool stops;
  };
  // A stop needs both a nonzero TIMELOOPOPT and a nonzero ISTRAN(6) or ISTRAN(7). The last two
  // cases each lack one of these and keep the zero step count.
  for (const Case& c :
       {Case{1, 1, 0, true}, Case{2, 0, 2, true}, Case{0, 1, 1, false}, Case{1, 0, 0, false}}) {
    Dims d;
    d.nsed = 1, d.nsnd = 1;
    size_with_classes(d);
    size_bed(4);
    TIMELOOPOPT = c.timeloop;
    ISTRAN.fill(0);
    ISTRAN(6) = c.istran6;
    ISTRAN(7) = c.istran7;
    InputFile in;
    // Value 1 is the zero under test. Thickness 0.1 (value 4) is positive, so the split-thickness
    // check cannot be what stops the run with 4 layers.
    open_control(in, cards(" 0 0 0 0.1 0.4 0.5 0.2 2.0 1.5 0."));
    if (c.stops) {
      EXPECT_EXIT(dying([&] { read_cards_c36_c38(in); }), ::testing::ExitedWithCode(1),
                  "NSEDSTEP \\(VALUE 1\\) = 0 MUST BE AT LEAST 1: THE SEDIMENT STEP WOULD NEVER "
                  "RUN\n ON CARD C37");
    } else {
      read_cards_c36_c38(in);
      EXPECT_EQ(NSEDSTEP, 0);
    }
  }
  TIMELOOPOPT = 0;
  ISTRAN.fill(0);
}

TEST_F(SedimentOptionCards, LayeredBedWithoutASplitThicknessStops) {
  struct Case {
    const char* thickness;
    i32 kb;
    bool zlj, stops;
  };
  // A thickness of zero or less stops only when there is more than one layer and SEDZLJON is off.
  // The last two cases lift one condition each.
  const Case cases[] = {{"0.", 4, false, true},
                        {"-0.05", 2, false, true},
                        {"0.1", 4, false, false},
                        {"0.", 1, false, false},
                        {"0.", 4, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.thickness << " KB " << c.kb << " ZLJ " << c.zlj);
    Dims d;
    d.nsed = 1, d.nsnd = 1;
    size_with_classes(d);
    size_bed(4);
    ISTRAN.fill(0);
    // The tests above read a zero thickness with 4 layers without stopping, but they do not set
    // this flag.
    ISTRAN(6) = 1;
    SEDZLJON = c.zlj;
    InputFile in;
    std::string text = cards(std::string(" 1 0 0 ") + c.thickness + " 0.4 0.5 0.2 2.0 1.5 0.");
    // The length 18 is nine values of two characters each. If the text were not found, replace
    // would throw.
    text.replace(text.find(" 0 1 0 1 0 2 3 4 1"), 18,
                 " 0 1 0 1 0 2 3 " + std::to_string(c.kb) + " 1");
    open_control(in, text);
    const std::string before = folder_listing();
    if (c.stops) {
      EXPECT_EXIT(dying([&] { read_cards_c36_c38(in); }), ::testing::ExitedWithCode(1),
                  "BED-LAYER SPLIT THICKNESS \\(VALUE 4\\) = .* MUST BE POSITIVE WITH KB = " +
                      std::to_string(c.kb) + " BED LAYERS\n ON CARD C37");
      EXPECT_EQ(folder_listing(), before);
    } else {
      read_cards_c36_c38(in);
      // The tables were sized for 4 layers, so a KB of 1 shows that the card's value was taken.
      EXPECT_EQ(KB, c.kb);
    }
  }
  ISTRAN.fill(0);
  SEDZLJON = false;
}

}  // namespace
}  // namespace kova::testing
