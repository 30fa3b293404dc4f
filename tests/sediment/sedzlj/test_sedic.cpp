// The start-up reader of the multi-class bed model on small projects: the class and bed
// values it derives, the default bed that mirrors the cores, the core map (also wider than a
// line), diameters one per line, the summary, and a table of bad inputs that each stop the
// run naming the file and the value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sediment/sedzlj/zlj_fixture.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::make_zlj;
using testing::ZljSetup;

// A regular expression that matches the text as it stands.
std::string literal(const std::string& text) {
  std::string r;
  for (char ch : text) {
    if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) r += '\\';
    r += ch;
  }
  return r;
}

void write(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

struct Project {
  std::string card1 = "0 1 0 3 1 0 0 1.0";
  std::string diam = "10.0 200.0";
  std::string thick = "0.0 0.0 10.0";
  std::string wet = "1.8 1.8 1.8";
  std::string pct = "50 50\n50 50\n50 50";
  std::string dens = "1000.0 2650.0";
  std::string sizes = "10.0 500.0";
  std::string levels[2] = {"1.0", "10.0"};
  std::string size_rates = "1e-5 1e-4\n1e-6 1e-5";
  int cores = 1;
  std::string map;

  std::string bed() const {
    return "C BED\n" + card1 + "\nC\n2 2\nC\n0.0 0.0 0\nC DIAM\n" + diam +
           "\nC TCRE\n1.0 1.0\nC TCRSUS\n1.0 1.0\nC SIZES\n" + sizes +
           "\nC TCRE OF SIZES\n0.5 1.0\nC RATES\n" + size_rates + "\n";
  }
  std::string core() const {
    std::string s = "C TCRIT\n1.0 2.0 3.0\nC WET\n" + wet + "\nC DENS\n" + dens + "\nC PCT\n" +
                    pct + "\nC RATES\n";
    for (const std::string& lv : levels) s += lv + "\n1e-4 1e-4 1e-4\n";
    return s;
  }
  std::string erate() const {
    std::string s = "C THICK\n" + thick + "\nC TACTM\n2.0\n";
    for (int n = 0; n < cores; ++n) s += core();
    return s;
  }
  void put() const {
    write("bed.sdf", bed());
    write("erate.sdf", erate());
    if (!map.empty()) write("core_field.sdf", map);
  }
};

class Sedic : public testing::SedStepTest {
 protected:
  void SetUp() override {
    SedStepTest::SetUp();
    ZljSetup z;
    z.ni = 3;
    z.nj = 1;
    z.kb = 3;
    z.diam = {10.0, 200.0};
    make_zlj(z);
    for (i32 ns = 1; ns <= NSEDDIM; ++ns) SEDCLASSP1(ns) = 2.65f;
  }
};

TEST_F(Sedic, ClassValuesAndTheMirroredDefaultBed) {
  Project p;
  p.put();
  const std::string before = testing::HydroTest::read("bed.sdf");
  ::testing::internal::CaptureStdout();
  SEDIC();
  const std::string out = ::testing::internal::GetCapturedStdout();
  // To the digits of the figures: 0.252874, 0.00671402, 5.05747 and 1.93249.
  EXPECT_NEAR(DISTAR(1), 0.2529, 0.5e-4);
  EXPECT_NEAR(ZLJWSET(1), 0.006714, 0.5e-6);
  EXPECT_NEAR(DISTAR(2), 5.057, 0.5e-3);
  EXPECT_NEAR(ZLJWSET(2), 1.932, 0.5e-3);
  const i32 l = 3, top = KB;  // host layer 1 mirrors SEDZLJ layer 3
  EXPECT_NEAR(ZLJBEDDEN(3, l), 1.28485, 1e-4 * 1.28485);
  EXPECT_NEAR(BEDINITB(l, 1), 1284.85f, 0.13f);
  EXPECT_NEAR(BEDINITC(l, 1), 1800.0f, 0.18f);
  EXPECT_NEAR(PORBED(l, 1), 0.5152f, 1e-4f);
  EXPECT_NEAR(SEDB(l, 1, 1) + SEDB(l, 1, 2), 128485.0f, 13.0f);
  EXPECT_EQ(HBED(l, top), 0.0f);
  EXPECT_NEAR(HBED(l, 1), 0.1f, 1e-7f);
  EXPECT_FLOAT_EQ(VRDBED(l, 1), PORBED(l, 1) / (1.0f - PORBED(l, 1)));
  EXPECT_EQ(BDENBED(l, 1), BEDINITC(l, 1));
  EXPECT_EQ(HBED1(l, 1), HBED(l, 1));
  EXPECT_NEAR(ZLJBEDA(3, l), 12.8485, 1e-3);
  EXPECT_EQ(ZLJBEDB(1, l), 0);
  EXPECT_FLOAT_EQ(ZBEDB(l), BELV(l) - 0.1f);
  EXPECT_EQ(ZLJGRID(2, 1), 1);
  // The eight headings, each between star lines.
  const std::string stars = "**************************************\n";
  for (const char* h : {"Input Sizes (micron)", "Input Critical Shear Ero dynes/cm^2",
                        "Sediment Sizes (micron)", "DISTAR for each size class",
                        "Critical Shear Sus dynes/cm^2 ", "Critical Shear Ero dynes/cm^2 ",
                        "Settling Speeds in cm/s", " Surface Sediment Density  (g/cm^3) "})
    EXPECT_EQ(testing::occurrences(out, stars + h + "\n"), 1) << h;
  EXPECT_EQ(testing::occurrences(out, stars), 9);
  EXPECT_EQ(testing::HydroTest::read("bed.sdf"), before);
  EXPECT_FALSE(fs::exists("core_field.sdf"));  // the single-core layout never makes it
}

TEST_F(Sedic, TheSecondVariantClearsTheToxicsAlsoInARestart) {
  Project p;
  p.put();
  RESTARTINMODE = 1;
  ZLJMODE = 2;
  // Variant 2 has three more groups after the classes: two class records and one per layer.
  std::string bed = p.bed();
  bed.insert(bed.find("C SIZES"), "C X\n1 1\nC Y\n1 1\nC Z\n1 1\n1 1\n1 1\n");
  write("bed.sdf", bed);
  for (i32 l = 2; l <= LA; ++l) TOX(l, 1, 1) = TOX1(l, 1, 1) = 3.0f;
  ::testing::internal::CaptureStdout();
  SEDIC();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(TOX(2, 1, 1), 0.0f);
  EXPECT_EQ(TOX1(4, 1, 1), 0.0f);
  EXPECT_NEAR(ZLJINSIZE(2), 500.0, 0.0);
}

// The bed in the restart: the bed a run left, written to SEDZLJRST.OUT, is the bed a restarted
// run has after its start-up read sedzljrst.inp, in place of the one SEDIC built from the cores;
// without the file the cores' bed stays and the run says so; the file of a grid of other sizes
// stops the run.
TEST_F(Sedic, ARestartReadsTheBedTheRunLeftInPlaceOfTheCores) {
  Project p;
  p.put();
  ::testing::internal::CaptureStdout();
  SEDIC();
  // What steps would have made of the bed: a layer eroded, fractions and stresses moved.
  for (i32 l = 2; l <= LA; ++l) {
    ZLJBEDA(3, l) = 0.1 * l + 1.0 / 3.0;
    ZLJFRAC(1, 3, l) = 0.3;
    ZLJFRAC(2, 3, l) = 0.7;
    ZLJTAUCRL(2, l) = 0.25 * l;
    ZLJBEDB(1, l) = 1;
    ZLJTOPL(l) = 3;
    ZLJMASSADJ(l) = 1e-9 * l;
  }
  ZLJWELAPSED = 12.5;
  sedzlj_restart();
  const std::vector<f64> bed(ZLJBEDA.begin(), ZLJBEDA.end()), frac(ZLJFRAC.begin(), ZLJFRAC.end());
  const std::vector<f64> tau(ZLJTAUCRL.begin(), ZLJTAUCRL.end());
  fs::copy_file("#output/SEDZLJRST.OUT", "sedzljrst.inp", fs::copy_options::overwrite_existing);

  SEDIC();  // the restarted run builds the cores' bed again
  ASSERT_NE(ZLJBEDA(3, 2), 0.2 + 1.0 / 3.0);
  RESTARTINMODE = 1;
  sedzlj_start_up(StepCall{});
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("READING RESTART FILE: SEDZLJRST.INP"),
            std::string::npos);
  EXPECT_EQ(std::vector<f64>(ZLJBEDA.begin(), ZLJBEDA.end()), bed);
  EXPECT_EQ(std::vector<f64>(ZLJFRAC.begin(), ZLJFRAC.end()), frac);
  EXPECT_EQ(std::vector<f64>(ZLJTAUCRL.begin(), ZLJTAUCRL.end()), tau);
  EXPECT_EQ(ZLJTOPL(2), 3);
  EXPECT_EQ(ZLJBEDB(1, 4), 1);
  EXPECT_EQ(ZLJMASSADJ(3), 1e-9 * 3);
  EXPECT_EQ(ZLJWELAPSED, 12.5);

  fs::remove("sedzljrst.inp");
  ::testing::internal::CaptureStdout();
  sedzlj_start_up(StepCall{});
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string note =
      "SEDZLJ: NO SEDZLJRST.INP: THE BED IS REBUILT FROM THE CORES, NOT RESTARTED";
  EXPECT_NE(out.find(note), std::string::npos) << out;
  EXPECT_NE(log_text().find(note), std::string::npos);

  // A bed of four layers in place of three.
  std::string other = testing::HydroTest::read("#output/SEDZLJRST.OUT");
  const std::size_t at = other.find("ZLJBEDA R8 ");
  other.replace(at, other.find('\n', at) - at, "ZLJBEDA R8 16");
  write("sedzljrst.inp", other);
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(sedzlj_start_up(StepCall{})), ::testing::ExitedWithCode(1),
              literal("SEDZLJRST.INP: EXPECTED THE FIELD \"ZLJBEDA R8 "));
  RESTARTINMODE = 0;
}

TEST_F(Sedic, TwoLayersLeaveTheHostBedEmpty) {
  ZljSetup z;
  z.ni = 3;
  z.nj = 1;
  z.kb = 2;
  z.diam = {10.0, 200.0};
  make_zlj(z);
  Project p;
  p.card1 = "0 1 0 2 1 0 0 1.0";
  p.thick = "0.0 5.0";
  p.wet = "1.8 1.8";
  p.pct = "50 50\n50 50";
  p.put();
  // Each level's rates hold KB = 2 values: the last rate of the three-layer core is left over
  // on its line, which a list-directed read drops.
  ::testing::internal::CaptureStdout();
  SEDIC();
  ::testing::internal::GetCapturedStdout();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(HBED(l, 1), 0.0f);
    EXPECT_EQ(HBED(l, 2), 0.0f);
    EXPECT_EQ(HBEDT(l), 0.0f);
    EXPECT_EQ(ZBEDB(l), BELV(l));
  }
}

TEST_F(Sedic, CoreMapOfAWideGridAndDiametersOnePerLine) {
  ZljSetup z;
  z.ni = 121;
  z.nj = 1;
  z.kb = 3;
  z.diam = {10.0, 200.0};
  make_zlj(z);
  Project p;
  p.card1 = "1 1 0 3 1 0 0 1.0";
  p.diam = "10.0\n200.0";
  p.cores = 2;
  std::string row;
  for (int i = 1; i <= 121; ++i) {
    row += (i == 121 ? "2" : "1");
    row += (i % 120 == 0 || i == 121) ? "\n" : " ";
  }
  p.map = "2\n" + row;
  p.put();
  ::testing::internal::CaptureStdout();
  SEDIC();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(ZLJGRID(120, 1), 1);
  EXPECT_EQ(ZLJGRID(121, 1), 2);
  EXPECT_EQ(ZLJDIAM(2), 200.0);
}

TEST_F(Sedic, BadInputStopsNamingTheFileAndValue) {
  struct Case {
    const char* name;
    void (*edit)(Project&);
    const char* message;
  } cases[] = {
      {"a value that does not convert", [](Project& p) { p.diam = "10.0 abc"; },
       "READ ERROR IN SEDZLJ INPUT FILE"},
      {"an early end", [](Project& p) { p.size_rates = "1e-5 1e-4"; },
       "READ ERROR IN SEDZLJ INPUT FILE"},
      {"sizes not ascending", [](Project& p) { p.sizes = "500.0 10.0"; }, "NOT ASCENDING"},
      {"stresses not ascending", [](Project& p) { p.levels[1] = "0.5"; }, "NOT ASCENDING"},
      {"a rate of 0", [](Project& p) { p.size_rates = "1e-5 0.0\n1e-6 1e-5"; }, "MUST BE ABOVE 0"},
      {"a diameter of 0", [](Project& p) { p.diam = "0.0 200.0"; }, "MUST BE ABOVE 0"},
      {"a wet density of 1", [](Project& p) { p.wet = "1.8 1.0 1.8"; }, "MUST BE ABOVE 1"},
      {"particles lighter than water", [](Project& p) { p.dens = "1000.0 900.0"; },
       "MUST EXCEED THE WATER DENSITY"},
      {"percentages off 100", [](Project& p) { p.pct = "50 50\n50 48\n50 50"; }, "SUM TO 98"},
      {"more than 20 cores",
       [](Project& p) {
         p.card1 = "1 1 0 3 1 0 0 1.0";
         p.map = "21\n1 1 1\n";
       },
       "MUST LIE IN 1..20"},
      {"a map digit outside the cores",
       [](Project& p) {
         p.card1 = "1 1 0 3 1 0 0 1.0";
         p.map = "1\n1 2 1\n";
       },
       "IS NOT ONE OF THE 1 CORES"},
      {"cores of different levels",
       [](Project& p) {
         p.card1 = "1 1 0 3 1 0 0 1.0";
         p.map = "2\n1 2 1\n";
         p.cores = 2;
       },
       "HAS OTHER STRESS LEVELS"},
      {"a missing core map", [](Project& p) { p.card1 = "1 1 0 3 1 0 0 1.0"; },
       "INPUT FILE NOT FOUND: CORE_FIELD.SDF"},
      {"both morphologies", [](Project& p) { p.card1 = "0 1 0 3 1 1 0 1.0"; },
       "KOVA and SEDZLJ MORPHOLOGIES BOTH TURNED ON"},
      {"fetch waves without wind", [](Project& p) { p.card1 = "0 1 0 3 1 0 1 1.0"; },
       "NEEDS A WIND SERIES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    c.edit(p);
    fs::remove("core_field.sdf");
    p.put();
    if (std::string(c.name) == "cores of different levels") {
      // The second core block with other stress levels.
      std::string e = p.erate();
      e.replace(e.rfind("10.0\n1e-4"), 4, "20.0");
      write("erate.sdf", e);
    }
    if (std::string(c.name) == "both morphologies") IBEDMORPH = 1;
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(SEDIC()), ::testing::ExitedWithCode(1), literal(c.message));
    IBEDMORPH = 0;
    EXPECT_NE(log_text().find(c.message), std::string::npos) << log_text();
    kovalog().create();
  }
}

}  // namespace
}  // namespace kova
