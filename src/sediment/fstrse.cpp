// Effective stress of a consolidating bed layer as a function of its void ratio: an
// exponential law about a reference void ratio, or the built-in cubic law in e.
#include <cmath>

#include "sediment/sediment.hpp"

namespace kova {

f32 FSTRSE(f32 e, f32 s0, f32 e0, f32 de) {
  if (s0 > 0.0f) return s0 * std::exp(-(e - e0) / de);
  return std::exp(-0.0147351f * e * e * e + 0.311854f * e * e - 2.96371f * e + 7.34698f);
}

}  // namespace kova
