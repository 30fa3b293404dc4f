// The skip line of a routine not built: one console line per name and run, again after a new
// run starts.
#include <gtest/gtest.h>

#include <string>

#include "common/common.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::count_of;

TEST(SkipLine, EachNameIsAnnouncedOnceARun) {
  not_built_reset();
  ::testing::internal::CaptureStdout();
  for (int i = 0; i < 3; ++i) {
    not_built("ROUTINEA");
    not_built("ROUTINEB");
  }
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(count_of(out, "ROUTINEA IS NOT BUILT YET: SKIPPED\n"), 1) << out;
  EXPECT_EQ(count_of(out, "ROUTINEB IS NOT BUILT YET: SKIPPED\n"), 1) << out;
  not_built_reset();
  ::testing::internal::CaptureStdout();
  not_built("ROUTINEA");
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(count_of(out, "ROUTINEA IS NOT BUILT YET: SKIPPED\n"), 1) << out;
  not_built_reset();
}

}  // namespace
}  // namespace kova
