// The thread checks of the example runs split the work as they say on a machine of any size: a
// run asked for 4 or 8 threads runs its parallel regions on 4 or 8 threads (sharing the cores
// there are), not on the cores the machine has free, and gives the fields of one thread. The
// lock exchange has many regions a step: the layered flow, the turbulence closure and the salt.
#include <gtest/gtest.h>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;
using testing::expect_ran;
using testing::expect_same_fields;

TEST(ExampleThreads, RunsTheThreadsAskedForAndGivesTheFieldsOfOne) {
  const ExampleProject p("lock-exchange");
  const ExampleRun one = p.run(1);
  expect_ran(one);
  EXPECT_EQ(one.region_threads, 1);
  for (const int threads : {4, 8}) {
    SCOPED_TRACE(threads);
    const ExampleRun many = p.run(threads);
    expect_ran(many);
    EXPECT_EQ(many.region_threads, threads);
    expect_same_fields(one, many);
  }
}

}  // namespace
}  // namespace kova
