// A closed basin of 8 x 3 cells on the three-time-level loop with 600 s steps, four layers and
// buoyancy on, fed by a source of 1 m3/s at salinity 10 into fresh water: the salty inflow
// sinks in its cell, and the transport, which advances over 2 DT, takes more out of a layer of
// that cell than the layer holds. The first Courant line of the run names the source cell, and
// only once, and it comes before the salinity leaves the range of its inputs, 0 to 10.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hydro/example_run.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::count_of;
using testing::ExampleProject;

// The first step after which a layer of a water cell holds salinity outside 0 to 10 (beyond
// round-off), 0 while none has; gathered in the child of the run.
long first_out_of_range = 0;
void watch_salinity_range() {
  if (first_out_of_range != 0) return;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k)
      if (SAL(l, k) < -1e-4f || SAL(l, k) > 10.0f + 1e-4f) {
        first_out_of_range = N;
        return;
      }
}
std::string salinity_range_report() {
  return "FIRST STEP OUT OF RANGE " + std::to_string(first_out_of_range);
}
const testing::ExampleCheckName kSalinityRange{"salt source range", salinity_range_report,
                                               watch_salinity_range};

TEST(SaltSourceBasin, ACrossedCourantLimitIsNamedAtTheSourceCellFirst) {
  ExampleProject p("inflow-basin");
  ASSERT_TRUE(p.change("        0     0     0           1          0",
                       "        0     0     0           0          0"));    // three-level loop
  ASSERT_TRUE(p.change("      1   2880      0", "      1    144      0"));  // 600 s steps
  ASSERT_TRUE(p.change("     1  0  0 0. 0.  0\n", "     4  0  0 0. 0.  0\n"));
  ASSERT_TRUE(p.change("    1 1.0\n", "    1 0.25\n    2 0.25\n    3 0.25\n    4 0.25\n"));
  ASSERT_TRUE(p.change("     9   3    0.0     0     0    1     0",
                       "     9   3    1.0     0     0    0     0"));
  ASSERT_TRUE(p.change("     0.0   0.0   0.0   0.0", "    10.0   0.0   0.0   0.0"));
  ASSERT_TRUE(p.change("        1      0     1     0", "        1      0     0     0"));
  ASSERT_TRUE(p.change("1E-8 1E-12 0.\n", "1E-8 1E-12 1E-4\n"));  // least length scale
  ASSERT_TRUE(p.change("      1    144      0    0  0    0", "      1    144      0    0  0    8"));
  const testing::ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "salt source range"}});
  testing::expect_ran(r);
  const std::string log = testing::read_file(p.dir() / "#output/KOVALOG.OUT");
  const std::size_t first = log.find("VERTICAL COURANT NUMBER");
  ASSERT_NE(first, std::string::npos) << log;
  const std::string line = log.substr(first, log.find('\n', first) - first);
  EXPECT_EQ(log.find("COURANT NUMBER"), first + 9) << "the first Courant line of the run";
  EXPECT_EQ(count_of(line, "TRANSPORT ABOVE 1 AT I,J,K =    9    3"), 1) << line;
  EXPECT_EQ(count_of(log, "AT I,J,K =    9    3"), 1) << "one line per cell and run";
  // The step of the line, then the first step out of range: the run keeps its salinity within
  // the range of its inputs throughout, the line having come all the same.
  const std::size_t at = line.find("STEP N =");
  ASSERT_NE(at, std::string::npos) << line;
  const long courant_step = std::atol(line.c_str() + at + 8);
  EXPECT_GT(courant_step, 0) << line;
  EXPECT_EQ(r.faults, "FIRST STEP OUT OF RANGE 0\n") << "first Courant line at step " << courant_step;
  EXPECT_EQ(r.steps.size(), 145u) << "the start and the 144 steps";
}

}  // namespace
}  // namespace kova
