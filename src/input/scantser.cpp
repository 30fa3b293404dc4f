// Temperature-series pre-scan: the longest series of TSER.INP raises NCONSERPTS; under ice
// cover the longest ice-cover series of ICECOVER.INP sets NICEPTS, the point dimension of
// the ice series that the control-file reader creates.
#include <algorithm>

#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

void SCANTSER(i32 ntemser) {
  if (ntemser > 0) scan::scan_concentration_series("TSER.INP", ntemser);
  NICEPTS = 1;
  if (ICEOPT != 1 || ICEMAPOPT <= 0) return;
  scan::announce("ICECOVER.INP");
  InputFile f;
  f.open_input("ICECOVER.INP");
  const scan::Messages m{"ICECOVER.INP: READING ERROR", "UNEXPECTED END OF INPUT FILE"};
  scan::skip_lines(f, 14, m);
  for (i32 ns = 1; ns <= ICEMAPOPT; ++ns) {
    i32 npts = 0;
    f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    scan::read(f, m, npts, r1, r2, r3, r4);
    NICEPTS = std::max(NICEPTS, npts);
    // Points of time, cover and thickness, walked as the ice-cover reader reads them.
    for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 3);
  }
}

}  // namespace kova
