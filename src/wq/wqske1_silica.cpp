// Kinetics option 1, silica [g Si/m3]: particulate biogenic silica from diatom metabolism and
// predation, settling with the diatoms and dissolving; available silica with diatom uptake
// and release, dissolution, sorbed settling, the bed flux and point loads.
#include "state/state.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {

void silica(const CellBlock& b, i32 k) {
  if (IWQSIL != 1) return;
  if (IWQACT(16) == 1) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, 16);
      const f32 a = -(WQTTAB16(WQTEMPIDX(l)) + WQCELL2D2(l, 1)) * DTWQHALF;
      WQKIN24(l) = 1.0f / (1.0f - a);
      WQKIN03(l) = point_load(l, k, 16) * WQCELL6(l) * DTWQACT + c +
                   (FSPD * WQRATE3(l) + FSPP * WQKIN07(l)) * SICRATIO * WQCSUM(l, 2) * DTWQHALF +
                   a * c;
    }
    if (k < KC)
      for (i32 l = b.first; l <= b.last; ++l)
        WQKIN03(l) += DTWQHALF * WQCELL2D2(l, 2) * WQCSUM(l, 16);
    // Biogenic silica rises with rising diatoms.
    for (i32 l = b.first; l <= b.last; ++l) WQKIN03(l) += rising_change(WSD, l, k, 16);
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, 16);
      const f32 cn = WQKIN03(l) * WQKIN24(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c;
      WQCONC(l, k, 16) = cn;
      WQCSUM(l, 16) = WQCONCOLD(l, k, 16) + cn;
    }
  }
  if (IWQACT(17) == 1) {
    for (i32 l = b.first; l <= b.last; ++l) {
      WQKIN24(l) = (FSID * WQRATE3(l) + FSIP * WQKIN07(l) - WQCELLA3(l)) * SICRATIO * WQCSUM(l, 2);
      WQKIN03(l) = point_load(l, k, 17) * WQCELL6(l);
    }
    if (k == 1)
      for (i32 l = b.first; l <= b.last; ++l)
        if (CELLWET(l)) WQKIN03(l) = BENFLUX6(l) * WQCELL(l) + WQKIN03(l);
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, 17);
      WQKIN03(l) = DTWQACT * WQKIN03(l) + c + WQKIN16(l) * c +
                   (WQTTAB16(WQTEMPIDX(l)) * WQCSUM(l, 16) + WQKIN24(l)) * DTWQHALF;
    }
    if (k < KC)
      for (i32 l = b.first; l <= b.last; ++l) WQKIN03(l) += DTWQHALF * WQKIN01(l) * WQCSUM(l, 17);
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, 17);
      WQKIN24(l) = 1.0f / (1.0f - WQKIN16(l));
      const f32 cn = WQKIN03(l) * WQKIN24(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c;
      WQCONC(l, k, 17) = cn;
      WQCSUM(l, 17) = WQCONCOLD(l, k, 17) + cn;
    }
  }
}

}  // namespace kova::ske1
