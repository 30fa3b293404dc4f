// Toxic and sediment series pre-scan: the longest series of TXSER.INP, SDSER.INP and
// SNSER.INP raises NCONSERPTS. The records are walked as the class-file reader reads them:
// a series header of two integers and four reals, in the sediment files one scale record
// per class after the first, a weights record under layer option 1, then per point one
// record per class; a record may run over several lines. The layer option takes 0 or 1.
#include <algorithm>

#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

void scan_class_series(std::string_view name, i32 nclass, i32 nseries, bool class_scales) {
  if (nclass <= 0 || nseries <= 0) return;
  scan::announce(name);
  InputFile f;
  f.open_input(name);
  const scan::Messages m{" READ ERROR IN FILE: " + scan::padded(name, 10),
                         " UNEXPECTED END OF FILE: " + scan::padded(name, 10)};
  scan::skip_lines(f, 15, m);
  for (i32 ns = 1; ns <= nseries; ++ns) {
    i32 itype = 0, npts = 0;
    f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    const scan::Header h = scan::concentration_header(15, false, ns);
    scan::read_header(f, m, h, itype, npts, r1, r2, r3, r4);
    scan::layer_option(f, h, itype);
    NCONSERPTS = std::max(NCONSERPTS, npts);
    if (class_scales)
      for (i32 nt = 2; nt <= nclass; ++nt) scan::read_values<f32>(f, m, 2);
    // Layer option 1: one weights record, then one value a class; else KC values a class.
    const std::int64_t values = itype == 1 ? 1 : KC;
    if (itype == 1) scan::read_values<f32>(f, m, KC);
    for (i32 p = 1; p <= npts; ++p) {
      scan::read_values<f32>(f, m, 1 + values);  // the time and class 1
      for (i32 nt = 2; nt <= nclass; ++nt) scan::read_values<f32>(f, m, values);
    }
  }
}

}  // namespace

void SCNTXSED() {
  scan_class_series("TXSER.INP", NTOX, NTOXSER, false);
  scan_class_series("SDSER.INP", NSED, NSEDSER, true);
  scan_class_series("SNSER.INP", NSND, NSNDSER, true);
}

}  // namespace kova
