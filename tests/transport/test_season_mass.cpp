// Whole runs of closed projects over a season: the water and every transported constituent keep
// their content. The content is the double-precision sum of the stored single-precision values
// (cell area x depth x layer fraction x concentration over cells 2..LA, plus the bed's masses
// per area x cell area), without the remainders the model carries beside them: what the state
// and its files show. It is sampled before the first step, after every model day and at the
// end; a case's figure for a quantity is the largest |content - start| / start of its samples,
// and it must stay within 1e-6. Each case prints one row of its figures and its wall time.
// The cases, on both time loops (card C1A value 4):
// - the sediment channel closed (no open boundary, river, concentration boundary or bank
//   erosion), a 10 m/s wind toward the east along it, salt 20 -> 30 psu from west to east, dye
//   100 in the cells I = 9 to 17 (east of x = 700 m), temperature a uniform 20 degC, no dye
//   decay, its toxic; the bed fixed (card C37 value 3 = 0) or moving (1), 30 days. Its two
//   bed-load connections out of the east end stay, and must carry nothing out: the bed flow
//   there runs west under the wind;
// - the same channel, fixed bed, with cells x30 and depths x100 (card C11), 3 days;
// - the wq-basin closed, with settling into its diagenesis bed, which buries and denitrifies
//   (nitrogen, phosphorus, silica of water + bed + what the bed buried and gave off as gas), or
//   with rising algae whose carbon only moves (carbon), under an 8 m/s wind, 30 days;
// - the channel over the multi-class bed (sedzlj-channel) closed under the same 10 m/s wind, as
//   it is and with cells x30 and depths x10 or x100, 3 days: its water with the rise of the
//   bed, which takes its deposit's volume from the water.
// Short runs of every case on 1, 4 and 8 threads give bit-identical states.
// KOVA_SEASON_DAYS=N makes the 30-day cases run N days, for the longer measurements by hand,
// for instance the bed-moving channel over 180 days on the two-level loop:
//   KOVA_SEASON_DAYS=180 build/kova_tests
//       --gtest_filter='Cases/SeasonMass.KeepsWater*/moving_two_level'
#include <gtest/gtest.h>

#include "transport/season_harness.hpp"

namespace kova {
namespace {

using testing::seasons::Case;
using testing::seasons::Set;

const Case kCases[] = {
    {"closed_two_level", "closed channel, two-level", Set::Channel, 1, 30, true},
    {"closed_three_level", "closed channel, three-level", Set::Channel, 0, 30, true},
    // The salt by advection scheme 4 and the dye by scheme 5.
    {"higher_order_two_level", "closed channel, schemes 4 and 5, two-level", Set::HigherOrder, 1,
     30, true},
    {"higher_order_three_level", "closed channel, schemes 4 and 5, three-level", Set::HigherOrder,
     0, 30, true},
    {"moving_two_level", "closed channel, bed moving, two-level", Set::MovingBed, 1, 30, true},
    {"moving_three_level", "closed channel, bed moving, three-level", Set::MovingBed, 0, 30, true},
    {"scaled_two_level", "cells x30, depths x100, two-level", Set::Scaled, 1, 3, false},
    {"scaled_three_level", "cells x30, depths x100, three-level", Set::Scaled, 0, 3, false},
    // The multi-class bed takes its deposit's volume from the water: water + bed elevation.
    {"zlj_two_level", "multi-class bed, two-level", Set::Zlj, 1, 3, false, 0, "water"},
    {"zlj_three_level", "multi-class bed, three-level", Set::Zlj, 0, 3, false, 0, "water"},
    {"zlj_scaled10_two_level", "multi-class bed, cells x30, depths x10, two-level",
     Set::ZljScaled10, 1, 3, false, 0, "water"},
    {"zlj_scaled10_three_level", "multi-class bed, cells x30, depths x10, three-level",
     Set::ZljScaled10, 0, 3, false, 0, "water"},
    {"zlj_scaled100_two_level", "multi-class bed, cells x30, depths x100, two-level",
     Set::ZljScaled100, 1, 3, false, 0, "water"},
    {"zlj_scaled100_three_level", "multi-class bed, cells x30, depths x100, three-level",
     Set::ZljScaled100, 0, 3, false, 0, "water"},
};

// The water-quality basin with its diagenesis bed, or with its carbon moving only.
const Case kWqCases[] = {
    // Option 1 takes no part in the silica cycle; the kinetics make and use carbon.
    {"wq_bed_option1_two_level", "wq basin, diagenesis bed, option 1, two-level", Set::WqBed, 1, 30,
     true, 1, "water nitrogen phosphorus"},
    {"wq_bed_option2_two_level", "wq basin, diagenesis bed, option 2, two-level", Set::WqBed, 1, 30,
     true, 2, "water nitrogen phosphorus silica"},
    {"wq_bed_option2_three_level", "wq basin, diagenesis bed, option 2, three-level", Set::WqBed, 0,
     30, true, 2, "water nitrogen phosphorus silica"},
    {"wq_carbon_two_level", "wq basin, carbon moving only, two-level", Set::WqCarbon, 1, 30, true,
     2, "water carbon"},
    {"wq_carbon_three_level", "wq basin, carbon moving only, three-level", Set::WqCarbon, 0, 30,
     true, 2, "water carbon"},
};

class SeasonMass : public ::testing::TestWithParam<Case> {};

TEST_P(SeasonMass, KeepsWaterAndEveryConstituent) {
  testing::seasons::expect_season_kept(GetParam());
}

// A day of each case, the water-quality ones too, on 1, 4 and 8 threads: the same state, bit for
// bit.
class SeasonThreads : public ::testing::TestWithParam<Case> {};

TEST_P(SeasonThreads, ThreadCountsGiveBitIdenticalStates) {
  testing::seasons::expect_threads_agree(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, SeasonMass, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.id; });
INSTANTIATE_TEST_SUITE_P(WqCases, SeasonMass, ::testing::ValuesIn(kWqCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.id; });
INSTANTIATE_TEST_SUITE_P(Cases, SeasonThreads, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.id; });
INSTANTIATE_TEST_SUITE_P(WqCases, SeasonThreads, ::testing::ValuesIn(kWqCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.id; });

}  // namespace
}  // namespace kova
