// Shellfish-larvae series, bank erosion and particle mixing: which files each switch opens,
// the column order of the larvae table, the scaled bank-erosion rates, the particle-mixing
// groups and zone map, and the stops of bad files.
#include "input/side_forcing_fixture.hpp"

namespace kova {
namespace {

using testing::cell_records;
using testing::ForcingDims;
using testing::with_header;

// Supplies the default sizes and leaves the switches to the tests, since larvae, bank erosion and
// particle mixing are each turned on by a switch of their own.
class BankAndLarvae : public testing::ForcingFolder {
 protected:
  void SetUp() override {
    ForcingFolder::SetUp();
    size();
  }
};

// The count line gives the pairs and the series. A pair record holds I,J of the bank cell, I,J of
// the channel cell, the series number and a real value kept in BE_R5: the second joins bank (5, 2)
// to channel (4, 2) through series 2.
const std::string kBemap = with_header(10,
                                       " 2 2\n"
                                       " 2 2 3 2 1 0.5\n"
                                       " 5 2 4 2 2 1.5\n");
// Series 1: F 0.001, A 0 on rates 500 and 1000; series 2: offset 10 added before F 2.
const std::string kBeser = with_header(10,
                                       " 2 86400.0 1.0 0.001 0.0\n"
                                       " 0.0 500.0 0.3\n"
                                       " 1.0 1000.0 0.4\n"
                                       " 1 3600.0 0.0 2.0 10.0\n"
                                       " 5.0 1.0 0.9\n");

TEST_F(BankAndLarvae, LarvaeSeriesColumnsGoToTheirTables) {
  ISTRAN(4) = 1;
  // After the time, the columns go to CSERFIX3, 8, 7, 1, 2, 5 and 4 in that order. Apart from the
  // time, the second point is the first plus 10, so a value names both its point and its table:
  // 17.0 is point 2 of CSERFIX7.
  write("sfbser.inp", with_header(18,
                                  " 2 86400.0 3.0 4.0 8.0 1 2 60.0\n"
                                  " 0.0 3.0 8.0 7.0 1.0 2.0 5.0 4.0\n"
                                  " 1.0 13.0 18.0 17.0 11.0 12.0 15.0 14.0\n"));
  ::testing::internal::CaptureStdout();
  read_side_larvae();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "READING SFBSER.INP\n");
  EXPECT_EQ(SFBNPTS, 2);
  EXPECT_EQ(CSERPAR90, 86400.0f);
  EXPECT_EQ(SFBSERV3, 3.0f);
  EXPECT_EQ(SFTPARF4, 4.0f);
  EXPECT_EQ(SFTPARF8, 8.0f);
  EXPECT_EQ(SFTOPT, 1);
  EXPECT_EQ(SFTFLAG, 2);
  EXPECT_EQ(FQCPAR60, 60.0f);
  // Each value was written as the number of the table that takes it (times in CSERFIX6).
  EXPECT_EQ(CSERFIX6(2), 1.0f);
  EXPECT_EQ(CSERFIX1(2), 11.0f);
  EXPECT_EQ(CSERFIX2(2), 12.0f);
  EXPECT_EQ(CSERFIX3(2), 13.0f);
  EXPECT_EQ(CSERFIX4(2), 14.0f);
  EXPECT_EQ(CSERFIX5(2), 15.0f);
  EXPECT_EQ(CSERFIX7(2), 17.0f);
  EXPECT_EQ(CSERFIX8(2), 18.0f);
  EXPECT_EQ(CSERFIX8(1), 8.0f);
}

TEST_F(BankAndLarvae, SwitchesOffOpenNothing) {
  // No file exists: a reader that opened one would stop.
  ISTRAN(4) = 0;
  IBANKERO = 0;
  PMIXTOX(1) = 0;
  PMIXTOX(2) = 2;
  ::testing::internal::CaptureStdout();
  // Both readers run with their switches off, and neither PMIXTOX value, 0 or 2, may open the
  // mixing files.
  read_side_larvae();
  read_side_bank();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // Bank erosion on with no pairs and no series in BEMAP.INP: BESER.INP is not opened.
  IBANKERO = 1;
  write("bemap.inp", with_header(10, " 0 0\n"));
  ::testing::internal::CaptureStdout();
  read_side_bank();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(NBANKPAIR, 0);
}

TEST_F(BankAndLarvae, BankPairsAndScaledRates) {
  IBANKERO = 1;
  // The two names are written in different letter cases, and the reader has to find both.
  write("BEMAP.INP", kBemap);
  write("Beser.inp", kBeser);
  read_side_bank();
  EXPECT_EQ(NBANKPAIR, 2);
  EXPECT_EQ(NBANKSER, 2);
  EXPECT_EQ(BE_I1(2), 5);
  EXPECT_EQ(BE_J1(2), 2);
  EXPECT_EQ(BE_I2(2), 4);
  EXPECT_EQ(BE_J2(2), 2);
  EXPECT_EQ(BE_SER(2), 2);
  EXPECT_EQ(BE_R5(2), 1.5f);
  EXPECT_EQ(BESERNPTS(1), 2);
  EXPECT_EQ(BESERV1(1), 86400.0f);
  EXPECT_EQ(BESERPTS(1), 1);
  EXPECT_EQ(BESERPTS(2), 1);
  // The offset is added before the factor is applied: (500 + 0) x 0.001 = 0.5. The factor has no
  // exact binary value, hence the comparison with a tolerance.
  EXPECT_FLOAT_EQ(BESERTAB2(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(BESERTAB2(2, 1), 1.0f);
  EXPECT_EQ(BESERTAB3(2, 1), 2.0f);   // shifted by 1
  EXPECT_EQ(BESERTAB1(2, 1), 0.4f);   // share as read
  EXPECT_EQ(BESERTAB2(1, 2), 22.0f);  // (1 + 10) x 2
}

TEST_F(BankAndLarvae, ParticleMixingGroupsAndZones) {
  // Toxic 1 stays unmarked beside toxic 2, so one marked toxic must be enough for the files to be
  // read.
  NTOX = 2;
  PMIXTOX(1) = 0;
  PMIXTOX(2) = 1;
  // The header gives 2 groups, 3 points in each and the whole-number factor 10. The first column
  // goes to PMXTABA as read and the second, times the factor, to PMXTABB: 0.2 becomes 2 and 0.6
  // becomes 6.
  write("partmix.inp", with_header(7,
                                   " 2 3 10\n"
                                   " 1.0 0.1\n 2.0 0.2\n 3.0 0.3\n"
                                   " 4.0 0.4\n 5.0 0.5\n 6.0 0.6\n"));
  write("pmxmap.inp", with_header(4, " 9 9 9 1\n 9 9 9 2\n 9 9 9 2\n 9 9 9 1\n"));
  ::testing::internal::CaptureStdout();
  read_side_bank();
  const std::string console = ::testing::internal::GetCapturedStdout();
  // The user learns that the files have no effect, for the marked toxic only.
  EXPECT_NE(console.find("TOXIC 2 IS MARKED FOR PARTICLE MIXING: PARTMIX.INP AND PMXMAP.INP ARE "
                         "READ, BUT THE BED LAYERS ARE NOT MIXED"),
            std::string::npos)
      << console;
  EXPECT_EQ(console.find("TOXIC 1 IS MARKED"), std::string::npos);
  EXPECT_EQ(PMXTABA(3, 1), 3.0f);
  EXPECT_EQ(PMXTABA(1, 2), 4.0f);
  EXPECT_FLOAT_EQ(PMXTABB(2, 1), 2.0f);
  EXPECT_FLOAT_EQ(PMXTABB(3, 2), 6.0f);
  // The zone is the last integer of a record, and records are taken in cell order from cell 2; the
  // leading nines play no part.
  EXPECT_EQ(PMXZONE(2), 1);
  EXPECT_EQ(PMXZONE(3), 2);
  EXPECT_EQ(PMXZONE(5), 1);
}

TEST_F(BankAndLarvae, BadFilesStopNamingFileAndRecord) {
  // The name is the file that the case writes and also the key that picks the switches below.
  struct Case {
    const char* what;
    std::string name, text;
    const char* message;
  };
  // Well formed, so that the run gets past PARTMIX.INP and reaches the short map.
  const std::string partmix = with_header(7, " 1 1 1\n 1.0 1.0\n");
  const Case cases[] = {
      {"more larvae points than the tables hold", "sfbser.inp",
       with_header(18, " 101 1.0 0.0 0.0 0.0 0 0 0.0\n"),
       "SFBSER.INP: SFBNPTS = 101 EXCEEDS THE LARVAE TABLES = 100"},
      {"larvae series ending early", "sfbser.inp",
       with_header(18, " 2 1.0 0.0 0.0 0.0 0 0 0.0\n 1 2 3 4 5 6 7 8\n"),
       "UNEXPECTED END OF INPUT FILE: SFBSER.INP"},
      {"letter in the larvae header", "sfbser.inp", with_header(18, " 2 1.0 0.0 0.0 0.0 Q 0 0.0\n"),
       "  READ ERROR FOR FILE SFBSER.INP "},
      {"bank cell on land", "bemap.inp", with_header(10, " 2 1\n 2 2 3 2 1 1.0\n 1 2 3 2 1 1.0\n"),
       "BEMAP.INP: RECORD 2: I,J = 1 2 IS NOT A WATER CELL"},
      {"channel cell outside the grid", "bemap.inp", with_header(10, " 1 0\n 2 2 3 7 0 1.0\n"),
       "BEMAP.INP: RECORD 1: I,J = 3 7 IS NOT A WATER CELL"},
      {"pair naming a series beyond the count", "bemap.inp",
       with_header(10, " 1 1\n 2 2 3 2 2 1.0\n"),
       "BEMAP.INP: RECORD 1: SERIES 2 IS NOT ONE OF THE NBANKSER = 1 SERIES"},
      {"pair naming series 0", "bemap.inp", with_header(10, " 1 1\n 2 2 3 2 0 1.0\n"),
       "BEMAP.INP: RECORD 1: SERIES 0 IS NOT ONE OF THE NBANKSER = 1 SERIES"},
      {"more pairs than pre-scanned", "bemap.inp", with_header(10, " 3 0\n"),
       "BEMAP.INP: NBANKPAIR = 3 EXCEEDS NBANKPAIRDIM = 2"},
      {"bank file ending early", "bemap.inp", with_header(10, " 2 1\n 2 2 3 2 1 1.0\n"),
       "UNEXPECTED END OF INPUT FILE: BEMAP.INP"},
      {"missing bank series file", "bemap.inp", with_header(10, " 1 1\n 2 2 3 2 1 1.0\n"),
       "INPUT FILE NOT FOUND: BESER.INP"},
      {"more groups than pre-scanned", "partmix.inp", with_header(7, " 3 1 1\n"),
       "PARTMIX.INP: GROUPS = 3 EXCEEDS NPMXLAYDIM = 2"},
      {"real factor in the mixing header", "partmix.inp", with_header(7, " 1 1 1.5\n"),
       "  READ ERROR FOR FILE PARTMIX.INP "},
      {"zone map one cell short", "partmix.inp", partmix,
       "UNEXPECTED END OF INPUT FILE: PMXMAP.INP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leftovers of an earlier case would hide a missing file; BESER.INP in particular must not
    // exist here.
    for (const char* name : {"sfbser.inp", "bemap.inp", "beser.inp", "partmix.inp", "pmxmap.inp"})
      std::filesystem::remove(name);
    write(c.name, c.text);
    // The map covers three of the four water cells. The other mixing cases stop in PARTMIX.INP
    // before this matters.
    if (c.name == "partmix.inp") write("pmxmap.inp", with_header(4, cell_records("1", 3)));
    ISTRAN(4) = c.name == "sfbser.inp" ? 1 : 0;
    IBANKERO = c.name == "bemap.inp" ? 1 : 0;
    NTOX = 2;
    PMIXTOX(1) = c.name == "partmix.inp" ? 1 : 0;
    PMIXTOX(2) = 0;
    expect_stop(
        [] {
          read_side_larvae();
          read_side_bank();
        },
        c.message);
  }
}

// The bank-erosion results are kept per pair in arrays of the cells: no more pairs than LC.
TEST_F(BankAndLarvae, MorePairsThanCellsStop) {
  // With the default dimension of 2 the run would stop at that limit first. With 8, the 7 pairs
  // pass it and meet the limit of LC = 6.
  ForcingDims d;
  d.nbankpair = 8;
  size(d);
  IBANKERO = 1;
  // The count alone is enough, because the stop comes before a pair record is read.
  write("bemap.inp", with_header(10, " 7 0\n"));
  expect_stop([] { read_side_bank(); }, "BEMAP.INP: NBANKPAIR = 7 EXCEEDS LC = 6");
}

// The share of a series is the part of the eroded bank that goes into suspension.
TEST_F(BankAndLarvae, SeriesShareOutsideZeroToOneStops) {
  IBANKERO = 1;
  write("bemap.inp", with_header(10, " 1 1\n 2 2 3 2 1 1.0\n"));
  for (const char* share : {"1.5", "-0.25"}) {
    SCOPED_TRACE(share);
    // The first point's share of 1.0 is accepted, as the upper limit belongs to the range, so the
    // stop must name point 2.
    write("beser.inp", with_header(10, std::string(" 2 1.0 0.0 1.0 0.0\n 0.0 1.0 1.0\n 1.0 1.0 ") +
                                           share + "\n"));
    expect_stop(
        [] { read_side_bank(); },
        std::string("BESER.INP: POINT 2 OF 2 OF SERIES 1: SHARE ") + share + " IS OUTSIDE 0 TO 1");
  }
}

}  // namespace
}  // namespace kova
