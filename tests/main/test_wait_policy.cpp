// The waiting of the threads: the spin that the user's OMP_WAIT_POLICY and GOMP_SPINCOUNT fix,
// and the program running as itself from its start, under its own name, as a process that
// valgrind, the dynamic loader and the tools that find a run by its name can follow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/blocks.hpp"
#include "input/project_fixture.hpp"
#include "main/child_process.hpp"
#include "main/main.hpp"

namespace kova {
namespace {

using testing::RunOptions;

// Sets or clears the two variables for one case and puts the old values and the barrier's
// default spin back afterwards.
class WaitEnvironment {
 public:
  WaitEnvironment(const char* policy, const char* count) {
    for (int i = 0; i < 2; ++i) {
      const char* old = std::getenv(kNames[i]);
      saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
      const char* now = i == 0 ? policy : count;
      if (now)
        ::setenv(kNames[i], now, 1);
      else
        ::unsetenv(kNames[i]);
    }
  }
  ~WaitEnvironment() {
    for (int i = 0; i < 2; ++i) {
      if (saved_[i])
        ::setenv(kNames[i], saved_[i]->c_str(), 1);
      else
        ::unsetenv(kNames[i]);
    }
    g_team_barrier.set_spin(2'000, 1'000'000);
  }

 private:
  static constexpr const char* kNames[2] = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"};
  std::optional<std::string> saved_[2];
};

// Starts the program in the empty folder dir on a terminal of its own, with the arguments and
// the environment changed as given, and waits until it waits for a key at its stop (there is
// no control file). False when it does not come to that wait.
bool start_to_key_wait(testing::Child& run, const testing::TempDir& dir,
                       const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env,
                       const std::vector<std::string>& unset) {
  RunOptions o;
  o.exe = KOVA_EXE;
  o.args = args;
  o.cwd = dir.path();
  o.pty = true;
  o.env = env;
  o.unset = unset;
  o.timeout = 30.0;
  return run.start(o) &&
         run.wait_for(
             [&] { return run.out().find("TAP ANY KEY TO EXIT KOVA_MOX") != std::string::npos; },
             20.0);
}

TEST(WaitPolicy, TheUsersChoiceFixesTheSpin) {
  struct Case {
    const char* policy;
    const char* count;
    std::int64_t least, most;  // the spin of a waiting thread [ns]
  };
  // A count of pauses spins that many pauses of this processor: within a factor of two of the
  // time measured here (the two measurements differ by the processor's changes of speed).
  const double pause = pause_ns();
  const auto pauses = [&](double n, double factor) {
    return static_cast<std::int64_t>(n * pause * factor);
  };
  const Case cases[] = {
      {nullptr, nullptr, 1'000'000, 1'000'000},  // no choice: the default of idle cores
      {"PASSIVE", nullptr, 0, 0},
      {"passive", nullptr, 0, 0},
      {"ACTIVE", nullptr, kSpinForever, kSpinForever},
      {nullptr, "0", 0, 0},
      {nullptr, "infinite", kSpinForever, kSpinForever},
      {"ACTIVE", "0", 0, 0},  // a count wins over the policy, as in the runtime
      {"PASSIVE", "20k", pauses(20'000, 0.5), pauses(20'000, 2.0)},
      {nullptr, "3M", pauses(3e6, 0.5), pauses(3e6, 2.0)},
      {nullptr, "lots", 1'000'000, 1'000'000},  // not a count: ignored
  };
  for (const Case& c : cases) {
    const WaitEnvironment env(c.policy, c.count);
    g_team_barrier.set_spin(2'000, 1'000'000);
    set_wait_policy();
    g_team_barrier.take_machine_as_idle();
    const std::int64_t spin = g_team_barrier.spin_now();
    EXPECT_GE(spin, c.least) << (c.policy ? c.policy : "-") << " " << (c.count ? c.count : "-");
    EXPECT_LE(spin, c.most) << (c.policy ? c.policy : "-") << " " << (c.count ? c.count : "-");
  }
}

// The spin of a count: count pauses of the measured time, forever for -1 and for counts whose
// spin would pass an hour.
TEST(WaitPolicy, ACountSpinsThatManyPauses) {
  EXPECT_EQ(spin_of_count(20'000, 35.0), 700'000);
  EXPECT_EQ(spin_of_count(0, 35.0), 0);
  EXPECT_EQ(spin_of_count(-1, 35.0), kSpinForever);
  EXPECT_EQ(spin_of_count(100'000'000'000, 36.0), kSpinForever);
  EXPECT_EQ(spin_of_count(100'000'000'000, 35.0), 3'500'000'000'000);
  const double pause = pause_ns();
  EXPECT_GE(pause, 1.0);
  EXPECT_LT(pause, 10'000.0) << "a pause is far shorter than ten microseconds";
}

TEST(WaitPolicy, SpinCountTextReadsAsTheRuntimeReadsIt) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> count;
  };
  const Case cases[] = {
      {"1000", 1000},          {"0", 0},
      {"3k", 3'000},           {"2M", 2'000'000},
      {"30G", 30'000'000'000}, {"Infinity", -1},
      {"infinite", -1},        {"9T", -1},
      {"", std::nullopt},      {"-5", std::nullopt},
      {"12x", std::nullopt},   {"k", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(spin_count(c.text), c.count) << c.text;
  EXPECT_EQ(spin_count(nullptr), std::nullopt);
}

// While it waits for a key at its end, the program is the process that was started: its name
// is the program's (so pgrep -x kova, pidof and killall find it) and its image the program's
// file. A new start of itself through /proc/self/exe would have named it "exe". The run is
// killed at the end of the test.
TEST(WaitPolicy, TheRunIsTheStartedProcessUnderItsOwnName) {
  const testing::TempDir dir;
  testing::Child run;
  ASSERT_TRUE(start_to_key_wait(run, dir, {}, {}, {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"}))
      << run.out();
  const std::string proc = "/proc/" + std::to_string(run.pid());
  EXPECT_EQ(testing::read_file(proc + "/comm"), "kova\n");
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/exe"), std::filesystem::canonical(KOVA_EXE));
}

// A run starts no threads beyond those it runs on, whatever the default team of the OpenMP
// runtime: threads it did not use would stay in the runtime to the end of the run, spinning
// there under OMP_WAIT_POLICY=ACTIVE. Counted while the run waits for a key at its stop (no
// control file), inside its team; the run is killed at the end of each case.
TEST(WaitPolicy, TheRunStartsNoMoreThreadsThanItRunsOn) {
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    const testing::TempDir dir;
    testing::Child run;
    ASSERT_TRUE(start_to_key_wait(
        run, dir, {"-NT" + std::to_string(threads)},
        {{"OMP_NUM_THREADS", "4"}, {"OMP_WAIT_POLICY", "ACTIVE"}, {kGivenCores, "2"}},
        {"GOMP_SPINCOUNT"}))
        << run.out();
    int tasks = 0;
    for (const auto& t :
         std::filesystem::directory_iterator("/proc/" + std::to_string(run.pid()) + "/task")) {
      (void)t;
      ++tasks;
    }
    EXPECT_EQ(tasks, threads);
  }
}

// Started through the dynamic loader, the program runs: here to the stop for the missing
// control file. A new start through /proc/self/exe would start the loader with the program's
// arguments, which it takes for a program to load (exit 127).
TEST(WaitPolicy, RunsWhenStartedThroughTheDynamicLoader) {
  std::string loader;
  for (const char* p : {"/lib64/ld-linux-x86-64.so.2", "/lib/ld-linux-aarch64.so.1"})
    if (::access(p, X_OK) == 0) loader = p;
  if (loader.empty()) GTEST_SKIP() << "no dynamic loader at its usual place";
  const testing::TempDir dir;
  RunOptions o;
  o.exe = loader;
  o.args = {KOVA_EXE, "-NOP", "-NT2"};
  o.cwd = dir.path();
  o.unset = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"};
  const testing::RunResult r = testing::run_program(o);
  ASSERT_TRUE(r.exited) << r.out << r.err;
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("This KOVA_MOX_OMP Run used:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("KOVA.INP"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kova
