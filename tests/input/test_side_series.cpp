// Flow, withdrawal-return, groundwater and concentration series read into the series tables:
// known values of the scaling, layer weights, sign clipping and smoothing, the class files,
// the run-log lines, and the stops on bad input.
#include <cmath>

#include "input/input.hpp"
#include "input/side_fields_fixture.hpp"

namespace kova {
namespace {

using testing::BadInput;
using testing::header_text;
using testing::Sizes;

// Writes small series files, runs the reader and compares the filled tables with values worked out
// by hand. A test first gives the table extents through `Sizes` and `size`, then sets any counts
// that `Sizes` does not carry, writes the files and calls `run`, whose returned text shows which
// files were read and in what order. The extents matter because a point count above them stops the
// run, as the last test shows. Values are scaled as (value + adder) * factor, and times get the
// shift but not the time unit, which is kept apart.
class SideSeries : public testing::SideFields {};

TEST_F(SideSeries, FlowSeriesSpreadOverLayersClippedAndSmoothed) {
  Sizes z;
  z.kc = 3;
  z.nflowser = 5;
  z.nflowpts = 5;
  size(z);
  write("qser.inp", header_text(14) +
                        // weights 0.2/0.3/0.5, x2, +1: a flow of 4 gives 2, 3, 5 by layer
                        "1 1 86400 0.5 2.0 1.0 0\n0.2 0.3 0.5\n10 4\n"
                        // count -5 smooths the inner points; KC flows per point
                        "0 -5 3600 0 1 0 0\n0 0 0 0\n1 0 0 0\n2 4 4 4\n3 0 0 0\n4 0 0 0\n"
                        // sign 1 keeps inflow only, -1 outflow only, 0 any
                        "1 1 1 0 1 0 1\n1 1 1\n0 -3\n"
                        "1 1 1 0 1 0 -1\n1 1 1\n0 3\n"
                        // count -2 is too short to smooth; values may run over lines
                        "0 -2 1 0 1 0 0\n0 1\n2\n3\n1 5 6 7\n");
  const std::string out = run();
  EXPECT_EQ(out, "READING QSER.INP\n");
  EXPECT_EQ(QSERNPTS(1), 1);
  // Time 10 plus shift 0.5. The unit 86400 is stored in `QSERPAR1` and not multiplied in.
  EXPECT_FLOAT_EQ(QSERT(1, 1), 10.5f);
  EXPECT_FLOAT_EQ(QSERPAR1(1), 86400.0f);
  // The adder goes in before the factor: (4 + 1) * 2 = 10, and 10 * 0.2 = 2. The other order would
  // give 9 * 0.2 = 1.8.
  EXPECT_FLOAT_EQ(QSERTAB(1, 1, 1), 2.0f);
  EXPECT_FLOAT_EQ(QSERTAB(1, 2, 1), 3.0f);
  EXPECT_FLOAT_EQ(QSERTAB(1, 3, 1), 5.0f);
  EXPECT_FLOAT_EQ(QSERTAB(1, 1, 1) + QSERTAB(1, 2, 1) + QSERTAB(1, 3, 1), 10.0f);
  // The minus sign of the count only asks for smoothing; the stored count is positive.
  EXPECT_EQ(QSERNPTS(2), 5);
  // Inner points become a quarter, a half and a quarter of the raw values before, at and after
  // them, and the end points stay. From 0 0 4 0 0, point 2 gets 4 / 4 = 1 and point 3 gets 4 / 2 =
  // 2. Working from values already smoothed would make point 3 2.25.
  const f32 smoothed[] = {0, 1, 2, 1, 0};
  for (i32 m = 1; m <= 5; ++m) {
    EXPECT_FLOAT_EQ(QSERT(m, 2), f32(m - 1));
    for (i32 k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(QSERTAB(m, k, 2), smoothed[m - 1]) << m;
  }
  // The flow -3 under sign 1 and the flow 3 under sign -1 are both cut to 0.
  EXPECT_EQ(QSERTAB(1, 1, 3), 0.0f);
  EXPECT_EQ(QSERTAB(1, 1, 4), 0.0f);
  EXPECT_EQ(QSERNPTS(5), 2);
  EXPECT_FLOAT_EQ(QSERTAB(1, 3, 5), 3.0f);
  EXPECT_FLOAT_EQ(QSERTAB(2, 1, 5), 5.0f);
  EXPECT_FLOAT_EQ(QSERTAB(2, 3, 5), 7.0f);
}

TEST_F(SideSeries, FlowPreScanSizesTheSmoothedSeriesTheReaderReads) {
  // A smoothed series (negative count) followed by a weighted one: the pre-scan must walk
  // both as the reader does and size the table for the longer.
  write("QSER.INP", header_text(14) + "0 -4 1 0 1 0 0\n0 1 1\n1 2 2\n2 3 3\n3 4 4\n" +
                        "1 3 1 0 1 0 0\n0.5 0.5\n0 1\n1 2\n2 3\n");
  NFLOWSER = 2;
  KC = 2;
  // Starts below both series lengths, so the scan has to raise it to 4, the longer of 4 and 3.
  NFLOWPTS = 1;
  ::testing::internal::CaptureStdout();
  SCANQSER();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(NFLOWPTS, 4);
  Sizes z;
  z.nflowser = 2;
  // The reader gets the extent the scan found; one that was too small would stop it at the count
  // check.
  z.nflowpts = NFLOWPTS;
  size(z);
  run();
  // Smoothing leaves evenly rising values alone: 1/4 + 2/2 + 3/4 = 2. The weighted series after it
  // gives 3 * 0.5 = 1.5, which shows that the reader found the right start of the second series.
  EXPECT_FLOAT_EQ(QSERTAB(2, 1, 1), 2.0f);
  EXPECT_FLOAT_EQ(QSERTAB(3, 2, 2), 1.5f);
}

TEST_F(SideSeries, WithdrawalReturnAndGroundwaterRecordsHoldEveryConstituent) {
  Sizes z;
  z.nsed = 1;
  z.nsnd = 1;
  z.nwrser = 2;
  z.nwrpts = 2;
  z.ngwatser = 1;
  z.ngwatpts = 2;
  size(z);
  // Groundwater series are read under this option; under option 1 the file is not opened.
  GWOPTION = 2;
  // Six constituent values a record: positions 1 to 4 and the two sediment classes.
  write("QWRS.INP", header_text(16) + "1 2 60 1 2 0.5\n0 1.5 1 2 3 4 5 6\n1 2.5 7 8 9 10 11 12\n" +
                        "0 1 60 0 1 0\n5 9\n");
  write("GWSER.INP", header_text(14) + "1\n2 3600 0.25 10 0\n0 1 1 2 3 4 5 6\n1 2 6 5 4 3 2 1\n");
  const std::string out = run();
  EXPECT_EQ(out, "READING QWRS.INP\nREADING GWSER.INP\n");
  EXPECT_EQ(QWRSNPTS(1), 2);
  // `QWRSERTAB` holds the times and `WRSERT` the flows, whatever the names suggest: time 1 + shift
  // 1 = 2, and flow (1.5 + 0.5) * 2 = 4.
  EXPECT_FLOAT_EQ(QWRSERTAB(2, 1), 2.0f);
  EXPECT_FLOAT_EQ(WRSERT(1, 1), 4.0f);
  // Constituent values are stored as read: the 12 is not touched by the factor 2 or the adder 0.5,
  // which belong to the flow.
  EXPECT_FLOAT_EQ(WRSERTAB(2, 1, 6), 12.0f);
  EXPECT_FLOAT_EQ(WRSERT(1, 2), 9.0f);
  // A type 0 series gives only time and flow at a point, so its constituents stay 0.
  for (i32 nc = 1; nc <= 6; ++nc) EXPECT_EQ(WRSERTAB(1, 2, nc), 0.0f);
  EXPECT_EQ(NGWATSER, 1);
  EXPECT_EQ(GWSERNPTS(1), 2);
  EXPECT_FLOAT_EQ(QSERPAR2(1), 3600.0f);
  EXPECT_FLOAT_EQ(GWSERT(2, 1), 1.25f);
  // The factor 10 applies to the flow, 2 * 10 = 20, but not to the constituents checked below.
  // Those are indexed by point, constituent and series.
  EXPECT_FLOAT_EQ(GWSERTAB(2, 1), 20.0f);
  EXPECT_FLOAT_EQ(GWSERCON(1, 6, 1), 6.0f);
  EXPECT_FLOAT_EQ(GWSERCON(2, 1, 1), 6.0f);
}

TEST_F(SideSeries, SalinitySeriesWeightedByLayerAndLogged) {
  Sizes z;
  z.kc = 3;
  z.nconpts = 2;
  size(z);
  CSERCOUNT(1) = 1;
  write("SSER.INP", header_text(15) + "1 2 86400 0.5 2.0 1.0\n0.2 0.3 0.5\n10 35\n20 36\n");
  EXPECT_EQ(run(), "READING SSER.INP\n");
  EXPECT_EQ(NSERINDEX, 1);
  EXPECT_EQ(CSERNPTS(1, 1), 2);
  EXPECT_FLOAT_EQ(CSERPAR1(1, 1), 86400.0f);
  EXPECT_FLOAT_EQ(CSERTIME(1, 1, 1), 10.5f);
  EXPECT_FLOAT_EQ(CSERTIME(2, 1, 1), 20.5f);
  // Point 1 gives (35 + 1) * 2 = 72, split by 0.2, 0.3 and 0.5 into 14.4, 21.6 and 36; point 2
  // gives 74 split the same way.
  const f32 want[2][3] = {{14.4f, 21.6f, 36.0f}, {14.8f, 22.2f, 37.0f}};
  for (i32 m = 1; m <= 2; ++m)
    for (i32 k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(CSERTAB(m, k, 1, 1), want[m - 1][k - 1]);
  // The log shows time and value as they stand in the file, 10 and 35, before shift, scaling and
  // weights.
  EXPECT_EQ(log_text(),
            "    1    1    1  0.10E+02  0.35E+02\n    1    1    2  0.20E+02  0.36E+02\n");
}

TEST_F(SideSeries, SeriesOfOneValuePerLayerWriteNoLogLines) {
  Sizes z;
  z.kc = 3;
  z.nconser = 2;
  z.nconpts = 2;
  size(z);
  CSERCOUNT(2) = 2;
  CSERCOUNT(3) = 1;
  CSERCOUNT(4) = 1;
  // Temperature: a one-point weighted series logs its point twice; a layer series and the
  // dye and larvae files log nothing.
  write("TSER.INP", header_text(15) + "1 1 1 0 1 0\n1 1 1\n5 7\n0 1 1 0 2.0 1.0\n0 1 2 3\n");
  // This series is weighted too, yet it logs nothing, so the logging depends on the file as well
  // as on the weights.
  write("DSER.INP", header_text(15) + "1 1 1 0 1 0\n1 1 1\n5 7\n");
  write("SFSER.INP", header_text(15) + "0 2 1 0 1 0\n0 1 2 3\n1 4 5 6\n");
  EXPECT_EQ(run(), "READING TSER.INP\nREADING DSER.INP\nREADING SFSER.INP\n");
  EXPECT_EQ(log_text(),
            "    2    1    1  0.50E+01  0.70E+01\n    2    1    1  0.50E+01  0.70E+01\n");
  // Without weights each layer has its own value, scaled alone: (3 + 1) * 2 = 8 in layer 3 of the
  // second series.
  EXPECT_FLOAT_EQ(CSERTAB(1, 3, 2, 2), 8.0f);
  EXPECT_FLOAT_EQ(CSERTAB(1, 2, 1, 3), 7.0f);
  EXPECT_EQ(NSERINDEX, 4);
  EXPECT_FLOAT_EQ(CSERTIME(2, 1, 4), 1.0f);
  EXPECT_FLOAT_EQ(CSERTAB(2, 3, 1, 4), 6.0f);
}

TEST_F(SideSeries, ClassFilesHoldOneRecordPerClassAtEachPoint) {
  Sizes z;
  z.ntox = 2;
  z.nsed = 2;
  z.nsnd = 1;
  z.nconpts = 2;
  size(z);
  // Only the first class of each group gets a count, yet the reader must fill the tables of the
  // second class as well, as the checks on `s2` and `t2` show.
  CSERCOUNT(TOXCONIDX(1)) = 1;
  CSERCOUNT(SEDCONIDX(1)) = 1;
  CSERCOUNT(SNDCONIDX(1)) = 1;
  // Cohesive classes: class 2 has its own factor 10 and adder 1; points of KC values.
  write("SDSER.INP", header_text(15) + "0 2 86400 1.0 2.0 0.0\n10.0 1.0\n0 1 2\n3 4\n1 5 6\n7 8\n");
  // One non-cohesive class, weighted.
  write("SNSER.INP", header_text(15) + "1 1 1 0 1 0\n0.25 0.75\n0 8\n");
  // Toxics: no class scale records, the header's factor for both classes, weighted points.
  write("TXSER.INP", header_text(15) + "1 2 1 0.5 3.0 0.0\n0.5 0.5\n0 2\n4\n1 6\n8\n");
  EXPECT_EQ(run(), "READING SDSER.INP\nREADING SNSER.INP\nREADING TXSER.INP\n");
  const i32 s1 = SEDCONIDX(1), s2 = SEDCONIDX(2), t1 = TOXCONIDX(1), t2 = TOXCONIDX(2);
  EXPECT_EQ(CSERNPTS(1, s2), 2);
  EXPECT_FLOAT_EQ(CSERPAR1(1, s2), 86400.0f);
  EXPECT_FLOAT_EQ(CSERPAR2(1, s2), 1.0f);
  EXPECT_FLOAT_EQ(CSERTIME(2, 1, s1), 2.0f);
  // The time stands only on the first class's record of a point, so class 2 must take it from
  // there: 1 + shift 1 = 2.
  EXPECT_FLOAT_EQ(CSERTIME(2, 1, s2), 2.0f);
  EXPECT_FLOAT_EQ(CSERTAB(1, 2, 1, s1), 4.0f);
  // Class 2 is scaled by its own record, (3 + 1) * 10 = 40, while class 1 keeps the header's
  // factor, 2 * 2 = 4 in layer 2.
  EXPECT_FLOAT_EQ(CSERTAB(1, 1, 1, s2), 40.0f);
  EXPECT_FLOAT_EQ(CSERTAB(2, 2, 1, s2), 90.0f);
  EXPECT_FLOAT_EQ(CSERTAB(1, 2, 1, SNDCONIDX(1)), 6.0f);
  EXPECT_FLOAT_EQ(CSERTIME(2, 1, t2), 1.5f);
  EXPECT_FLOAT_EQ(CSERTAB(1, 1, 1, t1), 3.0f);
  // Class 2 has one value for the point, spread by the weights: 4 * 3 * 0.5 = 6.
  EXPECT_FLOAT_EQ(CSERTAB(1, 2, 1, t2), 6.0f);
  EXPECT_FLOAT_EQ(CSERTAB(2, 1, 1, t2), 12.0f);
  EXPECT_EQ(log_text(), "");
}

TEST_F(SideSeries, ZeroPointsUnderWeightsStillReadTheWeights) {
  Sizes z;
  z.kc = 2;
  z.nconser = 2;
  size(z);
  CSERCOUNT(3) = 2;
  // The weights line has to be consumed even with no points after it; otherwise "0.5 0.5" would be
  // taken for the header of series 2.
  write("DSER.INP", header_text(15) + "1 0 1 0 1 0\n0.5 0.5\n0 1 1 0 1 0\n3 4 5\n");
  run();
  EXPECT_EQ(CSERNPTS(1, 3), 0);
  EXPECT_FLOAT_EQ(CSERTAB(1, 2, 2, 3), 5.0f);
}

TEST_F(SideSeries, ElevationSeriesHoldGravityTimesElevation) {
  Sizes z;
  z.nelevser = 4;
  z.nelevpts = 3;
  size(z);
  write("PSER.INP", header_text(10) +
                        // type 0: factor 1, adder 0, shift 0.5, constant 2
                        "0 3 3600 0.5 1 0 2\n0 0.5\n1 1.0\n2 0\n"
                        // type 0: factor 0.01, adder 100
                        "0 1 1 0 0.01 100 0\n0 50\n"
                        // type 1: a second header of factor, adder and constant, two values a point
                        "1 2 1 0 1 0 0\n2 1 0.5\n0 1 1\n1 2 2\n"
                        // type 2 has no points: the next header follows at once
                        "2 5 1 0 1 0 1\n");
  EXPECT_EQ(run(), "READING PSER.INP\n");
  const f32 g = 9.81f;
  EXPECT_EQ(PSERNPTS(1), 3);
  EXPECT_FLOAT_EQ(PSERPAR(1), 3600.0f);
  EXPECT_FLOAT_EQ(PSERTAB(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(PSERTAB(3, 1), 2.5f);
  // Tables hold g times the scaled elevation, 0.5 * 9.81 = 4.905. The constant 2 is not added in;
  // it goes to `PSERFACB`, also times g.
  EXPECT_FLOAT_EQ(PSERTABB(1, 1), 4.905f);
  EXPECT_FLOAT_EQ(PSERTABB(2, 1), 9.81f);
  EXPECT_EQ(PSERTABA(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(PSERFACB(1), 2 * g);
  // The adder comes first again: (50 + 100) * 0.01 = 1.5, times 9.81.
  EXPECT_FLOAT_EQ(PSERTABB(1, 2), 14.715f);
  EXPECT_FLOAT_EQ(PSERTABB(2, 3), 2 * g);
  // The second value of a type 1 point is scaled by the second header, factor 2 and adder 1, while
  // the first value keeps the scaling of the first header.
  EXPECT_FLOAT_EQ(PSERTABA(2, 3), (2 + 1) * g * 2);
  EXPECT_FLOAT_EQ(PSERFACA(3), 0.5f * g);
  // The count 5 is above the extent 3 but passes, because a type 2 series stores no points.
  EXPECT_EQ(PSERNPTS(4), 5);
  EXPECT_FLOAT_EQ(PSERFACB(4), g);
  EXPECT_EQ(PSERFACA(4), 0.0f);
  EXPECT_EQ(PSERTAB(1, 4), 0.0f);
  EXPECT_EQ(PSERFACB(0), 0.0f);
}

TEST_F(SideSeries, FilesOfUnusedSeriesAreNotOpened) {
  // Every count 0 and groundwater option 1: nothing is read and nothing is missed.
  GWOPTION = 1;
  // The folder holds no series files, so an attempt to open one would end the run with the
  // not-found message.
  EXPECT_EQ(run(), "");
}

TEST_F(SideSeries, BadSeriesInputStops) {
  Sizes z;
  z.nflowser = 1;
  // The point extents are kept small so that counts just above them, 4 flow points and 3
  // concentration points, already stop.
  z.nflowpts = 3;
  z.nconpts = 2;
  z.nsnd = 2;
  expect_stops(
      z, {
             {"a letter in a flow",
              [] { write("qser.inp", header_text(14) + "0 2 1 0 1 0 0\n0 1 1\n1 X 1\n"); },
              "  READ ERROR FOR FILE QSER.INP \n LINE 17 OF QSER.INP: 1 X 1\n EXPECTED: SERIES 1 "
              "POINT 2 OF 2: 3 REALS"},
             {"the file ends before the last point",
              [] { write("qser.inp", header_text(14) + "0 3 1 0 1 0 0\n0 1 1\n1 2 2\n"); },
              "UNEXPECTED END OF INPUT FILE: QSER.INP\n AFTER LINE 17: 1 2 2\n EXPECTED: SERIES 1 "
              "POINT 3 OF 3: 3 REALS"},
             {"fewer header lines than the layout", [] { write("qser.inp", header_text(10)); },
              "UNEXPECTED END OF INPUT FILE: QSER.INP"},
             {"a point count above the pre-scanned extent",
              [] { write("qser.inp", header_text(14) + "0 -4 1 0 1 0 0\n"); },
              "QSER.INP: SERIES 1 POINT COUNT = 4 EXCEEDS NFLOWPTS = 3"},
             {"a missing file", [] {}, "INPUT FILE NOT FOUND: QSER.INP"},
             {"a concentration point count above the extent",
              [] {
                // With a flow series still declared, the absent QSER.INP would stop the run before
                // the file under test. The cases below for other files clear the count for the
                // same reason.
                NFLOWSER = 0;
                CSERCOUNT(1) = 1;
                write("SSER.INP", header_text(15) + "0 3 1 0 1 0\n");
              },
              "SSER.INP: SERIES 1 POINT COUNT = 3 EXCEEDS NCONSERPTS = 2"},
             {"a weighted salinity point that does not read is still logged",
              [] {
                NFLOWSER = 0;
                CSERCOUNT(1) = 1;
                write("SSER.INP", header_text(15) + "1 1 1 0 1 0\n1 1\n4 X\n");
              },
              "  READ ERROR FOR FILE SSER.INP "},
             {"a class file ending inside a class record",
              [] {
                NFLOWSER = 0;
                CSERCOUNT(SNDCONIDX(1)) = 1;
                write("SNSER.INP", header_text(15) + "0 1 1 0 1 0\n1 1\n0 1 1\n");
              },
              "UNEXPECTED END OF INPUT FILE: SNSER.INP\n AFTER LINE 18: 0 1 1\n EXPECTED: SERIES 1 "
              "POINT 1 OF 1: CLASS 2 RECORD: 2 REALS"},
             {"more groundwater series than the pre-scan found",
              [] {
                NFLOWSER = 0;
                GWOPTION = 2;
                write("gwser.inp", header_text(14) + "2\n");
              },
              "GWSER.INP: SERIES COUNT = 2 EXCEEDS NGWATSERDIM = 1"},
             {"an elevation series longer than its pre-scanned table",
              [] {
                NFLOWSER = 0;
                NELEVSER = 1;
                write("pser.inp", header_text(10) + "1 2 1 0 1 0 0\n1 0 0\n");
              },
              "PSER.INP: SERIES 1 POINT COUNT = 2 EXCEEDS NELEVPTS = 1"},
             {"an elevation series ending early",
              [] {
                NFLOWSER = 0;
                NELEVSER = 1;
                write("pser.inp", header_text(10) + "0 1 1 0 1 0 0\n");
              },
              "UNEXPECTED END OF INPUT FILE: PSER.INP\n AFTER LINE 11: 0 1 1 0 1 0 0\n EXPECTED: "
              "SERIES 1 POINT 1 OF 1: 2 REALS"},
             {"a letter in an elevation",
              [] {
                NFLOWSER = 0;
                NELEVSER = 1;
                // The elevation begins with the letter O, not a zero, so it does not read as a
                // number.
                write("pser.inp", header_text(10) + "0 1 1 0 1 0 0\n0 O.5\n");
              },
              "  READ ERROR FOR FILE PSER.INP \n LINE 12 OF PSER.INP: 0 O.5"},
             {"a letter in a withdrawal-return header",
              [] {
                NFLOWSER = 0;
                NWRSER = 1;
                write("qwrs.inp", header_text(16) + "0 A 1 0 1 0\n");
              },
              "  READ ERROR FOR FILE QWRS.INP \n LINE 17 OF QWRS.INP: 0 A 1 0 1 0\n EXPECTED: "
              "SERIES 1 HEADER: 2 INTEGERS, 4 REALS"},
         });
}

}  // namespace
}  // namespace kova
