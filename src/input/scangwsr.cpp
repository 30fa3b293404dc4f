// Groundwater-series pre-scan: the series count of GWSER.INP sets NGWATSER and NGWATSERDIM,
// its longest series NGWATPTS. Each point holds time, flow and one concentration per
// constituent of the classes and the four single constituents.
#include <algorithm>

#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

void SCANGWSR() {
  scan::announce("GWSER.INP");
  InputFile f;
  f.open_input("GWSER.INP");
  const scan::Messages& m = scan::series_messages();
  scan::read_retried(f, m, NGWATSER);
  NGWATSERDIM = scan::at_least_1(NGWATSER);
  const std::int64_t values = 2 + std::int64_t{NSED} + NSND + 4 + NTOX;
  for (i32 ns = 1; ns <= NGWATSER; ++ns) {
    i32 npts = 0;
    f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    scan::read(f, m, npts, r1, r2, r3, r4);
    NGWATPTS = std::max(NGWATPTS, npts);
    for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, values);
  }
}

}  // namespace kova
