// Toxic cards: the flags derived from C44, the row order of C45 and C45B, the override
// of a toxic partitioned to organic carbon, one echo header for C45C and C45D, the
// multi-class bed model that leaves the rows unread, and a failing C45C row not echoed.
#include <gtest/gtest.h>

#include "input/card.hpp"
#include "input/cards_b_state.hpp"

namespace kova::testing {
namespace {

// The text of s after the first `from` up to the next `to`.
std::string between(const std::string& s, const std::string& from, const std::string& to) {
  const std::size_t a = s.find(from);
  if (a == std::string::npos) return "(no " + from + ")";
  const std::size_t b = s.find(to, a + from.size());
  return s.substr(a + from.size(),
                  b == std::string::npos ? std::string::npos : b - a - from.size());
}

class ToxicCards : public ProjectFolder {
 protected:
  void SetUp() override {
    ProjectFolder::SetUp();
    Dims d;
    d.ntox = 2, d.nsed = 1, d.nsnd = 2;
    size_with_classes(d);
  }
  // Rows of C45: toxic nt, class n, partition coefficients 1000 nt + n (water) and
  // 2000 nt + n (bed).
  static std::string c45_rows() {
    std::string s;
    for (int nt = 1; nt <= 2; ++nt)
      for (int n = 1; n <= 3; ++n)
        s += " " + std::to_string(nt) + " " + std::to_string(n) + " 1 " +
             std::to_string(1000 * nt + n) + ". 0.5 1 " + std::to_string(2000 * nt + n) + ". 0.7\n";
    return s;
  }
  static std::string cards(const std::string& c45c) {
    return card_text("43", " 1 1 0 1. 2. 1e-6 0. 1e-7 0.\n 2 0 1 0.5 0. 0. 0. 0. 0.") +
           card_text("44",
                     " 1 0 0. 0. 0. 0. 0.1 -0.5 -1. 0.2\n"
                     " 2 2 0. 0. 0. 0. 0.3  0.5  0. 0.4") +
           card_text("45", c45_rows()) + card_text("45A", " 0 2 0 2 2. 1. 5. 0.02") +
           card_text("45B",
                     " 1 1 0 1.E4 0. 0 1.E4 0.\n 1 2 0 2.E4 0. 0 2.E4 0.\n"
                     " 2 1 0 3.E4 0. 0 3.E4 0.\n 2 2 1 4.E4 0.1 1 5.E4 0.2") +
           card_text("45C", c45c) + card_text("45D", " 1 0.02 0.01 0.005\n 2 0.03 0.02 0.006");
  }
};

TEST_F(ToxicCards, FlagsRowOrderAndOrganicCarbonOverride) {
  InputFile in;
  open_control(in, cards(" 1 0.05 0.04 0.01\n 2 0.06 0.05 0.02"));
  read_cards_c43_c45d(in);

  EXPECT_EQ(TOXC43V1(1), 1);
  EXPECT_EQ(TOXC43V2(2), 1);
  EXPECT_FLOAT_EQ(TOXPAR3(2), 0.5f);
  EXPECT_FLOAT_EQ(TOXBIDEF(1), 2.0f);
  EXPECT_FLOAT_EQ(TOXCARDA(1), 1e-6f);
  EXPECT_FLOAT_EQ(TOXCARDB(1), 1e-7f);
  // A negative value 8 is kept as its magnitude with the flag; a negative value 9 stays
  // and marks particle mixing.
  EXPECT_FLOAT_EQ(TOXBPAR2(1), 0.5f);
  EXPECT_EQ(TOXC44I(1), 1);
  EXPECT_FLOAT_EQ(TOXCARDC(1), -1.0f);
  EXPECT_EQ(PMIXTOX(1), 1);
  EXPECT_EQ(TOXC44I(2), 0);
  EXPECT_EQ(PMIXTOX(2), 0);
  EXPECT_FLOAT_EQ(TOXBPAR1(2), 0.4f);

  // Toxic 1 (option 0) keeps its class rows, in the order toxic by toxic.
  for (i32 n = 1; n <= 3; ++n) {
    EXPECT_EQ(TOXSEDOPT(n, 1), 1);
    EXPECT_FLOAT_EQ(TOXKPWC(n, 1), 1000.0f + n);
    EXPECT_FLOAT_EQ(TOXPARTCOEF(n, 1), 0.5f);
    EXPECT_FLOAT_EQ(TOXKPBED(n, 1), 2000.0f + n);
    EXPECT_FLOAT_EQ(TOXPARTCOEFB(n, 1), 0.7f);
  }
  // Toxic 2 (option 2) takes its particulate-carbon coefficients for every class.
  for (i32 n = 1; n <= 3; ++n) {
    EXPECT_EQ(TOXSEDOPT(n, 2), 0);
    EXPECT_FLOAT_EQ(TOXKPWC(n, 2), 4.0e4f);
    EXPECT_EQ(TOXPARTCOEF(n, 2), 0.0f);
    EXPECT_EQ(TOXSEDOPTB(n, 2), 0);
    EXPECT_FLOAT_EQ(TOXKPBED(n, 2), 5.0e4f);
    EXPECT_EQ(TOXPARTCOEFB(n, 2), 0.0f);
  }
  EXPECT_EQ(POCWOPT, 2);
  EXPECT_FLOAT_EQ(TOXOPT8, 0.02f);
  EXPECT_EQ(TOXSEDPAR(2, 2), 1);
  EXPECT_FLOAT_EQ(TOXOCPARW(1, 2), 3.0e4f);
  EXPECT_FLOAT_EQ(TOXPARTPARB(2, 2), 0.2f);
  EXPECT_FLOAT_EQ(TOXPARTA(3, 2), 0.02f);
  EXPECT_FLOAT_EQ(TOXPARTB(1, 2), 0.03f);

  const std::string echo = echo_text();
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 45 "), 6);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 45B"), 4);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 45C"), 1);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 45D"), 1);
  // Both rows follow the one header.
  EXPECT_EQ(between(echo, "INPUT ECHO NCARD = 45C\n\n", "SEEKING GROUP: C45D"),
            " 1 0.05 0.04 0.01\n 2 0.06 0.05 0.02\n");
}

TEST_F(ToxicCards, MultiClassBedModelLeavesTheRowsUnread) {
  SEDZLJON = true;
  TOXC44OPT(1) = 2;
  TOXOCPARW(2, 1) = 7.0f;
  TOXOCPARB(2, 1) = 8.0f;
  TOXKPWC(1, 1) = 1.0f;
  InputFile in;
  // The cards are sought; their rows would not even read.
  open_control(in, card_text("43", " x") + card_text("44", " x") + card_text("45", " x") +
                       card_text("45A", " x") + card_text("45B", " x") + card_text("45C", " x") +
                       card_text("45D", " x"));
  read_cards_c43_c45d(in);
  const std::string echo = echo_text();
  EXPECT_NE(echo.find("SEEKING GROUP: C45D"), std::string::npos);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 43 "), 0);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 45C"), 1);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 45D"), 1);
  // The overrides still run on what the option holds.
  EXPECT_FLOAT_EQ(TOXKPWC(1, 1), 7.0f);
  EXPECT_FLOAT_EQ(TOXKPBED(3, 1), 8.0f);
}

TEST_F(ToxicCards, FailingCarbonFractionRowIsNotEchoed) {
  InputFile in;
  open_control(in, cards(" 1 0.05 0.04 0.01\n 2 0.06 x 0.02"));
  EXPECT_EXIT(dying([&] { read_cards_c43_c45d(in); }), ::testing::ExitedWithCode(1),
              literally("READ ERROR FROM FILE KOVA.INP ON CARD C45C: "));
  // The first row, then the error block: the failing row is not echoed.
  EXPECT_EQ(between(echo_text(), "INPUT ECHO NCARD = 45C\n\n", "READ ERROR"),
            " 1 0.05 0.04 0.01\n");
}

// Starting values and loss rates of a transported toxic cannot be negative; the same rows
// with toxics off are only stored.
TEST_F(ToxicCards, NegativeStartingValuesAndLossRatesStopWithToxicsOn) {
  const std::string good = " 1 1 0 1. 2. 1e-6 0. 1e-7 0.\n 2 0 1 0.5 0. 0. 0. 0. 0.";
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  const Case cases[] = {
      {" 1. 2. 1e-6", " -1. 2. 1e-6", "ROW 1: INITIAL CONCENTRATION (VALUE 4) = -1.0 IS NEGATIVE"},
      {" 1. 2. 1e-6", " 1. -2. 1e-6", "ROW 1: INITIAL BED VALUE (VALUE 5) = -2.0 IS NEGATIVE"},
      {"0. 0. 0. 0. 0.", "0. -1. 0. 0. 0.",
       "ROW 2: WATER-COLUMN LOSS RATE (VALUE 6) = -1.0 IS NEGATIVE"},
      {" 0. 1e-7 0.", " 0. -1. 0.", "ROW 1: BED LOSS RATE (VALUE 8) = -1.0 IS NEGATIVE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string c43 = good;
    c43.replace(c43.find(c.from), std::string(c.from).size(), c.to);
    std::string text = cards(" 1 0.05 0.04 0.01\n 2 0.06 0.05 0.02");
    text.replace(text.find(good), good.size(), c43);
    {
      ISTRAN(GRP_TOX) = 0;
      InputFile in;
      open_control(in, text);
      read_cards_c43_c45d(in);
    }
    ISTRAN(GRP_TOX) = 1;
    InputFile in;
    open_control(in, text);
    EXPECT_EXIT(dying([&] { read_cards_c43_c45d(in); }), ::testing::ExitedWithCode(1),
                literally(std::string(c.message) + "\n ON CARD C43"));
  }
}

}  // namespace
}  // namespace kova::testing
