// Open-boundary elevation series pre-scan: the longest series of PSER.INP sets NELEVPTS.
// Form 0 has points of (time, elevation), form 1 a line of three reals after its header and
// points of (time, two elevations); any other form has no points.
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
    f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    scan::read_retried(f, m, itype, npts, r1, r2, r3, r4);
    NELEVPTS = std::max(NELEVPTS, npts);
    if (itype == 0) {
      for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 2);
    } else if (itype == 1) {
      scan::read_values<f32>(f, m, 3);
      for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 3);
    }
  }
}

}  // namespace kova
