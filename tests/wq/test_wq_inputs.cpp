// The time-varying inputs of the water-quality driver against known answers: wet deposition,
// point-source load series (layers, scaling, the interpolation table and its bad files),
// concentration series, the daily solar file, the benthic-flux file by zone and day, the zone
// files read block by block, and the per-cell initial-condition file.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "wq/wq_driver_fixture.hpp"

namespace kova {
namespace {

using testing::DriverSetup;
using testing::expect_wq_stop;
using testing::reallocate;
using testing::WqDriver;
using testing::write_file;

// This row is the text an edit looks for in the control file, so its spacing has to match. The
// five-layer and three-layer tests swap its first value from 2 to 1 when they change kc.
const char* const kC04 = "  2  1  1  1  1  0  0  5";

std::string heading(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += "HEADING LINE " + std::to_string(k + 1) + "\n";
  return s;
}

TEST(WqInputs, RainOnACellGivesItsLoadOfTheDay) {
  WqDriver d(DriverSetup{});
  WQATM(1) = 1.0f;
  WQATM(6) = 2.0f;
  // Every cell is dried first, so the zero expected at (2,2) below can only come from a cell
  // without rain.
  for (i32 l = 1; l <= LC; ++l) ATMCELLA(l) = 0.0f;
  const i32 l = LIJ(3, 3);
  ATMCELLA(l) = 1.0e-6f;
  CELLAREA(l) = 100.0f;
  RWQATM();
  // The load is rain times area times concentration times the seconds of a day: 1.0e-6 x 100 x 1 x
  // 86400 = 8.64. Constituent 6, at a concentration of 2, gets twice that.
  EXPECT_NEAR(WQATMLOAD(l, KC, 1), 8.64f, 1e-5f);
  EXPECT_NEAR(WQATMLOAD(l, KC, 6), 17.28f, 1e-5f);
  EXPECT_EQ(WQATMLOAD(l, 1, 1), 0.0f);  // only the surface layer
  EXPECT_EQ(WQATMLOAD(LIJ(2, 2), KC, 1), 0.0f);
}

// A load series file of one series: points (time, value of every constituent).
std::string load_file(const std::vector<std::pair<f32, f32>>& pts, f32 lmult, int npts = -1) {
  std::string s = heading(13);
  // The count in the header normally follows the points given. 86400 is the number of seconds per
  // time unit, so the series times are in days, and lmult is the fourth value.
  s += std::to_string(npts < 0 ? static_cast<int>(pts.size()) : npts) + " 86400 0 " +
       std::to_string(lmult) + " 0\n";
  for (auto [t, v] : pts) {
    char x[32];
    // Nine significant digits bring an f32 back unchanged. The fixed six decimals of
    // std::to_string would turn the -1e-30 of the tiny negative load into a zero, and that case
    // would no longer test anything.
    std::snprintf(x, sizeof x, " %.9g", static_cast<double>(v));  // every digit of the f32
    std::string a = std::to_string(t), b, c;
    // The 22 values of a point stand on three lines: the time with constituents 1 to 7, then 8 to
    // 14, then 15 to 22. The case that expects constituent 8 on the second line depends on this
    // split.
    for (int k = 0; k < 7; ++k) a += x, b += x;
    for (int k = 0; k < 8; ++k) c += x;
    s += a + "\n" + b + "\n" + c + "\n";
  }
  return s;
}

// One point source at (3,3), layer k, on series 1, with the load file given.
void one_source(i32 k, const std::string& file) {
  // Callers construct the WqDriver first, as this changes the global state of a set-up run. The
  // dimensions have to be set before reallocate, which sizes the series arrays from them.
  WQC48V2 = 1;
  NWQPSLSERDIM = 1;
  // Room for four points: the longest valid series here has three, and the oversized case with
  // five must exceed this limit.
  NWQPSLPTS = 4;
  reallocate({"WQPSSPTR", "WQPSSNPTS", "WQPSSTUNIT", "WQPSSTIME", "WQPSSLOAD", "WQPSSVAL"});
  IWQPS = 1;
  WQPSI(1) = 3;
  WQPSJ(1) = 3;
  WQPSK(1) = k;
  WQPSSER(1) = 1;
  // The constant loads are cleared so that what the tests read back comes from the series alone.
  for (i32 nw = 1; nw <= NWQCONSTDIM; ++nw) WQPSLOADS(1, nw) = 0.0f;
  PSLFN.assign("wqpsl.inp");
  write_file("wqpsl.inp", file);
  ITNWQ = 0;
}

TEST(WqInputs, LoadSeriesSpreadScaleAndInterpolate) {
  {
    SCOPED_TRACE("layer below 1 in five layers, LMULT 2");
    DriverSetup s;
    s.wq.kc = 5;
    s.wq.edits = {{"wq3dwc.inp", kC04, "  1  1  1  1  1  0  0  5"}};
    WqDriver d(s);
    // Layer 0 asks for the load to be spread evenly over the column. Constituent 6 gives 1 x 2 x
    // 1000 = 2000, or 400 in each of the five layers; constituent 21 gives 2 / 5 = 0.4.
    one_source(0, load_file({{0.0f, 1.0f}, {10.0f, 1.0f}}, 2.0f));
    N = 0;
    RWQPSL();
    const i32 l = LIJ(3, 3);
    for (i32 k = 1; k <= 5; ++k) {
      EXPECT_NEAR(WQPSLOAD(l, k, 6), 2000.0f / 5.0f, 1e-3f) << k;
      EXPECT_NEAR(WQPSLOAD(l, k, 21), 2.0f / 5.0f, 1e-6f) << k;  // bacteria: LMULT alone
    }
    EXPECT_TRUE(std::filesystem::exists("#output/WQPSL.DIA"));
    EXPECT_FALSE(std::filesystem::exists("#output/WQPSLT.DIA"));
  }
  struct Point {
    const char* what;
    f64 day;
    f32 load;  // of constituent 6, LMULT 1: 1000 x value
  };
  // The series is 1, 3, 1 at days 0, 1, 2. At day 0.25 the value is 1 + 0.25 x 2 = 1.5, giving
  // 1500; at day 1.5 it is 3 - 0.5 x 2 = 2, giving 2000.
  const std::vector<Point> table = {
      {"on the first point", 0.0, 1000.0f},
      {"a quarter into the first interval", 0.25, 1500.0f},
      {"exactly on the middle point", 1.0, 3000.0f},
      {"between the last two", 1.5, 2000.0f},
      {"past the end: the last value held", 5.0, 1000.0f},
  };
  DriverSetup s;
  WqDriver d(s);
  one_source(1, load_file({{0.0f, 1.0f}, {1.0f, 3.0f}, {2.0f, 1.0f}}, 1.0f));
  for (const Point& p : table) {
    SCOPED_TRACE(p.what);
    // The driver's time is a step count, so the day is converted to steps. Rounding keeps a
    // quotient just below a whole number from landing one step early, which matters for the point
    // hit exactly.
    N = static_cast<i32>(std::lround(p.day * 86400.0 / DT));
    RWQPSL();
    ITNWQ = 1;
    EXPECT_NEAR(WQPSLOAD(LIJ(3, 3), 1, 6), p.load, 1e-2f);
    // The source sits in layer 1, so layer 2 has to stay empty, unlike the spread of layer 0
    // above.
    EXPECT_EQ(WQPSLOAD(LIJ(3, 3), 2, 6), 0.0f);
  }
}

TEST(WqInputs, BadLoadSeriesFilesStopNamingFileSeriesAndPoint) {
  struct Bad {
    const char* what;
    std::string file;
    const char* message;
  };
  // The valid file that several cases damage. Cutting its last 30 characters removes the third
  // line of point 2 and leaves one value on its second line, so the read fails inside point 2.
  const std::string two = load_file({{0.0f, 1.0f}, {1.0f, 2.0f}}, 1.0f);
  const std::vector<Bad> cases = {
      {"duplicate time", load_file({{0.0f, 1.0f}, {0.0f, 2.0f}}, 1.0f),
       "SERIES 1, POINT 2: TIME NOT AFTER THE TIME BEFORE IT"},
      {"truncated", two.substr(0, two.size() - 30),
       " READ ERROR WQPS TIME SERIES, NSER,MDATA =     1    2"},
      {"oversized", load_file({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, 1.0f),
       "SERIES 1 HAS 5 POINTS; THE PRE-SCAN OF WQPSL.INP SIZED 1 TO 4"},
      {"unreadable value",
       [&] {
         // The last " 2" of the file is the final value of point 2, so the letter makes just that
         // value unreadable.
         std::string f = two;
         f.replace(f.rfind(" 2"), 2, " 2X");
         return f;
       }(),
       " READ ERROR WQPS TIME SERIES, NSER,MDATA =     1    2"},
      {"negative load", load_file({{0.0f, 1.0f}, {1.0f, -2.0f}}, 1.0f),
       "SERIES 1, POINT 2: THE LOAD OF CONSTITUENT 1, -2.0 TIMES THE FACTOR 1.0, IS NEGATIVE\n IN "
       "FILE WQPSL.INP\n LINE 18 OF WQPSL.INP: 1.000000 -2 -2"},
      // A value is quoted on its own line, not on the last line of its point.
      {"load beyond the range on the point's second line",
       [&] {
         // The last "1.000000" is the time of point 2, so the line after it starts with
         // constituent 8. Its new value 3.4e38 still fits in an f32; only the factor of 1000 takes
         // it out of range.
         std::string f = two;
         const std::size_t second = f.find("\n", f.rfind("1.000000")) + 1;
         f.replace(second, 2, " 3.4e38");
         return f;
       }(),
       "SERIES 1, POINT 2: THE LOAD OF CONSTITUENT 8, 3.4E+38 TIMES THE FACTOR 1.0, EXCEEDS THE "
       "LARGEST 32-BIT REAL (3.4E+38)\n IN FILE WQPSL.INP\n LINE 19 OF WQPSL.INP:  3.4e38 2 2"},
      {"negative factor", load_file({{0.0f, 1.0f}, {1.0f, 2.0f}}, -1.0f),
       "SERIES 1: THE LOAD FACTOR -1.0 IS NEGATIVE"},
      {"tiny negative load", load_file({{0.0f, 1.0f}, {1.0f, -1e-30f}}, 1.0f),
       "SERIES 1, POINT 2: THE LOAD OF CONSTITUENT 1, -1E-30 TIMES THE FACTOR 1.0, IS NEGATIVE"},
      // Products beyond the 32-bit range, formed in double precision.
      {"load beyond the range", load_file({{0.0f, 1.0f}, {1.0f, 3.4e38f}}, 1.0f),
       "SERIES 1, POINT 2: THE LOAD OF CONSTITUENT 1, 3.4E+38 TIMES THE FACTOR 1.0, EXCEEDS THE "
       "LARGEST 32-BIT REAL (3.4E+38)"},
      {"factor beyond the range", load_file({{0.0f, 1.0f}, {1.0f, 1.0f}}, 1e36f),
       "SERIES 1, POINT 1: THE LOAD OF CONSTITUENT 1, 1.0 TIMES THE FACTOR 1E+36, EXCEEDS"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    WqDriver d(DriverSetup{});
    one_source(1, c.file);
    expect_wq_stop([] { RWQPSL(); }, c.message);
    // Each case is run a second time because one call checks one message: here, that the stop also
    // names the file.
    expect_wq_stop([] { RWQPSL(); }, "IN FILE WQPSL.INP");
  }
  WqDriver d(DriverSetup{});
  one_source(1, two);
  // one_source has just written the file, so it is removed afterwards to reach the stop for an
  // absent one.
  std::filesystem::remove("wqpsl.inp");
  expect_wq_stop([] { RWQPSL(); }, "INPUT FILE NOT FOUND: WQPSL.INP");
}

// A zero load stays zero under any factor, a signed zero among them, and the bacteria take the
// factor without its 1000.
TEST(WqInputs, ZeroLoadsAreAcceptedUnderAHugeFactor) {
  for (const f32 zero : {0.0f, -0.0f}) {
    WqDriver d(DriverSetup{});
    one_source(1, load_file({{0.0f, zero}, {1.0f, zero}}, 1e36f));
    N = 0;
    RWQPSL();
    // 1e36 x 1000 overflows an f32 to infinity, and zero times infinity is NaN, which would fail
    // this comparison. The zero therefore has to survive whatever order the product is formed in.
    // A result of -0 passes, since it compares equal to 0.
    for (i32 nw = 1; nw <= 21; ++nw) EXPECT_EQ(WQPSSLOAD(2, nw, 1), 0.0f) << nw;
    EXPECT_EQ(WQPSLOAD(LIJ(3, 3), 1, 6), 0.0f);
  }
  WqDriver d(DriverSetup{});
  // The factor times 1000 does not fit in an f32, but the whole product does: 3.0e-36 x 1e36 x
  // 1000 = 3000. Constituent 21 skips the 1000 and gives 3.
  one_source(1, load_file({{0.0f, 3.0e-36f}, {1.0f, 3.0e-36f}}, 1e36f));
  RWQPSL();
  EXPECT_FLOAT_EQ(WQPSSLOAD(1, 6, 1), 3000.0f);
  EXPECT_FLOAT_EQ(WQPSSLOAD(1, 21, 1), 3.0f);
}

TEST(WqInputs, ConcentrationSeriesOfOneValueSplitsByLayerWeights) {
  DriverSetup s;
  s.wq.kc = 3;
  s.wq.edits = {{"wq3dwc.inp", kC04, "  1  1  1  1  1  0  0  5"}};
  WqDriver d(s);
  NWQCSER(6) = 1;
  // std::max only enlarges the dimensions, so whatever the set-up already needs keeps its room.
  // They must be final before reallocate.
  NCONSERPTS = std::max(NCONSERPTS, 2);
  NCONSERDIM = std::max(NCONSERDIM, 1);
  NCONDIM = std::max(NCONDIM, 4 + NTOX + NSED + NSND + 6);
  reallocate({"CSERPTR", "CSERNPTS", "CSERPAR1", "CSERPAR2", "CSERTIME", "CSERTAB"});
  // A leading 1 in the header means one value per point, split by the row of layer weights that
  // follows; a leading 0, used further down, means one value for each layer. Here 10 x (0.2, 0.3,
  // 0.5) gives 2, 3 and 5, and the offset 0.5 moves time 1 to 1.5.
  write_file("CWQSR06.INP", heading(15) + "1 2 86400 0.5 1 0\n0.2 0.3 0.5\n0 10\n1 20\n");
  RWQCSR();
  // The water-quality constituents follow the other transported ones in the series tables, so
  // constituent 6 is found behind the 4 + NTOX + NSED + NSND slots before it.
  const i32 c = 4 + NTOX + NSED + NSND + 6;
  EXPECT_EQ(CSERNPTS(1, c), 2);
  EXPECT_FLOAT_EQ(CSERTAB(1, 1, 1, c), 2.0f);
  EXPECT_FLOAT_EQ(CSERTAB(1, 2, 1, c), 3.0f);
  EXPECT_FLOAT_EQ(CSERTAB(1, 3, 1, c), 5.0f);
  EXPECT_FLOAT_EQ(CSERTIME(2, 1, c), 1.5f);  // offset added
  write_file("CWQSR06.INP", heading(15) + "1 2 86400 0.5 1 0\n0.2 -0.3 0.5\n0 10\n1 20\n");
  expect_wq_stop([] { RWQCSR(); },
                 "SERIES 1: LAYER WEIGHT 2 = -0.3 IS BELOW 0\n IN FILE CWQSR06.INP");
  write_file("CWQSR06.INP", heading(15) + "0 2 86400 0 1 0\n0 1 2 3\n0 4 5 6\n");
  expect_wq_stop([] { RWQCSR(); },
                 "SERIES 1, POINT 2: TIME NOT AFTER THE TIME BEFORE IT\n IN FILE CWQSR06.INP");
  write_file("CWQSR06.INP", heading(15) + "0 2 86400 0 1 0\n0 1 2 3\n1 4 x 6\n");
  expect_wq_stop([] { RWQCSR(); }, " READ ERROR WQ TIME SERIES, NWQ,NSER,MDATA =     6    1    2");
  // The series update divides the model time by the time-unit factor.
  write_file("CWQSR06.INP", heading(15) + "0 2 0 0 1 0\n0 1 2 3\n1 4 5 6\n");
  expect_wq_stop([] { RWQCSR(); },
                 "SERIES 1: THE TIME-UNIT FACTOR (VALUE 3 OF ITS HEADER, SECONDS PER TIME UNIT) = "
                 "0.0 IS NOT ABOVE 0\n IN FILE CWQSR06.INP\n LINE 16 OF CWQSR06.INP: 0 2 0 0 1 0");
}

TEST(WqInputs, DailySolarFileInterpolatesAndScalesItsRadiation) {
  WqDriver d(DriverSetup{});
  WQSOLARPAR = 0.43f;
  NATMPTS = std::max(NATMPTS, 3);
  reallocate({"SUNTIME", "SUNRADTAB", "SUNFDTAB"});
  write_file("sunday.inp", heading(7) + "3 1 0 1 0\n0 500 0.4\n1 1000 0.6\n2 500 0.5\n");
  ITNWQ = 0;
  N = static_cast<i32>(0.25 * 86400.0 / DT);
  RWQSUN();
  // The table already holds the scaled radiation, 500 x 0.43 = 215, while the daylight fraction is
  // stored as read.
  EXPECT_FLOAT_EQ(SUNRADTAB(1), 215.0f);
  EXPECT_FLOAT_EQ(SUNFDTAB(1), 0.4f);
  // A quarter of the way from day 0 to day 1 gives 0.75 x 215 + 0.25 x 430 = 268.75, and a
  // daylight fraction of 0.45.
  EXPECT_NEAR(SUNRAD, 0.75f * 215.0f + 0.25f * 430.0f, 1e-3f);
  EXPECT_NEAR(SUNFD, 0.75f * 0.4f + 0.25f * 0.6f, 1e-6f);
  N = static_cast<i32>(9.0 * 86400.0 / DT);  // past the end: the last point held
  RWQSUN();
  EXPECT_FLOAT_EQ(SUNRAD, 215.0f);
  EXPECT_FLOAT_EQ(SUNFD, 0.5f);
}

TEST(WqInputs, DailySolarFileRefusesAFractionOutsideZeroToOneAndANegativeOrOverflowingRadiation) {
  struct Bad {
    const char* point2;  // the second point of the file
    std::string message;
  } cases[] = {
      {"1 1000 1.5", "POINT 2: DAYLIGHT FRACTION 1.5 LIES OUTSIDE 0..1\n IN FILE SUNDAY.INP"},
      {"1 1000 -0.1", "POINT 2: DAYLIGHT FRACTION -0.1 LIES OUTSIDE 0..1\n IN FILE SUNDAY.INP"},
      {"1 -1000 0.5", "IS NEGATIVE\n IN FILE SUNDAY.INP\n LINE 10 OF SUNDAY.INP: 1 -1000 0.5"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.point2);
    WqDriver d(DriverSetup{});
    NATMPTS = std::max(NATMPTS, 2);
    reallocate({"SUNTIME", "SUNRADTAB", "SUNFDTAB"});
    write_file("sunday.inp", heading(7) + "2 1 0 1 0\n0 500 0.4\n" + c.point2 + "\n");
    expect_wq_stop([] { RWQSUN(); }, c.message);
    // The message for this case starts after the radiation value, so a second run checks the
    // beginning, which names the point.
    if (std::string(c.point2).find("-1000") != std::string::npos)
      expect_wq_stop([] { RWQSUN(); }, "POINT 2: SOLAR RADIATION -");
  }
  // A radiation factor whose product leaves the 32-bit range, formed in double precision.
  WqDriver d(DriverSetup{});
  NATMPTS = std::max(NATMPTS, 2);
  reallocate({"SUNTIME", "SUNRADTAB", "SUNFDTAB"});
  // The factor 1e38 itself fits in an f32, but 500 x 1e38 x 0.43 = 2.15e40 does not, so point 1
  // must stop.
  write_file("sunday.inp", heading(7) + "2 1 0 1e38 0\n0 500 0.4\n1 1000 0.5\n");
  expect_wq_stop([] { RWQSUN(); },
                 "POINT 1: THE SOLAR RADIATION (500.0 + 0.0) x 1E+38 x WQSOLARPAR 0.43 EXCEEDS THE "
                 "LARGEST 32-BIT REAL (3.4E+38)\n IN FILE SUNDAY.INP");
}

// After three comment lines come the number of zones and then the blocks, each a day followed by
// one row per zone. The columns do not follow the array numbers: the first goes to BENFLUX5, the
// fifth to BENFLUX1 and the sixth to BENFLUX4.
std::string benthic_file() {
  return "# BENTHIC FLUXES\n# TWO BLOCKS\n# ZONE FPO4 FNH4 FNO3 FSAD FCOD FSOD\n"
         "1\n0.0\n1 1 2 3 4 5 -6\n10.0\n1 10 20 30 40 50 -60\n";
}

TEST(WqInputs, BenthicBlocksApplyUpToTheDayThenHoldAtTheEndOfTheFile) {
  WqDriver d(DriverSetup{});
  BENFN.assign("wqbenflx.inp");
  write_file("wqbenflx.inp", benthic_file());
  // With both zone maps at 1 and a mud fraction of 1, every cell takes the row of zone 1 unmixed.
  for (i32 l = 2; l <= LA; ++l) {
    WQBENZONE(l, 1) = WQBENZONE(l, 2) = 1;
    WQBENMUD(l) = 1.0f;
  }
  RWQBEN2(0.0f);
  EXPECT_FLOAT_EQ(BENFLUX5(2), 1.0f);
  EXPECT_FLOAT_EQ(BENFLUX4(2), -6.0f);
  EXPECT_FLOAT_EQ(BENDAYNEXT, 10.0f);
  EXPECT_NE(testing::read_file("#output/WQ3D.OUT").find(" DAY IN BENTHIC FLUX FILE:    0.00000"),
            std::string::npos);
  // Day 10.5 is past the second block's day, so that block applies, and the search for a following
  // one meets the end of the file.
  RWQBEN2(10.5f);
  EXPECT_FLOAT_EQ(BENFLUX5(2), 10.0f);
  EXPECT_FLOAT_EQ(BENFLUX1(2), 50.0f);
  EXPECT_FLOAT_EQ(BENDAYNEXT, 1.0f);  // the end of the run: one period of one day from day 0
  EXPECT_NE(testing::read_file("#output/WQ3D.OUT").find(" END-OF-FILE ENCOUNTERED IN FILE: "),
            std::string::npos);

  // Mud fraction 0.5 between two zones takes their mean.
  NWQBENDIM = 2;
  // The routine keeps its place in the file between calls. Without this reset the rewritten file
  // would not be read from its start with two zones.
  state::reset_run_work("RWQBEN2");
  write_file("wqbenflx.inp", "# A\n# B\n# C\n2\n0.0\n1 1 2 3 4 5 -6\n2 3 4 5 6 7 -8\n");
  WQBENZONE(3, 2) = 2;
  WQBENMUD(3) = 0.5f;
  RWQBEN2(0.0f);
  // Cell 3 lies in zones 1 and 2 with half its weight on each: 0.5 x 1 + 0.5 x 3 = 2 for the first
  // column, and -7 from -6 and -8 for the last.
  EXPECT_FLOAT_EQ(BENFLUX5(3), 2.0f);
  EXPECT_FLOAT_EQ(BENFLUX4(3), -7.0f);

  struct Bad {
    const char* file;
    const char* message;
  };
  const std::vector<Bad> bad = {
      {"# A\n# B\n# C\n1\n0.0\n3 1 2 3 4 5 6\n", "ZONE 3 IS NOT IN 1 TO 2"},
      {"# A\n# B\n# C\n3\n0.0\n", "NUMBER OF BENTHIC FLUX ZONES 3 IS NOT IN 0 TO 2"},
      {"# A\n# B\n# C\n1\n1.0\n1 1 2 3 4 5 6\n0.5\n1 1 2 3 4 5 6\n",
       "BLOCK DAY    0.50000 IS NOT AFTER THE DAY    1.00000"},
      {"# A\n# B\n# C\n2\n0.0\n1 1 2 3 4 5 6\n",
       "THE BLOCK OF DAY    0.00000 ENDS AFTER 1 OF ITS 2"},
  };
  for (const Bad& b : bad) {
    write_file("wqbenflx.inp", b.file);
    // Day 5 is later than every block day in these files, so reading goes on to the second block
    // of the third file, whose day 0.5 falls before 1.0.
    expect_wq_stop([] { RWQBEN2(5.0f); }, b.message);
  }
}

// A zone file of blocks at the given days, zone values rising with the block.
std::string zone_file(int values, const std::vector<int>& next_days) {
  // A value is ten times the block number plus the zone, so 12 is block 1, zone 2 and 21 is block
  // 2, zone 1. The line closing a block holds the day the next one is due, and the last block is
  // tagged END.
  std::string s = "TITLE 1\nTITLE 2\nTITLE 3\n";
  for (std::size_t b = 0; b < next_days.size(); ++b) {
    s += "SKIPPED\nHEADER\n";
    for (int z = 1; z <= 2; ++z) {
      s += std::to_string(z);
      for (int v = 0; v < values; ++v) s += " " + std::to_string(static_cast<int>(b + 1) * 10 + z);
      s += "\n";
    }
    char line[32];
    std::snprintf(line, sizeof line, "%7d %s\n", next_days[b],
                  b + 1 == next_days.size() ? "END" : "NXT");
    s += line;
  }
  return s;
}

TEST(WqInputs, ZoneFilesReadTheirNextBlockWhenTheModelReachesItsDay) {
  DriverSetup s;
  s.periods = 3;
  WqDriver d(s);
  // The two files change blocks on different days, the algal one on day 1 and the settling one on
  // day 2, so a mix-up of their clocks would show.
  write_file("wqagr.inp", zone_file(13, {1, 2}));
  write_file("wqstl.inp", zone_file(7, {2, 3}));
  AGRFN.assign("wqagr.inp");
  STLFN.assign("wqstl.inp");
  IWQAGR = IWQSTL = 1;
  AGRDAYNEXT = STLDAYNEXT = 0;
  ITNWQ = 0;
  N = 0;
  const i32 per_day = static_cast<i32>(86400.0f / DT);
  d.call();
  EXPECT_FLOAT_EQ(PMC(1), 11.0f);
  EXPECT_FLOAT_EQ(EXTBASE(2), 12.0f);
  EXPECT_FLOAT_EQ(WSC(1), 11.0f);
  EXPECT_FLOAT_EQ(WQSETLSCAL, 12.0f);  // the last zone record's
  EXPECT_EQ(AGRDAYNEXT, 1);
  while (N < per_day - 1) d.call();
  EXPECT_FLOAT_EQ(PMC(1), 11.0f);
  d.call();  // day 1: the second algal block
  EXPECT_FLOAT_EQ(PMC(1), 21.0f);
  EXPECT_EQ(IWQAGR, 0);  // its tag was END
  // The settling file's next block is due on day 2, so the algal change on day 1 must leave it
  // alone.
  EXPECT_FLOAT_EQ(WSC(1), 11.0f);
  while (N < 2 * per_day) d.call();
  EXPECT_FLOAT_EQ(WSC(2), 22.0f);
  // The second settling block carried the END tag, which switches off further reading.
  EXPECT_EQ(IWQSTL, 0);
}

TEST(WqInputs, AZoneRecordWithANegativeAlgalRateStops) {
  WqDriver d(DriverSetup{});
  std::string f = zone_file(13, {1});
  // The first match lies in the first block, so the first value of zone 1 turns from 11 to -11 and
  // the other values stay valid.
  f.replace(f.find("HEADER\n1 11"), 11, "HEADER\n1 -11");
  write_file("wqagr.inp", f);
  AGRFN.assign("wqagr.inp");
  IWQAGR = 1;
  AGRDAYNEXT = 0;
  i32 day = 0;
  expect_wq_stop([&] { RWQAGR(day); }, "PMC = -11.0 IS NEGATIVE");
}

TEST(WqInputs, InitialConditionFileSetsItsCellsAndTheDerivedFields) {
  WqDriver d(DriverSetup{});
  const f32 before = WQCONC(LIJ(4, 4), 1, 19);
  std::string s = "T1\nT2\nT3\nSKIP\nHEADER\n";
  for (i32 m = 1; m <= LA - 1; ++m) {
    // Records 1 to 6 cover columns 2 and 3 of rows 2 to 4; later ones repeat (3,2), filling the
    // file to LA - 1 records without listing (4,4), which must keep its old value.
    const i32 i = m <= 6 ? 2 + (m - 1) % 2 : 3, j = m <= 6 ? 2 + (m - 1) / 2 : 2;
    s += std::to_string(i) + " " + std::to_string(j);
    // Constituent nw of record m is nw + m. Cell (2,2) is record 1, so constituent 19 is 20 there
    // and constituents 1 to 3 are 2, 3 and 4, the numbers in the light extinction below.
    for (i32 nw = 1; nw <= NWQCONST; ++nw) s += " " + std::to_string(nw + m);
    s += "\n";
  }
  ICIFN.assign("wqici.inp");
  write_file("wqici.inp", s);
  IWQSRP = 0;
  RWQICI();
  const i32 l = LIJ(2, 2);
  EXPECT_FLOAT_EQ(WQCONC(l, 2, 19), 20.0f);
  EXPECT_FLOAT_EQ(LIGHTEXT(l, 1), 2.0f * CCHLC + 3.0f * CCHLD + 4.0f * CCHLG);
  EXPECT_FLOAT_EQ(WQCELLK2(l, 1), 11.0f);
  EXPECT_EQ(WQCONC(LIJ(4, 4), 1, 19), before);  // not listed: the control file's value
  EXPECT_EQ(IWQICI, 0);
  // A concentration with a decimal comma reads as two values: the record holds one too many.
  std::string comma = s;
  comma.replace(comma.find("\n2 2 2 3 "), 9, "\n2 2 2,5 3 ");
  write_file("wqici.inp", comma);
  expect_wq_stop([] { RWQICI(); }, "THE RECORD HOLDS " + std::to_string(NWQCONST + 3) +
                                       " VALUES, 1 MORE THAN THE " + std::to_string(NWQCONST + 2) +
                                       " IT TAKES");
  // This starts again from the intact text, not the one with the comma, so the cell index (1,1) is
  // the only thing wrong with the file.
  s.replace(s.find("\n2 2 "), 5, "\n1 1 ");
  write_file("wqici.inp", s);
  expect_wq_stop([] { RWQICI(); }, "ERROR!! INVALID (I,J) IN FILE 1");
}

}  // namespace
}  // namespace kova
