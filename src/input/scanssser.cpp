// Salinity-series pre-scan: the longest series of SSER.INP raises NCONSERPTS, the point
// dimension of every concentration-series table.
#include "input/input.hpp"
#include "input/scan_util.hpp"

namespace kova {

void SCANSSER(i32 nsalser) { scan::scan_concentration_series("SSER.INP", nsalser); }

}  // namespace kova
