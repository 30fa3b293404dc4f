// Density of sea water [kg/m3] at one atmosphere: the international equation of state of
// 1980 in salinity [psu] and temperature [degC], times a factor for suspended sediment
// [g/m3]. Used by the jet/plume model for the
// discharge, the element and the ambient density.
#include <cmath>

#include "jetplume/jetplume.hpp"

namespace kova {
namespace {

template <class T>
T density(T s, T c, T t) {
  const T t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
  const T rw = T(999.8426) + T(6.793952e-2) * t - T(9.095290e-3) * t2 + T(1.001685e-4) * t3 -
               T(1.120083e-6) * t4 + T(6.536332e-9) * t5;
  const T a =
      T(0.824493) - T(4.0899e-3) * t + T(7.6438e-5) * t2 - T(8.2467e-7) * t3 + T(5.3875e-9) * t4;
  const T b = T(-5.72466e-3) + T(1.0227e-4) * t - T(1.6546e-6) * t2;
  const T rho = rw + a * s + b * s * std::sqrt(std::fabs(s)) + T(4.8314e-4) * s * s;
  // Suspended sediment of relative grain density 2.5 adds 2e-7 of the density per g/m3.
  const T sed = T(1) - T(4e-7) * c + (T(2.5) - T(1)) * T(4e-7) * c;
  return rho * sed;
}

}  // namespace

f32 FUNDEN(f32& s, f32& c, f32& t) { return density<f32>(s, c, t); }

f64 funden64(f64 s, f64 c, f64 t) { return density<f64>(s, c, t); }

}  // namespace kova
