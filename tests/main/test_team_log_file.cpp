// The team's record file of KOVA_TEAM_LOG: the kova program run on two threads with the variable
// naming a new file, the control file, a link to a file and a link to nothing, and files the run
// writes itself, by other paths, links and letter cases. Only a new file that is none of the
// run's is written; what stands under the name already is left as it was, and that is said once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/team_size.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

RunResult run_with_team_log(const TempDir& dir, const std::string& name) {
  RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP", "-NT2"};
  o.cwd = dir.path();
  // Two cores given, so that the run holds a team of two on a machine of any size.
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"},
           {"OMP_NUM_THREADS", "2"},
           {kGivenCores, "2"},
           {"KOVA_TEAM_LOG", name}};
  o.timeout = 60.0;
  return testing::run_program(o);
}

// The files below the folder that hold a line of the team's record.
std::vector<std::string> with_team_lines(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file() &&
        read_file(e.path().string()).find("team of 2 threads") != std::string::npos)
      names.push_back(fs::relative(e.path(), dir.path()).string());
  return names;
}

TEST(TeamLogFile, IsWrittenOnlyWhenTheRunMakesItAndDoesNotWriteItself) {
  const char* kStands =
      "STANDS THERE ALREADY: THE TEAM WRITES ITS RECORD ONLY INTO A FILE IT MAKES AND LEAVES "
      "THIS ONE AS IT IS";
  const char* kLink =
      "IS A SYMBOLIC LINK: THE TEAM WRITES ITS RECORD ONLY INTO A FILE IT MAKES AND LEAVES THIS "
      "ONE AS IT IS";
  const char* kOutput = "IS IN THE OUTPUT FOLDER #output, WHOSE FILES THE RUN WRITES";
  const char* kProject = "IS ONE THE RUN WRITES IN THE PROJECT FOLDER";
  struct Case {
    const char* what;
    const char* name;  // KOVA_TEAM_LOG, below the project folder
    bool whole_path;   // given as a whole path
    void (*make)(const TempDir& dir);
    const char* refusal;  // what the line says of the file; none: it is written
  };
  const auto output_folder = [](const TempDir& d) { fs::create_directory(d / "#output"); };
  const Case cases[] = {
      {"a new file", "team.log", false, [](const TempDir&) {}, nullptr},
      {"a new file by a whole path", "team.log", true, [](const TempDir&) {}, nullptr},
      {"the control file", "KOVA.INP", false, [](const TempDir&) {}, kStands},
      {"a link to a file", "team.log", false,
       [](const TempDir& d) {
         write_file(d / "notes.txt", "keep\n");
         fs::create_symlink("notes.txt", d / "team.log");
       },
       kLink},
      {"a link to nothing", "team.log", false,
       [](const TempDir& d) { fs::create_symlink("made.log", d / "team.log"); }, kLink},
      // Files the run makes itself after the team has started.
      {"the run log", "#output/KOVALOG.OUT", false, output_folder, kOutput},
      {"the time log by a whole path", "#output/./TIME.LOG", true, output_folder, kOutput},
      {"a file of the output folder through a link to it", "out/KOVA.OUT", false,
       [](const TempDir& d) {
         fs::create_directory(d / "#output");
         fs::create_directory_symlink("#output", d / "out");
       },
       kOutput},
      {"the run marker in upper case", "0RUN", false, [](const TempDir&) {}, kProject},
      {"a three-dimensional file", "sal3d01.asc", false, [](const TempDir&) {}, kProject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::copy_example(dir, "closed-basin");
    c.make(dir);
    const std::string name = c.whole_path ? dir / c.name : std::string(c.name);
    const std::string control = read_file(dir / "KOVA.INP");
    const RunResult r = run_with_team_log(dir, name);
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Run used:   2 thread(s)"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir / "KOVA.INP"), control);
    const std::string log = read_file(dir / "#output/KOVALOG.OUT");
    EXPECT_EQ(count_of(log, "***TIMING (HOURS)"), 1) << log;  // the run's own log, whole
    if (c.refusal == nullptr) {
      EXPECT_EQ(with_team_lines(dir), std::vector<std::string>{c.name});
      EXPECT_EQ(count_of(r.out, "KOVA_TEAM_LOG"), 0) << r.out;
      EXPECT_EQ(count_of(log, "KOVA_TEAM_LOG"), 0) << log;
      continue;
    }
    EXPECT_EQ(with_team_lines(dir), std::vector<std::string>{});
    const std::string line = " KOVA_TEAM_LOG=" + name + ": THE FILE " + c.refusal +
                             "; NO RECORD OF THE TEAM IS WRITTEN\n";
    EXPECT_EQ(count_of(r.out, line), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "KOVA_TEAM_LOG"), 1) << r.out;
    EXPECT_EQ(count_of(log, line), 1) << log;
    EXPECT_EQ(count_of(log, "KOVA_TEAM_LOG"), 1) << log;
    if (fs::exists(dir / "notes.txt")) {
      EXPECT_EQ(read_file(dir / "notes.txt"), "keep\n");
    }
    EXPECT_FALSE(fs::exists(dir / "made.log"));
    if (std::string(c.what).find("link to") != std::string::npos &&
        std::string(c.what).find("folder") == std::string::npos) {
      EXPECT_TRUE(fs::is_symlink(dir / "team.log"));
    }
  }
}

}  // namespace
}  // namespace kova
