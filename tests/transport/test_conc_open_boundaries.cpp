// Concentration open boundaries: by side, inflow, outflow and zero flow, the recovery ramp
// after an outflow, the salinity cap, the outflow-only treatment of the cohesive work field,
// the mid-level form, and the ramp as the transport step meets it step after step.
#include <gtest/gtest.h>

#include <string>

#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::add_conc_boundary;
using testing::make_transport_basin;
using testing::ObcSide;
using testing::TransportSetup;

enum class Ramp { kDone, kHalfway, kNone };

struct Row {
  const char* name;
  ObcSide side;
  f32 qin;  // flow at the inner face, positive into the domain
  i32 mcon;
  Ramp ramp;
  f32 clast;  // value at the last outflow
  f32 cp;     // previous level of the boundary cell
  bool outflow_only, shift_in, shift_out, midlevel;
  f32 want_c, want_cp;
  bool recorded;
};

TEST(ConcOpenBoundaries, EachSideTakesItsInflowOrOutflowValue) {
  // cp and c of the cell, face flux 12, dt x area^-1 x depth^-1 = 10 x 1e-4 x 0.5 = 5e-4;
  // boundary values 20 (bed) and 30 (surface) plus a series value 1; layer 1 of two.
  const Row rows[] = {
      {"south outflow", ObcSide::kSouth, -3, 3, Ramp::kDone, 0, 6, false, false, false, false,
       6.0f + (-18.0f - 12.0f) * 5e-4f, 6, true},
      {"south inflow after the ramp, previous level shifted", ObcSide::kSouth, 3, 3, Ramp::kDone, 0,
       6, false, true, false, false, 21, 8, false},
      {"south zero flow counts as outflow", ObcSide::kSouth, 0, 3, Ramp::kDone, 0, 6, false, false,
       false, false, 6.0f - 12.0f * 5e-4f, 6, true},
      {"west outflow", ObcSide::kWest, -3, 3, Ramp::kDone, 0, 6, false, false, false, false,
       6.0f + (-18.0f - 12.0f) * 5e-4f, 6, true},
      {"east outflow, previous level shifted", ObcSide::kEast, -3, 3, Ramp::kDone, 0, 6, false,
       false, true, false, 6.0f - (18.0f - 12.0f) * 5e-4f, 8, true},
      {"north outflow", ObcSide::kNorth, -3, 3, Ramp::kDone, 0, 6, false, false, false, false,
       6.0f - (18.0f - 12.0f) * 5e-4f, 6, true},
      {"east inflow halfway up the ramp", ObcSide::kEast, 3, 3, Ramp::kHalfway, 11, 6, false, false,
       false, false, 11.0f + 0.5f * (21.0f - 11.0f), 6, false},
      {"north inflow without a ramp", ObcSide::kNorth, 3, 3, Ramp::kNone, 11, 6, false, false,
       false, false, 21, 6, false},
      {"west inflow ramp from a negative value is floored", ObcSide::kWest, 3, 3, Ramp::kHalfway,
       -40, 6, false, false, false, false, 0, 6, false},
      {"salinity leaving is capped at the layer-1 boundary salinity", ObcSide::kSouth, -3, 1,
       Ramp::kDone, 0, 30, false, false, false, false, 21, 30, true},
      {"cohesive work field: inflow keeps its value", ObcSide::kSouth, 3, 3, Ramp::kDone, 0, 6,
       true, true, false, false, 8, 6, false},
      {"cohesive work field: zero flow keeps its value", ObcSide::kSouth, 0, 3, Ramp::kDone, 0, 6,
       true, false, false, false, 8, 6, false},
      {"cohesive work field: outflow, no record", ObcSide::kEast, -3, 3, Ramp::kDone, 0, 6, true,
       false, false, false, 6.0f - (18.0f - 12.0f) * 5e-4f, 6, false},
      {"mid-level outflow", ObcSide::kSouth, -3, 3, Ramp::kDone, 0, 6, false, false, false, true,
       7.0f + 0.5f * (6.0f - 8.0f) * 2.0f * 0.5f + (-21.0f - 12.0f) * 5e-4f, 6, true},
  };
  for (const Row& r : rows) {
    TransportSetup s;
    s.ni = 3;
    s.nj = 3;
    s.kc = 2;
    s.dx = s.dy = 100.0f;
    s.ncbs = s.ncbw = s.ncbe = s.ncbn = 1;
    s.nconser = 1;
    make_transport_basin(s);
    N = 50;
    const int pos[4][2] = {{2, 1}, {1, 2}, {3, 2}, {2, 3}};
    const int side = static_cast<int>(r.side);
    add_conc_boundary(r.side, pos[side][0], pos[side][1]);
    const i32 l = LIJ(pos[side][0], pos[side][1]);
    // Inner face: V face of the cell north of a south cell, U face of the cell east of a west
    // cell, the cell's own U or V face on the east and north sides.
    const i32 face = side == 0 ? LJPLUS(l) : side == 1 ? l + 1 : l;
    const f32 q = side <= 1 ? r.qin : -r.qin;
    for (i32 k = 1; k <= KC; ++k) {
      if (side == 0 || side == 3) {
        QYTRAN(face, k) = q;
        FYTRAN(face, k, 1) = 12.0f;
      } else {
        QXTRAN(face, k) = q;
        FXTRAN(face, k, 1) = 12.0f;
      }
      SAL(l, k) = 8.0f;
      SAL1(l, k) = r.cp;
    }
    HP(l) = 2.0f;
    HPAUX(l) = 0.5f;
    H2P(l) = 2.0f;
    FArray<f32, 3>* con[] = {&OBCCON1, &OBCCON2, &OBCCON3, &OBCCON4};
    FArray<i32, 2>* ser[] = {&OBCCSER1, &OBCCSER2, &OBCCSER3, &OBCCSER4};
    FArray<i32, 1>* ntsr[] = {&OBCNTSR1, &OBCNTSR2, &OBCNTSR3, &OBCNTSR4};
    FArray<f32, 3>* clos[] = {&OBCCLOS1, &OBCCLOS2, &OBCCLOS3, &OBCCLOS4};
    FArray<i32, 3>* nlos[] = {&OBCNLOS1, &OBCNLOS2, &OBCNLOS3, &OBCNLOS4};
    for (i32 m : {1, r.mcon}) {
      (*con[side])(1, 1, m) = 20.0f;
      (*con[side])(1, 2, m) = 30.0f;
      (*ser[side])(1, m) = 1;
      for (i32 k = 1; k <= KC; ++k) {
        CSERNOW(k, 1, m) = 1.0f;
        (*clos[side])(1, k, m) = r.clast;
        (*nlos[side])(1, k, m) = r.ramp == Ramp::kHalfway ? N - 5 : 0;
      }
    }
    (*ntsr[side])(1) = r.ramp == Ramp::kNone ? 0 : 10;

    ConcBoundaryStep b;
    b.c = SAL;
    b.cp = SAL1;
    b.fx = LayerField(FXTRAN, 1);
    b.fy = LayerField(FYTRAN, 1);
    b.mcon = r.mcon;
    b.dt = 10.0f;
    b.outflow_only = r.outflow_only;
    b.shift_on_inflow = r.shift_in;
    b.shift_on_outflow = r.shift_out;
    b.midlevel = r.midlevel;
    conc_open_boundaries(b);
    EXPECT_NEAR(SAL(l, 1), r.want_c, 1e-5f) << r.name;
    EXPECT_NEAR(SAL1(l, 1), r.want_cp, 1e-6f) << r.name;
    if (r.recorded) {
      EXPECT_EQ((*nlos[side])(1, 1, r.mcon), N) << r.name;
      EXPECT_EQ((*clos[side])(1, 1, r.mcon), SAL(l, 1)) << r.name;
    } else {
      EXPECT_NE((*nlos[side])(1, 1, r.mcon), N) << r.name;
    }
    if (!r.outflow_only && r.qin > 0 && r.ramp == Ramp::kDone) {
      EXPECT_NEAR(SAL(l, 2), 31.0f, 1e-5f) << r.name << ": surface value of layer 2";
    }
  }
}

// A west boundary of a channel whose flow leaves for five steps and then enters: after the
// turn the boundary dye recovers from its last outflow value over ten steps.
TEST(ConcOpenBoundaries, InflowRecoversFromTheLastOutflowValueOverItsSteps) {
  TransportSetup s;
  s.ni = 6;
  s.nj = 1;
  s.ncbw = 1;
  s.nconser = 1;
  make_transport_basin(s);
  add_conc_boundary(ObcSide::kWest, 1, 1);
  const i32 lb = LIJ(1, 1);
  OBCNTSR2(1) = 10;
  OBCCON2(1, 1, 3) = OBCCON2(1, 2, 3) = 40.0f;  // boundary dye
  ISTRAN(3) = 1;
  for (i32 l = 2; l <= LA; ++l) DYE(l, 1) = l == lb ? 0.0f : 10.0f;
  f32 clast = 0.0f;
  for (int n = 1; n <= 15; ++n) {
    N = n;
    const f32 q = n <= 5 ? -200.0f : 200.0f;
    for (i32 l = 3; l <= LA; ++l) QXTRAN(l, 1) = q;
    CALCONC(2, 1);
    if (n == 5) clast = DYE(lb, 1);
    if (n == 5 + 5) {
      EXPECT_NEAR(DYE(lb, 1), clast + 0.5f * (40.0f - clast), 1e-4f);
    }
    if (n == 5 + 10) {
      EXPECT_EQ(DYE(lb, 1), 40.0f);
    }
  }
  EXPECT_EQ(OBCNLOS2(1, 1, 3), 5);
  EXPECT_EQ(OBCCLOS2(1, 1, 3), clast);
  EXPECT_LT(clast, 10.0f) << "the outflow took the channel's dye out of the boundary cell";
}

}  // namespace
}  // namespace kova
