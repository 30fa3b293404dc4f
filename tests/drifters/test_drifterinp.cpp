// drifter.inp: the five blocks after their comment lines, the depth or elevation option, the
// groups, the mapped cells and the restart of the generator; bad files stop naming the file,
// the line and the block.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "drifters/drifter_fixture.hpp"

namespace kova {
namespace {

using testing::DrifterStart;
using testing::DrifterTest;

// Runs DRIFTERINP on small hand-written drifter.inp texts and compares the model state it leaves
// with the numbers in the text. SetUp puts a grid of three columns and two rows under every test.
// Each test then writes its file, sets beforehand any state whose change or survival it checks,
// such as DRSEED, and calls the reader with the console captured. The last test feeds broken texts
// and expects the run to end with exit code 1 and a message that also stands in the log.
class DrifterInput : public DrifterTest {
 protected:
  void SetUp() override {
    DrifterTest::SetUp();
    make_grid({"555", "555"});
  }
};

TEST_F(DrifterInput, ReadsEveryBlockAfterItsComments) {
  // A value other than 1, so the check at the end shows that reading drifters sets the generator
  // back to 1.
  DRSEED = 77;
  write("drifter.inp",
        "   * indented comment\n* options\n1 3 1 0.5 0.01 1.0\n"
        "* window\n0.5 2.0 60\n*\n"
        "3, 2\n* groups\n1 0.001\n2 0.5\n"
        "* drifters\n10 20 1.5 0.5 1.5 2\n30 40\n2.5 0.6 1.6 0\n50 60 0.1 0.7 1.7 -3\n");
  quietly([] { DRIFTERINP(); });
  EXPECT_EQ(IDRVERT, 1);
  EXPECT_EQ(IDRRAND, 3);
  EXPECT_EQ(IDRCONSTK, 1);
  EXPECT_EQ(DRHDIFF, 0.5);
  EXPECT_EQ(DRVDIFF, 0.01);
  EXPECT_EQ(DRIFTT1, 0.5);
  EXPECT_EQ(DRIFTT2, 2.0);
  // The file gives the interval in minutes and the state holds days: 60 / 1440 = 0.041667.
  EXPECT_DOUBLE_EQ(DRDTOUT, 60.0 / 1440.0);
  EXPECT_EQ(DRIFTERV2, 3);
  EXPECT_EQ(NDRGRP, 2);
  EXPECT_EQ(DRWSET(1), 0.001f);
  EXPECT_EQ(DRWSET(2), 0.5f);
  // A drifter line may run over two lines; groups of 0 or less are group 1.
  EXPECT_EQ(DRX(2), 30.0);
  EXPECT_EQ(DRY(2), 40.0);
  EXPECT_EQ(DRDEP(2), 2.5);
  EXPECT_EQ(DRT1(2), 0.6);
  EXPECT_EQ(DRT2(2), 1.6);
  EXPECT_EQ(DRGRP(1), 2);
  EXPECT_EQ(DRGRP(2), 1);
  EXPECT_EQ(DRGRP(3), 1);
  for (i32 ni = 1; ni <= 3; ++ni) {
    EXPECT_EQ(DRL(ni), 0);
    EXPECT_EQ(DRNEW(ni), 1);
    // With the depth option at 1.0 the third column goes to DRDEP, so DRZ stays 0 until the
    // drifter is placed.
    EXPECT_EQ(DRZ(ni), 0.0);
  }
  EXPECT_EQ(DRFIRST, 1);
  EXPECT_EQ(DRSEED, 1);
}

TEST_F(DrifterInput, OnlyExactlyOneReadsDepths) {
  for (const char* opt : {"1.0", "0.0", "2.0", "1.01"}) {
    SCOPED_TRACE(opt);
    write("drifter.inp", std::string("1 0 1 0 0 ") + opt + "\n0 1 60\n1 1\n1 0\n10 20 1.5 0 1 1\n");
    quietly([] { DRIFTERINP(); });
    // Only 1.0 selects depth; with 0.0, 2.0 and even 1.01 the same 1.5 lands in DRZ and DRDEP
    // stays 0.
    const bool depth = std::string(opt) == "1.0";
    EXPECT_EQ(DRDEP(1), depth ? 1.5 : 0.0);
    EXPECT_EQ(DRZ(1), depth ? 0.0 : 1.5);
  }
}

TEST_F(DrifterInput, NoDriftersReadsNoLinesAndKeepsTheGenerator) {
  DRSEED = 77;
  write("drifter.inp", "1 0 1 0 0 0\n0 1 60\n0 0\n");
  quietly([] { DRIFTERINP(); });
  EXPECT_EQ(DRIFTERV2, 0);
  EXPECT_EQ(DRX.size(), 0);
  // With a count of 0 the seed is left alone, unlike the reset to 1 when drifters are read.
  EXPECT_EQ(DRSEED, 77);
}

TEST_F(DrifterInput, MarksBothCellsOfAMappedConnection) {
  GRIDFLAG = 1;
  MAPPG_I1(1) = 1;
  MAPJ1(1) = 2;
  MAPPG_I2(1) = 3;
  MAPJ2(1) = 1;
  write("drifter.inp", "1 0 1 0 0 0\n0 1 60\n0 0\n");
  quietly([] { DRIFTERINP(); });
  // The first cell of the pair gets 2 and the second gets 1, even though the file holds no
  // drifters; an unconnected cell stays 0.
  EXPECT_EQ(DRMAPFLAG(LIJ(1, 2)), 2);
  EXPECT_EQ(DRMAPFLAG(LIJ(3, 1)), 1);
  EXPECT_EQ(DRMAPFLAG(LIJ(2, 2)), 0);
}

TEST_F(DrifterInput, BadFilesStopNamingTheLineAndBlock) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    const char* message;
  } cases[] = {
      {"missing file", nullptr, "INPUT FILE NOT FOUND: DRIFTER.INP"},
      {"bad value", "1 0 1 x 0 0\n", "DRIFTER.INP READING ERROR!"},
      {"bad value, its line", "1 0 1 x 0 0\n", "LINE 1 OF DRIFTER.INP: 1 0 1 x 0 0"},
      {"end in block 2", "1 0 1 0 0 0\n0 1\n", "BLOCK 2"},
      {"end in block 5", "1 0 1 0 0 0\n0 1 60\n2 1\n1 0\n1 2 3 0 1 1\n", "BLOCK 5, DRIFTER 2 OF 2"},
      {"a comment inside a block", "1 0 1 0 0 0\n0 1 60\n2 1\n1 0\n1 2 3 0 1 1\n* no\n",
       "DRIFTER.INP READING ERROR!"},
      {"no group for the drifters", "1 0 1 0 0 0\n0 1 60\n2 0\n",
       "NUMBER OF GROUPS = 0 WITH 2 DRIFTERS"},
      {"group line outside the groups", "1 0 1 0 0 0\n0 1 60\n1 2\n1 0\n3 0\n",
       "BLOCK 4, GROUP LINE 2 OF 2: GROUP 3 IS NOT IN 1..2"},
      {"drifter group above the groups", "1 0 1 0 0 0\n0 1 60\n1 1\n1 0\n1 2 3 0 1 2\n",
       "BLOCK 5, DRIFTER 1 OF 1: GROUP 2 IS ABOVE 1 GROUPS"},
      {"negative horizontal diffusivity", "1 1 1 -1 0 0\n",
       "BLOCK 1: THE HORIZONTAL DIFFUSIVITY DRHDIFF = -1.0 M2/S IS NEGATIVE"},
      {"negative vertical diffusivity", "1 3 1 0 -0.5 0\n",
       "BLOCK 1: THE VERTICAL DIFFUSIVITY DRVDIFF = -0.5 M2/S IS NEGATIVE"},
      {"negative count", "1 0 1 0 0 0\n0 1 60\n-1 1\n", "NUMBER OF DRIFTERS = -1 IS NEGATIVE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the previous case would otherwise remain, and the case without text needs it
    // absent.
    std::filesystem::remove("drifter.inp");
    if (c.text != nullptr) write("drifter.inp", c.text);
    const std::string before = folder_listing();
    // The exit happens in a child process, so the loop goes on and the model state here is not
    // touched by the failed read.
    EXPECT_EXIT(dying([] { DRIFTERINP(); }), ::testing::ExitedWithCode(1),
                testing::literally(c.message));
    EXPECT_NE(log_text().find(c.message), std::string::npos) << log_text();
    // A failed read must neither add files to the folder nor remove them.
    EXPECT_EQ(folder_listing(), before);
  }
}

}  // namespace
}  // namespace kova
