// Preparation of one sediment step, one pass over the cell blocks: the composition [-] and
// dry-mass totals [g/m2] of every bed layer, the erosion properties of the top layer, the
// start-of-step concentrations [g/m3], the sand grain statistics [m], the near-bed flow and
// the total bed stress [m2/s2], its shares on cohesive and on sand beds, and the total bed
// thickness [m]. Run by the sediment step before the class steps.
#include <algorithm>
#include <cmath>

#include "common/blocks.hpp"
#include "common/exact_store.hpp"
#include "sediment/bed_thickness.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

// Dry-mass totals, class volume fractions, the reset of the top-layer flux accumulators and
// the cohesive and sand shares of the layers at or below the top.
void composition(const CellBlock& b) {
  const bool coh = ISTRAN(GRP_SED) >= 1 && !SEDZLJON;
  const bool snd = ISTRAN(GRP_SND) >= 1;
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      BEDLAYTOT(l, k) = 0.0f;
      SNDBTOT(l, k) = 0.0f;
    }
  if (coh && NSED > 0)
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = b.first; l <= b.last; ++l) BEDLAYTOT(l, k) += SEDB(l, k, ns);
  if (snd && NSND > 0)
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = b.first; l <= b.last; ++l) SNDBTOT(l, k) += SNDB(l, k, nx);

  // Class volumes. Under the multi-class bed model the cohesive fractions are that model's;
  // the sand volumes are formed afresh all the same, so BEDINITA holds the sand solids and the
  // sand fractions their shares of it rather than a sum over stale fractions.
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = b.first; l <= b.last; ++l) BEDINITA(l, k) = 0.0f;
  if (!SEDZLJON)
    for (i32 c = 1; c <= NSED + NSND; ++c)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = b.first; l <= b.last; ++l) BEDVOLFRAC(l, k, c) = 0.0f;
  if (coh)
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = b.first; l <= b.last; ++l) {
          BEDVOLFRAC(l, k, ns) = solids_volume_per_mass(ns) * SEDB(l, k, ns);
          BEDINITA(l, k) += BEDVOLFRAC(l, k, ns);
        }
  if (snd)
    for (i32 nx = 1; nx <= NSND; ++nx) {
      const i32 c = NSED + nx;
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = b.first; l <= b.last; ++l) {
          BEDVOLFRAC(l, k, c) = solids_volume_per_mass(c) * SNDB(l, k, nx);
          BEDINITA(l, k) += BEDVOLFRAC(l, k, c);
        }
    }
  const auto fraction = [&](i32 c) {
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = b.first; l <= b.last; ++l)
        BEDVOLFRAC(l, k, c) = BEDINITA(l, k) > 0.0f ? BEDVOLFRAC(l, k, c) / BEDINITA(l, k) : 0.0f;
  };
  if (coh)
    for (i32 ns = 1; ns <= NSED; ++ns) fraction(ns);
  if (snd)
    for (i32 nx = 1; nx <= NSND; ++nx) fraction(NSED + nx);

  for (i32 l = b.first; l <= b.last; ++l) {
    BANKFLUXA(l) = 0.0f;
    BANKFLUXB(l) = 0.0f;
  }

  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      BEDLAYH(l, k) = 0.0f;
      BEDLAYG(l, k) = 0.0f;
    }
  for (i32 ns = 1; ns <= NSED; ++ns)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = b.first; l <= b.last; ++l)
        if (k <= KBT(l)) BEDLAYH(l, k) += BEDVOLFRAC(l, k, ns);
  for (i32 nx = 1; nx <= NSND; ++nx)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = b.first; l <= b.last; ++l)
        if (k <= KBT(l)) BEDLAYG(l, k) += BEDVOLFRAC(l, k, NSED + nx);
}

// Critical stresses and erosion rates of the top layer from its bulk density and void ratio.
// Options outside the formulas leave the values bed initialisation set.
void top_erosion_properties(const CellBlock& b) {
  const i32 ico = ICOHERO(1);
  if (ico >= 1 && ico <= 98)
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 kt = KBT(l);
      if (kt < 1) continue;
      TAUCRSURF(l, kt) = CSEDTAUS(BDENBED(l, kt), SEDCLASSP3(1), SEDCLASSP6(1), VRDBED(l, kt),
                                  VRDBED(l, kt), ico, l);
      ERATESURF(l, kt) =
          CSEDRESS(BDENBED(l, kt), SEDCLSINI(1), SEDCLASSP6(1), VRDBED(l, kt), VRDBED(l, kt), ico);
    }
  const i32 mopt = SEDCLASSOPT(1);
  if (mopt > 0)
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 kt = KBT(l);
      if (kt < 1) continue;
      TAUCRMASS(l, kt) = CSEDTAUB(BDENBED(l, kt), SEDCLASSP3(1), SEDCLASSP6(1), VRDBED(l, kt),
                                  VRDBED(l, kt), mopt);
      ERATEMASS(l, kt) =
          CSEDRESB(BDENBED(l, kt), SEDCLSINI(1), SEDCLASSP6(1), VRDBED(l, kt), VRDBED(l, kt), mopt);
    }
}

// Log-normal statistics of the sand of every layer: geometric mean diameter BEDLAYA, the
// exponential of the variance of ln d, the coarse diameter SNDD90 and the roughness diameter.
void grain_statistics(const CellBlock& b) {
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      SNDBTOT(l, k) = 0.0f;
      BEDLAYA(l, k) = 0.0f;
      SNDD90(l, k) = 0.0f;
      SNDLNVAR(l, k) = 0.0f;
    }
  for (i32 nx = 1; nx <= NSND; ++nx) {
    const f32 d = std::log(SEDCLASPC(NSED + nx));
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = b.first; l <= b.last; ++l) {
        BEDLAYA(l, k) += SNDB(l, k, nx) * d;
        SNDBTOT(l, k) += SNDB(l, k, nx);
      }
  }
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = b.first; l <= b.last; ++l)
      if (SNDBTOT(l, k) > 0.0f) BEDLAYA(l, k) /= SNDBTOT(l, k);
  for (i32 nx = 1; nx <= NSND; ++nx) {
    const f32 d = std::log(SEDCLASPC(NSED + nx));
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = b.first; l <= b.last; ++l) {
        const f32 dev = d - BEDLAYA(l, k);
        SNDLNVAR(l, k) += dev * dev * SNDB(l, k, nx);
      }
  }
  const f32 dfree = static_cast<f32>(WAVEC14A1 / 2.5);  // diameter of a sand-free layer
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (SNDBTOT(l, k) > 0.0f) {
        SNDLNVAR(l, k) /= SNDBTOT(l, k);
        BEDLAYA(l, k) = std::exp(BEDLAYA(l, k));
        SNDLNVAR(l, k) = std::exp(SNDLNVAR(l, k));
      } else {
        SNDLNVAR(l, k) = 1.0f;
        BEDLAYA(l, k) = dfree;
      }
      // The factor 1.28 acts on the exponential of the variance itself.
      SNDD90(l, k) = std::pow(SNDLNVAR(l, k), 1.28f) * BEDLAYA(l, k);
    }
  const i32 opt = ISEDOPT36A2;
  if (opt < 0 || opt > 3) return;
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 d = opt <= 1 ? BEDLAYA(l, k) : SNDD90(l, k);
      ROUGHDIA(l, k) = (opt == 1 || opt == 3) ? 2.0f * d : d;
    }
}

// Total bed stress from the bed turbulence, combined with the wave stress in the wave cells.
void total_stress(const CellBlock& b) {
  const bool waves = ISWAVE == 2 || ISWAVE == 4;
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 tauc = TURBQ2(l, 0) / QQCONST23;
    if (waves && WAVEMASK(l)) {
      const i32 ln = LJPLUS(l);
      const f32 uc = 0.5f * CELLFLAGB(l) * (UVEL(l, 1) + UVEL(l + 1, 1));
      const f32 vc = 0.5f * CELLFLAGB(l) * (VVEL(l, 1) + VVEL(ln, 1));
      const f32 phi = std::atan2(vc, uc + 1e-12f);
      const f32 c = std::cos(phi - WAVEQTY1(l));
      const f32 tw = WAVEHGT(l);
      const f32 s = tauc * tauc + tw * tw + 2.0f * tauc * tw * c;
      BEDSTRESS3(l) = std::sqrt(std::max(s, 0.0f));
    } else {
      BEDSTRESS3(l) = tauc;
    }
    SNDCELLAUX(l) = std::sqrt(BEDSTRESS3(l));
  }
}

// Bottom-layer velocity at the cell centre from the face weights: speed, unit direction and
// drag coefficient; the magnitude of the step-averaged face field; the ratios of
// depth-averaged to near-bed speed.
void near_bed_flow(const CellBlock& b) {
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 ln = LJPLUS(l);
    const f32 ub =
        0.5f * (BCWGTW(l) * BEDCHG3(l) * UVEL(l, 1) + BCWGTE(l) * BEDCHG4(l) * UVEL(l + 1, 1));
    const f32 vb =
        0.5f * (BCWGTS(l) * BEDCHG1(l) * VVEL(l, 1) + BCWGTN(l) * BEDCHG2(l) * VVEL(ln, 1));
    const f32 v = std::sqrt(ub * ub + vb * vb);
    VELBED(l) = v;
    if (v > 0.0f) {
      UDIRBED(l) = ub / v;
      VDIRBED(l) = vb / v;
      CDBED(l) = BEDSTRESS3(l) / (v * v);
    } else {
      UDIRBED(l) = 0.0f;
      VDIRBED(l) = 0.0f;
      CDBED(l) = 0.0f;
    }
  }
  if (SEDSTEPOPT >= 1)
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 ln = LJPLUS(l);
      f32 a =
          0.5f * (BCWGTW(l) * BEDCHG3(l) * SEDTMPC(l) + BCWGTE(l) * BEDCHG4(l) * SEDTMPC(l + 1));
      f32 c = 0.5f * (BCWGTS(l) * BEDCHG1(l) * SEDTMPB(l) + BCWGTN(l) * BEDCHG2(l) * SEDTMPB(ln));
      if (a <= 0.0f) a = 1.0f;
      if (c <= 0.0f) c = 1.0f;
      SEDTMPA(l) = std::sqrt(a * a + c * c);
    }
  if (KC > 1)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!(VELBED(l) > 0.0f)) {
        VELRATIO2(l) = 1.0f;
        VELRATIOP(l) = 1.0f;
        continue;
      }
      const i32 ln = LJPLUS(l);
      const f32 ua = 0.5f *
                     (BCWGTW(l) * BEDCHG3(l) * QXEXT(l) + BCWGTE(l) * BEDCHG4(l) * QXEXT(l + 1)) /
                     (DYCELL(l) * HP(l));
      const f32 va = 0.5f *
                     (BCWGTS(l) * BEDCHG1(l) * QYEXT(l) + BCWGTN(l) * BEDCHG2(l) * QYEXT(ln)) /
                     (DXCELL(l) * HP(l));
      const f32 r = std::sqrt(ua * ua + va * va) / VELBED(l);
      VELRATIO2(l) = r * r;
      VELRATIOP(l) = std::pow(r, 16.0f / 7.0f);
    }
}

// Sediment-roughness options 1 and 2: a cohesive stress from the Reynolds number of the flow
// and a sand stress from the relative grain roughness, each proportional to VELBED^2.
void partition_reynolds(const CellBlock& b) {
  const f32 renu = 1.0f / (SEDROUGHPAR * SEDC36A5);
  const f32 third = 0.333333f, twosev = 2.0f / 7.0f;
  for (i32 l = b.first; l <= b.last; ++l) {
    if (!CELLWET(l)) continue;
    const i32 kt = std::max(KBT(l), 1);
    SCRL2(l) = HP(l) * renu * VELBED(l);
    SCRL3(l) = ROUGHDIA(l, kt) * HPAUX(l);
    STRESSFAC(l) = 0.0f;
    if (SCRL2(l) > 0.0f) SCRL2(l) = 1.0f / SCRL2(l);
    SCRL4(l) = BEDSTRESS2P(l) > 0.0f ? VELBED(l) / std::sqrt(BEDSTRESS2P(l)) : 0.0f;
    SCRL1(l) = std::pow(SCRL2(l), third);
    SCRL4(l) = std::pow(SCRL4(l), third);
    SCRL3(l) = std::pow(SCRL3(l), third);
    SCRL2(l) = std::pow(SCRL2(l), twosev);
    if (CDBED(l) > 0.0f)
      STRESSFAC(l) = 0.014f * SEDTMPA(l) * VELRATIO2(l) *
                     (BEDLAYH(l, kt) * SCRL1(l) * SCRL4(l) + BEDLAYG(l, kt) * SCRL3(l)) / CDBED(l);
    STRESSFAC(l) = std::min(std::pow(STRESSFAC(l), 0.75f), 1.0f);
    if (STRESSFAC(l) > 0.0f) STRESSFAC(l) = 1.0f / STRESSFAC(l);
    if (BEDSTRESS3(l) > 0.0f) {
      const f32 u2 = VELBED(l) * VELBED(l);
      SCRL1(l) = u2;
      BEDSTRESS2(l) = 0.026f * SCRL2(l) * std::pow(STRESSFAC(l), twosev) * u2 * VELRATIOP(l);
      BEDSTRESS1(l) = 0.014f * SCRL3(l) * std::pow(STRESSFAC(l), third) * u2 * VELRATIO2(l);
      BEDSTRESS2P(l) = BEDSTRESS2(l);
    }
  }
  if (SEDROUGHOPT == 2 || (SEDROUGHOPT == 1 && N == 1))
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!CELLWET(l)) continue;
      const i32 kt = std::max(KBT(l), 1);
      SCRL4(l) = BEDLAYH(l, kt) * BEDSTRESS2(l) + BEDLAYG(l, kt) * BEDSTRESS1(l);
      BEDSTRESS2(l) = SCRL4(l);
      BEDSTRESS1(l) = SCRL4(l);
    }
  if (ISWAVE > 0)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!WAVEMASK(l) || !(SEDSTEPAUX(l) > 0.0f)) continue;
      BEDSTRESS2(l) = std::max(std::min(BEDSTRESS2(l) / SEDSTEPAUX(l), 2.0f), 0.2f) * BEDSTRESS3(l);
      BEDSTRESS1(l) = std::max(std::min(BEDSTRESS1(l) / SEDSTEPAUX(l), 2.0f), 0.2f) * BEDSTRESS3(l);
    }
  for (i32 l = b.first; l <= b.last; ++l)
    if (CELLWET(l)) BEDUSTAR1(l) = std::sqrt(BEDSTRESS1(l));
}

// The grain share of both sediment stresses for options 3 to 5, which keep the total stress
// where the log law has no finite answer (a depth at or below e times the roughness, a
// roughness or a roughness ratio of zero).
void set_grain_stress(i32 l, f32 tau) {
  if (!std::isfinite(tau) || tau < 0.0f) return;  // keep the total of the default partition
  BEDSTRESS2(l) = tau;
  BEDSTRESS1(l) = tau;
  BEDUSTAR1(l) = std::sqrt(tau);
}

// Roughness heights of options 4 and 5: the total one from the drag coefficient, the grain one
// from the sand and, through the cohesive roughness ZR, from the cohesive share of the top.
void roughness_heights(i32 l, bool opt4) {
  const i32 kt = std::max(KBT(l), 1);
  if (CDBED(l) > 0.0f) {
    if (opt4) {
      Z0TOTAL(l) = HP(l) / std::exp(0.4f / std::sqrt(CDBED(l)) + 1.0f);
    } else {
      const f32 r = CDBED(l) / 0.04736f;
      Z0TOTAL(l) = r * r * r * HP(l);
    }
  } else {
    Z0TOTAL(l) = ROUGHCELL(l);
  }
  Z0GRAIN(l) = BEDLAYG(l, kt) * ROUGHDIA(l, kt) / 30.0f;
  if (BEDSTRESS2(l) > 0.0f) {
    const f32 zr = 0.041f * SEDC36A5 / std::sqrt(BEDSTRESS2(l));
    Z0GRAIN(l) = std::max(BEDLAYH(l, kt) * zr + Z0GRAIN(l), zr);
  }
}

void partition_log_law(const CellBlock& b) {
  const i32 opt = SEDROUGHOPT;
  for (i32 l = b.first; l <= b.last; ++l) {
    if (opt == 3) {
      if (!(SEDONE(l) > 0.0f) || !(HP(l) > 0.0f)) continue;
      // At or below a depth of e times the roughness the log law has no positive mean speed.
      const f32 d = std::log(HP(l) / SEDONE(l)) - 1.0f;
      if (!(d > 0.0f)) continue;
      SCRL4(l) = 0.16f / (d * d);
      set_grain_stress(l, SCRL4(l) * VELBED(l) * VELBED(l));
    } else if (opt == 4) {
      roughness_heights(l, true);
      if (!(Z0TOTAL(l) > 0.0f) || !(Z0GRAIN(l) > 0.0f) || !(HP(l) > 0.0f)) continue;
      const f32 a = std::log(HP(l) / Z0TOTAL(l)) - 1.0f;
      const f32 c = std::log(HP(l) / Z0GRAIN(l)) - 1.0f;
      // As for option 3: at or below a depth of e times either roughness the log law has no
      // positive mean speed, and the iteration no positive ratio.
      if (!(a > 0.0f) || !(c > 0.0f)) continue;
      f32 x = 1.0f;
      for (int it = 0; it < 100; ++it) x = a / (std::log(x * x) + c);
      if (!(x > 0.0f) || !std::isfinite(x)) continue;
      const f32 f = std::min(x, 1.0f);
      set_grain_stress(l, f * f * BEDSTRESS3(l));
    } else if (opt == 5) {
      roughness_heights(l, false);
      if (!(Z0TOTAL(l) > 0.0f) || !(Z0GRAIN(l) > 0.0f)) continue;
      const f32 r = Z0GRAIN(l) / Z0TOTAL(l);
      set_grain_stress(l, BEDSTRESS3(l) * std::min(std::sqrt(std::sqrt(r)), 1.0f));
    }
  }
}

}  // namespace

void sediment_prepare_block(const CellBlock& b) {
  composition(b);
  if (!SEDZLJON && ISTRAN(GRP_SED) >= 1 && NSED > 0) top_erosion_properties(b);
  if (ISTRAN(GRP_SED) >= 1 && !SEDZLJON && NSED > 0)
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = b.first; l <= b.last; ++l) SEDZLJK(l, k, ns) = SED(l, k, ns);
  if (ISTRAN(GRP_SND) >= 1 && NSND > 0)
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = b.first; l <= b.last; ++l) SNDSTP(l, k, nx) = SND(l, k, nx);
  if (ISTRAN(GRP_SND) >= 1) grain_statistics(b);
  if (!SEDZLJON) total_stress(b);
  near_bed_flow(b);
  for (i32 l = b.first; l <= b.last; ++l) {
    BEDSTRESS2(l) = BEDSTRESS3(l);
    BEDSTRESS1(l) = BEDSTRESS3(l);
    BEDUSTAR1(l) = SNDCELLAUX(l);
  }
  if (SEDZLJON) return;  // the multi-class model keeps its own partition and bed thickness
  if (SEDROUGHOPT == 1 || SEDROUGHOPT == 2) partition_reynolds(b);
  if (SEDROUGHOPT >= 3 && SEDROUGHOPT <= 5) partition_log_law(b);
  // The total thickness with the layers' remainders, kept with its own: the morphology update
  // moves the bed surface and the depth by its exact change.
  for (i32 l = b.first; l <= b.last; ++l) store_set_signed(HBEDT(l), HBEDTREM(l), bed_thickness(l));
}

void sediment_prepare() {
  blocks_parallel(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) { sediment_prepare_block(b); });
}

}  // namespace kova
