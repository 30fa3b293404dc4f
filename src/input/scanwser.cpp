// Wind-series pre-scan: the longest series of WSER.INP sets NWINDPTS; each point holds the
// time, the wind speed and the direction. The direction option takes 0 to 3.
#include <algorithm>

#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

void SCANWSER() {
  scan::announce("WSER.INP");
  InputFile f;
  f.open_input("WSER.INP");
  const scan::Messages& m = scan::series_messages();
  for (i32 ns = 1; ns <= NWINDSER; ++ns) {
    i32 npts = 0, iopt = 0;
    f32 r1 = 0, r2 = 0, r3 = 0;
    // The reader passes over 12 heading lines, 3 header lines of values and 2 more.
    const scan::Header h = scan::series_header(
        17, true, ns,
        {"THE NUMBER OF POINTS, AN INTEGER", "THE SECONDS PER TIME UNIT, A REAL",
         "THE TIME SHIFT, A REAL", "THE SPEED FACTOR, A REAL", "THE DIRECTION OPTION, AN INTEGER"});
    scan::read_header(f, m, h, npts, r1, r2, r3, iopt);
    scan::option(f, h, 5, iopt,
                 {{0, "THE DIRECTION THE WIND BLOWS TOWARD"},
                  {1, "THE DIRECTION IT COMES FROM"},
                  {2, "BOTH COLUMNS TIMES THE SPEED FACTOR"},
                  {3, "BOTH COLUMNS AS READ"}});
    NWINDPTS = std::max(NWINDPTS, npts);
    for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 3);
  }
}

}  // namespace kova
