// Withdrawal/return series pre-scan: the longest series of QWRS.INP sets NWRPTS. Form 0
// points hold time and flow; form 1 adds one concentration rise per constituent, which with
// water quality on includes the water-quality variables (card C02 of WQ3DWC.INP).
#include <algorithm>

#include "common/run.hpp"
#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

void SCANQWSER() {
  std::int64_t nc = std::int64_t{NSED} + NSND + 4 + NTOX;
  if (ISTRAN(GRP_WQ) > 0) {
    scan::announce("WQ3DWC.INP");
    InputFile f;
    f.open_input("WQ3DWC.INP");
    const scan::Messages m{"READ ERROR IN INPUT FILE: WQ3DWC.INP",
                           "UNEXPECTED END OF INPUT FILE: WQ3DWC.INP"};
    scan::card(f, "02", IWQKINOPT, NWQCONST, NWQZ, NWQPS, NWQTEMP, NWQTS, WQC2V7, WQC2V8, NWQBEN,
               WQC2V10, WQC2V11, DTWQ);
    nc += NWQCONST;
  }
  scan::announce("QWRS.INP");
  InputFile f;
  f.open_input("QWRS.INP");
  const scan::Messages& m = scan::series_messages();
  for (i32 ns = 1; ns <= NWRSER; ++ns) {
    i32 itype = 0, npts = 0;
    f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    // The reader passes over 16 heading lines.
    const scan::Header h = scan::series_header(
        16, true, ns,
        {"THE CONCENTRATION OPTION, AN INTEGER", "THE NUMBER OF POINTS, AN INTEGER",
         "THE SECONDS PER TIME UNIT, A REAL", "THE TIME SHIFT, A REAL", "THE MULTIPLIER, A REAL",
         "THE ADDER, A REAL"});
    scan::read_header(f, m, h, itype, npts, r1, r2, r3, r4);
    scan::option(f, h, 1, itype,
                 {{0, "TIME AND FLOW ONLY"}, {1, "TIME, FLOW AND THE RISE OF EVERY CONSTITUENT"}});
    NWRPTS = std::max(NWRPTS, npts);
    const std::int64_t values = itype == 0 ? 2 : 2 + nc;
    for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, values);
  }
}

}  // namespace kova
