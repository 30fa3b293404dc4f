// The two-time-level balance in a whole run of the sediment channel (a copy of
// examples/sediment-channel with the balance on and an interval of 480 steps, four hours):
// tide and river through the open west end, a cohesive and a sand class eroding and settling
// at two concentration open-boundary cells too, the sand's bed load out of the open end, one
// bank pair putting half its 200 g/s into the water and half onto the channel bed, and a
// dissolved toxic brought by the river. At the close of the second interval every error of
// every class, water column, bed and both, is within 1e-3 of the mass the interval moved; one
// and four threads write the same reports. In the three-time-level loop (eight steps to a
// correction pass) the sediment budget closes every interval and the water budget books what
// the balance books.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "balances/balance_files.hpp"
#include "hydro/example_run.hpp"

namespace kova {
namespace {

// The error of each variant of each class against the interval's moved mass: what crossed the
// domain's edge and what crossed the bed surface, bank input and bed load included. The 4-byte
// sums of a bed of 1e10 g carry a last place of about 1,000 g: a few tens of last places of
// the variant's mass are the floor below which no error can go.
std::string sediment_balance_faults() {
  std::string out;
  const auto check = [&](const std::string& what, f32 err, f32 moved, f32 mass) {
    const f32 a = std::fabs(mass);
    const f32 floor = 32.0f * (std::nextafter(a, 2.0f * a + 1.0f) - a);
    if (!(std::fabs(err) <= 1e-3f * moved + floor))
      out += what + " ERROR " + std::to_string(err) + " AGAINST MOVED " + std::to_string(moved) +
             " AND MASS " + std::to_string(mass) + "\n";
  };
  for (i32 n = 1; n <= NSED; ++n) {
    const f32 moved = std::fabs(SEDOUT2TW(n)) + std::fabs(SEDFLUX2T(n));
    check("COHESIVE TOTAL", SEDERR2T(n), moved, SEDEND2T(n));
    check("COHESIVE WATER", SEDERR2TW(n), moved, SEDEND2TW(n));
    check("COHESIVE BED", SEDERR2TB(n), moved, SEDEND2TB(n));
    if (!(SEDFLUX2T(n) != 0.0f)) out += "NO COHESIVE EXCHANGE\n";
  }
  for (i32 n = 1; n <= NSND; ++n) {
    const f32 moved = std::fabs(SNDOUT2TW(n)) + std::fabs(SNDFLUX2T(n)) + std::fabs(SNDFBL2T(n)) +
                      std::fabs(SBLOUT2T(n));
    check("SAND TOTAL", SNDERR2T(n), moved, SNDEND2T(n));
    check("SAND WATER", SNDERR2TW(n), moved, SNDEND2TW(n));
    check("SAND BED", SNDERR2TB(n), moved, SNDEND2TB(n));
  }
  for (i32 n = 1; n <= NTOX; ++n) {
    const f32 moved = std::fabs(TOXOUT2TW(n)) + std::fabs(TOXOUT2TB(n)) + std::fabs(TOXBLB2T(n));
    check("TOXIC TOTAL", TOXERR2T(n), moved, TOXEND2T(n));
    check("TOXIC WATER", TOXERR2TW(n), moved, TOXEND2TW(n));
    check("TOXIC BED", TOXERR2TB(n), moved, TOXEND2TB(n));
  }
  return out;
}

const testing::ExampleCheckName kSedimentBalance{"sediment-balance", sediment_balance_faults};

// The sediment channel for 958 steps, which the loop runs on to 960: its balance closes its
// second interval at the last step.
void balance_on(testing::ExampleProject& p) {
  EXPECT_TRUE(p.change("       0      0     0 0   0   0      0   -1   0 0    0",
                       "       0      0     0 0   0   0      0   -1   1 0    0"));
  EXPECT_TRUE(p.change("      1   2880      0    0  0    0  0  0    1       1       0",
                       "      1    958      0    0  0    0  0  0  480       1       0"));
}

TEST(BalanceSedimentExample, EveryClassClosesInTheWaterColumnAndTheBed) {
  testing::ExampleProject p("sediment-channel");
  balance_on(p);
  const auto reports = [&p] {
    std::string all;
    for (const char* f :
         {"BAL2T.OUT", "BAL2TERSTT.OUT", "BAL2TERSTW.OUT", "BAL2TERSTB.OUT", "BAL2TERVWT.OUT"})
      all += testing::read_file(p.dir() / (std::string("#output/") + f));
    return all;
  };
  const testing::ExampleRun one = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "sediment-balance"}});
  testing::expect_ran(one);
  EXPECT_EQ(one.faults, "");
  const std::string first = reports();
  // The dye decays at card C46's rate; the report's dye row has no term for it and says so.
  EXPECT_NE(first.find(" DYE DECAY (CARD C46 VALUE 6) IS NOT BOOKED"), std::string::npos);
  const testing::ExampleRun four = p.run(4, {}, {{"KOVA_EXAMPLE_CHECK", "sediment-balance"}});
  testing::expect_ran(four);
  EXPECT_EQ(four.faults, "");
  testing::expect_same_fields(one, four);
  EXPECT_EQ(reports(), first);
}

using testing::budget_rows;
using testing::rows_under;

TEST(BalanceSedimentExample, ThreeLevelBudgetsCloseAndBookWhatTheBalanceBooks) {
  testing::ExampleProject p("sediment-channel");
  ASSERT_TRUE(p.change("        0     0     0           1          0",
                       "        0     0     0           0          0"));
  ASSERT_TRUE(p.change("       0      0     0 0   0   0      0   -1   0 0    0",
                       "       0      0     0 0   0   0      0   -1   1 0    0"));
  // The example's own 30 s steps: at 60 s the leapfrog transport over 2 DT passes a Courant
  // number of 1.6 in the first hour and the run's fate hangs on its roundings.
  ASSERT_TRUE(p.change("      1   2880      0    0  0    0  0  0    1       1       0",
                       "      1   2880      0    0  0    8  0  0  960       1       0"));
  ASSERT_TRUE(p.change("       1    1    1     0     0     0      0      0      0      0      0",
                       "       1    1    1     0     0     0      0      0      0      0      1"));
  const auto files = [&p] {
    std::vector<std::string> v;
    for (const char* f :
         {"BAL.OUT", "BALE.OUT", "BALO.OUT", "BUDGET.OUT", "BUDGET2.OUT", "BUDGET3.OUT"})
      v.push_back(testing::read_file(p.dir() / (std::string("#output/") + f)));
    return v;
  };
  const testing::ExampleRun one = p.run(1);
  testing::expect_ran(one);
  const std::vector<std::string> first = files();
  // Sediment, bed and water column together: N, BSEDBEG, SSEDBEG, SEDIN, SEDOUT, SEDBMO,
  // BSEDEND, SSEDEND, SEDERR. The bed of 2.7e10 g has a last place of 2,048 g, and its
  // 4-byte sum over the cells and layers some tens of them.
  const auto sed = budget_rows(first[3]);
  ASSERT_EQ(sed.size(), 3u);
  for (const auto& r : sed) {
    ASSERT_EQ(r.size(), 11u);
    EXPECT_LE(std::fabs(r[8]), 1e-3 * std::fabs(r[4]) + 128.0 * 2048.0) << "step " << r[0];
    EXPECT_GT(std::fabs(r[4]), 1e5) << "step " << r[0];
  }
  // Water: N, VOLMBEG, VOLMIN, VOLMOUT ... against the balance's volume out (sources in).
  const auto water = budget_rows(first[4]);
  const auto out = rows_under(first[0], " VOLUME OUT");
  ASSERT_EQ(water.size(), 3u);
  ASSERT_EQ(out.size(), 3u);
  for (std::size_t n = 0; n < water.size(); ++n)
    EXPECT_NEAR(out[n][0], water[n][3] - water[n][2], 1e-6 * water[n][1]) << "interval " << n;
  const testing::ExampleRun four = p.run(4);
  testing::expect_ran(four);
  testing::expect_same_fields(one, four);
  EXPECT_EQ(files(), first);
}

}  // namespace
}  // namespace kova
