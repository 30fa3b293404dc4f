// The bed partition of the toxics: the worked example with and without a DOC carrier, the
// carriers of each organic-carbon option, the switches of the sediment kinds, fractions that
// add up to 1 in every layer with thickness, and the layers whose fractions are 0.
#include "toxics/tox_fixture.hpp"

namespace kova::testing {
namespace {

class BedPartitionTest : public ToxTest {};

// One bed layer 0.2 m thick at porosity 0.5 (0.1 m of pore water) with cohesive class weight
// 0.3 m: SEDB 3000 g/m2 times 1e-4 m3/g.
void example_layer(int oc) {
  ToxSetup s;
  s.nj = 1;
  s.hb = 0.2f;
  make_tox_column(s);
  TOXC44OPT(1) = oc;
  SEDB(2, 1, 1) = 3000.0f;
  TOXKPBED(1, 1) = 1e-4f;
  FPOCBEDCL(2, 1, 1) = 1.0f;
  BEDORGC1(2, 1) = 1.0f;  // DOC weight 0.1 m x 1 x 0.1 = 0.01 m
  TOXOCPARB(1, 1) = 0.1f;
}

TEST_F(BedPartitionTest, WorkedExampleWithAndWithoutDoc) {
  example_layer(0);
  bed_toxic_partition();
  EXPECT_NEAR(TOXBFPART(2, 1, 1), 0.3f, 1e-6f);  // the carrier weight between the two steps
  bed_toxic_finish();
  EXPECT_NEAR(TOXFPB(2, 1, 1, 1), 0.75f, 1e-6f);
  EXPECT_NEAR(TOXBFPART(2, 1, 1), 0.75f, 1e-6f);
  EXPECT_NEAR(TOXBAUX1(2, 1, 1), 0.25f, 1e-6f);
  EXPECT_EQ(TOXBAUX2(2, 1, 1), 0.0f);

  example_layer(2);
  bed_toxic_partition();
  bed_toxic_finish();
  EXPECT_EQ(TOXINT1(1), 2);
  EXPECT_NEAR(TOXFPB(2, 1, 1, 1), 0.7317f, 1e-4f);
  EXPECT_NEAR(TOXBFPART(2, 1, 1), 0.7317f, 1e-4f);
  EXPECT_NEAR(TOXBAUX1(2, 1, 1), 0.2439f, 1e-4f);
  EXPECT_NEAR(TOXBAUX2(2, 1, 1), 0.0244f, 1e-4f);
}

// Every option on a 3 x 3 bed of three layers with a cohesive and a sand class, DOC and POC:
// the carriers counted, the fractions adding up to 1, DOC outside the particulate fraction.
TEST_F(BedPartitionTest, CarriersOfEachOptionAndFractionsSumToOne) {
  struct Case {
    int oc;
    int ncarriers;
    bool doc, poc;
  };
  for (const Case c : {Case{0, 2, false, false}, Case{1, 4, true, true}, Case{2, 3, true, false},
                       Case{3, 2, false, false}}) {
    ToxSetup s;
    s.ni = s.nj = 3;
    s.kb = 3;
    s.nsnd = 1;
    make_tox_column(s);
    TOXC44OPT(1) = c.oc;
    TOXKPBED(1, 1) = 2e-5f;
    TOXKPBED(2, 1) = 1e-6f;
    TOXOCPARB(1, 1) = 0.05f;
    TOXOCPARB(2, 1) = 0.02f;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KB; ++k) {
        SEDB(l, k, 1) = 100.0f * static_cast<f32>(l + k);
        SNDB(l, k, 1) = 2000.0f;
        FPOCBEDCL(l, k, 1) = FPOCBEDCL(l, k, 2) = 0.5f;
        BEDORGC1(l, k) = 2.0f;
        BEDORGC2(l, k) = 5.0f * static_cast<f32>(k);
        PORBED(l, k) = 0.3f + 0.1f * static_cast<f32>(k);
      }
    bed_toxic_partition();
    bed_toxic_finish();
    EXPECT_EQ(TOXINT1(1), c.ncarriers) << c.oc;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KB; ++k) {
        EXPECT_NEAR(TOXBFPART(l, k, 1) + TOXBAUX1(l, k, 1) + TOXBAUX2(l, k, 1), 1.0f, 1e-6f);
        EXPECT_EQ(TOXBAUX2(l, k, 1) > 0.0f, c.doc) << c.oc;
        f32 sorbed = TOXFPB(l, k, 1, 1) + TOXFPB(l, k, 2, 1);
        if (c.poc) sorbed += TOXFPB(l, k, 4, 1);
        EXPECT_NEAR(TOXBFPART(l, k, 1), sorbed, 1e-6f) << c.oc;
      }
    // A toxic without carbon sorbs on the class mass itself (class factor 1), one with
    // carbon on the carbon part of it.
    const f32 w = SEDB(2, 1, 1) * (c.oc > 0 ? 0.5f : 1.0f) * 2e-5f;
    const f32 all = PORBED(2, 1) * HBED(2, 1) + w +
                    SNDB(2, 1, 1) * (c.oc > 0 ? 0.5f : 1.0f) * 1e-6f +
                    (c.doc ? PORBED(2, 1) * HBED(2, 1) * 2.0f * 0.05f : 0.0f) +
                    (c.poc ? HBED(2, 1) * 5.0f * 0.02f : 0.0f);
    EXPECT_NEAR(TOXFPB(2, 1, 1, 1), w / all, 1e-6f) << c.oc;
  }
}

// A sediment kind that is not transported carries nothing, though its classes still count.
TEST_F(BedPartitionTest, ClassesOfAKindNotTransportedCarryNothing) {
  ToxSetup s;
  s.nj = 1;
  s.nsnd = 1;
  make_tox_column(s);
  ISTRAN(GRP_SED) = 0;
  SEDB(2, 1, 1) = 1000.0f;
  SNDB(2, 1, 1) = 1000.0f;
  TOXKPBED(1, 1) = TOXKPBED(2, 1) = 1e-4f;
  bed_toxic_partition();
  bed_toxic_finish();
  EXPECT_EQ(TOXINT1(1), 2);
  EXPECT_EQ(TOXFPB(2, 1, 1, 1), 0.0f);
  EXPECT_NEAR(TOXFPB(2, 1, 2, 1), 0.1f / 0.15f, 1e-6f);
}

// No carriers: wholly dissolved. No thickness, or thickness without pore water or carrier:
// every fraction 0, never a NaN.
TEST_F(BedPartitionTest, LayersWithoutCarriersThicknessOrPoreWater) {
  ToxSetup s;
  s.nj = 3;
  make_tox_column(s);
  HBED(3, 1) = 0.0f;
  PORBED(4, 1) = 0.0f;
  bed_toxic_partition();
  bed_toxic_finish();
  EXPECT_EQ(TOXBAUX1(2, 1, 1), 1.0f);
  EXPECT_EQ(TOXBFPART(2, 1, 1), 0.0f);
  for (i32 l : {3, 4}) {
    EXPECT_EQ(TOXBAUX1(l, 1, 1), 0.0f) << l;
    EXPECT_EQ(TOXBAUX2(l, 1, 1), 0.0f) << l;
    EXPECT_EQ(TOXBFPART(l, 1, 1), 0.0f) << l;
  }
}

}  // namespace
}  // namespace kova::testing
