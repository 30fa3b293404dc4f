// The shipped sediment channel (one cohesive and one sand class, three bed layers of the card
// masses at porosity 0.4, debug on): the program builds its bed at start-up and writes the
// eleven diagnostic files of the initial bed, which match the reference files line by line;
// the layers obey the bed relations (thickness from the solids, bulk density 1990 kg/m3).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hydro/example_run.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(SedimentChannelExample, BuildsTheBedAndWritesTheDiagnosticFiles) {
  testing::ExampleProject p("sediment-channel");
  testing::RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP"};
  o.cwd = p.dir().path();
  o.timeout = 300.0;
  const testing::RunResult r = testing::run_program(o);
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.code, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  EXPECT_EQ(r.out.find("BEDINIT IS NOT BUILT"), std::string::npos);
  const fs::path out = fs::path(p.dir().path()) / "#output";
  const fs::path golden = fs::path(KOVA_SOURCE_DIR) / "tests/fixtures/sediment/sediment-channel";
  for (const char* name :
       {"BEDINIT.SED", "BEDINIT.SND", "BEDINIT.VDR", "BEDINIT.POR", "BEDINIT.ZHB", "BEDINIT.BDN",
        "BEDINIT.ELV", "BEDINIT.TOX", "BEDINIT.VRS", "BEDINITC.VVF", "BEDINITF.VVF"}) {
    ASSERT_TRUE(fs::exists(out / name)) << name;
    EXPECT_EQ(slurp(out / name), slurp(golden / name)) << name;
  }
  // Each layer: 26,500 g/m2 of cohesive and 53,000 g/m2 of sand at SG 2.65 make 0.03 m of
  // solids, 0.05 m of bed at void ratio 2/3 and a bulk density of 400 + 0.6 x 2650.
  const std::string zhb = slurp(out / "BEDINIT.ZHB");
  EXPECT_NE(
      zhb.find("    2    2     -5.15000      0.15000      0.05000      0.05000      0.05000\n"),
      std::string::npos)
      << zhb;
  EXPECT_NE(slurp(out / "BEDINIT.BDN").find("   1990.00000   1990.00000   1990.00000\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kova
