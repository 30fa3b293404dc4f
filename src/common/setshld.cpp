// Critical Shields parameter of a sand grain from its dimensionless diameter (five
// ranges, each closed at its upper end), with the critical kinematic stress [m2/s2]
// and shear velocity [m/s] it implies. Gravity 9.82 m/s2 and viscosity 1e-6 m2/s.
#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {

void SETSHLD(f32& taucr, f32& thetac, f32 d, f32 sg, f32& dstar, f32& ustarc) {
  const f32 a = (sg - 1.0f) * 9.82f;
  const f32 visc = 1.0e-6f;
  dstar = d * std::pow(a / (visc * visc), 0.333333f);
  if (dstar <= 4.0f) {
    thetac = 0.24f / dstar;
  } else if (dstar <= 10.0f) {
    thetac = 0.14f / std::pow(dstar, 0.64f);
  } else if (dstar <= 20.0f) {
    thetac = 0.04f / std::pow(dstar, 0.1f);
  } else if (dstar <= 150.0f) {
    thetac = 0.013f * std::pow(dstar, 0.29f);
  } else {
    thetac = 0.055f;
  }
  taucr = a * d * thetac;
  ustarc = std::sqrt(taucr);
}

}  // namespace kova
