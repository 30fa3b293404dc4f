// Wind-series pre-scan: the longest series of WSER.INP sets NWINDPTS; each point holds the
// time, the wind speed and the direction.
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
    scan::read_retried(f, m, npts, r1, r2, r3, iopt);
    NWINDPTS = std::max(NWINDPTS, npts);
    for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 3);
  }
}

}  // namespace kova
