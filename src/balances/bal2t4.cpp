// Energy the two-time-level step takes out without carrying it across the edge: the work of
// bed and surface stress on the bottom and top layers, the work against the buoyancy flux
// and the shear work of the eddy viscosity at the interior interfaces [m5/s2].
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {

void BAL2T4() {
  DTSTEP = balance_step();
  const f32 dt = DTSTEP;
  f64 uue = 0.0, vve = 0.0, bbe = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ln = LJPLUS(l);
    const f32 w = 0.5f * dt * CELLSWITCH(l) * CELLAREA(l);
    uue += w * (UVEL(l, 1) * HDMTACC3(l) + UVEL(l + 1, 1) * HDMTACC3(l + 1) -
                UVEL(l, KC) * WINDSTRY(l) - UVEL(l + 1, KC) * WINDSTRY(l + 1));
    vve += w * (VVEL(l, 1) * HDMTACC1(l) + VVEL(ln, 1) * HDMTACC1(ln) - VVEL(l, KC) * WINDSTRX(l) -
                VVEL(ln, KC) * WINDSTRX(ln));
  }
  // Interior interfaces only: a single layer has none.
  for (i32 k = 1; k <= KC - 1; ++k) {
    for (i32 l = 2; l <= LA; ++l)
      bbe +=
          dt * WQBCMASK(l) * CELLAREA(l) * HP(l) * GBUOY * AB(l, k) * (BUOY(l, k + 1) - BUOY(l, k));
    const f32 d = LAYERFRAC(k + 1) + LAYERFRAC(k);
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ln = LJPLUS(l);
      const f32 g = dt * CELLSWITCH(l) * 2.0f * CELLAREA(l) * AV(l, k);
      const f32 du = 0.5f * (UVEL(l, k + 1) + UVEL(l + 1, k + 1) - UVEL(l, k) - UVEL(l + 1, k));
      const f32 dv = 0.5f * (VVEL(l, k + 1) + VVEL(ln, k + 1) - VVEL(l, k) - VVEL(ln, k));
      uue += g * (du * du) / d;
      vve += g * (dv * dv) / d;
    }
  }
  sums::uueout().add(uue);
  sums::vveout().add(vve);
  sums::bbeout().add(bbe);
}

}  // namespace kova
