// Scalars of the constituent transport: the time since the last sediment step that the
// transport driver keeps for the sediment step. The start-up's step constants, component
// timers and boundary-list count that the transport reads come from the start-up's headers.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 SEDSTEPACC = 0;  // transport time since the last sediment step [s]

}  // namespace kova

#include "state/var_startup_a.hpp"
#include "state/var_startup_b.hpp"
