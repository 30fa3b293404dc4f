// Bed-slope factors of the multi-class bed model, after the bed shear stress: the factor
// ZLJSLOPEF of the critical stress for erosion (a bed rising along the near-bed flow resists
// more), the bed-load magnitude factors of the two grid directions and the deviation terms
// that turn the bed load down the slope. Slopes in m/m, angle of repose 45 degrees.
#include <algorithm>
#include <cmath>

#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Magnitude factor of the bed load for a bed slope tan(alpha) in the direction of the grid
// axis. The textbook form 1 - (tan(phi) / (cos(alpha) (tan(phi) - tan(alpha))) - 1) turns
// negative near tan(alpha) = 0.45 and has a pole at the angle of repose: the factor is kept
// at 0 or more, and 0 at or above the angle of repose.
f64 magnitude_factor(f64 tan_a, f64 tan_phi) {
  if (tan_a >= tan_phi) return 0.0;
  const f64 f = 1.0 - (tan_phi / (std::cos(std::atan(tan_a)) * (tan_phi - tan_a)) - 1.0);
  return std::max(0.0, f);
}

}  // namespace

void SEDZLJ_SLOPE() {
  const f32 phi = std::atan(1.0f * 1.0f);
  const f32 tan_phi = std::tan(phi);
  f64 dx = 1.0, dy = 1.0;  // kept from cell to cell where a difference is zero
  for (i32 l = 2; l <= LA; ++l) {
    f64 sx = 0.0, sy = 0.0;
    const bool e = FACEU(l + 1) != 0.0f, w = FACEU(l) != 0.0f, ww = FACEU(l - 1) != 0.0f;
    if (e && w && ww) {
      sx = static_cast<f32>(BELV(l + 1) - BELV(l - 1));
      dx = static_cast<f32>(0.5f * DXCELL(l + 1) + DXCELL(l) + 0.5f * DXCELL(l - 1));
    } else if (!e && w && ww) {
      sx = static_cast<f32>(BELV(l) - BELV(l - 1));
      dx = static_cast<f32>((DXCELL(l) + DXCELL(l - 1)) * 0.5f);
    } else if (e && w && !ww) {
      sx = static_cast<f32>(BELV(l + 1) - BELV(l));
      dx = static_cast<f32>((DXCELL(l + 1) + DXCELL(l)) * 0.5f);
    }
    const i32 ln = LJPLUS(l), ls = LJMINUS(l);
    const bool n = FACEV(ln) != 0.0f, s = FACEV(l) != 0.0f, ss = FACEV(ls) != 0.0f;
    if (n && s && ss) {
      sy = static_cast<f32>(BELV(ln) - BELV(ls));
      dy = static_cast<f32>(0.5f * DYCELL(ln) + DYCELL(l) + 0.5f * DYCELL(ls));
    } else if (!n && s && ss) {
      sy = static_cast<f32>(BELV(l) - BELV(ls));
      dy = static_cast<f32>((DYCELL(l) + DYCELL(ls)) * 0.5f);
    } else if (n && s && !ss) {
      sy = static_cast<f32>(BELV(ln) - BELV(l));
      dy = static_cast<f32>((DYCELL(ln) + DYCELL(l)) * 0.5f);
    }
    const f32 u = UVEL(l, 1), v = VVEL(l, 1);
    const f32 sp = std::sqrt(u * u + v * v);
    f64 cs = 0.0, sn = 0.0;
    if (sp > 0.0f) {
      cs = u / sp;
      sn = v / sp;
    }
    const f64 tx = sx / dx, ty = sy / dy;
    const f32 sl = static_cast<f32>(cs * tx + sn * ty);
    const f32 st = static_cast<f32>(sn * tx + cs * ty);
    const f32 rl = std::sqrt(sl * sl + 1.0f);
    const f32 cos_b = 1.0f / rl, sin_b = sl / rl;
    const f32 cos_g = 1.0f / std::sqrt(st * st + 1.0f);
    const f32 q = 1.0f - (st / tan_phi) * (st / tan_phi);
    ZLJSLOPEF(l) = q > 0.0f ? std::max(0.1f, sin_b + cos_b * cos_g * std::sqrt(q)) : 0.1f;
    ZLJBLFACX(l) = magnitude_factor(tx, tan_phi);
    ZLJBLFACY(l) = magnitude_factor(ty, tan_phi);
    // Without a stress the deviation has no finite value; no stress moves no bed load.
    for (i32 k = 1; k <= NSEDDIM; ++k) {
      const f64 r = ZLJTAU(l) > 0.0 ? std::sqrt(ZLJTCRE(k) / ZLJTAU(l)) : 0.0;
      ZLJBLDEVY(l, k) = ZLJTAU(l) > 0.0 ? -r * ty : 0.0;
      ZLJBLDEVX(l, k) = ZLJTAU(l) > 0.0 ? -r * tx : 0.0;
    }
  }
}

}  // namespace kova
