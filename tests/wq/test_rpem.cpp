// The RPEM rooted plants: the control file and initial cells, the temperature factors, the
// pools without production, the conservation of carbon, nitrogen and phosphorus over the
// exchanges, uptakes limited to what their pools hold, the light limitation and its limits, the
// open-boundary cells, the guards, the restart file read back, and 1 against 4 threads.
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "main/child_process.hpp"
#include "wq/sm_fixture.hpp"
#include "wq/wq.hpp"

namespace kova {
namespace {

using Cards = std::map<int, std::string>;

// The cards of wqrpem.inp as the tests' plants have them.
Cards rpem_cards() {
  return {
      {0, "RPEM TEST FILE"},
      {1, "0 0 0 2.0 10.0 8.0 1.0 2.0"},
      {2, "2.67 2.67 0.167 0.167 0.167 0.02 0.02 0.02"},
      {3, "0.3 0.2 0.02 0.01 0.5 0.01 0.005 0.0"},
      {4, "0.01 0.005 0.05"},
      {5, "0 0.0 0.05 1.0 0.2 50.0"},
      {6, "1 0.4 0.05 0.02 0.01"},
      {7, "0.05 0.5 0.02 0.005 0.05 0.002"},
      {8, "18.0 25.0 0.01 0.02 15.0 22.0 0.005 0.01"},
      {9, "0.0 0.0 0.01 1.0 150.0 100.0"},
      {10, "0 0.0 0.0"},
      {11, "15.0 22.0 0.004 0.01 15.0 22.0 0.004 0.01"},
      {12, "15.0 22.0 0.004 0.01"},
      {13, "0.2 0.3 0.5 0.1 0.4 0.5"},
      {14, "0.3 0.3 0.4 0.2 0.5 0.3"},
      {15, "0.2 0.3 0.5 0.1 0.4 0.5"},
      {16, "0.3 0.3 0.4"},
      {17, "0.1 0.2 0.3 0.4 0.25 0.25 0.25 0.25"},
      {18, "0.1 0.2 0.3 0.4 0.25 0.25 0.25 0.25"},
      {19, "0.1 0.2 0.3 0.4 0.25 0.25 0.25 0.25"},
      {20, "0.1 0.2 0.3 0.4"},
      {21, "0.1 0.2 0.3 0.4 0.25 0.25 0.25 0.25"},
      {22, "0.1 0.2 0.3 0.4 0.25 0.25 0.25 0.25"},
      {23, "0.1 0.2 0.3 0.4 0.25 0.25 0.25 0.25"},
      {24, "0.1 0.2 0.3 0.4"},
      {25, "0.2 0.3 0.5"},
      {26, "0 0 0 0 2 1"},
      {27, "2 2\n3 2"},
  };
}

std::string rpem_file(const Cards& c) {
  std::string s;
  for (const auto& [k, v] : c)
    s += "C" + std::to_string(k) + " CARD\nC" + std::to_string(k) + " VALUES\n" + v + "\n";
  return s;
}

class Rpem : public testing::SmTest {
 protected:
  void SetUp() override {
    SmTest::SetUp();
    basin();
  }
  static void basin() {
    NDOMAIN = 2;
    DOMAINSIZE = 2;
    TEMTBLMIN = -10.0f;
    TEMTBLSTEP = 1.0f;
    IWQBEN = 1;
    SMHSD(1) = 0.1f;
    LAYERFRAC(1) = 0.5f;
    LAYERFRAC(2) = 0.5f;
    RADWT0 = 1.0f;
    RADCURR = 300.0f;
    NSTEPSPERIOD = 1000;
    N = 1;
    for (i32 l = 1; l <= LC; ++l) HCELLINIT(l) = 1.0f;
    for (i32 l = 2; l <= LA; ++l) {
      for (i32 j = 1; j <= NWQCONST; ++j) WQCONC(l, 1, j) = 0.0f, WQCONCREM(l, 1, j) = 0.0;
      HWQSTEP(l) = HP(l) = 2.0f;
      HPREM(l) = 0.0;
      G2NH4REM(l) = G2NO3REM(l) = G2PO4REM(l) = 0.0;
      ISMZMAP(l) = 1;
      WQCELL7(l) = 20.0f;
      WQLIGHTB(l, 1) = 0.5f;
      WQLIGHTB(l, 2) = 0.4f;
      WQCONC(l, 1, 10) = 0.05f;
      WQCELLK2(l, 1) = 0.02f;
      WQCONC(l, 1, 14) = 0.3f;
      WQCONC(l, 1, 15) = 0.4f;
      WQCONC(l, 1, 19) = 8.0f;
      G2NH4(l) = 2.0f;
      G2NO3(l) = 0.5f;
      G2PO4(l) = 1.0f;
      for (i32 m = 1; m <= 3; ++m) {
        GPON(l, m) = GPOP(l, m) = GPOC(l, m) = 1.0f;
        GPONREM(l, m) = GPOPREM(l, m) = 0.0;
      }
    }
  }
  static void read_rpem(const Cards& c) {
    write("wqrpem.inp", rpem_file(c));
    INIT_RPEMVARS();
    RPEMINP();
  }
  static Cards with(Cards c, int card, const std::string& v) {
    c[card] = v;
    return c;
  }
};

TEST_F(Rpem, TemperatureFactorIsOneBetweenTheOptimaAndFallsOffOutside) {
  read_rpem(rpem_cards());
  for (i32 i = 1; i <= 60; ++i) {
    const f32 t = -10.0f + static_cast<f32>(i - 1);
    f32 want = 1.0f;
    if (t < 18.0f) want = std::exp(-0.01f * (t - 18.0f) * (t - 18.0f));
    if (t > 25.0f) want = std::exp(-0.02f * (t - 25.0f) * (t - 25.0f));
    EXPECT_FLOAT_EQ(RPEMTBPS(i), want) << t;
  }
  EXPECT_EQ(RPEMTBPS(29), 1.0f);  // 18 degC, the lower optimum itself
  EXPECT_EQ(RPEMTBPS(36), 1.0f);  // 25 degC
}

TEST_F(Rpem, WithoutProductionThePoolsDecayImplicitlyAndShootsStayAtTheirFloor) {
  read_rpem(with(with(rpem_cards(), 3, "0.0 0.2 0.02 0.01 0.5 0.01 0.005 0.0"), 6,
                 "1 0.0 0.05 0.02 0.01"));
  const f32 dt = DTWQACT = 0.1f;
  ASSERT_TRUE(RPEMCELL(2));
  RPEMSV1(3) = 0.0f;  // a cell that starts without shoots
  CAL_RPEM();
  const f32 rsr = RPEMRESPR * RPEMTBRR(31), lossr = RPEMLOSSR;
  EXPECT_FLOAT_EQ(RPEMSV2(2), 8.0f / (1.0f + dt * (rsr + lossr)));
  EXPECT_FLOAT_EQ(RPEMSV3(2), 1.0f / (1.0f - dt * (0.0f - RPEMRESPE * RPEMTBRE(31) - RPEMLOSSE)));
  const f32 s1 = RPEMSV1(2);
  EXPECT_FLOAT_EQ(RPEMSV4(2), (2.0f + dt * RPEMFDET * RPEMLOSSS * s1) / (1.0f + dt * 0.05f));
  EXPECT_FLOAT_EQ(s1, 10.0f / (1.0f + dt * (RPEMRESPS * RPEMTBRS(31) + RPEMLOSSS)));
  EXPECT_EQ(RPEMSV1(3), 0.2f);
}

// Carbon, nitrogen and phosphorus of one cell: plants, bottom water (per area) and sediment.
struct Mass {
  double c, n, p;
};
// Nitrogen and phosphorus to carbon of shoots (and their detritus), roots and epiphytes.
struct Ratios {
  double ncs, ncr, nce, pcs, pcr, pce;
};
Mass cell_mass(i32 l, const Ratios& r) {
  const double hw = LAYERFRAC(1) * HWQSTEP(l), hs = SMHSD(1);
  const double shoots = RPEMSV1(l) + RPEMSV4(l), roots = RPEMSV2(l), epi = RPEMSV3(l);
  Mass m{};
  m.c = shoots + roots + epi + hw * (WQCONC(l, 1, 4) + WQCONC(l, 1, 5) + WQCONC(l, 1, 6));
  m.n = r.ncs * shoots + r.ncr * roots + r.nce * epi +
        hw * (WQCONC(l, 1, 11) + WQCONC(l, 1, 12) + WQCONC(l, 1, 13) + WQCONC(l, 1, 14) +
              WQCONC(l, 1, 15));
  m.p = r.pcs * shoots + r.pcr * roots + r.pce * epi +
        hw * (WQCONC(l, 1, 7) + WQCONC(l, 1, 8) + WQCONC(l, 1, 9) + WQCONC(l, 1, 10));
  for (i32 c = 1; c <= 3; ++c) {
    m.c += hs * GPOC(l, c);
    m.n += hs * GPON(l, c);
    m.p += hs * GPOP(l, c);
  }
  m.n += hs * (G2NH4(l) + G2NO3(l));
  m.p += hs * G2PO4(l);
  return m;
}

// A closed box of plant cells (water exchange and pore water on, whole fractions): the plants,
// the bottom water and the sediment keep their nitrogen and phosphorus, and their carbon but
// for what the production fixes. Equal ratios in every pool; shoots richer than roots, with
// the root-to-shoot transfer of each option moving carbon up (0, 2) or down (1), which the
// shoots pay for, or give back, at the difference of the two ratios.
TEST_F(Rpem, AClosedBoxKeepsCarbonNitrogenAndPhosphorus) {
  struct Case {
    const char* card2;
    const char* card5;
    Ratios r;
  } cases[] = {
      {"2.67 2.67 0.167 0.167 0.167 0.02 0.02 0.02",
       "0 0.0 0.05 1.0 0.2 50.0",
       {0.167, 0.167, 0.167, 0.02, 0.02, 0.02}},
      {"2.67 2.67 0.2 0.1 0.167 0.03 0.015 0.02",
       "0 0.0 0.05 1.0 0.2 50.0",
       {0.2, 0.1, 0.167, 0.03, 0.015, 0.02}},
      {"2.67 2.67 0.2 0.1 0.167 0.03 0.015 0.02",
       "0 0.3 0.05 1.0 0.2 50.0",
       {0.2, 0.1, 0.167, 0.03, 0.015, 0.02}},
      {"2.67 2.67 0.1 0.25 0.167 0.01 0.04 0.02",
       "1 0.0 0.05 1.0 0.2 50.0",
       {0.1, 0.25, 0.167, 0.01, 0.04, 0.02}},
      {"2.67 2.67 0.2 0.1 0.167 0.03 0.015 0.02",
       "2 0.0 0.05 1.0 0.4 50.0",
       {0.2, 0.1, 0.167, 0.03, 0.015, 0.02}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.card2) + " / " + k.card5);
    basin();
    read_rpem(with(with(rpem_cards(), 2, k.card2), 5, k.card5));
    DTWQACT = 0.1f;
    // Pools large enough that no floor cuts an uptake.
    for (i32 l = 2; l <= LA; ++l) {
      WQCONC(l, 1, 10) = 2.0f;
      WQCONC(l, 1, 14) = WQCONC(l, 1, 15) = 5.0f;
      G2NH4(l) = G2NO3(l) = 20.0f;
      G2PO4(l) = 5.0f;
    }
    auto box = [&k] {
      Mass m{};
      for (i32 l = 2; l <= LA; ++l) {
        const Mass c = cell_mass(l, k.r);
        m.c += c.c;
        m.n += c.n;
        m.p += c.p;
      }
      return m;
    };
    const Mass start = box();
    double made = 0.0, moved = 0.0;
    for (int step = 0; step < 20; ++step) {
      CAL_RPEM();
      for (i32 l = 2; l <= LA; ++l) {
        made += DTWQACT * (RPEMGRS(l) * RPEMSV1(l) + RPEMGRE(l) * RPEMSV3(l));
        moved += DTWQACT * std::fabs(RPEMTRF(l));
      }
    }
    const Mass end = box();
    EXPECT_NEAR(end.c - start.c, made, 1.0e-6 * start.c);
    EXPECT_NEAR(end.n, start.n, 1.0e-6 * start.n);
    EXPECT_NEAR(end.p, start.p, 1.0e-6 * start.p);
    EXPECT_GT(RPEMGRS(2), 0.0f);
    EXPECT_GT(RPEMGRE(2), 0.0f);
    EXPECT_LT(RPEMFPW(2), 0.9f);  // the pore water gives a real share
    if (std::string(k.card5) != "0 0.0 0.05 1.0 0.2 50.0") {
      EXPECT_GT(moved, 0.1);
    }
  }
}

// Shoots at their floor that lose more than they grow are lifted back to it by the roots (a
// further transfer, whose nitrogen and phosphorus at the difference of the tissues' ratios the
// pools settle), by the pools where the roots hold nothing, and where neither can pay they stay
// below it: in each case the cells keep their nitrogen and phosphorus.
TEST_F(Rpem, ShootsAtTheirFloorAreHeldByTheRootsThenThePoolsAsFarAsTheyPay) {
  const Ratios r{0.2, 0.1, 0.167, 0.03, 0.015, 0.02};
  struct Case {
    const char* what;
    bool roots, pools;
  } cases[] = {
      {"by the roots", true, true}, {"by the pools", false, true}, {"by neither", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    basin();
    read_rpem(with(with(with(rpem_cards(), 2, "2.67 2.67 0.2 0.1 0.167 0.03 0.015 0.02"), 3,
                        "0.0 0.2 0.02 0.5 0.5 0.01 0.005 0.0"),
                   6, "0 0.0 0.05 0.02 0.01"));
    DTWQACT = 0.1f;
    for (i32 l = 2; l <= LA; ++l) {
      RPEMSV1(l) = 0.2f;
      if (!k.roots) RPEMSV2(l) = 0.0f;
      if (!k.pools) {
        for (i32 j : {10, 14, 15}) WQCONC(l, 1, j) = 0.0f;
        WQCELLK2(l, 1) = 0.0f;
        G2NH4(l) = G2NO3(l) = G2PO4(l) = 0.0f;
      }
    }
    const double n0 = cell_mass(2, r).n, p0 = cell_mass(2, r).p;
    for (int step = 0; step < 5; ++step) {
      const f32 roots = RPEMSV2(2);
      CAL_RPEM();
      if (k.roots) {
        EXPECT_LT(RPEMSV2(2), roots);
      }
    }
    if (k.pools) {
      EXPECT_EQ(RPEMSV1(2), 0.2f);
    } else {
      // The shoots' own release is all the pools hold: it pays for part of the floor.
      EXPECT_LT(RPEMSV1(2), 0.2f);
      EXPECT_GT(RPEMSV1(2), 0.16f);  // what the shoots would hold unlifted: 0.155
    }
    EXPECT_GE(RPEMSV2(2), 0.0f);
    EXPECT_NEAR(cell_mass(2, r).n, n0, 1.0e-6 * n0);
    EXPECT_NEAR(cell_mass(2, r).p, p0, 1.0e-6 * p0);
  }
}

// At a kinetic step of one minute a step changes the plant pools by less than a thousandth of
// their mass: the pools' 32-bit values round each change, and the part they cannot hold is
// carried to the next step, so that over two days (2880 steps) the box keeps its carbon. (Its
// nitrogen and phosphorus here rest on the 32-bit water and pore-water stores, which round
// the uptake alike: a few 1e-6 over the two days.)
TEST_F(Rpem, AClosedBoxAtAOneMinuteStepKeepsItsCarbon) {
  read_rpem(with(with(rpem_cards(), 2, "2.67 2.67 0.2 0.1 0.167 0.03 0.015 0.02"), 5,
                 "0 0.3 0.05 1.0 0.2 50.0"));
  DTWQACT = 1.0f / 1440.0f;
  const Ratios r{0.2, 0.1, 0.167, 0.03, 0.015, 0.02};
  for (i32 l = 2; l <= LA; ++l) {
    WQCONC(l, 1, 10) = 2.0f;
    WQCONC(l, 1, 14) = WQCONC(l, 1, 15) = 5.0f;
    G2NH4(l) = G2NO3(l) = 20.0f;
    G2PO4(l) = 5.0f;
  }
  const Mass start = cell_mass(2, r);
  double made = 0.0;
  for (int k = 0; k < 2880; ++k) {
    CAL_RPEM();
    made += DTWQACT * (RPEMGRS(2) * RPEMSV1(2) + RPEMGRE(2) * RPEMSV3(2));
  }
  const Mass end = cell_mass(2, r);
  EXPECT_NEAR(end.c - start.c, made, 1.0e-6 * start.c);
  EXPECT_GT(made, 0.1 * start.c);
  EXPECT_NEAR(end.n, start.n, 2.0e-5 * start.n);
  EXPECT_NEAR(end.p, start.p, 2.0e-5 * start.p);
}

// Nitrogen and phosphorus of cell l with every remainder: the plants (shoots and detritus at the
// shoots' ratios), the bottom water and the bed [g/m2].
Mass exact_mass(i32 l, const Ratios& r) {
  const auto v = [](f32 x, f64 rem) { return double(x) + rem; };
  const auto q = [&](i32 m) { return v(WQCONC(l, 1, m), WQCONCREM(l, 1, m)); };
  const double hw = LAYERFRAC(1) * (double(HP(l)) + HPREM(l)), hs = SMHSD(1);
  const double shoots = v(RPEMSV1(l), RPEMSV1REM(l)) + v(RPEMSV4(l), RPEMSV4REM(l));
  const double roots = v(RPEMSV2(l), RPEMSV2REM(l)), epi = v(RPEMSV3(l), RPEMSV3REM(l));
  Mass m{};
  m.n = r.ncs * shoots + r.ncr * roots + r.nce * epi + hw * (q(11) + q(12) + q(13) + q(14) + q(15));
  m.p = r.pcs * shoots + r.pcr * roots + r.pce * epi + hw * (q(7) + q(8) + q(9) + q(10));
  for (i32 c = 1; c <= 3; ++c) {
    m.n += hs * v(GPON(l, c), GPONREM(l, c));
    m.p += hs * v(GPOP(l, c), GPOPREM(l, c));
  }
  m.n += hs * (v(G2NH4(l), G2NH4REM(l)) + v(G2NO3(l), G2NO3REM(l)));
  m.p += hs * v(G2PO4(l), G2PO4REM(l));
  return m;
}

// The ratios of card C2 as the model holds them.
Ratios ratios_read() { return {RPEMANCS, RPEMANCR, RPEMANCE, RPEMAPCS, RPEMAPCR, RPEMAPCE}; }

// Plants that only grow: no respiration, loss, detritus decay or transfer, so the step's only
// exchange is the uptake.
Cards growing_only(const char* card3) {
  Cards c = rpem_cards();
  c[3] = card3;
  c[4] = "0.0 0.0 0.0";
  c[6] = "1 0.4 0.0 0.0 0.01";
  return c;
}

// The epiphytes of a step of one day ask for more phosphate, or more nitrogen, than the bottom
// water holds: the pool gives all it holds and ends at 0, the epiphytes grow by exactly the
// tissue that pays for, and the other nutrient pays for that growth alone.
TEST_F(Rpem, AnUptakeBeyondItsPoolTakesWhatThePoolHolds) {
  const struct {
    const char* what;
    f32 po4, nh4, no3;
    i32 empty;  // the constituent that ends at 0
  } cases[] = {
      {"phosphate", 1.0e-5f, 0.3f, 0.4f, 10},
      {"ammonium, no nitrate", 0.05f, 1.0e-6f, 0.0f, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    basin();
    read_rpem(growing_only("0.0 0.2 0.0 0.0 0.5 0.01 0.005 0.0"));
    const Ratios r = ratios_read();
    DTWQACT = 1.0f;
    WQCONC(2, 1, 10) = c.po4;
    WQCONC(2, 1, 14) = c.nh4;
    WQCONC(2, 1, 15) = c.no3;
    const double h = LAYERFRAC(1) * HP(2);  // 1 m
    const double held = h * (c.empty == 10 ? c.po4 : double(c.nh4) + c.no3);
    const Mass start = exact_mass(2, r);
    const double e0 = RPEMSV3(2);
    CAL_RPEM();
    // The production was cut to what the pool could pay for.
    EXPECT_LT(RPEMGRE(2), RPEMPMAXE * RPEMFTPE(2) * RPEMFNE(2) * RPEMFIE(2));
    EXPECT_EQ(WQCONC(2, 1, c.empty), 0.0f);
    EXPECT_EQ(WQCONCREM(2, 1, c.empty), 0.0);
    const double grown = double(RPEMSV3(2)) + RPEMSV3REM(2) - e0;
    EXPECT_GT(grown, 0.0);
    EXPECT_NEAR((c.empty == 10 ? r.pce : r.nce) * grown, held, 1.0e-12);
    const Mass end = exact_mass(2, r);
    EXPECT_NEAR(end.n, start.n, 1.0e-12 * start.n);
    EXPECT_NEAR(end.p, start.p, 1.0e-12 * start.p);
    for (i32 m : {10, 14, 15}) EXPECT_GE(WQCONC(2, 1, m), 0.0f) << m;
  }
}

// A value below 0 that the kinetics left is theirs: the plants take nothing from it and leave it
// as it is, and the limitations and the ammonium preferences weigh it as none, within their
// ranges. Without the nutrient the epiphytes do not grow.
TEST_F(Rpem, ANegativePoolGivesNothingAndKeepsItsValue) {
  const struct {
    const char* what;
    f32 po4, nh4, no3, g2nh4, g2no3;
    bool grows;  // the epiphytes grow, on ammonium alone
  } cases[] = {
      {"phosphate below 0", -1.0e-4f, 0.3f, 0.4f, 2.0f, 0.5f, false},
      {"ammonium and nitrate below 0", 0.05f, -1.0e-3f, -2.0e-3f, -1.0e-3f, -2.0e-3f, false},
      {"nitrate below 0", 0.05f, 0.3f, -1.0e-7f, 2.0f, -1.0e-7f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    basin();
    read_rpem(growing_only("0.0 0.2 0.0 0.0 0.5 0.01 0.005 0.0"));
    WQCONC(2, 1, 10) = c.po4;
    WQCONC(2, 1, 14) = c.nh4;
    WQCONC(2, 1, 15) = c.no3;
    G2NH4(2) = c.g2nh4;
    G2NO3(2) = c.g2no3;
    CAL_RPEM();
    for (i32 m : {10, 14, 15}) {
      const f32 was = m == 10 ? c.po4 : (m == 14 ? c.nh4 : c.no3);
      if (was < 0.0f) {
        EXPECT_EQ(WQCONC(2, 1, m), was) << m;
        EXPECT_EQ(WQCONCREM(2, 1, m), 0.0) << m;
      }
    }
    if (c.g2nh4 < 0.0f) {
      EXPECT_EQ(G2NH4(2), c.g2nh4);
      EXPECT_EQ(G2NO3(2), c.g2no3);
    }
    for (f32 x : {RPEMPNE(2), RPEMPNS(2), RPEMFNE(2), RPEMFNS(2), RPEMFNW(2), RPEMFPW(2)}) {
      EXPECT_GE(x, 0.0f);
      EXPECT_LE(x, 1.0f);
    }
    if (c.grows) {
      // Ammonium alone: the epiphytes grow on it and prefer it wholly.
      EXPECT_EQ(RPEMPNE(2), 1.0f);
      EXPECT_GT(RPEMSV3(2), 1.0f);
    } else {
      EXPECT_EQ(RPEMSV3(2), 1.0f);
      EXPECT_EQ(RPEMSV3REM(2), 0.0);
    }
  }
}

// The shoots ask the water's ammonium for a share of their nitrogen while it holds none: that
// share comes from the pools that hold some, the production is not cut, and the water's
// ammonium stays at 0.
TEST_F(Rpem, AnEmptyPoolsShareComesFromThePoolsThatHoldSome) {
  read_rpem(growing_only("0.3 0.2 0.0 0.0 0.5 0.01 0.005 0.0"));
  const Ratios r = ratios_read();
  WQCONC(2, 1, 14) = 0.0f;
  WQCONC(2, 1, 15) = 0.4f;
  const Mass start = exact_mass(2, r);
  CAL_RPEM();
  ASSERT_GT(RPEMFNW(2), 0.0f);
  ASSERT_GT(RPEMPNS(2), 0.0f);
  EXPECT_FLOAT_EQ(RPEMGRS(2), RPEMPMAXS * RPEMFTPS(2) * RPEMFNS(2) * RPEMFIS(2) *
                                  std::exp(-RPEMKSHADE * 10.0f));
  EXPECT_EQ(WQCONC(2, 1, 14), 0.0f);
  EXPECT_EQ(WQCONCREM(2, 1, 14), 0.0);
  EXPECT_LT(WQCONC(2, 1, 15), 0.4f);
  const Mass end = exact_mass(2, r);
  EXPECT_NEAR(end.n, start.n, 1.0e-12 * start.n);
  EXPECT_NEAR(end.p, start.p, 1.0e-12 * start.p);
}

TEST_F(Rpem, TransferOptionsAndEpiphytesOff) {
  struct Case {
    const char* card5;
    f32 want;  // transfer of cell 2 at its first step (S 10, R 8)
  } cases[] = {{"0 0.3 0.05 1.0 0.2 50.0", 0.3f},
               {"1 0.0 0.05 1.5 0.2 50.0", (1.5f * 8.0f - 10.0f) * 0.05f}};
  for (const Case& c : cases) {
    basin();
    read_rpem(with(with(rpem_cards(), 5, c.card5), 6, "0 0.4 0.05 0.02 0.01"));
    CAL_RPEM();
    EXPECT_FLOAT_EQ(RPEMTRF(2), c.want) << c.card5;
    EXPECT_EQ(RPEMSV3(2), 1.0f);  // no epiphyte growth
    EXPECT_EQ(RPEMGRE(2), 0.0f);
  }
  basin();
  read_rpem(with(rpem_cards(), 5, "2 0.0 0.05 1.5 0.2 50.0"));
  CAL_RPEM();
  const f32 ibl = std::exp(-0.4f * 0.5f * 2.0f) * 300.0f;
  EXPECT_FLOAT_EQ(RPEMIBL(2), ibl);
  EXPECT_FLOAT_EQ(RPEMTRF(2), 0.2f * ibl / (ibl + 50.0f));
}

TEST_F(Rpem, LightLimitationReachesItsLimitsAndUsesTheOneLayersCoefficient) {
  auto cards = with(with(rpem_cards(), 6, "0 0.4 0.05 0.02 0.01"), 9, "0 0 0.01 1.0 300.0 100.0");
  read_rpem(cards);  // I0 = Is: a = 1
  for (i32 l = 2; l <= LA; ++l) WQLIGHTB(l, 1) = WQLIGHTB(l, 2) = 0.0f;
  CAL_RPEM();
  EXPECT_NEAR(RPEMFIS(2), 2.718f * std::exp(-1.0f), 1.0e-6f);
  EXPECT_NEAR(RPEMFIS(2), 0.9999f, 1.0e-4f);
  for (i32 l = 2; l <= LA; ++l) WQLIGHTB(l, 1) = WQLIGHTB(l, 2) = 1.0e-4f;
  CAL_RPEM();
  EXPECT_NEAR(RPEMFIS(2), 0.9999f, 1.0e-3f);
  size_grid(3, 1, 1);
  basin();
  read_rpem(cards);
  for (i32 l = 2; l <= LA; ++l) WQLIGHTB(l, 1) = 0.5f;  // KE1 H = 1
  CAL_RPEM();
  EXPECT_NEAR(RPEMFIS(2), 0.8815f, 1.0e-4f);
}

TEST_F(Rpem, ExchangeSwitchesChooseTheWaterAndTheSedimentSides) {
  struct Case {
    const char* card1;
    i32 iwqben;
    bool water, sediment;
  } cases[] = {{"0 0 0 2.0 10.0 8.0 1.0 2.0", 1, true, true},
               {"0 1 0 2.0 10.0 8.0 1.0 2.0", 1, false, true},
               {"0 0 1 2.0 10.0 8.0 1.0 2.0", 1, true, false}};
  for (const Case& c : cases) {
    basin();
    IWQBEN = c.iwqben;
    read_rpem(with(rpem_cards(), 1, c.card1));
    const f32 doc = WQCONC(2, 1, 6), no3 = WQCONC(2, 1, 15), gpoc = GPOC(2, 1), g2no3 = G2NO3(2);
    CAL_RPEM();
    EXPECT_EQ(WQCONC(2, 1, 6) != doc, c.water) << c.card1 << " IWQBEN " << c.iwqben;
    EXPECT_EQ(WQCONC(2, 1, 15) != no3, c.water) << c.card1;
    EXPECT_EQ(GPOC(2, 1) != gpoc, c.sediment) << c.card1 << " IWQBEN " << c.iwqben;
    EXPECT_EQ(G2NO3(2) != g2no3, c.sediment) << c.card1;
  }
}

// The bottom water of an open-boundary cell is as it was, with its remainders, while its plants
// grow; an empty pore water gives nothing and never falls below 0.
TEST_F(Rpem, OpenBoundaryWaterStaysAndEmptyPoolsGiveNothing) {
  read_rpem(rpem_cards());
  NOPENBC = 1;
  LTRANMASK(1) = 3;
  for (i32 j = 1; j <= NWQCONST; ++j) WQCONCREM(3, 1, j) = 1.0e-9 * j;
  std::vector<f32> before;
  for (i32 j = 1; j <= NWQCONST; ++j) before.push_back(WQCONC(3, 1, j));
  const f32 s = RPEMSV1(3);
  G2NO3(2) = G2NH4(2) = G2PO4(2) = 0.0f;
  RPEMFPW(2) = RPEMFNW(2) = 0.0f;
  CAL_RPEM();
  for (i32 j = 1; j <= NWQCONST; ++j) {
    EXPECT_EQ(WQCONC(3, 1, j), before[j - 1]) << j;
    EXPECT_EQ(WQCONCREM(3, 1, j), 1.0e-9 * j) << j;
  }
  EXPECT_NE(RPEMSV1(3), s);
  EXPECT_EQ(G2NO3(2), 0.0f);
  EXPECT_EQ(G2NO3REM(2), 0.0);
  EXPECT_GE(G2PO4(2), 0.0f);  // the roots give these some, which the shoots may take
  EXPECT_GE(G2NH4(2), 0.0f);
  EXPECT_LE(RPEMFPW(2), 1.0f);
}

TEST_F(Rpem, ADivisorNearZeroIsHeldAndLoggedOnce) {
  read_rpem(with(rpem_cards(), 3, "50.0 0.0 0.0 0.0 0.5 0.01 0.0 0.0"));
  DTWQACT = 1.0f;
  CAL_RPEM();
  CAL_RPEM();
  EXPECT_EQ(testing::count_in(log_text(), "ITS IMPLICIT DIVISOR IS HELD AT 0.1"), 1);
  EXPECT_TRUE(std::isfinite(RPEMSV1(2)));
}

TEST_F(Rpem, RestartWriteCarriesThePlantsAndReadsBackAsTheInitialState) {
  read_rpem(rpem_cards());
  // A plant step writes no restart of its own, whatever its step; the restart part of the
  // water quality writes it with every hydrodynamic restart.
  N = NSTEPSPERIOD;
  CAL_RPEM();
  EXPECT_FALSE(std::filesystem::exists("#output/WQRPEMRST.OUT"));
  for (int k = 0; k < 2; ++k) CAL_RPEM();
  N = 2000;
  IRPEM = 1;
  wq_restart();
  const std::string text = testing::slurp("#output/WQRPEMRST.OUT");
  EXPECT_EQ(text.substr(0, 21), "      8.3333       3\n");
  EXPECT_EQ(testing::split_lines(text).size(), 4u);
  EXPECT_EQ(testing::split_lines(text)[1].size(), 6u + 4u * 16u);
  std::vector<f32> want;
  for (i32 l = 2; l <= LA; ++l)
    for (FArray<f32, 1>* a : {&RPEMSV1, &RPEMSV2, &RPEMSV3, &RPEMSV4}) want.push_back((*a)(l));
  write("wqrpemrst.inp", text);
  read_rpem(with(rpem_cards(), 1, "2 0 0 2.0 10.0 8.0 1.0 2.0"));
  EXPECT_EQ(RPEMPAREC, LA - 1);
  std::size_t k = 0;
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_TRUE(RPEMCELL(l));
    for (FArray<f32, 1>* a : {&RPEMSV1, &RPEMSV2, &RPEMSV3, &RPEMSV4}) {
      EXPECT_EQ((*a)(l), want[k]);  // every bit
      ++k;
    }
  }
}

// A restart file that lost a record, gives a cell twice or names a cell outside the grid is
// refused naming the record and the cell, before any pool is set; one without the count of its
// first line (an older writer's) is read as it stands. The records are in the six digits of
// earlier writers, which are read as the nine of the writer now; a file of both forms is not.
TEST_F(Rpem, RestartFileMustGiveEachPlantCellOnceWithinTheGrid) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string rec2 = "     2  1.00000E+00  2.00000E+00  3.00000E+00  4.00000E+00\n";
  const std::string rec3 = "     3  1.00000E+00  2.00000E+00  3.00000E+00  4.00000E+00\n";
  const std::string rec4 = "     4  1.00000E+00  2.00000E+00  3.00000E+00  4.00000E+00\n";
  const auto rec = [](const char* l) {
    return std::string(l) + "  1.00000E+00  2.00000E+00  3.00000E+00  4.00000E+00\n";
  };
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"a record missing", "      8.3333       3\n" + rec2 + rec4,
       "WQRPEMRST.INP: LINE 1 COUNTS 3 PLANT RECORDS, THE FILE HOLDS 2: A RECORD IS MISSING (THE "
       "FIRST CELL BETWEEN TWO RECORDS THAT NONE GIVES IS L = 3"},
      {"the last record missing", "      8.3333       3\n" + rec2 + rec3,
       "WQRPEMRST.INP: LINE 1 COUNTS 3 PLANT RECORDS, THE FILE HOLDS 2: A RECORD IS MISSING "
       "BEFORE THE FIRST, OF CELL L = 2, OR AFTER THE LAST, OF CELL L = 3"},
      {"a cell twice", "      8.3333       3\n" + rec2 + rec3 + rec3,
       "WQRPEMRST.INP: RECORD 3 (CELL L = 3): RECORD 2 GAVE THE CELL ALREADY"},
      {"L = -1", "      8.3333       3\n" + rec("    -1") + rec3 + rec4,
       "WQRPEMRST.INP: RECORD 1 (CELL L = -1): L IS NOT A WATER CELL OF THE GRID (2 TO LA = 4)"},
      {"L = 0", "      8.3333\n" + rec2 + rec("     0"), "RECORD 2 (CELL L = 0): L IS NOT A WATER"},
      {"L = 99", "      8.3333       3\n" + rec2 + rec3 + rec("    99"),
       "RECORD 3 (CELL L = 99): L IS NOT A WATER CELL"},
      {"L = 1e6", "      8.3333\n" + rec("1000000"), "RECORD 1 (CELL L = 1000000): L IS NOT"},
      {"a count beyond the cells", "      8.3333       9\n" + rec2,
       "LINE 1: AFTER THE TIME, THE COUNT OF PLANT RECORDS '9' IS NOT 0 TO LA - 1 = 3"},
      {"a time that is not a number", "         NaN       1\n" + rec2,
       "WQRPEMRST.INP: LINE 1: THE TIME IS NOT A FINITE NUMBER"},
      // A cell field that does not read as an integer is named with its text.
      {"a cell of 1e6", "      8.3333       3\n" + rec2 + rec3 + rec("   1e6"),
       "WQRPEMRST.INP: RECORD 3 (LINE 4): THE CELL L = '1e6' IS NOT WRITTEN AS A WHOLE NUMBER"},
      {"a cell A", "      8.3333       3\n" + rec2 + rec("     A"),
       "WQRPEMRST.INP: RECORD 2 (LINE 3): THE CELL L = 'A' IS NOT A NUMBER"},
      {"a cell 5.5", "      8.3333       3\n" + rec("   5.5"),
       "WQRPEMRST.INP: RECORD 1 (LINE 2): THE CELL L = '5.5' IS NOT A WHOLE NUMBER"},
      {"a cell beyond any integer", "      8.3333       3\n" + rec("99999999999"),
       "RECORD 1 (LINE 2): THE CELL L = '99999999999' IS OUTSIDE THE WATER CELLS OF THE GRID"},
      {"a record of nine digits after one of six",
       "      8.3333       2\n" + rec2 +
           "     3  1.00000000E+00  2.00000000E+00  3.00000000E+00  4.00000000E+00\n",
       "WQRPEMRST.INP: RECORD 2 (CELL L = 3): RPEMSV1: THE NUMBER \"1.00000000E+00\" IS NOT OF THE "
       "FORM E13.5"},
      {"a pool that is not a number",
       "      8.3333       3\n" + rec2 + "     3  1.00000E+00  x  3.00000E+00  4.00000E+00\n",
       "WQRPEMRST.INP: RECORD 2 (CELL L = 3) (LINE 3): RPEMSV2 = 'x' IS NOT A NUMBER"},
      // A value after the four pools is refused, whatever its form.
      {"a value too many", "      8.3333       3\n" + rec2 + rec("     3").insert(58, " 1E3"),
       "WQRPEMRST.INP: RECORD 2 (CELL L = 3) (LINE 3): THE RECORD HOLDS 6 VALUES, 1 MORE THAN THE "
       "5 IT TAKES: '1E3' LEFT OVER"},
      {"a value too many after a tab",
       "      8.3333       3\n" + rec2 + rec3 + rec("     4").insert(58, "\t.5"),
       "RECORD 3 (CELL L = 4) (LINE 4): THE RECORD HOLDS 6 VALUES, 1 MORE THAN THE 5 IT TAKES"},
      {"a decimal comma", "      8.3333       3\n" + rec2 + rec3 + rec("     4").insert(58, " 1,5"),
       "THE RECORD HOLDS 7 VALUES, 2 MORE THAN THE 5 IT TAKES: '1,5' LEFT OVER (A NOTE AFTER THE "
       "VALUES STANDS AFTER A SLASH OR BEGINS WITH A LETTER) (A COMMA BETWEEN DIGITS SPLITS ONE "
       "NUMBER IN TWO: A DECIMAL IS WRITTEN WITH A POINT)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("wqrpemrst.inp", c.text);
    EXPECT_EXIT(dying([] { read_rpem(with(rpem_cards(), 1, "2 0 0 2.0 10.0 8.0 1.0 2.0")); }),
                ::testing::ExitedWithCode(1), testing::literally(c.message));
  }
  // Without the count, fewer plant cells than the grid's are read as they stand.
  write("wqrpemrst.inp", "      8.3333\n" + rec2 + rec4);
  read_rpem(with(rpem_cards(), 1, "2 0 0 2.0 10.0 8.0 1.0 2.0"));
  EXPECT_EQ(RPEMPAREC, 2);
  EXPECT_TRUE(RPEMCELL(2));
  EXPECT_FALSE(RPEMCELL(3));
  EXPECT_EQ(RPEMSV4(4), 4.0f);
}

TEST_F(Rpem, ACellListedTwiceCountsOnce) {
  write("wqrpemsic.inp", "H1\nH2\nH3\nH4\nH5\nH6\n3\n2 2 1 2 3 4\n3 2 1 2 3 4\n2 2 5 6 7 8\n");
  read_rpem(with(rpem_cards(), 1, "1 0 0 2.0 10.0 8.0 1.0 2.0"));
  EXPECT_EQ(RPEMPAREC, 2);
  EXPECT_EQ(RPEMSV1(2), 5.0f);
  EXPECT_FALSE(RPEMCELL(4));
}

TEST_F(Rpem, ANegativeStartingMassOfACellStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write("wqrpemsic.inp", "H1\nH2\nH3\nH4\nH5\nH6\n2\n2 2 1 2 3 4\n3 2 1 -2 3 4\n");
  EXPECT_EXIT(dying([] { read_rpem(with(rpem_cards(), 1, "1 0 0 2.0 10.0 8.0 1.0 2.0")); }),
              ::testing::ExitedWithCode(1),
              testing::literally("LINE 9: A STARTING MASS IS NEGATIVE ( 1.0, -2.0, 3.0, 4.0 )"));
}

TEST_F(Rpem, BadInputStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    Cards cards;  // empty: no wqrpem.inp
    const char* message;
    i32 iwqben = 1;  // card C03 value 3 of the control file
  } cases[] = {
      {"no control file", {}, "INPUT FILE NOT FOUND: WQRPEM.INP"},
      {"a value too many", with(rpem_cards(), 7, "0.05 0.5 0.02 0.005 0.05 0.002 0.1"),
       "THE RECORD HOLDS 7 VALUES, 1 MORE THAN THE 6 IT TAKES: '0.1' LEFT OVER"},
      {"a decimal comma", with(rpem_cards(), 7, "0.05 0.5 0.02 0.005 0,05 0.002"),
       "A DECIMAL IS WRITTEN WITH A POINT)\n ON CARD C7 OF WQRPEM.INP"},
      // The cards of two tables in one record, and those of one table each.
      {"card C8 with a ninth value",
       with(rpem_cards(), 8, "18.0 25.0 0.01 0.02 15.0 22.0 0.005 0.01 7.0"),
       "THE RECORD HOLDS 9 VALUES, 1 MORE THAN THE 8 IT TAKES: '7.0' LEFT OVER (A NOTE AFTER THE "
       "VALUES STANDS AFTER A SLASH OR BEGINS WITH A "
       "LETTER)\n ON CARD C8 OF WQRPEM.INP"},
      {"card C13 with a decimal comma", with(rpem_cards(), 13, "0.2 0.3 0.5 0.1 0.4 0,5"),
       "'5' LEFT OVER (A NOTE AFTER THE VALUES STANDS AFTER A SLASH OR BEGINS WITH A LETTER) (A "
       "COMMA BETWEEN DIGITS SPLITS ONE NUMBER IN TWO: A DECIMAL IS WRITTEN WITH A POINT)\n ON "
       "CARD C13"},
      {"no initial cells file", with(rpem_cards(), 1, "1 0 0 2.0 10.0 8.0 1.0 2.0"),
       "INPUT FILE NOT FOUND: WQRPEMSIC.INP"},
      {"no restart file", with(rpem_cards(), 1, "2 0 0 2.0 10.0 8.0 1.0 2.0"),
       "INPUT FILE NOT FOUND: WQRPEMRST.INP"},
      {"too many series cells", with(rpem_cards(), 26, "0 0 0 0 99 1"),
       "NRPEMTS = 99 IS NOT 0 TO LCDIM"},
      {"KHNS zero", with(rpem_cards(), 7, "0.05 0.0 0.02 0.005 0.05 0.002"),
       "RPEMKHNS = 0.0 MUST BE ABOVE 0 (IT DIVIDES)\n ON CARD C7"},
      {"KHPS zero", with(rpem_cards(), 7, "0.05 0.5 0.02 0.005 0.0 0.002"), "RPEMKHPS = 0.0 MUST"},
      {"ISATS zero", with(rpem_cards(), 9, "0 0 0.01 1.0 0.0 100.0"), "RPEMISATS = 0.0 MUST"},
      {"ISATE zero", with(rpem_cards(), 9, "0 0 0.01 1.0 150.0 0.0"), "RPEMISATE = 0.0 MUST"},
      {"EPIREF zero", with(rpem_cards(), 9, "0 0 0.01 0.0 150.0 100.0"), "RPEMEPIREF = 0.0 MUST"},
      // Values that cannot be negative, refused at their card and line.
      {"a negative starting mass", with(rpem_cards(), 1, "0 0 0 2.0 -1.0 8.0 1.0 2.0"),
       "RPEMSV1IC = -1.0 IS NEGATIVE\n ON CARD C1 OF WQRPEM.INP\n LINE "},
      {"a negative shoot production rate",
       with(rpem_cards(), 3, "-1.0 0.2 0.02 0.01 0.5 0.01 0.005 0.0"),
       "RPEMPMAXS = -1.0 IS NEGATIVE\n ON CARD C3"},
      {"a root share above 1", with(rpem_cards(), 3, "0.3 1.2 0.02 0.01 0.5 0.01 0.005 0.0"),
       "RPEMFROOT = 1.2 LIES OUTSIDE 0..1\n ON CARD C3"},
      {"a negative half-saturation", with(rpem_cards(), 7, "-0.05 0.5 0.02 0.005 0.05 0.002"),
       "RPEMKHNW = -0.05 IS NEGATIVE\n ON CARD C7"},
      {"a negative curvature of a temperature curve",
       with(rpem_cards(), 8, "18.0 25.0 -0.01 0.02 18.0 25.0 0.01 0.02"),
       "RPEMKTPS1 = -0.01 IS NEGATIVE\n ON CARD C8"},
      {"a negative product share", with(rpem_cards(), 13, "0.0 0.0 1.0 -1.0 0.5 0.5"),
       "VALUE 4 = -1.0 IS NEGATIVE\n ON CARD C13"},
      // The shares of one flux sum to 1 within 1e-4, group by group.
      {"shoot respiration carbon short of 1", with(rpem_cards(), 13, "0.2 0.3 0.4 0.1 0.4 0.5"),
       "VALUES 1 TO 3 (SHOOT RESPIRATION) SUM TO 0.9: THE SHARES OF ONE FLUX SHOULD SUM TO 1\n"
       " ON CARD C13 OF WQRPEM.INP\n LINE "},
      {"a card that sums to 2 but not group by group",
       with(rpem_cards(), 17, "0.2 0.2 0.3 0.4 0.15 0.25 0.25 0.25"),
       "VALUES 1 TO 4 (SHOOT RESPIRATION) SUM TO 1.1"},
      {"root loss nitrogen above 1", with(rpem_cards(), 22, "0.1 0.2 0.3 0.4 0.25 0.25 0.25 0.5"),
       "VALUES 5 TO 8 (ROOT LOSS) SUM TO 1.25: THE SHARES OF ONE FLUX SHOULD SUM TO 1\n"
       " ON CARD C22"},
      {"detritus phosphorus off by 2e-4", with(rpem_cards(), 20, "0.1 0.2 0.3 0.4002"),
       "VALUES 1 TO 4 (DETRITUS DECAY) SUM TO 1.0002"},
      {"epiphyte loss nitrogen of zeros with epiphytes",
       with(rpem_cards(), 23, "0.1 0.2 0.3 0.4 0.0 0.0 0.0 0.0"),
       "VALUES 5 TO 8 (EPIPHYTE LOSS) SUM TO 0.0"},
      {"root carbon classes short of 1", with(rpem_cards(), 25, "0.2 0.3 0.4"),
       "RPEMFG1+RPEMFG2+RPEMFG3 (THE CLASSES OF THE REFRACTORY ROOT PRODUCTS) SUM TO 0.9"},
      // The start option and the exchange switches take their values only.
      {"a start option of 3", with(rpem_cards(), 1, "3 0 0 2.0 10.0 8.0 1.0 2.0"),
       "THE START OPTION RPEMPAR4 = 3 IS NOT 0 (EVERY CELL FROM THE VALUES OF THIS CARD), 1 (THE "
       "CELLS OF WQRPEMSIC.INP) OR 2 (THE RESTART WQRPEMRST.INP)\n ON CARD C1 OF WQRPEM.INP\n LINE "
       "6 OF "
       "WQRPEM.INP"},
      {"a start option of -1", with(rpem_cards(), 1, "-1 0 0 2.0 10.0 8.0 1.0 2.0"),
       "RPEMPAR4 = -1 IS NOT 0 (EVERY CELL"},
      {"a water exchange switch of 2", with(rpem_cards(), 1, "0 2 0 2.0 10.0 8.0 1.0 2.0"),
       "IRPEMWC = 2 IS NOT 0 (EXCHANGE ON) OR 1 (NO EXCHANGE)\n ON CARD C1 OF WQRPEM.INP\n LINE 6"},
      {"a sediment exchange switch of -1", with(rpem_cards(), 1, "0 0 -1 2.0 10.0 8.0 1.0 2.0"),
       "IRPEMSED = -1 IS NOT 0 (EXCHANGE ON) OR 1 (NO EXCHANGE)\n ON CARD C1"},
      // The roots live in the diagenesis bed, their exchange with it on or off.
      {"the plants over the constant fluxes", rpem_cards(),
       "THE ROOTED PLANTS NEED THE DIAGENESIS BED, AND THIS RUN HAS NONE (IWQBEN = 0, CARD C03 "
       "VALUE 3 OF WQ3DWC.INP)",
       0},
      {"the plants over the benthic-flux file, their bed exchange off",
       with(rpem_cards(), 1, "0 0 1 2.0 10.0 8.0 1.0 2.0"),
       "SET IWQBEN TO 1 (THE DIAGENESIS BED OF WQ3DSD.INP) OR IRPEM TO 0 (CARD C02 VALUE 13 OF "
       "WQ3DWC.INP)\n ON CARD C1 OF WQRPEM.INP\n LINE 6 OF WQRPEM.INP",
       2},
      // The transfer option and the epiphyte switch take their ways only (0 to 2, 0 and 1 run in
      // the tests of the transfer and the epiphytes).
      {"a transfer option of 3", with(rpem_cards(), 5, "3 0.3 0.05 1.5 0.2 50.0"),
       "THE TRANSFER OPTION IRPEMTRAN = 3 IS NOT 0 (THE CONSTANT TRANSFER RPEMTRAN0), 1 (TOWARD "
       "THE SHOOT-TO-ROOT RATIO RPEMSRRATIO) OR 2 (BY THE LIGHT AT THE BED, UP TO RPEMTRANMAX)\n "
       "ON "
       "CARD C5 OF WQRPEM.INP\n LINE 18 OF WQRPEM.INP: 3 0.3"},
      {"a transfer option of -1", with(rpem_cards(), 5, "-1 0.3 0.05 1.5 0.2 50.0"),
       "IRPEMTRAN = -1 IS NOT 0 (THE CONSTANT"},
      {"an epiphyte switch of 2", with(rpem_cards(), 6, "2 0.4 0.05 0.02 0.01"),
       "THE EPIPHYTE SWITCH IRPEMEPI = 2 IS NOT 0 (NO EPIPHYTES) OR 1 (EPIPHYTES ON THE SHOOTS)\n "
       "ON CARD C6 OF WQRPEM.INP\n LINE 21 OF WQRPEM.INP: 2 0.4"},
      {"an epiphyte switch of -1", with(rpem_cards(), 6, "-1 0.4 0.05 0.02 0.01"),
       "IRPEMEPI = -1 IS NOT 0 (NO EPIPHYTES)"},
  };
  for (const Case& c : cases) {
    IWQBEN = c.iwqben;
    std::filesystem::remove("wqrpem.inp");
    if (!c.cards.empty()) write("wqrpem.inp", rpem_file(c.cards));
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([] {
                  INIT_RPEMVARS();
                  RPEMINP();
                }),
                ::testing::ExitedWithCode(1), testing::literally(c.message))
        << c.what;
    EXPECT_EQ(folder_listing(), before);
  }
  // Epiphytes off: their light and reference need not be set.
  IWQBEN = 1;
  write("wqrpem.inp", rpem_file(with(with(rpem_cards(), 6, "0 0.4 0.05 0.02 0.01"), 9,
                                     "0 0 0.01 0.0 150.0 0.0")));
  INIT_RPEMVARS();
  RPEMINP();
  EXPECT_EQ(IRPEMEPI, 0);
}

// Product cards whose groups sum to 1 within 1e-4 are taken and each group made 1, so that the
// pools take exactly each flux; the epiphytes' cards split nothing without epiphytes and are
// taken as they are.
TEST_F(Rpem, ProductSharesWithinTheToleranceAreTakenAndMadeOne) {
  const auto sum = [](const auto& t, int first, int n) {
    double s = 0.0;
    for (int k = first; k < first + n; ++k) s += t(k);
    return s;
  };
  struct Case {
    const char* what;
    Cards cards;
  } cases[] = {
      {"as the tests have them", rpem_cards()},
      {"detritus phosphorus above 1 by 5e-5", with(rpem_cards(), 20, "0.1 0.2 0.3 0.40005")},
      {"shoot loss nitrogen short of 1 by 9e-5",
       with(rpem_cards(), 21, "0.1 0.2 0.3 0.4 0.25 0.25 0.25 0.24991")},
      {"root classes above 1 by 5e-5", with(rpem_cards(), 25, "0.2 0.3 0.50005")},
      {"epiphyte cards of zeros without epiphytes",
       with(with(with(with(rpem_cards(), 6, "0 0.4 0.05 0.02 0.01"), 15, "0 0 0 0 0 0"), 19,
                 "0 0 0 0 0 0 0 0"),
            23, "0.5 0 0 0 0 0 0 0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    read_rpem(c.cards);
    for (const auto& [first, n] : {std::pair{1, 3}, std::pair{4, 3}}) {
      EXPECT_NEAR(sum(RPEMFC13, first, n), 1.0, 1e-7);
      EXPECT_NEAR(sum(RPEMFC14, first, n), 1.0, 1e-7);
    }
    for (const auto& [first, n] : {std::pair{1, 4}, std::pair{5, 4}}) {
      EXPECT_NEAR(sum(RPEMFP17, first, n), 1.0, 1e-7);
      EXPECT_NEAR(sum(RPEMFP18, first, n), 1.0, 1e-7);
      EXPECT_NEAR(sum(RPEMFN21, first, n), 1.0, 1e-7);
      EXPECT_NEAR(sum(RPEMFN22, first, n), 1.0, 1e-7);
    }
    EXPECT_NEAR(sum(RPEMFC16, 1, 3), 1.0, 1e-7);
    EXPECT_NEAR(sum(RPEMFP20, 1, 4), 1.0, 1e-7);
    EXPECT_NEAR(sum(RPEMFN24, 1, 4), 1.0, 1e-7);
    EXPECT_NEAR(double(RPEMFG1) + RPEMFG2 + RPEMFG3, 1.0, 1e-7);
  }
  EXPECT_EQ(RPEMFN23(1), 0.5f);  // the epiphytes' card as read
}

// Beside the refusals of card C1: its values in tabs and commas with a note after them, in a
// file of CRLF line ends, with both exchanges off and the cells of wqrpemsic.inp.
TEST_F(Rpem, CardOneWithTabsCommasANoteAndCrlfReads) {
  write("wqrpemsic.inp", "H1\r\nH2\r\nH3\r\nH4\r\nH5\r\nH6\r\n1\r\n3 2 1 2 3 4\r\n");
  std::string text = rpem_file(with(rpem_cards(), 1, "1\t1,1\t2.0 10.0 8.0 1.0 2.0   note"));
  std::string crlf;
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  write("wqrpem.inp", crlf);
  INIT_RPEMVARS();
  RPEMINP();
  EXPECT_EQ(RPEMPAR4, 1);
  EXPECT_EQ(IRPEMWC, 1);
  EXPECT_EQ(IRPEMSED, 1);
  EXPECT_EQ(RPEMPAREC, 1);
  EXPECT_TRUE(RPEMCELL(3));
  EXPECT_EQ(RPEMSV4(3), 4.0f);
}

TEST_F(Rpem, OneAndFourThreadsGiveTheSameBits) {
  size_grid(10, 10);
  basin();
  auto run = [](int threads) {
    omp_set_num_threads(threads);
    basin();
    NDOMAIN = 13;
    DOMAINSIZE = 8;
    for (i32 l = 2; l <= LA; ++l) {
      HCELLINIT(l) = static_cast<f32>(l % 5);
      WQCELL7(l) = 10.0f + 0.1f * static_cast<f32>(l);
      WQLIGHTB(l, 1) = 0.3f + 0.01f * static_cast<f32>(l % 7);
    }
    read_rpem(rpem_cards());
    for (int k = 0; k < 10; ++k) CAL_RPEM();
    std::vector<f32> v;
    for (i32 l = 2; l <= LA; ++l) {
      for (FArray<f32, 1>* a : {&RPEMSV1, &RPEMSV2, &RPEMSV3, &RPEMSV4, &G2NH4, &G2PO4})
        v.push_back((*a)(l));
      for (i32 j : {4, 10, 14, 15, 19}) v.push_back(WQCONC(l, 1, j));
    }
    return v;
  };
  const int saved = omp_get_max_threads();
  const std::vector<f32> one = run(1), four = run(4);
  omp_set_num_threads(saved);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(f32)), 0);
}

}  // namespace
}  // namespace kova
