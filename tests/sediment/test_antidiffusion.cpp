// The settling anti-diffusion: velocities from the gradient, and a column advance that keeps
// the column's mass and leaves a uniform column alone.
#include "sediment/sedstep_fixture.hpp"

namespace kova::testing {
namespace {

class SettleAntiDiffTest : public SedStepTest {};

TEST_F(SettleAntiDiffTest, UniformColumnIsUnchangedWithZeroVelocities) {
  SedStepSetup s;
  s.kc = 3;
  make_sed_column(s);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 0; k <= KS; ++k) SEDKCLS(l, k, 1) = 1e-3f;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) SED(l, k, 1) = 50.0f;
  SETTLE_ANTIDIFF(SED, SEDREM, SEDFLUXK, 1, 1, 2, LA);
  for (i32 l = 2; l <= LA; ++l) {
    for (i32 k = 1; k <= KS; ++k) EXPECT_EQ(SEDKCLS(l, k, 1), 0.0f);
    EXPECT_EQ(SEDKCLS(l, 0, 1), 1e-3f);  // the bed interface is not touched
    for (i32 k = 1; k <= KC; ++k) EXPECT_FLOAT_EQ(SED(l, k, 1), 50.0f);
  }
}

// Unequal layers, two and three of them, gradients of both signs: the column mass stays, and a
// concentration that grows upwards gets an upward (negative) velocity.
TEST_F(SettleAntiDiffTest, UnequalLayersKeepTheColumnMass) {
  struct Case {
    std::vector<float> dz;
    std::vector<float> c;
  };
  const Case cases[] = {{{0.3f, 0.7f}, {80.0f, 20.0f}},
                        {{0.5f, 0.2f, 0.3f}, {10.0f, 40.0f, 90.0f}},
                        {{0.2f, 0.5f, 0.3f}, {120.0f, 30.0f, 60.0f}}};
  for (const Case& cs : cases) {
    SedStepSetup s;
    s.kc = static_cast<int>(cs.dz.size());
    s.dz = cs.dz;
    s.nj = 1;
    make_sed_column(s);
    const i32 l = 2;
    for (i32 k = 0; k <= KS; ++k) SEDKCLS(l, k, 1) = 2e-3f;
    for (i32 k = 1; k <= KC; ++k) SED(l, k, 1) = cs.c[k - 1];
    const double before = column_sed(l, 1);
    SETTLE_ANTIDIFF(SED, SEDREM, SEDFLUXK, 1, 1, l, l);
    EXPECT_NEAR(column_sed(l, 1), before, 1e-5 * before);
    for (i32 k = 1; k <= KS; ++k) {
      if (cs.c[k] > cs.c[k - 1]) {
        EXPECT_LT(SEDKCLS(l, k, 1), 0.0f) << "interface " << k;
      } else {
        EXPECT_GT(SEDKCLS(l, k, 1), 0.0f) << "interface " << k;
      }
    }
  }
}

// The same kernel serves the sand concentrations, with the sand index and the class column.
TEST_F(SettleAntiDiffTest, SandFieldIsAdvancedWithItsOwnClassColumn) {
  SedStepSetup s;
  s.kc = 2;
  s.nsed = 1;
  s.nsnd = 1;
  s.nj = 1;
  make_sed_column(s);
  const i32 l = 2;
  SEDKCLS(l, 1, 2) = 1e-2f;
  SND(l, 1, 1) = 10.0f;
  SND(l, 2, 1) = 30.0f;
  SED(l, 1, 1) = 5.0f;
  SED(l, 2, 1) = 5.0f;
  const double before = 0.5 * 2.0 * (10.0 + 30.0);
  SETTLE_ANTIDIFF(SND, SNDREM, SNDFLUXZ, 1, 2, l, l);
  EXPECT_LT(SEDKCLS(l, 1, 2), 0.0f);
  EXPECT_EQ(SEDKCLS(l, 1, 1), 0.0f);
  EXPECT_NEAR(0.5 * 2.0 * (SND(l, 1, 1) + SND(l, 2, 1)), before, 1e-5 * before);
  EXPECT_GT(SND(l, 2, 1), 30.0f);  // moved upwards, against the spreading
  EXPECT_EQ(SED(l, 1, 1), 5.0f);
}

}  // namespace
}  // namespace kova::testing
