// Jet concentration, structure and withdrawal/return cards: layered concentrations of a
// type-1 source and per-source ones otherwise, structures with their per-layer values
// cleared, concentration rises, empty sediment rows, and counts beyond their tables.
#include <gtest/gtest.h>

#include "input/card.hpp"
#include "input/cards_b_state.hpp"

namespace kova::testing {
namespace {

// Each test sizes the tables from a Dims, sets the run counts in globals, writes card text into a
// control file and lets read_cards_c30_c35 parse it. Results are then checked in the global
// arrays, or in the message of a run that must exit. Table sizes and run counts are set
// separately, so a test can ask for more rows than were allocated. The sizes have to be set before
// any array is preset or any card read.
class DischargeCards : public ProjectFolder {};

TEST_F(DischargeCards, JetConcentrationsGoToLayersOrToTheSource) {
  Dims d;
  d.ntox = 1, d.nsed = 1, d.nsnd = 1, d.nqjpij = 2, d.nstruct = 0, d.nwrcell = 0;
  size_with_classes(d);
  NQJPIJ = 2, NSTRUCT = 0, NWRCELL = 0;
  // The type picks the target: source 1 has type 1 and fills JETCONCK in each layer, while source
  // 2 has type 2 and fills JETCONC.
  JP_I(1) = 1;
  JP_I(2) = 2;
  // Stale values that the cards must clear.
  JETCONC(1, 1) = 9.0f;
  JETCONCK(2, 2, 1) = 9.0f;
  InputFile in;
  open_control(in, card_text("30", " 30. 15. 1. 2. 0.5\n 31. 16. 0. 0. 0.6") +
                       card_text("31", " 10. 5.\n 11. 6."));
  read_cards_c30_c35(in);
  // Values 1 to 5 of a row come from C30 and values 6 and 7 from the same source's row on C31.
  const f32 row1[] = {30.0f, 15.0f, 1.0f, 2.0f, 0.5f, 10.0f, 5.0f};
  const f32 row2[] = {31.0f, 16.0f, 0.0f, 0.0f, 0.6f, 11.0f, 6.0f};
  for (i32 m = 1; m <= 7; ++m) {
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_FLOAT_EQ(JETCONCK(k, 1, m), row1[m - 1]) << m;
      EXPECT_FLOAT_EQ(JETCONCK(k, 2, m), 0.0f) << m;
    }
    EXPECT_FLOAT_EQ(JETCONC(1, m), 0.0f) << m;
    EXPECT_FLOAT_EQ(JETCONC(2, m), row2[m - 1]) << m;
  }
}

TEST_F(DischargeCards, StructuresAndPairsWithoutClasses) {
  Dims d;
  d.ntox = 0, d.nsed = 0, d.nsnd = 0, d.nqjpij = 0, d.nstruct = 1, d.nwrcell = 2;
  size_with_classes(d);
  NQJPIJ = 0, NSTRUCT = 1, NWRCELL = 2;
  // Nonzero presets, so the zeros checked below can only come from the reader.
  for (i32 k = 1; k <= KC; ++k) QCTLCARD(k, 1) = QCTLLK(k, 1) = 3.0f;
  InputFile in;
  open_control(in, card_text("32", " 3 5 0 0 -1 2 3 8 9 10. 11.") +
                       card_text("33",
                                 " 2 4 1 5 5 3 0.5 1 2 3 4. 5. 6.\n"
                                 " 3 4 2 4 5 1 0.7 0 0 0 0. 0. 0.") +
                       card_text("34", " 0.5 1.0 0. 0.\n 0.1 0.2 0. 0.") +
                       card_text("35", " first\n second") + " 77\n");
  read_cards_c30_c35(in);
  // A structure without a downstream cell (values 3 and 4 zero) is accepted.
  EXPECT_EQ(STRUCT_IU(1), 3);
  // The STRV numbers run one behind the card: STRV1 is value 2 (5) and STRV4 is value 5 (-1).
  // STRINT9 and STRREAL11 match their positions.
  EXPECT_EQ(STRV1(1), 5);
  EXPECT_EQ(STRV3(1), 0);
  EXPECT_EQ(STRV4(1), -1);
  EXPECT_EQ(STRV5(1), 2);
  EXPECT_EQ(STRV6(1), 3);
  EXPECT_EQ(STRINT9(1), 9);
  EXPECT_FLOAT_EQ(STRREAL11(1), 11.0f);
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_EQ(QCTLCARD(k, 1), 0.0f);
    EXPECT_EQ(QCTLLK(k, 1), 0.0f);
  }
  EXPECT_EQ(WR_IU(1), 2);
  EXPECT_EQ(WRJDN(1), 3);
  EXPECT_FLOAT_EQ(WRCARD(1), 0.5f);
  EXPECT_EQ(WRSERID(1), 1);
  // WRINT9 is value 10 of the C33 row and WRREAL12 is value 13, one past their numbers.
  EXPECT_EQ(WRINT9(1), 3);
  EXPECT_FLOAT_EQ(WRREAL12(1), 6.0f);
  EXPECT_FLOAT_EQ(WRCARD(2), 0.7f);
  // The first index is the pair and the second the position on its C34 row.
  EXPECT_FLOAT_EQ(WRCONCADD(1, 2), 1.0f);
  EXPECT_FLOAT_EQ(WRCONCADD(2, 1), 0.1f);
  // C35 took one line per pair and stored nothing.
  i32 next = 0;
  // The 77 follows the two C35 lines, so reading it next shows that exactly two were consumed.
  EXPECT_EQ((in.read() >> next).status(), ReadStatus::OK);
  EXPECT_EQ(next, 77);
}

TEST_F(DischargeCards, CountsBeyondTheirTablesStop) {
  struct Case {
    const char* card;
    i32 nstruct, nwrcell;
    const char* message;
  };
  const Case cases[] = {
      {"32", 2, 0, "NSTRUCT = 2 EXCEEDS THE ALLOCATED EXTENT 1\n ON CARD C32"},
      {"33", 0, 3, "NWRCELL = 3 EXCEEDS THE ALLOCATED EXTENT 1\n ON CARD C33"},
  };
  for (const Case& c : cases) {
    Dims d;
    d.nqjpij = 0, d.nstruct = 1, d.nwrcell = 1;
    size_with_classes(d);
    NQJPIJ = 0, NSTRUCT = c.nstruct, NWRCELL = c.nwrcell;
    InputFile in;
    // The row is too short for either card, so the count has to be checked before the row is
    // parsed.
    open_control(in, card_text(c.card, " 1"));
    EXPECT_EXIT(dying([&] { read_cards_c30_c35(in); }), ::testing::ExitedWithCode(1),
                literally(c.message));
  }
}

TEST_F(DischargeCards, JetFaceWithoutAWidthFactorStops) {
  struct Case {
    const char* row;
    const char* message;
  };
  // Value 9 pairs with width 11, and value 10 with width 12. Each row breaks one pair only: in the
  // first, face 2 has width 0, while face 0 with width 5 is acceptable.
  const Case cases[] = {
      {" 2 4 1 5 5 3 0.5 1 2 0 0. 5. 6.",
       "ROW 1: A JET FACE CODE ABOVE 0 (VALUES 9 AND 10: 2 0) NEEDS A WIDTH FACTOR NOT 0 "
       "(VALUES 11 AND 12: 0.0 5.0)\n ON CARD C33"},
      {" 2 4 1 5 5 3 0.5 1 0 4 4. 0. 6.",
       "ROW 1: A JET FACE CODE ABOVE 0 (VALUES 9 AND 10: 0 4) NEEDS A WIDTH FACTOR NOT 0 "
       "(VALUES 11 AND 12: 4.0 0.0)"},
  };
  for (const Case& c : cases) {
    Dims d;
    d.ntox = 0, d.nsed = 0, d.nsnd = 0, d.nqjpij = 0, d.nstruct = 0, d.nwrcell = 1;
    size_with_classes(d);
    NQJPIJ = 0, NSTRUCT = 0, NWRCELL = 1;
    InputFile in;
    open_control(in, card_text("33", c.row));
    EXPECT_EXIT(dying([&] { read_cards_c30_c35(in); }), ::testing::ExitedWithCode(1),
                literally(c.message));
  }
}

}  // namespace
}  // namespace kova::testing
