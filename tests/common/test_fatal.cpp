// The fatal stop from threads of a parallel region, from the exit handler and before
// the run logs exist. Each case runs in a child process (this test binary again, with
// one child test selected), since a stop ends the process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/common.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::count_of;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

// The child side: what it does is chosen by KOVA_FATAL_CHILD; run in a fresh folder.
TEST(FatalStopChild, StopsAsTheParentAsks) {
  const char* mode_env = std::getenv("KOVA_FATAL_CHILD");
  if (mode_env == nullptr) GTEST_SKIP() << "runs only as the child of the FatalStop tests";
  const std::string mode = mode_env;
  if (mode != "no-logs") {
    ::mkdir("#output", 0777);
    kova_out().create();
    kovalog().create();
    log_warning("A WARNING BEFORE THE STOP");
  }
  set_exit_handler([] { std::fputs("EXIT HANDLER RAN\n", stdout); });
  if (mode == "one-thread") {
    omp_set_num_threads(4);
    parallel_region([] {
      if (omp_get_thread_num() == 2) fatal_stop("STOPPED BY THREAD 2", true);
      barrier();  // the other threads wait here for a thread that never comes
    });
  } else if (mode == "all-threads") {
    omp_set_num_threads(4);
    parallel_region([] { fatal_stop("STOPPED BY EVERY THREAD"); });
  } else if (mode == "handler-stops") {
    set_exit_handler([] {
      std::fputs("EXIT HANDLER RAN\n", stdout);
      fatal_stop("A SECOND STOP");
    });
    fatal_stop("THE FIRST STOP");
  } else if (mode == "no-logs") {
    fatal_stop("STOPPED BEFORE THE LOGS");
  } else if (mode == "with-note") {
    set_stop_note([] { return std::string("THE LAST LIMIT CROSSED"); });
    fatal_stop("THE SOLVER GAVE UP");
  }
  ADD_FAILURE() << "no stop for mode " << mode;
}

std::string self_exe() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

struct StopCase {
  const char* mode;
  const char* message;
  int in_log;                  // times the message is in KOVALOG.OUT (-1: the log must not exist)
  int in_echo;                 // times in KOVA.OUT
  const char* not_shown;       // text that must not appear anywhere
  const char* note = nullptr;  // the note the stop repeats after its message, once
};

TEST(FatalStop, StopsOnceFromAnyThreadWritesLogsAndExitsOne) {
  const StopCase cases[] = {
      {"one-thread", "STOPPED BY THREAD 2", 1, 1, nullptr},
      {"all-threads", "STOPPED BY EVERY THREAD", 1, 0, nullptr},
      {"handler-stops", "THE FIRST STOP", 1, 0, "A SECOND STOP"},
      {"no-logs", "STOPPED BEFORE THE LOGS", -1, -1, nullptr},
      {"with-note", "THE SOLVER GAVE UP", 1, 0, nullptr, "THE LAST LIMIT CROSSED"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    RunOptions o;
    o.exe = self_exe();
    o.args = {"--gtest_filter=FatalStopChild.*"};
    o.cwd = dir.path();
    o.env = {{"KOVA_FATAL_CHILD", c.mode}};
    o.timeout = 20.0;
    const RunResult r = testing::run_program(o);
    ASSERT_FALSE(r.timed_out) << "the stop hung";
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, std::string(c.message) + "\n"), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "EXIT HANDLER RAN\n"), 1);
    EXPECT_LT(r.out.find(c.message), r.out.find("EXIT HANDLER RAN")) << "message, then handler";
    const std::string log = read_file(dir / "#output/KOVALOG.OUT");
    const std::string echo = read_file(dir / "#output/KOVA.OUT");
    if (c.in_log < 0) {
      EXPECT_FALSE(std::filesystem::exists(dir / "#output"));
    } else {
      EXPECT_EQ(count_of(log, std::string(c.message) + "\n"), c.in_log) << log;
      EXPECT_EQ(log.rfind("A WARNING BEFORE THE STOP\n", 0), 0u) << log;
      EXPECT_EQ(count_of(echo, c.message), c.in_echo) << echo;
    }
    if (c.note != nullptr) {
      const std::string both = std::string(c.message) + "\n" + c.note + "\n";
      EXPECT_EQ(count_of(r.out, both), 1) << r.out;
      EXPECT_EQ(count_of(log, both), 1) << log;
    }
    if (c.not_shown != nullptr) {
      EXPECT_EQ(count_of(r.out, c.not_shown), 0);
      EXPECT_EQ(count_of(log, c.not_shown), 0);
    }
  }
}

}  // namespace
}  // namespace kova
