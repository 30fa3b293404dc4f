// Rating-table pre-scan: the longest table of QCTL.INP sets NSTRUCTPTS and NSTRUCTPTS2 (0
// when the file holds no table). Every record is passed over as the table reader reads it:
// kinds 1 and 3 have a layer-fraction record, kinds 0 and 1 N point records, kinds 2 and 3
// N x N records, so the next header is found where the reader finds it; the kind takes no
// other value.
#include <algorithm>
#include <string>

#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

void SCANQCTL() {
  scan::announce("QCTL.INP");
  InputFile f;
  f.open_input("QCTL.INP");
  const scan::Messages m{" READ ERROR IN FILE: " + scan::padded("QCTL.INP", 10),
                         "UNEXPECTED END OF INPUT FILE: QCTL.INP"};
  scan::skip_lines(f, 14, m);
  NSTRUCTPTS = 0;
  for (i32 nt = 1; nt <= NCTLTAB; ++nt) {
    i32 kind = 0, npts = 0;
    f32 r[7] = {};
    scan::Header h;
    h.heading = 14;
    h.retried = false;
    h.record = "TABLE " + std::to_string(nt) + " HEADER";
    h.names = {"THE KIND, AN INTEGER",           "THE NUMBER OF POINTS, AN INTEGER",
               "THE UPSTREAM OFFSET, A REAL",    "THE UPSTREAM WEIGHT, A REAL",
               "THE DOWNSTREAM OFFSET, A REAL",  "THE DOWNSTREAM WEIGHT, A REAL",
               "THE FLOW MULTIPLIER, A REAL",    "THE FLOW ADDER, A REAL",
               "THE THRESHOLD ELEVATION, A REAL"};
    scan::read_header(f, m, h, kind, npts, r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
    scan::option(f, h, 1, kind,
                 {{0, "FLOWS PER LAYER AGAINST ONE HEAD"},
                  {1, "A TOTAL FLOW AGAINST ONE HEAD"},
                  {2, "FLOWS PER LAYER AGAINST TWO ELEVATIONS"},
                  {3, "A TOTAL FLOW AGAINST TWO ELEVATIONS"}});
    NSTRUCTPTS = std::max(NSTRUCTPTS, npts);
    const std::int64_t n = std::max(npts, 0);
    if (kind == 1 || kind == 3) scan::read_values<f32>(f, m, KC);
    if (kind == 0) {
      for (std::int64_t p = 1; p <= n; ++p) scan::read_values<f32>(f, m, 1 + std::int64_t{KC});
    } else if (kind == 1) {
      for (std::int64_t p = 1; p <= n; ++p) scan::read_values<f32>(f, m, 2);
    } else if (kind == 2) {
      for (std::int64_t p = 1; p <= n * n; ++p) scan::read_values<f32>(f, m, 2 + std::int64_t{KC});
    } else if (kind == 3) {
      for (std::int64_t p = 1; p <= n * n; ++p) scan::read_values<f32>(f, m, 3);
    }
  }
  NSTRUCTPTS2 = NSTRUCTPTS;
}

}  // namespace kova
