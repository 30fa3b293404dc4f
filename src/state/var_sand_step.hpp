// Scalars of the sand step: the diameter and g' d of the sand class being processed, which the
// bed load and the bank erosion read while the class step runs (its CLASSDENSINV lives with
// the scalars of both class steps).
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 CLASSDIAM = 0;  // grain diameter of the sand class being processed [m]
inline f32 CLASSGPD = 0;   // (specific gravity - 1) x GRAV x CLASSDIAM of that class [m2/s2]

}  // namespace kova
