// Rating tables of the hydraulic structures: the four table kinds with their known values,
// the pre-scan walking the N x N tables as the reader does, the check copy in the output
// folder, and the stops on bad input.
#include "input/input.hpp"
#include "input/side_fields_fixture.hpp"

namespace kova {
namespace {

using testing::header_text;
using testing::Sizes;

// Fixture for the rating tables. QCTLTAB is indexed by point of the first level, point of the
// second level, layer and table; kinds 0 and 1 use only 1 for the second level.
class SideQctl : public testing::SideFields {
 protected:
  // The four kinds with two points each in a two-layer model.
  static std::string four_kinds() {
    // The offset is added before the factor is applied: in kind 0, 2 x (3 + 1) = 8. In kind 3 the
    // total is split afterwards: (2 + 2) x 0.5 = 2, and half of it, 1, goes to each layer. Kinds 2
    // and 3 need N x N records, four for two points, with the first level changing fastest.
    return header_text(14) +
           // kind 0, F 2, A 1: flows 3 and 4 become 8 and 10
           "0 2 0.1 1.0 0.2 1.0 2.0 1.0 5.0\n0.5 3 4\n1.5 5 6\n"
           // kind 1, F 1, A 0: fractions 0.25 / 0.75 of a total of 8 give 2 and 6
           "1 2 0 1 0 1 1.0 0.0 0\n0.25 0.75\n0.5 8\n1.5 4\n"
           // kind 2: downstream outer, upstream inner
           "2 2 0 1 0 1 1.0 0.0 0\n10 1 1 2\n11 1 3 4\n10 2 5 6\n11 2 7 8\n"
           // kind 3: fractions, then one total per record, x0.5 after adding 2
           "3 2 0 1 0 1 0.5 2.0 0\n0.5 0.5\n10 1 2\n11 1 4\n10 2 6\n11 2 8\n";
  }
  static void size_for_tables(i32 ntab, i32 npts) {
    Sizes z;
    z.nctltab = ntab;
    z.nstructpts = npts;
    size(z);
    // Without a structure the file would not be opened at all.
    NSTRUCT = 1;
  }
};

TEST_F(SideQctl, EveryKindStoresScaledFlowsByLayer) {
  size_for_tables(4, 2);
  write("QCTL.INP", four_kinds());
  EXPECT_EQ(run(), "READING QCTL.INP\n");
  EXPECT_EQ(STRTABINT(1), 2);
  EXPECT_FLOAT_EQ(QCTLSERD(1), 0.1f);
  EXPECT_FLOAT_EQ(QCTLSERF(1), 0.2f);
  EXPECT_FLOAT_EQ(STRTABREAL(1), 5.0f);
  EXPECT_FLOAT_EQ(QCTLSERA(2, 1), 1.5f);
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 1, 1), 8.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 2, 1), 10.0f);
  // The second point has 6 in layer 2: 2 x (6 + 1) = 14.
  EXPECT_FLOAT_EQ(QCTLTAB(2, 1, 2, 1), 14.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 1, 2), 2.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 2, 2), 6.0f);
  // The second total is 4, and layer 2 takes 0.75 of it.
  EXPECT_FLOAT_EQ(QCTLTAB(2, 1, 2, 2), 3.0f);
  EXPECT_FLOAT_EQ(QCTLSERA(2, 3), 11.0f);
  EXPECT_FLOAT_EQ(QCTLSERB(2, 3), 2.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(2, 1, 1, 3), 3.0f);
  // Comes from the record "10 2 5 6": first point of the first level, second of the second level,
  // and 6 for layer 2. Swapped level indices would give 4.
  EXPECT_FLOAT_EQ(QCTLTAB(1, 2, 2, 3), 6.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(2, 2, 2, 3), 8.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 1, 4), 1.0f);
  // The last record has a total of 8: (8 + 2) x 0.5 = 5, of which layer 2 gets half.
  EXPECT_FLOAT_EQ(QCTLTAB(2, 2, 2, 4), 2.5f);
  // The fractions of the last table read stay in the shared weights.
  EXPECT_FLOAT_EQ(CSERLAYWT(1), 0.5f);
}

TEST_F(SideQctl, PreScanSizesTheTwoValuedTablesTheReaderReads) {
  write("QCTL.INP", four_kinds());
  // The scan is called on its own here, so the number of tables and of layers is given by hand.
  NCTLTAB = 4;
  KC = 2;
  ::testing::internal::CaptureStdout();
  SCANQCTL();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(NSTRUCTPTS, 2);
  EXPECT_EQ(NSTRUCTPTS2, 2);
  // The reader gets the size that the scan found. A scan that took two records instead of four for
  // kind 2 would read the third as the header of the next table.
  size_for_tables(4, NSTRUCTPTS);
  run();
  EXPECT_FLOAT_EQ(QCTLTAB(2, 2, 2, 4), 2.5f);
}

TEST_F(SideQctl, WithoutStructuresTheFileIsNotOpenedAndWithoutTablesOnlyItsHeaderIsRead) {
  size_for_tables(2, 1);
  // QCTL.INP has not been written yet, so any attempt to open it would stop the run.
  NSTRUCT = 0;
  EXPECT_EQ(run(), "");
  NSTRUCT = 1;
  NCTLTAB = 0;
  write("QCTL.INP", header_text(14));
  EXPECT_EQ(run(), "READING QCTL.INP\n");
}

TEST_F(SideQctl, CheckCopyInTheOutputFolderShowsTheStoredTables) {
  size_for_tables(4, 2);
  IDEBUG = true;
  write("QCTL.INP", four_kinds());
  // A check copy of an earlier run is replaced.
  write("#output/qctlck.inp", "OLD CONTENTS\n");
  // The old check copy is already in the folder, so an equal listing means that it was replaced
  // and that no second file appeared.
  const std::string before = folder_listing();
  run();
  EXPECT_EQ(folder_listing(), before);
  const std::string ck = testing::slurp("#output/qctlck.inp");
  EXPECT_EQ(ck.find("OLD"), std::string::npos);
  // 107 is the length of the expected text: 26 characters for the title with its line breaks and
  // 81 for the header line.
  EXPECT_EQ(ck.substr(0, 107),
            "\nCONTROL TABLE NS =    1\n\n"
            "    0    2 .1000E+00 .1000E+01 .2000E+00 .1000E+01 .2000E+01 .1000E+01 .5000E+01\n");
  // The copy shows the flows as stored, 8 and 10, not the 3 and 4 of the input.
  EXPECT_NE(ck.find("\n    1 .5000E+00 .8000E+01 .1000E+02\n"), std::string::npos) << ck;
  EXPECT_NE(ck.find("\n    2    2 .1100E+02 .2000E+01 .2500E+01 .2500E+01\n"), std::string::npos)
      << ck;
  EXPECT_EQ(testing::count_in(ck, "CONTROL TABLE NS ="), 4);
}

TEST_F(SideQctl, ManyLayersContinueTheCheckLinesUnderTheFirstFlow) {
  Sizes z;
  z.kc = 12;
  z.nctltab = 1;
  size(z);
  NSTRUCT = 1;
  IDEBUG = true;
  // One point at level 0 with the flows 1 to 12, factor 1 and offset 0, so the numbers pass
  // unchanged into the copy.
  write("QCTL.INP", header_text(14) + "0 1 0 1 0 1 1 0 0\n0 1 2 3 4 5 6 7 8 9 10 11 12\n");
  run();
  const std::string ck = testing::slurp("#output/qctlck.inp");
  // A line holds the point number, the level and ten flows. Flows 11 and 12 go on the next line
  // behind 15 blanks, the width of the number (5) and the level (10).
  EXPECT_NE(ck.find("\n    1 .0000E+00 .1000E+01 .2000E+01 .3000E+01 .4000E+01 .5000E+01 .6000E+01"
                    " .7000E+01 .8000E+01 .9000E+01 .1000E+02\n"
                    "               0.1100E+02 .1200E+02\n"),
            std::string::npos)
      << ck;
}

TEST_F(SideQctl, BadTablesStop) {
  Sizes z;
  z.nctltab = 2;
  z.nstructpts = 2;
  expect_stops(
      z, {
             {"a table longer than the pre-scanned extent",
              [] {
                NSTRUCT = 1;
                // No records follow the header, so the stop has to come from the count itself,
                // before any point is read.
                write("qctl.inp", header_text(14) + "2 3 0 1 0 1 1 0 0\n");
              },
              "QCTL.INP: TABLE 1 POINT COUNT = 3 EXCEEDS NSTRUCTPTS = 2"},
             {"the file ends inside the second table",
              [] {
                NSTRUCT = 1;
                write("qctl.inp", header_text(14) + "1 1 0 1 0 1 1 0 0\n0.5 0.5\n0 1\n" +
                                      "2 2 0 1 0 1 1 0 0\n0 0 1 1\n1 0 1 1\n0 1 1 1\n");
              },
              "UNEXPECTED END OF INPUT FILE: QCTL.INP\n AFTER LINE 21: 0 1 1 1\n EXPECTED: TABLE 2 "
              "RECORD 4 OF 4: 4 REALS"},
             {"a letter in a flow",
              [] {
                NSTRUCT = 1;
                write("qctl.inp", header_text(14) + "0 1 0 1 0 1 1 0 0\n0 1 x\n");
              },
              "  READ ERROR FOR FILE QCTL.INP \n LINE 16 OF QCTL.INP: 0 1 x"},
             {"a table kind that is not an integer",
              [] {
                NSTRUCT = 1;
                // The kind must be written as an integer: 0.0 is refused although its value is a
                // valid kind.
                write("qctl.inp", header_text(14) + "0.0 1 0 1 0 1 1 0 0\n");
              },
              "  READ ERROR FOR FILE QCTL.INP \n LINE 15 OF QCTL.INP: 0.0 1 0 1 0 1 1 0 0\n"
              " EXPECTED: TABLE 1 HEADER: 2 INTEGERS, 7 REALS"},
             {"fewer header lines than the layout",
              [] {
                NSTRUCT = 1;
                write("qctl.inp", header_text(13));
              },
              "UNEXPECTED END OF INPUT FILE: QCTL.INP\n AFTER LINE 13"},
             {"a missing file", [] { NSTRUCT = 1; }, "INPUT FILE NOT FOUND: QCTL.INP"},
         });
}

}  // namespace
}  // namespace kova
