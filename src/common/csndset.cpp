// Hindered-settling factor of sand: (1 - vfac * c)^nexp, where vfac turns the
// concentration [g/m3] into a volume fraction; the sand step multiplies the clear-water
// settling velocity by it.
#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {

f32 CSNDSET(f32 c, f32 vfac, i32 nexp) { return std::pow(1.0f - vfac * c, static_cast<f32>(nexp)); }

}  // namespace kova
