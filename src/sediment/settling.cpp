// Settling velocities [m/s, down] of one cohesive class at the layer interfaces of one block of
// cells, by the settling option ICOHSET: a class constant, the concentration and shear
// formulas of CSEDSET with a shear from the bed turbulence, the velocity shear or the waves,
// or a floc model that follows the floc size of the bottom layer. First phase of CALSED.
#include <algorithm>
#include <cmath>

#include "common/sediment_formulas.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

constexpr f32 kFlocSizeDefault = 4e-4f;  // floc size where none can be formed [m]

// Bed stress from the bed turbulence intensity [m2/s2].
f32 bed_turb_stress(i32 l) { return TURBQ2(l, 0) / QQCONST23; }

// Shear measure of options 2 (shear rate) to 4 (stress) at interface k without waves; every
// interface takes the bed turbulence.
f32 shear_no_waves(i32 l, i32 k) {
  const f32 tautrb = bed_turb_stress(l);
  if (ICOHSET == 2) return 2.0f * DZINTF(k + 1) * HPAUX(l) * std::sqrt(tautrb) / SEDC13V1;
  return 0.5f * tautrb;
}

// Interface 0 of a wave cell: current and wave bed stresses combined by the angle between them.
f32 shear_wave_bed(i32 l) {
  const f32 tautrb = bed_turb_stress(l);
  const f32 v = CELLFLAGB(l) * 0.5f * (VVEL(LJPLUS(l), 1) + VVEL(l, 1));
  const f32 u = CELLFLAGB(l) * 0.5f * (UVEL(l, 1) + UVEL(l + 1, 1)) + 1e-12f;
  const f32 phi = std::atan2(v, u);
  const f32 tw = WAVEHGT(l);
  const f32 tauwc = std::sqrt(
      std::max(tautrb * tautrb + tw * tw + 2.0f * tautrb * tw * std::cos(phi - WAVEQTY1(l)), 0.0f));
  if (ICOHSET == 2) return 2.0f * DZINTF(1) * HPAUX(l) * std::sqrt(tauwc) / SEDC13V1;
  return tauwc;
}

// Interior interface k of a wave cell: the velocity shear across it.
f32 shear_wave_interior(i32 l, i32 k) {
  const i32 ln = LJPLUS(l);
  const f32 du = (UVEL(l + 1, k + 1) - UVEL(l + 1, k)) + (UVEL(l, k + 1) - UVEL(l, k));
  const f32 dv = (VVEL(ln, k + 1) - VVEL(ln, k)) + (VVEL(l, k + 1) - VVEL(l, k));
  const f32 mag = std::sqrt(du * du + dv * dv);
  if (ICOHSET == 2) return std::sqrt(DZVARB(k)) * HPAUX(l) * mag;
  return std::sqrt(DZVARB(k)) * AV(l, k) * mag;
}

void set_from_shear(i32 ns, i32 l, i32 k, f32 shear) {
  SEDKCLS(l, k, ns) = CSEDSET(l, SED(l, k + 1, ns), shear, ICOHSET);
}

void shear_options(i32 ns, i32 lf, i32 ll) {
  if (ISWAVE == 0) {
    for (i32 k = 0; k <= KS; ++k)
      for (i32 l = lf; l <= ll; ++l) set_from_shear(ns, l, k, shear_no_waves(l, k));
    return;
  }
  for (i32 l = lf; l <= ll; ++l)
    set_from_shear(ns, l, 0, WAVEMASK(l) ? shear_wave_bed(l) : shear_no_waves(l, 0));
  if (KC < 2) return;
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = lf; l <= ll; ++l) {
      if (!CELLWET(l)) continue;
      set_from_shear(ns, l, k, WAVEMASK(l) ? shear_wave_interior(l, k) : shear_no_waves(l, k));
    }
}

// Floc model: the floc size of the bottom layer grows with concentration and shear and is
// broken by shear; its settling velocity [um/s] tends to 80 um/s under strong damping.
void floc_model(i32 ns, i32 lf, i32 ll) {
  if (ICOHSET == 99)
    for (i32 l = lf; l <= ll; ++l) {
      // A cell whose velocity was never set (dry since the start) has no size to recover.
      const bool have = SEDLKA(l, 1) > 0.0f && SEDLKC(l, 1) > 0.0f;
      SEDLKB(l, 1) =
          have ? 172.0f * SED(l, 1, ns) / (SEDLKA(l, 1) * SEDLKC(l, 1)) : kFlocSizeDefault;
    }
  for (i32 l = lf; l <= ll; ++l) {
    if (!CELLWET(l)) continue;
    const f32 ustarb = std::sqrt(bed_turb_stress(l));
    const f32 ckg = 1e-6f * SED(l, 1, ns);
    if (!(ustarb > 0.0f) || ckg <= 0.0f) {
      SEDLKB(l, 1) = kFlocSizeDefault;
      SEDKCLS(l, 0, ns) = 8e-5f;
      continue;
    }
    const f32 gdepth = (2.5f * ustarb + VELBED(l)) * HPAUX(l);
    // Without a roughness height the depth shear stands in for the roughness shear.
    const f32 grough = ROUGHCELL(l) > 0.0f ? 2.5f * ustarb / ROUGHCELL(l) : gdepth;
    const i32 sel = SEDC39V8(ns);
    const f32 ga = sel <= 1 ? gdepth : grough;
    const f32 gb = (sel == 1 || sel == 3) ? grough : gdepth;
    const f32 p = ckg * ga;
    const f32 d = SEDLKB(l, 1);
    const f32 e = std::exp(5.0f * DTSTEP *
                           (3.0f * std::sqrt(p) * std::pow(d, 1.2f) + ckg * std::pow(d, 0.2f)));
    const f32 f = 460000.0f * (3.5f * p * std::pow(d, 1.18f) + ckg * std::pow(d, 0.18f));
    const f32 dfloc = d * e / (1.0f - f * d * (1.0f - e));
    SEDLKB(l, 1) = dfloc;
    const f32 x = std::pow(10000.0f * dfloc, 1.56f);
    const f32 wsfloc = 0.268f * x / (0.268f * x / (1e6f * SEDCLSP4(ns)) + 1.0f);
    SEDKCLS(l, 0, ns) = 1e-6f * (80.0f + (wsfloc - 80.0f) * std::exp(-0.07f * gb));
  }
  if (ICOHSET == 99)
    for (i32 l = lf; l <= ll; ++l) {
      if (SEDLKB(l, 1) <= 0.0f) SEDLKB(l, 1) = kFlocSizeDefault;
      // A cell without a settling velocity carries no floc quantity.
      SEDLKA(l, 1) = SEDKCLS(l, 0, ns) > 0.0f
                         ? 172.0f * SED(l, 1, ns) / (SEDLKB(l, 1) * SEDKCLS(l, 0, ns))
                         : 0.0f;
    }
}

}  // namespace

void SEDSETTLE(i32 ns, i32 lf, i32 ll) {
  const i32 opt = ICOHSET;
  if (opt == 0) {
    for (i32 k = 0; k <= KS; ++k)
      for (i32 l = lf; l <= ll; ++l) SEDKCLS(l, k, ns) = SEDCLSP4(ns);
  } else if (opt == 1) {
    for (i32 k = 0; k <= KS; ++k)
      for (i32 l = lf; l <= ll; ++l) set_from_shear(ns, l, k, 0.0f);
  } else if (opt >= 2 && opt <= 4) {
    shear_options(ns, lf, ll);
  } else if (opt == 5) {
    for (i32 k = 0; k <= KS; ++k)
      for (i32 l = lf; l <= ll; ++l) {
        const f32 g = std::sqrt(HPAUX(l) * HPAUX(l) * std::sqrt(bed_turb_stress(l)) * VELBED(l));
        set_from_shear(ns, l, k, g);
      }
  } else if (opt >= 98) {
    floc_model(ns, lf, ll);
  }
  // Options 6 to 97 and negative ones keep the velocities of the previous step.
  for (i32 k = 0; k <= KS; ++k)
    for (i32 l = lf; l <= ll; ++l) {
      SEDKCLS(l, k, ns) = CELLSWITCH(l) * SEDKCLS(l, k, ns);
      SEDLKC(l, k + 1) = SEDKCLS(l, k, ns);
    }
}

}  // namespace kova
