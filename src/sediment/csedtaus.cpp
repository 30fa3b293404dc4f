// Critical shear stress for surface erosion of a cohesive bed layer [m2/s2], from its bulk
// density (option 1), scaled by the void ratio (options 2, 3) or constant (options 4, 5).
#include <cmath>

#include "common/fatal.hpp"
#include "sediment/sediment.hpp"

namespace kova {

f32 CSEDTAUS(f32 bden, f32 tauref, f32 vdrref, f32 vdr, f32 vdr2, i32 iopt, i32) {
  const f32 rho = 0.001f * bden;  // g/cm3
  switch (iopt) {
    case 1:
      // A density at the threshold counts as below it: a tiny stress, not zero, so a
      // loose layer still divides cleanly where the stress is a divisor.
      if (rho <= 1.065f) return 1.0e-12f;
      return 0.001f * (0.883f * std::pow(rho - 1.065f, 0.2f) + 0.05f);
    case 2:
      return tauref * (1.0f + vdrref) / (1.0f + vdr);
    case 3:
      return tauref * (1.0f + vdrref) / (1.0f + vdr2);
    case 4:
    case 5:
      return tauref;
    default:
      fatal_stop("CSEDTAUS: BAD SEDIMENT RESUSPENSION OPTION! STOPPING!");
  }
}

}  // namespace kova
