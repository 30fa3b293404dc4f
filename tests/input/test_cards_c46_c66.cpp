// Cards C46 to C66: the buoyancy and reference-temperature codes, the ice arrays created
// on ice cover, the concentration open-boundary cells of the four sides with their
// per-class series and the bottom and surface slices, and the stops on bad rows and counts.
#include <gtest/gtest.h>

#include <string>

#include "input/card.hpp"
#include "input/output_cards_state.hpp"

namespace kova::testing {
namespace {

std::string c46(const std::string& buoy, const std::string& reftem, int ns, int nw, int ne,
                int nn) {
  return card_text("46", buoy + " " + reftem + " 0.5 7 8 1000. " + std::to_string(ns) + " " +
                             std::to_string(nw) + " " + std::to_string(ne) + " " +
                             std::to_string(nn)) +
         card_text("46A", "0 0 0 0 0 0 0 0 0 0 3.5");
}

// The five cards of one side for cells m = 1 .. n, values tagged by the side number s:
// cell rows (I = 10 s + m), then rows of n-th values 100 s + 10 c + the column.
std::string side_cards(int first_id, int s, int n, int ntox, int nclass) {
  std::string out;
  std::string rows;
  for (int m = 1; m <= n; ++m)
    rows += std::to_string(10 * s + m) + " " + std::to_string(m) + " " + std::to_string(5 * m) +
            " 1 2 3 4 " + std::to_string(5 + m) + " " + std::to_string(6 + m) + " " +
            std::to_string(7 + m) + "\n";
  out += card_text(std::to_string(first_id), rows);
  for (int c = 1; c <= 4; ++c) {
    const bool classes = c == 2 || c == 4;
    const int nv = classes ? nclass : 4 + ntox;
    rows.clear();
    for (int m = 1; m <= n; ++m) {
      for (int v = 1; v <= nv; ++v)
        rows += std::to_string(100 * s + 10 * c + v) + "." + std::to_string(m) + " ";
      rows += "\n";
    }
    out += card_text(std::to_string(first_id + c), rows);
  }
  return out;
}

// The ice arrays exist only once card C46A has asked for ice cover.
void release_ice_arrays() {
  for (auto* a : {&ICECELL, &ICETHK, &ICETCONV, &ICETADD, &ICECURC, &ICECURH}) a->release();
  for (auto* a : {&ICEWGT, &ICESERC, &ICESERH, &ICESERT}) a->release();
  for (auto* a : {&ICECELLI, &ICEPTR, &ICENPTS}) a->release();
}

using BuoyancyAndIce = OutputCards;

TEST_F(BuoyancyAndIce, BuoyancyCodeAndReferenceTemperatureSign) {
  struct Case {
    std::string buoy, reftem;
    f32 scale;
    i32 linear;
    f32 tem;
    i32 temini;
  };
  const Case cases[] = {
      {"2.0", "-12.5", 1.0f, 1, 12.5f, 1},
      {"2.0001", "0.0", 2.0001f, 0, 0.0f, 0},
      {"1.0", "20", 1.0f, 0, 20.0f, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.buoy + " " + k.reftem);
    InputFile in;
    open_control(in, c46(k.buoy, k.reftem, 0, 0, 0, 0));
    read_cards_c46_c66(in);
    EXPECT_EQ(BUOYSCALE, k.scale);
    EXPECT_EQ(BUOYLINEAR, k.linear);
    EXPECT_EQ(REFTEM, k.tem);
    EXPECT_EQ(ISTEMPINI, k.temini);
    EXPECT_EQ(C46PAR3, 0.5f);
    EXPECT_EQ(C46V5, 8);
    EXPECT_EQ(C46PAR6, 1000.0f);
  }
  // The echo shows the values as read, before the codes are applied.
  EXPECT_NE(echo_text().find("INPUT ECHO NCARD = 46 \n\n 2.0 -12.5 0.5 7 8 1000.0 0 0 0 0\n"),
            std::string::npos)
      << echo_text();
}

TEST_F(BuoyancyAndIce, IceCoverCreatesTheIceArraysOnlyWhenOn) {
  const char* names[] = {"ICECELL",  "ICETHK",   "ICEWGT",  "ICESERC", "ICESERH",
                         "ICESERT",  "ICETCONV", "ICETADD", "ICECURC", "ICECURH",
                         "ICECELLI", "ICEPTR",   "ICENPTS"};
  struct Case {
    std::string row;
    bool created;
    f32 param;
  };
  const Case cases[] = {
      {"2 0 0 3 0 0 0 0 0 0 7.5", false, 0.0f},
      {"0 0 0 3 0 0 0 0 0 0 7.5", false, 0.0f},
      {"1 0 0 3 0 0 0 0 0 0 7.5", true, 7.5f},
  };
  NICEPTS = 4;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    release_ice_arrays();
    InputFile in;
    open_control(in, card_text("46", "1 1 0 0 0 0 0 0 0 0") + card_text("46A", k.row));
    read_cards_c46_c66(in);
    EXPECT_EQ(ICEPARAM, k.param);
    for (const char* n : names) EXPECT_EQ(state::find_array(n)->allocated(), k.created) << n;
  }
  EXPECT_EQ(ICECELL.extent(1), LCDIM);
  EXPECT_EQ(ICEWGT.extent(1), LCDIM);
  EXPECT_EQ(ICEWGT.extent(2), 3);
  EXPECT_EQ(ICESERT.extent(1), 4);
  EXPECT_EQ(ICESERT.extent(2), 3);
  EXPECT_EQ(ICENPTS.extent(1), 3);

  // A negative series count gives empty series arrays.
  InputFile in;
  open_control(in,
               card_text("46", "1 1 0 0 0 0 0 0 0 0") + card_text("46A", "1 0 0 -2 0 0 0 0 0 0 0"));
  read_cards_c46_c66(in);
  EXPECT_EQ(ICEPTR.size(), 0);
  EXPECT_EQ(ICESERC.size(), 0);
  EXPECT_EQ(ICECELL.size(), LCDIM);
}

using ConcentrationBoundaries = OutputCards;

TEST_F(ConcentrationBoundaries, FourSidesFillTheirCellsSeriesAndLevels) {
  std::string text = c46("1.0", "10", 2, 1, 2, 2);
  text += side_cards(47, 1, 2, 2, 4) + side_cards(52, 2, 1, 2, 4) + side_cards(57, 3, 2, 2, 4) +
          side_cards(62, 4, 2, 2, 4);
  InputFile in;
  open_control(in, text);
  read_cards_c46_c66(in);

  struct Side {
    int s, n;
    FArray<i32, 1>&i, &j, &ntsr;
    FArray<i32, 2>& ser;
    FArray<f32, 3>& con;
  };
  const Side sides[] = {{1, 2, ICBS, OBCCJ1, OBCNTSR1, OBCCSER1, OBCCON1},
                        {2, 1, ICBW, OBCCJ2, OBCNTSR2, OBCCSER2, OBCCON2},
                        {3, 2, ICBE, OBCCJ3, OBCNTSR3, OBCCSER3, OBCCON3},
                        {4, 2, ICBN, OBCCJ4, OBCNTSR4, OBCCSER4, OBCCON4}};
  for (const Side& sd : sides)
    for (int m = 1; m <= sd.n; ++m) {
      SCOPED_TRACE("side " + std::to_string(sd.s) + " cell " + std::to_string(m));
      EXPECT_EQ(sd.i(m), 10 * sd.s + m);
      EXPECT_EQ(sd.j(m), m);
      EXPECT_EQ(sd.ntsr(m), 5 * m);
      for (int n = 1; n <= 4; ++n) EXPECT_EQ(sd.ser(m, n), n);
      // Toxics in columns 5, 6, cohesive 7, 8, sand 9, 10: one number per group.
      const int want[] = {5 + m, 5 + m, 6 + m, 6 + m, 7 + m, 7 + m};
      for (int n = 5; n <= 10; ++n) EXPECT_EQ(sd.ser(m, n), want[n - 5]) << "column " << n;
      // Bottom: C48-like card columns 1..6, C49-like card columns 7..10; surface alike.
      for (int n = 1; n <= 10; ++n) {
        const int cb = n <= 6 ? 1 : 2, vb = n <= 6 ? n : n - 6;
        const f32 bottom =
            std::stof(std::to_string(100 * sd.s + 10 * cb + vb) + "." + std::to_string(m));
        const f32 surface =
            std::stof(std::to_string(100 * sd.s + 10 * (cb + 2) + vb) + "." + std::to_string(m));
        EXPECT_EQ(sd.con(m, 1, n), bottom) << "column " << n;
        EXPECT_EQ(sd.con(m, 2, n), surface) << "column " << n;
      }
    }
  // One header per row: cell rows echo all ten values.
  const std::string echo = echo_text();
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 47 "), 2);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 53 "), 1);
  EXPECT_NE(echo.find("INPUT ECHO NCARD = 47 \n\n 11 1 5 1 2 3 4 6 7 8\n"), std::string::npos)
      << echo;
}

TEST_F(ConcentrationBoundaries, SideOfCountZeroNeedsNoCards) {
  // Only the west side is present; the south, east and north cards are absent.
  InputFile in;
  open_control(in, c46("1.0", "10", 0, 1, 0, 0) + side_cards(52, 2, 1, 2, 4));
  read_cards_c46_c66(in);
  EXPECT_EQ(ICBW(1), 21);
  EXPECT_EQ(echo_text().find("SEEKING GROUP: C47"), std::string::npos);
}

TEST_F(ConcentrationBoundaries, NoToxicsNoClassesGiveFourValuesAndEmptyRows) {
  size_output_state(OutputDims{.ntox = 0, .nsed = 0, .nsnd = 0});
  // Values 8 to 10 of a cell row are read and echoed but land nowhere; the class
  // cards still hold one line per cell, with no values.
  InputFile in;
  open_control(in, c46("1.0", "10", 2, 0, 0, 0) +
                       card_text("47", "2 3 4 1 2 3 4 77 88 99\n3 3 4 1 2 3 4 77 88 99") +
                       card_text("48", "1 2 3 4\n5 6 7 8") + card_text("49", "\n\n") +
                       card_text("50", "9 10 11 12\n13 14 15 16") + card_text("51", "\n\n") +
                       card_text("52", "a row of another card"));
  read_cards_c46_c66(in);
  for (int n = 1; n <= NCONDIM; ++n) EXPECT_EQ(OBCCSER1(2, n), n <= 4 ? n : 0) << n;
  EXPECT_EQ(OBCCON1(2, 1, 4), 8.0f);
  EXPECT_EQ(OBCCON1(2, 2, 1), 13.0f);
  EXPECT_EQ(OBCCON1(2, 2, 4), 16.0f);
  EXPECT_EQ(OBCCON1(1, 1, 5), 0.0f);
  EXPECT_NE(echo_text().find(" 2 3 4 1 2 3 4 77 88 99\n"), std::string::npos);
}

TEST_F(ConcentrationBoundaries, ThreeCohesiveClassesShareOneSeriesNumber) {
  size_output_state(OutputDims{.ntox = 0, .nsed = 3, .nsnd = 0});
  InputFile in;
  open_control(in, c46("1.0", "10", 1, 0, 0, 0) + card_text("47", "2 3 4 0 0 0 0 0 9 0") +
                       card_text("48", "0 0 0 0") + card_text("49", "1 2 3") +
                       card_text("50", "0 0 0 0") + card_text("51", "4 5 6"));
  read_cards_c46_c66(in);
  for (int n = 5; n <= 7; ++n) EXPECT_EQ(OBCCSER1(1, n), 9) << n;
  EXPECT_EQ(OBCCON1(1, 1, 7), 3.0f);
  EXPECT_EQ(OBCCON1(1, 2, 5), 4.0f);
}

// A row of values per constituent grows with the class counts and may wrap over lines that it
// fills; the next row starts on a line of its own.
TEST_F(ConcentrationBoundaries, ValueRowsMayWrapOverLinesTheyFill) {
  size_output_state(OutputDims{.ntox = 3, .nsed = 0, .nsnd = 0});
  InputFile in;
  open_control(in, c46("1.0", "10", 2, 0, 0, 0) +
                       card_text("47", "2 3 4 0 0 0 0 0 0 0\n3 3 4 0 0 0 0 0 0 0") +
                       card_text("48", "1 2 3 4\n5 6 7\n8 9 10 11 12 13 14") +
                       card_text("49", "\n\n") + card_text("50", "1 2 3 4 5 6 7\n1 2 3 4 5 6 7") +
                       card_text("51", "\n\n"));
  read_cards_c46_c66(in);
  EXPECT_EQ(OBCCON1(1, 1, 7), 7.0f);
  EXPECT_EQ(OBCCON1(2, 1, 1), 8.0f);
  EXPECT_EQ(OBCCON1(2, 1, 7), 14.0f);
}

using BoundaryCardStops = OutputCards;

TEST_F(BoundaryCardStops, BadRowsAndCountsStopNamingTheCard) {
  struct Case {
    std::string name, text, message;
  };
  const Case cases[] = {
      {"letter in a cell row",
       c46("1.0", "10", 2, 0, 0, 0) + card_text("47", "2 2 1 0 0 0 0 0 0 0\n2 X 1 0 0 0 0 0 0 0"),
       "READ ERROR FROM FILE KOVA.INP ON CARD C47: "},
      {"real in an integer",
       c46("1.0", "10", 0, 0, 0, 1) + card_text("62", "2 2 1.5 0 0 0 0 0 0 0"),
       "READ ERROR FROM FILE KOVA.INP ON CARD C62: "},
      {"text ends in a level row",
       c46("1.0", "10", 1, 0, 0, 0) + card_text("47", "2 2 1 0 0 0 0 0 0 0") +
           card_text("48", "1 2 3"),
       "UNEXPECTED END OF INPUT FILE: KOVA.INP\n ON CARD C48"},
      {"south count beyond its table", c46("1.0", "10", 3, 0, 0, 0),
       "NCBS = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C46 OF KOVA.INP"},
      {"north count beyond its table", c46("1.0", "10", 0, 0, 0, 5),
       "NCBN = 5 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C46 OF KOVA.INP"},
      {"letter in C46A", card_text("46", "1 1 0 0 0 0 0 0 0 0") + card_text("46A", "1 0 0 Q"),
       "READ ERROR FROM FILE KOVA.INP ON CARD C46A: "},
      {"missing side card", c46("1.0", "10", 0, 1, 0, 0),
       "GROUP: C52 NOT FOUND BEFORE END OF FILE"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    InputFile in;
    open_control(in, k.text);
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([&] { read_cards_c46_c66(in); }), ::testing::ExitedWithCode(1),
                literally(k.message));
    EXPECT_EQ(folder_listing(), before);
  }
}

// A row short of values would take the rest from the next row and shift every row after it; a
// row of no values without its line would take the next card's lines as rows. Each stops at the
// row, naming the card, the row and the values its line holds.
TEST_F(BoundaryCardStops, RowsThatDoNotStandOnTheirLinesStopAtTheRow) {
  size_output_state(OutputDims{.ntox = 0, .nsed = 0, .nsnd = 0});
  struct Case {
    std::string name, text, message;
  };
  const std::string two = c46("1.0", "10", 2, 0, 0, 0);
  const std::string cells = card_text("47", "2 2 1 0 0 0 0 0 0 0\n3 2 1 0 0 0 0 0 0 0");
  const Case cases[] = {
      {"a cell row of 5 of its 10 values", two + card_text("47", "2 2 1 0 0\n3 2 1 0 0 0 0 0 0 0"),
       "ROW 1 HOLDS 5 OF ITS 10 VALUES ON LINE 12, AND EACH ROW OF CARD C47 STANDS ON A LINE OF "
       "ITS OWN: THE READ TOOK THE REST FROM LINE 13\n LINE 12 OF KOVA.INP: 2 2 1 0 0\n"},
      {"a value row of 3 of its 4 values", two + cells + card_text("48", "1 2 3\n5 6 7 8"),
       "ROW 1 HOLDS 3 OF ITS 4 VALUES ON LINE 17: THE READ TOOK THE REST FROM LINE 18 AND LEFT "
       "'6 7 8' THERE"},
      {"class rows without their lines",
       two + cells + card_text("48", "1 2 3 4\n5 6 7 8") + card_text("49", "") +
           card_text("50", "1 2 3 4\n5 6 7 8"),
       "ROW 1 HOLDS NO VALUES AND STILL TAKES A LINE OF ITS OWN AFTER THE HEADING (AN EMPTY LINE, "
       "ONE PER ROW), BUT LINE 22 IS A LINE OF CARD C50: THE LINES OF THE ROWS OF CARD C49 ARE "
       "MISSING\n LINE 22 OF KOVA.INP: C50 DESCRIPTION OF THE CARD\n ON CARD C49 OF KOVA.INP"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    InputFile in;
    open_control(in, k.text);
    EXPECT_EXIT(dying([&] { read_cards_c46_c66(in); }), ::testing::ExitedWithCode(1),
                literally(k.message));
  }
}

// The series numbers of a cell row name series of their group for every transported group,
// on each side; groups not transported and 0 pass.
TEST_F(BoundaryCardStops, SeriesNumbersOfTransportedGroupsNameExistingSeries) {
  size_output_state(OutputDims{.ntox = 1, .nsed = 1, .nsnd = 1});
  // The transport switches are no part of the sized state: set here, cleared at the end.
  for (i32 g = 0; g <= 8; ++g) ISTRAN(g) = 0;
  for (i32 g : {GRP_TEM, GRP_SFL, GRP_SED, GRP_SND}) ISTRAN(g) = 1;
  CSERCOUNT(2) = 2;
  CSERCOUNT(SEDCONIDX(1)) = 1;
  CSERCOUNT(SNDCONIDX(1)) = 2;
  struct Case {
    std::string name, text, message;
  };
  const Case cases[] = {
      {"south: temperature", c46("1.0", "10", 1, 0, 0, 0) + card_text("47", "2 2 1 0 3 0 0 0 0 0"),
       "ROW 1: THE TEMPERATURE SERIES 3 IS NOT 0 (NONE) OR ONE OF THE 2 SERIES OF TSER.INP\n"
       " ON CARD C47 OF KOVA.INP"},
      {"west: sand in the second row",
       c46("1.0", "10", 0, 2, 0, 0) + card_text("52", "2 2 1 0 0 0 0 0 0 0\n2 3 1 0 0 0 0 0 0 3"),
       "ROW 2: THE NON-COHESIVE SEDIMENT SERIES 3 IS NOT 0 (NONE) OR ONE OF THE 2 SERIES OF "
       "SNSER.INP\n ON CARD C52 OF KOVA.INP"},
      {"east: cohesive sediment",
       c46("1.0", "10", 0, 0, 1, 0) + card_text("57", "5 2 1 0 0 0 0 0 2 0"),
       "ROW 1: THE COHESIVE SEDIMENT SERIES 2 IS NOT 0 (NONE) OR ONE OF THE 1 SERIES OF "
       "SDSER.INP\n ON CARD C57 OF KOVA.INP"},
      {"north: larvae below 0",
       c46("1.0", "10", 0, 0, 0, 1) + card_text("62", "2 5 1 0 0 0 -1 0 0 0"),
       "ROW 1: THE SHELLFISH-LARVAE SERIES -1 IS NOT 0 (NONE) OR ONE OF THE 0 SERIES OF "
       "SFSER.INP\n ON CARD C62 OF KOVA.INP"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    InputFile in;
    open_control(in, k.text);
    EXPECT_EXIT(dying([&] { read_cards_c46_c66(in); }), ::testing::ExitedWithCode(1),
                literally(k.message));
  }
  // Series that exist, and any number of a group not transported (salinity, dye, toxics).
  InputFile in;
  open_control(in, c46("1.0", "10", 0, 1, 0, 0) + card_text("52", "2 2 1 7 2 7 0 7 1 2") +
                       card_text("53", "0 0 0 0 0") + card_text("54", "0 0") +
                       card_text("55", "0 0 0 0 0") + card_text("56", "0 0"));
  read_cards_c46_c66(in);
  EXPECT_EQ(OBCCSER2(1, 2), 2);
  EXPECT_EQ(OBCCSER2(1, SNDCONIDX(1)), 2);
  for (i32 g = 0; g <= 8; ++g) ISTRAN(g) = 0;
}

}  // namespace
}  // namespace kova::testing
