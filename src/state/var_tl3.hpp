// Scalars of the three-time-level scheme that no other part of the state declares: the pass
// weights the loop sets for the explicit momentum terms and the external step, the count of
// the wave-cell list and the level weights of its turbulence closure.
#pragma once

#include "common/types.hpp"

namespace kova {

// Weight of the new value: 1 on a leapfrog pass, 0.5 on a correction pass [-].
inline f32 CALEXPC1 = 1;
// Weight of the previous value: 0 on a leapfrog pass, 0.5 on a correction pass [-].
inline f32 CALEXPC2 = 0;
// Cells listed in WAVECELL [-].
inline i32 NWAVECELL = 0;
// Weight of the current level in the new earlier-level turbulence: 1 on a leapfrog pass [-].
inline f32 WSEDPAR2 = 0;

}  // namespace kova

// The weight of the earlier level, WSEDPAR1, is declared with the two-time-level closure.
#include "state/var_turb.hpp"
