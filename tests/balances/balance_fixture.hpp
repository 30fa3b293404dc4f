// The balance tests' basin: 3 x 3 cells of 100 m with two layers (or one), room for one class
// of each family, one bed layer, four concentration open-boundary cells and three sources,
// structures and pairs; every balance switch, counter and flag at its start-up value.
#pragma once

#include <gtest/gtest.h>

#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"
#include "hydro/hydro_test.hpp"
#include "hydro/sources_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {

constexpr f32 kDt = 10.0f;
constexpr f32 kArea = 1.0e4f;

class BalanceFixture : public HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    make(2);
  }
  static void make(int kc) {
    NBBSM = NBBWM = NBBEM = NBBNM = 2;
    KBDIM = 2;
    NSTDIM = 16;
    NBANKPAIRDIM = 1;
    BasinSetup s;
    s.ni = 3;
    s.nj = 3;
    s.kc = kc;
    s.dt = kDt;
    SourceRoom r;
    testing::make_source_basin(s, r);
    ASSERT_GE(OBCCL1.extent(1), 1);
    ASSERT_GE(HBED.extent(2), 1);
    KB = 1;
    for (i32 l = 0; l <= LC; ++l) WQBCMASK(l) = 1.0f;
    DYNSTEP_FLAG = 0;
    TIMELOOPOPT = 1;
    BALANCESWITCH = 1;
    NAVGINT = 10;
    TIMEUNITSEC = 86400.0f;
    DTTWICE = 2.0f * DT;
    BAL5COUNT = 1;
    CBALEVCOUNT = CBALODCOUNT = BUD5COUNT = 1;
    BAL5FIRST = CBALEV5FIRST = CBALOD5FIRST = BUDGET5FIRST = 1;
    NCBS = NCBW = NCBE = NCBN = 0;
    BAL5OPEN = CBALEVOPEN = CBALODOPEN = BUD5OPEN = BALWIDEWARN = 0;
    BUDGETSWITCH = 0;
  }
  static i32 cell(int i, int j) { return LIJ(i, j); }
  static void fill(FArray<f32, 2>& a, f32 v) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) a(l, k) = v;
  }
  // Starts an interval of the two-time-level balance and of the main set.
  static void start_both() {
    BAL5COUNT = 1;
    BAL5OPEN = 0;
    BAL2T1();
    BAL5COUNT = 1;
    CALBAL1();
  }
};

}  // namespace kova::testing
