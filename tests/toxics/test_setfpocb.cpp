// The organic-carbon fractions of the bed classes: the known answer, the cap, empty classes,
// the two modes' layers and class 3, and runs with fewer than four classes.
#include "sediment/bedinit_fixture.hpp"
#include "toxics/tox_fixture.hpp"

namespace kova::testing {
namespace {

class SetfpocbTest : public ToxTest {};

void four_classes(int kb) {
  ToxSetup s;
  s.nj = 1;
  s.kb = kb;
  s.nsed = 2;
  s.nsnd = 2;
  s.pocbopt = 4;
  make_tox_column(s);
}

void set_v(i32 k, f32 v1, f32 v2, f32 v3, f32 v4) {
  BEDVOLFRAC(2, k, 1) = v1;
  BEDVOLFRAC(2, k, 2) = v2;
  BEDVOLFRAC(2, k, 3) = v3;
  BEDVOLFRAC(2, k, 4) = v4;
}

TEST_F(SetfpocbTest, KnownAnswerScaledToTheBulkFraction) {
  four_classes(1);
  set_v(1, 0.4f, 0.3f, 0.2f, 0.1f);
  FPOCTAB(2, 1) = 0.02f;
  SETFPOCB(0);
  const f32 want[4] = {0.0252f, 0.0206f, 0.0125f, 0.0125f};
  f32 mean = 0.0f;
  for (i32 m = 1; m <= 4; ++m) {
    EXPECT_NEAR(FPOCBEDCL(2, 1, m), want[m - 1], 1e-4f) << m;
    mean += FPOCBEDCL(2, 1, m) * BEDVOLFRAC(2, 1, m);
  }
  EXPECT_NEAR(mean, 0.02f, 1e-6f);
  // A bulk fraction far above the classes' is cut at 1.
  FPOCTAB(2, 1) = 5.0f;
  SETFPOCB(0);
  EXPECT_EQ(FPOCBEDCL(2, 1, 1), 1.0f);
}

TEST_F(SetfpocbTest, EmptyClassesAndTheModes) {
  four_classes(2);
  KBT(2) = 1;
  FPOCTAB(2, 1) = FPOCTAB(2, 2) = 0.02f;
  set_v(1, 0.0f, 0.5f, 0.0f, 0.5f);
  FPOCBEDCL(2, 2, 1) = 7.0f;  // above the top layer: mode 0 leaves it
  SETFPOCB(0);
  EXPECT_EQ(FPOCBEDCL(2, 1, 1), 0.0f);
  EXPECT_EQ(FPOCBEDCL(2, 1, 2), 0.0f);  // class 2 needs class 1
  EXPECT_GT(FPOCBEDCL(2, 1, 3), 0.0f);  // mode 0: classes 3 and 4 by V3 + V4
  EXPECT_EQ(FPOCBEDCL(2, 2, 1), 7.0f);
  SETFPOCB(1);  // mode 1: by V3 alone
  EXPECT_EQ(FPOCBEDCL(2, 1, 3), 0.0f);
  EXPECT_EQ(FPOCBEDCL(2, 1, 4), 0.0f);
  KBT(2) = 2;
  set_v(1, 0.4f, 0.3f, 0.2f, 0.1f);
  FPOCBEDCL(2, 1, 1) = 7.0f;
  SETFPOCB(1);  // the top layer only; all-zero fractions stay 0
  EXPECT_EQ(FPOCBEDCL(2, 1, 1), 7.0f);
  EXPECT_EQ(FPOCBEDCL(2, 2, 1), 0.0f);
  SETFPOCB(2);  // no such mode
  EXPECT_EQ(FPOCBEDCL(2, 1, 1), 7.0f);
}

// Two classes: classes 3 and 4 count as empty and are not written.
TEST_F(SetfpocbTest, FewerThanFourClasses) {
  ToxSetup s;
  s.nj = 1;
  s.nsed = 1;
  s.nsnd = 1;
  s.ntox = 0;
  s.pocbopt = 4;
  make_tox_column(s);
  ASSERT_EQ(NSTDIM, 3);
  BEDVOLFRAC(2, 1, 1) = 0.6f;
  BEDVOLFRAC(2, 1, 2) = 0.4f;
  BEDVOLFRAC(2, 1, 3) = 0.9f;  // a slot of the table that is no class
  FPOCBEDCL(2, 1, 3) = 7.0f;
  FPOCTAB(2, 1) = 0.01f;
  SETFPOCB(0);
  EXPECT_NEAR(FPOCBEDCL(2, 1, 1) * 0.6f + FPOCBEDCL(2, 1, 2) * 0.4f, 0.01f, 1e-7f);
  EXPECT_EQ(FPOCBEDCL(2, 1, 3), 7.0f);
}

// The bed initialisation estimates the fractions of every layer when a toxic partitions on
// carbon and the bed carbon is the bulk fraction.
TEST_F(SetfpocbTest, BedInitialisationEstimatesEveryLayer) {
  POCBOPT = 4;
  BedInitSetup b;
  b.ntox = 1;
  make_init_bed(b);
  TOXC44OPT(1) = 2;
  TOXC43V2(1) = 0;
  for (i32 l = 2; l <= LA; ++l) {
    KBT(l) = KB;
    for (i32 k = 1; k <= KB; ++k) {
      HBED(l, k) = 0.05f;
      PORBED(l, k) = 0.4f;
      BEDVOLFRAC(l, k, 1) = 0.6f;
      BEDVOLFRAC(l, k, 2) = 0.4f;
      FPOCTAB(l, k) = 0.01f;
    }
  }
  bed_toxics();
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KB; ++k)
      EXPECT_NEAR(FPOCBEDCL(l, k, 1) * 0.6f + FPOCBEDCL(l, k, 2) * 0.4f, 0.01f, 1e-7f) << l << k;
}

}  // namespace
}  // namespace kova::testing
