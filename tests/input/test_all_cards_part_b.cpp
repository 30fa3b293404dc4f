// The source, sediment and toxic fragment of the all-cards fixture: every conditional
// card of C24 to C45D is sought and read to the end of the fragment with the counts the
// earlier cards of the fixture give, and the derived values come out as the cards say.
#include <gtest/gtest.h>

#include "input/card.hpp"
#include "input/cards_b_state.hpp"

namespace kova::testing {
namespace {

class AllCardsFragmentB : public ProjectFolder {};

TEST_F(AllCardsFragmentB, ReadsToItsEndWithTheDerivedValues) {
  // Counts of cards C9A, C22 and C23 of the fixture; layer fractions of C10, wet depth of
  // C11, bed layers of C36.
  Dims d;
  d.kc = 3, d.ntox = 2, d.nsed = 2, d.nsnd = 2;
  d.nqsij = 2, d.nqjpij = 2, d.nstruct = 1, d.nwrcell = 1;
  size_with_classes(d);
  size_bed(3);
  NQSIJ = 2, NQJPIJ = 2, NSTRUCT = 1, NWRCELL = 1;
  set_layer_fractions({0.25f, 0.35f, 0.40f});
  HWETMIN = 0.1f;
  InputFile in;
  ASSERT_TRUE(in.open(std::string(KOVA_SOURCE_DIR) + "/tests/fixtures/input/all_cards/part_b.inp",
                      "KOVA.INP"));
  read_cards_c24_c26(in);
  read_cards_c27_c29(in);
  read_cards_c30_c35(in);
  read_cards_c36_c38(in);
  read_cards_c39_c42a(in);
  read_cards_c43_c45d(in);
  std::string rest;
  EXPECT_FALSE(in.next_line(rest)) << "left after C45D: " << rest;

  const std::string echo = echo_text();
  for (const char* id : {"24", "25",  "26", "27",  "28",  "29",  "30",  "31",  "32", "33",
                         "34", "35",  "36", "36A", "36B", "37",  "38",  "39",  "40", "41",
                         "42", "42A", "43", "44",  "45",  "45A", "45B", "45C", "45D"})
    EXPECT_NE(echo.find(std::string("SEEKING GROUP: C") + id + "\n"), std::string::npos) << id;

  EXPECT_FLOAT_EQ(QSIJBAL(3, 1), 4.0f);
  EXPECT_EQ(QSCSER(1, SNDCONIDX(2)), 1);
  EXPECT_FLOAT_EQ(JETCARDA(2), 1.5f);
  EXPECT_FLOAT_EQ(JETCARDB(2), 0.0f);
  EXPECT_EQ(JETB5(2), 10);
  EXPECT_FLOAT_EQ(JETCONCK(3, 1, 1), 30.0f);
  EXPECT_FLOAT_EQ(JETCONC(2, 10), 6.5f);
  EXPECT_FLOAT_EQ(WRCONCADD(1, 8), 2.0f);
  EXPECT_EQ(echo_values(echo, "36B").size(), 7u);
  EXPECT_FLOAT_EQ(EVOIDFINAL, 2.0f);
  EXPECT_FLOAT_EQ(SEDCLASSP2(4), 0.4f / 0.6f);
  EXPECT_EQ(echo_values(echo, "39 ").size(), 9u);
  EXPECT_FLOAT_EQ(SEDPAR1, 0.1f);
  EXPECT_NEAR(SEDCLSP4(3), 0.02576675, 1e-5 * 0.02576675);
  EXPECT_NEAR(SEDCLASSP3(3), 1.607127e-4, 1e-5 * 1.607127e-4);
  EXPECT_EQ(echo_values(echo, "42 ", 2).size(), 8u);
  EXPECT_FLOAT_EQ(TBXYPAR78, SEDCLASSP3(3));
  EXPECT_EQ(TOXC44I(1), 1);
  EXPECT_FLOAT_EQ(TOXKPWC(3, 2), 4.0e4f);
  EXPECT_FLOAT_EQ(TOXKPBED(4, 2), 5.0e4f);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 45C"), 1);
}

}  // namespace
}  // namespace kova::testing
