// One sediment step of the multi-class bed model, in place of the cohesive step: bed shear
// stress and slope factors, then from the start step on the bed load, the settling of the
// size classes through the water column, the erosion and deposition of every wet cell
// (variant 1) and the bed-surface volume fluxes BANKFLUXB, BANKFLUXA [m/s], the settling
// correction and the interior fluxes, and last the bed change. SEDZLJ units are cgs; the
// water column is in mg/L, m and s. Every rate acts over the sediment step DTSTEP.
#include <algorithm>
#include <cmath>

#include "common/blocks.hpp"
#include "common/exact_store.hpp"
#include "input/input.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"
#include "transport/settling.hpp"

namespace kova {
namespace zlj {

// Each layer from the surface down loses its own settling flux implicitly and gains what
// settles from the new value of the layer above, on SED with its remainder SEDREM. A layer the
// transport left negative starts from 0 and borrows what it lacks from the layers below, in the
// end from the bed exchange of the bottom layer. The interior fluxes are what crossed each
// interface; in variant 2 the bottom layer settles into the bed at its new value.
// SETTLEOUT(L, NS) keeps what the lowest layer settled passes on.
void settle_cascade(i32 ns, i32 lowest) {
  const SettlingColumn col{LayerField(SED, ns), RemField(SEDREM, ns), LayerField(SEDFLUXK, ns),
                           lowest, ns};
  settle_column<NegativeStart::kLent>(col, 2, LA,
                                      [ns](i32 l, i32 k) { return f64(SEDKCLS(l, k - 1, ns)); });
}

// The corrected speeds of the interior interfaces from the concentrations after the cascade
// and the bed exchange, then the implicit upwind step of the columns with them.
void settle_correction(i32 ns) {
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 w = SEDKCLS(l, k, ns);
      const f32 r = 1.0f + DTSTEP * w * HPAUX(l) * DZINTF(k + 1);
      const f32 g = (SED(l, k + 1, ns) - SED(l, k, ns)) / (LAYERFRAC(k + 1) + LAYERFRAC(k));
      const f32 m = 0.5f * (SED(l, k + 1, ns) + SED(l, k, ns) + 1.0e-16f);
      SEDKCLS(l, k, ns) = static_cast<f32>(-(static_cast<f64>(w) * (r * LAYERFRAC(k + 1)) * g / m));
    }
  SETTLE_UPWIND(SED, SEDREM, SEDFLUXK, ns, ns, 2, LA);
}

}  // namespace zlj

namespace {

// Solids and pore water crossing the bed surface of cell l with the bed fluxes of its
// classes: eroded solids carry pore water at the void ratio of the top bed layer, deposited
// solids take it at the deposit void ratio of their class.
void volume_fluxes(i32 l) {
  const f64 e = VRDBED(l, std::max(1, KBT(l)));
  f64 solids = 0.0, up = 0.0, down = 0.0;
  for (i32 ns = 1; ns <= NSEDDIM; ++ns) {
    const f64 f = SEDFLUXK(l, 0, ns), v = ZLJSDENR(ns);
    solids += f * v;
    if (f > 0.0) up += f * v;
    if (f < 0.0) down += f * SEDCLASSP2(ns) * v;
  }
  BANKFLUXB(l) = static_cast<f32>(solids);
  BANKFLUXA(l) = static_cast<f32>(BANKFLUXA(l) + e * up + down);
}

void set_settling_speeds(i32 ns) {
  for (i32 k = 0; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) SEDKCLS(l, k, ns) = static_cast<f32>(ZLJWSET(ns) / 100.0);
}

void variant_1() {
  for (i32 ns = 1; ns <= NSEDDIM; ++ns) {
    set_settling_speeds(ns);
    for (i32 k = 0; k <= KS; ++k)
      for (i32 l = 2; l <= LA; ++l) SEDFLUXK(l, k, ns) = 0.0f;
    ZLJSDENR(ns) = 1.0f / (1.0e6f * SEDCLASSP1(ns));
  }
  if (KC >= 2)
    for (i32 ns = 1; ns <= NSEDDIM; ++ns) zlj::settle_cascade(ns, 2);
  // Each cell changes only its own entries: the blocks may run on any thread in any order.
  parallel_region([] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        if (CELLDRYI(l) == 0) {
          SEDZLJ(l);
        } else if (KC >= 2) {
          // A dry cell exchanges nothing with its bed; its bottom layer keeps what settles in.
          const f64 h = layer_thickness(l, 1);
          for (i32 ns = 1; ns <= NSEDDIM; ++ns)
            store_add_signed(SED(l, 1, ns), SEDREM(l, 1, ns), SETTLEOUT(l, ns) * f64(DTSTEP) / h);
        }
        volume_fluxes(l);
      }
    });
  });
  if (KC >= 2 && IGRPOPT(6) == 1)
    for (i32 ns = 1; ns <= NSEDDIM; ++ns) zlj::settle_correction(ns);
}

// Settling alone: every layer settles through the one below it and layer 1 into the bed.
void variant_2() {
  for (i32 ns = 1; ns <= NSEDDIM; ++ns) {
    set_settling_speeds(ns);
    for (i32 l = 2; l <= LA; ++l) SEDFLUXK(l, KC, ns) = 0.0f;
    zlj::settle_cascade(ns, 1);
  }
  for (i32 l = 2; l <= LA; ++l) {
    BANKFLUXA(l) = 0.0f;
    volume_fluxes(l);
  }
  if (KC >= 2 && IGRPOPT(6) == 1)
    for (i32 ns = 1; ns <= NSEDDIM; ++ns) zlj::settle_correction(ns);
}

}  // namespace

void SEDZLJ_MAIN() {
  const ScopedTimer timer(TSEDZLJ);
  SEDZLJ_SHEAR();
  if ((ZLJSLOPE & 1) != 0) {
    SEDZLJ_SLOPE();
  } else {
    for (i32 l = 2; l <= LA; ++l) ZLJSLOPEF(l) = 1.0;
  }
  if (N < ZLJSTART) return;
  if (ZLJMORPH == 1)
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KB; ++k)
        HBED(l, KB + 1 - k) =
            ZLJBEDDEN(k, l) > 0.0 ? static_cast<f32>(ZLJBEDA(k, l) / ZLJBEDDEN(k, l) * 0.01) : 0.0f;
  for (i32 ns = 1; ns <= NSEDDIM; ++ns)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) SEDZLJK(l, k, ns) = SED(l, k, ns);
  if (ZLJBEDLOAD == 1) BEDLOADJ();
  if (ZLJMODE == 1) variant_1();
  if (ZLJMODE == 2) variant_2();
  if (ZLJMORPH == 1) MORPHJ();
}

}  // namespace kova
