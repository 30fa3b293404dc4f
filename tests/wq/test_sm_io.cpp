// The files of the diagenesis state: the restart written and read back (text and binary), the
// initial sets of wqsdici.inp, the text series lines and the binary series file created,
// appended and refused, and the stops on missing or bad files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "main/child_process.hpp"
#include "wq/sm_fixture.hpp"

namespace kova {
namespace {

// The fixture fills the bed state with known values, flattens it for comparison, zeroes it and
// writes the input files by hand. The restart tests save or hand-write a file, wipe the state,
// read the file back and compare the flattened lists, so a value left in memory cannot pass for
// one that was read. The other tests drive the initial sets, the text series and the binary
// series, and compare the output with exact text or with records at fixed positions. Cells run
// from 2 to LA, so a grid has LA - 1 of them. The stops are checked in child processes, which
// leaves the parent's state as it was.
class SmFiles : public testing::SmTest {
 protected:
  // A distinct value for every entry of every cell record.
  static void fill_state() {
    // One running product feeds all 18 entries of a cell, so swapped columns show up as wrong
    // values. The start differs by cell: cell 2 begins at 1.002, and its first entry is 1.002 x
    // 1.37 = 1.37274.
    for (i32 l = 2; l <= LA; ++l) {
      f32 v = 1.0f + 0.001f * static_cast<f32>(l);
      for (FArray<f32, 2>* a : {&GPON, &GPOP, &GPOC})
        for (i32 m = 1; m <= 3; ++m) (*a)(l, m) = (v *= 1.37f);
      // The product itself stays positive and only the stored copy is negated, so these nine
      // entries also test the sign column of the text file.
      for (FArray<f32, 1>* a : {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2H2S, &GPSI, &G2SI, &GBST, &GT})
        (*a)(l) = -(v *= 0.91f);
    }
  }
  // Eighteen values per cell, in the order of the restart columns. The two pool lists here, in
  // fill_state and in write_bin must keep the same order, or the comparisons no longer match entry
  // to entry.
  static std::vector<f32> records() {
    std::vector<f32> r;
    for (i32 l = 2; l <= LA; ++l) {
      for (FArray<f32, 2>* a : {&GPON, &GPOP, &GPOC})
        for (i32 m = 1; m <= 3; ++m) r.push_back((*a)(l, m));
      for (FArray<f32, 1>* a : {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2H2S, &GPSI, &G2SI, &GBST, &GT})
        r.push_back((*a)(l));
    }
    return r;
  }
  static void clear_state() {
    for (FArray<f32, 2>* a : {&GPON, &GPOP, &GPOC}) a->fill(0.0f);
    for (FArray<f32, 1>* a : {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2H2S, &GPSI, &G2SI, &GBST, &GT})
      a->fill(0.0f);
  }
  // wqsdrst.bin with the cells in the given order; bad_len shortens one cell record.
  static void write_bin(const std::vector<i32>& order, bool bad_len = false) {
    // The file is one header record, then two records per cell: the index alone, then 18 values of
    // 4 bytes, 72 in all. For the order 2, 3, 4 the last cell's values are record 1 + 2 x 3 = 7.
    RecordOut o;
    o.open_or_stop("wqsdrst.bin", FileMode::Create);
    ByteBuffer b;
    b.put(i32{96});
    b.put(1.5f);
    o.record(b);
    for (i32 l : order) {
      b.clear();
      b.put(l);
      o.record(b);
      b.clear();
      const i32 src = std::min(l, LA);  // an index off the grid carries cell LA's values
      for (FArray<f32, 2>* a : {&GPON, &GPOP, &GPOC})
        for (i32 m = 1; m <= 3; ++m) b.put((*a)(src, m));
      // Leaving out GT cuts the record to 17 x 4 = 68 bytes. The test is on the index, so if the
      // last index occurs twice in the order, both of its records are short.
      for (FArray<f32, 1>* a : {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2H2S, &GPSI, &G2SI, &GBST, &GT})
        if (!(bad_len && l == order.back() && a == &GT)) b.put((*a)(src));
      o.record(b);
    }
  }
  // Four heading lines, then one line per cell with I, J, x and y. Cell 2 gets x = 200.5 and y =
  // 14.25; the fractions .5 and .25 are exact in f32, so a test can compare them with ==.
  static void write_lxly() {
    std::string s = "T1\nT2\nT3\nI J X Y\n";
    for (i32 l = 2; l <= LA; ++l)
      s += std::to_string(IL(l)) + " " + std::to_string(JL(l)) + " " + std::to_string(100 * l) +
           ".5 " + std::to_string(7 * l) + ".25 9.0\n";
    write("lxly.inp", s);
    DXDYOPT = LA - 1;
  }
};

// The file carries every bit of the bed's state; a file of the five digits earlier writers gave,
// "(I5,1P,100E12.4)", is read to its digits.
TEST_F(SmFiles, RestartFileHasItsLayoutAndReadsBackBitForBit) {
  // 10 x 10 cells numbered from 2 give LA = 101, and the file has 2 heading lines + 100 cell lines
  // = 102.
  size_grid(10, 10);
  ASSERT_EQ(LA, 101);
  fill_state();
  // 960 steps of 360 s are 4 days, the time expected in the heading.
  N = 960;
  WSMRST();
  const std::string text = testing::slurp("#output/WQSDRST.OUT");
  const auto lines = testing::split_lines(text);
  ASSERT_EQ(lines.size(), 102u);
  EXPECT_EQ(lines[0], "CC  SM RESTART FILE TIME STEP, TIME =        960      4.00000");
  EXPECT_EQ(lines[1].substr(0, 29), "    L       GPON1       GPON2");
  // A cell line is the index in 5 columns and 18 values in 16 columns each, 293 characters.
  for (std::size_t k = 2; k < lines.size(); ++k) EXPECT_EQ(lines[k].size(), 5u + 16u * 18u) << k;
  EXPECT_EQ(lines[2].substr(0, 21), "    2  1.37273991E+00");
  // Nine significant digits are enough to give back any finite f32 exactly, so the comparison
  // below is for equality, not within a tolerance.
  const std::vector<f32> before = records();
  write("wqsdrst.inp", text);
  clear_state();
  RSMRST();
  EXPECT_EQ(records(), before);
  EXPECT_FALSE(std::filesystem::exists("#output/WQSDRST.OUT.tmp"));

  std::string old = lines[0] + "\n" + lines[1] + "\n";
  // k runs on across the cells, in step with the flat list from records().
  for (i32 l = 2, k = 0; l <= LA; ++l) {
    Fmt f("(I5,1P,100E12.4)");
    f << l;
    for (int q = 0; q < 18; ++q) f << before[static_cast<std::size_t>(k++)];
    old += f.str();
  }
  write("wqsdrst.inp", old);
  clear_state();
  RSMRST();
  const std::vector<f32> after = records();
  // Five significant digits are off by at most half a unit in the fifth. Relative to the value
  // that is largest for a mantissa near 1: 0.00005 / 1 = 5.0e-5, the tolerance used.
  for (std::size_t k = 0; k < before.size(); ++k)
    EXPECT_NEAR(after[k], before[k], 5.0e-5f * std::fabs(before[k])) << k;
}

TEST_F(SmFiles, ABinaryRestartInAnyCellOrderWinsOverTheText) {
  fill_state();
  const std::vector<f32> want = records();
  // With the cells written as 4, 3, 2, values placed by their position in the file instead of by
  // the index record would land in the wrong cells.
  std::vector<i32> rev;
  for (i32 l = LA; l >= 2; --l) rev.push_back(l);
  write_bin(rev);
  write("wqsdrst.inp", "a text restart that must not be read\n");
  clear_state();
  RSMRST();
  EXPECT_EQ(records(), want);
}

TEST_F(SmFiles, BadRestartFilesStop) {
  // In this style the child runs the test again from its start up to the statement that must exit,
  // so the setup above each such statement is repeated there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fill_state();
  struct Case {
    const char* what;
    std::vector<i32> bin;  // binary cell order; none: text file below
    bool bad_len;
    std::string text;
    const char* message;
  } cases[] = {
      {"no file", {}, false, "", "INPUT FILE NOT FOUND: WQSDRST.INP"},
      {"short record",
       {2, 3, 4},
       true,
       "",
       "WQSDRST.BIN RECORD 7 (CELL RECORD) HOLDS 68 BYTES, NOT 72"},
      {"a cell twice", {2, 3, 3}, false, "", "CELL L = 4 IS MISSING"},
      {"index off", {2, 3, 9}, false, "", "CELL INDEX L = 9 IS NOT 2 TO LA = 4"},
      {"text ends early",
       {},
       false,
       "H1\nH2\n2 1.0 2.0\n",
       "UNEXPECTED END OF FILE\n IN FILE WQSDRST.INP"},
  };
  for (const Case& c : cases) {
    // Both files go before each case: a binary restart left by an earlier case would be read in
    // place of the text.
    std::filesystem::remove("wqsdrst.bin");
    std::filesystem::remove("wqsdrst.inp");
    if (!c.bin.empty()) write_bin(c.bin, c.bad_len);
    if (!c.text.empty()) write("wqsdrst.inp", c.text);
    EXPECT_EXIT(dying([] { RSMRST(); }), ::testing::ExitedWithCode(1),
                testing::literally(c.message))
        << c.what;
  }
  // The file has the right number of lines, three for three cells, and each line is complete. Only
  // a check on which cells were seen can tell that cell 4 is absent.
  std::string dup = "H1\nH2\n";
  for (i32 l : {2, 3, 3}) {
    dup += std::to_string(l);
    for (int k = 0; k < 18; ++k) dup += " 1.0000E+00";
    dup += "\n";
  }
  std::filesystem::remove("wqsdrst.bin");
  write("wqsdrst.inp", dup);
  EXPECT_EXIT(dying([] { RSMRST(); }), ::testing::ExitedWithCode(1),
              testing::literally("CELL L = 4 IS MISSING (A CELL IS LISTED TWICE OR LEFT OUT)\n IN "
                                 "FILE WQSDRST.INP"));
}

// Builds one set: two lines ahead of the data, a line for each of the cells (2,2) to (4,2) with 18
// equal values base + I, and the marker line. With base 10, cell (2,2) holds 12 and cell (4,2)
// holds 14.
std::string ici_set(i32 marker, const char* tail, f32 base) {
  std::string s = "skipped line\nHEADER OF THE SET\n";
  for (i32 i = 2; i <= 4; ++i) {
    s += std::to_string(i) + " 2";
    for (int k = 0; k < 18; ++k) s += " " + std::to_string(base + static_cast<f32>(i));
    s += "\n";
  }
  char m[32];
  std::snprintf(m, sizeof m, "%7d %s\n", marker, tail);
  return s + m;
}

TEST_F(SmFiles, InitialSetsApplyInTurnUntilTheEndMarker) {
  ISMICOPT = 1;
  write("wqsdici.inp", "T1\nT2\nT3\n" + ici_set(2880, "   ", 10.0f) + ici_set(0, "END", 20.0f));
  i32 next = 0;
  RSMICI(next);
  // The marker that closes a set comes back as the time of the next one. The second call then
  // applies the second set, and its END clears ISMICOPT.
  EXPECT_EQ(next, 2880);
  EXPECT_EQ(GPON(2, 1), 12.0f);
  EXPECT_EQ(GT(4), 14.0f);
  EXPECT_EQ(ISMICOPT, 1);
  RSMICI(next);
  EXPECT_EQ(GPON(2, 1), 22.0f);
  EXPECT_EQ(GT(4), 24.0f);
  EXPECT_EQ(ISMICOPT, 0);
  const std::string e = echo();
  EXPECT_NE(e.find("* INITIAL CONDITIONS AT     0 TH DAY FROM MODEL START\n"), std::string::npos);
  EXPECT_NE(e.find("* INITIAL CONDITIONS AT  2880 TH DAY FROM MODEL START\n"), std::string::npos);
  EXPECT_NE(e.find("\n    2    2  0.1200E+02  0.1200E+02"), std::string::npos);
  EXPECT_NE(e.find("\n      0 END\n"), std::string::npos);
}

TEST_F(SmFiles, AnInitialSetOffTheGridOrMissingStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string bad = ici_set(0, "END", 1.0f);
  // The newline in the search ties the match to the start of a line, and + 1 keeps it out of the
  // replacement. The line of cell (3,2) becomes one for (3,99), which is off the grid.
  bad.replace(bad.find("\n3 2") + 1, 3, "3 99");
  write("wqsdici.inp", "T1\nT2\nT3\n" + bad);
  EXPECT_EXIT(dying([] {
                i32 n = 0;
                RSMICI(n);
              }),
              ::testing::ExitedWithCode(1),
              testing::literally("ERROR!! INVALID (I,J) IN FILE WQSDICI.INP"));
  std::filesystem::remove("wqsdici.inp");
  EXPECT_EXIT(dying([] {
                i32 n = 0;
                RSMICI(n);
              }),
              ::testing::ExitedWithCode(1),
              testing::literally("INPUT FILE NOT FOUND: WQSDICI.INP"));
}

TEST_F(SmFiles, SeriesLinesHaveTheirColumns) {
  ISMTS = 1;
  LSMTS(1) = 3;
  N = 120;  // 120 x 360 s = 0.5 day
  G1NH4(3) = 1.5f;
  // The three classes are 1, 2 and 4, so their sum of 7 in column 19 comes out only if each is
  // counted once.
  GPON(3, 1) = 1.0f;
  GPON(3, 2) = 2.0f;
  GPON(3, 3) = 4.0f;
  SMDIAG2(3) = -12.34f;
  SMGFLUX3(3, 3) = 0.0625f;
  // Both files start empty, so their whole content after the call must be the one line it appends.
  write("#output/WQSDTS1.OUT", "");
  write("#output/WQSDTS2.OUT", "");
  WSMTS();
  const std::string z = "  0.000E+00";
  std::string one = "    3    2    0.50000  1.500E+00";
  for (int k = 2; k <= 18; ++k) one += z;
  one += "  7.000E+00" + z + z + "\n";
  EXPECT_EQ(testing::slurp("#output/WQSDTS1.OUT"), one);
  std::string two = "    3    2    0.50000 -1.234E+01";
  for (int k = 2; k <= 20; ++k) two += z;
  two += "  6.250E-02\n";
  EXPECT_EQ(testing::slurp("#output/WQSDTS2.OUT"), two);
}

// Header fields of WQSDTS.BIN.
struct BinHeader {
  // The order is that of the file: header() takes the eight 4-byte values one after another from
  // record 1, so a field moved here must not change the order of the reads there.
  i32 blocks;
  f32 start, last, dt;
  i32 freq, vars, cells, per;
};
BinHeader header() {
  DirectFile d;
  // EXPECT and not ASSERT, because the fatal checks of GoogleTest can stand only in functions that
  // return void.
  EXPECT_TRUE(d.open("#output/WQSDTS.BIN", 128, FileMode::Append));
  std::vector<unsigned char> h;
  EXPECT_TRUE(d.read(1, h));
  ByteReader r(h);
  BinHeader b{};
  b.blocks = r.get_i32();
  b.start = r.get_f32();
  b.last = r.get_f32();
  b.dt = r.get_f32();
  b.freq = r.get_i32();
  b.vars = r.get_i32();
  b.cells = r.get_i32();
  b.per = r.get_i32();
  return b;
}

TEST_F(SmFiles, BinarySeriesIsCreatedAppendedAndRefusedWhenItDoesNotFit) {
  size_grid(10, 1);
  ASSERT_EQ(LA, 11);
  write_lxly();
  ISSDBIN = 1;
  SMTSFREQ = 720;
  INITBIN4();
  // The number of the next record to write. A block takes 1 time record + 10 cell records, so
  // block 1 fills records 66 to 76 and the next one starts at 77.
  EXPECT_EQ(IRECSDTS, 66);
  // Sets the sums as two equal steps would leave them; the file must hold the sums divided by
  // SMSUMN. With 240 steps a day, step 1440 gives a sum of 12 and a mean time of 6 days.
  auto block = [](i32 itn, f32 sod) {
    ITNWQ = itn;
    SMSUMN = 2;
    SMSUMTIME = 2.0f * static_cast<f32>(itn) / 240.0f;
    for (i32 l = 2; l <= LA; ++l) SMSUMSOD(l) = 2.0f * sod;
    WSMTSBIN();
  };
  block(720, 1.0f);
  EXPECT_EQ(IRECSDTS, 77);
  block(1441, 9.0f);  // not a multiple of the interval: nothing
  EXPECT_EQ(IRECSDTS, 77);
  // The sums are kept as well: they are cleared only with a block that is written.
  EXPECT_EQ(SMSUMN, 2);
  block(1440, 2.0f);
  block(2160, 3.0f);
  EXPECT_EQ(IRECSDTS, 99);
  // The next record is 99, so 98 records of 128 bytes are in the file.
  EXPECT_EQ(std::filesystem::file_size("#output/WQSDTS.BIN"), 98u * 128u);
  BinHeader h = header();
  EXPECT_EQ(h.blocks, 3);
  EXPECT_EQ(h.last, 9.0f);
  EXPECT_EQ(h.freq, 720);
  EXPECT_EQ(h.cells, 10);
  {
    DirectFile d;
    ASSERT_TRUE(d.open("#output/WQSDTS.BIN", 128, FileMode::Append));
    std::vector<unsigned char> r;
    ASSERT_TRUE(d.read(77, r));
    EXPECT_EQ(ByteReader(r).get_f32(), 6.0f);  // block 2 time
    ASSERT_TRUE(d.read(78, r));
    EXPECT_EQ(ByteReader(r).get_f32(), 2.0f);  // mean SOD of cell 2
    ASSERT_TRUE(d.read(26 + 2 * 10, r));
    EXPECT_EQ(ByteReader(r).get_f32(), 200.5f);  // x of cell 2 from lxly.inp
  }
  // A later run continues with block 4 and its own time step stays.
  ISSDBIN = 2;
  // Cleared so that the 3 expected below has to come from the file's header.
  NSDTSREC = 0;
  INITBIN4();
  EXPECT_EQ(NSDTSREC, 3);
  EXPECT_EQ(IRECSDTS, 99);
  EXPECT_EQ(DT, 360.0f);
  block(2880, 4.0f);
  EXPECT_EQ(header().blocks, 4);
  // A run on another step or interval cannot continue it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DT = 300.0f;
  EXPECT_EXIT(dying([] { INITBIN4(); }), ::testing::ExitedWithCode(1),
              testing::literally("WQSDTS.BIN CANNOT BE CONTINUED: ITS TIME STEP DT IS 360.0, THE "
                                 "RUN'S IS 300.0"));
  // The step is put back first, so that the interval is the only mismatch left for the second
  // stop.
  DT = 360.0f;
  SMTSFREQ = 10;
  EXPECT_EXIT(dying([] { INITBIN4(); }), ::testing::ExitedWithCode(1),
              testing::literally("ITS INTERVAL SMTSFREQ IS 720, THE RUN'S IS 10"));
}

TEST_F(SmFiles, MissingCellCentresStopBeforeTheBinaryFileIsMade) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // This is the setting that creates a new file, but write_lxly() is not called, so there are no
  // cell centres to read.
  ISSDBIN = 1;
  SMTSFREQ = 10;
  EXPECT_EXIT(dying([] { INITBIN4(); }), ::testing::ExitedWithCode(1),
              testing::literally("INPUT FILE NOT FOUND: LXLY.INP"));
  EXPECT_FALSE(std::filesystem::exists("#output/WQSDTS.BIN"));
}

}  // namespace
}  // namespace kova
