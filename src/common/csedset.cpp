// Settling velocity of cohesive sediment [m/s, positive down] by flocculation option:
// a concentration-only curve (1), shear-rate laws (2, 5) and stress laws (3, 4, 6, 7).
// Concentrations at or below 1e-4 mg/L do not settle.
#include <algorithm>
#include <cmath>

#include "common/sediment_formulas.hpp"

namespace kova {

f32 CSEDSET(i32 /*l*/, f32 sed, f32 shear, i32 isopt) {
  if (sed <= 1.0e-4f) return 0.0f;
  switch (isopt) {
    case 1: {
      // Peaks at 8e-4 m/s for 2000 mg/L, symmetric in log10 of the concentration.
      const f32 g1 = std::log10(sed / 2000.0f);
      return 8.0e-4f * std::pow(10.0f, -(16.0f * g1 * g1) / 9.0f);
    }
    case 2: {
      // Concentration in g/L; the law gives m/h.
      const f32 cgl = 0.001f * sed;
      return std::exp(0.1465f * shear - 4.20706f) * std::pow(cgl, 0.0386f * shear + 0.11075f) /
             3600.0f;
    }
    case 3: {
      // Concentration as a volume-like fraction (1e-6); the law gives cm/s.
      const f32 cfr = 1.0e-6f * sed;
      const f32 m = std::max(10000.0f * shear * cfr, 7.51e-6f);
      const f32 f = -0.4f - 0.25f * std::log10(m - 7.5e-6f);
      return 0.01f * (9.6e-4f * std::pow(1.0e-8f, f)) * std::pow(m, -0.85f - f);
    }
    case 4: {
      // The single-precision product is compared in double; both bounds belong to
      // the constant middle branch.
      const f32 x = 10000.0f * shear * sed;
      const f64 xd = x;
      if (xd < 40.0) return 1.51e-5f * std::pow(x, 0.45f);
      if (xd <= 400.0) return 8.0e-5f;
      return 8.93e-7f * std::pow(x, 0.75f);
    }
    case 5: {
      // The laws give m/day.
      const f32 x = 10000.0f * shear * sed;
      if (x < 3.8f) return 1.27f * std::pow(x, 0.79f) / 86400.0f;
      return 3.024f * std::pow(x, 0.14f) / 86400.0f;
    }
    case 6: {
      // Not selected by the cohesive step; kept for completeness of the option set.
      const f32 x = 10000.0f * shear * sed;
      if (x < 100.0f) return 2.32e-5f * static_cast<f32>(std::sqrt(static_cast<f64>(x)));
      return 3.68e-5f * std::pow(x, 0.4f);
    }
    case 7: {
      // Not selected by the cohesive step; kept for completeness of the option set.
      const f32 x = shear * sed;
      return 0.0052f * std::pow(x, 0.470138f);
    }
    default:
      return 0.0f;
  }
}

}  // namespace kova
