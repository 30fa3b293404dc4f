// Scalars of the water-column kinetics options 2 to 4: the ammonium and nitrate of the last
// cell option 4 reacted, and the step counter of the diurnal-oxygen file.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 WQSKE4PAR1 =
    0;  // ammonium of the last cell and layer option 4 reacted, floored at 0 [g/m3]
inline f32 WQSKE4PAR2 =
    0;  // nitrate of the last cell and layer option 4 reacted, floored at 0 [g/m3]
inline i32 WQDIURNCNT = 0;  // kinetic steps counted in the current DIURNDO.OUT period [count]

}  // namespace kova
