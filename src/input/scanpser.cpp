// Open-boundary elevation series pre-scan: the longest series of PSER.INP sets NELEVPTS.
// Type 0 has points of (time, elevation), type 1 a line of three reals after its header and
// points of (time, two elevations); the type takes no other value.
#include <algorithm>

#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

void SCANPSER() {
  scan::announce("PSER.INP");
  InputFile f;
  f.open_input("PSER.INP");
  const scan::Messages& m = scan::series_messages();
  for (i32 ns = 1; ns <= NELEVSER; ++ns) {
    i32 itype = 0, npts = 0;
    f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;
    // The reader passes over 10 heading lines.
    const scan::Header h = scan::series_header(
        10, true, ns,
        {"THE SERIES TYPE, AN INTEGER", "THE NUMBER OF POINTS, AN INTEGER",
         "THE SECONDS PER TIME UNIT, A REAL", "THE TIME SHIFT, A REAL", "THE MULTIPLIER, A REAL",
         "THE ADDER, A REAL", "THE CONSTANT, A REAL"});
    scan::read_header(f, m, h, itype, npts, r1, r2, r3, r4, r5);
    scan::option(f, h, 1, itype, {{0, "ONE ELEVATION PER TIME"}, {1, "TWO ELEVATIONS PER TIME"}});
    NELEVPTS = std::max(NELEVPTS, npts);
    if (itype == 0) {
      for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 2);
    } else {
      scan::read_values<f32>(f, m, 3);
      for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 3);
    }
  }
}

}  // namespace kova
