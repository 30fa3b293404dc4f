// Volume source cards: the constant flow spread over the layers, the group series
// copied to every class position, constant concentrations in every layer, empty
// sediment rows that still take their line, and a source count beyond its table.
#include <gtest/gtest.h>

#include "input/card.hpp"
#include "input/cards_b_state.hpp"

namespace kova::testing {
namespace {

class VolumeSourceCards : public ProjectFolder {};

TEST_F(VolumeSourceCards, FlowSplitSeriesSpreadAndLayerConcentrations) {
  Dims d;
  d.ntox = 2, d.nsed = 1, d.nsnd = 0, d.nqsij = 2, d.kc = 3;
  size_with_classes(d);
  NQSIJ = 2;
  set_layer_fractions({0.2f, 0.3f, 0.5f});
  InputFile in;
  open_control(in, card_text("24",
                             " 3 3 10.0 1 5 2  11 12 13 14  7 8 9  0.5\n"
                             " 4 3 -4.0 0 0 0   0  0  0  0  1 2 3  1.0") +
                       card_text("25", " 30. 15. 1. 0. 0.1 0.2\n 0. 12. 0. 0. 0. 0.") +
                       card_text("26", " 10.\n 20."));
  read_cards_c24_c26(in);

  EXPECT_EQ(QSIJ_I(1), 3);
  EXPECT_EQ(QSI(1), 3);
  EXPECT_EQ(QSJ(1), 1);
  EXPECT_EQ(QSINT5(1), 5);
  EXPECT_EQ(QSV4(1), 2);
  EXPECT_FLOAT_EQ(QSIJFRAC(1), 0.5f);
  const f32 flow1[] = {2.0f, 3.0f, 5.0f}, flow2[] = {-0.8f, -1.2f, -2.0f};
  for (i32 k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(QSIJBAL(k, 1), flow1[k - 1]) << k;
    EXPECT_FLOAT_EQ(QSIJBAL(k, 2), flow2[k - 1]) << k;
  }
  // Positions 1..4 as read; the toxic series at 5 and 6, the cohesive one at 7; the
  // sand series (value 13) has no class to go to.
  const i32 series1[] = {11, 12, 13, 14, 7, 7, 8};
  for (i32 m = 1; m <= 7; ++m) EXPECT_EQ(QSCSER(1, m), series1[m - 1]) << m;
  EXPECT_EQ(QSCSER(2, 5), 1);
  EXPECT_EQ(QSCSER(2, 7), 2);

  const f32 conc1[] = {30.0f, 15.0f, 1.0f, 0.0f, 0.1f, 0.2f, 10.0f};
  for (i32 m = 1; m <= 7; ++m)
    for (i32 k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(QSCONC(k, 1, m), conc1[m - 1]) << m;
  EXPECT_FLOAT_EQ(QSCONC(2, 2, 2), 12.0f);
  EXPECT_FLOAT_EQ(QSCONC(3, 2, 7), 20.0f);

  // One echo per row, the constant flow as read.
  const std::string echo = echo_text();
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 24 "), 2);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 26 "), 2);
  EXPECT_NE(echo.find("-4.0"), std::string::npos);
}

TEST_F(VolumeSourceCards, NoSourcesSeeksNone) {
  size_with_classes(Dims{});
  NQSIJ = 0;
  InputFile in;
  open_control(in, card_text("27", " 1"));
  read_cards_c24_c26(in);
  EXPECT_EQ(echo_text().find("SEEKING GROUP: C24"), std::string::npos);
}

TEST_F(VolumeSourceCards, RowsWithoutValuesStillTakeTheirLine) {
  // No toxics: C25 rows of four values; no sediment: each C26 row an empty record.
  Dims d;
  d.ntox = 0, d.nsed = 0, d.nsnd = 0;
  size_with_classes(d);
  NQSIJ = 2;
  InputFile in;
  open_control(in,
               card_text("24", " 3 3 1. 0 0 0 0 0 0 0 0 0 0 1.\n 3 4 1. 0 0 0 0 0 0 0 0 0 0 1.") +
                   card_text("25", " 1. 2. 3. 4.\n 5. 6. 7. 8.") +
                   card_text("26", " first line\n second line") + " 77\n");
  read_cards_c24_c26(in);
  EXPECT_FLOAT_EQ(QSCONC(1, 2, 4), 8.0f);
  i32 next = 0;
  EXPECT_EQ((in.read() >> next).status(), ReadStatus::OK);
  EXPECT_EQ(next, 77);
}

TEST_F(VolumeSourceCards, SourceCountBeyondItsTableStops) {
  Dims d;
  d.nqsij = 2;
  size_with_classes(d);
  NQSIJ = 3;
  InputFile in;
  open_control(in, card_text("24", " 3 3 1. 0 0 0 0 0 0 0 0 0 0 1."));
  EXPECT_EXIT(dying([&] { read_cards_c24_c26(in); }), ::testing::ExitedWithCode(1),
              literally("NQSIJ = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C24"));
  EXPECT_NE(log_text().find("NQSIJ = 3 EXCEEDS THE ALLOCATED EXTENT 2"), std::string::npos);
}

}  // namespace
}  // namespace kova::testing
