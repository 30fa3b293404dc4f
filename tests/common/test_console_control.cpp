// Console run control: the key test and the pause dialogue on a pseudo-terminal and on
// a stdin that is no terminal, and the exit handler's key wait in a real run, where the
// terminal must get its mode back however the run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/common.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::Child;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

bool key_mode_on(int fd) {
  termios t{};
  return ::tcgetattr(fd, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
}

bool own_mode_back(int fd) {
  termios t{};
  return ::tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
}

// Makes fd the process's stdin for the life of the object.
class StdinFrom {
 public:
  explicit StdinFrom(int fd) : saved_(::dup(0)) { ::dup2(fd, 0); }
  ~StdinFrom() {
    run_terminal_restore();
    ::dup2(saved_, 0);
    ::close(saved_);
  }

 private:
  int saved_;
};

// A pseudo-terminal pair; the slave is not the controlling terminal of this process.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    ::close(slave_);
    ::close(master_);
  }
  int slave() const { return slave_; }
  void type(const std::string& keys) const {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

bool key_arrives(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (KEY_PRESSED()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(Console, StdinThatIsNoTerminalNeverHasAKeyAndTheExitHandlerDoesNotWait) {
  const int null = ::open("/dev/null", O_RDONLY);
  StdinFrom in(null);
  EXPECT_FALSE(KEY_PRESSED());
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(ISEXIT());
  QUIT();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nTAP ANY KEY TO EXIT KOVA_MOX\n");
  ::close(null);
}

TEST(Console, KeyTestSeesAWaitingKeyWithoutTakingIt) {
  Pty pty;
  StdinFrom in(pty.slave());
  EXPECT_FALSE(KEY_PRESSED());
  EXPECT_TRUE(key_mode_on(pty.slave())) << "keys are read without echo or line editing";
  pty.type("q");
  ASSERT_TRUE(key_arrives(5.0));
  EXPECT_TRUE(KEY_PRESSED());
  EXPECT_TRUE(KEY_PRESSED());
  run_terminal_restore();
  EXPECT_TRUE(own_mode_back(pty.slave()));
}

struct PauseCase {
  const char* what;
  std::string keys;  // both key strokes, typed before the dialogue begins
  bool ends;
  std::string shown;  // the key as the dialogue shows it
};

TEST(Console, PauseDialogueEndsTheRunOnlyOnTheSameKey) {
  const PauseCase cases[] = {
      {"same letter", "xx", true, "x"},
      {"another letter", "xy", false, "x"},
      {"letter case differs", "aA", false, "a"},
      {"same arrow key", "\x1b[A\x1b[A", true, " "},
      {"another arrow key", "\x1b[A\x1b[B", false, " "},
      {"escape twice", "\x1b\x1b", true, " "},
      {"a letter beyond ASCII", "\xc3\xa9\xc3\xa9", true, "\xc3\xa9"},
      {"arrow key after a letter", "x\x1b[A", false, "x"},
  };
  Pty pty;
  StdinFrom in(pty.slave());
  EXPECT_FALSE(KEY_PRESSED());
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    pty.type(c.keys);
    ASSERT_TRUE(key_arrives(5.0));
    ::testing::internal::CaptureStdout();
    const bool ends = ISEXIT();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(out, "PROGRAM PAUSED BY USER\n  KOVA_MOX: TO EXIT PRESS THE SAME KEY: " + c.shown +
                       "\n  KOVA_MOX: TO CONTINUE RUN PRESS ANY OTHER KEY\n");
    EXPECT_FALSE(KEY_PRESSED()) << "both keys were taken";
  }
}

// A run without -NOP stops at the missing control file and waits for a key on its
// terminal; a key or a Ctrl-C ends it, and the terminal has its own mode again. The run gets
// the default action of Ctrl-C, as from an interactive shell: a test process started with
// SIGINT ignored (nohup, a script's job in the background) would hand that on to it.
struct WaitCase {
  const char* what;
  std::string key;
  bool by_signal;
};

TEST(Console, ExitHandlerWaitsForAKeyAndGivesTheTerminalBack) {
  const WaitCase cases[] = {{"a key", "k", false}, {"Ctrl-C", "\x03", true}};
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RunOptions o;
    o.exe = KOVA_EXE;
    o.cwd = dir.path();
    o.pty = true;
    o.timeout = 30.0;
    o.in_child = [](const char*) {
      sigset_t interrupt;
      sigemptyset(&interrupt);
      sigaddset(&interrupt, SIGINT);
      return ::signal(SIGINT, SIG_DFL) != SIG_ERR &&
             ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr) == 0;
    };
    // A key struck before the prompt is thrown away: the wait is for a key after it.
    o.typed_first = "z\n";
    Child run;
    ASSERT_TRUE(run.start(o));
    ASSERT_TRUE(run.wait_for(
        [&] {
          return run.out().find("TAP ANY KEY TO EXIT KOVA_MOX") != std::string::npos &&
                 key_mode_on(run.slave());
        },
        20.0))
        << run.out();
    ASSERT_TRUE(run.runs_for(0.3)) << run.out();  // still waiting
    ASSERT_EQ(::write(run.master(), c.key.data(), c.key.size()),
              static_cast<ssize_t>(c.key.size()));
    const RunResult r = run.finish();
    ASSERT_FALSE(r.timed_out);
    if (c.by_signal) {
      EXPECT_EQ(r.signal, SIGINT);
    } else {
      EXPECT_TRUE(r.exited);
      EXPECT_EQ(r.code, 1);
    }
    EXPECT_TRUE(own_mode_back(run.slave()));
    EXPECT_NE(r.out.find("SETTING EXCEPTION TRAPS\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace kova
