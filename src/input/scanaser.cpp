// Atmospheric-series pre-scan: the longest series of ASER.INP sets NATMPTS; with water
// quality on and the daily solar file selected, the point count of SUNDAY.INP raises it. The
// humidity switch and the short-wave switch of each series header take 0 or 1.
#include <algorithm>
#include <string>

#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

namespace {
struct Sunday {
  bool scanned = false;
};
state::RunWork<Sunday> kept{"SCAN SUNDAY"};
}  // namespace

void scan::scan_sunday() {
  if (kept->scanned || ISTRAN(GRP_WQ) <= 0 || IWQSOLAR != 1) return;
  kept->scanned = true;
  announce("SUNDAY.INP");
  InputFile f;
  f.open_input("SUNDAY.INP");
  const Messages& m = series_messages();
  skip_lines(f, 7, m);
  i32 npts = 0;
  f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
  read(f, m, npts, r1, r2, r3, r4);
  NATMPTS = std::max(NATMPTS, npts);
}

void SCANASER() {
  scan::announce("ASER.INP");
  {
    InputFile f;
    f.open_input("ASER.INP");
    const scan::Messages& m = scan::series_messages();
    for (i32 ns = 1; ns <= NATMSER; ++ns) {
      i32 npts = 0, i1 = 0, i2 = 0;
      f32 r[13] = {};
      // The reader passes over 29 heading lines, 4 header lines of values and 3 more.
      const scan::Header h = scan::series_header(
          36, true, ns,
          {"THE NUMBER OF POINTS, AN INTEGER", "THE SECONDS PER TIME UNIT, A REAL",
           "THE TIME SHIFT, A REAL", "THE HUMIDITY SWITCH, AN INTEGER", "THE RAIN FACTOR, A REAL",
           "THE EVAPORATION FACTOR, A REAL", "THE SOLAR FACTOR, A REAL",
           "THE CLOUD FACTOR, A REAL"});
      scan::read_header(f, m, h, npts, r[0], r[1], i1, r[2], r[3], r[4], r[5]);
      scan::option(f, h, 4, i1,
                   {{0, "THE HUMIDITY COLUMN IS A WET-BULB TEMPERATURE"},
                    {1, "IT IS THE RELATIVE HUMIDITY"}});
      scan::Header h2 = h;
      h2.record = "SERIES " + std::to_string(ns) + " SECOND HEADER";
      h2.names = {"THE SHORT-WAVE SWITCH ASERHDRI, AN INTEGER"};
      scan::read(f, m, i2, r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[0], r[1]);
      scan::option(f, h2, 1, i2,
                   {{0, "SHORT WAVE OVER THE LAYERS, WITH THE BED"},
                    {1, "ALL SHORT WAVE INTO THE SURFACE LAYER, NO BED"}});
      NATMPTS = std::max(NATMPTS, npts);
      for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 8);
    }
  }
  scan::scan_sunday();
}

}  // namespace kova
