// Subgrid-channel links: when a link conducts and what it adds to the elevation system, the
// channel solver against the plain one and against a dense solve with the couplings, its failure
// report, and two basins joined by one link only: water runs from the high to the low basin
// until the levels meet, with the total volume kept to round-off.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "hydro_test.hpp"
#include "momentum_fixture.hpp"
#include "solver_fixture.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class SubchanTest : public HydroTest {};

// Two basins of 3 x 3 cells, 100 m square, with a land column between them; one link of the
// given type from the host (3, 2) in the west basin to the channel cell (5, 2) in the east one,
// 450 m long.
void two_basins(int type, float eta_west, float eta_east) {
  BasinSetup s;
  s.ni = 7;
  s.nj = 3;
  s.eta = 0.0f;
  s.water = [](int i, int) { return i != 4; };
  testing::momentum_basin(s);
  for (i32 l = 2; l <= LA; ++l) {
    const f32 eta = IL(l) < 4 ? eta_west : eta_east;
    HP(l) = H1P(l) = H2P(l) = eta - BELV(l);
    P(l) = P1(l) = eta * GRAV;
  }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    HU(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(l - 1) * HP(l - 1)) * AREAUINV(l);
    HV(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(ls) * HP(ls)) * AREAVINV(l);
    VFLOWHD(l) = 1.0f / HU(l);
    UFLOWHD(l) = 1.0f / HV(l);
  }
  NCHANCON = 1;
  CHANTYPE(1) = type;
  CHANLCHAN2(1) = LIJ(5, 2);
  (type == 1 ? CHANLCHAN(1) : CHANLHOST(1)) = LIJ(3, 2);
  CHANWIDTH(1) = 450.0f - 0.5f * 100.0f;  // as the start-up converts the length
  CHANREAL2(1) = 0.003f;
}

struct LinkRun {
  FArray<i32, 1> wet{"wet"};
  FArray<f32, 1> qb{"qb"}, qa{"qa"};
  i32 count = -1;
  LinkRun() {
    wet.allocate(NCHANDIM);
    qb.allocate(NCHANDIM);
    qa.allocate(NCHANDIM);
    wet.fill(-1);
  }
  void run(f32 q) {
    qb(1) = qa(1) = q;
    for (i32 l = 1; l <= LC; ++l) PSURFBC(l) = FP(l) = 0.0f;
    SUBCHAN(qb, qa, wet, 0.6f, 0.4f, DT, count);
  }
};

TEST_F(SubchanTest, WhenALinkConductsAndWhatItAdds) {
  struct Case {
    const char* name;
    int type;
    float west, east;        // levels of the two basins
    float hostbed, chanbed;  // beds of host and channel cell
    bool zero_new;           // new depth of the channel cell 0
    bool conducts;
    float hbar;  // expected link depth
  };
  // Host depth 10 m in a bed at -10; the channel cell is shallower where its bed is raised.
  const Case cases[] = {
      {"equal levels", 2, 0.0f, 0.0f, -10.0f, -10.0f, false, false, 0.0f},
      {"upstream at the dry depth", 2, -9.75f, -10.5f, -10.0f, -11.0f, false, false, 0.0f},
      {"new depth 0", 2, 0.5f, 0.0f, -10.0f, -10.0f, true, false, 0.0f},
      {"from the host", 2, 0.5f, 0.0f, -10.0f, -1.0f, false, true,
       (50.0f * 10.5f + 400.0f * 1.0f) / 450.0f},
      {"type 2 out of the channel: limited", 2, 0.0f, 0.5f, -10.0f, -1.0f, false, true, 1.5f},
      {"type 1 out of the channel: no limit", 1, 0.0f, 0.5f, -10.0f, -1.0f, false, true,
       (50.0f * 10.0f + 400.0f * 1.5f) / 450.0f},
  };
  for (const Case& c : cases) {
    two_basins(c.type, c.west, c.east);
    HDRYMIN = 0.25f;
    const i32 n = LIJ(3, 2), m = LIJ(5, 2);
    BELV(n) = c.hostbed;
    BELV(m) = c.chanbed;
    H1P(n) = HP(n) = c.west - BELV(n);
    H1P(m) = HP(m) = c.east - BELV(m);
    P1(n) = c.west * GRAV;
    P1(m) = c.east * GRAV;
    if (c.zero_new) HP(m) = 0.0f;
    LinkRun r;
    const f32 qp = 2.0f;
    r.run(qp);
    EXPECT_EQ(r.wet(1), c.conducts ? 1 : 0) << c.name;
    EXPECT_EQ(r.count, c.conducts ? 1 : 0) << c.name;
    if (!c.conducts) {
      EXPECT_EQ(CCCHAN(1), 0.0f) << c.name;
      EXPECT_EQ(PSURFBC(m), 0.0f) << c.name;
      // No water moves through it, so it adds nothing to the volume balance either.
      EXPECT_EQ(FP(m), 0.0f) << c.name;
      EXPECT_EQ(FP(n), 0.0f) << c.name;
      continue;
    }
    const f32 w = DYCELL(n);
    EXPECT_FLOAT_EQ(CHANCOND(1), DT * c.hbar * w / 450.0f) << c.name;
    EXPECT_FLOAT_EQ(CHANFRIC(1), 1.0f / (1.0f + 0.003f * DT * qp / (c.hbar * c.hbar * w)))
        << c.name;
    const f32 cc = GRAV * 0.36f * CHANFRIC(1) * CHANCOND(1);
    EXPECT_FLOAT_EQ(CCCHAN(1), cc) << c.name;
    EXPECT_FLOAT_EQ(PSURFBC(m), cc) << c.name;
    EXPECT_FLOAT_EQ(PSURFBC(n), cc) << c.name;
    const f32 f = GRAV * (0.6f * CHANFRIC(1) + 0.4f) * qp -
                  GRAV * 0.6f * 0.4f * CHANFRIC(1) * CHANCOND(1) * (P1(m) - P1(n));
    EXPECT_FLOAT_EQ(FP(m), f) << c.name;
    EXPECT_FLOAT_EQ(FP(n), -f) << c.name;
  }
}

TEST_F(SubchanTest, LinkOfAnotherTypeIsInert) {
  two_basins(3, 0.5f, 0.0f);
  CCCHAN(1) = CHANCOND(1) = CHANFRIC(1) = 9.0f;
  LinkRun r;
  r.run(2.0f);
  EXPECT_EQ(CCCHAN(1), 0.0f);
  EXPECT_EQ(CHANCOND(1), 0.0f);
  EXPECT_EQ(CHANFRIC(1), 0.0f);
  EXPECT_EQ(r.wet(1), -1);  // not written
  EXPECT_EQ(r.count, 0);
  for (i32 l = 1; l <= LC; ++l) {
    EXPECT_EQ(FP(l), 0.0f);
    EXPECT_EQ(PSURFBC(l), 0.0f);
  }
}

TEST_F(SubchanTest, ChannelSolverWithoutCouplingsIsThePlainSolverToTheBit) {
  testing::make_solver_system();
  RSQ_TOL = 1e-12f;
  CONGRAD();
  const std::vector<f32> plain(P.begin(), P.end());
  const i32 iters = SOLVERITER;
  const f32 rsq = RSQ;
  testing::make_solver_system();
  RSQ_TOL = 1e-12f;
  NCHANCON = 1;
  CHANTYPE(1) = 2;
  CHANLCHAN2(1) = LIJ(1, 1);
  CHANLHOST(1) = LIJ(4, 3);
  CCCHAN(1) = 0.0f;  // a dry link
  CONGRADC();
  EXPECT_EQ(std::vector<f32>(P.begin(), P.end()), plain);
  EXPECT_EQ(SOLVERITER, iters);
  EXPECT_EQ(RSQ, rsq);
}

TEST_F(SubchanTest, ChannelSolverSolvesTheCoupledSystem) {
  testing::make_solver_system(1, 3);
  RSQ_TOL = 1e-12f;
  // Two links sharing the cell (2, 2), one of a type that couples nothing.
  NCHANCON = 3;
  const i32 a = LIJ(1, 1), b = LIJ(4, 3), c = LIJ(2, 2), d = LIJ(3, 1);
  CHANTYPE(1) = 2, CHANLCHAN2(1) = a, CHANLHOST(1) = b, CCCHAN(1) = 0.3f;
  CHANTYPE(2) = 1, CHANLCHAN2(2) = c, CHANLCHAN(2) = b, CCCHAN(2) = 0.2f;
  CHANTYPE(3) = 3, CHANLCHAN2(3) = c, CHANLCHAN(3) = d, CCCHAN(3) = 5.0f;
  for (i32 i = 1; i <= 2; ++i) {
    const i32 m = CHANLCHAN2(i), n = i == 1 ? CHANLHOST(i) : CHANLCHAN(i);
    CCC(m) += CCCHAN(i);
    CCC(n) += CCCHAN(i);
  }
  for (i32 l = 2; l <= LA; ++l) CGWORK(l) = 1.0f / CCC(l);
  CONGRADC();
  // Residual of the coupled system in double precision.
  for (i32 l = 2; l <= LA; ++l) {
    double r = FPTMP(l) - (static_cast<double>(CCC(l)) * P(l) + CCW(l) * P(l - 1) +
                           CCE(l) * P(l + 1) + CCS(l) * P(LJMINUS(l)) + CCN(l) * P(LJPLUS(l)));
    if (l == a) r += CCCHAN(1) * P(b);
    if (l == b) r += CCCHAN(1) * P(a) + CCCHAN(2) * P(c);
    if (l == c) r += CCCHAN(2) * P(b);
    EXPECT_NEAR(r, 0.0, 1e-4 * std::fabs(FPTMP(l)) + 1e-5) << l;
  }
}

TEST_F(SubchanTest, ChannelSolverFailureReportsTheSystemAndStops) {
  testing::make_solver_system();
  NCHANCON = 1;
  CHANTYPE(1) = 2, CHANLCHAN2(1) = LIJ(1, 1), CHANLHOST(1) = LIJ(4, 3), CCCHAN(1) = 0.1f;
  SOLVERMAXIT = 1;
  RSQ_TOL = 1e-30f;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CONGRADC()), ::testing::ExitedWithCode(1),
              "  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION");
  const std::string log = log_text();
  EXPECT_NE(log.find("  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION\n"), std::string::npos);
  const std::string header = "   I   J   CCS   CCW    CCC    CCE    CCN   FPTMP\n";
  const std::size_t at = log.find(header);
  ASSERT_NE(at, std::string::npos);
  std::istringstream rows(log.substr(at + header.size()));
  std::string row;
  for (i32 l = 2; l <= LA; ++l) {
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(row.size(), 90u) << row;
  }
}

// Two closed basins joined by one link, levels 0.5 m apart: the link carries water from the high
// to the low basin, the levels meet as the friction of the link damps the exchange, and the
// total volume stays what it was.
TEST_F(SubchanTest, LinkedBasinsLevelOutAndKeepTheirVolume) {
  for (int type : {1, 2}) {
    two_basins(type, 0.5f, 0.0f);
    PUVPAR2 = 0.5f;
    CHANREAL2(1) = 0.5f;
    // Implicit bottom friction damps the sloshing inside the two basins.
    BSTRESSOPT = 2;
    PUVPAR4 = 1.0f;
    PUVPAR5 = 0.0f;
    for (i32 l = 2; l <= LA; ++l) BOTROUGHY(l) = BOTROUGHX(l) = 0.01f;
    f64 v0 = 0.0;
    for (i32 l = 2; l <= LA; ++l) v0 += static_cast<f64>(HP(l)) * CELLAREA(l);
    // A positive link flow runs from the host (west, high) into the channel cell.
    auto east_level = [] {
      f64 e = 0.0;
      for (i32 l = 2; l <= LA; ++l)
        if (IL(l) > 4) e += (HP(l) + BELV(l)) / 9.0;
      return e;
    };
    f32 first = 0.0f;
    f64 early = 0.0;
    for (int n = 1; n <= 4000; ++n) {
      testing::momentum_step();
      if (n == 1) first = type == 1 ? CHANFLOWB(1) : CHANFLOWA(1);
      if (n == 30) early = east_level();
    }
    EXPECT_GT(first, 0.0f) << type;
    EXPECT_GT(early, 0.15) << type;  // over half of its 0.25 m in 5 minutes
    f64 v = 0.0;
    for (i32 l = 2; l <= LA; ++l) v += static_cast<f64>(HP(l)) * CELLAREA(l);
    // Mean levels of the two basins: the water of each over its area, above the bed.
    f64 west = 0.0, east = 0.0;
    for (i32 l = 2; l <= LA; ++l) (IL(l) < 4 ? west : east) += (HP(l) + BELV(l)) / 9.0;
    EXPECT_NEAR(west - east, 0.0, 0.005) << type;
    EXPECT_NEAR(0.5 * (west + east), 0.25, 1e-4) << type;
    EXPECT_NEAR(v / v0, 1.0, 1e-5) << type;
  }
}

TEST_F(SubchanTest, NegativeDepthStopWritesTheLinkTable) {
  two_basins(2, 0.5f, 0.0f);
  NEGDEPOPT = 2;
  GWEXCHOPT = -1;
  const i32 l = LIJ(6, 3);
  QSUMCELL(l) = QSUMLK(l, 1) = -20.0f * CELLAREA(l) / DT;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALPUV2C()), ::testing::ExitedWithCode(1), "NEGATIVE DEPTH");
  const std::string log = log_text();
  const std::string head =
      "    N    NMD  MTYP   I    J  IDRY      P           H           P1           H1\n";
  const std::size_t at = log.find(head);
  ASSERT_NE(at, std::string::npos);
  std::istringstream rows(log.substr(at));
  std::string line;
  int n = 0;
  while (n < 5 && std::getline(rows, line)) ++n;
  EXPECT_EQ(n, 5);
  EXPECT_EQ(line,
            "                                     QCHANU       QCHANUT      CCCCHU       CCCCHV ");
}

}  // namespace
}  // namespace kova
