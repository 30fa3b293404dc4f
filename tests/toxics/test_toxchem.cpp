// The toxic decay: half at dt k = 1, the implicit factor over many steps, every layer of
// water and bed, and a rate that would make the factor infinite or negative.
#include <cmath>

#include "toxics/tox_fixture.hpp"

namespace kova::testing {
namespace {

class ToxchemTest : public ToxTest {};

TEST_F(ToxchemTest, ImplicitFirstOrderLossInWaterAndBed) {
  ToxSetup s;
  s.kc = 3;
  s.kb = 3;
  s.dt = 50.0f;
  make_tox_column(s);
  KBT(2) = 1;  // the layers above the top layer decay too
  TOXCARDA(1) = 1.0f / 50.0f;
  TOXCARDB(1) = 1e-3f;
  for (i32 k = 1; k <= 3; ++k) {
    TOX(2, k, 1) = 8.0f;
    TOXB(2, k, 1) = 8.0f;
  }
  TOXCHEM();
  for (i32 k = 1; k <= 3; ++k) {
    EXPECT_EQ(TOX(2, k, 1), 4.0f);
    EXPECT_FLOAT_EQ(TOXB(2, k, 1), 8.0f / 1.05f);
  }
  for (int i = 1; i < 20; ++i) TOXCHEM();
  EXPECT_NEAR(TOXB(2, 3, 1), 8.0 * std::pow(1.05, -20.0), 1e-5);
  // A zero rate leaves the toxic as it is.
  TOXCARDA(1) = 0.0f;
  const f32 w = TOX(2, 1, 1);
  TOXCHEM();
  EXPECT_EQ(TOX(2, 1, 1), w);
}

TEST_F(ToxchemTest, RateThatMakesTheFactorInfiniteStops) {
  ToxSetup s;
  s.dt = 50.0f;
  make_tox_column(s);
  TOXCARDB(1) = -0.02f;  // 1 + 50 x (-0.02) = 0
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(TOXCHEM()), ::testing::ExitedWithCode(1),
              "TOXIC 1: THE BED LOSS RATE -0.020000 1/S GIVES 1 \\+ DT K = 0.000000 <= 0");
  EXPECT_NE(log_text().find("ON CARD C43 OF KOVA.INP"), std::string::npos);
}

}  // namespace
}  // namespace kova::testing
