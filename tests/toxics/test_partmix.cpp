// The particle-mixing coefficients of the bed faces: zero for every toxic, marked or not,
// with no NaN where a layer has no thickness.
#include <cmath>

#include "toxics/tox_fixture.hpp"

namespace kova::testing {
namespace {

class PartmixTest : public ToxTest {};

TEST_F(PartmixTest, ZeroEverywhereWithoutNan) {
  for (const i32 mark : {0, 1}) {
    ToxSetup s;
    s.ni = s.nj = 3;
    s.kb = 3;
    make_tox_column(s);
    PMIXTOX(1) = mark;
    HBED(3, 2) = 0.0f;
    KBT(4) = 1;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KB; ++k) PMIXDIFF(l, k) = 9.0f;
    PARTMIX(1);
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KB; ++k) EXPECT_EQ(PMIXDIFF(l, k), 0.0f) << mark << " " << l << " " << k;
  }
}

}  // namespace
}  // namespace kova::testing
