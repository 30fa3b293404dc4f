// Dye-series pre-scan: the longest series of DSER.INP raises NCONSERPTS.
#include "input/input.hpp"
#include "input/scan_util.hpp"

namespace kova {

void SCANDSER(i32 ndyeser) { scan::scan_concentration_series("DSER.INP", ndyeser); }

}  // namespace kova
