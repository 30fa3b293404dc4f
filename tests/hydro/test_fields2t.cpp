// Field updates of the two-time-level step on a 3 x 3 basin: the face interpolation of a
// uniform flow, the bottom-stress law, the plain, corner and wave forms of the turbulence
// boundary values, the slope-stress ratios, the order of the time-level rotation, the
// single-layer velocities, the water-quality hand-over next to a subgrid link, and the same
// bits with 1 and 4 threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hydro_test.hpp"
#include "loop_fixture.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class Fields2tTest : public HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    BasinSetup s;
    s.ni = 3;
    s.nj = 3;
    testing::make_loop_basin(s, testing::LoopSetup{});
  }
  // The cell in the middle of the basin, all of whose neighbours are water.
  static i32 centre() { return LIJ(2, 2); }
};

TEST_F(Fields2tTest, UniformFlowInterpolatesToItselfOnBothFaces) {
  // Every cell, dummies too, carries the same depth and velocity: each face average is exact.
  for (i32 l = 1; l <= LC; ++l) {
    HP(l) = H1P(l) = 2.0f;
    UFLOWHD(l) = VFLOWHD(l) = H1VAUX(l) = H1UAUX(l) = 0.5f;
    UVEL(l, 1) = 0.5f;
    VVEL(l, 1) = -0.25f;
    UVEL1(l, 1) = 0.125f;
    VVEL1(l, 1) = 0.375f;
  }
  face_interpolation_startup();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(EXTCOEFA(l), 0.5f) << l;
    EXPECT_EQ(EXTCOEFB(l), -0.25f) << l;
    EXPECT_EQ(UVELBOT(l), 0.125f) << l;
    EXPECT_EQ(VVELBOT(l), 0.375f) << l;
  }
  // The step form keeps the last values as the previous level, then forms the new ones.
  for (i32 l = 1; l <= LC; ++l) UVEL(l, 1) = 1.5f;
  face_interpolation();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(UVELBOT(l), 0.5f) << l;
    EXPECT_EQ(VVELBOT(l), -0.25f) << l;
    EXPECT_EQ(EXTCOEFA(l), 1.5f) << l;
  }
}

TEST_F(Fields2tTest, BottomStressIsLinearPlusQuadraticDragTimesVelocity) {
  VVISCBKC = 1.0e-3f;
  const i32 l = centre();
  struct Case {
    f32 u, v_across, hu, cd;
  };
  const Case cases[] = {{0.8f, 0.0f, 2.0f, 0.003f},
                        {-0.6f, 0.0f, 5.0f, 0.0025f},
                        {0.3f, 0.4f, 1.0f, 0.002f},
                        {0.0f, 1.0f, 3.0f, 0.004f}};
  for (const Case& c : cases) {
    UVEL(l, 1) = c.u;
    VFLOWHD(l) = 1.0f / c.hu;
    BOTROUGHY(l) = c.cd;
    EXTCOEFB(l) = c.v_across;
    VVEL(l, 1) = c.u;
    UFLOWHD(l) = 1.0f / c.hu;
    BOTROUGHX(l) = c.cd;
    EXTCOEFA(l) = c.v_across;
    bottom_stress_components(false);
    const double speed = std::hypot(double(c.u), double(c.v_across));
    const double want = (1.0e-3 / c.hu + c.cd * speed) * c.u;
    EXPECT_NEAR(HDMTACC3(l), want, 1e-6 * std::fabs(want) + 1e-12) << c.u;
    EXPECT_NEAR(HDMTACC1(l), want, 1e-6 * std::fabs(want) + 1e-12) << c.u;
  }
}

TEST_F(Fields2tTest, PlainFormAveragesTheFaceStressesOfTheCell) {
  // West face 0.2, east face 0.4; south face 0.1, north face 0.3 (m2/s2); surface the same.
  for (i32 l = 1; l <= LC; ++l) {
    HDMTACC3(l) = WINDSTRY(l) = 0.2f;
    HDMTACC1(l) = WINDSTRX(l) = 0.1f;
  }
  const i32 l = centre();
  HDMTACC3(l + 1) = WINDSTRY(l + 1) = 0.4f;
  HDMTACC1(LJPLUS(l)) = WINDSTRX(LJPLUS(l)) = 0.3f;
  turbulence_boundary_values(true);
  const double bed = 0.5 * QQCONST23 * std::hypot(0.6, 0.4);
  EXPECT_NEAR(TURBQ2(l, 0), bed, 1e-6 * bed);
  EXPECT_NEAR(TURBQ2(l, KC), bed, 1e-6 * bed);
  EXPECT_EQ(TURBQ(l, 0), std::sqrt(TURBQ2(l, 0)));
  EXPECT_EQ(SCRL4(l), 0.4f);
  EXPECT_EQ(SCRL3(l), 0.3f);
  // The start-up form also gives the sediment step its bed stress.
  EXPECT_NEAR(BEDSTRESS2(l), 0.5 * std::hypot(0.6, 0.4), 1e-6);
  // A face weight of 2 with 0 opposite counts the open face twice.
  BCWGTW(l) = 0.0f;
  BCWGTE(l) = 2.0f;
  turbulence_boundary_values(false);
  EXPECT_NEAR(TURBQ2(l, 0), 0.5 * QQCONST23 * std::hypot(0.8, 0.4), 1e-5);
}

TEST_F(Fields2tTest, CornerFormWeighsClosedFacesByTheCornerCoefficient) {
  CORNEROPT = 1;
  const i32 l = centre();
  for (i32 c = 1; c <= LC; ++c) HDMTACC3(c) = HDMTACC1(c) = 0.0f;
  HDMTACC3(l) = 0.2f;      // west face
  HDMTACC3(l + 1) = 0.6f;  // east face
  struct Case {
    bool west_closed, east_closed;
    f32 corner;
    double bed;  // |weighted U-face stress|
  };
  const Case cases[] = {
      {false, false, 0.0f, 0.4},  // both open: the mean
      {false, true, 0.0f, 0.2},   // east closed, weight 0: the open west face alone
      {false, true, 0.5f, (0.2 + 0.5 * 0.6) / 1.5},
      {true, true, 0.0f, 0.4},  // both closed, weight 0: equal weights, not 0/0
  };
  for (const Case& c : cases) {
    FACEU(l) = c.west_closed ? 0.0f : 1.0f;
    FACEU(l + 1) = c.east_closed ? 0.0f : 1.0f;
    HDMT2TCELL(l) = c.corner;
    boundary_cell_mask();
    turbulence_boundary_values(false);
    EXPECT_NEAR(TURBQ2(l, 0), QQCONST23 * c.bed, 1e-6) << c.west_closed << c.east_closed;
    EXPECT_NEAR(BEDCHG3(l) + BEDCHG4(l), 1.0f, 1e-7);
    EXPECT_FALSE(std::isnan(TURBQ(l, 0)));
  }
  // A boundary cell (a face weight of 2) keeps equal weights whatever its faces.
  BCWGTE(l) = 2.0f;
  BCWGTW(l) = 0.0f;
  FACEU(l + 1) = 0.0f;
  HDMT2TCELL(l) = 0.0f;
  boundary_cell_mask();
  EXPECT_EQ(BNDCELLMASK(l), 1);
  turbulence_boundary_values(false);
  EXPECT_EQ(BEDCHG4(l), 0.5f);
  EXPECT_NEAR(TURBQ2(l, 0), QQCONST23 * 0.6, 1e-6);
}

TEST_F(Fields2tTest, WaveFormCombinesCurrentAndWaveStressByTheirAngle) {
  ISWAVE = 1;
  const i32 l = centre();
  for (i32 c = 1; c <= LC; ++c) {
    HDMTACC3(c) = 0.3f;
    HDMTACC1(c) = 0.4f;  // current stress 0.5 at every cell
    WAVEPER(c) = 0.2f;
  }
  // At rest the current direction is 0: along the waves it adds, against them it subtracts.
  WAVEMASK(l) = true;
  WAVEQTY1(l) = 0.0f;
  turbulence_boundary_values(false);
  EXPECT_NEAR(SEDSTEPAUX(l), 0.5, 1e-6);
  EXPECT_NEAR(TURBQ2(l, 0), QQCONST23 * 0.7, 1e-5);
  WAVEQTY1(l) = PI;
  turbulence_boundary_values(false);
  EXPECT_NEAR(TURBQ2(l, 0), QQCONST23 * 0.3, 1e-5);
  // A cell outside the wave list gets the plain form: the current alone.
  const i32 other = LIJ(1, 1);
  EXPECT_FALSE(WAVEMASK(other));
  EXPECT_NEAR(TURBQ2(other, 0), 0.5 * QQCONST23 * std::hypot(0.6, 0.8), 1e-5);
  // The start-up form takes every cell as a wave cell and sets both bed stresses.
  turbulence_boundary_values(true);
  EXPECT_NEAR(BEDSTRESS1(other), 0.7, 1e-6);
  EXPECT_EQ(BEDSTRESS1(other), BEDSTRESS2(other));
  ISWAVE = -1;
  TURBQ2(l, 0) = -7.0f;
  turbulence_boundary_values(false);
  EXPECT_EQ(TURBQ2(l, 0), -7.0f);
}

TEST_F(Fields2tTest, SlopeStressRatioIsStressOverBedSlopeTerm) {
  const i32 l = centre();
  for (i32 c = 1; c <= LC; ++c) {
    HDMTACC1(c) = 0.02f;
    HDMTACC3(c) = 0.03f;
    BELV(c) = -5.0f;
  }
  HU(l) = HV(l) = 2.0f;
  XLENVINV(l) = YLENVINV(l) = 0.01f;
  BELV(l - 1) = -4.0f;       // west neighbour one metre higher: a positive term
  BELV(LJMINUS(l)) = -6.0f;  // south neighbour lower: ratio 1
  slope_stress_ratios();
  const double term = 1e-12 + 1.0 * (GRAV * 2.0) * 0.01;
  EXPECT_NEAR(SEDTMPC(l), 0.03 / term, 1e-6);
  EXPECT_EQ(SEDTMPB(l), 1.0f);
  // A flat bed leaves only the small number: the stress times 1e12.
  const i32 flat = LIJ(3, 3);
  EXPECT_NEAR(SEDTMPB(flat), 0.02 * 1e12, 1e6);
}

TEST_F(Fields2tTest, RotationKeepsTheOlderLevelBeforeTakingTheNewer) {
  const i32 l = centre();
  WVEL1(l, 1) = 1.0f, WVEL(l, 1) = 2.0f;
  VVEL1(l, 1) = 3.0f, VVEL(l, 1) = 4.0f;
  UVEL1(l, 1) = 5.0f, UVEL(l, 1) = 6.0f;
  QYLAY1(l, 1) = 7.0f, QYLAY(l, 1) = 8.0f;
  QXLAY1(l, 1) = 9.0f, QXLAY(l, 1) = 10.0f;
  rotate_time_levels();
  EXPECT_EQ(QZTRAN(l, 1), 1.0f);
  EXPECT_EQ(WVEL1(l, 1), 2.0f);
  EXPECT_EQ(QYLAYFACE(l, 1), 3.0f);
  EXPECT_EQ(VVEL1(l, 1), 4.0f);
  EXPECT_EQ(QXLAYFACE(l, 1), 5.0f);
  EXPECT_EQ(UVEL1(l, 1), 6.0f);
  EXPECT_EQ(QYTRAN(l, 1), 7.0f);
  EXPECT_EQ(QYLAY1(l, 1), 8.0f);
  EXPECT_EQ(QXTRAN(l, 1), 9.0f);
  EXPECT_EQ(QXLAY1(l, 1), 10.0f);
}

TEST_F(Fields2tTest, SingleLayerVelocityIsFlowOverFaceArea) {
  const i32 l = centre();
  QXEXT(l) = 30.0f;
  QYEXT(l) = -12.0f;
  VFLOWHD(l) = 1.0f / 2.5f;
  UFLOWHD(l) = 1.0f / 4.0f;
  WVEL(l, 1) = 9.0f;
  single_layer_velocities();
  EXPECT_NEAR(UVEL(l, 1), 30.0 / (2.5 * YLENU(l)), 1e-7);
  EXPECT_NEAR(VVEL(l, 1), -12.0 / (4.0 * XLENV(l)), 1e-7);
  EXPECT_EQ(QXLAY(l, 1), 30.0f);
  EXPECT_EQ(QYLAY(l, 1), -12.0f);
  EXPECT_EQ(WVEL(l, 1), 0.0f);
}

TEST_F(Fields2tTest, HandedOverDepthIsTheDepthEvenNextToASubgridLink) {
  // The external mode has booked the link's exchange into HP already.
  NCHANCON = 1;
  CHANTYPE(1) = 1;
  CHANLCHAN2(1) = LIJ(1, 1);
  CHANLCHAN(1) = LIJ(3, 3);
  CHANFLOWB(1) = 5.0f;
  for (i32 l = 2; l <= LA; ++l) {
    HP(l) = 1.0f + 0.1f * static_cast<f32>(l);
    QZTRAN(l, 1) = 0.5f * static_cast<f32>(l);
    QXTRAN(l, 1) = 2.0f;
  }
  wq_handover_fields();
  wq_handover_done();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(HWQSTEP(l), HP(l)) << l;
    EXPECT_EQ(HWQSTEP0(l), HP(l)) << l;
    EXPECT_EQ(DEPTHAVGK(l, 0), 0.0f);
    EXPECT_EQ(DEPTHAVGK(l, 1), QZTRAN(l, 1));
    EXPECT_EQ(UVEL2(l, 1), 2.0f);
  }
}

// The step forms on a larger basin with uneven fields, on 1 and on 4 threads.
std::vector<f32> run_step_forms(int threads, int iswave, int corner) {
  BasinSetup s;
  s.ni = 23;
  s.nj = 11;
  s.water = [](int i, int j) { return !(i > 15 && j < 4); };
  s.threads = threads;
  testing::make_loop_basin(s, testing::LoopSetup{});
  ISWAVE = iswave;
  CORNEROPT = corner;
  VVISCBKC = 1e-3f;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 x = static_cast<f32>(l);
    UVEL(l, 1) = 0.3f * std::sin(0.7f * x);
    VVEL(l, 1) = 0.2f * std::cos(1.3f * x);
    WVEL(l, 1) = 0.01f * x;
    QXLAY(l, 1) = 3.0f * std::sin(x);
    QYLAY(l, 1) = 2.0f * std::cos(x);
    QXEXT(l) = 4.0f * std::sin(0.3f * x);
    QYEXT(l) = 4.0f * std::cos(0.3f * x);
    BOTROUGHX(l) = BOTROUGHY(l) = 0.002f + 1e-4f * std::sin(x);
    WINDSTRY(l) = 1e-4f * x;
    WINDSTRX(l) = -2e-4f * x;
    WAVEPER(l) = 0.05f;
    WAVEQTY1(l) = 0.1f * x;
    WAVEMASK(l) = (l % 3) == 0;
    HDMT2TCELL(l) = 0.25f;
  }
  if (corner) boundary_cell_mask();
  face_interpolation();
  bottom_stress_components(false);
  turbulence_boundary_values(false);
  rotate_time_levels();
  single_layer_velocities();
  std::vector<f32> out;
  for (const FArray<f32, 1>* a :
       {&EXTCOEFA, &EXTCOEFB, &UVELBOT, &HDMTACC1, &HDMTACC3, &SEDSTEPAUX, &SCRL1, &SCRL4})
    for (i32 l = 2; l <= LA; ++l) out.push_back((*a)(l));
  for (i32 l = 2; l <= LA; ++l) {
    out.push_back(TURBQ2(l, 0));
    out.push_back(TURBQ2(l, KC));
    out.push_back(TURBQ(l, 0));
    out.push_back(QZTRAN(l, 1));
    out.push_back(QXTRAN(l, 1));
    out.push_back(UVEL(l, 1));
    out.push_back(VVEL(l, 1));
  }
  return out;
}

TEST_F(Fields2tTest, StepFormsGiveTheSameBitsOnOneAndFourThreads) {
  for (int iswave : {0, 1})
    for (int corner : {0, 1}) {
      const std::vector<f32> one = run_step_forms(1, iswave, corner);
      const std::vector<f32> four = run_step_forms(4, iswave, corner);
      ASSERT_EQ(one.size(), four.size());
      EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(f32)), 0)
          << "ISWAVE " << iswave << " CORNEROPT " << corner;
    }
}

}  // namespace
}  // namespace kova
