// Flux-corrected transport limiter of the corrective (antidiffusive) fluxes of a transport
// step: each cell may rise to the largest and fall to the smallest value of itself and its
// neighbours before and after the low-order step; every corrective flux is scaled by the
// smaller of the donor's outflow ratio and the receiver's inflow ratio so neither is exceeded.
// Also the console lines that list the cells still outside their bounds.
#include <algorithm>
#include <string>

#include "common/blocks.hpp"
#include "common/format.hpp"
#include "common/textio.hpp"
#include "grid/neighbour_runs.hpp"
#include "state/open_sides.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

namespace {

constexpr f32 kTiny = 1e-6f;     // guard of the ratio denominators
constexpr f32 kClosed = 1.0e6f;  // what a closed face offers to the lower bound

inline f32 ratio(f32 room, f32 change) {
  // The room can be negative where the low-order step already left the bounds; a negative
  // ratio would turn the flux round, so the ratio stays in [0, 1] (std::clamp's choices).
  return min_of(max_of(room / (change + kTiny), 0.0f), 1.0f);
}

// The negative part of a flux, 0 unless the flux's cell takes part (a dry cell's flux, and a
// dummy cell's, give none).
inline f32 negative_part(bool part, f32 x) { return keep_if(part, min_of(x, 0.0f), 0.0f); }

}  // namespace

void fct_extremes(const FctFields& fields, i32 l0, i32 l1, i32 k) {
  auto wet = [&](i32 l) { return static_cast<bool>(CELLWET(l)); };
  with_switch(fields.wetdry, [&](auto wdc) {
    constexpr bool kWd = decltype(wdc)::value;
    const FctFields f = fields;  // a copy of its own, so that the views stay in registers
    if constexpr (kWd)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) f.cmax(l, k) = f.cmin(l, k) = 0.0f;
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      const bool on = !kWd || wet(l);
      const f32 now = f.c(l, k), old = f.cold(l, k);
      f.cellmax(l, k) = keep_if(on, max_of(now, old), f.cellmax(l, k));
      f.cellmin(l, k) = keep_if(on, min_of(now, old), f.cellmin(l, k));
    }
  });
}

void fct_limit(const FctFields& fields) {
  const FctFields& f = fields;
  const i32 kc = KC;
  const i32 lc = LC;
  const f32 dt = f.dt;
  const bool wd = f.wetdry;
  auto wet = [&](i32 l) { return static_cast<bool>(CELLWET(l)); };
  auto each_block = [&](auto&& body) { blocks_shared(f.team, NDOMAIN, DOMAINSIZE, LA, body); };

  // Every pass below runs with the wetting and drying switch fixed in its loop bodies, where it
  // reads neighbours over runs of cells with fixed neighbour distances, and chooses values
  // instead of skipping cells, so that its loops vectorize. A dry cell keeps what it held.
  with_switch(wd, [&](auto wdc) {
    constexpr bool kWd = decltype(wdc)::value;

    // Extremes of each cell over the two fields, unless the caller formed them.
    if (!fields.extremes_formed)
      each_block([&](const CellBlock& b) {
        for (i32 k = 1; k <= kc; ++k) fct_extremes(fields, b.first, b.last, k);
      });

    // Each cell's bounds and ratios, in one pass: every cell writes only its own values, and
    // takes the signed parts of its neighbours' fluxes from the fluxes themselves, which no
    // thread changes before the next pass. The dummy cells admit and give nothing: the first
    // and the last block clear the one next to them.
    each_block([&](const CellBlock& b) {
      const FctFields f = fields;  // a copy of its own, so that the views stay in registers
      const i32 l0 = b.first, l1 = b.last, lwet = LA;
      auto closed = [&](i32 l) {
        for (i32 k = 1; k <= kc; ++k) f.rin(l, k) = f.rout(l, k) = 0.0f;
      };
      if (l0 == 2) closed(1);
      if (l1 == lwet) closed(lc);
      // The positive and negative part of a flux of a neighbour m: beyond the water cells (the
      // dummy cells) a flux is taken as it is and its negative part is 0. The block's own cells
      // are water cells.
      auto water = [lwet](i32 m) { return (m >= 2) & (m <= lwet); };
      auto positive = [water](i32 m, f32 x) { return keep_if(water(m), max_of(x, 0.0f), x); };
      auto negative = [water](i32 m, f32 x) {
        const bool on = !decltype(wdc)::value || static_cast<bool>(CELLWET(m));
        return negative_part(water(m) & on, x);
      };
      // Layer by layer over each run, so that a layer's fields are read while they are in the
      // cache: the bounds over the layer itself and the layers above and below (the bed and the
      // surface layer take the two layers they have; one layer: the same one twice), then over
      // the four horizontal neighbours, each through its face (a closed face offers 0 to the
      // upper and 1e6 to the lower bound; with wetting and drying a dry neighbour counts as a
      // closed face: its extremes are not rewritten while it is dry); then the rise the
      // incoming and the fall the outgoing corrective fluxes would cause, and from them the
      // ratios: room above from cin, room below from c; a cell without incoming (outgoing) flux
      // keeps 0. The bed interface and the surface carry no split flux: the one below the bed
      // layer is taken as it is, the negative part of the one above the surface layer is 0.
      neighbour_runs(l0, l1, [&](const auto& run) {
        // Copies of their own in this frame, so that the views stay in registers.
        const auto r = run;
        const FctFields f = fields;
        for (i32 k = 1; k <= kc; ++k) {
          const bool inner = k > 1 && k < kc, bed = k == 1, top = k == kc;
          const i32 below = std::max(k - 1, 1), above = std::min(k + 1, kc);
          const f32 dz = DZINTF(k);
#pragma omp simd
          for (i32 l = r.first; l <= r.last; ++l) {
            const bool on = !kWd || wet(l);
            const f32 hb = f.cellmax(l, below), hk = f.cellmax(l, k), ha = f.cellmax(l, above);
            const f32 lb = f.cellmin(l, below), lk = f.cellmin(l, k), la = f.cellmin(l, above);
            const f32 vhi = keep_if(inner, max_of(max_of(hb, hk), ha), max_of(hb, ha));
            const f32 vlo = keep_if(inner, min_of(min_of(lb, lk), la), min_of(lb, la));
            const f32 hi0 = keep_if(on, vhi, f.cmax(l, k));
            const f32 lo0 = keep_if(on, vlo, f.cmin(l, k));
            const i32 ln = r.north(l), ls = r.south(l);
            f32 hi = hi0, lo = lo0;
            // North, east, south, west, in this order; written out, so that the loop over the
            // cells vectorizes at every optimization level.
            auto through = [&](i32 nb, f32 face) {
              if constexpr (!kWd) {
                hi = max_of(hi, face * f.cellmax(nb, k));
                lo = min_of(lo, face * f.cellmin(nb, k) + (1.0f - face) * kClosed);
              } else {
                const bool open = (face > 0.5f) & wet(nb);
                hi = max_of(hi, keep_if(open, f.cellmax(nb, k), 0.0f));
                lo = min_of(lo, keep_if(open, f.cellmin(nb, k), kClosed));
              }
            };
            through(ln, FACEV(ln));
            through(l + 1, FACEU(l + 1));
            through(ls, FACEV(l));
            through(l - 1, FACEU(l));
            if constexpr (kWd) {
              hi = keep_if(wet(l), hi, hi0);
              lo = keep_if(wet(l), lo, lo0);
            }
            f.cmax(l, k) = hi;
            f.cmin(l, k) = lo;

            const f32 x = f.fx(l, k), y = f.fy(l, k), xe = f.fx(l + 1, k), yn = f.fy(ln, k);
            const f32 zb = f.fz(l, k - 1), za = f.fz(l, k);
            const f32 zbp = keep_if(bed, zb, max_of(zb, 0.0f));
            const f32 zbn = keep_if(bed, 0.0f, negative_part(on, zb));
            const f32 zap = keep_if(top, za, max_of(za, 0.0f));
            const f32 zan = keep_if(top, 0.0f, negative_part(on, za));
            f32 in = dt * HPAUX(l) *
                     ((max_of(x, 0.0f) - negative(l + 1, xe) + max_of(y, 0.0f) - negative(ln, yn)) *
                          CELLAREAINV(l) +
                      (zbp - zan) * dz);
            f32 out = dt * HPAUX(l) *
                      ((positive(l + 1, xe) - negative_part(on, x) + positive(ln, yn) -
                        negative_part(on, y)) *
                           CELLAREAINV(l) +
                       (zap - zbn) * dz);
            if constexpr (kWd) {
              const f32 mask = WQBCMASK(l);
              in = keep_if(on, in * mask, 0.0f);
              out = keep_if(on, out * mask, 0.0f);
            }
            const f32 rin = ratio(hi - f.cin(l, k), in);
            const f32 rout = ratio(f.c(l, k) - lo, out);
            f.rin(l, k) = keep_if(on & (in > 0.0f), rin, in);
            f.rout(l, k) = keep_if(on & (out > 0.0f), rout, out);
          }
        }
      });
      // No corrective flux at the open boundaries: the elevation boundary cells (not in the
      // wet/dry form) and the first cell inside each concentration boundary cell. The ratios
      // of those in this block become 0 whatever the loops above gave them.
      auto open = [&](i32 l) {
        if (l < l0 || l > l1) return;
        for (i32 k = 1; k <= kc; ++k) f.rin(l, k) = f.rout(l, k) = 0.0f;
      };
      if (!wd)
        for (i32 i = 1; i <= NOPENBC; ++i) open(LTRANMASK(i));
      for (const ConcSide& cs : conc_sides())
        for (i32 i = 1; i <= cs.count; ++i) open(inner_of(cs.side, cs.cell(i)).cell);
    });
  });

  // Limited fluxes: the smaller of the giving cell's outflow and the receiving cell's inflow
  // ratio, each for its signed part of the flux; a dry cell's flux keeps its positive part.
  with_switch(wd, [&](auto wdc) {
    constexpr bool kWd = decltype(wdc)::value;
    each_block([&](const CellBlock& b) {
      const FctFields f = fields;  // a copy of its own, so that the views stay in registers
      // Layer by layer over each run: the faces of layer k, then the interface below it, which
      // reads the ratios of layers k - 1 and k while they are in the cache.
      neighbour_runs(b.first, b.last, [&](const auto& r) {
        for (i32 k = 1; k <= kc; ++k) {
#pragma omp simd
          for (i32 l = r.first; l <= r.last; ++l) {
            const bool on = !kWd || wet(l);
            const i32 ls = r.south(l);
            const f32 fx = f.fx(l, k), fy = f.fy(l, k);
            const f32 xp = max_of(fx, 0.0f), yp = max_of(fy, 0.0f);
            const f32 xn = negative_part(on, fx), yn = negative_part(on, fy);
            const f32 x = min_of(f.rout(l - 1, k), f.rin(l, k)) * xp +
                          min_of(f.rin(l - 1, k), f.rout(l, k)) * xn;
            const f32 y =
                min_of(f.rout(ls, k), f.rin(l, k)) * yp + min_of(f.rin(ls, k), f.rout(l, k)) * yn;
            f.fx(l, k) = keep_if(on, x, xp);
            f.fy(l, k) = keep_if(on, y, yp);
          }
          if (k > 1) {
            const i32 kz = k - 1;  // the interface below layer k
#pragma omp simd
            for (i32 l = r.first; l <= r.last; ++l) {
              const bool on = !kWd || wet(l);
              const f32 fz = f.fz(l, kz);
              const f32 zp = max_of(fz, 0.0f), zn = negative_part(on, fz);
              const f32 z = min_of(f.rout(l, kz), f.rin(l, kz + 1)) * zp +
                            min_of(f.rin(l, kz), f.rout(l, kz + 1)) * zn;
              f.fz(l, kz) = keep_if(on, z, zp);
            }
          }
        }
      });
    });
  });
}

// Cells and layers whose corrected value lies outside its bounds; boundary cells (WQBCMASK 0)
// are never listed. One console write per call.
void fct_diagnostics(const LayerField& cnow, const LayerField& cmax, const LayerField& cmin) {
  std::string text = fmt("('  FCT DIAGNOSTICS AT N = ',I5)", N);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if ((cnow(l, k) - cmax(l, k)) * WQBCMASK(l) > 0.0f)
        text += fmt("('  CON = ',F12.4,3X,'CMAX = ',F12.4,3X,'I,J,K=',3I10)", cnow(l, k),
                    cmax(l, k), IL(l), JL(l), k);
      if ((cmin(l, k) - cnow(l, k)) * WQBCMASK(l) > 0.0f)
        text += fmt("('  CMIN = ',F12.4,3X,'CON = ',F12.4,3X,'I,J,K=',3I10)", cmin(l, k),
                    cnow(l, k), IL(l), JL(l), k);
    }
  console_text(text);
}

}  // namespace kova
