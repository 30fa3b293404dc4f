// CALEBI: reduces the layered buoyancy BUOY of every water cell to three column values: the depth
// mean BUOYAVG, the layer-weighted buoyancy integrated down from the surface to each layer centre
// BUOYINT1, and BUOYINT2 = BUOYINT1 plus the first moment of the buoyancy about the bed. The
// external mode combines them of two cells into the depth-integrated baroclinic face force.
#include <vector>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {

void CALEBI() {
  parallel_region([&] {
    // The two work columns of this thread; they grow only on a first call.
    thread_local std::vector<f32> bcol, ccol;
    if (static_cast<i32>(bcol.size()) < KC + 1) {
      bcol.assign(KC + 1, 0.0f);
      ccol.assign(KC + 1, 0.0f);
    }
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& blk) {
      for (i32 l = blk.first; l <= blk.last; ++l) {
        BUOYAVG(l) = 0.0f;
        BUOYINT1(l) = 0.0f;
        BUOYINT2(l) = 0.0f;
        for (i32 k = 1; k <= KC; ++k) bcol[k] = LAYERFRAC(k) * BUOY(l, k);
        f32 s = 0.0f;
        for (i32 k = KC; k >= 1; --k) {
          s = s + bcol[k];
          ccol[k] = s - 0.5f * bcol[k];
        }
        for (i32 k = 1; k <= KC; ++k) {
          BUOYAVG(l) = BUOYAVG(l) + bcol[k];
          const f32 t = LAYERFRAC(k) * ccol[k];
          BUOYINT1(l) = BUOYINT1(l) + t;
          BUOYINT2(l) = BUOYINT2(l) + (t + 0.5f * (ZINTF(k - 1) + ZINTF(k)) * bcol[k]);
        }
      }
    });
  });
}

}  // namespace kova
