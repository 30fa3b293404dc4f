// The three-time-level external step with wetting and drying and subgrid-channel links: a
// gentle seiche over a sloping beach floods and dries cells with its volume kept and the faces
// of dry cells closed; the solved potential is the surface of the new depth in every pass; the
// volume bookkeeping adds only the sources of the water cells; when a link conducts and what it
// adds, its flow proportional to its width, two basins joined by a link level out with their
// volume kept, the link records of the dumps, the link table of the negative-depth stop, and the
// same bits on one and four threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class Calpuv9cTest : public HydroTest {};

f64 volume() {
  f64 v = 0.0;
  for (i32 l = 2; l <= LA; ++l) v += static_cast<f64>(HP(l)) * static_cast<f64>(CELLAREA(l));
  return v;
}

// A channel of 30 cells of 100 m whose bed rises from -3 m to +0.6 m (a beach at the east
// end), the surface tilted by 0.2 m: the shore line moves up and down the beach. A dry cell
// floods when one step lifts it above the dry depth, so the dry cells start just below it.
void beach() {
  BasinSetup s;
  s.ni = 30;
  s.nj = 2;
  s.dx = s.dy = 100.0f;
  s.dt = 10.0f;
  s.bed = [](int i, int) { return -3.0f + 0.12f * static_cast<f32>(i); };
  testing::make_basin(s);
  WETDRY = 1;
  NEGDEPOPT = 2;
  HDRYMIN = 0.05f;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 eta = 0.2f * std::cos(3.14159265f * (static_cast<f32>(IL(l)) - 0.5f) / 30.0f);
    HP(l) = std::max(eta - BELV(l), 0.048f);  // dry cells just below the dry depth
    H1P(l) = H2P(l) = HP(l);
    P(l) = P1(l) = GRAV * (HP(l) + BELV(l));
  }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    HU(l) = H1U(l) = 0.5f * (HP(l) + HP(l - 1));
    HV(l) = H1V(l) = 0.5f * (HP(l) + HP(ls));
    VFLOWHD(l) = H1UAUX(l) = 1.0f / HU(l);
    UFLOWHD(l) = H1VAUX(l) = 1.0f / HV(l);
  }
}

TEST_F(Calpuv9cTest, SeicheOverABeachFloodsAndDriesWithItsVolumeKept) {
  beach();
  const f64 v0 = volume();
  int dried = 0, flooded = 0;
  std::vector<i32> was(LCDIM + 1, 0);
  for (int n = 1; n <= 600; ++n) {
    N = n;
    CALPUV9C(3);
    testing::single_layer_velocities();
    if (n % 8 == 0) {
      CALPUV9C(2);
      testing::single_layer_velocities();
    }
    for (i32 l = 2; l <= LA; ++l) {
      if (CELLDRYI(l) == 1 && was[l] == 0) ++dried;
      if (CELLDRYI(l) == 0 && was[l] == 1) ++flooded;
      was[l] = CELLDRYI(l);
      if (CELLDRYI(l) == 1) {
        EXPECT_EQ(FACEU(l), 0.0f);
        EXPECT_EQ(FACEU(l + 1), 0.0f);
        EXPECT_EQ(FACEV(l), 0.0f);
      }
    }
  }
  EXPECT_GT(dried, 0);
  EXPECT_GT(flooded, 0);
  EXPECT_LT(std::fabs(volume() - v0) / v0, 1e-6);
}

TEST_F(Calpuv9cTest, VolumeBookkeepingAddsOnlyTheSourcesOfWaterCells) {
  beach();
  const i32 l = LIJ(3, 1);
  QSUMCELL(l) = 2.0f;
  QSUMLK(l, 1) = 2.0f;
  DIVEXCELL(LC) = 5.0f;  // the cell past the last holds something: it must not enter
  PUVFACA4 = PUVFAC44 = 0.0f;
  N = 1;
  CALPUV9C(3);
  EXPECT_FLOAT_EQ(PUVFACA4, 2.0f * DT);
  EXPECT_FLOAT_EQ(PUVFAC44, 2.0f * DT);
}

// One call of the step driven through its parts, as CALPUV9C runs them; after the solve and the
// depth update of every pass the solved potential must be GRAV times the surface of the new
// depth (no open boundary). Returns the passes of the call and the largest mismatch [m].
int call_checked(i32 ntimelevel, f32& worst) {
  f32 half = 0.0f;
  puv9c_begin(ntimelevel, half);
  int passes = 0;
  bool again = true;
  while (again) {
    puv9c_solve_pass(ntimelevel, half);
    ++passes;
    for (i32 l = 2; l <= LA; ++l)
      worst = std::max(worst, std::fabs(P(l) * GRAVINV - (HP(l) + BELV(l))));
    again = puv9c_end_pass(ntimelevel);
  }
  puv9c_end(ntimelevel);
  return passes;
}

// A type-2 link from the deep west end of the beach (host (3, 1)) to a shallow cell up the beach
// (channel cell (20, 2)); the host's cell is 10 m wide across the link, 1 km of link on the
// channel side.
void beach_link() {
  NCHANCON = 1;
  CHANTYPE(1) = 2;
  CHANLCHAN2(1) = LIJ(20, 2);
  CHANLHOST(1) = LIJ(3, 1);
  CHANWIDTH(1) = 1000.0f;
  CHANREAL2(1) = 0.003f;
  DYCELL(LIJ(3, 1)) = 10.0f;
}

TEST_F(Calpuv9cTest, SolvedPotentialIsTheSurfaceOfTheNewDepthInEveryPass) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "with a link" : "no link");
    beach();
    if (link) beach_link();
    RSQ_TOL = 1e-16f;
    f32 worst = 0.0f;
    int calls = 0, repeated = 0;
    bool conducted = false;
    for (int n = 1; n <= 300; ++n) {
      N = n;
      for (const i32 level : {3, 2}) {
        if (level == 2 && n % 8 != 0) continue;
        ++calls;
        if (call_checked(level, worst) > 1) ++repeated;
        testing::single_layer_velocities();
        conducted = conducted || CHANCOND(1) > 0.0f;
      }
    }
    EXPECT_GT(repeated, 0) << "no call of " << calls << " made more than one pass";
    EXPECT_EQ(conducted, link);
    EXPECT_LT(worst, 2e-5f);
  }
}

// Two closed basins of 3 x 3 cells of 100 m, 5 m deep, parted by a land column; one link of the
// given type from host (3, 2) in the west basin to channel cell (5, 2) in the east one, 450 m
// long (100 m of face width).
void two_basins(int type, f32 eta_west, f32 eta_east) {
  BasinSetup s;
  s.ni = 7;
  s.nj = 3;
  s.bed = [](int, int) { return -5.0f; };
  s.water = [](int i, int) { return i != 4; };
  testing::make_basin(s);
  for (i32 l = 2; l <= LA; ++l) {
    const f32 eta = IL(l) < 4 ? eta_west : eta_east;
    HP(l) = H1P(l) = H2P(l) = eta - BELV(l);
    P(l) = P1(l) = eta * GRAV;
  }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    HU(l) = H1U(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(l - 1) * HP(l - 1)) * AREAUINV(l);
    HV(l) = H1V(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(ls) * HP(ls)) * AREAVINV(l);
    VFLOWHD(l) = H1UAUX(l) = 1.0f / HU(l);
    UFLOWHD(l) = H1VAUX(l) = 1.0f / HV(l);
  }
  NCHANCON = 1;
  CHANTYPE(1) = type;
  CHANLCHAN2(1) = LIJ(5, 2);
  (type == 1 ? CHANLCHAN(1) : CHANLHOST(1)) = LIJ(3, 2);
  CHANWIDTH(1) = 450.0f - 0.5f * 100.0f;
  CHANREAL2(1) = 0.003f;
}

// The link terms of one pass against their rules, one case a row: which cell feeds the link,
// its limit depth, the friction factor of the old flow, and what reaches the system.
TEST_F(Calpuv9cTest, LinkConductsFromTheHigherWetCellWithItsLimitDepth) {
  struct Case {
    const char* name;
    int type;
    f32 west, east;  // surface potentials / GRAV of host and channel cell [m]
    f32 hhost;       // reference depth of the host [m] (-1: as the surface gives)
    bool host_dry;   // host flagged dry in this call
    f32 qold;        // old flow of the link [m3/s]
    f32 hmin;        // limit depth of a conducting link, -1 when it does not conduct
  };
  const Case cases[] = {
      {"from the host", 2, 0.5f, 0.0f, -1.0f, false, 3.0f, 0.1f},
      {"type 1 from the host", 1, 0.5f, 0.0f, -1.0f, false, -3.0f, 0.1f},
      {"from the channel cell", 2, 0.0f, 0.5f, -1.0f, false, 3.0f, 0.05f},
      {"equal potentials", 2, 0.2f, 0.2f, -1.0f, false, 3.0f, -1.0f},
      {"host at the wet depth", 2, 0.5f, 0.0f, 0.1f, false, 3.0f, -1.0f},
      {"host dry in this call", 2, 0.5f, 0.0f, -1.0f, true, 3.0f, -1.0f},
      {"host just above the wet depth", 2, 0.5f, 0.0f, 0.11f, false, 3.0f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    two_basins(c.type, c.west, c.east);
    const i32 m = LIJ(5, 2), n = LIJ(3, 2);
    if (c.hhost >= 0.0f) H2P(n) = c.hhost;
    CELLDRYI(n) = c.host_dry ? 1 : 0;
    (c.type == 1 ? CHANPARB(1) : CHANPARA(1)) = c.qold;
    f32 half = 0.0f;
    puv9_step_length(3, half);
    puv9c_link_entry(3);
    for (i32 l = 2; l <= LA; ++l) PSURFBC(l) = FP(l) = 0.0f;
    puv9c_link_terms(3);
    if (c.hmin < 0.0f) {
      EXPECT_EQ(CHANFRIC(1), 0.0f);
      EXPECT_EQ(CHANCOND(1), 0.0f);
      EXPECT_EQ(CCCHAN(1), 0.0f);
      EXPECT_EQ(FP(m), 0.0f);
      continue;
    }
    const f32 d = 50.0f + 400.0f, hm = (50.0f * H2P(n) + 400.0f * H2P(m)) / d;
    EXPECT_FLOAT_EQ(CHANFRIC(1),
                    1.0f / (1.0f + 0.003f * DTSTEP * std::fabs(c.qold) / (hm * hm * 100.0f)));
    EXPECT_GT(CHANFRIC(1), 0.0f);
    EXPECT_LE(CHANFRIC(1), 1.0f);
    EXPECT_FLOAT_EQ(CHANCOND(1), DTSTEP * (hm - c.hmin) * 100.0f / d);
    EXPECT_FLOAT_EQ(CCCHAN(1), GRAV * CHANFRIC(1) * CHANCOND(1));
    EXPECT_EQ(PSURFBC(m), CCCHAN(1));
    EXPECT_EQ(PSURFBC(n), CCCHAN(1));
    EXPECT_FLOAT_EQ(FP(m), GRAV * CHANFRIC(1) * c.qold);
    EXPECT_EQ(FP(n), -FP(m));
  }
}

// A link depth at or below the limit depth keeps the friction of the old flow but has no
// conductance: the new flow is the decayed old flow. A link of another type couples nothing and
// keeps its flows.
TEST_F(Calpuv9cTest, ShallowLinkOnlyDecaysItsOldFlowAndOtherTypesKeepTheirFlows) {
  two_basins(2, 0.5f, 0.0f);
  const i32 m = LIJ(5, 2), n = LIJ(3, 2);
  H2P(n) = 0.12f;
  H2P(m) = 0.05f;  // link depth (50 x 0.12 + 400 x 0.05) / 450 = 0.058 < 0.1
  CHANPARA(1) = 2.0f;
  f32 half = 0.0f;
  puv9_step_length(3, half);
  puv9c_link_entry(3);
  puv9c_link_terms(3);
  EXPECT_GT(CHANFRIC(1), 0.0f);
  EXPECT_EQ(CHANCOND(1), 0.0f);
  puv9c_link_flows();
  EXPECT_FLOAT_EQ(CHANFLOWA(1), CHANFRIC(1) * 2.0f);
  EXPECT_EQ(CHANFLOWB(1), 0.0f);

  CHANTYPE(1) = 3;
  CHANFLOWA(1) = 4.0f;
  CHANFLOWB(1) = 5.0f;
  const f32 hm = HP(m), hn = HP(n);
  PSURFBC(n) = 7.0f;
  puv9c_link_terms(3);
  puv9c_link_flows();
  puv9c_link_exchange();
  EXPECT_EQ(CCCHAN(1), 0.0f);
  EXPECT_EQ(PSURFBC(n), 7.0f);
  EXPECT_EQ(CHANFLOWA(1), 4.0f);
  EXPECT_EQ(CHANFLOWB(1), 5.0f);
  EXPECT_EQ(HP(m), hm);
  EXPECT_EQ(HP(n), hn);
}

// The flow levels move at entry only on a leapfrog step; the link uses the flow two levels
// back on a leapfrog step, the flow held in the previous level on a correction step.
TEST_F(Calpuv9cTest, LeapfrogStepMovesTheLinkFlowLevelsAndCorrectionStepDoesNot) {
  for (const i32 level : {3, 2}) {
    two_basins(2, 0.5f, 0.0f);
    CHANPARA(1) = 5.0f;
    CHANFLOWA(1) = 7.0f;
    puv9c_link_entry(level);
    EXPECT_EQ(CHANPARA(1), level == 3 ? 7.0f : 5.0f) << level;
    CHANFRIC(1) = 1.0f;
    CHANCOND(1) = 0.0f;
    puv9c_link_flows();
    EXPECT_EQ(CHANFLOWA(1), 5.0f) << level;
  }
}

// The conductance carries the face width of the link, so that the flow is a volume flow
// [m3/s]: a link twice as wide carries twice the flow under the same levels.
TEST_F(Calpuv9cTest, DoublingTheLinkWidthDoublesTheLinkFlow) {
  f32 flow[2] = {};
  for (int twice = 0; twice < 2; ++twice) {
    two_basins(2, 0.5f, 0.0f);
    CHANREAL2(1) = 0.0f;
    if (twice) DYCELL(LIJ(3, 2)) = 200.0f;  // the host's width across a type-2 link
    f32 half = 0.0f;
    puv9_step_length(3, half);
    puv9c_link_entry(3);
    puv9c_link_terms(3);
    puv9c_link_flows();
    flow[twice] = CHANFLOWA(1);
  }
  // Friction-free: Q = DTSTEP (hm - HWETMIN) W / d x GRAV x 0.5 m over d = 450 m, the link
  // depth hm weighting the host's 5.5 m by 50 m and the channel cell's 5 m by 400 m.
  const f32 hm = (50.0f * 5.5f + 400.0f * 5.0f) / 450.0f;
  EXPECT_FLOAT_EQ(flow[0], 20.0f * (hm - 0.1f) * 100.0f / 450.0f * GRAV * 0.5f);
  EXPECT_EQ(flow[1], 2.0f * flow[0]);
}

// Two basins whose levels stand 0.5 m apart, joined only by one link: the whole step carries
// water from the high basin to the low one until the levels meet, the volume summed in double
// stays what it was, with and without drying enabled.
TEST_F(Calpuv9cTest, LinkedBasinsLevelOutWithTheirVolumeKept) {
  for (const int type : {1, 2}) {
    for (const i32 wetdry : {0, 1}) {
      SCOPED_TRACE("type " + std::to_string(type) + " WETDRY " + std::to_string(wetdry));
      two_basins(type, 0.5f, 0.0f);
      WETDRY = wetdry;
      CHANREAL2(1) = 0.5f;
      PUVPAR4 = 1.0f;
      PUVPAR5 = 0.0f;
      for (i32 l = 2; l <= LA; ++l) BOTROUGHY(l) = BOTROUGHX(l) = 0.01f;
      const f64 v0 = volume();
      for (int n = 1; n <= 2000; ++n) {
        N = n;
        CALPUV9C(3);
        testing::single_layer_velocities();
        if (n % 8 == 0) {
          CALPUV9C(2);
          testing::single_layer_velocities();
        }
        if (n == 1) {
          EXPECT_GT(type == 1 ? CHANFLOWB(1) : CHANFLOWA(1), 0.0f) << "from the high host";
        }
      }
      f64 west = 0.0, east = 0.0;
      for (i32 l = 2; l <= LA; ++l) (IL(l) < 4 ? west : east) += (HP(l) + BELV(l)) / 9.0;
      EXPECT_NEAR(west - east, 0.0, 0.005);
      EXPECT_NEAR(0.5 * (west + east), 0.25, 1e-4);
      EXPECT_LT(std::fabs(volume() - v0) / v0, 1e-6);
    }
  }
}

// With the per-step dumps on, every pass appends its block: EQCOEF.OUT holds the cells and then
// one 49-character record per link.
TEST_F(Calpuv9cTest, EveryPassAppendsItsDumpBlocksWithTheLinkRecords) {
  beach();
  beach_link();
  IDEBUG = true;
  PUV9OPT = 2;
  int passes = 0;
  f32 worst = 0.0f;
  for (int n = 1; n <= 300; ++n) {
    for (const char* f : {"FP.OUT", "EQCOEF.OUT", "EQTERM.OUT"})
      std::filesystem::remove(std::string("#output/") + f);
    N = n + 10;  // no numbered copies
    passes = call_checked(3, worst);
    testing::single_layer_velocities();
    if (passes > 1) break;
  }
  ASSERT_GT(passes, 1);
  const std::string fp = read("#output/FP.OUT"), coef = read("#output/EQCOEF.OUT");
  const std::string header = fmt("(2I5)", N, 3);
  EXPECT_EQ(testing::occurrences(fp, header), passes);
  EXPECT_EQ(testing::occurrences(coef, header), passes);
  EXPECT_EQ(testing::occurrences(read("#output/EQTERM.OUT"), header), passes);
  // Block: header, LA - 1 cells, one link.
  std::istringstream lines(coef);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    const int at = count % (LA + 1);
    if (at == 0) {
      EXPECT_EQ(line + "\n", header);
    }
    if (at >= 1 && at < LA) {
      EXPECT_EQ(line.size(), 101u);
    }
    if (at == LA) {
      EXPECT_EQ(line.size(), 49u);
      EXPECT_EQ(line.substr(0, 10), "    1    2");
    }
    ++count;
  }
  EXPECT_EQ(count, passes * (LA + 1));
}

TEST_F(Calpuv9cTest, NegativeDepthStopWritesTheLinkTableAndTheCrashRestart) {
  two_basins(2, 0.5f, 0.0f);
  NEGDEPOPT = 2;
  GWEXCHOPT = -1;
  const i32 l = LIJ(6, 3);
  QSUMCELL(l) = QSUMLK(l, 1) = -20.0f * CELLAREA(l) / DT;
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALPUV9C(3)), ::testing::ExitedWithCode(1), "NEGATIVE DEPTH");
  const std::string log = log_text();
  const std::string title = " NMD MTYP   I    J   IDRY      P         H            Q\n";
  const std::size_t at = log.find(title);
  ASSERT_NE(at, std::string::npos) << log;
  std::istringstream rows(log.substr(at + title.size()));
  std::string host, channel;
  ASSERT_TRUE(std::getline(rows, host));
  ASSERT_TRUE(std::getline(rows, channel));
  EXPECT_EQ(host.substr(0, 25), "    1    2    3    2    0");
  EXPECT_EQ(host.size(), 25u + 39u);
  EXPECT_EQ(channel.substr(0, 25), std::string(10, ' ') + "    5    2    0");
  EXPECT_EQ(channel.size(), 25u + 39u);
  EXPECT_TRUE(std::filesystem::exists("#output/CRASHST.OUT"));
  EXPECT_TRUE(std::filesystem::exists("#output/EQCOEF.OUT"));
}

// Same bits on one and four threads with a link and drying: only the plain solver forks, and
// the channel solver runs on the calling thread.
TEST_F(Calpuv9cTest, LinkAndDryingGiveTheSameBitsOnOneAndFourThreads) {
  auto run = [](int threads) {
    beach();
    beach_link();
    testing::set_threads(threads);
    for (int n = 1; n <= 100; ++n) {
      N = n;
      CALPUV9C(3);
      testing::single_layer_velocities();
      if (n % 8 == 0) {
        CALPUV9C(2);
        testing::single_layer_velocities();
      }
    }
    std::vector<f32> out;
    for (i32 l = 2; l <= LA; ++l)
      out.push_back(P(l)), out.push_back(QXEXT(l)), out.push_back(HP(l));
    out.push_back(CHANFLOWA(1));
    return out;
  };
  const std::vector<f32> one = run(1), four = run(4);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(f32)), 0);
}

}  // namespace
}  // namespace kova
