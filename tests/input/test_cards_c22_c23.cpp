// Cards C22 and C23: the class positions among the constituents, the series counts
// spread to the classes, the budget switch, and the stops on class and source counts
// beyond the sized state.
#include "input/card.hpp"
#include "input/cards_fixture.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::CardList;
using testing::count_in;
using testing::literally;

// Reads cards C22 and C23 together and checks how the class and series counts on them turn into
// constituent positions, series per position and the stored budget switch. Each test sizes the
// shared state first, since the reader stops on a count beyond its extent. The default C23 fits
// the default sizes, so a test of C22 need not supply one.
class CountCards : public testing::ProjectFolder {
 protected:
  void read(const std::string& c22, const std::string& c23 = "2 2 1 1 1 1 1 0") {
    InputFile in;
    open_control(in, CardList().set("22", c22).set("23", c23).text());
    read_cards_c22_c23(in);
  }
};

TEST_F(CountCards, ClassPositionsAndSeriesCountsTable) {
  struct Case {
    const char* what;
    testing::Dims dims;
    std::string c22;
    std::vector<i32> toxic, cohesive, sand, series;  // series: CSERCOUNT(1..)
  };
  // Values 1 to 3 of C22 count the toxic, cohesive and sand classes, which take positions from 5
  // on in that order. Values 4 to 7 are the series counts of positions 1 to 4; values 8 to 10 are
  // one count per group, copied to each of its classes. In the first case value 8 (5) has no toxic
  // class to go to, value 9 (6) fills positions 5 and 6, and value 10 (7) fills position 7.
  const Case cases[] = {
      {"no toxics, two cohesive, one sand",
       testing::Dims{.ntox = 0, .nsed = 2, .nsnd = 1, .nconser = 7},
       "0 2 1 1 2 3 4 5 6 7 0",
       {},
       {5, 6},
       {7},
       {1, 2, 3, 4, 6, 6, 7}},
      {"three toxics without series",
       testing::Dims{.ntox = 3, .nsed = 0, .nsnd = 0},
       "3 0 0 0 0 0 0 0 0 0 0",
       {5, 6, 7},
       {},
       {},
       {0, 0, 0, 0, 0, 0, 0}},
      {"every group",
       testing::Dims{.nconser = 3},
       "2 2 2 1 0 1 0 3 1 2 1",
       {5, 6},
       {7, 8},
       {9, 10},
       {1, 0, 1, 0, 3, 3, 1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::size_state(c.dims);
    read(c.c22);
    for (std::size_t n = 0; n < c.toxic.size(); ++n) EXPECT_EQ(TOXCONIDX(n + 1), c.toxic[n]);
    for (std::size_t n = 0; n < c.cohesive.size(); ++n) EXPECT_EQ(SEDCONIDX(n + 1), c.cohesive[n]);
    for (std::size_t n = 0; n < c.sand.size(); ++n) EXPECT_EQ(SNDCONIDX(n + 1), c.sand[n]);
    for (std::size_t nc = 0; nc < c.series.size(); ++nc)
      EXPECT_EQ(CSERCOUNT(nc + 1), c.series[nc]) << nc + 1;
  }
}

TEST_F(CountCards, BudgetSwitchNeedsTransportedSediment) {
  struct Case {
    i32 cohesive, sand, stored;
  };
  // The card asks for the budget with a 1 as its last value in all three cases; it is stored as 0
  // when neither sediment group is transported.
  const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}};
  testing::size_state({});
  for (const Case& c : cases) {
    // A fresh echo for each case, as the same C22 row is looked for every time and an earlier one
    // would satisfy the search.
    kova_out().create();
    ISTRAN(6) = c.cohesive;
    ISTRAN(7) = c.sand;
    read("2 2 2 0 0 0 0 0 0 0 1");
    EXPECT_EQ(BUDGETSWITCH, c.stored);
    EXPECT_NE(echo_text().find(" 2 2 2 0 0 0 0 0 0 0 1\n"), std::string::npos);
  }
  EXPECT_EQ(NQSIJ, 2);
  EXPECT_EQ(NWRSER, 1);
}

TEST_F(CountCards, StopsNameTheCard) {
  struct Stop {
    const char* what;
    std::string c22, c23, message;
  };
  const std::string c23 = "2 2 1 1 1 1 1 0";
  const Stop cases[] = {
      {"more toxics than sized", "3 2 2 0 0 0 0 0 0 0 0", c23,
       "NTOX = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C22"},
      {"more sand classes than sized", "2 2 5 0 0 0 0 0 0 0 0", c23,
       "NSND = 5 EXCEEDS THE ALLOCATED EXTENT 2"},
      {"a negative class count", "2 -1 2 0 0 0 0 0 0 0 0", c23, "NSED = -1 IS NEGATIVE"},
      {"more series than sized", "2 2 2 0 0 0 0 0 4 0 0", c23,
       "NSEDSER = 4 EXCEEDS THE ALLOCATED EXTENT 1\n ON CARD C22"},
      {"more sources than sized", "2 2 2 0 0 0 0 0 0 0 0", "3 2 1 1 1 1 1 0",
       "NQSIJ = 3 EXCEEDS THE ALLOCATED EXTENT 2\n ON CARD C23"},
      {"more withdrawal pairs than sized", "2 2 2 0 0 0 0 0 0 0 0", "2 2 1 1 1 2 1 0",
       "NWRCELL = 2 EXCEEDS THE ALLOCATED EXTENT 1"},
      {"a letter in C23", "2 2 2 0 0 0 0 0 0 0 0", "2 2 1 X 1 1 1 0",
       "READ ERROR FROM FILE KOVA.INP ON CARD C23: "},
  };
  testing::size_state({});
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.what);
    kovalog().create();
    EXPECT_EXIT(dying([&] { read(c.c22, c.c23); }), ::testing::ExitedWithCode(1),
                literally(c.message));
    EXPECT_EQ(count_in(log_text(), c.message), 1);
  }
}

TEST_F(CountCards, MoreThanTwentySedimentClassesStop) {
  // Sized to hold 12 and 9 classes, so neither count exceeds its own extent and the stop comes
  // from their sum, 21.
  testing::size_state({.nsed = 12, .nsnd = 9});
  EXPECT_EXIT(dying([&] { read("2 12 9 0 0 0 0 0 0 0 0"); }), ::testing::ExitedWithCode(1),
              literally("NSED + NSND = 21 EXCEEDS 20, THE NUMBER OF SEDIMENT CLASSES THE MODEL "
                        "HOLDS\n ON CARD C22"));
}

}  // namespace
}  // namespace kova
