// Flow-series pre-scan: the longest series of QSER.INP sets NFLOWPTS. A negative point count
// marks a series to be smoothed and still has |M| points, as the flow-series reader reads it.
// The layer option takes 0 or 1, the sign option 1, -1 or 0.
#include <algorithm>
#include <cstdlib>

#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

void SCANQSER() {
  scan::announce("QSER.INP");
  InputFile f;
  f.open_input("QSER.INP");
  const scan::Messages& m = scan::series_messages();
  for (i32 ns = 1; ns <= NFLOWSER; ++ns) {
    i32 itype = 0, count = 0, sign = 0;
    f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    // The reader passes over 14 heading lines.
    const scan::Header h = scan::series_header(
        14, true, ns,
        {"THE LAYER OPTION, AN INTEGER", "THE NUMBER OF POINTS, AN INTEGER",
         "THE SECONDS PER TIME UNIT, A REAL", "THE TIME SHIFT, A REAL", "THE MULTIPLIER, A REAL",
         "THE ADDER, A REAL", "THE SIGN OPTION, AN INTEGER"});
    scan::read_header(f, m, h, itype, count, r1, r2, r3, r4, sign);
    scan::option(f, h, 1, itype,
                 {{0, "ONE FLOW PER LAYER AT EACH TIME"}, {1, "A TOTAL FLOW SPREAD BY WEIGHTS"}});
    scan::option(f, h, 7, sign, {{1, "INFLOW ONLY"}, {-1, "OUTFLOW ONLY"}, {0, "EITHER"}});
    const std::int64_t npts = std::llabs(std::int64_t{count});
    NFLOWPTS = scan::dimension(std::max<std::int64_t>(NFLOWPTS, npts), "NFLOWPTS", "QSER.INP");
    if (itype == 1) {
      scan::read_values<f32>(f, m, KC);
      for (std::int64_t p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 2);
    } else {
      for (std::int64_t p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 1 + std::int64_t{KC});
    }
  }
}

}  // namespace kova
