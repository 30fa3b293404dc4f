// How a run ends when it is asked to by a signal, and what it does with the run marker 0run: the
// kova program run in fresh folders and sent SIGINT, SIGTERM, SIGHUP or SIGQUIT while it steps,
// while its start-up waits on an input file or reads one, twice while its loop cannot read the
// first or writes a restart, and while its end writes its files; and started in folders that
// hold a folder, a link or a file of data named 0run. The run stops itself where a test needs
// its signals to come (KOVA_TEST_STOP_AT), so that they come there and nowhere else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "main/child_process.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::count_of;
using testing::read_file;
using testing::replace_once;
using testing::RunOptions;
using testing::RunResult;
using testing::split_lines;
using testing::TempDir;
using testing::write_file;

// The signals a run is asked to end by, at their default in the run whatever the test process
// was given (a job a script starts in the background ignores SIGINT and SIGQUIT).
bool default_end_signals(const char*) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (::signal(sig, SIG_DFL) == SIG_ERR) return false;
    sigaddset(&set, sig);
  }
  return ::sigprocmask(SIG_UNBLOCK, &set, nullptr) == 0;
}

RunOptions options(const TempDir& dir, std::vector<std::string> args) {
  RunOptions o;
  o.exe = KOVA_EXE;
  o.args = std::move(args);
  o.cwd = dir.path();
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
  o.timeout = 120.0;
  o.in_child = default_end_signals;
  return o;
}

// The lines of a file that begin with what, at the time of the call.
int lines_starting(const std::string& path, const std::string& what) {
  int n = 0;
  for (const std::string& line : split_lines(read_file(path)))
    if (line.rfind(what, 0) == 0) ++n;
  return n;
}

// The seiche for a thousand reference periods: far longer than a test waits. It writes the
// surface at its west end after every step of 10 s (SELTS01.OUT).
void long_seiche(const TempDir& dir) {
  testing::copy_example(dir, "seiche");
  replace_once(dir / "KOVA.INP", "      1   1200      0", "   1000   1200      0");
}

const std::string kC2 = "       0      0     0 0   0   0      0    0   0 0    0";

// Card C2 with the restart read (1) or not (0), and written every reference period (1), after
// the last step (-1) or not at all (0).
std::string card_c2(int restart_in, int restart_out) {
  char c2[80];
  std::snprintf(c2, sizeof c2, "%8d%7d     0 0   0   0      0    0   0 0    0", restart_in,
                restart_out);
  return c2;
}

// The sizes [bytes] of RESTART.OUT and BUOYRST.OUT of the seiche as shipped, its restart written
// after its last step: the sizes of the whole files of any step, every value having its width.
std::pair<std::uintmax_t, std::uintmax_t> whole_restart_sizes() {
  TempDir dir;
  testing::copy_example(dir, "seiche");
  replace_once(dir / "KOVA.INP", kC2, card_c2(0, -1));
  const RunResult r = testing::run_program(options(dir, {"-NOP"}));
  EXPECT_EQ(r.code, 0) << r.out;
  return {fs::file_size(dir / "#output/RESTART.OUT"), fs::file_size(dir / "#output/BUOYRST.OUT")};
}

// The names of the temporaries of files replaced whole that the output folder holds.
std::vector<std::string> temporaries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "#output"))
    if (e.path().extension() == ".tmp") names.push_back(e.path().filename().string());
  return names;
}

// The run ended by itself, in time, not killed by a signal it left unhandled.
void expect_exited(const RunResult& r) {
  ASSERT_FALSE(r.timed_out) << r.out;
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
}

// The run ended by itself with the exit code of the signal it was sent.
void expect_ended_by(const RunResult& r, int sig) {
  ASSERT_NO_FATAL_FAILURE(expect_exited(r));
  EXPECT_EQ(r.code, 128 + sig) << r.out;
}

// What a signal in the start-up must leave of the run's logs: the line once on the console and
// as the last line of KOVALOG.OUT, after the lines the log held before; KOVA.OUT the start of the
// echo of a whole start-up, cut at the end of a line; no marker.
void expect_logs_whole_after_start_up_signal(const TempDir& dir, const RunResult& r,
                                             const std::string& whole_echo) {
  const std::string line = " RUN ENDED BY SIGNAL SIGTERM DURING THE START-UP\n";
  EXPECT_EQ(count_of(r.out, line), 1) << r.out;
  const std::string log = read_file(dir / "#output/KOVALOG.OUT");
  EXPECT_EQ(count_of(log, line), 1) << log;
  ASSERT_GT(log.size(), line.size()) << log;  // the log's earlier lines are kept
  EXPECT_EQ(log.substr(log.size() - line.size()), line) << log;
  const std::string echo = read_file(dir / "#output/KOVA.OUT");
  ASSERT_FALSE(echo.empty());
  EXPECT_EQ(echo.back(), '\n');
  EXPECT_EQ(whole_echo.substr(0, echo.size()), echo);
  EXPECT_FALSE(fs::exists(dir / "0run"));
}

// KOVA.OUT of a whole start-up of the project as dir holds it.
std::string whole_echo(const TempDir& from) {
  TempDir dir;
  fs::copy(from.path(), dir.path(), fs::copy_options::recursive);
  const RunResult r = testing::run_program(options(dir, {"-NOP"}));
  EXPECT_FALSE(r.timed_out);
  return read_file(dir / "#output/KOVA.OUT");
}

// Each signal ends the run at the end of the step it came in, as the pause key does: a line on
// the console and in KOVALOG.OUT names the signal and the step, the timing table is written, the
// files are those of that step, the marker is gone, no key is waited for (stdin is no terminal,
// and the exit handler says nothing after a signal), and the exit status is 128 + the signal.
TEST(RunSignals, EachEndsTheRunAtTheEndOfItsStep) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    const std::string name = sig == SIGINT    ? "SIGINT"
                             : sig == SIGTERM ? "SIGTERM"
                             : sig == SIGHUP  ? "SIGHUP"
                                              : "SIGQUIT";
    SCOPED_TRACE(name);
    TempDir dir;
    long_seiche(dir);
    Child run;
    ASSERT_TRUE(run.start(options(dir, {})));
    // Stepping: two records of the surface series are out, after its four heading lines.
    ASSERT_TRUE(run.wait_for(
        [&] { return split_lines(read_file(dir / "#output/SELTS01.OUT")).size() >= 6; }, 60.0))
        << run.out();
    ASSERT_TRUE(fs::exists(dir / "0run"));
    ASSERT_EQ(::kill(run.pid(), sig), 0);
    const RunResult r = run.finish();
    ASSERT_NO_FATAL_FAILURE(expect_ended_by(r, sig));
    const std::string head = " RUN ENDED BY SIGNAL " + name + " AT STEP";
    const std::size_t at = r.out.find(head);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    int step = -1, total = -1;
    double days = -1.0;
    ASSERT_EQ(
        std::sscanf(line.c_str() + head.size(), "%d OF %d, TIME %lf DAYS", &step, &total, &days), 3)
        << line;
    EXPECT_GE(step, 2);
    EXPECT_EQ(total, 1000 * 1200);
    EXPECT_NEAR(days, step * 10.0 / 86400.0, 1e-5);
    EXPECT_EQ(count_of(r.out, head), 1) << r.out;
    EXPECT_EQ(count_of(read_file(dir / "#output/KOVALOG.OUT"), line + "\n"), 1);
    EXPECT_EQ(count_of(r.out, "***TIMING (HOURS)"), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "TAP ANY KEY"), 0) << r.out;
    EXPECT_EQ(count_of(r.out, "PROGRAM PAUSED"), 0) << r.out;
    const std::string timelog = read_file(dir / "#output/TIME.LOG");
    char last[32];
    std::snprintf(last, sizeof last, " N =%10d", step);
    EXPECT_EQ(count_of(timelog, last), 1) << timelog;
    EXPECT_NE(timelog.find("***TIMING (HOURS)          # THREADS="), std::string::npos);
    const std::vector<std::string> series = split_lines(read_file(dir / "#output/SELTS01.OUT"));
    ASSERT_GT(series.size(), 4u);
    EXPECT_NEAR(std::stod(series.back()), step * 10.0, 1e-4 * step * 10.0) << series.back();
    EXPECT_FALSE(fs::exists(dir / "0run"));
  }
}

// A signal while the start-up waits on an input file (the restart file is a pipe no one
// writes) ends the run at once, with a line on the console and in KOVALOG.OUT, the logs as the
// start-up had written them, the marker it made removed and the status 128 + the signal.
TEST(RunSignals, OneWhileTheStartUpWaitsOnAPipeEndsTheRunAtOnceWithItsLogsWhole) {
  TempDir dir;
  testing::copy_example(dir, "open-basin");
  // The echo of a whole start-up from a restart: a restart file written after a cold run's last
  // step, read back.
  replace_once(dir / "KOVA.INP", kC2, card_c2(0, -1));
  ASSERT_EQ(testing::run_program(options(dir, {"-NOP"})).code, 0);
  fs::rename(dir / "#output/RESTART.OUT", dir / "RESTART.INP");
  replace_once(dir / "KOVA.INP", card_c2(0, -1), card_c2(1, 0));
  ASSERT_EQ(testing::run_program(options(dir, {"-NOP"})).code, 0);
  const std::string echo = read_file(dir / "#output/KOVA.OUT");
  fs::remove_all(dir / "#output");
  fs::remove(dir / "RESTART.INP");
  ASSERT_EQ(::mkfifo((dir / "RESTART.INP").c_str(), 0644), 0);
  Child run;
  ASSERT_TRUE(run.start(options(dir, {"-NOP"})));
  ASSERT_TRUE(run.wait_for([&] { return fs::exists(dir / "0run"); }, 60.0)) << run.out();
  ASSERT_TRUE(run.runs_for(0.3)) << run.out();  // waiting on the pipe
  ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
  const RunResult r = run.finish();
  ASSERT_NO_FATAL_FAILURE(expect_ended_by(r, SIGTERM));
  expect_logs_whole_after_start_up_signal(dir, r, echo);
  EXPECT_TRUE(fs::is_fifo(dir / "RESTART.INP"));
}

// A signal that comes while the start-up reads (here as it opens the grid's cell file) ends the
// run at the next point where the logs can be written out: the echo and the log keep every line
// the start-up had made, none cut.
TEST(RunSignals, OneWhileTheStartUpReadsEndsTheRunAtItsNextPointWithItsLogsWhole) {
  TempDir dir;
  testing::copy_example(dir, "open-basin");
  const std::string echo = whole_echo(dir);
  RunOptions o = options(dir, {"-NOP"});
  o.env.push_back({"KOVA_TEST_STOP_AT", "dxdy.inp"});
  Child run;
  ASSERT_TRUE(run.start(o));
  ASSERT_TRUE(run.stops_within(60.0)) << run.out();
  ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
  ASSERT_EQ(::kill(run.pid(), SIGCONT), 0);
  const RunResult r = run.finish();
  ASSERT_NO_FATAL_FAILURE(expect_ended_by(r, SIGTERM));
  expect_logs_whole_after_start_up_signal(dir, r, echo);
  EXPECT_EQ(lines_starting(dir / "#output/TIME.LOG", " N ="), 0);
}

// The loop cannot end its step while it waits on the console display's file (a pipe no one
// writes): the first Ctrl-C is kept for it, a second ends the run at once, as above.
TEST(RunSignals, ASecondOneEndsTheRunAtOnce) {
  TempDir dir;
  long_seiche(dir);
  replace_once(dir / "KOVA.INP", kC2, "       0      0     0 0   0   0      0    0   0 0    1");
  fs::remove(dir / "SHOW.INP");  // the example's, in place of which the pipe stands
  ASSERT_EQ(::mkfifo((dir / "SHOW.INP").c_str(), 0644), 0);
  Child run;
  ASSERT_TRUE(run.start(options(dir, {"-NOP"})));
  // The loop has begun: TIME.LOG holds its first line.
  ASSERT_TRUE(
      run.wait_for([&] { return lines_starting(dir / "#output/TIME.LOG", " N =") >= 1; }, 60.0))
      << run.out();
  ASSERT_TRUE(run.runs_for(0.3)) << run.out();  // waiting on the pipe
  const std::string series = read_file(dir / "#output/SELTS01.OUT");
  ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
  ASSERT_TRUE(run.runs_for(0.3)) << run.out();  // still waiting, the first signal kept
  EXPECT_EQ(read_file(dir / "#output/SELTS01.OUT"), series);  // not a step further
  ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
  const RunResult r = run.finish();
  ASSERT_NO_FATAL_FAILURE(expect_ended_by(r, SIGINT));
  const std::string line =
      " RUN ENDED AT ONCE BY A SECOND SIGNAL, SIGINT: ITS FILES ARE AS FAR AS IT GOT\n";
  EXPECT_EQ(count_of(r.out, line), 1) << r.out;
  EXPECT_EQ(count_of(read_file(dir / "#output/KOVALOG.OUT"), line), 1);
  EXPECT_FALSE(fs::exists(dir / "0run"));
}

// A second and a third signal while the run's end writes its files (the loop ended by the first,
// the restart of the last step being written) wait until they are whole: the restart files
// whole and no temporary, the timing table on the console and in the logs, one line that says
// the files are being closed, and the status of the first signal.
TEST(RunSignals, MoreWhileTheRunEndWritesItsFilesWaitForThemToBeWhole) {
  const auto [restart, buoyancy] = whole_restart_sizes();
  TempDir dir;
  long_seiche(dir);
  replace_once(dir / "KOVA.INP", kC2, card_c2(0, -1));
  RunOptions o = options(dir, {"-NOP"});
  o.env.push_back({"KOVA_TEST_STOP_AT", "RESTART.OUT"});
  Child run;
  ASSERT_TRUE(run.start(o));
  ASSERT_TRUE(run.wait_for(
      [&] { return split_lines(read_file(dir / "#output/SELTS01.OUT")).size() >= 6; }, 60.0))
      << run.out();
  ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
  ASSERT_TRUE(run.stops_within(60.0)) << run.out();  // in the restart's write, after the loop
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{"RESTART.OUT.tmp"});
  for (const int sig : {SIGINT, SIGHUP, SIGCONT}) ASSERT_EQ(::kill(run.pid(), sig), 0);
  const RunResult r = run.finish();
  ASSERT_NO_FATAL_FAILURE(expect_ended_by(r, SIGTERM));
  EXPECT_EQ(count_of(r.out, " RUN ENDED BY SIGNAL SIGTERM AT STEP"), 1) << r.out;
  EXPECT_EQ(count_of(r.out, "RUN ENDED AT ONCE"), 0) << r.out;
  const std::string closing =
      ": THE RUN'S FILES ARE BEING CLOSED; THE RUN ENDS WHEN THEY ARE WHOLE\n";
  const std::string log = read_file(dir / "#output/KOVALOG.OUT");
  EXPECT_EQ(count_of(r.out, closing), 1) << r.out;
  EXPECT_EQ(count_of(log, closing), 1) << log;
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{});
  ASSERT_TRUE(fs::exists(dir / "#output/RESTART.OUT") && fs::exists(dir / "#output/BUOYRST.OUT"));
  EXPECT_EQ(fs::file_size(dir / "#output/RESTART.OUT"), restart);
  EXPECT_EQ(fs::file_size(dir / "#output/BUOYRST.OUT"), buoyancy);
  EXPECT_EQ(count_of(r.out, "***TIMING (HOURS)"), 1) << r.out;
  EXPECT_EQ(count_of(log, "ELAPSED TIME="), 1) << log;
  EXPECT_EQ(count_of(read_file(dir / "#output/TIME.LOG"), "ELAPSED TIME ="), 1);
  EXPECT_FALSE(fs::exists(dir / "0run"));
}

// A second signal while the loop writes the restart of its interval ends the run at once, but
// only once the interval's whole set is written (RESTART.OUT and the buoyancy's BUOYRST.OUT of
// the same step): no temporary is left behind.
TEST(RunSignals, ASecondOneWhileTheLoopWritesARestartWaitsForItsSetToBeWhole) {
  const auto [restart, buoyancy] = whole_restart_sizes();
  TempDir dir;
  long_seiche(dir);
  replace_once(dir / "KOVA.INP", kC2, card_c2(0, 1));
  RunOptions o = options(dir, {"-NOP"});
  o.env.push_back({"KOVA_TEST_STOP_AT", "RESTART.OUT"});
  Child run;
  ASSERT_TRUE(run.start(o));
  ASSERT_TRUE(run.stops_within(60.0)) << run.out();  // the first restart, at step 1200
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{"RESTART.OUT.tmp"});
  for (const int sig : {SIGTERM, SIGINT, SIGCONT}) ASSERT_EQ(::kill(run.pid(), sig), 0);
  const RunResult r = run.finish();
  ASSERT_NO_FATAL_FAILURE(expect_exited(r));
  // The two come in an order of the system's; the second ends the run.
  const std::string head = " RUN ENDED AT ONCE BY A SECOND SIGNAL, ";
  const std::size_t at = r.out.find(head);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string name = r.out.substr(at + head.size(), 7);
  ASSERT_TRUE(name == "SIGINT:" || name == "SIGTERM") << r.out;
  EXPECT_EQ(r.code, 128 + (name == "SIGINT:" ? SIGINT : SIGTERM)) << r.out;
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{});
  ASSERT_TRUE(fs::exists(dir / "#output/RESTART.OUT"));
  EXPECT_EQ(fs::file_size(dir / "#output/RESTART.OUT"), restart);
  EXPECT_EQ(read_file(dir / "#output/RESTART.OUT").substr(0, 20), "                1200");
  ASSERT_TRUE(fs::exists(dir / "#output/BUOYRST.OUT"));
  EXPECT_EQ(fs::file_size(dir / "#output/BUOYRST.OUT"), buoyancy);
  EXPECT_FALSE(fs::exists(dir / "0run"));
}

bool key_mode_on(int fd) {
  termios t{};
  return ::tcgetattr(fd, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
}

// A Ctrl-C typed while the pause dialogue waits for its second key ends the run as a signal in
// a step does; the terminal gets its own mode back.
TEST(RunSignals, CtrlCInThePauseEndsTheRun) {
  TempDir dir;
  long_seiche(dir);
  RunOptions o = options(dir, {"-NOP"});
  o.pty = true;
  Child run;
  ASSERT_TRUE(run.start(o));
  ASSERT_TRUE(run.wait_for([&] { return key_mode_on(run.slave()); }, 60.0)) << run.out();
  ASSERT_EQ(::write(run.master(), "p", 1), 1);
  ASSERT_TRUE(run.wait_for(
      [&] { return run.out().find("TO CONTINUE RUN PRESS ANY OTHER KEY") != std::string::npos; },
      60.0))
      << run.out();
  // The dialogue waits: the run goes no step further.
  const std::string series = read_file(dir / "#output/SELTS01.OUT");
  ASSERT_TRUE(run.runs_for(0.2)) << run.out();
  EXPECT_EQ(read_file(dir / "#output/SELTS01.OUT"), series);
  ASSERT_EQ(::write(run.master(), "\x03", 1), 1);
  const RunResult r = run.finish();
  ASSERT_NO_FATAL_FAILURE(expect_ended_by(r, SIGINT));
  EXPECT_EQ(count_of(r.out, " RUN ENDED BY SIGNAL SIGINT AT STEP"), 1) << r.out;
  EXPECT_EQ(count_of(r.out, "***TIMING (HOURS)"), 1) << r.out;
  EXPECT_FALSE(fs::exists(dir / "0run"));
  EXPECT_FALSE(key_mode_on(run.slave()));
}

// Every path below the folder, relative to it.
std::set<std::string> tree(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(e.path(), dir).string());
  return names;
}

// A 0run that the run did not make and would not take for its marker stops the run before it
// writes anything, naming what stands there; it is left as it was, as is all else.
TEST(RunMarker, WhatTheRunDidNotMakeStopsItBeforeItStarts) {
  struct Case {
    const char* what;
    void (*make)(const TempDir& dir);
    const char* named;
  };
  const Case cases[] = {
      {"an empty folder", [](const TempDir& d) { fs::create_directory(d / "0run"); },
       "THE PROJECT FOLDER HOLDS A FOLDER NAMED 0run\n"},
      {"a link to a file",
       [](const TempDir& d) {
         write_file(d / "notes.txt", "keep\n");
         fs::create_symlink("notes.txt", d / "0run");
       },
       "THE PROJECT FOLDER HOLDS A SYMBOLIC LINK NAMED 0run (TO notes.txt)\n"},
      {"a link to nothing", [](const TempDir& d) { fs::create_symlink("gone", d / "0run"); },
       "THE PROJECT FOLDER HOLDS A SYMBOLIC LINK NAMED 0run (TO gone)\n"},
      {"a file with data", [](const TempDir& d) { write_file(d / "0run", "my notes\n"); },
       "THE PROJECT FOLDER HOLDS A FILE NAMED 0run THAT HOLDS 9 BYTES (THE MARKER IS EMPTY)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::copy_example(dir, "closed-basin");
    c.make(dir);
    const std::set<std::string> before = tree(dir.path());
    const fs::file_status status = fs::symlink_status(dir / "0run");
    const RunResult r = testing::run_program(options(dir, {"-NOP"}));
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(count_of(r.out, c.named), 1) << r.out;
    EXPECT_NE(r.out.find("REMOVES NOTHING IT DID NOT MAKE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NOTHING WAS WRITTEN."), std::string::npos) << r.out;
    EXPECT_EQ(tree(dir.path()), before);
    EXPECT_EQ(fs::symlink_status(dir / "0run").type(), status.type());
    if (fs::exists(dir / "notes.txt")) {
      EXPECT_EQ(read_file(dir / "notes.txt"), "keep\n");
    }
  }
}

// An empty file 0run is the marker of an earlier run that did not end normally: the run says
// so, makes its marker afresh and removes it at its end.
TEST(RunMarker, TheEmptyMarkerOfAnEarlierRunIsMadeAfresh) {
  TempDir dir;
  testing::copy_example(dir, "closed-basin");
  write_file(dir / "0run", "");
  const RunResult r = testing::run_program(options(dir, {"-NOP"}));
  ASSERT_FALSE(r.timed_out);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.out;
  const std::string line =
      " THE PROJECT FOLDER HOLDS THE RUN MARKER 0run OF AN EARLIER RUN, WHICH DID NOT END "
      "NORMALLY (OR STILL RUNS IN THIS FOLDER): IT IS MADE AFRESH\n";
  EXPECT_EQ(count_of(r.out, line), 1) << r.out;
  EXPECT_EQ(count_of(read_file(dir / "#output/KOVALOG.OUT"), line), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "0run")));
}

}  // namespace
}  // namespace kova
