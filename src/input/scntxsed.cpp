// Toxic and sediment series pre-scan: the longest series of TXSER.INP, SDSER.INP and
// SNSER.INP raises NCONSERPTS. Every point has one line per class of the file; in the
// sediment files each series header has one further line per class after the first.
#include <algorithm>

#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

void scan_class_series(std::string_view name, i32 nclass, i32 nseries, bool class_headers) {
  if (nclass <= 0 || nseries <= 0) return;
  scan::announce(name);
  InputFile f;
  f.open_input(name);
  const scan::Messages m{" READ ERROR IN FILE: " + scan::padded(name, 10),
                         " UNEXPECTED END OF FILE: " + scan::padded(name, 10)};
  scan::skip_lines(f, 15, m);
  for (i32 ns = 1; ns <= nseries; ++ns) {
    i32 itype = 0, npts = 0;
    scan::read(f, m, itype, npts);
    NCONSERPTS = std::max(NCONSERPTS, npts);
    if (class_headers) scan::skip_lines(f, nclass - 1, m);
    if (itype == 1) scan::skip_lines(f, 1, m);
    scan::skip_lines(f, std::int64_t{std::max(npts, 0)} * nclass, m);
  }
}

}  // namespace

void SCNTXSED() {
  scan_class_series("TXSER.INP", NTOX, NTOXSER, false);
  scan_class_series("SDSER.INP", NSED, NSEDSER, true);
  scan_class_series("SNSER.INP", NSND, NSNDSER, true);
}

}  // namespace kova
