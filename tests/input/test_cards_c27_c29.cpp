// Jet/plume source cards: the constant flow of a type-2 source held apart, the first
// source's recomputation interval for all, the recomputation counters, the class series
// spread, and a source count beyond its table.
#include <gtest/gtest.h>

#include "input/card.hpp"
#include "input/cards_b_state.hpp"

namespace kova::testing {
namespace {

class JetSourceCards : public ProjectFolder {};

const char* kC27 =
    " 1 1 4 4 1 1 0. 0. -2.0  0. 90. 0.1 0.1 0.01\n"
    " 2 2 5 4 2 3 0. 0. -2.5 45.  0. 0.2 0.3 0.02\n"
    " 3 0 5 5 1 1 0. 0. -1.0  0.  0. 0.1 0.1 0.01";
const char* kC28 =
    " 1 1 500 0 1  5 0 4 0 0 0 0\n"
    " 2 1 500 1 2 10 1 4 0 3 4 1\n"
    " 3 1 500 0 1 20 0 4 0 0 0 0";
const char* kC29 =
    " 1 1.5 1 0 11 12 13 14 7 8 9\n"
    " 2 1.5 0 1  0  0  0  0 7 8 9\n"
    " 3 0.0 0 0  0  0  0  0 0 0 0";

TEST_F(JetSourceCards, TypeTwoFlowHeldApartAndFirstIntervalForAll) {
  Dims d;
  d.ntox = 0, d.nsed = 2, d.nsnd = 0, d.nqjpij = 3;
  size_with_classes(d);
  NQJPIJ = 3;
  InputFile in;
  open_control(in, card_text("27", kC27) + card_text("28", kC28) + card_text("29", kC29));
  read_cards_c27_c29(in);

  EXPECT_EQ(JP_I(2), 2);
  EXPECT_EQ(JP_J(2), 5);
  EXPECT_EQ(JETA3(2), 4);
  EXPECT_EQ(JETA4(2), 2);
  EXPECT_EQ(JETA5(2), 3);
  EXPECT_FLOAT_EQ(JETPAR(2), -2.5f);
  EXPECT_FLOAT_EQ(JETCARDC(2), 45.0f);
  EXPECT_FLOAT_EQ(JETA12(2), 0.3f);
  EXPECT_EQ(JPPARI3(2), 1);
  EXPECT_EQ(JPPARI9(2), 3);
  EXPECT_EQ(JETB10(2), 4);
  EXPECT_EQ(JETB11(2), 1);

  // Type 1 keeps its constant flow; type 2 holds it in JETCARDA.
  EXPECT_FLOAT_EQ(JETCARDB(1), 1.5f);
  EXPECT_FLOAT_EQ(JETCARDA(1), 0.0f);
  EXPECT_FLOAT_EQ(JETCARDA(2), 1.5f);
  EXPECT_FLOAT_EQ(JETCARDB(2), 0.0f);
  // The echo shows the flow as read.
  EXPECT_FLOAT_EQ(std::stof(echo_values(echo_text(), "29 ", 2).at(1)), 1.5f);

  for (i32 njp = 1; njp <= 3; ++njp) {
    EXPECT_EQ(JETB5(njp), 5) << njp;
    EXPECT_EQ(JETCAUX(njp), 1) << njp;
  }
  // No toxics: value 9 goes nowhere; value 10 to both cohesive positions (5 and 6).
  const i32 series1[] = {11, 12, 13, 14, 8, 8};
  for (i32 m = 1; m <= 6; ++m) EXPECT_EQ(JETCSER(1, m), series1[m - 1]) << m;
  EXPECT_EQ(JETCSER(1, 7), 0);
}

TEST_F(JetSourceCards, SourceCountBeyondItsTableStops) {
  Dims d;
  d.nqjpij = 2;
  size_with_classes(d);
  NQJPIJ = 3;
  InputFile in;
  open_control(in, card_text("27", kC27));
  EXPECT_EXIT(dying([&] { read_cards_c27_c29(in); }), ::testing::ExitedWithCode(1),
              literally("NQJPIJ = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C27"));
}

}  // namespace
}  // namespace kova::testing
