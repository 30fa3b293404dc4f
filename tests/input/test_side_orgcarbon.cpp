// The organic-carbon files: which files the partition options ask for, water-column and
// bed blocks with their layer options, class blocks, the ppm fractions of FOCB.INP, and the
// stops naming each file on bad values, short files and layer counts beyond the bed.
#include "grid/grid_fixture.hpp"
#include "input/sidefile.hpp"

namespace kova {
namespace {

using testing::count_in;
using testing::literally;

// Three water cells, L = 2, 3, 4; two water layers, four bed layers.
const std::vector<std::string> kRow = {"99999", "91119", "99999"};
const std::string k8 = "1\n2\n3\n4\n5\n6\n7\n8\n";

// A block: 8 header lines, the header record, then one record per cell.
std::string block(const std::string& head, const std::string& c2, const std::string& c3,
                  const std::string& c4) {
  return k8 + head + "\n" + c2 + "\n" + c3 + "\n" + c4 + "\n";
}

class OrganicCarbon : public testing::GridProject {
 protected:
  void SetUp() override {
    GridProject::SetUp();
    reset(0);
  }
  // Brings the model back to a known state, also between the cases of one test. POCBOPT and the
  // class counts are set before map_grid builds the state, so tests of option 4 pass the 4 here
  // instead of setting it afterwards.
  static void reset(i32 pocbopt) {
    reset_switches();
    POCBOPT = pocbopt;
    NTOX = 1;
    NSED = 1;
    NSND = 1;
    testing::map_grid(kRow, 2, 0, 4);
  }
  static std::string run() {
    return quietly([] { read_organic_carbon(); });
  }
};

TEST_F(OrganicCarbon, PartitionOptionsChooseTheFiles) {
  struct Case {
    i32 toxopt, docw, pocw, docb, pocb;
    std::vector<std::string> files;
  };
  // TOXC44OPT selects the group: 3 asks for the particulate water file, 2 for the bed files, 1 for
  // both water and bed, 0 for none. An option left at 1 outside the group must be ignored, such as
  // DOCWOPT in the first case.
  const Case cases[] = {
      {3, 1, 3, 0, 0, {"FPOCW.INP"}},
      {2, 0, 0, 1, 3, {"DOCB.INP", "FPOCB.INP"}},
      {1, 1, 1, 1, 1, {"DOCW.INP", "POCW.INP", "DOCB.INP", "POCB.INP"}},
      {0, 1, 1, 1, 1, {}},
  };
  const std::string water = block("0", "1. 2.", "1. 2.", "1. 2.");
  const std::string bed = block("0 0 0", "1.", "1.", "1.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toxopt);
    reset(0);
    TOXC44OPT(1) = c.toxopt;
    DOCWOPT = c.docw;
    POCWOPT = c.pocw;
    DOCBOPT = c.docb;
    POCBOPT = c.pocb;
    // Every file exists in every case, so one that is read without being asked for shows up as a
    // surplus READING line.
    for (const char* f : {"DOCW.INP", "POCW.INP"}) write(f, water);
    // One block for each class: NSED and NSND are both 1, so the class files need two.
    write("FPOCW.INP", water + water);
    for (const char* f : {"DOCB.INP", "POCB.INP"}) write(f, bed);
    write("FPOCB.INP", bed + bed);
    std::string want;
    for (const std::string& f : c.files) want += "READING " + f + "\n";
    EXPECT_EQ(run(), want);
  }
  // Class files of a group without classes are neither named on the console nor opened.
  reset(0);
  NSED = NSND = 0;
  TOXC44OPT(1) = 3;
  POCWOPT = POCBOPT = 3;
  // The loop above left these files behind. With them gone, an attempt to open one would no longer
  // pass unnoticed.
  std::filesystem::remove("FPOCW.INP");
  std::filesystem::remove("FPOCB.INP");
  EXPECT_EQ(run(), "");
  // Without toxics only the two bed fractions of option 4 are read.
  reset(4);
  NTOX = 0;
  // Both options are on and their files still exist, yet neither may be read, because there are no
  // toxics.
  DOCWOPT = DOCBOPT = 1;
  write("FOCB.INP", block("0 0 1", "0 0 0 1.", "0 0 0 1.", "0 0 0 1."));
  write("PSEUDO_FOCB.INP", block("0 0 1", "0 0 0 1.", "0 0 0 1.", "0 0 0 1."));
  EXPECT_EQ(run(), "READING FOCB.INP\nREADING PSEUDO_FOCB.INP\n");
}

TEST_F(OrganicCarbon, BlocksFillCellsAndLayers) {
  TOXC44OPT(1) = 2;
  DOCWOPT = 1;
  POCWOPT = 3;
  DOCBOPT = 1;
  POCBOPT = 3;
  // Layout 1: three leading integers, which never name the cell.
  write("DOCW.INP", block("1", "9 9 9 1.5 2.5", "9 9 9\n 3.5 4.5", "9 9 9 5.5 6.5"));
  // The first block is class 1 and the second class 2, each with one value per water layer: .4 is
  // cell 3, layer 2, class 1, and 5 is cell 4, layer 1, class 2.
  write("FPOCW.INP", block("0", ".1 .2", ".3 .4", ".5 .6") + block("0", "1 2", "3 4", "5 6"));
  // Option 0 takes one value for all bed layers. The count of 9 is above KB = 4 but must not stop
  // the reader here.
  write("DOCB.INP", block("0 0 9", "2.5", "3.5", "4.5"));
  // Option 2 with count 2 reads two values and repeats the last one down to KB, giving 1, 3, 3, 3.
  // The second block has option 1, which reads KB values whatever the count, here 0, after three
  // leading integers.
  write("FPOCB.INP", block("0 2 2", "1.0 3.0", "1.0 3.0", "1.0 3.0") +
                         block("1 1 0", "0 0 0 1 2 3 4", "0 0 0 5 6 7 8", "0 0 0 1 1 1 1"));
  run();
  EXPECT_EQ(WCORGC2(2, 1), 1.5f);
  // The record for cell 3 runs over two lines, so reading must go on to the next line until all
  // its values are found.
  EXPECT_EQ(WCORGC2(3, 2), 4.5f);
  EXPECT_EQ(WCORGC2(4, 2), 6.5f);
  EXPECT_EQ(FPOCWCL(3, 2, 1), 0.4f);
  EXPECT_EQ(FPOCWCL(4, 1, 2), 5.0f);
  for (i32 k = 1; k <= KB; ++k) EXPECT_EQ(BEDORGC1(3, k), 3.5f) << k;  // option 0
  const f32 opt2[] = {1.0f, 3.0f, 3.0f, 3.0f};
  for (i32 k = 1; k <= KB; ++k) {
    EXPECT_EQ(FPOCBEDCL(2, k, 1), opt2[k - 1]) << k;              // option 2, count 2
    EXPECT_EQ(FPOCBEDCL(3, k, 2), static_cast<f32>(4 + k)) << k;  // option 1: KB values
  }
}

TEST_F(OrganicCarbon, BedLayerOptionsAndTheirZeroStart) {
  TOXC44OPT(1) = 1;
  POCBOPT = 1;
  // The 9 makes both effects visible: water cells that are cleared to 0, and dummy cells that are
  // left alone.
  BEDORGC2.fill(9.0f);
  write("POCB.INP", block("0 5 0", "1.", "1.", "1."));  // no cell record is read
  run();
  for (i32 l = 2; l <= 4; ++l)
    for (i32 k = 1; k <= KB; ++k) EXPECT_EQ(BEDORGC2(l, k), 0.0f);
  EXPECT_EQ(BEDORGC2(1, 1), 9.0f);  // the dummy cells are not cleared
}

TEST_F(OrganicCarbon, BedFractionsInPpmBecomeFractions) {
  reset(4);
  FPOCTAB.fill(7.0f);
  // Three leading integers stand before the values although the layout number is 0, unlike in the
  // other files. The count of 1 spreads one value over all layers: 20000 / 1000000 = 0.02.
  write("FOCB.INP", block("0 3 1", "1 1 1 20000", "2 2 2 40000", "3 3 3 0"));
  write("PSEUDO_FOCB.INP", block("1 0 2", "0 0 0 500000 1000000", "0 0 0 1 2", "0 0 0 3 4"));
  run();
  for (i32 k = 1; k <= KB; ++k) {
    EXPECT_EQ(FOODTAB(2, k), 0.02f) << k;
    EXPECT_EQ(FOODTAB(3, k), 0.04f) << k;
    EXPECT_EQ(FOODTAB(4, k), 0.0f) << k;
  }
  EXPECT_EQ(FPOCTAB(2, 1), 0.5f);
  EXPECT_EQ(FPOCTAB(2, 2), 1.0f);
  // The second file gives two values, so layers 3 and 4 repeat the second: 1000000 ppm, a fraction
  // of 1.
  EXPECT_EQ(FPOCTAB(2, 4), 1.0f);
  EXPECT_EQ(FPOCTAB(1, 1), 7.0f);
}

TEST_F(OrganicCarbon, BadInputStopsNamingTheFile) {
  struct Case {
    const char* what;
    i32 toxopt, docw, pocw, docb, pocb;
    const char* file;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"bad number", 1, 0, 1, 0, 0, "POCW.INP", block("0", "1. 2.", "1. X", "1. 2."),
       "  READ ERROR FOR FILE POCW.INP \n LINE 11 OF POCW.INP: 1. X\n EXPECTED: CELL RECORD 2 OF "
       "3 (L = 3): 2 VALUES (LAYERS 1 TO KC)"},
      {"cells ending early", 1, 1, 0, 0, 0, "DOCW.INP", k8 + "0\n1. 2.\n",
       "UNEXPECTED END OF INPUT FILE: DOCW.INP\n AFTER LINE 10: 1. 2.\n EXPECTED: CELL RECORD 2 "
       "OF 3"},
      {"fewer class blocks than classes", 3, 0, 3, 0, 0, "FPOCW.INP",
       block("0", "1 2", "1 2", "1 2"),
       "UNEXPECTED END OF INPUT FILE: FPOCW.INP\n AFTER LINE 12: 1 2\n EXPECTED: HEADER LINE 1 OF "
       "8"},
      {"layer count beyond KB", 2, 0, 0, 1, 0, "DOCB.INP", block("0 2 5", "1", "1", "1"),
       "DOCB.INP: LAYER COUNT = 5 EXCEEDS KB = 4"},
      {"layer count 0", 2, 0, 0, 0, 3, "FPOCB.INP", block("0 2 0", "1", "1", "1"),
       "FPOCB.INP: LAYER COUNT = 0 IS BELOW 1 (KB = 4)"},
      {"bed header malformed", 1, 0, 0, 0, 1, "POCB.INP", block("0 1.5 0", "1", "1", "1"),
       "  READ ERROR FOR FILE POCB.INP "},
      {"FOCB without its leading integers", 0, 0, 0, 0, 4, "FOCB.INP",
       block("0 0 1", "20000", "20000", "20000"), "UNEXPECTED END OF INPUT FILE: FOCB.INP"},
      {"FOCB layer count beyond KB", 0, 0, 0, 0, 4, "FOCB.INP", block("0 0 9", "1", "1", "1"),
       "FOCB.INP: LAYER COUNT = 9 EXCEEDS KB = 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before the settings below, since it resets the switches.
    reset(c.pocb);
    TOXC44OPT(1) = c.toxopt;
    DOCWOPT = c.docw;
    POCWOPT = c.pocw;
    DOCBOPT = c.docb;
    write(c.file, c.text);
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([] { read_organic_carbon(); }), ::testing::ExitedWithCode(1),
                literally(c.message));
    EXPECT_GE(count_in(log_text(), c.message), 1);
    EXPECT_EQ(folder_listing(), before);
  }
}

}  // namespace
}  // namespace kova
