// Output writers: time series at chosen cells, snapshot files, contour and profile files,
// analyses, balances, residual and linkage files, called by the time loops on their schedules.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- Time series at chosen cells (cards C84 to C87)
// Appends one record per location whose time window is open and per family it has switched
// on; the first call of a run checks the cards, names the files and, in create mode, makes
// them afresh with their four header lines.
void TMSR();
// The schedule of TMSR in both time loops: true when the writer is due at this step. The
// counter HDMTV5 counts the base steps since the last record; increment is the number of base
// steps the current step advanced N (1 without the dynamic time step).
bool tmsr_due(i32 increment);
// Stops the run on time-series cards that the writer cannot use (location count, cells,
// window sets, interval, time unit); warns of windows that never open. Called before the
// time loop when TSOUTOPT >= 1, after the cell map.
void tmsr_check_input();

}  // namespace kova
