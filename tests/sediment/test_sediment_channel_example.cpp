// The shipped sediment channel (one cohesive and one sand class, three bed layers of the card
// masses at porosity 0.4, debug on): the program builds its bed at start-up and writes the
// eleven diagnostic files of the initial bed, which match the reference files line by line;
// the layers obey the bed relations (thickness from the solids, bulk density 1990 kg/m3). Its
// sediment step (erosion, bed load out through the open end, a bank pair, morphology) runs
// the whole day with either bed-load face scheme and gives the same bed on 1 and 4 threads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "hydro/example_run.hpp"
#include "main/child_process.hpp"
#include "state/state.hpp"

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

// The final state of a run with the sediment step: the step was timed, and every concentration,
// bed mass and layer thickness is finite and not negative.
std::string sediment_state_faults() {
  std::string out;
  if (!(TSSEDTOX > 0.0)) out += "TSSEDTOX IS NOT POSITIVE\n";
  auto check = [&](const char* name, const auto& a) {
    for (const f32 v : a)
      if (!std::isfinite(v) || v < 0.0f) {
        out += std::string(name) + " HOLDS " + std::to_string(v) + "\n";
        return;
      }
  };
  check("SED", SED);
  check("SND", SND);
  check("SEDB", SEDB);
  check("SNDB", SNDB);
  check("HBED", HBED);
  return out;
}
const testing::ExampleCheckName kSedimentState("sediment_state", sediment_state_faults);

TEST(SedimentChannelExample, SedimentStepRunsTheDayWithEitherBedLoadScheme) {
  for (const bool centred_upwind : {false, true}) {
    testing::ExampleProject p("sediment-channel");
    if (centred_upwind)
      ASSERT_TRUE(p.change("       1     1.5   0.0   1.0   1.0   0.0   0.0    0.0       0 ",
                           "       1     1.5   0.0   1.0   1.0   0.0   0.0    0.0       1 "));
    const testing::ExampleRun r = p.run(2, {}, {{"KOVA_EXAMPLE_CHECK", "sediment_state"}});
    SCOPED_TRACE(centred_upwind ? "BEDLOADOPT 1" : "BEDLOADOPT 0");
    testing::expect_ran(r);
    EXPECT_GE(r.steps.back().n, 2880);
    EXPECT_EQ(r.run.err.find("SSEDTOX IS NOT BUILT"), std::string::npos);
    EXPECT_EQ(r.faults, "");
  }
}

TEST(SedimentChannelExample, OneAndFourThreadsGiveTheSameBedAndWater) {
  auto project = [] {
    auto p = std::make_unique<testing::ExampleProject>("sediment-channel");
    // 200 steps of the same 30 s: the reference period shrinks with the step count.
    EXPECT_TRUE(p->change("      1   2880      0", "      1    200      0"));
    EXPECT_TRUE(p->change("   86400.   0.  86400. 0.", "   86400.   0.  6000.  0."));
    EXPECT_TRUE(p->change("   32    0    2    16", "   32    0    4     8"));
    return p;
  };
  const testing::ExampleRun one = project()->run(1);
  const testing::ExampleRun four = project()->run(4);
  testing::expect_ran(one);
  testing::expect_ran(four);
  EXPECT_GE(one.steps.back().n, 200);
  for (const char* name : {"SED", "SND", "SEDB", "SNDB", "HBED", "BELV", "HP"})
    EXPECT_EQ(one.hashes.count(name), 1u) << name;
  testing::expect_same_fields(one, four);
}

}  // namespace
}  // namespace kova
