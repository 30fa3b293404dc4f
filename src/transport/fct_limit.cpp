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
#include "state/open_sides.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

namespace {

constexpr f32 kTiny = 1e-6f;     // guard of the ratio denominators
constexpr f32 kClosed = 1.0e6f;  // what a closed face offers to the lower bound

inline f32 ratio(f32 room, f32 change) {
  // The room can be negative where the low-order step already left the bounds; a negative
  // ratio would turn the flux round, so the ratio stays in [0, 1].
  return std::clamp(room / (change + kTiny), 0.0f, 1.0f);
}

}  // namespace

void fct_limit(const FctFields& fields) {
  const FctFields& f = fields;
  const i32 kc = KC;
  const i32 lc = LC;
  const f32 dt = f.dt;
  const bool wd = f.wetdry;
  auto wet = [&](i32 l) { return static_cast<bool>(CELLWET(l)); };
  auto each_block = [&](auto&& body) { blocks_shared(f.team, NDOMAIN, DOMAINSIZE, LA, body); };

  // Borders: the dummy cells admit and give nothing.
  single_shared(f.team, [&] {
    for (i32 k = 1; k <= kc; ++k) {
      f.rin(1, k) = f.rout(1, k) = 0.0f;
      f.rin(lc, k) = f.rout(lc, k) = 0.0f;
    }
  });

  // Extremes of each cell over the two fields.
  each_block([&](const CellBlock& b) {
    const FctFields f = fields;  // a copy of its own, so that the views stay in registers
    const i32 l0 = b.first, l1 = b.last;
    if (wd)
      for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
        for (i32 l = l0; l <= l1; ++l) f.cmax(l, k) = f.cmin(l, k) = 0.0f;
    for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        if (wd && !wet(l)) continue;
        f.cellmax(l, k) = std::max(f.c(l, k), f.cold(l, k));
        f.cellmin(l, k) = std::min(f.c(l, k), f.cold(l, k));
      }
  });

  // Each cell's bounds (from the extremes of its own column and its neighbours) and the
  // signed parts of its fluxes: every cell writes only its own values here.
  each_block([&](const CellBlock& b) {
    const FctFields f = fields;  // a copy of its own, so that the views stay in registers
    const i32 l0 = b.first, l1 = b.last;
    // Bounds over the layer itself and the layers above and below, layer by layer over the
    // contiguous cells.
    for (i32 k = 1; k <= kc; ++k) {
      if (k > 1 && k < kc) {
        for (i32 l = l0; l <= l1; ++l) {
          if (wd && !wet(l)) continue;
          f.cmax(l, k) = std::max({f.cellmax(l, k - 1), f.cellmax(l, k), f.cellmax(l, k + 1)});
          f.cmin(l, k) = std::min({f.cellmin(l, k - 1), f.cellmin(l, k), f.cellmin(l, k + 1)});
        }
      } else {
        // The bed and the surface layer (one layer: the same one twice).
        const i32 below = std::max(k - 1, 1), above = std::min(k + 1, kc);
        for (i32 l = l0; l <= l1; ++l) {
          if (wd && !wet(l)) continue;
          f.cmax(l, k) = std::max(f.cellmax(l, below), f.cellmax(l, above));
          f.cmin(l, k) = std::min(f.cellmin(l, below), f.cellmin(l, above));
        }
      }
    }

    // Bounds over the four horizontal neighbours, each through its face: a closed face offers
    // 0 to the upper and 1e6 to the lower bound. With wetting and drying a dry neighbour
    // counts as a closed face: its extremes are not rewritten while it is dry.
    for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        const i32 ln = LJPLUS(l), ls = LJMINUS(l);
        const i32 nb[4] = {ln, l + 1, ls, l - 1};
        const f32 face[4] = {FACEV(ln), FACEU(l + 1), FACEV(l), FACEU(l)};
        f32 hi = f.cmax(l, k), lo = f.cmin(l, k);
        if (!wd) {
          for (int n = 0; n < 4; ++n) {
            hi = std::max(hi, face[n] * f.cellmax(nb[n], k));
            lo = std::min(lo, face[n] * f.cellmin(nb[n], k) + (1.0f - face[n]) * kClosed);
          }
        } else {
          if (!wet(l)) continue;
          for (int n = 0; n < 4; ++n) {
            const bool open = face[n] > 0.5f && wet(nb[n]);
            hi = std::max(hi, open ? f.cellmax(nb[n], k) : 0.0f);
            lo = std::min(lo, open ? f.cellmin(nb[n], k) : kClosed);
          }
        }
        f.cmax(l, k) = hi;
        f.cmin(l, k) = lo;
      }

    // Signed parts of the fluxes.
    for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        const bool off = wd && !wet(l);
        f.fxn(l, k) = off ? 0.0f : std::min(f.fx(l, k), 0.0f);
        f.fx(l, k) = std::max(f.fx(l, k), 0.0f);
        f.fyn(l, k) = off ? 0.0f : std::min(f.fy(l, k), 0.0f);
        f.fy(l, k) = std::max(f.fy(l, k), 0.0f);
      }
    for (i32 k = 1; k <= kc - 1; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        const bool off = wd && !wet(l);
        f.fzn(l, k) = off ? 0.0f : std::min(f.fz(l, k), 0.0f);
        f.fz(l, k) = std::max(f.fz(l, k), 0.0f);
      }
  });

  // Rise the incoming and fall the outgoing corrective fluxes would cause, and from them the
  // ratios: room above from cin, room below from c; a cell without incoming (outgoing) flux
  // keeps 0.
  each_block([&](const CellBlock& b) {
    const FctFields f = fields;  // a copy of its own, so that the views stay in registers
    const i32 l0 = b.first, l1 = b.last;
    for (i32 k = 1; k <= kc; ++k) {
      const f32 dz = DZINTF(k);
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        const i32 ln = LJPLUS(l);
        f32 in = dt * HPAUX(l) *
                 ((f.fx(l, k) - f.fxn(l + 1, k) + f.fy(l, k) - f.fyn(ln, k)) * CELLAREAINV(l) +
                  (f.fz(l, k - 1) - f.fzn(l, k)) * dz);
        f32 out = dt * HPAUX(l) *
                  ((f.fx(l + 1, k) - f.fxn(l, k) + f.fy(ln, k) - f.fyn(l, k)) * CELLAREAINV(l) +
                   (f.fz(l, k) - f.fzn(l, k - 1)) * dz);
        if (wd) {
          const bool on = wet(l);
          in = on ? in * WQBCMASK(l) : 0.0f;
          out = on ? out * WQBCMASK(l) : 0.0f;
        }
        f.rin(l, k) = in;
        f.rout(l, k) = out;
      }
    }
    for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        if (wd && !wet(l)) continue;
        if (f.rin(l, k) > 0.0f) f.rin(l, k) = ratio(f.cmax(l, k) - f.cin(l, k), f.rin(l, k));
        if (f.rout(l, k) > 0.0f) f.rout(l, k) = ratio(f.c(l, k) - f.cmin(l, k), f.rout(l, k));
      }
  });

  // No corrective flux at the open boundaries: the elevation boundary cells (not in the
  // wet/dry form) and the first cell inside each concentration boundary cell. Their ratios
  // become 0 whatever the pass above gave them.
  single_shared(f.team, [&] {
    for (i32 k = 1; k <= kc; ++k) {
      if (!wd)
        for (i32 i = 1; i <= NOPENBC; ++i) f.rin(LTRANMASK(i), k) = f.rout(LTRANMASK(i), k) = 0.0f;
      for (const ConcSide& cs : conc_sides())
        for (i32 i = 1; i <= cs.count; ++i) {
          const i32 li = inner_of(cs.side, cs.cell(i)).cell;
          f.rin(li, k) = f.rout(li, k) = 0.0f;
        }
    }
  });

  // Limited fluxes: the smaller of the giving cell's outflow and the receiving cell's inflow
  // ratio.
  each_block([&](const CellBlock& b) {
    const FctFields f = fields;  // a copy of its own, so that the views stay in registers
    const i32 l0 = b.first, l1 = b.last;
    for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        if (wd && !wet(l)) continue;
        const i32 ls = LJMINUS(l);
        f.fx(l, k) = std::min(f.rout(l - 1, k), f.rin(l, k)) * f.fx(l, k) +
                     std::min(f.rin(l - 1, k), f.rout(l, k)) * f.fxn(l, k);
        f.fy(l, k) = std::min(f.rout(ls, k), f.rin(l, k)) * f.fy(l, k) +
                     std::min(f.rin(ls, k), f.rout(l, k)) * f.fyn(l, k);
      }
    for (i32 k = 1; k <= kc - 1; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        if (wd && !wet(l)) continue;
        f.fz(l, k) = std::min(f.rout(l, k), f.rin(l, k + 1)) * f.fz(l, k) +
                     std::min(f.rin(l, k), f.rout(l, k + 1)) * f.fzn(l, k);
      }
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
