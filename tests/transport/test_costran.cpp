// The antidiffusive pass of advection scheme 5: no antidiffusion round inflowing sources, the
// elevation boundary cells keeping their first-pass value, the velocity form on fields below 0,
// the limiter's bounds taken from this call, and the console diagnostics of the limiter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "advect_fixture.hpp"

namespace kova {
namespace {

using testing::make_strip;
using testing::make_transport_basin;
using testing::range;
using testing::Scheme;
using testing::set_scheme;
using testing::TransportSetup;

TEST(Costran, NoAntidiffusionRoundAnInflowingSource) {
  TransportSetup s;
  s.ni = 8;
  s.nj = 5;
  s.kc = 3;
  s.nqsij = 1;
  s.open = {testing::ObcCell{testing::ObcSide::kWest, 1, 3, 0}};
  make_transport_basin(s);
  set_scheme(1, Scheme{5, 1, 1});
  const i32 src = LIJ(5, 3);
  NQSIJ = 1;
  QSIJL(1) = src;
  QSIJBAL(2, 1) = 1.0f;  // inflow into layer 2 only
  QSCONC(2, 1, 1) = 5.0f;
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SAL(l, k) = u(rng);
      QXTRAN(l, k) = FACEU(l) * 100.0f * (u(rng) - 0.3f);
      QYTRAN(l, k) = FACEV(l) * 100.0f * (u(rng) - 0.5f);
      QZTRAN(l, k) = k < KC ? 1e-4f * (u(rng) - 0.5f) : 0.0f;
    }
  std::vector<f32> entry;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) entry.push_back(SAL(l, k));
  N = 1;
  COSTRAN(2, 1, 1, 1, SAL, SAL1, SALREM, SAL1REM);
  EXPECT_EQ(TURBCOEFB(src, 2), 0.0f);
  EXPECT_EQ(TURBCOEFB(src + 1, 2), 0.0f);
  EXPECT_EQ(TURBCOEFA(src, 2), 0.0f);
  EXPECT_EQ(TURBCOEFA(LJPLUS(src), 2), 0.0f);
  EXPECT_EQ(TRANCOEFA(src, 1), 0.0f);
  EXPECT_EQ(TRANCOEFA(src, 2), 0.0f);
  EXPECT_EQ(CONCSRC(src, 2), 0.0f);
  EXPECT_EQ(CONCSRC(src, 1), 1.0f);
  EXPECT_NE(TURBCOEFB(src, 1), 0.0f) << "the layers without inflow are corrected";

  // The elevation boundary cell ends with its first-pass value, and its previous level too:
  // the same step without the corrective pass gives that value.
  const i32 lb = LTRANMASK(1);
  std::vector<f32> corrected, prev;
  for (i32 k = 1; k <= KC; ++k) {
    corrected.push_back(SAL(lb, k));
    prev.push_back(SAL1(lb, k));
  }
  size_t n = 0;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      SAL(l, k) = SAL1(l, k) = entry[n++];
      SALREM(l, k) = SAL1REM(l, k) = 0.0;
    }
  ICORRPASS(1) = 0;
  COSTRAN(2, 1, 1, 1, SAL, SAL1, SALREM, SAL1REM);
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_EQ(corrected[k - 1], SAL(lb, k)) << k;
    EXPECT_EQ(prev[k - 1], SAL(lb, k)) << k;
  }
  EXPECT_NE(corrected[1], entry[static_cast<size_t>(LC) + lb - 1]) << "the first pass moved it";
}

// A -1/+1 step: the velocity form on the clipped field stays bounded without the limiter, and
// within [-1, 1] with it.
TEST(Costran, VelocityFormStaysBoundedOnAFieldBelowZero) {
  for (int ilim : {0, 1}) {
    make_strip(120, 0.5f, Scheme{5, 1, ilim});
    for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = (l >= 30 && l < 60) ? 1.0f : -1.0f;
    testing::steps(1, 40);
    // Far from the ends of the strip, whose end cells take flow without passing it on.
    testing::Range r;
    for (i32 l = 10; l <= LA - 10; ++l) {
      r.lo = std::min(r.lo, SAL(l, 1));
      r.hi = std::max(r.hi, SAL(l, 1));
    }
    if (ilim == 0) {
      EXPECT_LT(std::fabs(r.hi), 1.1f);
      EXPECT_LT(std::fabs(r.lo), 1.1f);
    } else {
      EXPECT_LE(r.hi, 1.0f + 1e-6f);
      EXPECT_GE(r.lo, -1.0f - 1e-6f);
    }
  }
}

// The limiter's bounds come from this call whatever the sign of the switches: a stale saved
// level in slab 1 (values of 1e6 from another constituent) never loosens them.
TEST(Costran, LimiterNeverRunsOnAStaleSavedLevel) {
  for (int ilim : {-1, 1, 2}) {
    make_strip(120, 0.5f, Scheme{5, 1, ilim});
    for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = (l >= 30 && l < 60) ? 1.0f : 0.0f;
    for (int n = 1; n <= 60; ++n) {
      TRNTHRA.fill(1e6f);
      testing::steps(n, n);
    }
    const auto r = range(SAL);
    EXPECT_LE(r.hi, 1.0f + 1e-6f) << ilim;
    EXPECT_GE(r.lo, -1e-6f) << ilim;
  }
}

// The console lines of the limiter list every ordinary cell above its upper or below its lower
// bound, in fixed form or, past its width, in exponent form, and never a concentration boundary
// cell.
TEST(Costran, LimiterDiagnosticsListTheCellsOutsideTheirBounds) {
  TransportSetup s;
  s.ni = 4;
  s.nj = 2;
  s.ncbe = 1;
  make_transport_basin(s);
  testing::add_conc_boundary(testing::ObcSide::kEast, 4, 2);
  const LayerField c(SAL), cmax(TRNTHRC, 1), cmin(TRNTHRB, 1);
  for (i32 l = 2; l <= LA; ++l) {
    c(l, 1) = 1.0f;
    cmax(l, 1) = 10.0f;
    cmin(l, 1) = -5.0f;
  }
  const i32 a = LIJ(2, 1), b = LIJ(3, 1), d = LIJ(1, 2), edge = LIJ(4, 2);
  c(a, 1) = 20.0f;
  c(b, 1) = -10.0f;
  c(d, 1) = 2.0e17f;
  cmax(d, 1) = 1.0e9f;
  c(edge, 1) = 60.0f;  // above its bound, but not listed
  N = 12;
  ::testing::internal::CaptureStdout();
  fct_diagnostics(c, cmax, cmin);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "  FCT DIAGNOSTICS AT N =    12\n"
            "  CON =      20.0000   CMAX =      10.0000   I,J,K=         2         1         1\n"
            "  CMIN =      -5.0000   CON =     -10.0000   I,J,K=         3         1         1\n"
            "  CON = 2.000000E+17   CMAX = 1.000000E+09   I,J,K=         1         2         1\n");
}

// With the limiter on, the corrected values stay within their bounds and the lines hold the
// header alone, once per call, even where a cell's reciprocal depth HPAUX disagrees with its
// depth: the updates divide by the depth with its remainder.
TEST(Costran, LimiterDiagnosticsHoldTheHeaderAloneWithinTheBounds) {
  TransportSetup s;
  s.ni = 4;
  s.nj = 2;
  s.ncbe = 1;
  make_transport_basin(s);
  set_scheme(1, Scheme{5, 1, 99});
  testing::add_conc_boundary(testing::ObcSide::kEast, 4, 2);
  for (i32 l = 2; l <= LA; ++l) {
    HP(l) = H1P(l) = 1.0f;
    HPAUX(l) = 1.0f;
    SAL(l, 1) = 1.0f;
  }
  const i32 a = LIJ(2, 1), b = LIJ(3, 1), c = LIJ(1, 2), edge = LIJ(4, 2);
  SAL(a, 1) = 5.0f;
  HPAUX(a) = 2.0f;
  SAL(b, 1) = -2.5f;
  HPAUX(b) = 2.0f;
  SAL(c, 1) = 5.0f;
  HPAUX(c) = 2.0e8f;
  HPAUX(edge) = 2.0f;
  OBCCON3(1, 1, 1) = OBCCON3(1, 2, 1) = 3.0f;
  for (int n : {12, 13}) {
    N = n;
    ::testing::internal::CaptureStdout();
    COSTRAN(2, 1, 1, 1, SAL, SAL1, SALREM, SAL1REM);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "  FCT DIAGNOSTICS AT N =    " + std::to_string(n) + "\n");
  }
  EXPECT_EQ(SAL(a, 1), 5.0f);
  EXPECT_EQ(SAL(b, 1), -2.5f);
  EXPECT_EQ(SAL(c, 1), 5.0f);
}

}  // namespace
}  // namespace kova
