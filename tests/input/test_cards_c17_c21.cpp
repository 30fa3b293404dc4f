// Cards C17 to C21: the open-boundary coefficients against known answers (mode 0 gives
// an amplitude GRAV x A, mode 1 interpolates between the two ends, mode 2 equals mode 1),
// the layouts of the forcing modes, and the stops on series numbers and grid positions
// outside their tables.
#include <cmath>

#include "input/card.hpp"
#include "input/cards_fixture.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::CardList;
using testing::count_in;
using testing::literally;

constexpr f32 kG = 9.81f;

class BoundaryCards : public testing::ProjectFolder {
 protected:
  void SetUp() override {
    ProjectFolder::SetUp();
    testing::size_state({.nobchser = 2, .nelevser = 2});
    // The control-file reader creates its third-point table on entry.
    OBCHTMID.allocate(NOBCFORCDIM, NTIDECONDIM);
    GRAV = kG;
    PI = 3.1415927f;
    TWOPI = PI + PI;
    TIDEPERIOD(1) = 44712.0f;
    TIDEPERIOD(2) = 43200.0f;
  }
  void TearDown() override {
    OBCHTMID.release();
    ProjectFolder::TearDown();
  }
  void read(const CardList& cards, i32 mode, i32 nobchser = 2) {
    NOBCFORC = mode;
    NOBCHSER = nobchser;
    InputFile in;
    open_control(in, cards.text());
    read_cards_c17_c21(in);
  }
};

// Two series; series 2 repeats series 1 with every phase moved by a whole period.
CardList mode0_cards() {
  CardList c;
  c.set("17",
        "1 M2 0.5 3000.\n1 S2 0.2 0.\n"
        "2 M2 0.5 47712.\n2 S2 0.2 43200.\n")
      .set("18", "2 1 0 1 1\n3 1 0 0 1")
      .set("19", "1 2 0 2 1\n1 3 1 1 0")
      .set("20", "6 2 0 1 1\n6 3 0 1 1")
      .set("21", "2 6 0 1 1\n3 6 0 1 1");
  return c;
}

TEST_F(BoundaryCards, SingleSeriesModeGivesGravityTimesAmplitude) {
  read(mode0_cards(), 0);
  const f32 ga = kG * 0.5f;
  EXPECT_NEAR(std::hypot(OBHARMBW(1, 1), OBHARMAW(1, 1)), ga, 1e-5f * ga);
  const f32 th = 2.0f * 3.1415927f * 3000.0f / 44712.0f;
  EXPECT_NEAR(OBHARMBW(1, 1), ga * std::cos(th), 1e-6f);
  EXPECT_NEAR(OBHARMAW(1, 1), ga * std::sin(th), 1e-6f);
  EXPECT_EQ(OBHARMBW(1, 2), kG * 0.2f);
  EXPECT_EQ(OBHARMAW(1, 2), 0.0f);
  // A row with no harmonic series is a boundary cell with zero coefficients.
  EXPECT_EQ(IELBS(2), 3);
  EXPECT_EQ(OBCIDA1(2), 1);
  EXPECT_EQ(OBHARMBW(2, 1), 0.0f);
  EXPECT_EQ(OBHARMAW(2, 2), 0.0f);
  // A phase a whole period on gives the coefficients of the phase itself.
  for (int m = 1; m <= 2; ++m) {
    EXPECT_NEAR(OBHARMBS(1, m), OBHARMBN(1, m), 1e-5f * ga);
    EXPECT_NEAR(OBHARMAS(1, m), OBHARMAN(1, m), 1e-5f * ga);
  }
  EXPECT_EQ(LELBW(2), 1);
  EXPECT_EQ(OBCJ4(2), 6);
  EXPECT_EQ(OBHARMBE(2, 2), kG * 0.2f);
  EXPECT_EQ(count_in(echo_text(), "INPUT ECHO NCARD = 17 \n"), 4);
}

// End A: amplitude 1 at phase 0; end B: amplitude 2 a quarter period on, for both
// series and constituents.
std::string two_ends() {
  std::string s;
  for (int ns = 1; ns <= 2; ++ns)
    for (const char* m : {"M2 1.0 0.\n", "M2 2.0 11178.\n", "S2 1.0 0.\n", "S2 2.0 10800.\n"})
      s += std::to_string(ns) + " " + m;
  return s;
}

CardList mode1_cards() {
  CardList c;
  const std::string rows = "2 1 0 1 1 2 0.\n3 1 0 2 1 2 1.\n";
  c.set("17", two_ends())
      .set("18", rows)
      .set("19", "1 2 0 1 1 2 0.5\n1 3 0 0 1 2 0.5\n")
      .set("20", rows)
      .set("21", rows);
  return c;
}

TEST_F(BoundaryCards, TwoEndModeInterpolatesBetweenTheEnds) {
  read(mode1_cards(), 1);
  for (int m = 1; m <= 2; ++m) {
    SCOPED_TRACE(m);
    // T = 0: end A (amplitude 1, phase 0); T = 1: end B (amplitude 2, a quarter period).
    EXPECT_EQ(OBHARMBW(1, m), kG);
    EXPECT_EQ(OBHARMAW(1, m), 0.0f);
    EXPECT_NEAR(OBHARMBW(2, m), 0.0f, 1e-5f);
    EXPECT_NEAR(OBHARMAW(2, m), 2.0f * kG, 1e-5f);
    // T = 0.5: the mean of the two ends.
    EXPECT_NEAR(OBHARMBS(1, m), 0.5f * kG, 1e-5f);
    EXPECT_NEAR(OBHARMAS(1, m), kG, 1e-5f);
    // NS = 0: no series, zero coefficients.
    EXPECT_EQ(OBHARMBS(2, m), 0.0f);
    EXPECT_EQ(OBHARMAS(2, m), 0.0f);
  }
  EXPECT_EQ(OBCIDB3(2), 2);
  EXPECT_EQ(OBCPAR2(1), 0.5f);
  EXPECT_NEAR(OBCHCOSD(1, 1), -1.0f, 1e-6f);
  EXPECT_NEAR(OBCHSIND(1, 1), 2.0f, 1e-6f);
  // End A echoes its two coefficients, end B its differences from end A.
  const std::string echo = echo_text();
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 17 \n"), 8);
  EXPECT_NE(echo.find(" 1 M2         1.0 0.0 1.0 0.0\n"), std::string::npos) << echo;
}

TEST_F(BoundaryCards, QuadraticModeWithoutAThirdPointEqualsTwoEndMode) {
  read(mode1_cards(), 1);
  std::vector<f32> linear;
  for (auto* t :
       {&OBHARMBW, &OBHARMAW, &OBHARMBS, &OBHARMAS, &OBHARMBN, &OBHARMAN, &OBHARMBE, &OBHARMAE})
    linear.insert(linear.end(), t->begin(), t->end());
  for (auto* t :
       {&OBHARMBW, &OBHARMAW, &OBHARMBS, &OBHARMAS, &OBHARMBN, &OBHARMAN, &OBHARMBE, &OBHARMAE})
    t->fill(0.0f);
  read(mode1_cards(), 2);
  std::vector<f32> quadratic;
  for (auto* t :
       {&OBHARMBW, &OBHARMAW, &OBHARMBS, &OBHARMAS, &OBHARMBN, &OBHARMAN, &OBHARMBE, &OBHARMAE})
    quadratic.insert(quadratic.end(), t->begin(), t->end());
  EXPECT_EQ(linear, quadratic);
}

TEST_F(BoundaryCards, OtherModesReadOnlyTheNorthSide) {
  read(mode1_cards(), 3);
  EXPECT_EQ(IELBS(1), 0);
  EXPECT_EQ(OBHARMBW(1, 1), 0.0f);
  EXPECT_EQ(IELBN(2), 3);
  EXPECT_NEAR(OBHARMAE(2, 1), 2.0f * kG, 1e-5f);
  kova_out().create();
  read(mode1_cards(), -1);
  const std::string echo = echo_text();
  EXPECT_EQ(count_in(echo, "SEEKING GROUP: C17\n"), 1);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD"), 0);
}

TEST_F(BoundaryCards, NoHarmonicSeriesSkipsC17AndEmptySidesAreNotSought) {
  NOBCW = 0;
  read(mode0_cards()
           .set("18", "2 1 0 0 1\n3 1 0 0 1")
           .set("19", "")
           .set("20", "6 2 0 0 1\n6 3 0 0 1")
           .set("21", "2 6 0 0 1\n3 6 0 0 1"),
       0, 0);
  const std::string echo = echo_text();
  EXPECT_EQ(count_in(echo, "SEEKING GROUP: C17\n"), 0);
  EXPECT_EQ(count_in(echo, "SEEKING GROUP: C19\n"), 0);
  EXPECT_EQ(count_in(echo, "INPUT ECHO NCARD = 18 \n"), 2);
}

TEST_F(BoundaryCards, StopsNameTheCardAndRow) {
  struct Stop {
    const char* what;
    i32 mode;
    std::string id, rows, message;
  };
  const Stop cases[] = {
      {"a series number beyond NOBCHSER in the two-end mode", 1, "18", "2 1 0 3 1 2 0.",
       "HARMONIC SERIES NUMBER 3 LIES OUTSIDE 0..2 (NOBCHSER, CARD C16 VALUE 5) IN ROW 1\n"
       " ON CARD C18"},
      {"a negative series number", 0, "20", "6 2 0 1 1\n6 3 0 -1 1",
       "HARMONIC SERIES NUMBER -1 LIES OUTSIDE 0..2 (NOBCHSER, CARD C16 VALUE 5) IN ROW 2\n"
       " ON CARD C20"},
      {"a cell outside the grid", 0, "21", "2 6 0 1 1\n3 7 0 1 1",
       "GRID POSITION (3,7) LIES OUTSIDE THE GRID 1..6 x 1..6 IN ROW 2\n ON CARD C21"},
      {"an elevation series beyond its table", 1, "19", "1 2 0 1 1 5 0.5\n1 3 0 1 1 1 0.",
       "ELEVATION SERIES NUMBER 5 LIES OUTSIDE 0..2 IN ROW 1\n ON CARD C19"},
      {"a bad amplitude", 1, "17", "1 M2 X 0.\n", "READ ERROR FROM FILE KOVA.INP ON CARD C17: "},
  };
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.what);
    kovalog().create();
    const CardList cards = (c.mode == 0 ? mode0_cards() : mode1_cards()).set(c.id, c.rows);
    EXPECT_EXIT(dying([&] { read(cards, c.mode); }), ::testing::ExitedWithCode(1),
                literally(c.message));
    EXPECT_EQ(count_in(log_text(), c.message), 1);
  }
}

}  // namespace
}  // namespace kova
