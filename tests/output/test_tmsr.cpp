// The time-series writer on a three-cell fixture: headers and record layouts byte for byte,
// file names and the two start modes, the schedule under unit and dynamic steps, the time
// windows, the known answers of every family, and the input it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hydro/hydro_test.hpp"
#include "main/child_process.hpp"
#include "output/output.hpp"
#include "transport/transport_fixture.hpp"

namespace kova {
namespace {

using testing::occurrences;

// Sets up global state by hand, calls the time-series writer TMSR and reads its files back, first
// on three cells and then through whole runs of an example. TsSetup gives the sizes that
// TmsrTest::make turns into a basin; a test then switches families on, sets values at the
// location's cell and calls TMSR once per step it needs. The writer keeps state between calls:
// TMSRFIRST marks that the files are still to be opened, and HDMTV5 counts towards the next
// record. So make resets both, and tests that set N themselves do it before each call. InflowBasin
// runs the program itself on a private copy of the example.
struct TsSetup {
  int kc = 1;
  int ntsloc = 1;
  int nsets = 1;
  int nwin = 1;
  int nsed = 0, nsnd = 0, ntox = 0, kb = 1;
};

// Every setting a test doesn't change comes from make, so a test must call make first and change
// values afterwards; a second make within a test starts over with TMSRFIRST at 1.
class TmsrTest : public testing::HydroTest {
 protected:
  // Three water cells, L = 2, 3, 4 at I = 1, 2, 3 of row J = 1; every location at cell (2, 1)
  // with all families off, one window set open from time 0 to 1e6, a time unit of 1 s.
  void make(const TsSetup& t) {
    // The dimensions are held at 1 or more even for a count of 0 and must stand before the basin
    // is made. NSTDIM has to hold the sediment, sand and toxic classes together.
    NTSLOCDIM = std::max(1, t.ntsloc);
    NTSWLISTDIM = std::max(1, t.nsets);
    NTSWINDIM = std::max(1, t.nwin);
    NSTDIM = std::max(3, t.nsed + t.nsnd + t.ntox);
    testing::TransportSetup s;
    s.ni = 3;
    s.nj = 1;
    s.kc = t.kc;
    s.nsed = t.nsed;
    s.nsnd = t.nsnd;
    s.ntox = t.ntox;
    s.kb = t.kb;
    testing::make_transport_basin(s);
    ISTRAN.fill(0);
    TSOUTOPT = 1;
    NTSLOC = t.ntsloc;
    // TSOUTV3 and TSOUTV4 bound the steps that may record, and an interval TSOUTV5 of 1 makes
    // every step in that range due.
    TSOUTV3 = 0;
    TSOUTV4 = 1000000;
    TSOUTV5 = 1;
    TSOUTV6 = t.nsets;
    TSERTIMEUNIT = 1.0f;
    TMSRFIRST = 1;
    HDMTV5 = 1;
    // TSVARSW is the number of windows in a set; TMSRCODE and TMSRFLAG hold the start and end of
    // window 1.
    for (i32 is = 1; is <= t.nsets; ++is) {
      TSVARSW(is) = 1;
      TMSRCODE(1, is) = 0.0f;
      TMSRFLAG(1, is) = 1e6f;
    }
    for (i32 m = 1; m <= t.ntsloc; ++m) {
      // TSLOC_I is the column I, TSLOCI the row J and TSLOCJ the number of the window set. Column
      // 2 is cell L = 3, which is why the tests below put their values at index 3.
      TSLOC_I(m) = 2;
      TSLOCI(m) = 1;
      TSLOCJ(m) = 1;
      TSLOCNAME(m) = "SITE " + std::to_string(m);
    }
    for (i32 l = 1; l <= LCDIM; ++l) {
      // With identity rotation, an open cell and a depth of 1, a test sees a rotated, doubled or
      // dry-cell value only if it asks for one.
      ROTUE(l) = ROTVN(l) = 1.0f;
      ROTUN(l) = ROTVE(l) = 0.0f;
      CELLSWITCH(l) = 1.0f;
      HP(l) = 1.0f;
    }
    DYNSTEP_FLAG = 0;
    DT = 1.0f;
    TIMEUNITSEC = 1.0f;
    STARTTIME = 0.0f;
    // Step 1 of 1 s from a start of 0 gives the time 1.0 that opens most of the expected records.
    N = 1;
  }
  // Switches one family group on at location m: the C87 switch number 1..8.
  static void on(i32 m, int sw) {
    // The table is indexed by sw - 1, so sw must lie in 1..8.
    FArray<i32, 1>* sws[] = {&TSLOCSW1, &TSLOCSW2, &TSLOCSW3, &TSLOCSW4,
                             &TSLOCSW5, &TSLOCSW6, &TSLOCSW7, &TSLOCSW8};
    (*sws[sw - 1])(m) = 1;
  }
  // The lines of a file, without their line ends.
  static std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    // Binary mode keeps the bytes as written, so a stray carriage return would show up in the
    // comparisons.
    std::ifstream f(path, std::ios::binary);
    for (std::string s; std::getline(f, s);) out.push_back(s);
    return out;
  }
  // The values of the last record line of a file, read back.
  static std::vector<double> last_values(const std::string& path) {
    const std::vector<std::string> ls = lines(path);
    std::vector<double> v;
    // A missing or empty file gives an empty vector, so the comparison in the test fails instead
    // of back() being called on nothing.
    if (ls.empty()) return v;
    const std::string& s = ls.back();
    // Cuts the line into fields of 12, the first being the time, and drops a shorter rest. It
    // therefore suits only records whose columns are all 12 wide, not the bed-top record with its
    // 5-wide integer. For a record of several lines it sees the last line alone.
    for (std::size_t p = 0; p + 12 <= s.size(); p += 12) v.push_back(std::stod(s.substr(p, 12)));
    return v;
  }
  static std::string pad(std::string s, std::size_t n) {
    // resize also cuts, so n must be at least the length of the text.
    s.resize(n, ' ');
    return s;
  }
};

// ---- Frame: headers, record layout, names, modes

TEST_F(TmsrTest, CreateModeWritesTheFourHeaderLinesThenTheFirstRecord) {
  make({});
  on(1, 1);
  TSLOCNAME(1) = "BASIN CENTRE";
  // The level is bottom plus depth, -4.75 + 3.5 = -1.25, and the time is 1 s / 2.0 = 0.5.
  HP(3) = 3.5f;
  BELV(3) = -4.75f;
  HBEDT(3) = 1e9f;  // too wide for F12.4
  TSERTIMEUNIT = 2.0f;
  TMSR();
  const std::vector<std::string> ls = lines("#output/SELTS01.OUT");
  ASSERT_EQ(ls.size(), 5u);
  EXPECT_EQ(ls[0], pad(" SURFACE ELEVATION & DEPTH (METERS) TIME SERIES", 80));
  EXPECT_EQ(ls[1], "  AT LOCATION  " + pad("BASIN CENTRE", 20));
  EXPECT_EQ(ls[2], "  CELL I,J =     2    1");
  // A unit of 2 s has no name, so the unit text is ten blanks.
  EXPECT_EQ(ls[3], "  TIME IN FIRST COLUMN HAS UNITS OF " + std::string(10, ' '));
  EXPECT_EQ(ls[4],
            " 0.50000E+00     -1.2500      3.5000     -4.7500 1.00000E+09      0.0000"
            "      0.0000      0.0000");
  // The first call clears the flag, so the next one appends to the files instead of creating them.
  EXPECT_EQ(TMSRFIRST, 0);
}

TEST_F(TmsrTest, UnitTextFollowsTheTimeUnit) {
  const std::pair<f32, std::string> cases[] = {{1.0f, "SECONDS   "},
                                               {60.0f, "MINUTES   "},
                                               {3600.0f, "HOURS     "},
                                               {86400.0f, "DAYS      "}};
  for (const auto& [unit, text] : cases) {
    SCOPED_TRACE(text);
    make({});
    on(1, 1);
    TSERTIMEUNIT = unit;
    N = 7200;
    TMSR();
    const std::vector<std::string> ls = lines("#output/SELTS01.OUT");
    ASSERT_EQ(ls.size(), 5u);
    EXPECT_EQ(ls[3], "  TIME IN FIRST COLUMN HAS UNITS OF " + text);
    // The time is printed with five decimals on a mantissa of at least 0.1, so rounding costs up
    // to 5e-5 of the value; the tolerance is relative for that reason. For days the value is 7200
    // / 86400 = 0.0833.
    EXPECT_NEAR(last_values("#output/SELTS01.OUT")[0], 7200.0 / unit, 5e-5 * 7200.0 / unit);
  }
}

TEST_F(TmsrTest, LongLayerListsContinueWithTheirThirteenthValueInExponentForm) {
  make({.kc = 14});
  on(1, 2);
  ISTRAN(1) = 1;
  // Each layer holds its own number, so a field shows which layer it came from.
  for (i32 k = 1; k <= KC; ++k) SAL(3, k) = static_cast<f32>(k);
  TMSR();
  const std::vector<std::string> ls = lines("#output/SALTS01.OUT");
  ASSERT_EQ(ls.size(), 6u);
  // The line holds the time and 12 layers, 13 fields of 12. Layer 13 then falls on the column that
  // carries the time on a first line and takes its exponent form; layer 14 is back in fixed form.
  EXPECT_EQ(ls[4].size(), 12u * 13u);
  EXPECT_EQ(ls[4].substr(12 * 12), "     12.0000");
  EXPECT_EQ(ls[5], " 0.13000E+02     14.0000");
  EXPECT_EQ(ls[0], pad(" SALINITY (PSU) TIME SERIES, K=1,KC", 80));
}

TEST_F(TmsrTest, SandRecordOfElevenLayersPutsItsCellValueOnTheSecondLine) {
  make({.kc = 11, .nsnd = 1});
  on(1, 2);
  ISTRAN(7) = 1;
  KBT(3) = 1;
  SNDB(3, 1, 1) = 7.0f;
  for (i32 k = 1; k <= KC; ++k) SND(3, k, 1) = 1.0f;
  // The time, the bed value and eleven layers fill the 13 fields of the first line, which pushes
  // this flux onto the second line in exponent form.
  SNDCELLFLX(3, 1) = 2.5f;
  TMSR();
  const std::vector<std::string> ls = lines("SND01TS01.OUT");
  ASSERT_EQ(ls.size(), 6u);
  EXPECT_EQ(ls[4].substr(12, 12), "      7.0000");
  EXPECT_EQ(ls[5], " 0.25000E+01");
  EXPECT_EQ(ls[0], pad(" SED CONC (MG/LITER) TIME SERIES, K=1,KC", 80));
}

TEST_F(TmsrTest, FilesAreNamedByFamilyClassAndLocation) {
  // Seven locations and eight sand classes are used so that the class and location numbers in a
  // name cannot be confused: SND02TS07 is class 2 at location 7.
  make({.ntsloc = 7, .nsnd = 8});
  on(7, 2);
  on(1, 2);
  ISTRAN(1) = 1;
  ISTRAN(7) = 1;
  TSLOCSW2(3) = 2;  // a switch counts only when it equals 1
  TMSR();
  for (const char* f : {"SND02TS07.OUT", "SBL08TS01.OUT", "SBL08TS07.OUT", "SND08TS01.OUT",
                        "#output/SALTS07.OUT", "#output/SALTS01.OUT", "#output/BEDTS07.OUT"})
    EXPECT_TRUE(std::filesystem::exists(f)) << f;
  EXPECT_FALSE(std::filesystem::exists("#output/SALTS03.OUT"));
  // The sand class files go to the working directory, while the salinity and bed files go to
  // #output.
  EXPECT_FALSE(std::filesystem::exists("#output/SND02TS07.OUT"));
  EXPECT_FALSE(std::filesystem::exists("SND09TS07.OUT"));
  EXPECT_EQ(lines("SBL08TS01.OUT")[0], pad(" SED BED LOAD QSX QSY (GM/S) CQSX CQSY (MG/L) ", 80));
}

TEST_F(TmsrTest, CreateModeReplacesOldFilesAndAppendModeExtendsThem) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    {
      // The temporary streams close at the end of each statement, so the old line is on disk
      // before TMSR opens the files.
      std::ofstream("#output/SELTS01.OUT") << "OLD LINE\n";
      std::ofstream("SND01TS01.OUT") << "OLD LINE\n";
    }
    // The pass for mode 1 leaves this file behind; append mode must find it missing for the last
    // check of the loop.
    std::filesystem::remove("#output/UVETS01.OUT");
    make({.nsnd = 1});
    on(1, 1);
    on(1, 2);
    on(1, 4);
    ISTRAN(7) = 1;
    TSOUTOPT = mode;
    TMSR();
    N = 2;
    TMSR();
    for (const char* f : {"#output/SELTS01.OUT", "SND01TS01.OUT"}) {
      const std::vector<std::string> ls = lines(f);
      if (mode == 2) {
        // The old line plus two records in append mode, against four header lines plus two records
        // in create mode.
        ASSERT_EQ(ls.size(), 3u) << f;
        EXPECT_EQ(ls[0], "OLD LINE");
      } else {
        ASSERT_EQ(ls.size(), 6u) << f;
        EXPECT_NE(ls[0].find("TIME SERIES"), std::string::npos) << f;
      }
      // The last record belongs to step 2: the second call extended the file in both modes.
      EXPECT_EQ(ls.back().substr(0, 12), " 0.20000E+01");
    }
    // A missing file is made without a header in append mode.
    EXPECT_EQ(lines("#output/UVETS01.OUT").size(), mode == 2 ? 2u : 6u);
  }
}

TEST_F(TmsrTest, BedTopRecordKeepsItsIntegerColumnBlankOnFurtherLines) {
  // A record has four bed values plus one fraction per class, and the first line has room for 14.
  // Eleven classes make 15 values and leave one for the second line; twelve make 16 and leave two,
  // which is the smallest case that reaches past the blank integer column.
  for (int classes : {11, 12}) {
    SCOPED_TRACE(classes);
    make({.nsed = 2, .nsnd = classes - 2, .kb = 3});
    on(1, 2);
    ISTRAN(6) = 1;
    KBT(3) = 2;
    HBED(3, 1) = 0.1f;
    HBED(3, 2) = 0.2f;
    HBEDT(3) = 0.3f;
    VRDBED(3, 2) = 1.5f;
    // Class ns has the fraction 0.01 ns, so the values that wrap, 0.11 and 0.12, name their
    // classes.
    for (i32 ns = 1; ns <= classes; ++ns) BEDVOLFRAC(3, 2, ns) = 0.01f * ns;
    TMSR();
    const std::vector<std::string> ls = lines("#output/BEDTS01.OUT");
    ASSERT_EQ(ls.size(), 6u);
    // Layer KBT = 2 is the top: the integer 2 and the thickness 0.2 belong to it, and 0.1 is what
    // lies below it out of a total of 0.3.
    EXPECT_EQ(ls[4].substr(0, 29), " 0.10000E+01    2      0.2000");
    EXPECT_EQ(ls[4].substr(29, 36), "      0.1000      0.3000      1.5000");
    // 12 columns of time and 5 of integer make 17, followed by 14 fields of 12.
    EXPECT_EQ(ls[4].size(), 17u + 14u * 12u);
    if (classes == 11)
      EXPECT_EQ(ls[5], " 0.11000E+00");
    else
      EXPECT_EQ(ls[5], " 0.11000E+00" + std::string(5, ' ') + "      0.1200");
  }
}

// ---- Schedule

TEST(TmsrSchedule, RecordsFallEveryIntervalOfBaseSteps) {
  // The five cases call tmsr_due directly, without files. With steps of 3 and an interval of 4 a
  // record can't fall on every fourth base step; the remainder carries over, so the gaps run 6, 3,
  // 3 and three records span 12 base steps, a mean of 4. Steps longer than the interval record at
  // each step from the second on.
  struct Case {
    const char* name;
    i32 v3, v4, v5;
    std::vector<i32> increments;  // base steps of each step, repeated to the end
    i32 steps;
    std::vector<i32> records;  // N of the steps with a record
  };
  const Case cases[] = {
      {"unit steps", 5, 20, 4, {1}, 30, {8, 12, 16, 20}},
      {"unit steps from the start", 0, 13, 4, {1}, 30, {4, 8, 12}},
      {"steps of 3", 0, 100, 4, {3}, 14, {6, 12, 15, 18, 24, 27, 30, 36, 39, 42}},
      {"varying steps", 0, 100, 5, {1, 2, 3}, 12, {7, 12, 18, 21}},
      {"steps longer than the interval", 0, 100, 2, {5}, 6, {10, 15, 20, 25, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSOUTV3 = c.v3;
    TSOUTV4 = c.v4;
    TSOUTV5 = c.v5;
    // The counter outlives a case, so each one has to start it at 1 again.
    HDMTV5 = 1;
    i32 n = 0;
    std::vector<i32> got;
    for (i32 s = 0; s < c.steps; ++s) {
      const i32 inc = c.increments[s % c.increments.size()];
      n += inc;
      // tmsr_due moves the counter, and the && keeps it from being called outside the step range.
      // Counting therefore starts at TSOUTV3: from step 5 with an interval of 4 the steps 5, 6, 7
      // and 8 are counted and the first record is at 8.
      if (TSOUTV3 <= n && n <= TSOUTV4 && tmsr_due(inc)) got.push_back(n);
      EXPECT_GE(HDMTV5, 1);
      // The counter never runs away, even with steps longer than the interval: for an interval of
      // 2 and steps of 5 it stays at 6 or below.
      EXPECT_LE(HDMTV5, TSOUTV5 - 1 + inc);
    }
    EXPECT_EQ(got, c.records);
  }
}

// ---- Windows

TEST_F(TmsrTest, RecordsOnlyWhileAWindowOfTheSetHoldsTheTime) {
  // With a step of 1 s and a start of 0 the step number is also the time. Where two windows
  // overlap, time 25 lies in both and still gives one record.
  struct Case {
    const char* name;
    std::vector<std::pair<f32, f32>> windows;
    std::vector<i32> steps;
    std::vector<double> times;  // record times written
  };
  const Case cases[] = {
      {"two windows", {{0, 10}, {20, 30}}, {5, 15, 25, 35}, {5, 25}},
      {"overlapping windows", {{0, 30}, {20, 30}}, {5, 15, 25, 35}, {5, 15, 25}},
      {"no window held the time yet", {{20, 30}}, {5, 15, 25}, {25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make({.nwin = 2});
    on(1, 1);
    // Room is made for two windows, but this count decides how many are looked at; the
    // single-window case leaves the second slot unused.
    TSVARSW(1) = static_cast<i32>(c.windows.size());
    for (std::size_t j = 0; j < c.windows.size(); ++j) {
      TMSRCODE(j + 1, 1) = c.windows[j].first;
      TMSRFLAG(j + 1, 1) = c.windows[j].second;
    }
    for (i32 n : c.steps) {
      N = n;
      TMSR();
    }
    std::vector<double> got;
    const std::vector<std::string> ls = lines("#output/SELTS01.OUT");
    // The records start after the four header lines.
    for (std::size_t i = 4; i < ls.size(); ++i) got.push_back(std::stod(ls[i].substr(0, 12)));
    EXPECT_EQ(got, c.times);
  }
}

// ---- Known answers of the hydrodynamic families

TEST_F(TmsrTest, DepthAveragedVelocityDoublesAtOpenBoundaryCellsOnly) {
  // The velocity is the mean flow of the cell and its neighbour over width times depth: (2 + 0) /
  // 2 / (10 * 1) = 0.1 m/s, written as 10 cm/s. A switch of 0 marks the open boundary and doubles
  // it to 20.
  for (f32 cellswitch : {0.0f, 1.0f}) {
    SCOPED_TRACE(cellswitch);
    make({});
    on(1, 4);
    CELLSWITCH(3) = cellswitch;
    QXEXT(3) = 2.0f;
    QXEXT(4) = 0.0f;
    DYCELL(3) = 10.0f;
    DXCELL(3) = 10.0f;
    HP(3) = 1.0f;
    HDMTACC3(3) = 1e-4f;
    HDMTACC3(4) = 3e-4f;
    BEDSTRESS3(3) = 2e-4f;
    TMSR();
    const std::vector<double> v = last_values("#output/UVETS01.OUT");
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[1], cellswitch == 0.0f ? 20.0 : 10.0);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v[3], 2.0);  // 5000 (1e-4 + 3e-4), never doubled
    // The bed stress is taken from the cell alone, 1e4 * 2e-4 = 2.
    EXPECT_EQ(v[5], 2.0);
  }
}

TEST_F(TmsrTest, DryCellOrCellOfNoAreaWritesZeroInPlaceOfADivision) {
  make({});
  on(1, 1);
  on(1, 4);
  // A depth of 0 makes the flow area 0, and a cell area of 0 takes the divisor of the loss rate
  // away. Both quotients must come out as 0, while the loss volume itself, 5, is still written.
  HP(3) = 0.0f;
  QXEXT(3) = 2.0f;
  DYCELL(3) = 10.0f;
  CELLAREA(3) = 0.0f;
  DRYLOSSVOL(3) = 5.0f;
  TMSR();
  EXPECT_EQ(last_values("#output/UVETS01.OUT")[1], 0.0);
  EXPECT_EQ(last_values("#output/SELTS01.OUT")[6], 0.0);
  EXPECT_EQ(last_values("#output/SELTS01.OUT")[7], 5.0);
}

TEST_F(TmsrTest, MixingRecordsAreViscosityTimesDepthInSquareCentimetres) {
  // Three layers have two interfaces, so each record holds the time and two values. Viscosity in
  // m2/s times the depth of 2 and 1e4 gives 1e-4 * 2 * 1e4 = 2 and 3e-4 * 2 * 1e4 = 6.
  make({.kc = 3});
  on(1, 3);
  HP(3) = 2.0f;
  AV(3, 1) = 1e-4f;
  AV(3, 2) = 3e-4f;
  AB(3, 1) = 5e-5f;
  AB(3, 2) = 0.0f;
  TMSR();
  const std::vector<double> av = last_values("#output/AVVTS01.OUT");
  const std::vector<double> ab = last_values("#output/AVBTS01.OUT");
  EXPECT_EQ(av, (std::vector<double>{1.0, 2.0, 6.0}));
  EXPECT_EQ(ab, (std::vector<double>{1.0, 1.0, 0.0}));
}

TEST_F(TmsrTest, SourceRecordSumsSubgridChannelLinksByType) {
  // Cell 3 is the first cell of every link; a link moves its flow from the other cell to it.
  struct Case {
    // The expected sums: type 1 links along U, type 2 along V, type 3 does both and type 0
    // neither. What cell 3 gains its partner loses, so each pair adds up to 0.
    i32 type;
    f64 sumu3, sumv3, sumu2, sumv4;
  };
  const Case cases[] = {{1, 1.5, 0.0, -1.5, 0.0},
                        {2, 0.0, 0.25, 0.0, -0.25},
                        {3, 1.5, 0.25, -1.5, -0.25},
                        {0, 0.0, 0.0, 0.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    make({.ntsloc = 3});
    for (i32 m = 1; m <= 3; ++m) {
      on(m, 7);
      // Location m moves to column m, which is cell L = m + 1: the files of locations 1, 2 and 3
      // show cells 2, 3 and 4.
      TSLOC_I(m) = m;
    }
    NCHANCON = 1;
    CHANTYPE(1) = c.type;
    // Cell 2 is the partner along U with the flow 1.5, cell 4 the partner along V with the flow
    // 0.25.
    CHANLCHAN2(1) = 3;
    CHANLCHAN(1) = 2;
    CHANLHOST(1) = 4;
    CHANFLOWB(1) = 1.5f;
    CHANFLOWA(1) = 0.25f;
    QSUMCELL(3) = 2.0f;
    TMSR();
    const std::vector<double> at3 = last_values("#output/QQETS02.OUT");
    ASSERT_EQ(at3.size(), 10u);
    // The cell's own source stays in its column and isn't mixed with the link sums.
    EXPECT_EQ(at3[1], 2.0);
    EXPECT_EQ(at3[6], c.sumu3);
    EXPECT_EQ(at3[7], c.sumv3);
    EXPECT_EQ(last_values("#output/QQETS01.OUT")[6], c.sumu2);
    EXPECT_EQ(last_values("#output/QQETS03.OUT")[7], c.sumv4);
  }
}

TEST_F(TmsrTest, SurfaceRecordGivesLevelDepthAndBottom) {
  make({});
  on(1, 1);
  HP(3) = 3.5f;
  BELV(3) = -4.75f;
  TMSR();
  const std::vector<std::string> ls = lines("#output/SELTS01.OUT");
  EXPECT_EQ(ls.back().substr(12, 36), "     -1.2500      3.5000     -4.7500");
}

TEST_F(TmsrTest, LayerVelocitiesGoEastAndNorthBottomLayerFirst) {
  make({.kc = 2});
  on(1, 6);
  on(1, 8);
  // A grid turned by 90 degrees: the grid's U is north, its V west.
  ROTUE(3) = 0.0f;
  // East is ROTUE * U + ROTVE * V and north is ROTUN * U + ROTVN * V.
  ROTVE(3) = -1.0f;
  ROTUN(3) = 1.0f;
  ROTVN(3) = 0.0f;
  // U is set on both faces, so the mean in layer 1 is 0.1 m/s and goes north as 10 cm/s. V is set
  // on one face, so the mean in layer 2 is 0.2 / 2 = 0.1 and goes east as -10.
  UVEL(3, 1) = 0.1f;
  UVEL(4, 1) = 0.1f;
  VVEL(3, 2) = 0.2f;
  QSUMLK(3, 1) = 0.5f;
  QSUMLK(3, 2) = 1.5f;
  TMSR();
  EXPECT_EQ(last_values("#output/U3DTS01.OUT"), (std::vector<double>{1.0, 0.0, -10.0}));
  EXPECT_EQ(last_values("#output/V3DTS01.OUT"), (std::vector<double>{1.0, 10.0, 0.0}));
  EXPECT_EQ(last_values("#output/Q3DTS01.OUT"), (std::vector<double>{1.0, 0.5, 1.5}));
}

// ---- Known answers of the constituent and bed families

TEST_F(TmsrTest, ToxicPhasesPerVolumePoreVolumeAndSedimentMass) {
  // Three bed layers with KBT = 2 leave layer 3 above the top of the bed, so each bed file must
  // end in a 0 although that layer has been given values.
  make({.kc = 2, .nsed = 1, .ntox = 1, .kb = 3});
  on(1, 2);
  ISTRAN(5) = 1;
  const i32 l = 3;
  KBT(l) = 2;
  for (i32 k = 1; k <= 2; ++k) {
    TOX(l, k, 1) = 10.0f;
    TOXWFPART(l, k, 1) = 0.4f;
    TOXWAUX1(l, k, 1) = 0.5f;
    TOXWAUX2(l, k, 1) = 0.1f;
  }
  SEDCONC0(l, 1) = 30.0f;
  SNDCONC0(l, 1) = 20.0f;  // layer 2 holds no sediment: its particulate stays per volume
  for (i32 kb = 1; kb <= 3; ++kb) {
    // The bed concentration is mass over thickness, 2 / 0.1 = 20 per total volume. The dissolved
    // and complexed shares are divided by the porosity as well: 0.25 * 20 / 0.5 = 10 and 0.05 * 20
    // / 0.5 = 2.
    TOXB(l, kb, 1) = 2.0f;
    HBED(l, kb) = 0.1f;
    PORBED(l, kb) = 0.5f;
    TOXBAUX1(l, kb, 1) = 0.25f;
    TOXBAUX2(l, kb, 1) = 0.05f;
    TOXBFPART(l, kb, 1) = 0.5f;
    BEDLAYTOT(l, kb) = 60.0f;
    SNDBTOT(l, kb) = 40.0f;
  }
  PORBED(l, 1) = 0.0f;  // an empty pore space gives 0, not infinity
  TMSR();
  // Layer 1 has a particulate part of 0.4 * 10 = 4 on 30 + 20 = 50 of sediment, so 1000 * 4 / 50 =
  // 80 per sediment mass. Layer 2 keeps the plain 4.
  EXPECT_EQ(last_values("TXWP01TS01.OUT"), (std::vector<double>{1.0, 80.0, 4.0}));
  EXPECT_EQ(last_values("TXWT01TS01.OUT"), (std::vector<double>{1.0, 10.0, 10.0}));
  EXPECT_EQ(last_values("TXWF01TS01.OUT"), (std::vector<double>{1.0, 5.0, 5.0}));
  EXPECT_EQ(last_values("TXWC01TS01.OUT"), (std::vector<double>{1.0, 1.0, 1.0}));
  EXPECT_EQ(last_values("TXBT01TS01.OUT"), (std::vector<double>{1.0, 20.0, 20.0, 0.0}));
  EXPECT_EQ(last_values("TXBF01TS01.OUT"), (std::vector<double>{1.0, 0.0, 10.0, 0.0}));
  EXPECT_EQ(last_values("TXBC01TS01.OUT"), (std::vector<double>{1.0, 0.0, 2.0, 0.0}));
  // The particulate share per sediment mass is 1000 * 0.5 * 2 / (60 + 40) = 10, the same in both
  // layers because porosity plays no part in it.
  EXPECT_EQ(last_values("TXBP01TS01.OUT"), (std::vector<double>{1.0, 10.0, 10.0, 0.0}));
  // Bed values at the top layer per total volume, water values of the bottom layer.
  EXPECT_EQ(last_values("TOX01TS01.OUT"),
            (std::vector<double>{1.0, 20.0, 5.0, 1.0, 10.0, 10.0, 5.0, 1.0, 4.0}));
  EXPECT_EQ(lines("TOX01TS01.OUT")[0],
            pad(" TOXIC CONC (M/TOT VOL - UG/LITER) 1-4 BED,5-8 WC", 80));
}

TEST_F(TmsrTest, ToxicsWithoutABedWriteZeroBedValues) {
  make({.ntox = 1, .kb = 2});
  on(1, 2);
  ISTRAN(5) = 1;
  // With no top layer the four bed columns must be 0, even though layer 1 has a toxic mass and a
  // thickness that would give 20.
  KBT(3) = 0;
  TOX(3, 1, 1) = 10.0f;
  TOXB(3, 1, 1) = 2.0f;
  HBED(3, 1) = 0.1f;
  TMSR();
  EXPECT_EQ(last_values("TOX01TS01.OUT"),
            (std::vector<double>{1.0, 0.0, 0.0, 0.0, 0.0, 10.0, 0.0, 0.0, 0.0}));
  EXPECT_EQ(last_values("TXBT01TS01.OUT"), (std::vector<double>{1.0, 0.0, 0.0}));
}

TEST_F(TmsrTest, ArmouringAddsTheLayerBelowTheTopOnlyWhenThereIsOne) {
  struct Case {
    i32 isndal, kbt;
    f64 sed, snd;
  };
  // With ISNDAL = 2 and two layers the sediment is 1 + 2 = 3 and the sand 10 + 20 = 30. Without
  // armouring only the top layer counts, and with one layer or none there is nothing below to add.
  const Case cases[] = {{2, 2, 3.0, 30.0}, {0, 2, 2.0, 20.0}, {2, 1, 1.0, 10.0}, {2, 0, 0.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.isndal) + " " + std::to_string(c.kbt));
    make({.nsed = 1, .nsnd = 1, .kb = 2});
    on(1, 2);
    ISTRAN(6) = ISTRAN(7) = 1;
    ISNDAL = c.isndal;
    KBT(3) = c.kbt;
    BEDLAYTOT(3, 1) = 1.0f;
    BEDLAYTOT(3, 2) = 2.0f;
    SNDB(3, 1, 1) = 10.0f;
    SNDB(3, 2, 1) = 20.0f;
    SEDCONC0(3, 1) = 7.0f;
    TMSR();
    EXPECT_EQ(last_values("#output/SEDTS01.OUT"), (std::vector<double>{1.0, c.sed, 7.0}));
    EXPECT_EQ(last_values("SND01TS01.OUT")[1], c.snd);
  }
}

TEST_F(TmsrTest, BedLoadRatiosAreKeptByTheWriterAndSummedByTheTransportRecord) {
  make({.nsnd = 2});
  on(1, 2);
  on(1, 5);
  ISTRAN(7) = 1;
  const i32 l = 3;
  // The ratios are bed load over flow, 1 / 2 and 3 / 2 along X, 2 / 4 and 6 / 4 along Y, so both
  // directions sum to 2.
  QXEXT(l) = 2.0f;
  QYEXT(l) = 4.0f;
  QSBDLDX(l, 1) = 1.0f;
  QSBDLDX(l, 2) = 3.0f;
  QSBDLDY(l, 1) = 2.0f;
  QSBDLDY(l, 2) = 6.0f;
  SNDEQCONC(l, 2) = 0.75f;
  // Marker values in the state arrays: the writer has its own ratios here, and the checks at the
  // end would show it if it had written into these.
  SNDOUTA(l, 1) = 99.0f;
  SNDOUTB(l, 2) = 77.0f;
  TMSR();
  EXPECT_EQ(last_values("SBL02TS01.OUT"), (std::vector<double>{1.0, 3.0, 6.0, 1.5, 1.5, 0.75}));
  EXPECT_EQ(last_values("#output/UVTTS01.OUT"),
            (std::vector<double>{1.0, 2.0, 4.0, 4.0, 8.0, 2.0, 2.0}));
  // With no flow the ratio of the last call stands, and the transport record sums it.
  QXEXT(l) = 0.0f;
  QSBDLDX(l, 1) = 5.0f;
  N = 2;
  TMSR();
  // The X ratio stays at the 0.5 of the first call although the load is now 5, since there is no
  // flow to divide by; the load itself is written as it stands.
  EXPECT_EQ(last_values("SBL01TS01.OUT"), (std::vector<double>{2.0, 5.0, 2.0, 0.5, 0.5, 0.0}));
  EXPECT_EQ(last_values("#output/UVTTS01.OUT"),
            (std::vector<double>{2.0, 0.0, 4.0, 8.0, 8.0, 2.0, 2.0}));
  // The bed-load step's values in the state are untouched.
  EXPECT_EQ(SNDOUTA(l, 1), 99.0f);
  EXPECT_EQ(SNDOUTA(l, 2), 0.0f);
  EXPECT_EQ(SNDOUTB(l, 2), 77.0f);
}

TEST_F(TmsrTest, TransportRecordSumsTheStateRatiosWithoutTheBedLoadFamily) {
  make({.nsnd = 2});
  // Only the transport record is on, so no ratios come from the bed-load family and the sums are
  // taken from the state: 1.25 + 0.5 = 1.75 and 0 + 2 = 2.
  on(1, 5);
  SNDOUTA(3, 1) = 1.25f;
  SNDOUTA(3, 2) = 0.5f;
  SNDOUTB(3, 2) = 2.0f;
  TMSR();
  const std::vector<double> v = last_values("#output/UVTTS01.OUT");
  EXPECT_EQ(v[5], 1.75);
  EXPECT_EQ(v[6], 2.0);
}

TEST_F(TmsrTest, ConstituentAndWaterQualityRecordsCarryTheirLayers) {
  make({.kc = 2});
  // The last dimension starts at 0, so the constituent numbers 6, 14 and 19 used below are direct
  // indices.
  WQCONC.allocate(Dim(LCDIM), Dim(KCDIM), Dim(0, 21));
  on(1, 2);
  ISTRAN(2) = ISTRAN(3) = ISTRAN(4) = ISTRAN(8) = 1;
  // Each constituent is set in a single layer, so swapped layers or a mixed-up constituent would
  // show in the record.
  TEM(3, 2) = 12.5f;
  DYE(3, 1) = 0.25f;
  SFL(3, 2) = 3.0f;
  WQCONC(3, 1, 19) = 8.0f;
  WQCONC(3, 2, 6) = 4.0f;
  WQCONC(3, 2, 14) = 0.5f;
  TMSR();
  EXPECT_EQ(last_values("#output/TEMTS01.OUT"), (std::vector<double>{1.0, 0.0, 12.5}));
  EXPECT_EQ(last_values("#output/DYETS01.OUT"), (std::vector<double>{1.0, 0.25, 0.0}));
  EXPECT_EQ(last_values("#output/SFLTS01.OUT"), (std::vector<double>{1.0, 0.0, 3.0}));
  EXPECT_EQ(last_values("#output/DOXTS01.OUT"), (std::vector<double>{1.0, 8.0, 0.0}));
  EXPECT_EQ(last_values("#output/TOCTS01.OUT"), (std::vector<double>{1.0, 0.0, 4.0}));
  EXPECT_EQ(last_values("#output/NHXTS01.OUT"), (std::vector<double>{1.0, 0.0, 0.5}));
  EXPECT_EQ(lines("#output/SFLTS01.OUT")[0], pad(" DYE CONC (KG/M**3) TIME SERIES, K=1,KC", 80));
  // ISTRAN(1), (6) and (7) are still 0: the location's switch alone does not make a salinity or
  // bed file.
  EXPECT_FALSE(std::filesystem::exists("#output/SALTS01.OUT"));
  EXPECT_FALSE(std::filesystem::exists("#output/BEDTS01.OUT"));
}

// ---- Input the writer refuses

TEST_F(TmsrTest, BadCardsStopBeforeAnyFileWithAMessageNamingTheCard) {
  struct Case {
    const char* name;
    // A lambda without captures converts to this plain function pointer; it changes the global
    // state directly and so must run after make.
    void (*set)();
    const char* message;  // a regular expression
    const char* card;
  };
  // The first case raises the room together with the count, so that the limit of 99 is met and not
  // the one on room, which the second case covers.
  const Case cases[] = {
      {"100 locations", [] { NTSLOC = NTSLOCDIM = 100; },
       " NUMBER OF TIME SERIES LOCATIONS EXCEED 99", "C84"},
      {"more locations than room", [] { NTSLOC = 2; },
       " NUMBER OF TIME SER LOC, MLTMSR, EXCEEDS DIM, MLTMSRM", "C84"},
      {"cell outside the grid", [] { TSLOC_I(1) = 4; }, "ROW 1 .*CELL I,J = 4, 1 LIES OUTSIDE",
       "C87"},
      {"land cell", [] { LIJ(2, 1) = 0; }, "ROW 1 .*CELL I,J = 2, 1 IS NO WATER CELL", "C87"},
      {"window set 0", [] { TSLOCJ(1) = 0; }, "WINDOW SET = 0 LIES OUTSIDE 1..1", "C87"},
      {"no window sets", [] { TSOUTV6 = 0; }, "WINDOW SET = 1 LIES OUTSIDE 1..0", "C87"},
      {"interval 0", [] { TSOUTV5 = 0; }, "TSOUTV5 = 0: ", "C84"},
      {"time unit 0", [] { TSERTIMEUNIT = 0.0f; }, "TSERTIMEUNIT = 0", "C84"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make({});
    on(1, 1);
    c.set();
    // The statement runs in a child process, so the exit does not end the test program. What it
    // leaves for the parent to check is on disk: the log text and the absence of a series file.
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(tmsr_check_input()), ::testing::ExitedWithCode(1),
                c.message);
    EXPECT_NE(log_text().find(std::string("ON CARD ") + c.card + " OF KOVA.INP"), std::string::npos)
        << log_text();
    EXPECT_FALSE(std::filesystem::exists("#output/SELTS01.OUT"));
  }
}

TEST_F(TmsrTest, FileThatCannotBeMadeStopsTheRunNamingIt) {
  make({});
  on(1, 1);
  // A directory that is not empty takes the file's name, so the file cannot be opened for writing.
  std::filesystem::create_directories("#output/SELTS01.OUT/in-the-way");
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(TMSR()), ::testing::ExitedWithCode(1),
              "CANNOT OPEN OUTPUT FILE: #output/SELTS01.OUT");
  std::filesystem::remove_all("#output/SELTS01.OUT");
}

TEST_F(TmsrTest, RecordThatCannotBeWrittenStopsTheRunNamingTheFile) {
  make({});
  on(1, 1);
  // The first call makes the file and clears TMSRFIRST, so the call in the child process opens the
  // name again to append, by then a link to /dev/full. That device opens normally and reports no
  // space on every write, which separates a failed write from a failed open.
  TMSR();
  std::filesystem::remove("#output/SELTS01.OUT");
  std::filesystem::create_symlink("/dev/full", "#output/SELTS01.OUT");
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(TMSR()), ::testing::ExitedWithCode(1),
              "CANNOT WRITE OUTPUT FILE: #output/SELTS01.OUT \\(No space left on device\\)");
  std::filesystem::remove("#output/SELTS01.OUT");
}

TEST_F(TmsrTest, WindowThatEndsBeforeItStartsIsOnlyAWarning) {
  make({});
  on(1, 1);
  TMSRCODE(1, 1) = 10.0f;
  TMSRFLAG(1, 1) = 5.0f;
  // The check has to return here, unlike for the refused cards, and only the log tells of the
  // window.
  tmsr_check_input();
  EXPECT_NE(log_text().find("WINDOW 1 OF SET 1 STARTS AT 10.0 AFTER ITS END 5.0: IT NEVER OPENS"),
            std::string::npos)
      << log_text();
}

// ---- The example: a closed basin fed by a river, the time series at the river cell

using Changes = std::vector<std::pair<std::string, std::string>>;

// Holds one private copy of the example for as long as the object lives. Runs go on in the same
// directory, so a second run finds the files of the first, which the append test builds on.
class InflowBasin {
 public:
  // A copy of the example with the cards changed as given (each text replaced once).
  explicit InflowBasin(const Changes& changes = {}) {
    testing::copy_example(dir_, "inflow-basin");
    std::string kova = testing::read_file(dir_ / "KOVA.INP");
    for (const auto& [from, to] : changes) {
      const std::size_t at = kova.find(from);
      // A text that is not found must fail the test, or the run would quietly use the unchanged
      // card. An ASSERT cannot stand in a constructor, so the check records the failure and the
      // next line skips the replacement.
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) kova.replace(at, from.size(), to);
    }
    testing::write_file(dir_ / "KOVA.INP", kova);
  }
  testing::RunResult run(int threads = 1) {
    // -NT passes the thread count, and the run is ended after 300 s.
    testing::RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP", "-NT" + std::to_string(threads)};
    o.cwd = dir_.path();
    o.timeout = 300.0;
    // Threads that sleep at a barrier in place of spinning keep a run quick on a busy machine.
    o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
    return testing::run_program(o);
  }
  std::string file(const std::string& name) const { return testing::read_file(dir_ / name); }
  std::vector<std::string> lines(const std::string& name) const {
    return testing::split_lines(file(name));
  }
  // Value v (0 the time) of every record of a file, after its four header lines.
  std::vector<double> column(const std::string& name, int v) const {
    std::vector<double> out;
    const std::vector<std::string> ls = lines(name);
    // Works only where every column is 12 wide and a record is one line, as in the files read
    // below.
    for (std::size_t i = 4; i < ls.size(); ++i) out.push_back(std::stod(ls[i].substr(12 * v, 12)));
    return out;
  }
  const testing::TempDir& dir() const { return dir_; }

 private:
  testing::TempDir dir_;
};

const char* const kExampleFiles[] = {"SELTS01.OUT", "UVETS01.OUT", "UVTTS01.OUT", "U3DTS01.OUT",
                                     "V3DTS01.OUT", "QQETS01.OUT", "Q3DTS01.OUT", "AVVTS01.OUT",
                                     "AVBTS01.OUT", "SALTS01.OUT"};

TEST(InflowBasinExample, SurfaceRisesByTheInflowOverTheBasinArea) {
  InflowBasin b;
  const testing::RunResult r = b.run();
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // Records every 60 steps of 30 s up to the last step, 2882: 48 of them, time in hours.
  for (const char* f : kExampleFiles) {
    SCOPED_TRACE(f);
    const std::vector<std::string> ls = b.lines(std::string("#output/") + f);
    // The records lie at steps 60, 120, ... 2880: the first at 60 * 30 s = 0.5 h, the last at
    // 86400 s = 24 h.
    ASSERT_EQ(ls.size(), 4u + 48u);
    EXPECT_EQ(ls[1].substr(0, 25), "  AT LOCATION  RIVER CELL");
    EXPECT_EQ(ls[2], "  CELL I,J =     9    3");
    EXPECT_EQ(ls[3], "  TIME IN FIRST COLUMN HAS UNITS OF HOURS     ");
    EXPECT_EQ(ls[4].substr(0, 12), " 0.50000E+00");
    EXPECT_EQ(ls.back().substr(0, 12), " 0.24000E+02");
  }
  // 2 m3/s for a day over 24 cells of 100 m x 100 m: 0.72 m.
  const std::vector<double> surface = b.column("#output/SELTS01.OUT", 1);
  // A tolerance of 0.5 % of 0.72 is 0.0036 m. The next check uses the same width for the first
  // record, where 2 * 1800 / 240000 = 0.015 m.
  EXPECT_NEAR(surface.back(), 2.0 * 86400.0 / 240000.0, 0.005 * 0.72);
  EXPECT_NEAR(surface.front(), 2.0 * 1800.0 / 240000.0, 0.005 * 0.72);
  for (double q : b.column("#output/QQETS01.OUT", 1)) EXPECT_EQ(q, 2.0);
}

TEST(InflowBasinExample, BasinAtRestKeepsItsLevelAndHasNoVelocity) {
  InflowBasin b;
  {
    std::string q = b.file("QSER.INP");
    const std::string from = "  0.  2.0\n  2.  2.0";
    const std::size_t at = q.find(from);
    ASSERT_NE(at, std::string::npos);
    // Both points of the inflow series become 0, so the flow interpolated between them is 0 as
    // well.
    q.replace(at, from.size(), "  0.  0.0\n  2.  0.0");
    testing::write_file(b.dir() / "QSER.INP", q);
  }
  const testing::RunResult r = b.run();
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  for (int v = 1; v <= 4; ++v)
    for (double x : b.column("#output/UVETS01.OUT", v)) EXPECT_EQ(x, 0.0) << v;
  for (double z : b.column("#output/SELTS01.OUT", 1)) EXPECT_EQ(z, 0.0);
  // Without this count the loops above would also pass on files that have no records.
  EXPECT_EQ(b.column("#output/SELTS01.OUT", 1).size(), 48u);
}

TEST(InflowBasinExample, FilesAreTheSameOnOneAndFourThreads) {
  InflowBasin one, four;
  ASSERT_EQ(one.run(1).code, 0);
  ASSERT_EQ(four.run(4).code, 0);
  for (const char* f : kExampleFiles) {
    const std::string name = std::string("#output/") + f;
    // The files are compared as whole texts, so a difference in the last printed digit already
    // fails.
    EXPECT_EQ(one.file(name), four.file(name)) << f;
  }
}

TEST(InflowBasinExample, AppendModeExtendsTheFilesOfAnEarlierRun) {
  InflowBasin b;
  ASSERT_EQ(b.run().code, 0);
  std::string kova = b.file("KOVA.INP");
  const std::string from = "      1     1      0   999999    60     1     3600.";
  const std::size_t at = kova.find(from);
  ASSERT_NE(at, std::string::npos);
  // Only the first number of the card changes, from create mode 1 to append mode 2.
  kova.replace(at, from.size(), "      2     1      0   999999    60     1     3600.");
  testing::write_file(b.dir() / "KOVA.INP", kova);
  ASSERT_EQ(b.run().code, 0);
  const std::vector<std::string> ls = b.lines("#output/SELTS01.OUT");
  ASSERT_EQ(ls.size(), 4u + 96u);
  EXPECT_EQ(ls[52], ls[4]);
  EXPECT_EQ(occurrences(b.file("#output/SELTS01.OUT"), "AT LOCATION"), 1);
}

TEST(InflowBasinExample, DynamicStepKeepsTheScheduleInBaseSteps) {
  // The safety factor of card C8 turns the dynamic time step on; its steps grow to about 75
  // base steps here, so a record every 120 base steps.
  InflowBasin b(Changes{{"   86400.   0.  86400. 0.  0  0   0    0     0.   0.",
                         "   86400.   0.  86400. 0.  0  0   0    0     0.5  0."},
                        {"   999999    60", "   999999   120"}});
  const testing::RunResult r = b.run();
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::vector<double> t = b.column("#output/SELTS01.OUT", 0);
  ASSERT_GE(t.size(), 2u);
  for (std::size_t i = 1; i < t.size(); ++i) {
    EXPECT_GT(t[i], t[i - 1]);
    // Every record time is a whole number of 30 s base steps, in hours.
    const double steps = t[i] * 3600.0 / 30.0;
    // The time is read from its printed form, so the step count is exact only to 5e-5 of itself:
    // at 2880 steps that is 0.144, still well below half a step.
    EXPECT_NEAR(steps, std::round(steps), 5e-5 * steps) << t[i];
  }
  // The records of the run: one for every 120 base steps, give or take one.
  const double base_steps = t.back() * 3600.0 / 30.0;
  EXPECT_GT(base_steps, 2880.0);
  // Steps of varying length shift single records, but their number has to match the elapsed base
  // steps to within one.
  EXPECT_NEAR(static_cast<double>(t.size()), base_steps / 120.0, 1.0);
}

TEST(InflowBasinExample, LocationOnLandStopsBeforeTheLoopAndWritesNoSeries) {
  // The location moves from cell (9, 3) to (1, 1), which is land.
  InflowBasin b(Changes{{"      9   3   1     1     1    1", "      1   1   1     1     1    1"}});
  const testing::RunResult r = b.run();
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find("IS NO WATER CELL"), std::string::npos) << r.out;
  EXPECT_NE(b.file("#output/KOVALOG.OUT").find("ON CARD C87 OF KOVA.INP"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(b.dir() / "#output/SELTS01.OUT"));
  // The time log may exist or not, but it must not show step 1; the && keeps a missing file from
  // being read.
  EXPECT_FALSE(std::filesystem::exists(b.dir() / "#output/TIME.LOG") &&
               b.file("#output/TIME.LOG").find(" N =         1") != std::string::npos);
}

}  // namespace
}  // namespace kova
