// Atmospheric and wind series: per-cell start values, the ASER.INP header lines and series
// with their factors, cell weights, the start bed temperature on cold start and restart,
// the WSER.INP header with its anemometer height and wind-stress-off window, the direction
// options, header values without a decimal point, and the stops of bad files.
#include "input/side_forcing_fixture.hpp"

namespace kova {
namespace {

using testing::cell_records;
using testing::count_in;
using testing::with_header;

// 29 skipped lines, the four parsed lines 30 to 33, three more skipped lines, then series.
std::string aser_file(const std::string& series, const std::string& lat = "45.5") {
  return with_header(29, "COMPUTESOLRAD: T\nLATITUDE: " + lat +
                             "\nLONGITUDE: -120.25\nASEROPT4: F\nSKIP 1\nSKIP 2\nSKIP 3\n" +
                             series);
}

// Series 1: rain factor 2, evaporation factor 3, solar factor 4, cloud factor 5, shift 10.
// Series 2: rain factor 0.5 and the last second header record.
const std::string kTwoSeries =
    " 2 86400.0 10.0 1 2.0 3.0 4.0 5.0\n"
    " 1 0.1 0.2 0.3 0.4 0.5 0.6 -12.5 1.7 1.8\n"
    " 0.0 1010.0 20.0 0.8 1.0 1.0 1.0 1.0\n"
    " 1.0 1000.0 21.0 0.7 2.0 2.0 2.0 0.5\n"
    " 1 3600.0 0.0 0 0.5 1.0 1.0 1.0\n"
    " 7 0.9 0.8 0.7 0.6 0.5 0.4 14.5 2.5 3.0\n"
    " 0.0 990.0 5.0 0.5 4.0 1.0 1.0 1.0\n";

std::string wser_file(const std::string& series, const std::string& height = "0.11",
                      const std::string& from = "100.0", const std::string& to = "200.0") {
  return with_header(12, "ANEMOMETER HEIGHT: " + height + "\nNO STRESS FROM: " + from +
                             "\nNO STRESS TO: " + to + "\nSKIP 1\nSKIP 2\n" + series);
}

// Runs the reader on the default sizes with temperature transport on, without which ASER.INP stays
// unread. The tests that size again for two atmospheric series set ISTRAN(2) again afterwards.
class Atmosphere : public testing::ForcingFolder {
 protected:
  void SetUp() override {
    ForcingFolder::SetUp();
    size();
    ISTRAN(2) = 1;
  }
  // Returns just the console text; the log is looked up through log_text. Input that must stop the
  // reader goes through expect_stop instead.
  std::string run() {
    ::testing::internal::CaptureStdout();
    read_side_atmosphere();
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(Atmosphere, StartValuesWithoutSeries) {
  // Temperature not transported: ASER.INP is not read whatever card C14 says.
  ISTRAN(2) = 0;
  NATMSER = 3;
  // Values other than the start values are planted in water cell 3, so the loop below shows that
  // the reader writes them and does not merely find them right.
  RAINCELL(3) = 5.0f;
  WINDSPD(3) = 7.0f;
  EXPECT_EQ(run(), "");
  EXPECT_EQ(NATMSER, 0);
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(ATMMAPW(l, 1), 1.0f);
    EXPECT_EQ(WINDSERWT(l, 1), 1.0f);
    EXPECT_EQ(SOLARCELL(l), 1.0f);
    EXPECT_EQ(RAINCELL(l), 1000.0f);
    EXPECT_EQ(WINDSPD(l), 0.0f);
  }
  EXPECT_EQ(RAINCELL(1), 0.0f);  // the dummy cells keep theirs
}

TEST_F(Atmosphere, SeriesScaledEachByItsOwnFactorsHeaderFromTheLast) {
  size({.natmser = 2});
  ISTRAN(2) = 1;
  NATMSER = 2;
  write("aser.inp", aser_file(kTwoSeries));
  write("atmmap.inp", with_header(4, cell_records("0.25 0.75")));
  const std::string out = run();
  // The whole text is compared, so an extra line or another order fails. The header values are
  // printed with two digits, 45.5 as 0.46E+02, so the stored ones are compared separately below.
  EXPECT_EQ(out,
            "READING ASER.INP\n"
            "  NUMBER OF ATMOSPHERIC SERIES=    2\n"
            "  COMPUTESOLRAD=  T\n"
            "  MX_LONG= -0.12E+03\n"
            "  MX_LAT=  0.46E+02\n"
            "  READING ATMMAP.INP\n");
  EXPECT_TRUE(COMPUTESOLRAD);
  EXPECT_FALSE(ASEROPT4);
  EXPECT_EQ(HEATPAR4, 45.5f);
  EXPECT_EQ(HEATPAR5, -120.25f);
  EXPECT_EQ(ASERNPTS(1), 2);
  EXPECT_EQ(ASERPAR(1), 86400.0f);
  EXPECT_EQ(ATMSERCELL(1), 1);
  EXPECT_EQ(ASERTAB3(2, 1), 11.0f);    // time shifted by 10
  EXPECT_EQ(ASERTABB(2, 1), 1000.0f);  // pressure, temperature, humidity as read
  EXPECT_EQ(ASERTAB2(2, 1), 21.0f);
  EXPECT_EQ(ASERTAB1(2, 1), 0.7f);
  // The second point has 2.0 for rain, evaporation and solar radiation and 0.5 for cloud, so a
  // mixed-up factor shows: 2 x 2, 2 x 3, 2 x 4 and 0.5 x 5.
  EXPECT_EQ(ASERTABA(2, 1), 4.0f);   // rain x 2
  EXPECT_EQ(ASERTABC(2, 1), 6.0f);   // evaporation x 3
  EXPECT_EQ(ASERTAB4(2, 1), 8.0f);   // solar x 4
  EXPECT_EQ(ATMSERTAB(2, 1), 2.5f);  // cloud x 5
  EXPECT_EQ(ASERTABA(1, 2), 2.0f);   // rain x 0.5 of the second series
  EXPECT_EQ(ASERRAINF, 0.5f);        // the header scalars are those of the last series
  // Series 1 has 1, 0.3 and -12.5 in the places of these three values, so a reader that kept its
  // header record would fail.
  EXPECT_EQ(ASERHDRI, 7);
  EXPECT_EQ(LIGHTPAR1, 0.7f);
  EXPECT_EQ(HEATPAR80, 14.5f);
  EXPECT_EQ(ATMMAPW(2, 1), 0.25f);
  EXPECT_EQ(ATMMAPW(5, 2), 0.75f);
  // Cold start: every cell starts from |HEATPAR80|.
  EXPECT_EQ(BEDTEMP(1), 14.5f);
  EXPECT_EQ(BEDTEMP(LC), 14.5f);
  EXPECT_EQ(BEDTEMP(3), 14.5f);
  EXPECT_EQ(BEDTEMPI(3), 14.5f);
}

// Under options 4 and 14 the ninth value of the second header record, 2.0, goes to HEATPAR3, while
// HEATPAR6 becomes 0 and HEATPAR7 a fixed value. Option 3 is the contrast: 2.0 and the tenth
// value, 1.0, land in HEATPAR6 and HEATPAR7.
TEST_F(Atmosphere, HeatOptionsFourAndFourteenMoveTheBedCoefficients) {
  for (i32 option : {4, 14, 3}) {
    SCOPED_TRACE(option);
    IGRPOPT(2) = option;
    NATMSER = 1;
    // Cleared on each pass, or the 2.0 left by option 14 could still be there when option 3
    // expects 0.
    HEATPAR3 = 0.0f;
    write("aser.inp", aser_file(" 1 1.0 0.0 0 1.0 1.0 1.0 1.0\n"
                                " 0 0 0 0 0 0 0 -3.0 2.0 1.0\n"
                                " 0 0 0 0 0 0 0 0\n"));
    run();
    EXPECT_EQ(HEATPAR3, option == 3 ? 0.0f : 2.0f);
    EXPECT_EQ(HEATPAR6, option == 3 ? 2.0f : 0.0f);
    EXPECT_EQ(HEATPAR7, option == 3 ? 1.0f : 2.393E-7f);
  }
}

TEST_F(Atmosphere, RestartKeepsTheBedTemperatureOfWaterCells) {
  NATMSER = 1;
  RESTARTINMODE = 1;
  // The two arrays get different values, both unlike the 3.0 that the file would give, so each is
  // seen to keep its own.
  BEDTEMP(3) = 9.0f;
  BEDTEMPI(3) = 8.0f;
  write("aser.inp", aser_file(" 1 1.0 0.0 0 1.0 1.0 1.0 1.0\n"
                              " 0 0 0 0 0 0 0 -3.0 0 0\n"
                              " 0 0 0 0 0 0 0 0\n"));
  run();
  EXPECT_EQ(BEDTEMP(3), 9.0f);
  EXPECT_EQ(BEDTEMPI(3), 8.0f);
  // The dummy cells take the file's value even on a restart, and -3.0 arrives as 3.0 because its
  // absolute value is used.
  EXPECT_EQ(BEDTEMP(1), 3.0f);
  EXPECT_EQ(BEDTEMPI(LC), 3.0f);
}

TEST_F(Atmosphere, WindDirectionOptions) {
  // Five points per series; option 1 on 0, 90, 180, 270, 360 (the known values).
  const std::string points =
      " 0.0 1.0 0.0\n 1.0 2.0 90.0\n 2.0 3.0 180.0\n 3.0 4.0 270.0\n 4.0 5.0 360.0\n";
  struct Case {
    i32 option;
    f32 speed[5], dir[5];
  };
  // The series factor is 2. Option 1 scales the speed and turns the direction by 180 degrees, so
  // 270 becomes 90 and 360 becomes 180. Options 0 and -3 scale the speed alone. Option 2 also
  // scales the direction without wrapping it, so 360 becomes 720, and option 3 leaves both as
  // read.
  const Case cases[] = {
      {1, {2, 4, 6, 8, 10}, {180, 270, 0, 90, 180}},
      {0, {2, 4, 6, 8, 10}, {0, 90, 180, 270, 360}},
      {-3, {2, 4, 6, 8, 10}, {0, 90, 180, 270, 360}},
      {2, {2, 4, 6, 8, 10}, {0, 180, 360, 540, 720}},
      {3, {1, 2, 3, 4, 5}, {0, 90, 180, 270, 360}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    NWINDSER = 1;
    write("wser.inp", wser_file(" 5 86400.0 10.0 2.0 " + std::to_string(c.option) + "\n" + points));
    const std::string out = run();
    EXPECT_EQ(WSERDIROPT(1), c.option);
    EXPECT_EQ(WSERNPTS(1), 5);
    EXPECT_EQ(WSERPAR(1), 86400.0f);
    for (int m = 1; m <= 5; ++m) {
      // The time shift of 10 applies under option 3 too, although that option skips the factor.
      EXPECT_EQ(WSERTAB3(m, 1), 10.0f + (m - 1));
      EXPECT_EQ(WSERTAB1(m, 1), c.speed[m - 1]);
      EXPECT_EQ(WSERTAB2(m, 1), c.dir[m - 1]);
    }
  }
}

TEST_F(Atmosphere, AnemometerHeightAndWindStressWindow) {
  struct Case {
    const char *height, *from, *to;
    f32 stored_height;
    f64 stored_from, stored_to;
    bool window_line;
  };
  // Heights of 0.1 and -2.0 are replaced by 10, while 0.11 is kept. The window counts when its
  // start lies before its end; the reversed one and the one of zero length are stored as 0 to 0
  // and not announced.
  const Case cases[] = {
      {"0.11", "100.0", "200.0", 0.11f, 100.0, 200.0, true},
      {"0.1", "200.0", "100.0", 10.0f, 0.0, 0.0, false},
      {"-2.0", "5.0", "5.0", 10.0f, 0.0, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    NWINDSER = 1;
    write("wser.inp", wser_file(" 1 1.0 0.0 1.0 0\n 0.0 1.0 1.0\n", c.height, c.from, c.to));
    const std::string out = run();
    EXPECT_EQ(HEATPARCC, c.stored_height);
    EXPECT_EQ(HDMTPAR348, c.stored_from);
    EXPECT_EQ(HDMTPAR350, c.stored_to);
    EXPECT_EQ(count_in(out, "  NUMBER OF WIND SERIES=    1\n"), 1);
    EXPECT_EQ(count_in(out, "  ANEMOMETER HEIGHT (m)="), 1);
    EXPECT_EQ(count_in(out, " SURFACE WIND STRESSES TURNED OFF FROM    0.1E+03 TO    0.2E+03\n"),
              c.window_line ? 1 : 0);
  }
}

TEST_F(Atmosphere, TwoWindSeriesTakeTheirCellWeights) {
  size({.nwindser = 2});
  NWINDSER = 2;
  write("wser.inp", wser_file(" 1 1.0 0.0 1.0 0\n 0.0 1.0 1.0\n 1 1.0 0.0 1.0 0\n 0.0 2.0 2.0\n"));
  // One record for each water cell 2 to 5, with weights that differ from record to record: the
  // first must land in cell 2 and the fourth in cell 5.
  write("WNDMAP.INP", with_header(4,
                                  " 1 2 2 0.1 0.9\n 3 2 2 0.2 0.8\n 1 1 1 0.3 0.7\n"
                                  " 0 0 0 0.4 0.6\n"));
  const std::string out = run();
  EXPECT_EQ(count_in(out, "  READING WNDMAP.INP\n"), 1);
  // Records are taken in cell order whatever their leading integers say.
  EXPECT_EQ(WINDSERWT(2, 1), 0.1f);
  EXPECT_EQ(WINDSERWT(3, 2), 0.8f);
  EXPECT_EQ(WINDSERWT(5, 1), 0.4f);
  EXPECT_EQ(WSERTAB1(1, 2), 2.0f);
}

TEST_F(Atmosphere, HeaderValueWithoutDecimalPointIsKeptWithAWarning) {
  NATMSER = 1;
  NWINDSER = 1;
  write("aser.inp", aser_file(" 1 1.0 0.0 0 1.0 1.0 1.0 1.0\n"
                              " 0 0 0 0 0 0 0 0 0 0\n"
                              " 0 0 0 0 0 0 0 0\n",
                              "45"));
  // The height lacks its point, and so does the window's end, whose trailing comma is left out of
  // the value that the warning quotes.
  write("wser.inp", wser_file(" 1 1.0 0.0 1.0 0\n 0.0 1.0 1.0\n", "10", "100.0", "200,"));
  const std::string out = run();
  EXPECT_EQ(HEATPAR4, 4.5f);   // one implied decimal digit
  EXPECT_EQ(HEATPARCC, 1.0f);  // "10" reads 1.0
  const std::string log = log_text();
  EXPECT_EQ(count_in(log, "ASER.INP: LINE 31: THE VALUE '45' HAS NO DECIMAL POINT"), 1);
  EXPECT_EQ(count_in(log, "VALUE TAKEN = 4.5"), 1);
  EXPECT_EQ(count_in(log, "WSER.INP: LINE 13: THE VALUE '10' HAS NO DECIMAL POINT"), 1);
  EXPECT_EQ(count_in(log, "WSER.INP: LINE 15: THE VALUE '200'"), 1);
  EXPECT_EQ(count_in(log, "LINE 32"), 0);  // -120.25 has its point
  // One warning each for the latitude, the anemometer height and the window's end.
  EXPECT_EQ(count_in(out, "HAS NO DECIMAL POINT"), 3);
}

TEST_F(Atmosphere, BadFilesStopNamingFileAndRecord) {
  struct Case {
    const char* what;
    i32 natmser, nwindser;
    std::string aser, wser;
    const char* message;
  };
  const std::string one = " 1 1.0 0.0 0 1.0 1.0 1.0 1.0\n 0 0 0 0 0 0 0 0 0 0\n";
  const Case cases[] = {
      {"letter in an atmospheric point", 1, 0, aser_file(one + " 0 0 0 X 0 0 0 0\n"), "",
       "  READ ERROR FOR FILE ASER.INP \n LINE 39 OF ASER.INP:  0 0 0 X"},
      {"letter in the second series header", 1, 0,
       aser_file(" 1 1.0 0.0 0 1.0 1.0 1.0 1.0\n 0 0 0 0 0 0 0 0 0 ZERO\n"), "",
       "  READ ERROR FOR FILE ASER.INP "},
      {"atmospheric series ending early", 1, 0, aser_file(one), "",
       "UNEXPECTED END OF INPUT FILE: ASER.INP"},
      {"atmospheric header lines cut short", 1, 0, with_header(31, ""), "",
       "UNEXPECTED END OF INPUT FILE: ASER.INP"},
      {"more atmospheric points than pre-scanned", 1, 0,
       aser_file(" 5 1.0 0.0 0 1.0 1.0 1.0 1.0\n 0 0 0 0 0 0 0 0 0 0\n"), "",
       "ASER.INP: POINTS OF SERIES 1 = 5 EXCEEDS NATMPTS = 4"},
      {"letter in a wind point", 0, 1, "", wser_file(" 1 1.0 0.0 1.0 0\n 0.0 WEST 1.0\n"),
       "  READ ERROR FOR FILE WSER.INP "},
      {"wind series ending early", 0, 1, "", wser_file(" 2 1.0 0.0 1.0 0\n 0.0 1.0 1.0\n"),
       "UNEXPECTED END OF INPUT FILE: WSER.INP"},
      {"more wind points than pre-scanned", 0, 1, "", wser_file(" 7 1.0 0.0 1.0 0\n"),
       "WSER.INP: POINTS OF SERIES 1 = 7 EXCEEDS NWINDPTS = 6"},
      {"missing wind file", 0, 1, "", "", "INPUT FILE NOT FOUND: WSER.INP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the previous case would otherwise remain, and the last case needs WSER.INP to be
    // missing.
    for (const char* name : {"aser.inp", "wser.inp"}) std::filesystem::remove(name);
    if (!c.aser.empty()) write("aser.inp", c.aser);
    if (!c.wser.empty()) write("wser.inp", c.wser);
    // The counts decide which of the two files is read, so the other may be absent.
    NATMSER = c.natmser;
    NWINDSER = c.nwindser;
    expect_stop([] { read_side_atmosphere(); }, c.message);
  }
}

TEST_F(Atmosphere, WeightMapOneCellShortStops) {
  size({.natmser = 2});
  ISTRAN(2) = 1;
  NATMSER = 2;
  // Both series announce 0 points, which is accepted, so the reader gets as far as the map.
  write("aser.inp", aser_file(" 0 1.0 0.0 0 1.0 1.0 1.0 1.0\n 0 0 0 0 0 0 0 0 0 0\n"
                              " 0 1.0 0.0 0 1.0 1.0 1.0 1.0\n 0 0 0 0 0 0 0 0 0 0\n"));
  write("atmmap.inp", with_header(4, cell_records("0.5 0.5", 3)));
  expect_stop([] { read_side_atmosphere(); },
              "UNEXPECTED END OF INPUT FILE: ATMMAP.INP\n AFTER LINE 7:  9 9 9 0.5 0.5\n"
              " EXPECTED: CELL RECORD 4 OF 4 (L = 5): 3 INTEGERS, THEN 2 REALS");
}

}  // namespace
}  // namespace kova
