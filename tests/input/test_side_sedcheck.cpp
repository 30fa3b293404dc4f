// The check file of the multi-class bed model and the EnSight files: made only with that
// model, in the output folder, empty; the switches of ENSIGHT.INP with comments, short
// lists and the transport groups that gate the variable files.
#include <filesystem>

#include "grid/grid_fixture.hpp"
#include "input/sidefile.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::literally;

// Checks which output files `open_sedcheck_and_ensight` makes and what they hold right after the
// call. `SetUp` turns the bed model on and clears the switch and transport arrays, so a test sets
// only what it needs, writes its ENSIGHT.INP and makes the call. `output_files` then gives the
// resulting names for comparison with a complete expected list, so an extra file fails a test just
// as a missing one does.
class SedcheckFiles : public testing::GridProject {
 protected:
  void SetUp() override {
    GridProject::SetUp();
    ENSIGHTSW.fill(0);
    ISTRAN.fill(0);
    ZLJMODE = 1;
  }
  static std::vector<std::string> output_files() {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator("#output"))
      if (e.path().filename().string().rfind("ensight", 0) == 0 ||
          e.path().filename() == "sedcheck.dat")
        v.push_back(e.path().filename().string());
    // Directory iteration has no fixed order. The byte-wise sort puts capitals first, so ensight.U
    // comes before ensight.case, and expected lists must be written in that order.
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(SedcheckFiles, CheckFileHoldsItsTwoHeadingLines) {
  // Old text is planted so that a call that appended to the file, or left it alone, would be
  // caught.
  write("#output/sedcheck.dat", "STALE CONTENT OF AN EARLIER RUN\n");
  quietly([] { open_sedcheck_and_ensight(); });
  const std::string s = testing::slurp("#output/sedcheck.dat");
  EXPECT_EQ(s.find("STALE"), std::string::npos);
  EXPECT_EQ(s.find("size class"), 1u);
  EXPECT_EQ(testing::count_in(s, "\n"), 2);
  EXPECT_NE(s.find("waterwieght1"), std::string::npos);
  EXPECT_NE(s.find("shear\n"), std::string::npos);
  EXPECT_EQ(output_files(), std::vector<std::string>{"sedcheck.dat"});  // no ENSIGHT.INP
}

TEST_F(SedcheckFiles, SwitchesSelectTheVariableFiles) {
  // `text` is the whole switch file, `transported` holds the `ISTRAN` indices set to 1, and
  // `files` is the full sorted list expected. In the short list "1 0 1" then "2,", switches 1, 3
  // and 4 are nonzero; the value 2 also selects a file, and the list runs on over the line end.
  struct Case {
    const char* what;
    std::string text;
    std::vector<int> transported;
    std::vector<std::string> files;
  };
  const std::string all31 = "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
  const Case cases[] = {
      {"all switches 0",
       "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
       {},
       {"ensight.case", "ensight.geo", "sedcheck.dat"}},
      {"comments first, no transport",
       "# comment\nC another\nc third\n" + all31,
       {},
       {"ensight.U", "ensight.V", "ensight.case", "ensight.geo", "sedcheck.dat"}},
      {"heat belongs to water quality, temperature to temperature",
       "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1\n",
       {2},
       {"ensight.TEMP", "ensight.case", "ensight.geo", "sedcheck.dat"}},
      {"fewer than 31 switches: the rest stay 0",
       "1 0 1\n2,",
       {6},
       {"ensight.D50", "ensight.TAU", "ensight.U", "ensight.case", "ensight.geo", "sedcheck.dat"}},
      {"the sediment group",
       "0 0 1 1 1 1 1\n",
       {6},
       {"ensight.CBL", "ensight.D50", "ensight.SED", "ensight.TAU", "ensight.case", "ensight.geo",
        "sedcheck.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files left by the previous case would show up in this case's listing, so the folder is made
    // anew before the two run files are created again.
    fs::remove_all("#output");
    fs::create_directory("#output");
    kova_out().create();
    kovalog().create();
    ENSIGHTSW.fill(0);
    ISTRAN.fill(0);
    for (int g : c.transported) ISTRAN(g) = 1;
    write("Ensight.Inp", c.text);
    const std::string before = folder_listing();
    quietly([] { open_sedcheck_and_ensight(); });
    EXPECT_EQ(output_files(), c.files);
    EXPECT_EQ(folder_listing(), before);
    for (const std::string& f : c.files)
      if (f != "sedcheck.dat") {
        // Only sedcheck.dat gets text at this stage; the EnSight files are created with no
        // content.
        EXPECT_EQ(fs::file_size("#output/" + f), 0u) << f;
      }
  }
}

// The switch file is present here, so only the mode can be what holds back both sedcheck.dat and
// the EnSight files.
TEST_F(SedcheckFiles, NothingWithoutTheMultiClassBedModel) {
  ZLJMODE = 0;
  write("ENSIGHT.INP", "1 1 1\n");
  quietly([] { open_sedcheck_and_ensight(); });
  EXPECT_TRUE(output_files().empty());
}

TEST_F(SedcheckFiles, MalformedSwitchStops) {
  write("ensight.inp", "1 X 1\n");
  EXPECT_EXIT(dying([] { open_sedcheck_and_ensight(); }), ::testing::ExitedWithCode(1),
              literally("  READ ERROR FOR FILE ENSIGHT.INP \n LINE 1 OF ENSIGHT.INP: 1 X 1"));
}

}  // namespace
}  // namespace kova
