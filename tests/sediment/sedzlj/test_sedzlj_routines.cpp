// The routines of the multi-class bed model called directly on small grids: the current-only
// stress, the slope factors and their bounds, the bed-load split, the table lookups, the
// active layer, the near-bed concentration of deposition and the bed change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "sediment/sedzlj/zlj_fixture.hpp"

namespace kova {
namespace {

using testing::make_zlj;
using testing::zlj_total_mass;
using testing::ZljSetup;

class Zlj : public testing::SedStepTest {};

TEST_F(Zlj, CurrentOnlyStressFollowsTheLogProfileAndReachesTheSedimentStep) {
  ZljSetup z;
  z.ni = 3;
  z.nj = 1;
  z.h = 2.0f;
  make_zlj(z);
  ISWAVE = 0;
  ZLJWAVE = 2;     // no waves of the main model: the current alone, whatever ZLJWAVE says
  ZLJZ0 = 1000.0;  // 1 mm
  for (i32 l = 1; l <= LC; ++l) {
    UEXT(l) = 0.5f * 2.0f;  // 0.5 m/s over 2 m at every face
    HU(l) = 2.0f;
    VEXT(l) = 0.0f;
    HV(l) = 2.0f;
    CELLFLAGB(l) = 1.0f;
  }
  const i32 shallow = 4;
  HP(shallow) = 0.5f;  // exactly 0.5 m keeps its stress
  ZLJTAU(shallow) = 3.0;
  SEDZLJ_SHEAR();
  const double cd = std::pow(0.42 / std::log(1000.0), 2);
  EXPECT_NEAR(ZLJCD(2), cd, 1e-6);
  EXPECT_NEAR(ZLJTAU(2), 9.24, 0.01);
  EXPECT_NEAR(BEDSTRESS3(2), 1e-4 * ZLJTAU(2), 1e-9);
  EXPECT_NEAR(SNDCELLAUX(2), std::sqrt(1e-4 * ZLJTAU(2)), 1e-7);
  EXPECT_EQ(ZLJTAU(shallow), 3.0);
  ZLJTAUCONST = 2.5;
  SEDZLJ_SHEAR();
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(ZLJTAU(l), 2.5);
}

// A 3 x 1 channel 2 m deep with a current of 0.5 m/s along x, for the wave cases.
void wave_channel(bool wind) {
  if (wind) {
    NWINDSER = 1;
    NWINDSERDIM = 1;
    NWINDPTS = 2;
  }
  ZljSetup z;
  z.ni = 3;
  z.nj = 1;
  z.h = 2.0f;
  make_zlj(z);
  ZLJZ0 = 1000.0;
  for (i32 l = 1; l <= LC; ++l) {
    UEXT(l) = 1.0f;
    HU(l) = 2.0f;
    HV(l) = 2.0f;
    CELLFLAGB(l) = 1.0f;
  }
}

TEST_F(Zlj, PrescribedWaveRecordsComeOneEveryIntervalAndTheLastStays) {
  wave_channel(false);
  ISWAVE = -1;
  ZLJWAVE = 2;
  ZLJNWREC = 3;
  ZLJWINT = 2;  // a record every 2 steps of DT
  for (i32 l = 2; l <= LA; ++l)
    for (i32 r = 1; r <= 3; ++r) {
      ZLJWVPER(l, r) = 4.0 + r;
      ZLJWVHT(l, r) = 0.5;
    }
  ZLJWVPER(3, 2) = 0.0;  // no wave in cell 3 in record 2
  const int want[] = {1, 1, 2, 2, 3, 3, 3};
  for (int call = 0; call < 7; ++call) {
    SEDZLJ_SHEAR();
    EXPECT_EQ(ZLJWREC, want[call]) << call;
    const double t = 4.0 + want[call];
    EXPECT_NEAR(ZLJWFREQ(2), (PI + PI) / t, 1e-6) << call;
    if (want[call] == 2) {
      EXPECT_EQ(ZLJUBW(3), 0.0) << call;
    }
  }
  EXPECT_GT(ZLJUBW(2), 0.0);
}

TEST_F(Zlj, FetchWavesTurnTheWindAndRaiseTheStress) {
  wave_channel(true);
  ISWAVE = -1;
  ZLJWAVE = 1;
  WSERNPTS(1) = 2;
  WSERPAR(1) = 1.0f;
  WSERTAB3(1, 1) = 0.0f;
  WSERTAB3(2, 1) = 1000.0f;
  for (i32 m = 1; m <= 2; ++m) WSERTAB1(m, 1) = 10.0f;
  WSERTAB2(1, 1) = 350.0f;
  WSERTAB2(2, 1) = 10.0f;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 c = 1; c <= 8; ++c) ZLJWAVE2(l, c) = 2000.0;
  DT = 1.0f;
  N = 500;  // halfway: the wind blows from 0, the waves run toward 180 degrees
  SEDZLJ_SHEAR();
  EXPECT_NEAR(ZLJWANG(2), 1.571, 1e-6);
  EXPECT_GT(ZLJUBW(2), 0.0);
  EXPECT_GT(ZLJTAU(2), 9.24);  // above the current alone
  // A calm wind leaves the current alone.
  for (i32 m = 1; m <= 2; ++m) WSERTAB1(m, 1) = 0.5f;
  SEDZLJ_SHEAR();
  EXPECT_NEAR(ZLJTAU(2), std::pow(50.0, 2) * std::pow(0.42 / std::log(1000.0), 2), 1e-3);
}

TEST_F(Zlj, SlopeFactorsOfARisingBedAndTheirBounds) {
  ZljSetup z;
  z.ni = 3;
  z.nj = 1;
  make_zlj(z);
  for (i32 l = 2; l <= LA; ++l) BELV(l) = -1.0f + 0.1f * 100.0f * static_cast<f32>(l - 2);
  const i32 mid = 3;
  UVEL(mid, 1) = 0.3f;
  ZLJTAU(mid) = 4.0;
  ZLJTCRE(1) = 1.0;
  SEDZLJ_SLOPE();
  EXPECT_NEAR(ZLJSLOPEF(mid), 1.0945, 2e-4);
  EXPECT_NEAR(ZLJBLFACX(mid), 0.8833, 2e-4);
  EXPECT_NEAR(ZLJBLDEVX(mid, 1), -0.5 * 0.1, 1e-6);
  UVEL(mid, 1) = -0.3f;
  SEDZLJ_SLOPE();
  EXPECT_NEAR(ZLJSLOPEF(mid), 0.8955, 2e-4);
  // A gentler slope gives the deviation of the text: sqrt(1/4) x 0.02.
  for (i32 l = 2; l <= LA; ++l) BELV(l) = 0.02f * 100.0f * static_cast<f32>(l - 2);
  SEDZLJ_SLOPE();
  EXPECT_NEAR(ZLJBLDEVX(mid, 1), -0.01, 1e-6);
  // Steep slopes: the magnitude factor stays at 0 or more, and is 0 from the angle of repose.
  for (float t : {0.45f, 0.6f, 0.99f, 1.0f, 1.5f}) {
    for (i32 l = 2; l <= LA; ++l) BELV(l) = t * 100.0f * static_cast<f32>(l - 2);
    SEDZLJ_SLOPE();
    EXPECT_GE(ZLJBLFACX(mid), 0.0) << t;
    if (t >= 1.0f) {
      EXPECT_EQ(ZLJBLFACX(mid), 0.0) << t;
    }
  }
  // No stress: no deviation.
  ZLJTAU(mid) = 0.0;
  SEDZLJ_SLOPE();
  EXPECT_EQ(ZLJBLDEVX(mid, 1), 0.0);
}

TEST_F(Zlj, BedLoadSplitOfA300MicronClass) {
  ZljSetup z;
  z.ni = 1;
  z.nj = 3;
  z.diam = {300.0, 150.0};
  make_zlj(z);
  ZLJWSET(1) = 4.0;
  ZLJTCRSUS(1) = 4.0;
  ZLJTCRE(1) = 2.0;
  struct Case {
    double tau;
    int blon;
    double fsus, stage;
  } cases[] = {{16.0, 1, 1.0 / 3.0, 7.0}, {2.0, 0, 0.0, 0.0}, {400.0, 0, 1.0, 199.0}};
  for (const Case& c : cases) {
    for (i32 l = 2; l <= LA; ++l) ZLJTAU(l) = c.tau;
    BEDLOADJ();
    EXPECT_EQ(ZLJBLON(2, 1), c.blon) << c.tau;
    EXPECT_NEAR(ZLJFSUS(2, 1), c.fsus, 1e-12) << c.tau;
    EXPECT_NEAR(ZLJTSTAGE(2, 1), c.stage, 1e-12) << c.tau;
    EXPECT_EQ(ZLJFSUS(2, 2), 1.0);  // 150 um is never bed load
    EXPECT_EQ(ZLJBLON(2, 2), 0);
  }
}

// A row of three cells with the current running east: only the west cell is above the
// critical stress. Its load crosses into the resting cell east of it at its own concentration,
// velocity and layer thickness, and what it loses the neighbour's bed gains.
TEST_F(Zlj, MovingCellPassesItsLoadToANeighbourAtRest) {
  ZljSetup z;
  z.ni = 3;
  z.nj = 1;
  z.diam = {300.0, 150.0};
  make_zlj(z);
  ZLJWSET(1) = 4.0;
  ZLJTCRSUS(1) = 4.0;
  ZLJTCRE(1) = 2.0;
  DTSTEP = 60.0f;
  const i32 w = LIJ(1, 1), m = LIJ(2, 1), e = LIJ(3, 1);
  for (i32 l = 2; l <= LA; ++l) {
    UVEL(l, 1) = 0.2f;
    VVEL(l, 1) = 0.0f;
    ZLJTAU(l) = l == w ? 16.0 : 0.0;
  }
  ZLJBLFLUX(1, w, 1) = 1.0e-3;
  const double bed0 = ZLJBEDB(1, m) == 1 ? ZLJBEDA(1, m) : 0.0;
  BEDLOADJ();
  ASSERT_GT(ZLJCLSE(w, 1), 0.0);
  EXPECT_EQ(ZLJCLSE(m, 1), 0.0);
  const double sent = ZLJCLSB(m, 1);  // per unit area of the middle cell [g/cm2]
  EXPECT_NEAR(sent, DTSTEP / (100.0 * DXCELL(m)) * 1.0e-3 * ZLJCLSD(w, 1) * ZLJCLSE(w, 1),
              1e-6 * sent);
  EXPECT_GT(sent, 0.0);
  EXPECT_EQ(ZLJCLSB(e, 1), 0.0);
  EXPECT_NEAR((1.0e-3 - ZLJBLFLUX(2, w, 1)) * ZLJCLSE(w, 1) * CELLAREA(w), sent * CELLAREA(m),
              1e-9 * sent * CELLAREA(m));
  EXPECT_NEAR((ZLJBEDA(1, m) - bed0) * CELLAREA(m), sent * CELLAREA(m), 1e-9 * sent * CELLAREA(m));
}

// The same row, the west cell holding a load of which the last erosion step deposited a share
// (booked in ZLJBLNET, taken up after the faces): where its rate would send more than it still
// holds, it sends what it holds, so its load stays at or above zero, nothing is clipped and
// the mass stays, however much it deposited.
TEST_F(Zlj, MovingCellSendsNoMoreThanTheLoadItStillHolds) {
  struct Case {
    double deposited;  // share of the load the erosion step deposited
    bool limited;      // what it still holds is less than its rate sends
  } cases[] = {{0.0, false}, {0.5, true}, {1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deposited);
    new_run();
    ZljSetup z;
    z.ni = 3;
    z.nj = 1;
    z.diam = {300.0, 150.0};
    make_zlj(z);
    ZLJWSET(1) = 4.0;
    ZLJTCRSUS(1) = 4.0;
    ZLJTCRE(1) = 2.0;
    DTSTEP = 240.0f;
    const i32 w = LIJ(1, 1), m = LIJ(2, 1);
    for (i32 l = 2; l <= LA; ++l) {
      UVEL(l, 1) = 0.2f;
      VVEL(l, 1) = 0.0f;
      ZLJTAU(l) = l == w ? 16.0 : 0.0;
    }
    const double h0 = 0.01, load = 1.0e-3 * h0;  // [cm], [g/cm2]
    ZLJHBLOLD(w, 1) = h0;
    ZLJBLFLUX(1, w, 1) = 1.0e-3;
    ZLJBLNET(w, 1) = -c.deposited * load;
    const double mass0 = zlj_total_mass();
    BEDLOADJ();
    // What the old load would send over the step, per unit area of the middle cell.
    const double unlimited =
        DTSTEP / (100.0 * DXCELL(m)) * (load / ZLJCLSE(w, 1)) * ZLJCLSD(w, 1) * ZLJCLSE(w, 1);
    const double held = (1.0 - c.deposited) * load * CELLAREA(w) / CELLAREA(m);
    ASSERT_GT(unlimited, 0.6 * load * CELLAREA(w) / CELLAREA(m));  // more than half the load
    ASSERT_LT(unlimited, load * CELLAREA(w) / CELLAREA(m));
    EXPECT_EQ(unlimited > held, c.limited);
    const double sent = std::min(unlimited, held);
    EXPECT_NEAR(ZLJCLSB(m, 1), sent, 1e-6 * sent + 1e-15 * load);
    EXPECT_GE(ZLJBLFLUX(1, w, 1), 0.0);
    EXPECT_NEAR(ZLJMASSADJ(w), 0.0, 1e-12 * load);  // at most a clipped rounding
    EXPECT_NEAR(zlj_total_mass(), mass0, 1e-12 * load * CELLAREA(w) * 1.0e4);
  }
}

// The size table (100, 200 um), stress table (1, 2): the worked example of the lookups, and
// the bracket edges.
class ZljLookup : public Zlj {
 protected:
  void SetUp() override {
    Zlj::SetUp();
    ZljSetup z;
    z.ni = 1;
    z.nj = 3;
    z.diam = {100.0, 200.0};
    make_zlj(z);
    ZLJINSIZE(1) = 100.0;
    ZLJINSIZE(2) = 200.0;
    ZLJTAULIST(1) = 1.0;
    ZLJTAULIST(2) = 2.0;
    ZLJINERATE(1, 1) = 1e-4;
    ZLJINERATE(2, 1) = 1e-6;
    ZLJINERATE(1, 2) = 1e-3;
    ZLJINERATE(2, 2) = 1e-5;
    ZLJINTCRE(1) = 0.2;
    ZLJINTCRE(2) = 0.6;
    ZLJBEDDEN(1, 2) = 1.5;
  }
};

TEST_F(ZljLookup, ErosionRateOfTheWorkedExample) {
  const zlj::SizeBracket s = zlj::size_bracket(150.0);
  EXPECT_NEAR(zlj::erosion_rate(1, 2, 1.5, s), 8.25e-5, 1e-12);
  ZLJSLOPEF(2) = 4.0;  // the slope factor halves the rate
  EXPECT_NEAR(zlj::erosion_rate(1, 2, 1.5, s), 0.5 * 8.25e-5, 1e-12);
}

TEST_F(ZljLookup, BracketEdgesAndExtrapolation) {
  zlj::SizeBracket s = zlj::size_bracket(100.0);
  EXPECT_EQ(s.lo, 1);
  EXPECT_DOUBLE_EQ(zlj::critical_stress(1, 2, s), 0.2);
  s = zlj::size_bracket(5000.0);  // above the table: its last size
  EXPECT_EQ(s.lo, 1);
  EXPECT_DOUBLE_EQ(zlj::critical_stress(1, 2, s), 0.6);
  ZLJINSIZE(1) = 62.5;  // a fractional size enters the weights as 62
  s = zlj::size_bracket(62.5);
  EXPECT_EQ(s.s_lo, 62.0);
  zlj::StressBracket t = zlj::stress_bracket(1.0);
  EXPECT_EQ(t.w_lo, 1.0);
  EXPECT_EQ(t.w_hi, 0.0);
  t = zlj::stress_bracket(2.0);
  EXPECT_EQ(t.w_lo, 0.0);
  EXPECT_EQ(t.w_hi, 1.0);
  ZLJTAULIST(1) = 10.0;
  ZLJTAULIST(2) = 20.0;
  t = zlj::stress_bracket(30.0);
  EXPECT_DOUBLE_EQ(t.w_lo, -1.0);
  EXPECT_DOUBLE_EQ(t.w_hi, 2.0);
  // Below the first level: the first interval, and never a negative rate.
  t = zlj::stress_bracket(0.0);
  EXPECT_EQ(t.lo, 1);
  EXPECT_GE(zlj::erosion_rate(1, 2, 0.0, zlj::size_bracket(150.0)), 0.0);
}

TEST_F(ZljLookup, HalfErodedCoreLayerErodesAtTheGeometricMean) {
  KB = 3;  // layer 3 is the bottom layer: its base rate is 1e-9 cm/s
  ZLJBEDMASS0(3, 2) = 10.0;
  ZLJBEDA(3, 2) = 5.0;
  ZLJBEDDEN(3, 2) = 1.0;
  ZLJERATE(3, 2, 1) = 1e-5;
  ZLJERATE(3, 2, 2) = 1e-5;
  const zlj::SizeBracket s = zlj::size_bracket(150.0);
  EXPECT_NEAR(zlj::erosion_rate(3, 2, 1.0, s), std::sqrt(1e-5 * 1e-9), 1e-12);
  EXPECT_EQ(zlj::critical_stress(3, 2, s), 1.0e6);
}

// Active layer of a one-class bed: target mass Ta = rho1 x TACTM x D / 1e4 x max(1, tau/tce).
class ZljActive : public Zlj {
 protected:
  void SetUp() override {
    Zlj::SetUp();
    ZljSetup z;
    z.ni = 1;
    z.nj = 3;
    z.diam = {100.0};
    z.kb = 4;
    make_zlj(z);
    ZLJINTCRE(1) = 1.0;
    ZLJINTCRE(2) = 1.0;
    ZLJBEDDEN(1, l) = 1.0;
    ZLJTACTM = 100.0;  // Ta = 1 g/cm2 at tau <= 1
    ZLJTAU(l) = 0.5;
    for (i32 k = 3; k <= 4; ++k) ZLJTAUCRL(k, l) = 0.1;
  }
  const i32 l = 2;
};

TEST_F(ZljActive, ExcessMovesToLayerTwoAndRefillsComeFromTheParent) {
  struct Case {
    const char* name;
    double m1, m3, tau, tc3;
    double want_m1, want_m2, want_m3;
    int want_b3;
  } cases[] = {
      {"excess", 1.5, 10.0, 0.5, 0.1, 1.0, 0.5, 10.0, 1},
      {"partial refill", 0.4, 10.0, 0.5, 0.1, 1.0, 0.0, 9.4, 1},
      {"whole refill at Ta = M1 + Mn", 0.4, 0.6, 0.5, 0.1, 1.0, 0.0, 0.0, 0},
      {"strong parent", 0.4, 10.0, 0.5, 5.0, 0.4, 0.0, 10.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZLJBEDA(1, l) = c.m1;
    ZLJBEDB(1, l) = 1;
    ZLJBEDA(2, l) = 0.0;
    ZLJBEDB(2, l) = 0;
    ZLJBEDA(3, l) = c.m3;
    ZLJBEDB(3, l) = 1;
    ZLJTAUCRL(3, l) = c.tc3;
    ZLJTAU(l) = c.tau;
    zlj::active_layer_step(l);
    EXPECT_NEAR(ZLJBEDA(1, l), c.want_m1, 1e-12);
    EXPECT_NEAR(ZLJBEDA(2, l), c.want_m2, 1e-12);
    EXPECT_NEAR(ZLJBEDA(3, l), c.want_m3, 1e-12);
    EXPECT_EQ(ZLJBEDB(3, l), c.want_b3);
  }
}

TEST_F(ZljActive, ArmouringSwitchesTheActiveLayerOnAndNoParentMeansNoRefill) {
  ZLJTCRE(1) = 2.0;  // the flow cannot move the class ...
  ZLJTAU(l) = 1.5;   // ... but erodes the layer as a whole (tce = 0.1)
  ZLJBEDA(1, l) = 0.0;
  ZLJBEDB(1, l) = 0;
  zlj::active_layer_step(l);
  EXPECT_EQ(ZLJBEDB(1, l), 1);
  EXPECT_GT(ZLJBEDA(1, l), 0.0);  // refilled from layer 3 in the same call
  // A cell without any layer below the active one keeps its thin active layer.
  for (i32 k = 2; k <= KB; ++k) ZLJBEDB(k, l) = 0, ZLJBEDA(k, l) = 0.0;
  ZLJTOPL(l) = 0;
  ZLJBEDA(1, l) = 0.2;
  zlj::active_layer_step(l);
  EXPECT_EQ(ZLJBEDA(1, l), 0.2);
}

TEST_F(Zlj, NearBedConcentrationOfOneWaterLayer) {
  ZljSetup z;
  z.ni = 1;
  z.nj = 3;
  make_zlj(z);
  const i32 l = 2;
  ZLJWSET(1) = 0.1;
  ZLJTAU(l) = 0.0;
  SNDCELLAUX(l) = 0.0f;
  SED(l, 1, 1) = 100.0f;
  DTSTEP = 1.0f;
  ZLJBEDA(1, l) = 0.0;
  zlj::Deposits dep;
  zlj::deposition_step(l, dep);
  // Kz = 20 cm2/s, a = 100 x 0.1 / 20 = 0.5: Cb = 0.5 / (1 - e^-0.5) x 1e-6 x SED.
  EXPECT_NEAR(dep.dsus[0], 1.0 * 0.1 * 1.2707e-6 * 100.0, 1e-4 * 1.2707e-5);
  EXPECT_EQ(ZLJBEDB(1, l), 1);
  EXPECT_NEAR(ZLJBEDA(1, l), dep.total, 1e-15);
}

TEST_F(Zlj, CoarseDepositionProbabilityIsOfErrorFunctionForm) {
  ZljSetup z;
  z.ni = 1;
  z.nj = 3;
  z.diam = {300.0};
  make_zlj(z);
  ZLJTCRSUS(1) = 2.0;
  EXPECT_NEAR(zlj::deposition_probability(1, 2.0), 0.5, 1e-6);
  EXPECT_GT(zlj::deposition_probability(1, 0.1), 0.99);
  EXPECT_LT(zlj::deposition_probability(1, 200.0), 0.1);
  EXPECT_NEAR(zlj::erf_approx(-0.5), -zlj::erf_approx(0.5), 1e-15);
  EXPECT_NEAR(zlj::erf_approx(0.5), std::erf(0.5), 3e-5);
}

TEST_F(Zlj, OneCentimetreOfDepositRaisesTheBedAndScalesTheColumn) {
  ZljSetup z;
  z.ni = 1;
  z.nj = 3;
  z.h = 1.0f;
  make_zlj(z);
  for (i32 l = 2; l <= LA; ++l) {
    HBEDT(l) = 0.0f;
    ZBEDB(l) = BELV(l);
    for (i32 k = 1; k <= KB; ++k) ZLJBEDA(k, l) = 0.0;
    SED(l, 1, 1) = 50.0f;
  }
  const i32 l = 3;
  ZLJBEDA(1, l) = 1.0 * ZLJBEDDEN(1, l);  // 1 cm
  const f32 belv = BELV(l);
  MORPHJ();
  EXPECT_NEAR(BELV(l) - belv, 0.01f, 1e-6);
  EXPECT_NEAR(HP(l), 0.99f, 1e-6);
  EXPECT_NEAR(SED(l, 1, 1), 50.0f / 0.99f, 1e-4);
  EXPECT_EQ(SED(2, 1, 1), 50.0f);
  EXPECT_EQ(SEDMORPHA(2), 0.0f);
}

// The default bed marks its empty top layers (the mirrors of layers 1 and 2) by a lower top
// layer; the bed change still counts the whole column, so an unchanged bed stays put.
TEST_F(Zlj, UnchangedBedStaysPutWhateverTheTopLayerOfTheDefaultBed) {
  ZljSetup z;
  z.ni = 1;
  z.nj = 3;
  z.kb = 4;
  make_zlj(z);
  for (i32 l = 2; l <= LA; ++l) {
    HBEDT(l) = static_cast<f32>(2 * 0.01 * 10.0 / 1.2);  // layers 3 and 4
    ZBEDB(l) = BELV(l) - HBEDT(l);
    KBT(l) = 2;
  }
  const f32 belv = BELV(3), hp = HP(3);
  MORPHJ();
  EXPECT_NEAR(BELV(3), belv, 1e-6f);
  EXPECT_NEAR(HP(3), hp, 1e-6f);
  EXPECT_NEAR(HBED(3, 1), 0.01 * 10.0 / 1.2, 1e-7);
}

TEST_F(Zlj, NearlyDryCellTakesItsFloorDepth) {
  ZljSetup z;
  z.ni = 1;
  z.nj = 3;
  z.h = 0.05f;
  make_zlj(z);
  for (i32 l = 2; l <= LA; ++l) {
    HBEDT(l) = 0.0f;
    ZBEDB(l) = BELV(l);
    for (i32 k = 1; k <= KB; ++k) ZLJBEDA(k, l) = 0.0;
  }
  HWETMIN = 0.1f;
  HDRYMIN = 0.02f;
  ZLJBEDA(1, 2) = 10.0 * ZLJBEDDEN(1, 2);  // 10 cm of bed under 5 cm of water
  MORPHJ();
  EXPECT_FLOAT_EQ(HP(2), 0.9f * 0.02f);
  EXPECT_FLOAT_EQ(HPAUX(2), 1.0f / HP(2));
  EXPECT_FLOAT_EQ(SEDMORPHA(2), DTSTEPINV * CELLAREA(2) * (HP(2) - 0.05f));
}

TEST_F(Zlj, WetCellLeftWithoutDepthStopsThroughTheMorphologyStop) {
  EXPECT_EXIT(
      {
        ZljSetup z;
        z.ni = 1;
        z.nj = 3;
        z.h = 0.5f;
        make_zlj(z);
        for (i32 l = 2; l <= LA; ++l) {
          HBEDT(l) = 0.0f;
          ZBEDB(l) = BELV(l);
          for (i32 k = 1; k <= KB; ++k) ZLJBEDA(k, l) = 0.0;
        }
        ZLJBEDA(1, 2) = 60.0 * ZLJBEDDEN(1, 2);
        ZLJBEDA(1, 4) = 80.0 * ZLJBEDDEN(1, 4);
        KOVA_CONSOLE_TO_STDERR(MORPHJ());
      },
      ::testing::ExitedWithCode(1), "NEG DEPTH DUE TO MORPH CHANGE");
  // Two records for each failing cell, in cell order, then the crash restart.
  const std::string log = log_text();
  EXPECT_EQ(testing::occurrences(log, "NEG DEPTH DUE TO MORPH CHANGE     1    1"), 1) << log;
  EXPECT_EQ(testing::occurrences(log, "NEG DEPTH DUE TO MORPH CHANGE     2    3"), 1) << log;
  EXPECT_EQ(testing::occurrences(log, "NEG DEPTH DUE TO MORPH CHANGE     1    3"), 1) << log;
  EXPECT_EQ(testing::occurrences(log, "NEG DEPTH DUE TO MORPH CHANGE     4    3"), 1) << log;
  EXPECT_LT(log.find("    1    1"), log.find("    1    3"));
  EXPECT_TRUE(std::filesystem::exists("#output/CRASHST.OUT"));
}

}  // namespace
}  // namespace kova
