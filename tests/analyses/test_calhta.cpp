// The harmonic tidal analysis on fixture state: amplitude and phase of an imposed surface
// tide, the ellipse of a rectilinear and of a circular current, the six files written whole
// at each window's end, and sampling by model time when a step is longer than a base step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis_fixture.hpp"

namespace kova::testing {
namespace {

using CalhtaTest = AnalysisTest;

constexpr f64 kPi = 3.14159265358979323846;

// The F13.5 value n (from 0) after I, J, X, Y of a cell record.
f64 field(const std::string& rec, int n) { return std::stod(rec.substr(11 + 13 * (n + 2), 13)); }

// One window of calls with the surface tide A cos(w t - phi0) and the current given by its
// cosine and sine parts in east and north.
void run_window(i32 first_n, i32 calls, f32 a, f32 phi0, f32 uc, f32 us, f32 vc, f32 vs) {
  for (i32 n = first_n; n < first_n + calls; ++n) {
    N = n;
    const f64 wt = 2.0 * kPi * analysis_time() / REFPERIOD;
    for (i32 l = 2; l <= LA; ++l) P(l) = GRAV * a * static_cast<f32>(std::cos(wt - phi0));
    const f32 u = uc * static_cast<f32>(std::cos(wt)) + us * static_cast<f32>(std::sin(wt));
    const f32 v = vc * static_cast<f32>(std::cos(wt)) + vs * static_cast<f32>(std::sin(wt));
    AnalysisTest::set_current(u, v);
    CALHTA();
  }
}

TEST_F(CalhtaTest, ImposedTideGivesAmplitudeAndPhaseTime) {
  struct Case {
    f32 a, phi0;
  };
  for (const Case c : {Case{0.75f, 1.0f}, Case{1.5f, -2.5f}, Case{0.01f, 0.0f}}) {
    SCOPED_TRACE(c.phi0);
    make({.htasw = 1});
    tables();
    run_window(1, NSTEP2PER, c.a, c.phi0, 0, 0, 0, 0);
    EXPECT_EQ(HTACOUNT, 1);
    const auto v = lines_of("#output/SURFAMP.OUT");
    ASSERT_EQ(v.size(), 4u + static_cast<size_t>(LA - 1));
    EXPECT_EQ(v[3], "        96");
    f64 want = c.phi0 / (2 * kPi) * REFPERIOD;
    if (want < 0) want += REFPERIOD;
    for (size_t i = 4; i < v.size(); ++i) {
      EXPECT_NEAR(field(v[i], 0), c.a, 1e-4 * c.a + 1e-5);
      EXPECT_NEAR(field(v[i], 1), want, 2.0);
    }
    const auto ph = lines_of("#output/SURFPHA.OUT");
    EXPECT_NEAR(field(ph[4], 0), c.phi0 / (2 * kPi) * REFPERIOD / 3600.0, 1e-3);
  }
}

TEST_F(CalhtaTest, EllipsesOfRectilinearAndCircularCurrents) {
  make({.kc = 2, .htasw = 1});
  tables();
  // East only, A cos(w t - phi0).
  const f32 a = 0.8f, phi0 = 0.6f;
  run_window(1, NSTEP2PER, 0, 0, a * std::cos(phi0), a * std::sin(phi0), 0, 0);
  const auto kc = lines_of("#output/TIDELKC.OUT");
  EXPECT_NEAR(field(kc[4], 0), 0.0, 1e-4);
  EXPECT_NEAR(field(kc[4], 1), a, 1e-4);
  EXPECT_NEAR(field(kc[4], 2), 0.0, 1e-4);
  const auto ax = lines_of("#output/MAJAXIS.OUT");
  EXPECT_NEAR(field(ax[4], 0), a, 1e-4);
  EXPECT_NEAR(field(ax[4], 1), 0.0, 1e-4);
  const auto mp = lines_of("#output/MAJAPHA.OUT");
  EXPECT_NEAR(field(mp[4], 0), phi0 / (2 * kPi) * REFPERIOD / 3600.0, 1e-3);

  // Anticlockwise circle of speed V.
  const EllipseParts e = ellipse_parts(0.5f, 0.0f, 0.0f, 0.5f);
  EXPECT_FLOAT_EQ(e.rplus, 0.5f);
  EXPECT_FLOAT_EQ(e.rminus, 0.0f);
  EXPECT_EQ(e.thminus, 999999.0f);
  run_window(NSTEP2PER + 1, NSTEP2PER, 0, 0, 0.5f, 0, 0, 0.5f);
  const auto kb = lines_of("#output/TIDELKB.OUT");
  EXPECT_EQ(kb[3], "       192");
  EXPECT_NEAR(field(kb[4], 1), 0.5, 1e-4);
  EXPECT_NEAR(field(kb[4], 2), 0.5, 1e-4);
}

TEST_F(CalhtaTest, FilesHoldTheLastFinishedWindowNotHeadersOnly) {
  make({.htasw = 1});
  tables();
  CALHTA();  // first call of the run: the six files start with their headers alone
  for (const char* f :
       {"SURFAMP.OUT", "SURFPHA.OUT", "MAJAXIS.OUT", "MAJAPHA.OUT", "TIDELKC.OUT", "TIDELKB.OUT"})
    EXPECT_EQ(lines_of(std::string("#output/") + f).size(), 3u) << f;
  EXPECT_EQ(lines_of("#output/MAJAXIS.OUT")[1], "         9         2");
  EXPECT_EQ(lines_of("#output/MAJAXIS.OUT")[2], "      0.0000     99.0000");
  EXPECT_EQ(lines_of("#output/TIDELKB.OUT")[2], "     99.0000");
  HTACOUNT = 1;
  // One and a half windows, as a two-time-level run of three periods ends: the files keep
  // the first window's results.
  run_window(1, NSTEP2PER + NSTEPSPERIOD, 0.3f, 0.2f, 0, 0, 0, 0);
  const auto v = lines_of("#output/SURFAMP.OUT");
  ASSERT_EQ(v.size(), 4u + 9u);
  EXPECT_EQ(v[3], "        96");
  EXPECT_NEAR(field(v[4], 0), 0.3, 1e-4);
  EXPECT_EQ(v[4].substr(0, 10), "    1    1");
}

TEST_F(CalhtaTest, LongStepsSampleByModelTime) {
  // A step of two base steps: 48 calls a window, each at its own phase.
  make({.htasw = 1});
  tables();
  NDTMULT = 2;
  DT = 2.0f * REFPERIOD / static_cast<f32>(NSTEPSPERIOD);
  STARTTIME = 0.37f;
  run_window(1, NSTEPSPERIOD, 0.5f, 1.2f, 0, 0, 0, 0);
  const auto v = lines_of("#output/SURFAMP.OUT");
  ASSERT_EQ(v.size(), 4u + 9u);
  EXPECT_EQ(v[3], "        48");
  EXPECT_NEAR(field(v[4], 0), 0.5, 1e-4);
  EXPECT_NEAR(field(v[4], 1), 1.2 / (2 * kPi) * REFPERIOD, 2.0);
}

}  // namespace
}  // namespace kova::testing
