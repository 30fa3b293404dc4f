// Scalars the water-column kinetics leave for the averaged water-quality outputs.
#pragma once

#include "common/types.hpp"

namespace kova {

inline i32 NWQCOUNT =
    0;  // kinetic steps added to the output accumulators since their reset [count]
inline f32 WQSCALCC = 0;  // sum of the model times of those steps, in time-series units [time unit]

}  // namespace kova
