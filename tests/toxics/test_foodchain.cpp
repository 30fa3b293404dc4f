// The food-chain means: the bed window's shares and weights, the cells that count, the
// period that closes on the accumulated time, the lines of FOODCHAIN.OUT, and the end-of-run
// call that has nothing to average.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "toxics/tox_fixture.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

class FoodchainTest : public ToxTest {};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string s; std::getline(in, s);) v.push_back(s);
  return v;
}

// Three cells in a row of one zone, the middle one dry, the last one in no zone; a bed of
// three layers; one toxic, a fifth of it freely dissolved in the water.
void zone_row(float step, float period) {
  ToxSetup s;
  s.nj = 3;
  s.kb = 3;
  s.dt = step;
  make_tox_column(s);
  IFOODCHAIN = 1;
  FOODCHAINPAR = 0.10f;
  FOODC71B4 = period;
  FOODZONE(2) = FOODZONE(3) = 1;
  CELLWET(3) = false;
  for (i32 l = 2; l <= LA; ++l) {
    TOX(l, 1, 1) = l == 2 ? 2.0f : 100.0f;
    TOXWAUX1(l, 1, 1) = 0.5f;
    HBED(l, 3) = 0.04f;
    HBED(l, 2) = 0.05f;
    HBED(l, 1) = 0.20f;
    for (i32 k = 1; k <= 3; ++k) SEDB(l, k, 1) = 100.0f;
  }
}

TEST_F(FoodchainTest, BedWindowSharesAndWeights) {
  zone_row(900.0f, 1e9f);
  FOODCHAIN(0);
  EXPECT_EQ(FCKBOT(2), 1);
  const f32 share[4] = {0.0f, 0.1f, 0.5f, 0.4f};
  const f32 weight[4] = {0.0f, 0.02f, 0.025f, 0.016f};
  for (i32 k = 1; k <= 3; ++k) {
    EXPECT_NEAR(FCFRAC(2, k), share[k], 1e-6f) << k;
    EXPECT_NEAR(FCVOLB(2, k) / CELLAREA(2), weight[k], 1e-7f) << k;
  }
  EXPECT_EQ(FCKBOT(3), 0);  // dry: not counted
  EXPECT_FALSE(FCMASK(4));  // no zone
  // A window layer without pore water or solids adds neither weight nor value.
  PORBED(2, 3) = 0.0f;
  SEDB(2, 2, 1) = 0.0f;
  TOXBAUX1(2, 1, 1) = 1.0f;
  TOXB(2, 1, 1) = 5.0f;
  FOODCHAIN(0);
  EXPECT_NEAR(FCZVOLB(1) / CELLAREA(2), 0.02f, 1e-7f);
  EXPECT_NEAR(TXBF(1, 1), 1.0f * 5.0f / (0.2f * 0.5f), 1e-3f);
  // A bed not thicker than the window gives no bed weight.
  HBED(2, 1) = 0.005f;
  FOODCHAIN(0);
  EXPECT_EQ(FCZVOLB(1), 0.0f);
}

TEST_F(FoodchainTest, PeriodsCloseOnTheAccumulatedTime) {
  struct Case {
    float step;
    int calls_per_record;
    const char* period;
  };
  for (const Case c : {Case{900.0f, 4, "   0.360E+04"}, Case{1000.0f, 4, "   0.400E+04"}}) {
    fs::remove("#output/FOODCHAIN.OUT");
    zone_row(c.step, 3600.0f);
    IDEBUG = true;
    for (int i = 1; i <= 2 * c.calls_per_record; ++i) {
      FOODCHAIN(0);
      const bool closed = i % c.calls_per_record == 0;
      EXPECT_EQ(FCTSUM, closed ? 0.0f : static_cast<f32>(i % c.calls_per_record) * c.step) << i;
    }
    const std::vector<std::string> lines = lines_of(read("#output/FOODCHAIN.OUT"));
    ASSERT_EQ(lines.size(), 4u) << c.step;  // two periods: a header and one data line each
    EXPECT_EQ(lines[0].size(), 38u);
    EXPECT_EQ(lines[0].substr(12, 14), "      1      1");
    EXPECT_EQ(lines[0].substr(26), c.period);
    EXPECT_EQ(lines[1].size(), 156u);
    // One counted cell: the dissolved toxic is 0.5 x 2 there, whatever the others hold.
    EXPECT_EQ(lines[1].substr(0, 26), "      1     1      1.00000");
  }
}

TEST_F(FoodchainTest, EndOfRunWritesOnlyAnOpenPeriodAndOnlyWithDebug) {
  zone_row(900.0f, 1800.0f);
  IDEBUG = true;
  FOODCHAIN(1);  // nothing gathered yet
  EXPECT_FALSE(fs::exists("#output/FOODCHAIN.OUT"));
  FOODCHAIN(0);
  FOODCHAIN(0);  // closes the period
  const std::string closed = read("#output/FOODCHAIN.OUT");
  FOODCHAIN(1);
  EXPECT_EQ(read("#output/FOODCHAIN.OUT"), closed);
  FOODCHAIN(0);
  FOODCHAIN(1);  // the open half period
  const std::vector<std::string> lines = lines_of(read("#output/FOODCHAIN.OUT"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].substr(26), "   0.900E+03");
  // Debug off: the periods still close, nothing is written.
  fs::remove("#output/FOODCHAIN.OUT");
  IDEBUG = false;
  FOODCHAIN(0);
  FOODCHAIN(0);
  EXPECT_EQ(FCTSUM, 0.0f);
  EXPECT_FALSE(fs::exists("#output/FOODCHAIN.OUT"));
}

// The toxics record closes the open period at the end of a two-level run only.
TEST_F(FoodchainTest, TwoLevelRunEndClosesTheOpenPeriod) {
  zone_row(900.0f, 3600.0f);
  IDEBUG = true;
  FOODCHAIN(0);
  ASSERT_TRUE(toxics_on());
  toxics_end(StepCall{TimeLoop::ThreeLevel});
  EXPECT_FALSE(fs::exists("#output/FOODCHAIN.OUT"));
  toxics_end(StepCall{TimeLoop::TwoLevel});
  EXPECT_EQ(lines_of(read("#output/FOODCHAIN.OUT")).size(), 2u);
}

}  // namespace
}  // namespace kova::testing
