// Critical shear stress for mass erosion of a cohesive bed layer [m2/s2], linear in its bulk
// density above 1013 kg/m3 (options 1 and 2 alike).
#include "common/fatal.hpp"
#include "sediment/sediment.hpp"

namespace kova {

f32 CSEDTAUB(f32 bden, f32, f32, f32, f32, i32 iopt) {
  if (iopt != 1 && iopt != 2)
    fatal_stop("CSEDTAUB: BAD SEDIMENT CRITICAL STRESS OPTION! STOPPING!");
  const f32 rho = 0.001f * bden;  // g/cm3
  if (rho <= 1.013f) return 0.0f;
  return 0.001f * (9.808f * rho - 9.934f);
}

}  // namespace kova
