// Near-bed equilibrium (reference) concentration of a sand class [g/m3] by option:
// entrainment of a mixture with hiding (1), excess-stress law (2), transport-stage law
// (3) and power-5 laws unclipped (4) and clipped (5). Gravity 9.8 m/s2, viscosity 1e-6.
#include <algorithm>
#include <cmath>

#include "common/fatal.hpp"
#include "common/sediment_formulas.hpp"

namespace kova {
namespace {

// Integer fifth power by repeated squaring, so odd powers keep their sign.
f32 pow5(f32 x) {
  const f32 x2 = x * x;
  const f32 x4 = x2 * x2;
  return x4 * x;
}

}  // namespace

f32 CSNDEQC(f32 d, f32 sg, f32 ws, f32 taucr, f32 tau, f32 d50, f32 sigphi, f32 zrel, f32 voidr,
            i32 iopt, i32 ihide) {
  // No suspension while the shear velocity does not exceed the settling velocity.
  if (ws > std::sqrt(tau)) return 0.0f;
  switch (iopt) {
    case 1: {
      if (ws <= 0.0f) return 0.0f;
      const f32 rp = 1.0e6f * d * std::sqrt((sg - 1.0f) * 9.8f * d);
      const f32 hide = ihide > 0 ? std::pow(d / d50, 0.2f) : 1.0f;
      const f32 zu = hide * (1.0f - 0.29f * sigphi) * std::pow(rp, 0.6f) * std::sqrt(tau) / ws;
      const f32 e = 1.3e-7f * pow5(zu);
      return 1.0e6f * sg * e / (1.0f + 3.33f * e);
    }
    case 2: {
      const f32 s = std::max(0.0024f * (tau / taucr - 1.0f), 0.0f);
      return 1.0e6f * sg * 0.65f * s / (1.0f + s);
    }
    case 3: {
      if (ws <= 0.0f) return 0.0f;
      const f32 dstar = 10000.0f * d * std::pow((sg - 1.0f) * 9.8f, 0.333f);
      // The critical stress drops to a tenth across dstar = 10 (0.016, not 0.16).
      f32 tc;
      if (dstar <= 10.0f) {
        const f32 r = 4.0f * ws / dstar;
        tc = r * r;
      } else {
        tc = 0.016f * ws * ws;
      }
      const f32 t = std::max(tau / tc - 1.0f, 0.0f);
      return 1.0e6f * sg * 0.015f * d / (3.0f * zrel) * std::pow(t, 1.5f) / std::pow(dstar, 0.3f);
    }
    case 4:
    case 5: {
      if (ws <= 0.0f) return 0.0f;
      const f32 dstar = 10000.0f * d * std::pow((sg - 1.0f) * 9.8f, 0.333f);
      const f32 r = std::sqrt(tau) / ws;
      const f32 stage = r * std::pow(dstar, 1.333f);
      // Option 4 lets a stage below 1 give a negative concentration; option 5 clips it.
      const f32 x5 = (iopt == 5 && stage <= 1.0f) ? 0.0f : pow5(stage - 1.0f);
      return 1.0e6f * sg * 4.0e-9f * x5 / (1.0f + voidr);
    }
    default:
      fatal_stop(" BAD CSNDEQC OPTION");
  }
}

}  // namespace kova
