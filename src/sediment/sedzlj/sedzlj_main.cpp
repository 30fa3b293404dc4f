// One sediment step of the multi-class bed model, in place of the cohesive step: bed shear
// stress and slope factors, then from the start step on the bed load, the settling of the
// size classes through the water column, the erosion and deposition of every wet cell
// (variant 1) and the bed-surface volume fluxes BANKFLUXB, BANKFLUXA [m/s], the settling
// correction and the interior fluxes, and last the bed change. SEDZLJ units are cgs; the
// water column is in mg/L, m and s. Every rate acts over the sediment step DTSTEP.
#include <algorithm>
#include <cmath>

#include "common/blocks.hpp"
#include "input/input.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova {
namespace zlj {

void settle_cascade(i32 ns, i32 lowest) {
  const f64 g2cm = 1.0e-4;  // g/m2 to g/cm2
  for (i32 k = KC; k >= lowest; --k) {
    for (i32 l = 2; l <= LA; ++l) {
      const f32 a = DTSTEP * HPAUX(l) * DZINTF(k);
      const f32 c0 = SED(l, k, ns);
      if (c0 < 0.0f) ZLJMASSADJ(l) += -static_cast<f64>(c0) * HP(l) * LAYERFRAC(k) * g2cm;
      const f64 inflow = k == KC ? 0.0 : -static_cast<f64>(a) * SEDFLUXK(l, k, ns);
      const f64 cn =
          (std::max(c0, 0.0f) + inflow) / (1.0 + static_cast<f64>(a) * SEDKCLS(l, k - 1, ns));
      SED(l, k, ns) = static_cast<f32>(cn);
      SEDFLUXK(l, k - 1, ns) = -SEDKCLS(l, k - 1, ns) * SED(l, k, ns);
    }
  }
}

void settle_correction(i32 ns) {
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 w = SEDKCLS(l, k, ns);
      const f32 r = 1.0f + DTSTEP * w * HPAUX(l) * DZINTF(k + 1);
      const f32 g = (SED(l, k + 1, ns) - SED(l, k, ns)) / (LAYERFRAC(k + 1) + LAYERFRAC(k));
      const f32 m = 0.5f * (SED(l, k + 1, ns) + SED(l, k, ns) + 1.0e-16f);
      SEDKCLS(l, k, ns) = static_cast<f32>(-(static_cast<f64>(w) * (r * LAYERFRAC(k + 1)) * g / m));
    }
  // The implicit upwind column solve with the corrected speeds, no flux through the bed or
  // the surface: lower SCRLK3, upper SCRLK6, diagonal SCRLK4, right side SCRLK5, factors
  // SCRLK1, solution SCRLK2, pivot SCRL2.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 q = DTSTEPINV * LAYERFRAC(k) * HP(l);
      const f32 wb = k > 1 ? SEDKCLS(l, k - 1, ns) : 0.0f;
      const f32 wt = k < KC ? SEDKCLS(l, k, ns) : 0.0f;
      SCRLK3(l, k) = k > 1 ? std::min(wb, 0.0f) : 0.0f;
      SCRLK6(l, k) = k < KC ? -std::max(wt, 0.0f) : 0.0f;
      SCRLK4(l, k) = q + (k > 1 ? std::max(wb, 0.0f) : 0.0f) - (k < KC ? std::min(wt, 0.0f) : 0.0f);
      SCRLK5(l, k) = q * SED(l, k, ns);
    }
  for (i32 l = 2; l <= LA; ++l) {
    SCRL2(l) = SCRLK4(l, 1);
    SCRLK2(l, 1) = SCRLK5(l, 1) / SCRL2(l);
  }
  for (i32 k = 2; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SCRLK1(l, k) = SCRLK6(l, k - 1) / SCRL2(l);
      SCRL2(l) = SCRLK4(l, k) - SCRLK3(l, k) * SCRLK1(l, k);
      SCRLK2(l, k) = (SCRLK5(l, k) - SCRLK3(l, k) * SCRLK2(l, k - 1)) / SCRL2(l);
    }
  for (i32 k = KC - 1; k >= 1; --k)
    for (i32 l = 2; l <= LA; ++l) SCRLK2(l, k) = SCRLK2(l, k) - SCRLK1(l, k + 1) * SCRLK2(l, k + 1);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) SED(l, k, ns) = SCRLK2(l, k);
}

void settle_fluxes(i32 ns) {
  for (i32 l = 2; l <= LA; ++l)
    SEDFLUXK(l, KC - 1, ns) =
        DTSTEPINV * LAYERFRAC(KC) * HP(l) * (SED(l, KC, ns) - SEDZLJK(l, KC, ns));
  for (i32 k = KC - 1; k >= 2; --k)
    for (i32 l = 2; l <= LA; ++l)
      SEDFLUXK(l, k - 1, ns) =
          DTSTEPINV * LAYERFRAC(k) * HP(l) * (SED(l, k, ns) - SEDZLJK(l, k, ns)) +
          SEDFLUXK(l, k, ns);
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
        if (CELLDRYI(l) == 0) SEDZLJ(l);
        volume_fluxes(l);
      }
    });
  });
  if (KC >= 2)
    for (i32 ns = 1; ns <= NSEDDIM; ++ns) {
      if (IGRPOPT(6) == 1) zlj::settle_correction(ns);
      zlj::settle_fluxes(ns);
    }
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
  if (KC >= 2)
    for (i32 ns = 1; ns <= NSEDDIM; ++ns) {
      if (IGRPOPT(6) == 1) zlj::settle_correction(ns);
      zlj::settle_fluxes(ns);
    }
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
