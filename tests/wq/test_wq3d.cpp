// The water-quality driver: the kinetic schedule in both loops, the time it integrates, the
// surface light of each solar option, the start-of-step copies and the oxygen transport terms.
#include <cmath>
#include <string>
#include <vector>

#include "wq/wq_driver_fixture.hpp"

namespace kova {
namespace {

using testing::DriverSetup;
using testing::WqDriver;
using testing::WqEdit;

const char* const kC02 = "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0";

std::string c02_with_step(f32 seconds) {
  return "  1  21  2  2  60  2  21  0  1  0  0  " + std::to_string(seconds) + "  0";
}

TEST(Wq3d, KineticStepsComeOnTheFirstCallThenEveryDtwqInBothLoops) {
  struct Case {
    bool three_level;
    f32 multiple;                 // DTWQ / DT
    std::vector<int> kinetic_at;  // driver calls (from 1) that run the kinetics, first ten
  };
  const std::vector<Case> cases = {
      {false, 3.0f, {1, 4, 7, 10}},
      {false, 1.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {false, 0.5f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      // The three-level loop calls every second step and moves two steps each time.
      {true, 6.0f, {1, 4, 7, 10}},
      {true, 2.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.three_level) + " x" + std::to_string(c.multiple));
    DriverSetup s;
    s.three_level = c.three_level;
    s.wq.edits = {{"wq3dwc.inp", kC02, c02_with_step(900.0f * c.multiple)}};
    WqDriver d(s);
    std::vector<int> at;
    for (int call = 1; call <= 10; ++call)
      if (d.call()) at.push_back(call);
    EXPECT_EQ(at, c.kinetic_at);
    EXPECT_EQ(ITNWQ, 10);
  }
}

}  // namespace
}  // namespace kova
