// Kinetics option 1, silica [g Si/m3]: particulate biogenic silica from diatom metabolism and
// predation, settling with the diatoms and dissolving; available silica with diatom uptake
// and release, dissolution, sorbed settling, the bed flux and point loads.
#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {

void silica(const CellBlock& b, i32 k) {
  if (IWQSIL != 1) return;
  const f64 dt = DTWQACT, hdt = DTWQHALF;
  if (IWQACT(16) == 1) {
    // Biogenic silica settles and rises with the diatoms and dissolves.
    for (i32 l = b.first; l <= b.last; ++l) {
      const f64 h = wqmass::thickness(l, k);
      const f64 ws = wqmass::sinking(WSD(WQKINI3(l)));
      const f64 x = -(f64(WQTTAB16(WQTEMPIDX(l))) + ws / h) * hdt;
      f64 e = f64(point_load(l, k, 16)) * f64(WQCELL6(l)) * dt +
              (f64(FSPD) * f64(WQRATE3(l)) + f64(FSPP) * f64(WQKIN07(l))) * f64(SICRATIO) *
                  WQCSUMD(l, 2) * hdt;
      if (k < KC) e += wqmass::settled_in(l, k, 16, wqmass::sinking(WSD(WQZONEMAP(l, k + 1))), h);
      e += wqmass::rising(WSD, l, k, 16, h);
      const f64 sum = wqmass::advance(l, k, 16, x, e);
      WQCSUM(l, 16) = f32(sum);
      if (k == 1) WQSETTLED(l, 16) = f64(WQBCMASK(l)) * ws * sum * 0.5;
    }
  }
  if (IWQACT(17) == 1) {
    // Available silica: diatom release minus uptake, dissolution of the biogenic silica, the
    // sorbed part settling with its sorbent, point loads and the bed flux.
    for (i32 l = b.first; l <= b.last; ++l) {
      const f64 h = wqmass::thickness(l, k);
      const f64 ws = wqmass::sorbent_velocity(WQKINI3(l)) * f64(wqmass::sorbed_share(KSAP, l, k));
      const f64 x = -ws / h * hdt;
      const f64 r = f64(point_load(l, k, 17)) * f64(WQCELL6(l));
      const f64 diatoms =
          (f64(FSID) * f64(WQRATE3(l)) + f64(FSIP) * f64(WQKIN07(l)) - f64(WQCELLA3(l))) *
          f64(SICRATIO) * WQCSUMD(l, 2);
      f64 e = r * dt + (f64(WQTTAB16(WQTEMPIDX(l))) * WQCSUMD(l, 16) + diatoms) * hdt;
      if (k == 1 && wqmass::bed_feeds(l)) e += wqmass::bed_gain(BENFLUX6(l), h);
      if (k < KC) {
        const f64 wa = wqmass::sorbent_velocity(WQZONEMAP(l, k + 1)) *
                       f64(wqmass::sorbed_share(KSAP, l, k + 1));
        e += wqmass::settled_in(l, k, 17, wa, h);
      }
      const f64 sum = wqmass::advance(l, k, 17, x, e);
      WQCSUM(l, 17) = f32(sum);
      if (k == 1) WQSETTLED(l, 17) = f64(WQBCMASK(l)) * ws * sum * 0.5;
    }
  }
}

}  // namespace kova::ske1
