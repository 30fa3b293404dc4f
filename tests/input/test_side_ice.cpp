// Ice cover and ice map: nothing without ice cover, one series with weight 1 everywhere, two
// series with their cell weights, the cover and thickness factors, and the stops of bad
// files.
#include "input/side_forcing_fixture.hpp"

namespace kova {
namespace {

using testing::cell_records;
using testing::with_header;

// Series 1: cover factor 0.01 on covers 0 and 50, thickness factor 2, shift 5.
const std::string kSeries1 =
    " 2 86400.0 5.0 0.01 2.0\n"
    " 0.0 0.0 0.1\n"
    " 1.0 50.0 0.2\n";
const std::string kSeries2 =
    " 1 3600.0 0.0 1.0 1.0\n"
    " 0.0 1.0 0.5\n";

class Ice : public testing::ForcingFolder {
 protected:
  void start(i32 nseries) {
    size({.icemapopt = nseries});
    create_ice_arrays();
    ICEOPT = 1;
  }
  std::string run() {
    ::testing::internal::CaptureStdout();
    read_side_ice();
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(Ice, OneSeriesGivesEveryCellWeightOne) {
  start(1);
  ICETHK(3) = 4.0f;
  ICECELL(3) = 1.0f;
  ICEPTR(1) = 7;
  write("icecover.inp", with_header(14, kSeries1));
  EXPECT_EQ(run(), "");  // neither file has a progress line
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(ICEWGT(l, 1), 1.0f);
  EXPECT_EQ(ICETHK(3), 0.0f);
  EXPECT_EQ(ICECELL(3), 0.0f);
  EXPECT_EQ(ICEPTR(1), 1);
  EXPECT_EQ(ICENPTS(1), 2);
  EXPECT_EQ(ICETCONV(1), 86400.0f);
  EXPECT_EQ(ICETADD(1), 5.0f);
  EXPECT_EQ(ICESERT(2, 1), 6.0f);
  EXPECT_EQ(ICESERC(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(ICESERC(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(ICESERH(2, 1), 0.4f);
}

TEST_F(Ice, TwoSeriesTakeTheirCellWeights) {
  start(2);
  write("ICECOVER.INP", with_header(14, kSeries1 + kSeries2));
  write("icemap.inp", with_header(4,
                                  " 2 2 1 0.3 0.7\n 3 2 1 0.4 0.6\n 4 2 1 0.5 0.5\n"
                                  " 5 2 1 0.0 1.0\n"));
  run();
  EXPECT_EQ(ICEWGT(2, 1), 0.3f);
  EXPECT_EQ(ICEWGT(3, 2), 0.6f);
  EXPECT_EQ(ICEWGT(5, 1), 0.0f);  // the map replaces the start weight
  EXPECT_EQ(ICESERH(1, 2), 0.5f);
  EXPECT_EQ(ICETCONV(2), 3600.0f);
}

TEST_F(Ice, NothingIsReadWithoutIceSeries) {
  // Ice cover off: the arrays do not even exist; ice cover on with no series: no defaults.
  size();
  ICEOPT = 0;
  EXPECT_EQ(run(), "");
  start(0);
  EXPECT_EQ(run(), "");
  EXPECT_EQ(ICEWGT.size(), 0);
}

TEST_F(Ice, BadFilesStopNamingFileAndRecord) {
  struct Case {
    const char* what;
    i32 nseries;
    std::string cover, map;
    const char* message;
  };
  const Case cases[] = {
      {"malformed number in a point", 1, with_header(14, " 2 1.0 0.0 1.0 1.0\n 0.0 1.2.3 1.0\n"),
       "", "ICECOVER.INP: READING ERROR\n LINE 16 OF ICECOVER.INP:  0.0 1.2.3 1.0"},
      {"letter in a series header", 1, with_header(14, " 2 DAY 0.0 1.0 1.0\n"), "",
       "ICECOVER.INP: READING ERROR"},
      {"series ending early", 1, with_header(14, " 3 1.0 0.0 1.0 1.0\n 0.0 0.0 0.0\n"), "",
       "UNEXPECTED END OF INPUT FILE: ICECOVER.INP"},
      {"second series missing", 2, with_header(14, kSeries1), cell_records("0.5 0.5"),
       "UNEXPECTED END OF INPUT FILE: ICECOVER.INP"},
      {"more points than pre-scanned", 1, with_header(14, " 4 1.0 0.0 1.0 1.0\n"), "",
       "ICECOVER.INP: POINTS OF SERIES 1 = 4 EXCEEDS TSERPAR264 = 3"},
      {"map one cell short", 2, with_header(14, kSeries1 + kSeries2),
       with_header(4, cell_records("0.5 0.5", 3)), "UNEXPECTED END OF INPUT FILE: ICEMAP.INP"},
      {"letter in the map", 2, with_header(14, kSeries1 + kSeries2),
       with_header(4, cell_records("0.5 HALF")), "  READ ERROR FOR FILE ICEMAP.INP "},
      {"missing map", 2, with_header(14, kSeries1 + kSeries2), "",
       "INPUT FILE NOT FOUND: ICEMAP.INP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"icecover.inp", "icemap.inp"}) std::filesystem::remove(name);
    start(c.nseries);
    write("icecover.inp", c.cover);
    if (!c.map.empty()) write("icemap.inp", c.map);
    expect_stop([] { read_side_ice(); }, c.message);
  }
}

}  // namespace
}  // namespace kova
