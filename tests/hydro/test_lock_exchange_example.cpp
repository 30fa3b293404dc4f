// The lock-exchange example: a closed flat channel 10 m deep, salinity 10 in its west half and
// 0 in its east half, buoyancy linear in salinity, 10 layers with the turbulence closure. The
// salty water runs east along the bed and the fresh water west along the surface, both fronts
// at half the long-wave speed of the reduced gravity, 0.5 sqrt(g' H). The layer flows add up
// to the depth-integrated flows, and one and four threads end in the same state. A run whose
// salinity never left its two start values fails: its fronts cannot have moved.
#include <cmath>
#include <string>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

constexpr f32 kGate = 1000.0f;  // x of the face between the two halves [m]
constexpr f32 kDx = 25.0f;      // cell length [m]
constexpr f32 kSalt = 10.0f;    // salinity of the west half [psu]

// x of the centre of the cell in column i [m]; column 2 is the westernmost water cell.
f32 centre(i32 i) { return (static_cast<f32>(i) - 1.5f) * kDx; }

std::string lock_faults() {
  std::string out = testing::layer_flow_faults();
  bool moved = false;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) moved = moved || (SAL(l, k) != 0.0f && SAL(l, k) != kSalt);
  if (!moved) return out + "THE SALINITY HAS NOT MOVED\n";
  const f32 half = 0.5f * kSalt;
  const auto s = [](i32 i, i32 k) { return SAL(LIJ(i, 2), k); };
  // The bed front: the last cell from the west still salty at the bed, and its east neighbour.
  i32 ib = 2;
  while (ib < 81 && s(ib + 1, 1) >= half) ++ib;
  const f32 xb = centre(ib) + kDx * (s(ib, 1) - half) / (s(ib, 1) - s(ib + 1, 1) + 1e-12f);
  // The surface front: the first cell from the west fresh at the surface, and its west neighbour.
  i32 it = 2;
  while (it < 81 && s(it, KC) >= half) ++it;
  const f32 xt =
      centre(it - 1) + kDx * (s(it - 1, KC) - half) / (s(it - 1, KC) - s(it, KC) + 1e-12f);
  const f32 t = static_cast<f32>(TIME_SECONDS);
  const f32 h = HP(LIJ(41, 2));
  const f32 speed = 0.5f * std::sqrt(9.81f * 7.5e-4f * kSalt * h);
  const auto check = [&](const char* what, f32 v) {
    if (std::fabs(v - speed) > 0.2f * speed)
      out += std::string(what) + " FRONT SPEED " + std::to_string(v) + " AGAINST " +
             std::to_string(speed) + "\n";
  };
  check("BED", (xb - kGate) / t);
  check("SURFACE", (kGate - xt) / t);
  return out;
}

const testing::ExampleCheckName kLockFaults{"lock-exchange", lock_faults};

constexpr const char* kStepsRow = "      1    240      0    0  0    0  0  0    1       1       0";

// Both momentum steps carry the fronts, and so does the three-time-level loop (0) with its
// correction pass every 8 steps. The semi-implicit step once doubled the shear between layers
// every step where the viscosity is small, and the run stopped at step 13.
using LockExchangeExample = testing::TimeScheme;

TEST_P(LockExchangeExample, FrontsMoveAtHalfTheInternalWaveSpeed) {
  testing::ExampleProject p("lock-exchange");
  use_scheme(p);
  if (GetParam() == 0) {
    ASSERT_TRUE(
        p.change(kStepsRow, "      1    240      0    0  0    8  0  0    1       1       0"));
  }
  const testing::ExampleRun one = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "lock-exchange"}});
  const testing::ExampleRun four = p.run(4, {}, {{"KOVA_EXAMPLE_CHECK", "lock-exchange"}});
  testing::expect_ran(one);
  testing::expect_ran(four);
  EXPECT_EQ(one.faults, "");
  EXPECT_EQ(four.faults, "");
  testing::expect_same_fields(one, four);
}

INSTANTIATE_TEST_SUITE_P(EveryTimeScheme, LockExchangeExample, ::testing::Values(0, 1, 2));

// Without its correction passes the three-time-level loop lets its two time levels drift apart
// through the buoyancy: the run ended with salinity 9.2, 10.0, 8.4, 8.8 in neighbouring cells
// and its bed front at 0.08 m/s against 0.43 m/s. Such a layered run with buoyancy stops at the
// start; the same channel without salinity transport runs with a warning.
TEST(LockExchangeExample, ThreeTimeLevelLoopWithoutCorrectionStopsWhenLayersCarryBuoyancy) {
  testing::ExampleProject p("lock-exchange");
  ASSERT_TRUE(p.change("        0     0     0           1          0",
                       "        0     0     0           0          0"));
  const testing::ExampleRun stopped = p.run(1);
  const std::string said = stopped.run.out + stopped.run.err;
  EXPECT_NE(said.find("NBALSTEPS = 0 (CARD C7 VALUE 6): THE THREE-TIME-LEVEL LOOP GETS NO "
                      "CORRECTION PASS: WITH LAYERS AND BUOYANCY"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(" ON CARD C7 OF KOVA.INP"), std::string::npos) << said;
  EXPECT_TRUE(stopped.run.exited);
  EXPECT_NE(stopped.run.code, 0);
}

}  // namespace
}  // namespace kova
