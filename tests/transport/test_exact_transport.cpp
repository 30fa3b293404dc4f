// The transport step keeps what single precision cannot: two cells exchanging, step after step,
// less than half a unit in the last place of their values keep their sum to the last place and
// do not lose the exchange.
#include <gtest/gtest.h>

#include <cmath>

#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::make_transport_basin;
using testing::TransportSetup;

// Salt of the basin [psu m3]: every layer's value with its remainder, or the stored values
// alone.
double salt(bool with_remainders) {
  double s = 0.0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k)
      s += static_cast<double>(CELLAREA(l)) * HP(l) * LAYERFRAC(k) *
           (static_cast<double>(SAL(l, k)) + (with_remainders ? SALREM(l, k) : 0.0));
  return s;
}

// A pair of cells, two layers, circulating: the bottom layer flows from the west cell to the
// east one and the top layer back, the vertical flows closing the loop. The west cell holds
// 3.99 psu, whose unit in the last place (2.4e-7) is half that of the east cell's 4.01 (4.8e-7),
// and the flow carries 1.5e-7 psu into the west cell's top layer each step: in single precision
// alone that gain rounds up to a whole unit while the east cell's loss rounds away, and the pair
// would gain 2.4e-7 psu of a layer every step.
TEST(ExactTransport, TwoCellsExchangingBelowHalfAUnitKeepTheirSumAndTheExchange) {
  TransportSetup s;
  s.ni = 2;
  s.nj = 1;
  s.kc = 2;
  make_transport_basin(s);
  ISTRAN(1) = 1;
  ISADVSCHEME(1) = 0;
  ICORRPASS(1) = 0;
  TIMELOOPOPT = 1;
  const i32 w = LIJ(1, 1), e = LIJ(2, 1);
  for (i32 l = 1; l <= LC; ++l)
    for (i32 k = 0; k <= KC; ++k) {
      if (k >= 1) QXTRAN(l, k) = QYTRAN(l, k) = 0.0f;
      QZTRAN(l, k) = 0.0f;
    }
  for (i32 k = 1; k <= KC; ++k) {
    SAL(w, k) = SAL1(w, k) = 3.99f;
    SAL(e, k) = SAL1(e, k) = 4.01f;
  }
  // The west face of the east cell carries q in the bottom layer and -q in the top one.
  const double volume = static_cast<double>(CELLAREA(w)) * HP(w);
  const f32 q = static_cast<f32>(1.5e-7 / 0.02 * volume / DT);
  QXTRAN(e, 1) = q;
  QXTRAN(e, 2) = -q;
  const double exact0 = salt(true), stored0 = salt(false);
  const f32 top0 = SAL(w, 2);
  for (int n = 1; n <= 10000; ++n) {
    N = n;
    CALTRAN(2, 1, 1, 1, SAL, SAL1, 1, SALREM, SAL1REM);
  }
  EXPECT_NEAR(salt(true), exact0, 1e-13 * exact0);
  // The stored values alone, within their own rounding.
  EXPECT_NEAR(salt(false), stored0, 1.2e-7 * stored0);
  // The exchange happened: the west cell's top layer took some 1.5e-3 psu.
  EXPECT_NEAR(SAL(w, 2) - top0, 1.5e-3, 2e-4);
}

}  // namespace
}  // namespace kova
