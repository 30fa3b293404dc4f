// The cell-correction files: cell-size factors, subgrid-channel links with their (1, 1)
// sentinel, groundwater exchange, seepage classes and the groundwater map, body forces by
// option, bed-load boundaries and sediment roughness; and their stops on bad input.
#include "grid/grid_fixture.hpp"
#include "input/sidefile.hpp"

namespace kova {
namespace {

using testing::count_in;
using testing::literally;

// Water at I = 2..6, J = 2..7 in a frame of 9: 30 cells, LC = 32.
const std::vector<std::string> kBlock = {"9999999", "9111119", "9111119", "9111119",
                                         "9111119", "9111119", "9111119", "9999999"};

// Stands in for the heading of a side file: each reader passes a fixed number of lines before its
// first record, so n has to match that file's count exactly.
std::string lines(int n) { return std::string(static_cast<std::size_t>(n), '\n'); }

// One record per water cell, in cell order: "I J " + what(L).
template <class F>
std::string per_cell(F&& what) {
  std::string s;
  // Water cells take L = 2 to LA, here 2 to 31, which gives 30 records. L = 1 and L = LC are the
  // end entries outside the water and get none.
  for (i32 l = 2; l <= LA; ++l)
    s += " " + std::to_string(IL(l)) + " " + std::to_string(JL(l)) + " " + what(l) + "\n";
  return s;
}

// Each test sets the switches of one correction, writes the file it needs and calls run(), which
// goes through read_cell_corrections() as a whole. A file is read only when its switch asks for
// it, so the other corrections stay silent. Results are checked in the global arrays and in the
// printed progress lines.
class CellCorrections : public testing::GridProject {
 protected:
  void SetUp() override {
    GridProject::SetUp();
    reset();
  }
  // Also called at the start of each table case, so that switches and values left by one case
  // can't decide the next.
  static void reset() {
    reset_switches();
    for (i32* v : {&MODDXDYSW, &CHANOPTION, &GWOPTION, &MOMOPT8, &SEDROUGHOPT}) *v = 0;
    ISTRAN.fill(0);
    AINITPAR = PUVPAR6 = PUVPAR3 = 0;
    // Room for two channel links; the case with NCHANCON = 3 relies on this limit.
    NCHANDIM = 2;
    testing::map_grid(kBlock, 5);
  }
  static std::string run() {
    return quietly([] { read_cell_corrections(); });
  }
};

TEST_F(CellCorrections, CellSizeFactorsMultiplyTheSizesRead) {
  DXCELL.fill(10.0f);
  DYCELL.fill(4.0f);
  MODDXDYSW = 1;
  // The first number is the record count. Cell (5, 7) becomes 10 * 0.5 = 5 by 4 * 2 = 8; cell (2,
  // 2) becomes 10 * 3 * 3 = 90 by 4 * 1 * 0.5 = 2.
  write("MODDXDY.INP", lines(4) + " 3\n 5 7 0.5 2.0\n 2 2 3.0 1.0\n 2 2 3.0 0.5\n");
  EXPECT_EQ(count_in(run(), "READING MODDXDY.INP\n"), 1);
  EXPECT_EQ(DXCELL(LIJ(5, 7)), 5.0f);
  EXPECT_EQ(DYCELL(LIJ(5, 7)), 8.0f);
  EXPECT_EQ(DXCELL(LIJ(2, 2)), 90.0f);  // a cell named twice is multiplied twice
  EXPECT_EQ(DYCELL(LIJ(2, 2)), 2.0f);
  EXPECT_EQ(DXCELL(LIJ(3, 3)), 10.0f);
}

TEST_F(CellCorrections, ChannelLinksAndTheirNoPartnerSentinel) {
  CHANOPTION = 2;
  // The two header records hold the link count and the parameters. In each link the three I,J
  // pairs go to CHANLCHAN2, CHANLCHAN and CHANLHOST in turn. A type 1 link has its partner in the
  // second pair and a type 2 link in the third; the unused pair is (1, 1), which is stored as
  // index 1 although no water lies there.
  write("MODCHAN.INP", lines(8) +
                           " 2 7 8\n 4 5 0.25\n 1 3 3 4 4 1 1 12.5 0.3\n 2 6 7 1 1 5 5 "
                           "1.0 0.0\n");
  run();
  EXPECT_EQ(NCHANCON, 2);
  EXPECT_EQ(MODCHANV3, 8);
  EXPECT_EQ(MODCHANV5, 5);
  EXPECT_EQ(PUVPAR2, 0.25f);
  EXPECT_EQ(CHANLCHAN2(1), LIJ(3, 3));
  EXPECT_EQ(CHANLCHAN(1), LIJ(4, 4));
  EXPECT_EQ(CHANLHOST(1), 1);
  EXPECT_EQ(CHANLCHAN(2), 1);
  EXPECT_EQ(CHANLHOST(2), LIJ(5, 5));
  EXPECT_EQ(CHANWIDTH(1), 12.5f);
  EXPECT_EQ(CHANINIT(1), 0.3f);
  EXPECT_EQ(CHANTYPE(2), 2);
  // The channel momentum exchange (option 3) reads the links of the second layout.
  CHANOPTION = 3;
  // Reads the same MODCHAN.INP again, so both options must take the same layout.
  run();
  EXPECT_EQ(NCHANCON, 2);
  EXPECT_EQ(CHANWIDTH(1), 12.5f);
  EXPECT_EQ(CHANLHOST(2), LIJ(5, 5));
  // Any other option passes the header lines and reads no link.
  CHANOPTION = 4;
  // With nothing after the heading, an attempt to read a link would hit the end of the file.
  // NCHANCON is still 2 from the run before, so the 0 below shows that it is cleared.
  write("MODCHAN.INP", lines(8));
  run();
  EXPECT_EQ(NCHANCON, 0);
}

TEST_F(CellCorrections, GroundwaterOptionsSetTheExchangeAndTheMap) {
  struct Case {
    i32 option;
    const char* gwater;  // GWATER.INP, or none
    i32 exch;
    f32 puvpar6;
  };
  // With the flag 0 in GWATER.INP the 9.0 values are not used and PUVPAR6 gets 1.0e-12; with the
  // flag 1 it takes the second value, 0.1. Options 2 and 4 leave it at the 0 set by reset().
  const Case cases[] = {{1, " 0\n 9.0 9.0 9.0\n", 0, 1.0e-12f},
                        {1, " 1\n 0.5 0.1 2.0\n", 1, 0.1f},
                        {2, nullptr, 2, 0.0f},
                        {4, nullptr, 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    reset();
    GWOPTION = c.option;
    NGWATSER = 2;
    if (c.gwater != nullptr) write("GWATER.INP", lines(6) + c.gwater);
    // Written for every option, so the option alone decides whether the map is read. The series
    // number is L % 3, which stays within 0 to NGWATSER = 2; cell 7 gets 1.
    write("GWMAP.INP", lines(10) + per_cell([](i32 l) { return std::to_string(l % 3) + " 0.25"; }));
    const std::string out = run();
    EXPECT_EQ(GWEXCHOPT, c.exch);
    EXPECT_EQ(PUVPAR6, c.puvpar6);
    EXPECT_EQ(count_in(out, "READING GWMAP.INP"), c.option >= 2 ? 1 : 0);
    if (c.option >= 2) {
      EXPECT_EQ(CELLINTQ(7), 1);
      EXPECT_EQ(GWCELL(7), 0.25f);
    }
    // Options 2 and 4 must run without this file, so none may remain from an earlier case.
    std::filesystem::remove("GWATER.INP");
  }
}

TEST_F(CellCorrections, SeepageClassesScaleTheirRateByTheCellFactor) {
  GWOPTION = 3;
  write("GWSEEP.INP", lines(4) + " 3\n 1 0.1\n 2 0.2\n 3 0.4\n");
  // Cell 5 has class 3 and factor 0.5, so 0.4 * 0.5 = 0.2; cell 6 has class 1 and factor 1.0, so
  // it keeps 0.1.
  write("GWMAP.INP", lines(10) + per_cell([](i32 l) { return l == 5 ? "3 0.5" : "1 1.0"; }));
  const std::string out = run();
  EXPECT_EQ(count_in(out, "GWSEEP"), 0);  // read without a progress line
  EXPECT_EQ(SEEPCLASS(5), 0.2f);
  EXPECT_EQ(SEEPCLASS(6), 0.1f);
  EXPECT_EQ(GWEXCHOPT, 0);
}

TEST_F(CellCorrections, BodyForcesByOption) {
  struct Case {
    i32 option;
    f32 below, surface;  // EXPINPB of a listed cell in layers 1..4 and in layer 5
  };
  // Option 1 fills all layers, option 2 only the surface layer with zeros below it, option 3
  // leaves the arrays as they were, and option 0 clears them.
  const Case cases[] = {{1, 2.0f, 2.0f}, {2, 0.0f, 2.0f}, {3, 7.0f, 7.0f}, {0, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    reset();
    // A value that no option produces, so an untouched array can be told from a cleared one.
    EXPINPB.fill(7.0f);
    EXPINPA.fill(7.0f);
    MOMOPT8 = c.option;
    // The first record holds one factor for each component and multiplies every cell's pair: 2.0 *
    // 1.0 = 2.0 and 3.0 * -1.0 = -3.0.
    write("FBODY.INP", lines(7) + " 2.0 3.0\n" + per_cell([](i32) { return "1.0 -1.0"; }));
    run();
    for (i32 k = 1; k <= KC; ++k) {
      const f32 want = k == KC ? c.surface : c.below;
      EXPECT_EQ(EXPINPB(9, k), want) << k;
      // The second component is -1.5 times the first, as -3.0 is to 2.0. Adding 0.0f turns the
      // -0.0 of a zero case into 0.0.
      EXPECT_EQ(EXPINPA(9, k), c.option == 3 ? 7.0f : -want * 1.5f + 0.0f) << k;
      // The end entries 1 and LC have no record in the file, yet they must be cleared too.
      if (c.option != 3) {
        EXPECT_EQ(EXPINPB(1, k), 0.0f);
        EXPECT_EQ(EXPINPB(LC, k), 0.0f);
      }
    }
  }
}

TEST_F(CellCorrections, BedLoadBoundariesWithoutASecondCell) {
  // Each record gives a cell, a second cell and a factor. The pair 0 0 means there is no second
  // cell and is stored as index 0, without a water check.
  write("SEDBLBC.INP", lines(12) + " 2\n 4 6 0 0 -1\n 2 2 3 2 2\n");
  IBEDLOAD = 1;
  // Compares the whole output, so no other correction may print a line here.
  EXPECT_EQ(run(), "READING SEDBLBC.INP\n");
  IBEDLOAD = 0;
  EXPECT_EQ(BEDLDFLAG, 2);
  EXPECT_EQ(BEDLOADSW1(1), LIJ(4, 6));
  EXPECT_EQ(BEDLOADSW2(1), 0);
  EXPECT_EQ(BEDLOADFAC(1), -1.0f);
  EXPECT_EQ(BEDLOADSW2(2), LIJ(3, 2));
  EXPECT_EQ(BEDLOADFAC(2), 2.0f);
}

TEST_F(CellCorrections, SedimentRoughnessFollowsTheCellOrder) {
  SEDROUGHOPT = 3;
  // reset() mapped the grid while SEDROUGHOPT was 0, so it is mapped again with the option at 3
  // before the file is read.
  testing::map_grid(kBlock, 5);
  std::string text = "H\nH\n";
  // The first three columns are 0, so only a record's place in the file can choose its cell. The
  // values are 0.001 * L, from 0.002 at L = 2 to 0.031 at L = 31.
  for (i32 l = 2; l <= LC - 1; ++l) text += " 0 0 0 " + std::to_string(0.001 * l) + "\n";
  write("SEDROUGH.INP", text);
  ISTRAN(7) = 1;
  run();
  EXPECT_FLOAT_EQ(SEDONE(2), 0.002f);
  EXPECT_FLOAT_EQ(SEDONE(LC - 1), 0.031f);
  // Neither sediment group transported: the file is not read.
  ISTRAN(7) = 0;
  // Without the file, an attempt to read it would have nothing to open.
  std::filesystem::remove("SEDROUGH.INP");
  run();
}

TEST_F(CellCorrections, BadInputStopsNamingFileAndRecord) {
  struct Case {
    const char* what;
    std::function<void()> set;
    const char* file;
    std::string text;
    const char* message;
  };
  // Supplies a valid class table, so that the run gets as far as the map with the bad class.
  const auto gw3 = [] {
    GWOPTION = 3;
    write("GWSEEP.INP", lines(4) + " 3\n 1 0.1\n 2 0.2\n 3 0.4\n");
  };
  // Each message is the part of the output that must appear. Some texts end right after a count
  // that is too large, such as 3 links or 1001 classes, so the limit has to be checked before any
  // record is read.
  const Case cases[] = {
      {"MODDXDY on land", [] { MODDXDYSW = 1; }, "MODDXDY.INP", lines(4) + " 1\n 1 7 0.5 2.0\n",
       "MODDXDY.INP: RECORD 1: I,J = 1 7 IS NOT A WATER CELL"},
      {"MODDXDY ending early", [] { MODDXDYSW = 1; }, "MODDXDY.INP",
       lines(4) + " 2\n 2 2 0.5 2.0\n", "UNEXPECTED END OF INPUT FILE: MODDXDY.INP"},
      {"MODCHAN partner (1, 2)", [] { CHANOPTION = 1; }, "MODCHAN.INP",
       lines(8) + " 1 0 0\n 0 0 0.\n 1 3 3 1 2 1 1\n",
       "MODCHAN.INP: RECORD 1: I,J = 1 2 IS NOT A WATER CELL"},
      {"MODCHAN links beyond NCHANDIM", [] { CHANOPTION = 1; }, "MODCHAN.INP",
       lines(8) + " 3 0 0\n 0 0 0.\n", "MODCHAN.INP: NCHANCON = 3 EXCEEDS NCHANDIM = 2"},
      {"MODCHAN malformed link", [] { CHANOPTION = 1; }, "MODCHAN.INP",
       lines(8) + " 1 0 0\n 0 0 0.\n 1 3 3 1.5 2 1 1\n", "  READ ERROR FOR FILE MODCHAN.INP "},
      {"MODCHAN host given as (1, 1)", [] { CHANOPTION = 2; }, "MODCHAN.INP",
       lines(8) + " 1 0 0\n 0 0 0.5\n 1 3 3 1 1 4 4 12.5 0.3\n",
       "MODCHAN.INP: RECORD 1 OF 1: THE HOST OF A TYPE 1 LINK IS GIVEN AS I,J = 1 1, WHICH "
       "STANDS FOR NO CELL"},
      {"MODCHAN host is the channel cell", [] { CHANOPTION = 2; }, "MODCHAN.INP",
       lines(8) + " 1 0 0\n 0 0 0.5\n 2 3 3 1 1 3 3 12.5 0.3\n",
       "MODCHAN.INP: RECORD 1 OF 1: THE HOST CELL I,J = 3 3 IS THE CHANNEL CELL ITSELF"},
      {"MODCHAN link within half its host",
       [] {
         CHANOPTION = 2;
         // Half of the host cell is then 50.0, equal to the link length: a length equal to the
         // half is refused too.
         DXCELL.fill(100.0f);
       },
       "MODCHAN.INP", lines(8) + " 1 0 0\n 0 0 0.5\n 2 3 3 1 1 4 3 50.0 0.3\n",
       "MODCHAN.INP: RECORD 1 OF 1: THE LINK LENGTH 50.0 IS NOT LONGER THAN HALF THE HOST CELL "
       "(50.0)"},
      {"MODCHAN link without a length", [] { CHANOPTION = 1; }, "MODCHAN.INP",
       lines(8) + " 1 0 0\n 0 0 0.5\n 1 3 3 4 4 1 1\n",
       "MODCHAN.INP: RECORD 1 OF 1: THE LINK HAS NO LENGTH: THIS LAYOUT GIVES NONE (CHANOPTION = "
       "1)"},
      {"MODCHAN weight above 1", [] { CHANOPTION = 2; }, "MODCHAN.INP",
       lines(8) + " 1 0 0\n 0 0 1.5\n 1 3 3 4 4 1 1 12.5 0.3\n",
       "MODCHAN.INP: HEADER RECORD 2: THE WEIGHT OF THE NEW LEVEL PUVPAR2 = 1.5 LIES OUTSIDE 0..1"},
      {"GWATER missing its second record", [] { GWOPTION = 1; }, "GWATER.INP", lines(6) + " 1\n",
       "UNEXPECTED END OF INPUT FILE: GWATER.INP"},
      {"FBODY short", [] { MOMOPT8 = 1; }, "FBODY.INP", lines(7) + " 1. 1.\n 2 2 1. 1.\n",
       "UNEXPECTED END OF INPUT FILE: FBODY.INP\n AFTER LINE 9:  2 2 1. 1.\n EXPECTED: RECORD 2 "
       "OF 30"},
      {"seepage class above the count", gw3, "GWMAP.INP", lines(10) + " 2 2 4 1.0\n",
       " BAD SEEPAGE CLASS AT I,J= 2 2\n GWMAP.INP: RECORD 1: SEEPAGE CLASS 4 IS OUTSIDE 1 TO "
       "NSEEPCLASS = 3"},
      {"seepage class 0", gw3, "GWMAP.INP", lines(10) + " 2 2 1 1.0\n 3 2 0 1.0\n",
       "GWMAP.INP: RECORD 2: SEEPAGE CLASS 0 IS OUTSIDE 1 TO NSEEPCLASS = 3"},
      {"more than 1000 seepage classes", [] { GWOPTION = 3; }, "GWSEEP.INP", lines(4) + " 1001\n",
       "GWSEEP.INP: NSEEPCLASS = 1001 EXCEEDS ITS TABLE = 1000"},
      {"GWMAP on land", [] { GWOPTION = 2; }, "GWMAP.INP", lines(10) + " 7 2 1 1.0\n",
       "GWMAP.INP: RECORD 1: I,J = 7 2 IS NOT A WATER CELL"},
      {"groundwater series above the count",
       [] {
         GWOPTION = 2;
         // Series 2 in the first record is the highest allowed; series 3 in the second record
         // stops the run.
         NGWATSER = 2;
       },
       "GWMAP.INP", lines(10) + " 2 2 2 1.0\n 3 2 3 1.0\n",
       "GWMAP.INP: RECORD 2: GROUNDWATER SERIES 3 IS NOT ONE OF THE NGWATSER = 2 SERIES OF "
       "GWSER.INP"},
      {"negative groundwater series",
       [] {
         GWOPTION = 2;
         // Only negative numbers are refused at the low end: series 0 passes in the groundwater
         // options test.
         NGWATSER = 2;
       },
       "GWMAP.INP", lines(10) + " 2 2 -1 1.0\n",
       "GWMAP.INP: RECORD 1: GROUNDWATER SERIES -1 IS NOT ONE OF THE NGWATSER = 2 SERIES"},
      {"sediment roughness 0",
       [] {
         SEDROUGHOPT = 3;
         // The grid is not mapped again with the option on in this case, so the array is allocated
         // here before the reader fills it.
         SEDONE.allocate(Dim(LCDIM));
         ISTRAN(6) = 1;
       },
       "SEDROUGH.INP", "H\nH\n 2 2 0 0.01\n 3 2 0 0.0\n",
       " BAD SEDIMENT ROUGHNESS IN SEDROUGH.INP\n LINE 4 OF SEDROUGH.INP:  3 2 0 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    // Runs after reset(), which would clear the switches, and before the case's own file is
    // written.
    c.set();
    write(c.file, c.text);
    const std::string before = folder_listing();
    // The call runs in a child process, which must exit with code 1 and print the message to
    // stderr. Its changes to the arrays do not reach this process, so the checks that follow look
    // at the log and the folder.
    EXPECT_EXIT(dying([] { read_cell_corrections(); }), ::testing::ExitedWithCode(1),
                literally(c.message));
    EXPECT_GE(count_in(log_text(), c.message), 1);
    EXPECT_EQ(folder_listing(), before);
  }
  // Calls the bed-load reader directly, without IBEDLOAD. A second cell other than 0 0 must be
  // water, and J = 9 lies beyond the 8 rows of the map.
  write("SEDBLBC.INP", lines(12) + " 1\n 4 6 1 9 1\n");
  EXPECT_EXIT(dying([] { read_bedload_boundaries(); }), ::testing::ExitedWithCode(1),
              literally("SEDBLBC.INP: RECORD 1: I,J = 1 9 IS NOT A WATER CELL"));
  // One more than LCDIM = 33. No record follows, so the count must be refused before the first one
  // is read.
  write("SEDBLBC.INP", lines(12) + " 34\n");
  EXPECT_EXIT(dying([] { read_bedload_boundaries(); }), ::testing::ExitedWithCode(1),
              literally("SEDBLBC.INP: BEDLDFLAG = 34 EXCEEDS LCDIM = 33"));
}

}  // namespace
}  // namespace kova
