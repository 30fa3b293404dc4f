// Subgrid-channel pre-scan: the link count of MODCHAN.INP sets NCHANDIM (at least 1) and,
// for the channel options that read links, the connection count NCHANCON that the
// flow-boundary table NQCELLDIM must also hold (two entries per link).
#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

void SCANMODC() {
  scan::announce("MODCHAN.INP");
  InputFile f;
  f.open_input("MODCHAN.INP");
  const scan::Messages& m = scan::series_messages();
  i32 nlinks = 0, v2 = 0, v3 = 0, v4 = 0, v5 = 0;
  f32 r = 0;
  scan::read_retried(f, m, nlinks, v2, v3);
  scan::read(f, m, v4, v5, r);
  NCHANDIM = scan::at_least_1(nlinks);
  if (CHANOPTION == 1 || CHANOPTION == 2) NCHANCON = nlinks > 0 ? nlinks : 0;
}

}  // namespace kova
