// Every test of the binary starts from the model's zero start, whatever the tests before it
// left (the binary runs as one process, in any order): new_run() before each test's fixture
// is made.
#include <gtest/gtest.h>

#include "state/state.hpp"

namespace {

class FreshState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { kova::new_run(); }
};

const bool kListening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
  return true;
}();

}  // namespace
