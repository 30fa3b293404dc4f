// The start of a run for the snapshot writers: one line in KOVALOG.OUT and on the console for
// each layout option outside its listed values, naming the files that will not be written.
#include <gtest/gtest.h>

#include <string>

#include "snapshot_fixture.hpp"

namespace kova::testing {
namespace {

using SnapshotStartup = SnapshotTest;

TEST_F(SnapshotStartup, OptionsOutsideTheirValuesNameTheFilesThatWillNotBeWritten) {
  make({});
  SURFPLTOPT = 5;
  VELPLTV4 = -1;
  VELPLTOPT = 7;
  ::testing::internal::CaptureStdout();
  snapshot_startup();
  const std::string console = ::testing::internal::GetCapturedStdout();
  const std::string log = log_text();
  for (const std::string& s : {console, log}) {
    EXPECT_NE(s.find("CARD C72: SURFPLTOPT = 5 IS NOT 0, 1, 2 OR 3: NEITHER SURFCON.OUT NOR "
                     "QV_WS.OUT IS WRITTEN"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("CARD C73: VELPLTV4 = -1 IS NOT 0, 1, 2 OR 3: THE HORIZONTAL VECTOR FILES "
                     "GET THEIR TIME LINES BUT NO CELL LINES, QV_VEL.OUT IS NOT WRITTEN"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("CARD C73: VELPLTOPT = 7 IS NOT 0, 1 OR 2"), std::string::npos) << s;
  }
  SURFPLTOPT = 3;
  VELPLTV4 = 0;
  VELPLTOPT = 1;
  ::testing::internal::CaptureStdout();
  snapshot_startup();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace kova::testing
