// Probability that cohesive sediment deposits at a bed stress above the critical
// deposition stress: one minus the standard normal distribution at a log-stress
// variable, the distribution taken from a four-decimal rational approximation.
#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {

f32 FPROBDEP(f32 taud, f32 taub) {
  // Coefficients p, a1, a2, a3 of the rational approximation of the normal tail
  // (Abramowitz and Stegun 26.2.16), each to four decimals.
  constexpr f32 p = 0.3327f;
  constexpr f32 a1 = 0.4362f;
  constexpr f32 a2 = -0.1202f;
  constexpr f32 a3 = 0.9373f;
  const f32 a = 0.25f * (taub / taud - 1.0f) * std::exp(1.27f * taud);
  const f32 y = 2.04f * std::log(a);
  const f32 z = std::fabs(y);
  const f32 t = 1.0f / (1.0f + p * z);
  const f32 q = 0.3989f * std::exp(-0.5f * z * z) * t * (a1 + a2 * t + a3 * t * t);
  f32 phi = 1.0f - q;
  if (y < 0.0f) phi = 1.0f - phi;
  return 1.0f - phi;
}

}  // namespace kova
