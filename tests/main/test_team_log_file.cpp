// The team's record file of KOVA_TEAM_LOG: the kova program run on two threads with the variable
// naming a new file, the control file, a link to a file and a link to nothing. Only a new file
// is written; what stands under the name already is left as it was, and that is said once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

TEST(TeamLogFile, IsWrittenOnlyWhenTheRunMakesIt) {
  struct Case {
    const char* what;
    const char* name;  // KOVA_TEAM_LOG
    void (*make)(const TempDir& dir);
    const char* refusal;  // the end of the line that refuses the file; none: it is written
  };
  const Case cases[] = {
      {"a new file", "team.log", [](const TempDir&) {}, nullptr},
      {"the control file", "KOVA.INP", [](const TempDir&) {}, "THE FILE STANDS THERE ALREADY"},
      {"a link to a file", "team.log",
       [](const TempDir& d) {
         write_file(d / "notes.txt", "keep\n");
         fs::create_symlink("notes.txt", d / "team.log");
       },
       "THE FILE IS A SYMBOLIC LINK"},
      {"a link to nothing", "team.log",
       [](const TempDir& d) { fs::create_symlink("made.log", d / "team.log"); },
       "THE FILE IS A SYMBOLIC LINK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::copy_example(dir, "closed-basin");
    c.make(dir);
    const std::string control = read_file(dir / "KOVA.INP");
    const RunResult r = run_with_team_log(dir, c.name);
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Run used:   2 thread(s)"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir / "KOVA.INP"), control);
    const std::string log = read_file(dir / "#output/KOVALOG.OUT");
    if (c.refusal == nullptr) {
      EXPECT_NE(read_file(dir / c.name).find("team of 2 threads"), std::string::npos);
      EXPECT_EQ(count_of(r.out, "KOVA_TEAM_LOG"), 0) << r.out;
      EXPECT_EQ(count_of(log, "KOVA_TEAM_LOG"), 0) << log;
      continue;
    }
    const std::string line = std::string(" KOVA_TEAM_LOG=") + c.name + ": " + c.refusal +
                             ": THE TEAM WRITES ITS RECORD ONLY INTO A FILE IT MAKES AND LEAVES "
                             "THIS ONE AS IT IS; NO RECORD OF THE TEAM IS WRITTEN\n";
    EXPECT_EQ(count_of(r.out, line), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "KOVA_TEAM_LOG"), 1) << r.out;
    EXPECT_EQ(count_of(log, line), 1) << log;
    EXPECT_EQ(count_of(log, "KOVA_TEAM_LOG"), 1) << log;
    if (fs::exists(dir / "notes.txt")) {
      EXPECT_EQ(read_file(dir / "notes.txt"), "keep\n");
    }
    EXPECT_FALSE(fs::exists(dir / "made.log"));
    if (std::string(c.what).find("link") != std::string::npos) {
      EXPECT_TRUE(fs::is_symlink(dir / "team.log"));
    }
  }
}

}  // namespace
}  // namespace kova
