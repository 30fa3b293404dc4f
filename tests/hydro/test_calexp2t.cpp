// The explicit momentum terms of the two-time-level scheme: advection in both forms, jets,
// Coriolis at open boundaries, boundary factors, vegetation drag, wet and dry depth sums, the
// channel momentum exchange, the interface terms, thread-count independence, and two physical
// answers: an inertial oscillation keeps its period and speed, and the surface drops through a
// width contraction by the change of the velocity head.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hydro_test.hpp"
#include "momentum_fixture.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;
using testing::momentum_basin;
using testing::random_flow;

class Calexp2tTest : public HydroTest {};

std::vector<f32> copy2(const FArray<f32, 2>& a) { return std::vector<f32>(a.begin(), a.end()); }
std::vector<f32> copy1(const FArray<f32, 1>& a) { return std::vector<f32>(a.begin(), a.end()); }

BasinSetup small(int kc, int threads = 1) {
  BasinSetup s;
  s.ni = 6;
  s.nj = 5;
  s.kc = kc;
  s.threads = threads;
  s.eta = 0.3f;
  s.bed = [](int i, int j) { return -(4.0f + 0.5f * static_cast<float>(i + 2 * j)); };
  return s;
}

TEST_F(Calexp2tTest, StillFluidGivesZeroTermsInBothAdvectionForms) {
  for (i32 form : {0, 1}) {
    momentum_basin(small(2));
    random_flow(7);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) QXLAY(l, k) = QYLAY(l, k) = WVEL(l, k) = 0.0f;
    MOMFLAG2 = form;
    C11APAR2 = C11APAR3 = C11APAR4 = 0.7f;
    CALEXP2T();
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        EXPECT_EQ(FXMOM(l, k), 0.0f) << form;
        EXPECT_EQ(FYMOM(l, k), 0.0f) << form;
      }
    for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(EXPTERMD(l), 0.0f) << form;
  }
}

TEST_F(Calexp2tTest, TwoLayerFormEqualsStandardFormForEqualLayerFlows) {
  std::vector<f32> ref[6];
  for (i32 form : {0, 1}) {
    momentum_basin(small(2));
    random_flow(11);
    for (i32 l = 2; l <= LA; ++l) {
      QXLAY(l, 2) = QXLAY(l, 1);
      QYLAY(l, 2) = QYLAY(l, 1);
    }
    MOMFLAG2 = form;
    C11APAR2 = C11APAR3 = C11APAR4 = 1.3f;
    CALEXP2T();
    const std::vector<f32> now[6] = {copy2(TURBCOEFA), copy2(TURBCOEFB), copy2(TURBCOEFC),
                                     copy2(TURBCOEFD), copy2(FXMOM),     copy2(FYMOM)};
    if (form == 0) {
      for (int i = 0; i < 6; ++i) ref[i] = now[i];
    } else {
      for (int i = 0; i < 6; ++i) EXPECT_EQ(now[i], ref[i]) << "array " << i;
    }
  }
  // Layer flows that differ make the correction act.
  std::vector<f32> standard;
  for (i32 form : {0, 1}) {
    momentum_basin(small(2));
    random_flow(11);
    MOMFLAG2 = form;
    C11APAR2 = C11APAR3 = C11APAR4 = 1.3f;
    CALEXP2T();
    if (form == 0)
      standard = copy2(FXMOM);
    else
      EXPECT_NE(copy2(FXMOM), standard);
  }
}

TEST_F(Calexp2tTest, OneLayerSkipsTheInterfaceStepsAndSumsTheLayerItself) {
  momentum_basin(small(1));
  random_flow(3);
  for (i32 l = 2; l <= LA; ++l) {
    WVEL(l, 1) = 0.01f;  // a surface flux would change the layer terms after the sums
    WTEMP(l, 1) = DZAUXLK(l, 1) = 7.0f;
    BUOY(l, 1) = 0.001f * static_cast<f32>(l);
  }
  BUOYSCALE = 1.0f;
  GBUOY = GRAV;
  NWINDSER = 1;
  for (i32 l = 2; l <= LA; ++l) WINDSTRY(l) = 1e-4f;
  CALEXP2T();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(WTEMP(l, 1), 7.0f);
    EXPECT_EQ(DZAUXLK(l, 1), 7.0f);
    EXPECT_EQ(BCLINX(l, 1), 0.0f);
    EXPECT_EQ(EXPTERMD(l), FXMOM(l, 1));
    EXPECT_EQ(EXPTERMC(l), FYMOM(l, 1));
  }
}

TEST_F(Calexp2tTest, DryCellHasZeroDepthSumsUnderWettingAndDrying) {
  for (i32 wetdry : {0, 1}) {
    momentum_basin(small(2));
    const i32 dry = LIJ(3, 3);
    CELLWET(dry) = false;
    WETDRY = wetdry;
    MOMOPT8 = 1;  // a body force reaches dry cells as well
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) EXPINPB(l, k) = 1e-3f;
    CALEXP2T();
    const f32 body = -YLENU(dry) * HU(dry) * 1e-3f;
    EXPECT_FLOAT_EQ(FXMOM(dry, 1), body);
    if (wetdry == 0)
      EXPECT_FLOAT_EQ(EXPTERMD(dry), body);
    else
      EXPECT_EQ(EXPTERMD(dry), 0.0f);
  }
}

TEST_F(Calexp2tTest, BoundaryListScalesItsCellsOnly) {
  momentum_basin(small(1));
  random_flow(5);
  CALEXP2T();
  const std::vector<f32> fx = copy2(FXMOM), fy = copy2(FYMOM);
  const i32 a = LIJ(2, 2), b = LIJ(4, 3);
  NBCLIST = 2;
  LBCFLAG(1) = a, LBCFLAGV(1) = a + 1, LBCFLAGU(1) = LJPLUS(a);
  LBCFLAG(2) = b, LBCFLAGV(2) = 0, LBCFLAGU(2) = 0;  // 0 falls on the dummy cell 1
  for (i32 l : {a, a + 1, LJPLUS(a), b}) OBCFACD(l) = OBCFACC(l) = 0.5f;
  CALEXP2T();
  auto at = [](i32 l) { return static_cast<std::size_t>(FXMOM.index(l, 1)); };
  for (i32 l = 2; l <= LA; ++l) {
    const f32 sx = (l == a || l == a + 1 || l == b) ? 0.5f : 1.0f;
    const f32 sy = (l == a || l == LJPLUS(a) || l == b) ? 0.5f : 1.0f;
    EXPECT_EQ(FXMOM(l, 1), sx * fx[at(l)]) << l;
    EXPECT_EQ(FYMOM(l, 1), sy * fy[at(l)]) << l;
  }
}

// A uniform rotation with a V velocity that differs at the boundary cells: at a face next to a
// boundary cell of radiation switch 2 the force uses the interior cell only.
TEST_F(Calexp2tTest, CoriolisIsOneSidedNextToRadiationSwitchTwoCells) {
  struct Case {
    testing::ObcSide side;
    int radiation;
  };
  for (const Case c : {Case{testing::ObcSide::kWest, 2}, Case{testing::ObcSide::kWest, 1},
                       Case{testing::ObcSide::kEast, 2}, Case{testing::ObcSide::kSouth, 2},
                       Case{testing::ObcSide::kNorth, 2}}) {
    BasinSetup s = small(1);
    const int ni = s.ni, nj = s.nj;
    for (int m = 2; m <= 4; ++m) {
      using testing::ObcSide;
      if (c.side == ObcSide::kWest) s.open.push_back({c.side, 1, m, c.radiation});
      if (c.side == ObcSide::kEast) s.open.push_back({c.side, ni, m, c.radiation});
      if (c.side == ObcSide::kSouth) s.open.push_back({c.side, m, 1, c.radiation});
      if (c.side == ObcSide::kNorth) s.open.push_back({c.side, m, nj, c.radiation});
    }
    momentum_basin(s);
    MOMSRCLOG = true;
    for (i32 l = 2; l <= LA; ++l) {
      EXPTERMG(l) = 1e-4f;
      const bool edge = IL(l) == 1 || IL(l) == ni || JL(l) == 1 || JL(l) == nj;
      VVEL(l, 1) = edge ? 0.9f : 0.2f;
      UVEL(l, 1) = edge ? -0.7f : 0.1f;
    }
    CALEXP2T();
    for (i32 m = 1; m <= 3; ++m) {
      if (c.side == testing::ObcSide::kWest) {
        const i32 e = OBCL2(m) + 1;
        const f32 one = 0.5f * FXYWORK(e, 1) * (VVEL(LJPLUS(e), 1) + VVEL(e, 1));
        const f32 two = 0.25f * ((VVEL(LJPLUS(e), 1) + VVEL(e, 1)) * FXYWORK(e, 1) +
                                 (VVEL(LIMINUSJPLUS(e), 1) + VVEL(e - 1, 1)) * FXYWORK(e - 1, 1));
        EXPECT_FLOAT_EQ(CORCURU(e, 1), c.radiation == 2 ? one : two);
      } else if (c.side == testing::ObcSide::kEast) {
        const i32 l = OBCL3(m);
        EXPECT_FLOAT_EQ(CORCURU(l, 1),
                        0.5f * FXYWORK(l - 1, 1) * (VVEL(LIMINUSJPLUS(l), 1) + VVEL(l - 1, 1)));
      } else if (c.side == testing::ObcSide::kSouth) {
        const i32 n = LJPLUS(OBCL1(m));
        EXPECT_FLOAT_EQ(CORCURV(n, 1), 0.5f * FXYWORK(n, 1) * (UVEL(n + 1, 1) + UVEL(n, 1)));
      } else {
        const i32 l = OBCL4(m), ls = LJMINUS(l);
        EXPECT_FLOAT_EQ(CORCURV(l, 1),
                        0.5f * FXYWORK(ls, 1) * (UVEL(LIPLUSJMINUS(l), 1) + UVEL(ls, 1)));
      }
    }
  }
}

TEST_F(Calexp2tTest, CoriolisTotalDecidesWhetherTheTermsExist) {
  momentum_basin(small(1));
  random_flow(9);
  MOMSRCLOG = true;
  for (i32 l = 2; l <= LA; ++l) CORCURU(l, 1) = CORCURV(l, 1) = 3.0f;
  CALEXP2T();  // no rotation and no metrics: the total is 0 and the terms are zeroed
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(CORCURU(l, 1), 0.0f);
  MOMSRCLOG = false;
  for (i32 l = 2; l <= LA; ++l) CORCURU(l, 1) = 3.0f;
  CALEXP2T();  // without the switch they are left as they were
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(CORCURU(l, 1), 3.0f);
}

TEST_F(Calexp2tTest, UniformVegetationDragLeavesNoPerLayerDeviation) {
  momentum_basin(small(3));
  testing::set_layers({0.2f, 0.3f, 0.5f});
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      UVEL(l, k) = 0.3f * FACEU(l);
      VVEL(l, k) = -0.4f * FACEV(l);
      EXPLKB(l, k) = EXPLKA(l, k) = 0.01f;
    }
  CALEXP2T();
  const std::vector<f32> fx = copy2(FXMOM);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) EXPLKB(l, k) = EXPLKA(l, k) = 0.01f;
  VEGOPTION = 1;
  CALEXP2T();
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) EXPECT_NEAR(FXMOM(l, k), fx[FXMOM.index(l, k)], 1e-5f);
  const i32 l = LIJ(3, 3);
  const f32 vbar =
      0.25f * (VVEL(l, 1) + VVEL(l - 1, 1) + VVEL(LJPLUS(l), 1) + VVEL(LIMINUSJPLUS(l), 1));
  const f32 rate = std::sqrt(0.09f + vbar * vbar) * 0.01f * VFLOWHD(l) * 3.0f;
  EXPECT_NEAR(EXPTERMB(l), rate, 1e-6f * rate);
  const i32 wall = LIJ(1, 3);  // closed west face: no drag
  EXPECT_EQ(EXPLKB(wall, 1), 0.0f);
  EXPECT_EQ(EXPTERMB(wall), 0.0f);
}

// Jet momentum by face code and flow sign: the withdrawal side +Q^2/(H Dk^2 w) on the face of
// its code, the return side -cos(angle) times that; a jet that moves leaves nothing behind.
TEST_F(Calexp2tTest, JetMomentumFollowsItsCellAndLeavesNoPhantom) {
  momentum_basin(small(2));
  NWRCELL = 1;
  const i32 up = LIJ(2, 2), down = LIJ(5, 4);
  WR_IU(1) = 2, WRIUP(1) = 2, WRJUP(1) = 1;
  WR_ID(1) = 5, WRIDN(1) = 4, WRJDN(1) = 2;
  WRCARD(1) = 1.0f;
  WRSERID(1) = 1;
  WRINT8(1) = 3;  // east face of the active cell
  WRINT9(1) = 4;  // north face of the return cell
  WRREAL10(1) = 2.0f;
  WRREAL11(1) = 4.0f;
  WRREAL12(1) = 60.0f;
  WRFLOW(1) = 2.0f;
  CALEXP2T();
  const f32 d = 0.5f;  // layer fraction
  const f32 m_up = 9.0f / (H1P(up) * d * d * 2.0f);
  EXPECT_FLOAT_EQ(FXMOM(up + 1, 1), m_up);
  const f32 m_ret = std::cos(0.017453f * 60.0f) * 9.0f / (H1P(down) * d * d * 4.0f);
  EXPECT_FLOAT_EQ(FYMOM(LJPLUS(down), 2), -m_ret);

  WRFLOW(1) = -2.0f;  // the withdrawal-side jet moves to the return cell
  CALEXP2T();
  EXPECT_EQ(FXMOM(up + 1, 1), 0.0f);
  const f32 m_moved = 9.0f / (H1P(down) * d * d * 2.0f);
  EXPECT_FLOAT_EQ(FXMOM(down + 1, 2), m_moved);
  const f32 q = 1.0f - 2.0f;
  EXPECT_FLOAT_EQ(FYMOM(LJPLUS(down), 2),
                  -std::cos(0.017453f * 60.0f) * q * q / (H1P(down) * d * d * 4.0f));

  WRREAL12(1) = 90.0f;  // a return jet at right angles is almost nothing
  CALEXP2T();
  EXPECT_LT(std::fabs(FYMOM(LJPLUS(down), 2)), 1e-5f * m_moved);
}

TEST_F(Calexp2tTest, MfluxDiagnosticIsDeletedOnTheFirstDebugStep) {
  for (bool debug : {false, true}) {
    momentum_basin(small(1));
    std::ofstream("#output/MFLUX.DIA") << "old\n";
    IDEBUG = debug;
    N = 1;
    CALEXP2T();
    N = 2;
    CALEXP2T();
    EXPECT_EQ(std::filesystem::exists("#output/MFLUX.DIA"), !debug);
  }
}

// Per link, the momentum the flow carries out of the donor is what the receiver gets, turned
// into the receiver's grid directions; links that share a donor pass on only their own flow.
TEST_F(Calexp2tTest, ChannelLinkMovesItsOwnMomentumFromDonorToReceiver) {
  struct Case {
    const char* name;
    f32 q1, q2;  // flows of the two links (positive into the channel cell)
    f32 angle;   // rotation of the receiving cells' grid [degrees]
  };
  const Case cases[] = {{"into the channel cells", 3.0f, 5.0f, 0.0f},
                        {"out of the channel cells", -3.0f, -5.0f, 0.0f},
                        {"mixed, rotated receivers", 3.0f, -5.0f, 30.0f},
                        {"no flow", 0.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    BasinSetup s = small(2);
    s.ni = 9;
    s.nchandim = 2;
    momentum_basin(s);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        UVEL(l, k) = 0.2f + 0.1f * static_cast<f32>(k);
        VVEL(l, k) = -0.1f;
      }
    auto run = [&](i32 option) {
      CHANOPTION = option;
      CALEXP2T();
      return std::make_pair(copy2(FXMOM), copy2(FYMOM));
    };
    NCHANCON = 0;
    const auto ref = run(3);
    // Two links share the host (2, 3); channel cells (7, 2) and (7, 4).
    const i32 host = LIJ(2, 3), ch1 = LIJ(7, 2), ch2 = LIJ(7, 4);
    NCHANCON = 2;
    CHANTYPE(1) = 2, CHANLCHAN2(1) = ch1, CHANLHOST(1) = host, CHANFLOWA(1) = c.q1;
    CHANTYPE(2) = 1, CHANLCHAN2(2) = ch2, CHANLCHAN(2) = host, CHANFLOWB(2) = c.q2;
    const f32 rad = c.angle * 3.14159265f / 180.0f;
    for (i32 l : {ch1, ch2, host}) {
      ROTUE(l) = std::cos(rad), ROTUN(l) = std::sin(rad);
      ROTVE(l) = -std::sin(rad), ROTVN(l) = std::cos(rad);
    }
    const auto got = run(3);
    // Change of each cell's momentum, as east and north components, summed over its faces.
    auto change = [&](i32 l) {
      const f32 dx = -(got.first[FXMOM.index(l, 1)] - ref.first[FXMOM.index(l, 1)] +
                       got.first[FXMOM.index(l + 1, 1)] - ref.first[FXMOM.index(l + 1, 1)]);
      const f32 dy =
          -(got.second[FYMOM.index(l, 1)] - ref.second[FYMOM.index(l, 1)] +
            got.second[FYMOM.index(LJPLUS(l), 1)] - ref.second[FYMOM.index(LJPLUS(l), 1)]);
      return std::make_pair(ROTUE(l) * dx + ROTVE(l) * dy, ROTUN(l) * dx + ROTVN(l) * dy);
    };
    f32 east = 0.0f, north = 0.0f;
    for (i32 l : {host, ch1, ch2}) {
      east += change(l).first;
      north += change(l).second;
    }
    EXPECT_NEAR(east, 0.0f, 1e-4f) << c.name;
    EXPECT_NEAR(north, 0.0f, 1e-4f) << c.name;
    // Link 1 alone: what its donor loses is its own flow times the donor's layer momentum.
    const i32 donor1 = c.q1 > 0.0f ? host : ch1;
    const f32 carried = 0.5f * 0.5f * std::fabs(c.q1) * (UVEL(donor1, 1) + UVEL(donor1 + 1, 1));
    if (donor1 == ch1) {
      EXPECT_NEAR(change(ch1).first, -carried, 1e-5f) << c.name;
    }
    if (c.q1 == 0.0f) {
      EXPECT_EQ(got.first, ref.first) << c.name;
    }
  }
}

// Baroclinic interface terms: zero for uniform buoyancy (forms 0 and 1), the four-layer form
// equals the interface form with two layers, and over a flat bed with equal depths the
// interface form is GBUOY W H^2 (D_K+1 dB_K+1 + D_K dB_K).
TEST_F(Calexp2tTest, BaroclinicInterfaceTerms) {
  auto setup = [](int kc) {
    momentum_basin(small(kc));
    BUOYSCALE = 1.0f;
    GBUOY = GRAV;
  };
  for (i32 form : {0, 1}) {
    setup(4);
    MOMOPT12 = form;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) BUOY(l, k) = 0.004f;
    CALEXP2T();
    for (i32 k = 1; k <= KC - 1; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        EXPECT_NEAR(BCLINX(l, k), 0.0f, 1e-6f) << form;
        EXPECT_NEAR(BCLINY(l, k), 0.0f, 1e-6f) << form;
      }
  }
  std::vector<f32> form0;
  for (i32 form : {0, 1}) {
    setup(2);
    MOMOPT12 = form;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) BUOY(l, k) = testing::noise(l, k, 5, 0.0f, 0.01f);
    CALEXP2T();
    if (form == 0)
      form0 = copy2(BCLINX);
    else
      EXPECT_EQ(copy2(BCLINX), form0);
  }
  BasinSetup flat = small(2);
  flat.bed = [](int, int) { return -6.0f; };
  momentum_basin(flat);
  BUOYSCALE = 1.0f;
  GBUOY = GRAV;
  for (i32 l = 2; l <= LA; ++l) BUOY(l, 1) = BUOY(l, 2) = 0.001f * static_cast<f32>(IL(l));
  CALEXP2T();
  const i32 l = LIJ(4, 3);
  const f32 h = HU(l);
  EXPECT_FLOAT_EQ(BCLINX(l, 1), GRAV * WETDRYB(l) * h * h * (0.5f * 0.001f + 0.5f * 0.001f));
}

// The interface shear forcing of a fluid at rest under wind: only the uppermost interface gets
// the wind, with the weight D_KS / (D_KS + D_KC).
TEST_F(Calexp2tTest, WindEntersTheUppermostInterfaceWithItsLayerWeight) {
  momentum_basin(small(3));
  testing::set_layers({0.5f, 0.3f, 0.2f});
  NWINDSER = 1;
  for (i32 l = 2; l <= LA; ++l) {
    WINDSTRY(l) = 2e-4f;
    WINDSTRX(l) = -1e-4f;
  }
  CALEXP2T();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(WTEMP(l, 1), 0.0f);
    EXPECT_FLOAT_EQ(WTEMP(l, 2), 0.3f / 0.5f * 2e-4f);
    EXPECT_FLOAT_EQ(DZAUXLK(l, 2), 0.3f / 0.5f * -1e-4f);
    EXPECT_EQ(WTEMP(l, 3), 0.0f);
  }
}

// Every term on a rich configuration: rotation, metrics, vegetation, diffusion, buoyancy, body
// force, waves, jets and links; one and four threads agree to the bit.
TEST_F(Calexp2tTest, OneAndFourThreadsGiveTheSameTerms) {
  std::vector<std::vector<f32>> first;
  for (int threads : {1, 4, 3}) {
    BasinSetup s = small(3, threads);
    s.ni = 13;
    s.nj = 7;
    s.water = [](int i, int j) { return !(i == 6 && j > 2 && j < 6); };
    s.open.push_back({testing::ObcSide::kWest, 1, 3, 2});
    momentum_basin(s);
    random_flow(21);
    MOMSRCLOG = true;
    VEGOPTION = 1;
    HDIFFOPT = 1;
    MOMOPT8 = 1;
    ISWAVE = 2;
    WAVECOUNT = 10;
    N = 4;
    BUOYSCALE = 1.0f;
    GBUOY = GRAV;
    MOMOPT12 = 1;
    NWINDSER = 1;
    BCEXTRAN = 1;
    CHANOPTION = 3;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        BUOY(l, k) = testing::noise(l, k, 31, 0.0f, 0.01f);
        EXPLKA(l, k) = EXPLKB(l, k) = testing::noise(l, k, 32, 0.0f, 0.02f);
        HDMFLKA(l, k) = HDMFLKC(l, k) = testing::noise(l, k, 33, -1.0f, 1.0f);
        EXPINPB(l, k) = testing::noise(l, k, 34, -1e-4f, 1e-4f);
        WAVERADB(l, k) = testing::noise(l, k, 35, -1.0f, 1.0f);
        WAVEMASK(l) = true;
      }
    for (i32 l = 2; l <= LA; ++l) {
      EXPTERMG(l) = 1e-4f;
      GEOMU1(l) = testing::noise(l, 0, 36, -1.0f, 1.0f);
      WINDSTRY(l) = 1e-4f;
    }
    NCHANCON = 1;
    CHANTYPE(1) = 2, CHANLCHAN2(1) = LIJ(10, 4), CHANLHOST(1) = LIJ(3, 4), CHANFLOWA(1) = 4.0f;
    CALEXP2T();
    const std::vector<std::vector<f32>> now = {
        copy2(FXMOM),    copy2(FYMOM),    copy2(CORCURU),  copy2(CORCURV),  copy2(BCLINX),
        copy2(BCLINY),   copy2(WTEMP),    copy2(DZAUXLK),  copy1(EXPTERMA), copy1(EXPTERMB),
        copy1(EXPTERMC), copy1(EXPTERMD), copy1(EXPTERME), copy1(EXPTERMF)};
    if (first.empty())
      first = now;
    else
      for (std::size_t i = 0; i < now.size(); ++i)
        EXPECT_EQ(now[i], first[i]) << threads << " " << i;
  }
}

// Closed basin 10 m deep, f = 1e-4 1/s, frictionless: a wind of 10 m/s for 3 h starts a current
// that then turns clockwise with the inertial period 2 pi / f. The walls answer the wind with
// inertia-gravity waves that travel at sqrt(gH) = 9.9 m/s and, arriving from all four walls at
// once, disturb the centre of a 1000 km basin after 14 h; a basin 4100 km square in 100 km cells
// keeps them away from its centre for the 38 h of the measurement.
TEST_F(Calexp2tTest, InertialOscillationKeepsItsPeriodAndSpeed) {
  BasinSetup s;
  s.ni = s.nj = 41;
  s.dx = s.dy = 100000.0f;
  s.dt = 60.0f;
  s.eta = 0.0f;
  s.bed = [](int, int) { return -10.0f; };
  momentum_basin(s);
  RSQ_TOL = 1e-8f;
  MOMSRCLOG = true;
  for (i32 l = 2; l <= LA; ++l) EXPTERMG(l) = 1e-4f;
  const f32 tau = 1.2f / 1000.0f * 1.3e-3f * 100.0f;  // air density x drag x 10 m/s squared
  const i32 c = LIJ(21, 21);
  const f64 period = 2.0 * 3.14159265358979 / 1e-4;
  const int wind_steps = 3 * 3600 / 60;
  const int steps = wind_steps + static_cast<int>(2.0 * period / 60.0) + 1;
  std::vector<f64> angle;
  std::vector<f64> speed;
  for (int n = 1; n <= steps; ++n) {
    for (i32 l = 2; l <= LA; ++l) WINDSTRY(l) = n <= wind_steps ? tau * FACEU(l) : 0.0f;
    testing::momentum_step();
    if (n <= wind_steps) continue;
    const f64 u = 0.5 * (UVEL(c, 1) + UVEL(c + 1, 1));
    const f64 v = 0.5 * (VVEL(c, 1) + VVEL(LJPLUS(c), 1));
    angle.push_back(std::atan2(v, u));
    speed.push_back(std::sqrt(u * u + v * v));
  }
  // Unwrapped angle: clockwise rotation makes it fall.
  f64 turned = 0.0;
  for (std::size_t i = 1; i < angle.size(); ++i) {
    f64 d = angle[i] - angle[i - 1];
    if (d > 3.14159265358979) d -= 2.0 * 3.14159265358979;
    if (d < -3.14159265358979) d += 2.0 * 3.14159265358979;
    turned += d;
  }
  const f64 seconds = static_cast<f64>(angle.size() - 1) * 60.0;
  const f64 measured = 2.0 * 3.14159265358979 * seconds / -turned;
  EXPECT_LT(turned, 0.0) << "the current must turn clockwise";
  EXPECT_NEAR(measured / period, 1.0, 0.02);
  const f64 s0 = speed.front();
  for (f64 v : speed) EXPECT_NEAR(v / s0, 1.0, 0.05);
}

// Steady frictionless flow along one row of cells 200 m wide that narrows smoothly to 140 m:
// the surface drops between the wide and the narrow reach by (un^2 - uw^2) / 2g.
TEST_F(Calexp2tTest, SurfaceDropsThroughAContractionByTheVelocityHead) {
  const int ni = 60;
  BasinSetup s;
  s.ni = ni;
  s.nj = 1;
  s.dx = 100.0f;
  s.dy = 200.0f;
  s.dt = 5.0f;
  s.eta = 0.0f;
  s.bed = [](int, int) { return -5.0f; };
  s.open.push_back({testing::ObcSide::kEast, ni, 1, 1});
  momentum_basin(s);
  auto width = [](int i) {
    if (i <= 20) return 200.0f;
    if (i >= 36) return 140.0f;
    const float x = (static_cast<float>(i) - 20.0f) / 16.0f;
    return 200.0f - 60.0f * 0.5f * (1.0f - std::cos(3.14159265f * x));
  };
  for (i32 l = 2; l <= LA; ++l) {
    const f32 w = width(IL(l)), wl = IL(l) > 1 ? width(IL(l) - 1) : w;
    DYCELL(l) = w;
    CELLAREA(l) = s.dx * w;
    CELLAREAINV(l) = 1.0f / CELLAREA(l);
    YLENU(l) = 0.5f * (w + wl);
    YLENV(l) = w;
    AREAU(l) = s.dx * YLENU(l);
    AREAV(l) = s.dx * w;
    AREAUINV(l) = 1.0f / AREAU(l);
    AREAVINV(l) = 1.0f / AREAV(l);
    FACEFACU(l) = 1.0f / YLENU(l);
    SOLVMASKB(l) = FACESW2(l) * YLENU(l) / s.dx;
    SOLVCOEFB(l) = WETDRYB(l) = FACESW2(l) * 0.5f * YLENU(l);
    SOLVMASKA(l) = SOLVCOEFA(l) = WETDRYA(l) = 0.0f;
  }
  RSQ_TOL = 1e-12f;
  const f32 q = 500.0f;  // 0.5 m/s in the wide reach
  const i32 in = LIJ(1, 1);
  const int steps = 6000;
  for (int n = 1; n <= steps; ++n) {
    const f32 ramp = std::min(1.0f, static_cast<f32>(n) / 1000.0f);
    QSUMCELL(in) = QSUMLK(in, 1) = ramp * q;
    testing::momentum_step();
  }
  const i32 lw = LIJ(10, 1), ln = LIJ(48, 1);
  const f32 uw = q / (width(10) * HP(lw)), un = q / (width(48) * HP(ln));
  const f32 drop = (P(lw) - P(ln)) * GRAVINV;
  const f32 head = (un * un - uw * uw) / (2.0f * GRAV);
  EXPECT_NEAR(drop / head, 1.0f, 0.15f) << "drop " << drop << " head " << head;
  // Steady: the flow leaving the narrow reach is the inflow.
  EXPECT_NEAR(QXEXT(ln) / q, 1.0f, 0.01f);
}

}  // namespace
}  // namespace kova
