// The shipped channel over the multi-class bed: the program reads the cores at start-up,
// prints the summary of the bed model and runs its day to the end.
#include <gtest/gtest.h>

#include <string>

#include "hydro/example_run.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

int occurrences(const std::string& s, const std::string& text) {
  int n = 0;
  for (std::size_t p = s.find(text); p != std::string::npos; p = s.find(text, p + 1)) ++n;
  return n;
}

TEST(SedzljChannelExample, ReadsTheCoresPrintsTheSummaryAndRunsToItsEnd) {
  testing::ExampleProject p("sedzlj-channel");
  testing::RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP"};
  o.cwd = p.dir().path();
  o.timeout = 300.0;
  const testing::RunResult r = testing::run_program(o);
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.code, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  for (const char* name : {"BED.SDF", "ERATE.SDF", "CORE_FIELD.SDF"})
    EXPECT_EQ(occurrences(r.out, std::string("READING ") + name + "\n"), 1) << name;
  const std::string stars = "**************************************\n";
  for (const char* h : {"Input Sizes (micron)", "Input Critical Shear Ero dynes/cm^2",
                        "Sediment Sizes (micron)", "DISTAR for each size class",
                        "Critical Shear Sus dynes/cm^2 ", "Critical Shear Ero dynes/cm^2 ",
                        "Settling Speeds in cm/s", " Surface Sediment Density  (g/cm^3) "})
    EXPECT_EQ(occurrences(r.out, stars + h + "\n"), 1) << h;
  EXPECT_NE(r.out.find("  T SEDZLJ    ="), std::string::npos);
}

}  // namespace
}  // namespace kova
