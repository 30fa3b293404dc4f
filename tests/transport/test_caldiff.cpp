// Horizontal diffusion fluxes: the Fickian flux of an open face from the concentration
// difference across it, nothing through a closed face or between equal values, and only the
// calling thread's slab changes.
#include <gtest/gtest.h>

#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::make_transport_basin;
using testing::TransportSetup;

TEST(Caldiff, OpenFaceCarriesTheFickianFluxAndNothingElseChanges) {
  TransportSetup s;
  s.ni = 3;
  s.nj = 3;
  s.kc = 2;
  s.threads = 2;
  make_transport_basin(s);
  const i32 w = LIJ(1, 1), e = LIJ(2, 1), far = LIJ(3, 1);
  for (i32 k = 1; k <= KC; ++k) {
    for (i32 l = 1; l <= LCDIM; ++l) {
      AHCELL(l, k) = 1.0f;
      SAL1(l, k) = 5.0f;  // equal values everywhere else
      for (i32 t = 1; t <= 2; ++t) FXTRAN(l, k, t) = FYTRAN(l, k, t) = 3.0f;
    }
    SAL1(w, k) = 10.0f;
    SAL1(e, k) = 0.0f;
    SAL1(far, k) = 0.0f;
  }
  HU(e) = 2.0f;  // width 100 m, depth 2 m, centres 100 m apart
  FACEU(far) = 0.0f;
  CALDIFF(2, 1, SAL1, 2);
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_FLOAT_EQ(FXTRAN(e, k, 2), 3.0f + 0.5f * 1 * 100 * 2 * 2 * 10 * 0.01f);
    EXPECT_EQ(FXTRAN(far, k, 2), 3.0f) << "closed face";
    EXPECT_EQ(FXTRAN(w, k, 2), 3.0f) << "west face of the first cell";
    EXPECT_EQ(FYTRAN(LIJ(2, 3), k, 2), 3.0f) << "equal values across the face";
    for (i32 l = 1; l <= LCDIM; ++l) {
      EXPECT_EQ(FXTRAN(l, k, 1), 3.0f);
      EXPECT_EQ(FYTRAN(l, k, 1), 3.0f);
    }
  }
  // The V face between (1,1) and (1,2) sees 10 against 5.
  const i32 n = LIJ(1, 2);
  EXPECT_FLOAT_EQ(FYTRAN(n, 1, 2), 3.0f + 0.5f * 100 * HV(n) * 2 * (10 - 5) * 0.01f);
}

}  // namespace
}  // namespace kova
