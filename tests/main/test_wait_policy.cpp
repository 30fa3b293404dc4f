// The waiting of the threads at the program start: without a choice of the user's in the
// environment the program sets a short spin and starts itself anew with the same arguments,
// once; a choice of the user's stands. The child is this test binary, whose child test calls
// the program's start as kova's main does and reports what it then finds. Also the cores the
// block barrier counts when the runtime binds the threads.
#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/blocks.hpp"
#include "input/project_fixture.hpp"
#include "main/child_process.hpp"
#include "main/main.hpp"

namespace kova {
namespace {

using testing::RunOptions;

// The command line of this process, as main got it.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string arg;
  for (char c : all) {
    if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += c;
    }
  }
  return args;
}

// Calls the program's start as kova's main does, with this process's own arguments; returns
// the number of this start of the process image, counted through the environment the new
// start inherits.
std::string start_as_kova_does(std::size_t& arguments) {
  std::vector<std::string> args = own_arguments();
  arguments = args.size();
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* starts = std::getenv("KOVA_WAIT_STARTS");
  const std::string n = std::to_string((starts ? std::atoi(starts) : 0) + 1);
  ::setenv("KOVA_WAIT_STARTS", n.c_str(), 1);
  set_wait_policy(argv.data());
  return n;
}

TEST(WaitPolicyChild, ReportsTheWaitingItStartsWith) {
  if (std::getenv("KOVA_WAIT_CHILD") == nullptr)
    GTEST_SKIP() << "runs only as the child of the wait-policy test";
  std::size_t arguments = 0;
  const std::string n = start_as_kova_does(arguments);
  const char* spin = std::getenv("GOMP_SPINCOUNT");
  const char* policy = std::getenv("OMP_WAIT_POLICY");
  std::printf("WAIT starts=%s spin=%s policy=%s args=%zu\n", n.c_str(), spin ? spin : "-",
              policy ? policy : "-", arguments);
}

TEST(WaitPolicy, ShortSpinUnlessTheUserChose) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    std::string expect;
  };
  const std::string spin = kWaitSpinCount;
  const Case cases[] = {
      {"no choice: set, started anew once", {}, "WAIT starts=2 spin=" + spin + " policy=- args=3"},
      {"the user's spin", {{"GOMP_SPINCOUNT", "7"}}, "WAIT starts=1 spin=7 policy=- args=3"},
      {"the user's policy",
       {{"OMP_WAIT_POLICY", "PASSIVE"}},
       "WAIT starts=1 spin=- policy=PASSIVE args=3"},
  };
  for (const Case& c : cases) {
    const testing::TempDir dir;
    RunOptions o;
    o.cwd = dir.path();
    o.exe = testing::self_exe_path();
    o.args = {"--gtest_filter=WaitPolicyChild.*", "--gtest_also_run_disabled_tests"};
    o.unset = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "KOVA_WAIT_STARTS"};
    o.env = c.env;
    o.env.emplace_back("KOVA_WAIT_CHILD", "1");
    const testing::RunResult r = testing::run_program(o);
    ASSERT_TRUE(r.exited) << c.name;
    EXPECT_EQ(r.code, 0) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expect + "\n"), std::string::npos) << c.name << "\n" << r.out;
  }
}

TEST(WaitPolicyChild, ReportsThePlacesOfItsNewStart) {
  if (std::getenv("KOVA_PLACES_CHILD") == nullptr)
    GTEST_SKIP() << "runs only as the child of the bound-threads test";
  std::size_t arguments = 0;
  const std::string n = start_as_kova_does(arguments);
  std::printf("PLACES starts=%s places=%d\n", n.c_str(), omp_get_num_places());
}

TEST(WaitPolicyChild, ReportsTheCoresItMayUse) {
  if (std::getenv("KOVA_CORES_CHILD") == nullptr)
    GTEST_SKIP() << "runs only as the child of the bound-threads test";
  std::printf("CORES %d\n", usable_cores());
}

// Threads bound to places (OMP_PROC_BIND) each have one core of their own, the initial thread
// too; counted from a thread's own set the run would have one core, take the machine as busy
// and sleep at every barrier (the basin ran four times slower on 8 bound threads). Bound or
// not, the run has the cores it was started on.
TEST(WaitPolicy, BoundThreadsCountEveryCoreOfTheirPlaces) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const int cores = CPU_COUNT(&set);
  for (const char* bind : {"", "close", "spread"}) {
    const testing::TempDir dir;
    RunOptions o;
    o.cwd = dir.path();
    o.exe = testing::self_exe_path();
    o.args = {"--gtest_filter=WaitPolicyChild.ReportsTheCoresItMayUse"};
    o.unset = {"OMP_PROC_BIND", "OMP_PLACES"};
    o.env = {{"KOVA_CORES_CHILD", "1"}, {"GOMP_SPINCOUNT", "100"}};
    if (*bind != '\0') {
      o.env.emplace_back("OMP_PROC_BIND", bind);
      o.env.emplace_back("OMP_PLACES", "threads");
    }
    const testing::RunResult r = testing::run_program(o);
    ASSERT_TRUE(r.exited) << bind;
    EXPECT_EQ(r.code, 0) << bind << "\n" << r.out;
    EXPECT_NE(r.out.find("CORES " + std::to_string(cores) + "\n"), std::string::npos)
        << "OMP_PROC_BIND=" << bind << "\n"
        << r.out;
  }
}

// The new start of the program inherits the affinity of the thread that starts it, which the
// runtime has bound to the first place: it would then build one place, and every thread of
// every team would share one core (the basin ran five times slower on 2 bound threads than on
// 1). It starts with every core of the places.
TEST(WaitPolicy, BoundThreadsKeepTheirPlacesOverTheNewStart) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const int cores = CPU_COUNT(&set);
  const testing::TempDir dir;
  RunOptions o;
  o.cwd = dir.path();
  o.exe = testing::self_exe_path();
  o.args = {"--gtest_filter=WaitPolicyChild.ReportsThePlacesOfItsNewStart"};
  o.unset = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "KOVA_WAIT_STARTS"};
  o.env = {{"KOVA_PLACES_CHILD", "1"}, {"OMP_PROC_BIND", "close"}, {"OMP_PLACES", "threads"}};
  const testing::RunResult r = testing::run_program(o);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("PLACES starts=2 places=" + std::to_string(cores) + "\n"), std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace kova
