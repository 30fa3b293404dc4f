// A small fake sub-model added to the table with one line: both time loops and the transport
// step call its start-up, its work at every stage, its end of run and its reset in the order
// of the step, with the loop it runs in; switched off it is never called.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/stages.hpp"
#include "hydro_test.hpp"
#include "loop_fixture.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;
using testing::LoopSetup;

constexpr const char* kStageNames[] = {
    "LoopEntry",      "StepStart",     "BeforeExplicit",   "VolumeSources",
    "TransportStart", "SedimentStep",  "TransportBalance", "TransportSkipped",
    "AfterTransport", "AfterBuoyancy", "AfterBedStress",   "PassEnd",
    "Outputs",        "StepEnd",       "SolverFailed",     "AfterLoop"};
static_assert(std::size(kStageNames) == static_cast<std::size_t>(Stage::Count));

// What the fake saw: one entry per call, "<N>:<what>", with "/c" on a two-level pass of the
// three-time-level loop, and the loop of every call.
std::vector<std::string> g_calls;
std::vector<TimeLoop> g_loops;
bool g_on = true;
int g_resets = 0;

void seen(const std::string& what, TimeLoop loop) {
  const bool correction = loop == TimeLoop::ThreeLevel && NTIMELEVEL == 2;
  g_calls.push_back(std::to_string(N) + ":" + what + (correction ? "/c" : ""));
  g_loops.push_back(loop);
}

constexpr std::uint32_t kAllButFailure =
    ((1u << static_cast<int>(Stage::Count)) - 1) & ~stage_bit(Stage::SolverFailed);

const SubModel kFake{"fake",
                     [] { return g_on; },
                     [](const StepCall& c) { seen("start_up", c.loop); },
                     kAllButFailure,
                     [](Stage s, StepCall& c) { seen(kStageNames[static_cast<int>(s)], c.loop); },
                     [] { seen("restart", TimeLoop::TwoLevel); },
                     [](const StepCall& c) { seen("end_of_run", c.loop); },
                     [] { ++g_resets; }};

// Stdin from /dev/null: no key can ever wait.
class NoKeys {
 public:
  NoKeys() : null_(::open("/dev/null", O_RDONLY)), saved_(::dup(0)) { ::dup2(null_, 0); }
  ~NoKeys() {
    ::dup2(saved_, 0);
    ::close(saved_);
    ::close(null_);
  }

 private:
  int null_, saved_;
};

class SubModelStages : public HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    table_.assign(program_sub_models().begin(), program_sub_models().end());
    table_.push_back(kFake);
    use_sub_models(table_);
    g_calls.clear();
    g_loops.clear();
    g_on = true;
    g_resets = 0;
  }
  void TearDown() override {
    use_sub_models({});
    HydroTest::TearDown();
  }
  // A basin with transport on (no constituent group switched on), so that the transport step
  // walks its stages too.
  static void make(i32 nbalsteps) {
    LoopSetup t;
    BasinSetup s;
    s.ni = 3;
    s.nj = 2;
    testing::make_loop_basin(s, t);
    ANYTRAN = 1;
    NBALSTEPS = nbalsteps;
    N = 0;
  }
  std::vector<SubModel> table_;
  NoKeys keys_;
};

std::vector<std::string> steps(std::vector<std::string> head, int n0, int n1,
                               std::vector<std::string> (*step)(int)) {
  for (int n = n0; n <= n1; ++n)
    for (std::string& s : step(n)) head.push_back(std::to_string(n) + ":" + s);
  return head;
}

const std::vector<std::string> kTransport = {"TransportStart", "SedimentStep", "TransportBalance"};

TEST_F(SubModelStages, TwoLevelLoopCallsEveryStageOfEveryStepInOrder) {
  make(1);
  HDMT2T();
  const int last = N;
  ASSERT_GE(last, 4);
  std::vector<std::string> want =
      steps({"0:LoopEntry", "0:start_up", "0:AfterBedStress"}, 1, last, [](int) {
        std::vector<std::string> s = {"StepStart", "BeforeExplicit"};
        s.insert(s.end(), kTransport.begin(), kTransport.end());
        s.insert(s.end(),
                 {"AfterTransport", "AfterBuoyancy", "AfterBedStress", "Outputs", "StepEnd"});
        return s;
      });
  want.push_back(std::to_string(last) + ":AfterLoop");
  want.push_back(std::to_string(last) + ":end_of_run");
  EXPECT_EQ(g_calls, want);
  for (TimeLoop l : g_loops) EXPECT_EQ(l, TimeLoop::TwoLevel);
}

TEST_F(SubModelStages, ThreeLevelLoopCallsThePassStagesByPassAndStep) {
  make(2);
  TIMELOOPOPT = 0;
  NBALCOUNT = 1;
  NTIMELEVEL = 3;
  HDMT();
  ASSERT_EQ(NSTEPTOTAL, 4);
  // The cold start's first step is one two-level pass; every second step, from the second,
  // has a two-level correction pass; the hand-over and the end of pass come on even leapfrog
  // passes only.
  std::vector<std::string> want = steps({"0:LoopEntry", "0:start_up"}, 1, 4, [](int n) {
    if (n == 1) {
      std::vector<std::string> s = {"StepStart"};
      for (const std::string& t : kTransport) s.push_back(t + "/c");
      s.insert(s.end(), {"AfterBuoyancy/c", "Outputs", "StepEnd"});
      return s;
    }
    std::vector<std::string> s = {"StepStart", "BeforeExplicit"};
    s.insert(s.end(), kTransport.begin(), kTransport.end());
    if (n % 2 == 0) s.push_back("AfterTransport");
    s.push_back("AfterBuoyancy");
    if (n % 2 == 0) {
      s.push_back("PassEnd");
      for (const std::string& t : kTransport) s.push_back(t + "/c");
      s.push_back("AfterBuoyancy/c");
    }
    s.insert(s.end(), {"Outputs", "StepEnd"});
    return s;
  });
  want.push_back("5:AfterLoop");
  want.push_back("5:end_of_run");
  EXPECT_EQ(g_calls, want);
  // The transport step tells the loop by the scheme of the run.
  for (TimeLoop l : g_loops) EXPECT_EQ(l, TimeLoop::ThreeLevel);
}

// A run that transports nothing walks one stage at the place of the transport step, on the
// two-level loop's every step and on the three-level loop's leapfrog and correction passes.
TEST_F(SubModelStages, StepWithoutTransportWalksTheSkippedStageInItsPlace) {
  make(2);
  ANYTRAN = 0;
  HDMT2T();
  int skipped = 0, transport = 0;
  for (const std::string& c : g_calls) {
    skipped += c.ends_with(":TransportSkipped");
    transport += c.ends_with(":TransportStart");
  }
  EXPECT_EQ(transport, 0);
  EXPECT_EQ(skipped, N);
  const auto at = [](const std::string& what) {
    for (std::size_t k = 0; k < g_calls.size(); ++k)
      if (g_calls[k] == what) return k;
    return g_calls.size();
  };
  EXPECT_LT(at("1:BeforeExplicit"), at("1:TransportSkipped"));
  EXPECT_LT(at("1:TransportSkipped"), at("1:AfterBuoyancy"));

  make(2);
  ANYTRAN = 0;
  TIMELOOPOPT = 0;
  NBALCOUNT = 1;
  NTIMELEVEL = 3;
  g_calls.clear();
  HDMT();
  std::vector<std::string> seen;
  for (const std::string& c : g_calls)
    if (c.find("TransportSkipped") != std::string::npos) seen.push_back(c);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:TransportSkipped/c", "2:TransportSkipped",
                                            "2:TransportSkipped/c", "3:TransportSkipped",
                                            "4:TransportSkipped", "4:TransportSkipped/c"}));
}

TEST_F(SubModelStages, RecordSwitchedOffIsNeverCalledAndEveryRunResetsIt) {
  make(1);
  EXPECT_EQ(g_resets, 1);  // the loop's reset of a new run
  g_on = false;
  HDMT2T();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(stage_wanted(Stage::AfterTransport));
  g_on = true;
  EXPECT_TRUE(stage_wanted(Stage::AfterTransport));
  make(1);
  EXPECT_EQ(g_resets, 2);
}

TEST_F(SubModelStages, RestartWriteCallsTheRestartPartBetweenOutputsAndStepEnd) {
  make(1);
  RESTARTOUTMODE = 1;
  HDMT2T();
  std::size_t i = 0;
  while (i < g_calls.size() && !g_calls[i].ends_with(":restart")) ++i;
  ASSERT_LT(i, g_calls.size());
  ASSERT_GT(i, 0u);
  const std::string n = g_calls[i].substr(0, g_calls[i].find(':'));
  EXPECT_EQ(g_calls[i - 1], n + ":Outputs");
  EXPECT_EQ(g_calls[i + 1], n + ":StepEnd");
  EXPECT_TRUE(std::filesystem::exists("#output/RESTART.OUT"));
}

}  // namespace
}  // namespace kova
