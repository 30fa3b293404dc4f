// The coastal upwelling example: a stratified channel of 41 x 80 cells of 1 km and 16 layers,
// a steady wind along it, the turbulence closure, in sea water and (with a salinity of 0) in
// fresh water, on both time loops. Short runs of each set-up keep the fields physical: the
// temperature within its initial range, a uniform salinity uniform, currents below 1 m/s and
// the closure's diffusivity below 1 m2/s; one and four threads end in the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;
using testing::expect_ran;
using testing::expect_same_fields;
using testing::read_file;

constexpr f32 kTempLow = 14.4374f;   // coldest start temperature, deepest bed layer [degC]
constexpr f32 kTempHigh = 21.8640f;  // warmest, surface layer of the shallowest cells [degC]

// What a sound state keeps: the temperature within its initial range to 0.05 degC, a salinity
// of 35 (sea) or 0 (fresh) to 1e-3, and a diffusivity of the closure below 1 m2/s. Names the
// first cell and layer that breaks each.
std::string upwelling_faults() {
  std::string out;
  const bool sea = SAL(2, 1) > 1.0f;
  const f32 s0 = sea ? 35.0f : 0.0f;
  bool t_bad = false, s_bad = false, k_bad = false;
  char line[160];
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      if (!t_bad && !(TEM(l, k) >= kTempLow - 0.05f && TEM(l, k) <= kTempHigh + 0.05f)) {
        t_bad = true;
        std::snprintf(line, sizeof line, "TEMPERATURE %.4f AT I,J,K = %d %d %d\n", TEM(l, k), IL(l),
                      JL(l), k);
        out += line;
      }
      if (!s_bad && !(std::fabs(SAL(l, k) - s0) <= 1e-3f)) {
        s_bad = true;
        std::snprintf(line, sizeof line, "SALINITY %.5f AT I,J,K = %d %d %d\n", SAL(l, k), IL(l),
                      JL(l), k);
        out += line;
      }
      if (!k_bad && k < KC && !(AB(l, k) * HP(l) < 1.0f)) {
        k_bad = true;
        std::snprintf(line, sizeof line, "DIFFUSIVITY %.4g M2/S AT I,J,K = %d %d %d\n",
                      AB(l, k) * HP(l), IL(l), JL(l), k);
        out += line;
      }
    }
  return out;
}

const testing::ExampleCheckName kUpwellingFaults{"upwelling", upwelling_faults};

constexpr const char* kSteps = "5 288 0 0 0 0 0 0 1 1 0";
constexpr const char* kTime = "86400.0 0.0 86400.0 -8.26E-05";
constexpr const char* kTwoLevel = "0 0 0 1 0";

struct RunCase {
  const char* name;
  bool fresh;
  bool three_level;
  int dt;       // step [s]
  int steps;    // steps of the short run
  int correct;  // three-level loop: steps between its correction passes (card C7 value 6)
};

// The example in the set-up asked for, shortened to its steps.
void shape(ExampleProject& p, const RunCase& s) {
  char steps[64], time[64];
  std::snprintf(steps, sizeof steps, "1 %d 0 0 0 %d 0 0 1 1 0", s.steps,
                s.three_level ? s.correct : 0);
  std::snprintf(time, sizeof time, "86400.0 0.0 %d.0 -8.26E-05", s.steps * s.dt);
  ASSERT_TRUE(p.change(kSteps, steps));
  ASSERT_TRUE(p.change(kTime, time));
  if (s.three_level) {
    ASSERT_TRUE(p.change(kTwoLevel, "0 0 0 0 0"));
  }
  if (s.fresh) {
    const std::string salt = read_file(p.dir() / "SALT.INP");
    std::string fresh;
    fresh.reserve(salt.size());
    for (std::size_t from = 0;;) {
      const std::size_t at = salt.find(" 35.00000", from);
      fresh.append(salt, from, at == std::string::npos ? std::string::npos : at - from);
      if (at == std::string::npos) break;
      fresh += " 0.00000";
      from = at + 9;
    }
    p.file("SALT.INP", fresh);
  }
}

// Before the closure's stability functions were held within their range, the diffusivity
// reached 40 to 80 m2/s within 25 steps (0.2 m2/s now); before the three-level transport took
// the vertical flow that balances its horizontal flows, a uniform salinity of 35 left its value
// by 0.17 in the first step and by 0.5 in three. Before the leapfrog carried the layers with
// the flows of the level its baroclinic force takes, the three-level loop with a correction
// pass every 8 steps stopped at step 81 (sea) and 142 (fresh).
TEST(UpwellingExample, ShortRunsOfBothLoopsInSeaAndFreshWaterStayPhysical) {
  const RunCase cases[] = {
      {"sea, two-level loop, 600 s", false, false, 600, 30, 0},
      {"fresh, two-level loop, 600 s", true, false, 600, 30, 0},
      {"sea, three-level loop, 300 s, correction every 4 steps", false, true, 300, 30, 4},
      {"fresh, three-level loop, 300 s, correction every 4 steps", true, true, 300, 30, 4},
      {"sea, three-level loop, 300 s, correction every 8 steps", false, true, 300, 180, 8},
      {"fresh, three-level loop, 300 s, correction every 8 steps", true, true, 300, 180, 8},
  };
  for (const RunCase& s : cases) {
    SCOPED_TRACE(s.name);
    ExampleProject p("upwelling");
    shape(p, s);
    const ExampleRun r = p.run(4, {}, {{"KOVA_EXAMPLE_CHECK", "upwelling"}});
    expect_ran(r);
    // The three-level loop's last step lands one step before the end of its period.
    ASSERT_GE(r.steps.back().t, (s.steps - 1) * s.dt - 1.0);
    double speed = 0.0;
    for (const auto& st : r.steps) speed = std::max(speed, st.max_speed);
    EXPECT_LT(speed, 1.0) << "largest face speed [m/s]";
    EXPECT_EQ(r.faults, "");
  }
}

TEST(UpwellingExample, OneAndFourThreadsGiveTheSameFieldsOnBothLoops) {
  for (const bool three : {false, true}) {
    SCOPED_TRACE(three ? "three-level loop" : "two-level loop");
    ExampleProject p("upwelling");
    shape(p, {"", false, three, 300, 6, 4});
    const ExampleRun one = p.run(1);
    const ExampleRun four = p.run(4);
    expect_ran(one);
    expect_ran(four);
    expect_same_fields(one, four);
  }
}

}  // namespace
}  // namespace kova
