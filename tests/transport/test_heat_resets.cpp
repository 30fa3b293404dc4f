// The heat step's resets of the temperature: a dry cell taking the air temperature (term
// balance and equilibrium method), the equilibrium method's freezing floors and the ice
// temperature set a new value, and the remainder of the old one goes with it; a layer the
// reset leaves keeps its remainder.
#include <gtest/gtest.h>

#include "../hydro/hydro_test.hpp"
#include "heat_fixture.hpp"

namespace kova {
namespace {

using testing::HeatSetup;
using testing::make_heat_basin;

class HeatResets : public testing::HydroTest {};

TEST_F(HeatResets, ResetValueTakesNoRemainderOfTheOldOne) {
  struct Case {
    const char* what;
    int opt;
    bool dry;     // the first cell dry
    bool salt;    // salinity transported (the floor of salt water)
    int iceopt;   // 1: ice cover of ICECELL 0 at ICEPARAM 0.5
    float start;  // every layer of every cell [degC]
    float set;    // the value the reset gives the first cell's reset layers [degC]
    bool every;   // the reset takes every layer (a dry cell), else the surface layer only
  };
  const Case cases[] = {
      {"term balance, dry cell takes the air", 1, true, false, 0, 15.0f, 12.0f, true},
      {"equilibrium, dry cell takes the air", 4, true, false, 0, 15.0f, 12.0f, true},
      {"equilibrium, fresh-water floor", 4, false, false, 0, -5.0f, 0.1f, false},
      {"equilibrium, salt-water floor", 4, false, true, 0, -2.0f, -17.5f / 35.0f * 1.3f, false},
      {"ice temperature", 0, false, false, 1, -1.0f, 0.5f, false},
  };
  const f64 rem = 2.5e-7;
  for (const Case& c : cases) {
    HeatSetup h;
    h.opt = c.opt;
    h.kc = 2;
    make_heat_basin(h);
    DT = 1e-3f;
    WETDRY = c.dry ? 1 : 0;
    ISTRAN(GRP_SAL) = c.salt ? 1 : 0;
    ICEOPT = c.iceopt;
    ICEPARAM = c.iceopt == 1 ? 0.5f : 0.0f;
    const i32 reset = LIJ(2, 1);
    for (i32 l = 2; l <= LA; ++l) {
      HEATCELL2(l) = 12.0f;
      for (i32 k = 1; k <= KC; ++k) {
        TEM(l, k) = c.start;
        TEMREM(l, k) = rem;
        SAL(l, k) = 17.5f;
      }
    }
    if (c.dry) CELLWET(reset) = false;
    ::testing::internal::CaptureStdout();
    CALHEAT(2);
    ::testing::internal::GetCapturedStdout();
    for (i32 k = 1; k <= KC; ++k) {
      if (c.every || k == KC) {
        EXPECT_EQ(TEM(reset, k), c.set) << c.what << ", layer " << k;
        EXPECT_EQ(TEMREM(reset, k), 0.0) << c.what << ", layer " << k;
      } else {
        EXPECT_EQ(TEMREM(reset, k), rem) << c.what << ": a layer the reset leaves, " << k;
      }
    }
    // A wet cell the dry reset leaves keeps the remainders of its layers.
    if (c.dry) {
      for (i32 k = 1; k <= KC; ++k) EXPECT_EQ(TEMREM(LIJ(3, 1), k), rem) << c.what;
    }
    WETDRY = 0;
    ISTRAN(GRP_SAL) = 0;
    ICEOPT = 0;
  }
}

}  // namespace
}  // namespace kova
