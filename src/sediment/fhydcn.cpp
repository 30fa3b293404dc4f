// Hydraulic conductivity of a consolidating bed layer [m/s] as a function of its void
// ratio: an exponential law about a reference void ratio (per unit solids volume unless the
// flag is set), or the built-in cubic law in e.
#include <cmath>

#include "sediment/sediment.hpp"

namespace kova {

f32 FHYDCN(f32 e, f32 k0, f32 e0, f32 de, i32 flag) {
  if (k0 > 0.0f) {
    const f32 k = k0 * std::exp((e - e0) / de);
    return flag == 0 ? k / (1.0f + e) : k;
  }
  return std::exp(0.00816448f * e * e * e - 0.232453f * e * e + 2.5759f * e - 28.581f);
}

}  // namespace kova
