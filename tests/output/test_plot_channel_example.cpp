// The shipped example examples/plot-channel run by the program: every plot, profile, dump and
// three-dimensional file it asks for exists with the header and first records of the golden
// files, the schedules fall on their steps, and one and four threads give the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

testing::RunResult run(const testing::ExampleProject& p, const char* threads) {
  testing::RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP", threads};
  o.cwd = p.dir().path();
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
  o.timeout = 300.0;
  return testing::run_program(o);
}

// The files of the run: name and whether it lies in the output folder.
const std::vector<std::pair<std::string, bool>> kFiles = {
    {"VSFP1.OUT", true},    {"VSFP2.OUT", true},   {"VELCNV1.OUT", true}, {"VELVCV1.OUT", true},
    {"SALCNV1.OUT", true},  {"SALCONH.OUT", true}, {"TOXCONH.OUT", true}, {"TXPCONH.OUT", true},
    {"SEDCONH.OUT", true},  {"BEDSUM.OUT", true},  {"BEDSED.OUT", true},  {"BEDSND.OUT", true},
    {"BEDVDR.OUT", true},   {"BEDPOR.OUT", true},  {"BEDLAY.OUT", true},  {"BEDBDN.OUT", true},
    {"BEDARD.OUT", true},   {"OUT3D.DIA", true},   {"SALDMPF.BIN", true}, {"CMP3D01.ASC", false},
    {"SAL3D01.ASC", false},
};

std::string path_of(const testing::ExampleProject& p, const std::pair<std::string, bool>& f) {
  return (fs::path(p.dir().path()) / (f.second ? "#output/" + f.first : f.first)).string();
}

TEST(PlotChannelExample, FilesBeginWithTheGoldenHeadersAndFirstRecords) {
  testing::ExampleProject p("plot-channel");
  const testing::RunResult r = run(p, "-NT1");
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.code, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  const fs::path golden = fs::path(KOVA_SOURCE_DIR) / "tests/fixtures/output/plot-channel";
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.first);
    const std::string got = testing::read_file(path_of(p, f));
    const std::string want = testing::read_file((golden / f.first).string());
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got.substr(0, want.size()), want);
  }
  // Four calls of the three-dimensional output in the period, the rasters in the project
  // folder; four bed blocks, at steps 720 .. 2880; four dumps of 548 bytes.
  for (int n = 1; n <= 4; ++n)
    for (const char* stem : {"SAL3D0", "CMP3D0"})
      EXPECT_TRUE(fs::exists(fs::path(p.dir().path()) / (stem + std::to_string(n) + ".ASC")));
  const std::string bed = testing::read_file(path_of(p, {"BEDSUM.OUT", true}));
  for (const char* t : {" 0.25000E+00", " 0.50000E+00", " 0.75000E+00", " 0.10000E+01"})
    EXPECT_NE(bed.find(std::string(t) + "  TIME OF OUTPUT"), std::string::npos) << t;
  EXPECT_EQ(fs::file_size(path_of(p, {"SALDMPF.BIN", true})), 4u * 548);
  // The salinity rasters: five levels of four rows of 18 values.
  EXPECT_EQ(testing::split_lines(testing::read_file(path_of(p, {"SAL3D04.ASC", false}))).size(),
            5u * 4);
}

TEST(PlotChannelExample, OneAndFourThreadsGiveTheSameFiles) {
  testing::ExampleProject one("plot-channel"), four("plot-channel");
  ASSERT_EQ(run(one, "-NT1").code, 0);
  ASSERT_EQ(run(four, "-NT4").code, 0);
  for (const auto& f : kFiles)
    EXPECT_EQ(testing::read_file(path_of(one, f)), testing::read_file(path_of(four, f))) << f.first;
  for (const char* name : {"SAL3D04.ASC", "CMP3D04.ASC"})
    EXPECT_EQ(testing::read_file(path_of(one, {name, false})),
              testing::read_file(path_of(four, {name, false})))
        << name;
}

}  // namespace
}  // namespace kova
