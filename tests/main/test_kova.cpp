// The start of a run as a user sees it: the kova program run in fresh folders with
// command lines and folder states from the start-up's table of cases; console text,
// exit status and the files left behind are checked.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/team_size.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::count_of;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::split_lines;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

constexpr const char* kTrapsLine = "SETTING EXCEPTION TRAPS";
constexpr const char* kWaitText = "TAP ANY KEY TO EXIT KOVA_MOX";

RunResult run_kova(const std::string& dir, std::vector<std::string> args,
                   std::vector<std::pair<std::string, std::string>> env = {}) {
  RunOptions o;
  o.exe = KOVA_EXE;
  o.args = std::move(args);
  o.cwd = dir;
  o.env = std::move(env);
  o.timeout = 30.0;
  return testing::run_program(o);
}

std::string box_line(int threads) {
  char count[8];
  std::snprintf(count, sizeof count, "%4d", threads);
  return std::string("***          This KOVA_MOX_OMP Run used:") + count +
         " thread(s)              ***";
}

// Every path below the folder, relative to it.
std::set<std::string> tree(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(e.path(), dir).string());
  return names;
}

// A start in a folder without a control file shows the banner and the thread box, says what
// it looked for and where, and writes nothing: no #output, no log.
TEST(KovaStart, EmptyFolderShowsBannerAndBoxThenStopsAtMissingControlFileWritingNothing) {
  TempDir dir;
  const RunResult r = run_kova(dir.path(), {"-NOP"});
  ASSERT_FALSE(r.timed_out);
  EXPECT_TRUE(r.exited);
  EXPECT_NE(r.code, 0);

  const std::vector<std::string> lines = split_lines(r.out);
  ASSERT_GE(lines.size(), 34u) << r.out;
  const std::string stars(71, '*');
  // The banner: 28 lines of 71 characters in a box of asterisks.
  EXPECT_EQ(lines[0], stars);
  EXPECT_EQ(lines[27], stars);
  for (int k = 1; k < 27; ++k) {
    EXPECT_EQ(lines[k].size(), 71u) << "banner line " << k + 1;
    EXPECT_EQ(lines[k].front(), '*');
    EXPECT_EQ(lines[k].back(), '*');
  }
  // The thread box.
  EXPECT_EQ(lines[28], stars);
  EXPECT_EQ(lines[29], box_line(1));
  EXPECT_EQ(lines[29].size(), 71u);
  EXPECT_EQ(lines[30], stars);
  EXPECT_EQ(lines[31], "");
  // The stop: the message and the folder it looked in.
  const std::string folder = fs::canonical(dir.path()).string();
  EXPECT_EQ(lines[32], "INPUT FILE NOT FOUND: KOVA.INP");
  EXPECT_NE(lines[33].find(folder), std::string::npos) << lines[33];
  EXPECT_NE(r.out.find("KOVA RUNS THE PROJECT OF THE FOLDER IT IS STARTED IN"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("NOTHING WAS WRITTEN."), std::string::npos);
  EXPECT_EQ(count_of(r.out, kWaitText), 0);
  EXPECT_EQ(count_of(r.out, kTrapsLine), 0);
  EXPECT_TRUE(tree(dir.path()).empty());
}

// An empty control file, or one of blanks and line ends only, is no project either: the run
// says the file is empty, in any letter case of its name, and writes nothing beside it.
TEST(KovaStart, EmptyControlFileStopsWritingNothing) {
  const std::pair<const char*, const char*> cases[] = {{"KOVA.INP", ""},
                                                       {"kova.inp", "  \n\n\t\r\n"}};
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    write_file(dir / name, text);
    const RunResult r = run_kova(dir.path(), {"-NOP"});
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("THE CONTROL FILE " + std::string(name) + " IS EMPTY\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("IT HOLDS NO CARD"), std::string::npos);
    EXPECT_NE(r.out.find("NOTHING WAS WRITTEN."), std::string::npos);
    EXPECT_EQ(count_of(r.out, "NOT FOUND BEFORE END OF FILE"), 0);
    EXPECT_EQ(tree(dir.path()), std::set<std::string>{name});
    EXPECT_EQ(read_file(dir / name), text);
  }
}

TEST(KovaStart, ControlFileInAnyLetterCaseIsFoundAndScanned) {
  for (const char* name : {"KOVA.INP", "kova.inp", "Kova.Inp"}) {
    TempDir dir;
    write_file(dir / name, "C1 TITLE\n");
    const RunResult r = run_kova(dir.path(), {"-NOP"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_TRUE(r.exited);
    EXPECT_NE(r.code, 0) << name;
    EXPECT_EQ(count_of(r.out, "INPUT FILE NOT FOUND"), 0) << name;
    EXPECT_EQ(count_of(r.out, "SCANNING INPUT FILE: KOVA.INP"), 1) << name << "\n" << r.out;
    // The file ends inside its first card.
    EXPECT_EQ(count_of(r.out,
                       "UNEXPECTED END OF INPUT FILE: KOVA.INP\n ON CARD C1: THE FILE "
                       "ENDS THERE, BEFORE CARD C4\n"),
              1)
        << name;
    EXPECT_EQ(read_file(dir / name), "C1 TITLE\n");  // the input is left as it was
    EXPECT_FALSE(fs::exists(dir / "0run"));          // a stop in the pre-scan leaves no marker
  }
}

TEST(KovaStart, ControlFileNamedTwiceStopsNamingBoth) {
  TempDir dir;
  write_file(dir / "kova.inp", "a\n");
  write_file(dir / "Kova.INP", "b\n");
  const RunResult r = run_kova(dir.path(), {"-NOP"});
  ASSERT_FALSE(r.timed_out);
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find("kova.inp"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Kova.INP"), std::string::npos) << r.out;
}

// The command line. threads is the count of the box; 0 means the run stops on the
// argument before anything else happens.
struct CommandLineCase {
  const char* what;
  std::vector<std::string> args;
  const char* team;  // OMP_NUM_THREADS of the run: the default team
  int threads;
  bool traps;
  const char* named;  // the argument the stop names
};

const CommandLineCase kCommandLines[] = {
    {"no arguments", {}, "4", 1, true, nullptr},
    {"-NOP then -NT2", {"-NOP", "-NT2"}, "4", 2, false, nullptr},
    {"-NT2 then -NOP", {"-NT2", "-NOP"}, "4", 2, false, nullptr},
    {"lower case", {"-nt2", "-nop"}, "4", 2, false, nullptr},
    {"more than the team", {"-NOP", "-NT8"}, "4", 4, false, nullptr},
    {"team of one", {"-NT2", "-NOP"}, "1", 1, false, nullptr},
    {"the second -NT wins", {"-NT2", "-NT3"}, "4", 3, true, nullptr},
    {"a blank argument is none", {"", "-NOP"}, "4", 1, false, nullptr},
    {"blank arguments do not count", {" ", "-NOP", "", "-NT2"}, "4", 2, false, nullptr},
    {"a count of any length", {"-NOP", "-NT00000002"}, "4", 2, false, nullptr},
    {"a count past 32 bits, cut", {"-NOP", "-NT99999999999999999999"}, "4", 4, false, nullptr},
    {"a third argument", {"-NOP", "-NOP", "-NT4"}, "4", 0, false, "-NT4"},
    {"a bad third argument", {"-NOP", "-NT2", "-NTx"}, "4", 0, false, "-NTx"},
    {"letters behind the count", {"-NOP", "-NT0000003xyz"}, "4", 0, false, "-NT0000003xyz"},
    {"a product", {"-NOP", "-NT2*3"}, "4", 0, false, "-NT2*3"},
    {"a list", {"-NOP", "-NT2,7"}, "4", 0, false, "-NT2,7"},
    {"a blank inside", {"-NOP", "-NT 2"}, "4", 0, false, "-NT 2"},
    {"a sign", {"-NOP", "-NT+3"}, "4", 0, false, "-NT+3"},
    {"-NOP with more behind it", {"-NOPE", "-NT2"}, "4", 0, false, "-NOPE"},
    {"nothing behind -NT", {"-NT"}, "4", 0, false, "-NT"},
    {"a letter behind -NT", {"-NTx"}, "4", 0, false, "-NTx"},
    {"the count as its own argument", {"-NT", "4"}, "4", 0, false, "-NT"},
    {"a point", {"-NOP", "-NT4.5"}, "4", 0, false, "-NT4.5"},
    {"zero threads", {"-NT0"}, "4", 0, false, "-NT0"},
    {"negative threads", {"-NOP", "-NT-2"}, "4", 0, false, "-NT-2"},
    {"an unknown option", {"-XYZ"}, "4", 0, false, "-XYZ"},
    {"mixed case", {"-Nop", "-Nt2"}, "4", 0, false, "-Nop"},
    {"an unknown option second", {"-NOP", "--verbose"}, "4", 0, false, "--verbose"},
    {"an argument past the second", {"-NOP", "-NT2", "-q"}, "4", 0, false, "-q"},
    {"a word that is no option", {"hello", "-NOP"}, "4", 0, false, "hello"},
};

// The box shows the count the program chooses from the table's: the runs are given four cores
// (a fake of the count, so that the table holds on a machine of any size; the threads then share
// the cores there are), as many as the default team.
TEST(KovaStart, CommandLineTable) {
  for (const CommandLineCase& c : kCommandLines) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunResult r =
        run_kova(dir.path(), c.args, {{"OMP_NUM_THREADS", c.team}, {kGivenCores, "4"}});
    ASSERT_FALSE(r.timed_out) << "no wait on a stdin that is no terminal";
    EXPECT_TRUE(r.exited);
    EXPECT_NE(r.code, 0);
    if (c.threads == 0) {
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.out.find(std::string(": ") + c.named + "\n"), std::string::npos) << r.out;
      EXPECT_EQ(count_of(r.out, "\nUSAGE: kova [-NOP] [-NTn]\n"), 1) << r.out;
      EXPECT_EQ(count_of(r.out, "KOVA_MOX_OMP"), 0) << "stops before the thread box";
      EXPECT_EQ(count_of(r.out, kWaitText), 0);
      EXPECT_TRUE(tree(dir.path()).empty()) << "nothing is created";
      continue;
    }
    const std::vector<std::string> lines = split_lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0] == kTrapsLine, c.traps) << lines[0];
    EXPECT_EQ(count_of(r.out, kTrapsLine), c.traps ? 1 : 0);
    EXPECT_EQ(count_of(r.out, box_line(c.threads) + "\n"), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "INPUT FILE NOT FOUND: KOVA.INP"), 1);
    EXPECT_TRUE(tree(dir.path()).empty()) << "nothing is created";
    // The exit handler writes its line and, stdin not being a terminal, does not wait.
    EXPECT_EQ(count_of(r.out, std::string("\n\n") + kWaitText + "\n"), c.traps ? 1 : 0);
    if (c.traps) {
      EXPECT_EQ(r.out.substr(r.out.size() - 29), std::string(kWaitText) + "\n");
    }
  }
}

// -h and --help, wherever they stand, print the usage and end with status 0; an option the
// program does not know stops with its name and the usage. Either way a project folder with
// the files of an earlier run is left exactly as it was: no #output rewritten, no 0run, no
// key wait.
TEST(KovaStart, HelpAndUnknownOptionsLeaveTheProjectAlone) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* first_line;
  };
  const Case cases[] = {
      {{"-h"}, 0, "USAGE: kova [-NOP] [-NTn]"},
      {{"--help"}, 0, "USAGE: kova [-NOP] [-NTn]"},
      {{"-NT2", "--help"}, 0, "USAGE: kova [-NOP] [-NTn]"},
      {{"-XYZ", "-h"}, 0, "USAGE: kova [-NOP] [-NTn]"},
      {{"-XYZ"}, 1, "UNKNOWN COMMAND-LINE ARGUMENT: -XYZ"},
      {{"-help"}, 1, "UNKNOWN COMMAND-LINE ARGUMENT: -help"},
      {{"-NOPE"}, 1, "UNKNOWN COMMAND-LINE ARGUMENT: -NOPE"},
      {{"-NT4.5"}, 1, "READ ERROR IN THE THREAD COUNT OF COMMAND-LINE ARGUMENT: -NT4.5"},
      {{"-NOP", "-NOP", "-NT4"}, 1, "COMMAND-LINE ARGUMENT PAST THE TWO THE PROGRAM READS: -NT4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    TempDir dir;
    testing::copy_example(dir, "open-basin");
    fs::create_directory(dir / "#output");
    write_file(dir / "#output/KOVA.OUT", "earlier run\n");
    const std::set<std::string> before = tree(dir.path());
    const RunResult r = run_kova(dir.path(), c.args);
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, c.code) << r.out;
    const std::vector<std::string> lines = split_lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.first_line);
    // The usage: the options, what a run reads and where it writes.
    EXPECT_EQ(count_of(r.out, "USAGE: kova [-NOP] [-NTn]\n"), 1) << r.out;
    for (const char* part : {"-NOP, -nop", "-NTn, -ntn", "-h, --help", "KOVA.INP", "#output"})
      EXPECT_NE(r.out.find(part), std::string::npos) << part;
    EXPECT_EQ(count_of(r.out, kTrapsLine), 0);
    EXPECT_EQ(count_of(r.out, kWaitText), 0);
    EXPECT_EQ(count_of(r.out, "KOVA_MOX_OMP"), 0);
    EXPECT_EQ(tree(dir.path()), before);
    EXPECT_EQ(read_file(dir / "#output/KOVA.OUT"), "earlier run\n");
  }
}

// The first two cores the test may use, as all the child may use.
bool pin_to_two_cores(const char*) {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return false;
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int c = 0; c < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++c)
    if (CPU_ISSET(c, &set)) CPU_SET(c, &two);
  return CPU_COUNT(&two) == 2 && ::sched_setaffinity(0, sizeof two, &two) == 0;
}

// A thread count above the cores the run may use is cut to them, with one line on the
// console before the thread box and the same line in the run log, and (the grid known) a
// line that a small grid runs fastest on few threads; a count the cores hold runs as asked,
// without the lines. The cores are the first two of the test's, the run pinned to them (such a
// case is skipped on a machine of one core), or a count given in place of the machine's.
TEST(KovaStart, ThreadCountAboveTheUsableCoresIsCutWithALine) {
  struct Case {
    std::vector<std::string> args;
    const char* team;   // OMP_NUM_THREADS, or none
    const char* given;  // the cores given in place of the machine's; none: pinned to two
    int threads;
    bool cut;
  };
  const Case cases[] = {
      {{"-NOP", "-NT999"}, nullptr, nullptr, 2, true},
      {{"-NOP", "-NT8"}, "8", nullptr, 2, true},
      {{"-NOP", "-NT2"}, "8", nullptr, 2, false},
      {{"-NOP", "-NT1"}, nullptr, nullptr, 1, false},
      {{"-NOP", "-NT4"}, "8", "3", 3, true},
      {{"-NOP", "-NT2"}, "8", "1", 1, true},
      {{"-NOP", "-NT3"}, "8", "3", 3, false},
  };
  const std::string line = " THE RUN ASKS FOR ";
  const std::string hint =
      " THE GRID HAS 12 WATER CELLS: SMALL GRIDS RUN FASTEST ON FEW THREADS (ONE BELOW SOME "
      "THOUSANDS OF CELLS)\n";
  bool pinned_skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " on " + (c.given != nullptr ? c.given : "two pinned") + " cores");
    TempDir dir;
    testing::copy_example(dir, "closed-basin");
    RunOptions o;
    o.exe = KOVA_EXE;
    o.args = c.args;
    o.cwd = dir.path();
    if (c.team != nullptr)
      o.env = {{"OMP_NUM_THREADS", c.team}};
    else
      o.unset = {"OMP_NUM_THREADS"};
    if (c.given != nullptr)
      o.env.emplace_back(kGivenCores, c.given);
    else
      o.in_child = pin_to_two_cores;
    const RunResult r = testing::run_program(o);
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited);
    if (r.code == 125) {
      pinned_skipped = true;
      continue;
    }
    // The box at the start and in the run summary.
    EXPECT_EQ(count_of(r.out, box_line(c.threads) + "\n"), 2) << r.out;
    const std::string log = read_file(dir / "#output/KOVALOG.OUT");
    EXPECT_EQ(r.code, 0) << r.out;
    if (!c.cut) {
      EXPECT_EQ(count_of(r.out, line), 0) << r.out;
      EXPECT_EQ(count_of(log, line), 0) << log;
      EXPECT_EQ(count_of(r.out, "SMALL GRIDS"), 0);
      EXPECT_EQ(count_of(log, "SMALL GRIDS"), 0);
      continue;
    }
    EXPECT_EQ(count_of(r.out, hint), 1) << r.out;
    EXPECT_EQ(count_of(log, hint), 1) << log;
    const std::string text = line + c.args[1].substr(3) + " THREADS, MORE THAN THE " +
                             std::to_string(c.threads) + " CORES IT MAY USE: IT RUNS ON " +
                             std::to_string(c.threads) + "\n";
    EXPECT_EQ(count_of(r.out, text + std::string(71, '*') + "\n"), 1) << r.out;
    EXPECT_EQ(count_of(log, text), 1) << log;
    EXPECT_EQ(count_of(log, line), 1) << log;
  }
  if (pinned_skipped) GTEST_SKIP() << "the cases pinned to two cores: this machine has fewer";
}

const char* const kStaleLogs[] = {"DRYWET.LOG", "VSFP.OUT",      "SEDIAG.OUT",
                                  "CFL.OUT",    "NEGSEDSND.OUT", "ERROR.LOG"};

TEST(KovaStart, ExistingOutputFolderKeepsOtherFilesAndLosesStaleLogs) {
  TempDir dir;
  write_file(dir / "KOVA.INP", "C1 TITLE\n");  // found, so the logs are made; it ends in C1
  fs::create_directory(dir / "#output");
  for (const char* name : kStaleLogs) write_file(dir / ("#output/" + std::string(name)), "old\n");
  write_file(dir / "#output/KOVA.OUT", "old echo\n");
  write_file(dir / "#output/KOVALOG.OUT", "old log\n");
  write_file(dir / "#output/TIME.LOG", "old time\n");
  write_file(dir / "#output/TSSAL.OUT", "results\n");
  write_file(dir / "#output/drywet.log", "other case\n");  // names are exact in the output folder
  const RunResult r = run_kova(dir.path(), {"-NOP"});
  ASSERT_FALSE(r.timed_out);
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(tree(dir.path()),
            (std::set<std::string>{"KOVA.INP", "#output", "#output/KOVA.OUT", "#output/KOVALOG.OUT",
                                   "#output/TIME.LOG", "#output/TSSAL.OUT", "#output/drywet.log"}));
  EXPECT_EQ(read_file(dir / "#output/TSSAL.OUT"), "results\n");
  EXPECT_EQ(read_file(dir / "#output/drywet.log"), "other case\n");
  EXPECT_EQ(count_of(read_file(dir / "#output/KOVA.OUT"), "old echo"), 0);
  EXPECT_EQ(read_file(dir / "#output/TIME.LOG"), "");
  const std::string log = read_file(dir / "#output/KOVALOG.OUT");
  EXPECT_EQ(count_of(log, "old log"), 0);
  EXPECT_EQ(count_of(log, "UNEXPECTED END OF INPUT FILE: KOVA.INP"), 1) << log;
}

// Folders the output cannot go into, each with a control file (the output folder is made
// only once it is found). Each stops on the console only (the logs do not exist yet), leaves
// the folder as it was and exits non-zero. A deleted working folder holds no control file.
struct FolderCase {
  const char* what;
  void (*prepare)(const TempDir& dir);
  bool remove_cwd;
  bool needs_non_root;  // permissions do not hold for root: run as nobody then
  const char* message;  // a whole console line
  bool names_folder;    // the line after it names the folder that cannot be made
};

const FolderCase kFolders[] = {
    {"#output is a regular file",
     [](const TempDir& d) {
       write_file(d / "KOVA.INP", "C1 TITLE\n");
       write_file(d / "#output", "not a folder\n");
     },
     false, false,
     "CANNOT CREATE THE OUTPUT FOLDER #output: A FILE OF THAT NAME IS IN THE WAY, NOT A FOLDER",
     false},
    {"read-only project folder",
     [](const TempDir& d) {
       write_file(d / "KOVA.INP", "C1 TITLE\n");
       ::chmod(d.path().c_str(), 0555);
     },
     false, true, " CANNOT CREATE THE FOLDER: PERMISSION DENIED!", true},
    {"deleted working folder", [](const TempDir&) {}, true, false, "INPUT FILE NOT FOUND: KOVA.INP",
     false},
    {"read-only output folder",
     [](const TempDir& d) {
       write_file(d / "KOVA.INP", "C1 TITLE\n");
       fs::create_directory(d / "#output");
       ::chmod((d / "#output").c_str(), 0555);
       ::chmod(d.path().c_str(), 0755);
     },
     false, true, nullptr, false},
};

// Whether the unprivileged user can start the program at all: a build under a private home
// folder is out of its reach, and a case run as that user would then test nothing.
bool unprivileged_user_can_start() {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP"};
  o.cwd = dir.path();
  o.uid = 65534;
  const RunResult r = testing::run_program(o);
  return !r.timed_out && r.exited && r.code != 126 && r.code != 127;
}

TEST(KovaStart, OutputFolderTable) {
  const bool as_root = ::geteuid() == 0;
  const bool can_drop = !as_root || unprivileged_user_can_start();
  std::string skipped;
  for (const FolderCase& c : kFolders) {
    SCOPED_TRACE(c.what);
    if (c.needs_non_root && !can_drop) {
      skipped += std::string(skipped.empty() ? "" : ", ") + c.what;
      continue;
    }
    TempDir dir;
    c.prepare(dir);
    const std::set<std::string> before = tree(dir.path());
    RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP"};
    o.cwd = dir.path();
    o.remove_cwd = c.remove_cwd;
    if (c.needs_non_root && as_root) o.uid = 65534;
    const RunResult r = testing::run_program(o);
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited);
    ASSERT_NE(r.code, 126) << "the test could not start the run";
    EXPECT_NE(r.code, 0);
    if (c.message != nullptr) {
      EXPECT_EQ(count_of(r.out, std::string("\n") + c.message + "\n"), 1) << r.out;
      if (c.names_folder) {
        EXPECT_EQ(count_of(r.out, std::string(c.message) + "\n FOLDER: " +
                                      fs::canonical(dir.path()).string() + "/#output\n"),
                  1)
            << r.out;
      }
    } else {
      EXPECT_NE(r.out.find("CANNOT CREATE THE RUN LOG: #output/KOVA.OUT"), std::string::npos)
          << r.out;
    }
    if (!c.remove_cwd) {
      ::chmod(dir.path().c_str(), 0755);
      EXPECT_EQ(tree(dir.path()), before) << "nothing is created";
    }
  }
  if (!skipped.empty())
    GTEST_SKIP() << "not run (" << skipped << "): the user nobody cannot start " << KOVA_EXE
                 << ", whose folder it cannot reach; permissions do not hold for root";
}

// A read-only file system mounted on the project folder, in a mount namespace of the
// child's own (needs the rights to make one; the test is skipped without them).
bool read_only_mount(const char* dir, bool with_output_folder) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount("tmpfs", dir, "tmpfs", 0, "size=1m") != 0) return false;
  if (::chdir(dir) != 0) return false;
  // A control file, so that the run goes on to make its output folder.
  const int fd = ::open("KOVA.INP", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, "C1 TITLE\n", 9) != 9 || ::close(fd) != 0) return false;
  if (with_output_folder && ::mkdir("#output", 0777) != 0) return false;
  return ::mount(nullptr, dir, nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

TEST(KovaStart, ReadOnlyFileSystemStops) {
  struct Case {
    const char* what;
    bool (*in_child)(const char*);
    const char* message;
  };
  const Case cases[] = {
      {"no output folder yet", [](const char* d) { return read_only_mount(d, false); },
       "CANNOT CREATE THE OUTPUT FOLDER #output: Read-only file system"},
      {"output folder there", [](const char* d) { return read_only_mount(d, true); },
       "CANNOT CREATE THE RUN LOG: #output/KOVA.OUT (Read-only file system)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP"};
    o.cwd = dir.path();
    o.in_child = c.in_child;
    const RunResult r = testing::run_program(o);
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited);
    if (r.code == 125) GTEST_SKIP() << "no rights to mount a read-only file system";
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(count_of(r.out, std::string("\n") + c.message + "\n"), 1) << r.out;
  }
}

bool key_mode_on(int fd) {
  termios t{};
  return ::tcgetattr(fd, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
}

// The pause key struck twice ends a run: the console and the run log say at which step and
// time, the exit status is its own (2), and the files are those of that step: TIME.LOG ends
// with it, the surface series of the seiche (a record every step of 10 s) ends with it, the
// run marker is gone.
TEST(KovaRun, EndedFromTheKeyboardSaysSoAndExitsWithItsOwnStatus) {
  TempDir dir;
  testing::copy_example(dir, "seiche");
  // A thousand reference periods: far longer than the test waits.
  testing::replace_once(dir / "KOVA.INP", "      1   1200      0", "   1000   1200      0");
  RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP"};
  o.cwd = dir.path();
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
  o.pty = true;
  o.timeout = 120.0;
  testing::Child run;
  ASSERT_TRUE(run.start(o));
  // The time loop has looked for a key once its terminal is in key mode.
  ASSERT_TRUE(run.wait_for([&] { return key_mode_on(run.slave()); }, 60.0)) << run.out();
  ASSERT_EQ(::write(run.master(), "qq", 2), 2);
  const RunResult r = run.finish();
  ASSERT_FALSE(r.timed_out) << r.out;
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_EQ(count_of(r.out, "PROGRAM PAUSED BY USER\n"), 1) << r.out;
  const std::size_t at = r.out.find(" RUN ENDED FROM THE KEYBOARD AT STEP");
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
  int step = -1, total = -1;
  double days = -1.0;
  ASSERT_EQ(
      std::sscanf(line.c_str(), " RUN ENDED FROM THE KEYBOARD AT STEP %d OF %d, TIME %lf DAYS",
                  &step, &total, &days),
      3)
      << line;
  EXPECT_GE(step, 1);
  EXPECT_LT(step, total);
  EXPECT_EQ(total, 1000 * 1200);
  EXPECT_NEAR(days, step * 10.0 / 86400.0, 1e-5);
  EXPECT_EQ(count_of(read_file(dir / "#output/KOVALOG.OUT"), line + "\n"), 1);
  EXPECT_EQ(count_of(r.out, "***TIMING (HOURS)"), 1);
  // TIME.LOG: step 0, then the step reached, before the timing table.
  const std::string timelog = read_file(dir / "#output/TIME.LOG");
  char last[32];
  std::snprintf(last, sizeof last, " N =%10d", step);
  EXPECT_EQ(count_of(timelog, last), 1) << timelog;
  EXPECT_LT(timelog.find(last), timelog.find("***TIMING"));
  // The last record of the surface series is that of the step reached: its time is 10 s a step.
  const std::vector<std::string> series = split_lines(read_file(dir / "#output/SELTS01.OUT"));
  ASSERT_GT(series.size(), 4u);
  EXPECT_NEAR(std::stod(series.back()), step * 10.0, 1e-4 * step * 10.0) << series.back();
  EXPECT_FALSE(fs::exists(dir / "0run"));
}

}  // namespace
}  // namespace kova
