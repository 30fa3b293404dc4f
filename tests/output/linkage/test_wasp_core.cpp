// The shared part of the WASP linkage writers: the control file read at start-up, the segment
// numbering, and the segment, parameter and settling files of the first call.
#include <gtest/gtest.h>

#include "wasp_fixture.hpp"

namespace kova::testing {
namespace {

class WaspCore : public WaspTest {};

TEST_F(WaspCore, FixtureNumbersThreeCellsBehindTheBoundary) {
  make_wasp();
  EXPECT_EQ(NLINKCELL, 4);
  EXPECT_EQ(wasp_nwsegl(), 3);
  EXPECT_EQ(wasp_cell(2), 3);
  EXPECT_EQ(wasp_west_lt(2), 0);
  EXPECT_TRUE(wasp_boundary_at(ILLT(2) - 1, JLLT(2)));
}

}  // namespace
}  // namespace kova::testing
