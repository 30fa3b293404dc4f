// Whole runs whose regions change their team size from one region to the next, as a run on
// crowded cores does when its team takes fewer threads: each region of the run on six threads
// takes a size from 1 to 6 in turn, and the run ends with the fields of the run on one thread,
// bit for bit. The projects cover the flow, the transport of salinity, temperature, dye and a
// toxic, a sediment bed with bed load, and the water-quality transport and kinetics.
#include <gtest/gtest.h>

#include <string>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;
using testing::expect_ran;
using testing::expect_same_fields;

TEST(TeamSizesExample, RegionsOfChangingTeamSizesGiveTheFieldsOfOneThread) {
  for (const char* name : {"sediment-channel", "wq-basin"}) {
    SCOPED_TRACE(name);
    const ExampleProject p(name);
    const ExampleRun one = p.run(1);
    expect_ran(one);
    const ExampleRun cycled = p.run(6, {}, {{"KOVA_EXAMPLE_SIZING", "cycled"}});
    expect_ran(cycled);
    expect_same_fields(one, cycled);
  }
}

}  // namespace
}  // namespace kova
