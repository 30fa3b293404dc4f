// Settling velocity of a sand grain [m/s] from its diameter [m] and specific gravity:
// Stokes law below 0.1 mm, a transitional law up to 1 mm, and a fixed multiple of the
// buoyant velocity scale above. Gravity 9.82 m/s2 and viscosity 1e-6 m2/s.
#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {

f32 SETSTVEL(f32 d, f32 sg) {
  const f32 u = std::sqrt((sg - 1.0f) * 9.82f * d);
  const f32 re = d * u / 1.0e-6f;
  // Each boundary belongs to the range above it, so the velocity jumps at 1e-4 and
  // 1e-3 m.
  if (d < 1.0e-4f) return u * re / 18.0f;
  if (d < 1.0e-3f) return 10.0f * u * (std::sqrt(0.01f * re * re + 1.0f) - 1.0f) / re;
  return 1.1f * u;
}

}  // namespace kova
