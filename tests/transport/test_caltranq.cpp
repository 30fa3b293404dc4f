// The interface transport step: its worked example, a uniform field under every scheme when
// the flows satisfy continuity, bed and surface values untouched, the level exchange by step
// kind, and zero-gradient open boundaries.
#include <gtest/gtest.h>

#include <cmath>

#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::add_conc_boundary;
using testing::FlowDriver;
using testing::make_transport_basin;
using testing::ObcSide;
using testing::TransportSetup;

void setup(int ni, int nj, int kc) {
  TransportSetup s;
  s.ni = ni;
  s.nj = nj;
  s.kc = kc;
  // One concentration boundary on each side, enough for the open-boundary test below, which adds
  // one per side.
  s.ncbs = s.ncbw = s.ncbe = s.ncbn = 1;
  make_transport_basin(s);
}

TEST(Caltranq, WorkedExampleGivesPointSix) {
  setup(4, 1, 3);
  TIMELOOPOPT = 1;
  DT = 10.0f;
  const i32 l = LIJ(2, 1);
  // Both faces of the cell carry 2, so the volume balances and only the difference in
  // concentration changes the cell.
  QXTRAN(l, 1) = QXTRAN(l + 1, 1) = 2.0f;
  TURBQ(l - 1, 1) = 1.0f;  // previous level
  TURBQ(l, 1) = 0.5f;
  H1P(l) = 1.0f;
  HPAUX(l) = 1.0f;
  CELLAREAINV(l) = 0.01f;
  CALTRANQ(2, 0, TURBQ2, TURBQ);
  // Each face takes the upstream cell's value at the previous level: 2 x 1.0 = 2 enters and 2 x
  // 0.5 = 1 leaves. The new value is then (0.5 x 1 + 10 x 0.01 x (2 - 1)) x 1 = 0.6.
  EXPECT_EQ(TURBCOEFB(l, 1), 2.0f);
  EXPECT_EQ(TURBCOEFB(l + 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(HCTRANQ(l, 1), 0.6f);
  EXPECT_FLOAT_EQ(TURBQ2(l, 1), 0.6f);
  EXPECT_EQ(DTSTEP, 10.0f);
  EXPECT_EQ(TURBQ(l, 1), 0.5f) << "no level exchange on a two-level step";
}

TEST(Caltranq, UniformFieldStaysUniformAndBedAndSurfaceAreKept) {
  struct Case {
    const char* name;
    int istl, scheme;
  };
  const Case cases[] = {{"two-level step, any scheme", 2, 1},
                        {"leapfrog upwind", 3, 0},
                        {"leapfrog central", 3, 1},
                        {"leapfrog mean of the levels", 3, 2},
                        {"leapfrog scheme 5", 3, 5}};
  for (const Case& c : cases)
    for (int kc : {1, 3}) {
      setup(5, 4, kc);
      ISADVSCHEME(0) = c.scheme;
      // Bed and surface start at the interior value too, so vertical flow brings in nothing
      // different from the ends of the column.
      const f32 q0 = 0.25f, qbed = q0, qtop = q0;
      for (i32 l = 1; l <= LC; ++l)
        for (i32 k = 0; k <= KC; ++k) {
          const f32 v = k == 0 ? qbed : k == KC ? qtop : q0;
          TURBQ2(l, k) = TURBQ(l, k) = v;
        }
      FlowDriver flows(17, 0.3f, 0.02f, 3000.0f);
      for (int n = 1; n <= 100; ++n) {
        flows.step(n, c.istl);
        CALTRANQ(c.istl, 0, TURBQ2, TURBQ);
      }
      for (i32 l = 2; l <= LA; ++l) {
        // With one layer KC - 1 is 0, so the bound is raised to 1 to check the interface that is
        // transported there. The tolerance admits rounding; the kept bed and surface values below
        // must match exactly.
        for (i32 k = 1; k <= std::max(KC - 1, 1); ++k)
          EXPECT_NEAR(TURBQ2(l, k), q0, 1e-5f * q0) << c.name << " KC " << KC;
        if (KC < 2) continue;  // one layer: interface 1 is the surface and is transported
        EXPECT_EQ(TURBQ2(l, 0), qbed) << c.name;
        EXPECT_EQ(TURBQ2(l, KC), qtop) << c.name;
        EXPECT_EQ(TURBQ(l, 0), qbed) << c.name;
        EXPECT_EQ(TURBQ(l, KC), qtop) << c.name;
      }
    }
}

TEST(Caltranq, LevelsAreExchangedOnLeapfrogAndDynamicSteps) {
  struct Case {
    int istl, dyn;
    f32 step;
    bool exchange;
  };
  // The leapfrog step spans 2 x 10 = 20, while the dynamic step uses DTDYN = 7 and exchanges
  // levels even with istl 2.
  for (const Case& c :
       {Case{2, 0, 10.0f, false}, Case{3, 0, 20.0f, true}, Case{2, 1, 7.0f, true}}) {
    setup(3, 3, 3);
    DYNSTEP_FLAG = c.dyn;
    DTDYN = 7.0f;
    for (i32 l = 1; l <= LC; ++l)
      for (i32 k = 0; k <= KC; ++k) {
        // The two levels differ at bed and surface (5 and 6), so an exchange that reached these
        // interfaces would show.
        const bool edge = k == 0 || k == KC;
        TURBQ2(l, k) = edge ? 5.0f : 2.0f;
        TURBQ(l, k) = edge ? 6.0f : 1.0f;
      }
    CALTRANQ(c.istl, 0, TURBQ2, TURBQ);
    EXPECT_EQ(DTSTEP, c.step);
    EXPECT_EQ(TURBQ(LIJ(2, 2), 1), c.exchange ? 2.0f : 1.0f);
    EXPECT_EQ(TURBQ2(LIJ(2, 2), 1), 1.0f) << "no flow: the old level";
    for (i32 l = 1; l <= LC; ++l)
      for (FArray<f32, 2>* a : {&TURBQ2, &TURBQ}) {
        EXPECT_EQ((*a)(l, 0), a == &TURBQ2 ? 5.0f : 6.0f) << "bed";
        EXPECT_EQ((*a)(l, KC), a == &TURBQ2 ? 5.0f : 6.0f) << "surface";
      }
    // The flag is global and would otherwise carry over into the next case and later tests.
    DYNSTEP_FLAG = 0;
  }
}

TEST(Caltranq, OpenBoundaryCellsTakeTheirInteriorNeighbourValue) {
  setup(5, 5, 2);
  // Every cell holds its own index, so a copied value tells which cell it came from.
  for (i32 l = 1; l <= LC; ++l)
    for (i32 k = 0; k <= KC; ++k) TURBQ2(l, k) = TURBQ(l, k) = static_cast<f32>(l);
  add_conc_boundary(ObcSide::kSouth, 3, 1);
  add_conc_boundary(ObcSide::kWest, 1, 3);
  add_conc_boundary(ObcSide::kEast, 5, 3);
  add_conc_boundary(ObcSide::kNorth, 3, 5);
  // Set after the boundaries are added: they are in the tables, yet with a count of 0 no cell may
  // take its neighbour's value.
  NOPENBC = 0;
  CALTRANQ(2, 0, TURBQ2, TURBQ);
  EXPECT_EQ(TURBQ2(LIJ(3, 1), 1), static_cast<f32>(LIJ(3, 1))) << "no open boundary: kept";
  NOPENBC = 1;
  CALTRANQ(2, 0, TURBQ2, TURBQ);
  EXPECT_EQ(TURBQ2(LIJ(3, 1), 1), TURBQ2(LIJ(3, 2), 1));
  EXPECT_EQ(TURBQ2(LIJ(1, 3), 1), TURBQ2(LIJ(2, 3), 1));
  EXPECT_EQ(TURBQ2(LIJ(5, 3), 1), TURBQ2(LIJ(4, 3), 1));
  EXPECT_EQ(TURBQ2(LIJ(3, 5), 1), TURBQ2(LIJ(3, 4), 1));
}

}  // namespace
}  // namespace kova
