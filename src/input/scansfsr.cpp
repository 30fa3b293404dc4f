// Shellfish-larvae series pre-scan: the longest series of SFSER.INP raises NCONSERPTS.
#include "input/input.hpp"
#include "input/scan_util.hpp"

namespace kova {

void SCANSFSR(i32 nsflser) { scan::scan_concentration_series("SFSER.INP", nsflser); }

}  // namespace kova
