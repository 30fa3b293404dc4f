#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// What a run leaves behind, in every kind of state: scalars, fixed tables (numbers and
// text), registry arrays, the run logs and the work a routine keeps between calls.
TEST(NewRun, ReturnsEveryKindOfStateToItsStart) {
  TIMELOOPOPT = 2;
  THREADCOUNT = 4;
  CALEXPC1 = 0.5f;
  ISTRAN(GRP_SAL) = 1;
  VSECTTITLE(3) = "SECTION";
  LCDIM = 12;
  HP.allocate(LCDIM);
  HP(5) = 2.0f;
  struct Kept {
    bool ready = false;
    FArray<f32, 1> a{"KEPTWORK"};
  };
  state::RunWork<Kept> kept{"TEST KEPT"};
  kept->ready = true;
  kept->a.allocate(7);

  new_run();

  EXPECT_EQ(TIMELOOPOPT, 0);
  EXPECT_EQ(THREADCOUNT, 1);  // the declared start values that are not zero stay so
  EXPECT_EQ(CALEXPC1, 1.0f);
  EXPECT_EQ(ISTRAN(GRP_SAL), 0);
  EXPECT_EQ(std::string(VSECTTITLE(3).c, 20), std::string(20, ' '));
  EXPECT_EQ(LCDIM, 0);
  EXPECT_FALSE(HP.allocated());
  EXPECT_FALSE(kept->ready);
  EXPECT_FALSE(kept->a.allocated());
  EXPECT_STREQ(kept->a.name(), "KEPTWORK");
  EXPECT_FALSE(kovalog().created());
  EXPECT_FALSE(kova_out().created());
  for (const state::ArrayInfo* a : state::registry()) EXPECT_FALSE(a->allocated()) << a->name;
}

// A piece of kept work is listed while it exists, can be reset alone by the routine's name,
// and leaves the list when it goes.
TEST(NewRun, KeptWorkIsListedByNameAndResetAlone) {
  struct Count {
    int calls = 0;
  };
  const std::size_t before = state::run_work_list().size();
  {
    state::RunWork<Count> one{"TEST ONE"}, two{"TEST TWO"};
    EXPECT_EQ(state::run_work_list().size(), before + 2);
    one->calls = 3;
    two->calls = 4;
    EXPECT_EQ(state::reset_run_work("TEST ONE"), 1);
    EXPECT_EQ(one->calls, 0);
    EXPECT_EQ(two->calls, 4);
    EXPECT_EQ(state::reset_run_work("NO SUCH ROUTINE"), 0);
  }
  EXPECT_EQ(state::run_work_list().size(), before);
}

}  // namespace
}  // namespace kova
