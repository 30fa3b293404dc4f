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
//   bed, which takes its deposit's volume from the water;
// - both channels made shallow enough to dry (depths and bed x0.1, the surface 0.35 m lower:
//   0.05 to 0.15 m of water; the layered bed's bed-load connections closed), in one, three and
//   ten water layers, the layered bed with and without bed load, the multi-class bed moving and
//   fixed: every class and the toxic of the water column and the bed, 2 or 3 days; the layered
//   bed's channel also with its bed-load exits open on the three-level loop, where the sand and
//   the toxic that the exits carried out count as held, within 1e-7;
//   on the two-level loop also in 10 and 20 layers, a day, its water and cohesive class held
//   within 1e-7 (where cells dry among many thin layers the transport leaves layers negative);
// - the wq-basin made shallow enough to dry (0.05 m of water, dry below 2 cm), one day, its
//   nitrogen and phosphorus held within 1e-7.
// Short runs of every case on 1, 4 and 8 threads give bit-identical states.
// KOVA_SEASON_DAYS=N makes the 30-day cases run N days, for the longer measurements by hand,
// for instance the bed-moving channel over 180 days on the two-level loop:
//   KOVA_SEASON_DAYS=180 build/kova_tests
//       --gtest_filter='Cases/SeasonMass.KeepsWater*/moving_two_level'
#include <gtest/gtest.h>

#include "transport/season_harness.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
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

// The edits of the drying cases: the water in one or ten layers, the sand without bed load, the
// sediment budget kept, the multi-class bed fixed (bed.sdf, card 1 value 6).
void one_layer(testing::ExampleProject& p) { testing::seasons::set_layers(p, 1); }
void ten_layers(testing::ExampleProject& p) { testing::seasons::set_layers(p, 10); }
void twenty_layers(testing::ExampleProject& p) { testing::seasons::set_layers(p, 20); }
void no_bed_load(testing::ExampleProject& p) {
  EXPECT_TRUE(p.change("       1     1.5   0.0   1.0   1.0   0.0   0.0    0.0       0      0.0",
                       "       0     1.5   0.0   1.0   1.0   0.0   0.0    0.0       0      0.0"));
}
void bed_fixed(testing::ExampleProject& p) {
  const std::string path = p.dir() / "bed.sdf";
  std::string t = testing::read_file(path);
  const std::size_t at = t.find("  1  1  0  5  1  1  0  1.0");
  ASSERT_NE(at, std::string::npos);
  t.replace(at, 26, "  1  1  0  5  1  0  0  1.0");
  p.file("bed.sdf", t);
}
// The sediment budget of the three-level loop on (card C22 value 11), a row a day.
void daily_budget(testing::ExampleProject& p) {
  EXPECT_TRUE(p.change("       1    1    1     0     0     0      0      0      0      0      0",
                       "       1    1    1     0     0     0      0      0      0      0      1"));
  EXPECT_TRUE(p.change("  0  0    1       1       0", "  0  0 2880       1       0"));
}
// The same under a wind of 20 m/s along the channel: the 10 m/s of the others moves no sand to
// the exits of the drying channel in two days.
void daily_budget_strong_wind(testing::ExampleProject& p) {
  daily_budget(p);
  p.file("WSER.INP", testing::wind_series(20.0, 90.0));
}
// The shallow water-quality basin at 96 steps a day, not 384.
void own_step(testing::ExampleProject& p) {
  EXPECT_TRUE(p.change("    384      0    0  0    8", "     96      0    0  0    8"));
}
void bed_fixed_ten_layers(testing::ExampleProject& p) {
  bed_fixed(p);
  ten_layers(p);
}

// The channels made shallow enough to dry (0.05 to 0.15 m of water): under the wind the cells of
// the east end dry and wet again. The layered bed fixed, its bed-load exit closed; the
// multi-class bed moving or fixed. The water column and the bed keep every class and the toxic
// (a few days here; 30 by hand with KOVA_SEASON_DAYS); on the three-level loop without a Courant
// line and within 1 m/s (season_harness.hpp, drying_three_level).
const Case kDryingCases[] = {
    {"drying_two_level", "drying channel, two-level", Set::Drying, 1, 3, true},
    {"drying_three_level", "drying channel, three-level", Set::Drying, 0, 3, true},
    {"drying_one_layer_three_level", "drying channel, one layer, three-level", Set::Drying, 0, 3,
     true, 0, "", one_layer},
    {"drying_ten_layers_three_level", "drying channel, ten layers, three-level", Set::Drying, 0, 3,
     true, 0, "", ten_layers},
    {"drying_no_bed_load_three_level", "drying channel, no bed load, three-level", Set::Drying, 0,
     3, true, 0, "", no_bed_load},
    {"zlj_drying_two_level", "multi-class bed drying, two-level", Set::ZljDrying, 1, 2, true, 0,
     "water cohesive"},
    {"zlj_drying_three_level", "multi-class bed drying, three-level", Set::ZljDrying, 0, 2, true, 0,
     "water cohesive"},
    {"zlj_drying_ten_layers_three_level", "multi-class bed drying, ten layers, three-level",
     Set::ZljDrying, 0, 2, true, 0, "water cohesive", ten_layers},
    {"zlj_drying_fixed_three_level", "multi-class bed fixed, drying, three-level", Set::ZljDrying,
     0, 2, true, 0, "water cohesive", bed_fixed},
    {"zlj_drying_fixed_ten_layers_three_level",
     "multi-class bed fixed, drying, ten layers, three-level", Set::ZljDrying, 0, 2, true, 0,
     "water cohesive", bed_fixed_ten_layers},
    // Where cells dry among many thin layers the transport leaves layers negative; their settling
    // must not raise them to 0 (the first day shows it, in its sixth step).
    {"drying_10_layers_two_level", "drying channel, 10 layers, two-level", Set::Drying, 1, 1, true,
     0, "water cohesive", ten_layers, 1e-7},
    {"drying_20_layers_two_level", "drying channel, 20 layers, two-level", Set::Drying, 1, 1, true,
     0, "water cohesive", twenty_layers, 1e-7},
    // The bed-load exits open: what the water column and the bed lose of the sand and the toxic
    // is what the exits carried out (6e-5 of the sand in two days), and what the sediment budget
    // books as gone out.
    {"drying_exit_open_three_level", "drying channel, exit open, three-level", Set::Drying, 0, 2,
     true, 0, "", daily_budget_strong_wind, 1e-7, true},
};
// A day of two of them on 1, 4 and 8 threads.
const Case kDryingThreadCases[] = {kDryingCases[3], kDryingCases[6]};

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
    // Made shallow enough to dry, without its bed, settling or plants, 384 steps a day: its
    // nitrogen and phosphorus held within 1e-7, as over a season (30 days: 1.6e-8 and 1.4e-8).
    {"wq_shallow_three_level", "wq basin shallow, three-level", Set::WqShallow, 0, 1, true, 1,
     "water nitrogen phosphorus", nullptr, 1e-7},
    // The same at the basin's own 96 steps a day, over films where the old level's bed stress
    // takes thousands of times a face's flow in a leapfrog step: no Courant line (30 days:
    // 2.6e-8 and 1.6e-8).
    {"wq_shallow_own_step_three_level", "wq basin shallow, 96 steps a day, three-level",
     Set::WqShallow, 0, 3, true, 1, "water nitrogen phosphorus", own_step, 1e-7},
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
INSTANTIATE_TEST_SUITE_P(DryingCases, SeasonMass, ::testing::ValuesIn(kDryingCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.id; });
INSTANTIATE_TEST_SUITE_P(Cases, SeasonThreads, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.id; });
INSTANTIATE_TEST_SUITE_P(DryingCases, SeasonThreads, ::testing::ValuesIn(kDryingThreadCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.id; });
INSTANTIATE_TEST_SUITE_P(WqCases, SeasonThreads, ::testing::ValuesIn(kWqCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.id; });

}  // namespace
}  // namespace kova
