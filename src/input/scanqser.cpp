// Flow-series pre-scan: the longest series of QSER.INP sets NFLOWPTS. A negative point count
// marks a series to be smoothed and still has |M| points, as the flow-series reader reads it.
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
    scan::read_retried(f, m, itype, count, r1, r2, r3, r4, sign);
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
