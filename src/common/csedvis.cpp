// Kinematic viscosity of a water and cohesive-sediment mixture [m2/s] from the
// cohesive concentration [mg/L]: 1e-6 * 10^B with B linear in the concentration over
// three ranges, the middle one interpolating between the outer ones.
#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {

f32 CSEDVIS(f32 c) {
  f32 b;
  if (c <= 25667.0f) {
    b = 1.16883e-4f * c;
  } else if (c < 36667.0f) {
    b = ((36667.0f - c) / 11000.0f) * 3.000036f + ((c - 25667.0f) / 11000.0f) * 3.1809707f;
  } else {
    b = 1.52646e-6f * c + 3.125f;
  }
  return 1.0e-6f * std::pow(10.0f, b);
}

}  // namespace kova
