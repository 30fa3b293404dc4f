// Magnitude of the slope of the effective stress with respect to the void ratio, the
// derivative of FSTRSE's laws with its sign turned (positive for positive parameters).
#include <cmath>

#include "sediment/sediment.hpp"

namespace kova {

f32 FDSTRSE(f32 e, f32 s0, f32 e0, f32 de) {
  if (s0 > 0.0f) return (s0 / de) * std::exp(-(e - e0) / de);
  // The quadratic is minus the slope of the cubic exponent: positive for every e.
  return (0.0442053f * e * e - 0.623708f * e + 2.96371f) *
         std::exp(-0.0147351f * e * e * e + 0.311854f * e * e - 2.96371f * e + 7.34698f);
}

}  // namespace kova
