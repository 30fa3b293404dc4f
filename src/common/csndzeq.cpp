// Reference height of the near-bed sand concentration as a fraction of the water
// depth, by option: fixed 0.05 (1), excess-stress height (2), half the bedform height
// (3), fixed 0.01 (4, 5); never below 0.01 for 2 and 3. Gravity 9.8 m/s2.
#include <algorithm>
#include <cmath>

#include "common/fatal.hpp"
#include "common/sediment_formulas.hpp"

namespace kova {

f32 CSNDZEQ(f32 d, f32 gpd, f32 taucr, f32 tau, f32 d50, f32 h, i32 iopt, f32 sg, f32 ws) {
  switch (iopt) {
    case 1:
      return 0.05f;
    case 2:
      return std::max(26.3f * d50 * (tau - taucr) / gpd * d / d50 / h, 0.01f);
    case 3: {
      if (ws <= 0.0f) return 0.01f;
      const f32 dstar = 10000.0f * d * std::pow((sg - 1.0f) * 9.8f, 0.333f);
      f32 tc;
      if (dstar <= 10.0f) {
        const f32 r = 4.0f * ws / dstar;
        tc = r * r;
      } else {
        tc = 0.016f * ws * ws;
      }
      const f32 t = std::max(tau / tc - 1.0f, 0.0f);
      // Beyond a transport stage of 25 the bedforms wash out and the floor applies.
      const f32 delta = 0.11f * std::pow(h, 0.7f) * std::pow(d50, 0.3f) *
                        (1.0f - std::exp(-0.5f * t)) * (25.0f - t);
      return std::max(0.5f * delta / h, 0.01f);
    }
    case 4:
    case 5:
      return 0.01f;
    default:
      fatal_stop(" BAD CSNDZEQ OPTION");
  }
}

}  // namespace kova
