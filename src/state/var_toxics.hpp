// Scalars of the toxic step: the time the open food-chain averaging period has gathered.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 FCTSUM = 0;  // sediment-step time accumulated in the open food-chain period [s]

}  // namespace kova
