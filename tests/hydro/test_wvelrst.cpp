// The vertical velocity of a layered three-time-level run across a restart: written at a
// restart write and read back bit for bit by a restarted run, zero in the snapshot of a still
// water body, and a restart without the file says so.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "grid/grid.hpp"
#include "hydro/hydro.hpp"
#include "hydro_test.hpp"
#include "state/state.hpp"
#include "turb_fixture.hpp"

namespace kova {
namespace {

class WvelRestart : public testing::HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    testing::LayeredSetup s;
    s.basin.kc = 3;
    testing::make_layered(s);
    loop_ = TIMELOOPOPT;
    TIMELOOPOPT = 0;
  }
  void TearDown() override {
    RESTARTINMODE = 0;
    RESTARTOUTMODE = 0;
    TIMELOOPOPT = loop_;
    HydroTest::TearDown();
  }
  i32 loop_ = 0;
  // Values whose decimal digits do not end: a reader that rounds them changes their bits.
  static void fill() {
    for (i32 k = 0; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l)
        WVEL(l, k) = 1e-3f / 3.0f * static_cast<f32>(l) * static_cast<f32>(k + 1) / 7.0f;
  }
  static void restart_from_written() {
    std::filesystem::copy_file("#output/WVELRST.OUT", "wvelrst.inp",
                               std::filesystem::copy_options::overwrite_existing);
    WVEL.fill(0.0f);
    RESTARTINMODE = 1;
    three_level_vertical_start_up(StepCall{TimeLoop::ThreeLevel});
  }
};

TEST_F(WvelRestart, LayeredThreeLevelRunsOnly) {
  EXPECT_TRUE(three_level_vertical_on());
  TIMELOOPOPT = 1;
  EXPECT_FALSE(three_level_vertical_on());
}

TEST_F(WvelRestart, ReadBackBitForBit) {
  fill();
  const std::vector<f32> written(WVEL.begin(), WVEL.end());
  three_level_vertical_restart();
  restart_from_written();
  const std::vector<f32> read(WVEL.begin(), WVEL.end());
  ASSERT_EQ(written.size(), read.size());
  EXPECT_EQ(std::memcmp(written.data(), read.data(), written.size() * sizeof(f32)), 0);
}

TEST_F(WvelRestart, StillWaterSnapshotHasNoVerticalFlow) {
  fill();
  RESTARTOUTMODE = -11;
  three_level_vertical_restart();
  restart_from_written();
  for (f32 w : WVEL) EXPECT_EQ(w, 0.0f);
}

TEST_F(WvelRestart, WithoutTheFileTheRunSaysSo) {
  fill();
  RESTARTINMODE = 1;
  ::testing::internal::CaptureStdout();
  three_level_vertical_start_up(StepCall{TimeLoop::ThreeLevel});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("NO WVELRST.INP"), std::string::npos) << out;
  kovalog().flush();
  EXPECT_NE(log_text().find("NO WVELRST.INP"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("wvelrst.inp"));
}

}  // namespace
}  // namespace kova
