// Start-up adjustments of the bed: the void ratios of the cohesive and the non-cohesive
// solids of every layer, the armour start-up that makes the top layer an active layer of
// ACTLAYERTHK [m], and the power-law porosity of consolidation option 99.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "sediment/bedinit_steps.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

[[noreturn]] void armour_stop(i32 l) {
  fatal_stop(
      fmt("(A,I5)", "BEDINIT: ISNDAL=2 AND IALSTUP>0: BED LAYER IS NOT THICK ENOUGH.  L = ", l));
}

// Scales the masses and toxics of layer k of cell l (and its thickness when asked).
void scale_layer(i32 l, i32 k, f32 f, bool thickness) {
  if (thickness) HBED(l, k) *= f;
  BEDLAYTOT(l, k) *= f;
  SNDBTOT(l, k) *= f;
  for (i32 ns = 1; ns <= NSED; ++ns) {
    SEDB(l, k, ns) *= f;
    SEDB1(l, k, ns) *= f;
  }
  for (i32 nx = 1; nx <= NSND; ++nx) {
    SNDB(l, k, nx) *= f;
    SNDB1(l, k, nx) *= f;
  }
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    TOXB(l, k, nt) *= f;
    TOXB1(l, k, nt) *= f;
  }
}

// Moves material between the top layer k, brought to thickness t, and the layer below,
// which keeps the sum of the two thicknesses.
void exchange_with_below(i32 l, i32 k, f32 t) {
  const f32 f1 = t / HBED(l, k);
  const f32 f2 = (HBED(l, k - 1) - (t - HBED(l, k))) / HBED(l, k - 1);
  HBED(l, k) = t;
  scale_layer(l, k, f1, false);
  scale_layer(l, k - 1, f2, true);
}

void fraction_void_ratios() {
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (k > KBT(l)) {
        BEDCONSAUX2(l, k) = 0.0f;
        BEDVOIDAUX(l, k) = 0.0f;
        continue;
      }
      const f32 fs = 1.0f / (1.0f + VRDBED(l, k));
      f32 vc = 0.0f, vn = 0.0f;
      for (i32 ns = 1; ns <= NSED; ++ns) vc += BEDVOLFRAC(l, k, ns);
      for (i32 nx = 1; nx <= NSND; ++nx) vn += BEDVOLFRAC(l, k, NSED + nx);
      vc = fs * vc;
      vn = fs * vn;
      BEDCONSAUX2(l, k) = BEDSCAL3C;
      // The voids of the layer are the cohesive voids plus the non-cohesive ones.
      BEDVOIDAUX(l, k) = vc > 1.0e-18f ? ((vc + vn) * VRDBED(l, k) - vn * BEDSCAL3C) / vc : 0.0f;
    }
}

void armour_startup(BedInitWork& w) {
  const f32 a = ACTLAYERTHK;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 k = KBT(l);
    // A cell without a bed (a hard bottom) has nothing to armour; a thin bed still stops.
    f32 total = 0.0f;
    for (i32 kk = 1; kk <= k; ++kk) total += HBED(l, kk);
    if (!(total > 0.0f)) continue;
    if (k == KB) {
      // No free slot: the top layer becomes the active layer, the one below takes the rest.
      if (HBED(l, k) <= 0.0f || HBED(l, k - 1) <= 0.0f) armour_stop(l);
      if (a > HBED(l, k) + HBED(l, k - 1)) armour_stop(l);
      const f32 f1 = a / HBED(l, k);
      const f32 f2 = a > HBED(l, k) ? (HBED(l, k - 1) - (a - HBED(l, k))) / HBED(l, k - 1)
                                    : ((HBED(l, k) - a) + HBED(l, k - 1)) / HBED(l, k - 1);
      HBED(l, k) = a;
      scale_layer(l, k, f1, false);
      scale_layer(l, k - 1, f2, true);
      continue;
    }
    // A free slot: a thin top layer first takes up to 2 A from the layer below, then an
    // active layer of A is split off on top. A top layer still thinner than A would leave a
    // negative remainder.
    if (HBED(l, k) < a && k >= 2 && HBED(l, k) > 0.0f && HBED(l, k - 1) > 0.0f)
      exchange_with_below(l, k, std::min(2.0f * a, HBED(l, k - 1)));
    if (HBED(l, k) <= 0.0f || HBED(l, k) < a) armour_stop(l);
    w.split1[l] = a / HBED(l, k);
    w.split2[l] = (HBED(l, k) - a) / HBED(l, k);
    const f32 r1 = w.split1[l], r2 = w.split2[l];
    const i32 kn = k + 1;
    HBED(l, kn) = r1 * HBED(l, k);
    HBED(l, k) = r2 * HBED(l, k);
    PORBED(l, kn) = PORBED(l, k);
    PORBED1(l, kn) = PORBED1(l, k);
    VRDBED(l, kn) = VRDBED(l, k);
    VRDBED1(l, kn) = VRDBED1(l, k);
    BDENBED(l, kn) = BDENBED(l, k);
    BDENBED1(l, kn) = BDENBED1(l, k);
    BEDORGC1(l, kn) = BEDORGC1(l, k);
    BEDORGC2(l, kn) = BEDORGC2(l, k);
    BEDLAYTOT(l, kn) = r1 * BEDLAYTOT(l, k);
    BEDLAYTOT(l, k) = r2 * BEDLAYTOT(l, k);
    SNDBTOT(l, kn) = r1 * SNDBTOT(l, k);
    SNDBTOT(l, k) = r2 * SNDBTOT(l, k);
    for (i32 ns = 1; ns <= NSED; ++ns) {
      SEDB1(l, kn, ns) = r1 * SEDB1(l, k, ns);
      SEDB(l, kn, ns) = r1 * SEDB(l, k, ns);
      FPOCBEDCL(l, kn, ns) = FPOCBEDCL(l, k, ns);
      SEDB1(l, k, ns) *= r2;
      SEDB(l, k, ns) *= r2;
    }
    for (i32 nx = 1; nx <= NSND; ++nx) {
      SNDB1(l, kn, nx) = r1 * SNDB1(l, k, nx);
      SNDB(l, kn, nx) = r1 * SNDB(l, k, nx);
      FPOCBEDCL(l, kn, NSED + nx) = FPOCBEDCL(l, k, NSED + nx);
      SNDB1(l, k, nx) *= r2;
      SNDB(l, k, nx) *= r2;
    }
    for (i32 nt = 1; nt <= NTOX; ++nt) {
      TOXB(l, kn, nt) = r1 * TOXB(l, k, nt);
      TOXB1(l, kn, nt) = r1 * TOXB1(l, k, nt);
      TOXB(l, k, nt) *= r2;
      TOXB1(l, k, nt) *= r2;
      TOXBFPART(l, kn, nt) = TOXBFPART(l, k, nt);
      for (i32 ns = 1; ns <= NSED + NSND + 2; ++ns) TOXFPB(l, kn, ns, nt) = TOXFPB(l, k, ns, nt);
    }
    KBT(l) = KBT(l) + 1;
  }
}

// Porosity as a power law of the cohesive share of the solids, current and previous level.
void power_law_porosity() {
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) BEDLAYG(l, k) = BEDLAYH(l, k) = 0.0f;
  for (i32 ns = 1; ns <= NSED; ++ns)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l)
        if (k <= KBT(l)) {
          BEDLAYH(l, k) += BEDVOLFRAC(l, k, ns);
          BEDLAYG(l, k) += BEDMASSFRAC(l, k, ns);
        }
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (k > KBT(l)) continue;
      PORBED(l, k) = BEDCONSP1 * std::pow(BEDLAYH(l, k), BEDCONSP2) + BEDCONSP3;
      PORBED1(l, k) = BEDCONSP1 * std::pow(BEDLAYG(l, k), BEDCONSP2) + BEDCONSP3;
      VRDBED(l, k) = PORBED(l, k) / (1.0f - PORBED(l, k));
      VRDBED1(l, k) = PORBED1(l, k) / (1.0f - PORBED1(l, k));
    }
}

}  // namespace

void startup_adjustments(BedInitWork& w) {
  if (KB > 0) fraction_void_ratios();
  if (ISNDAL == 2 && IALSTUP > 0 && KB > 1) armour_startup(w);
  if (IBEDCONSOL == 99) power_law_porosity();
}

}  // namespace kova
