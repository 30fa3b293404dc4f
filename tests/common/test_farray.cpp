#include <gtest/gtest.h>

#include "common/farray.hpp"

namespace kova {
namespace {

TEST(FArray, LowerBoundZeroHoldsEntryZeroAndFirstIndexIsFastest) {
  FArray<float, 2> a("WVEL");
  a.allocate(Dim(5), Dim(0, 3));
  EXPECT_EQ(a.size(), 20);
  a(1, 0) = 1.0f;
  a(2, 0) = 2.0f;
  a(1, 1) = 3.0f;
  EXPECT_EQ(a.data()[0], 1.0f);
  EXPECT_EQ(a.data()[1], 2.0f);
  EXPECT_EQ(a.data()[5], 3.0f);
  EXPECT_EQ(a(5, 3), 0.0f);
}

}  // namespace
}  // namespace kova
