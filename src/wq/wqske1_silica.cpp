// Kinetics option 1, silica [g Si/m3]: particulate biogenic silica from diatom metabolism and
// predation, settling with the diatoms and dissolving; available silica with diatom uptake
// and release, dissolution, sorbed settling, the bed flux and point loads.
#include "common/select.hpp"
#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {

void silica(const CellBlock& b, i32 k) {
  if (IWQSIL != 1) return;
  const f64 dt = DTWQACT, hdt = DTWQHALF;
  if (IWQACT(16) == 1) {
    // Biogenic silica settles and rises with the diatoms and dissolves.
    wqmass::balance(
        b, k, 16, [](i32 l, auto) { return -f64(WQTTAB16(WQTEMPIDX(l))); },
        [&](i32 l, f64, auto) {
          return point_rate(l, k, 16) * dt +
                 (f64(FSPD) * f64(WQRATE3(l)) + f64(FSPP) * f64(WQKIN07(l))) * f64(SICRATIO) *
                     WQCSUMD(l, 2) * hdt;
        },
        [](i32 l, i32 kk) { return wqmass::sinking(WSD(WQZONEMAP(l, kk))); }, &WSD,
        WQCSUM.ptr(b.first, 16));
  }
  if (IWQACT(17) == 1) {
    // Available silica: diatom release minus uptake, dissolution of the biogenic silica, the
    // sorbed part settling with its sorbent, point loads and the bed flux.
    const f64 bed_dt = wqmass::bed_step();
    const bool every_bed_feeds = IWQBEN == 1;
    wqmass::with_sorption([&](auto srp) {
      wqmass::balance(
          b, k, 17, [](i32, auto) { return -0.0; },  // -0 - ws/h is -(ws/h), a zero's sign kept
          [&](i32 l, f64 h, auto layer) {
            const f64 r = point_rate(l, k, 17);
            const f64 diatoms =
                (f64(FSID) * f64(WQRATE3(l)) + f64(FSIP) * f64(WQKIN07(l)) - f64(WQCELLA3(l))) *
                f64(SICRATIO) * WQCSUMD(l, 2);
            f64 e = r * dt + (f64(WQTTAB16(WQTEMPIDX(l))) * WQCSUMD(l, 16) + diatoms) * hdt;
            if constexpr (decltype(layer)::bottom)
              e = keep_if(every_bed_feeds | bool(CELLWET(l)), e + f64(BENFLUX6(l)) * bed_dt / h, e);
            return e;
          },
          [&](i32 l, i32 kk) { return wqmass::sorbed_settling<decltype(srp)::value>(KSAP, l, kk); },
          nullptr, WQCSUM.ptr(b.first, 17));
    });
  }
}

}  // namespace kova::ske1
