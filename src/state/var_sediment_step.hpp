// Scalars of the sediment class steps: the cohesive concentration of full deposition and the
// solid volume per gram of the class being stepped.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 CSEDFULLDEP = 0;   // bottom concentration of full cohesive deposition [g/m3]
inline f32 CLASSDENSINV = 0;  // solid volume per gram of the current class, 1 / (1e6 SG) [m3/g]

}  // namespace kova
