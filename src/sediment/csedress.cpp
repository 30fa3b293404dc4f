// Surface erosion rate of a cohesive bed layer [g/m2/s], from its bulk density (option 1),
// scaled by the void ratio (options 2, 3) or with an exponential damping (options 4, 5).
#include <cmath>

#include "sediment/sediment.hpp"

namespace kova {

f32 CSEDRESS(f32 bden, f32 resref, f32 vdrref, f32 vdr, f32 vdr2, i32 iopt) {
  const f32 rho = 0.001f * bden;  // g/cm3
  switch (iopt) {
    case 1:
      // Ten raised to an exponential: just above 1.065 g/cm3 the rate is about 1e20; the
      // cohesive step caps the eroded mass at the layer's mass.
      if (rho <= 1.065f) return 0.62f;
      return 6.4e-4f * std::pow(10.0f, std::exp(0.198f / (rho - 1.0023f)));
    case 2:
      return resref * (1.0f + vdrref) / (1.0f + vdr);
    case 3:
      return resref * (1.0f + vdrref) / (1.0f + vdr2);
    case 4:
    case 5: {
      const f32 ratio = (1.0f + vdrref) / (1.0f + (iopt == 4 ? vdr : vdr2));
      return resref * ratio * std::exp(-ratio);
    }
    default:
      return 0.0f;  // CSEDTAUS has stopped the run for these options before
  }
}

}  // namespace kova
