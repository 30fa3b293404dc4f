// The step of the wind-wave model: fetch-limited height [m] and period [s] from the wind and
// the mean depth, wavelength [m] from the dispersion relation, near-bed orbital velocity
// [m/s]; vegetation damping; the wave friction factor and the wave bed stress [m2/s2, Pa];
// the radiation stresses; and the TAUW.OUT block of a snapshot time. Runs at the start-up
// and once per step before the explicit momentum terms.
#include <algorithm>
#include <cmath>

#include "common/blocks.hpp"
#include "common/common.hpp"
#include "common/sediment_formulas.hpp"
#include "state/state.hpp"
#include "waves/waves.hpp"

namespace kova {
namespace {

// The grid neighbour of cell l one column east (di 1) or west (di -1), or the dummy cell LC
// where there is none, as LJPLUS and LJMINUS give it.
i32 row_neighbour(i32 l, i32 di) {
  const i32 i = IL(l) + di, j = JL(l);
  if (i < 1 || i > IC) return LC;
  const i32 n = LIJ(i, j);
  return n >= 2 && n <= LA ? n : LC;
}

void grow_waves(i32 l, f64 havg) {
  const f64 wx = WINDWAVEX(l), wy = WINDWAVEY(l);
  const f64 w2 = wy * wy + wx * wx;
  const f64 w = std::sqrt(w2);
  if (HP(l) <= HDRYMIN || w <= 1e-6) {
    WVCELLC(l) = 0.0f;
    WVCELLB(l) = 1.0f;
    WAVEQTY1(l) = 0.0f;
    WVLENGTH(l) = 0.0;
    UBWAVE(l) = 0.0;
    ZLJWAVE1(l) = 0.0;
    // No wind direction: the stress that the bed-stress pass forms from it is then 0, not
    // the last wind's direction scaled again at every step.
    TAUWE(l) = TAUWN(l) = 0.0f;
    return;
  }
  TAUWE(l) = static_cast<f32>(wy / w);
  TAUWN(l) = static_cast<f32>(wx / w);
  // Rounding can carry the unit component past 1; acos needs [-1, 1].
  const f32 cn = std::clamp(TAUWN(l), -1.0f, 1.0f);
  const f32 deg = std::acos(cn) * 180.0f / PI;
  const f32 theta = WINDWAVEY(l) >= 0.0f ? deg : 360.0f - deg;
  const i32 sector = std::max(FETZONE(static_cast<f64>(theta)), 1);
  const f64 fetch = ZLJWAVE2(l, sector);

  const f64 g = 9.81;
  const f64 t1 = std::tanh(0.53 * std::pow(g * havg / w2, 0.75));
  const f64 t2 = std::tanh(0.0125 * std::pow(g * fetch / w2, 0.42) / t1);
  const f64 h = std::min(0.75 * static_cast<f64>(HP(l)), (w2 / g) * 0.283 * t1 * 0.7 * t2);
  WVCELLC(l) = static_cast<f32>(h);
  const f64 t3 = std::tanh(0.833 * std::pow(g * havg / w2, 0.375));
  const f64 t4 = std::tanh(0.077 * std::pow(g * fetch / w2, 0.25) / t3);
  const f64 t = std::max(1e-6, (w / g) * 7.54 * t3 * 1.1 * t4);
  ZLJWAVE1(l) = t;
  const f64 omega = 2.0 * static_cast<f64>(PI) / t;
  WVCELLB(l) = static_cast<f32>(omega);

  const f64 hp = HP(l);
  const f64 length = wave_celerity(omega, hp) * t;
  WVLENGTH(l) = length;
  const f32 kh = static_cast<f32>(std::min(44.0, 2.0 * static_cast<f64>(PI) * hp / length));
  WVCELLD(l) = kh;
  UBWAVE(l) = std::max(1e-6, static_cast<f64>(PI) * h / (static_cast<f64>(std::sinh(kh)) * t));
  WAVEQTY1(l) = std::atan2(ROTUE(l) * WINDWAVEX(l) - ROTUN(l) * WINDWAVEY(l),
                           ROTVN(l) * WINDWAVEY(l) - ROTVE(l) * WINDWAVEX(l));
}

void bed_stress(i32 l) {
  WVCELLA(l) =
      ISTRAN(7) < 1 ? static_cast<f32>(WAVEC14A1) : 2.5f * std::max(BEDLAYA(l, KBT(l)), 1e-6f);
  if (WVCELLC(l) < 0.001f || WVCELLD(l) <= 0.001f) {
    WAVEPER(l) = QQLMIN;
    WAVEQTY2(l) = 0.0f;
    WVCELLC(l) = 0.0f;
    WVCELLB(l) = 1.0f;
  } else {
    const f32 ub = static_cast<f32>(UBWAVE(l));
    const f32 a = ub / WVCELLB(l);
    WAVEQTY2(l) = ub * ub;
    const f32 nu = WAVEBLOPT < 1 ? 1.36e-6f : CSEDVIS(SED(l, 1, 1));
    const f32 fw = wave_friction_factor(ub * a / nu, a / WVCELLA(l));
    WAVEPER(l) = 0.5f * fw * ub * ub;
  }
  TAUWE(l) = static_cast<f32>(RHOWATER * WAVEPER(l) * TAUWE(l));
  TAUWN(l) = static_cast<f32>(RHOWATER * WAVEPER(l) * TAUWN(l));
}

// Five 32-bit values a cell, cells in order, no record markers; the file is opened, appended
// and closed so it can be read while the run goes on.
void append_tauw_block() {
  BinaryOut out;
  out.open_or_stop(out_path("TAUW.OUT"), FileMode::Append);
  for (i32 l = 2; l <= LA; ++l) {
    out.put(WVCELLC(l));
    out.put(static_cast<f32>(ZLJWAVE1(l)));
    out.put(static_cast<f32>(WVLENGTH(l)));
    out.put(TAUWE(l));
    out.put(TAUWN(l));
  }
  out.close();
}

}  // namespace

// The vegetation rule: no waves in a class other than the one waves persist in, half the
// height next to such a class.
void wave_vegetation_rule(i32 l) {
  if (VEGCLASS(l) != WAVEFLAG2) {
    WVCELLC(l) = 0.0f;
    return;
  }
  for (const i32 n : {row_neighbour(l, -1), row_neighbour(l, 1), LJMINUS(l), LJPLUS(l)})
    if (VEGCLASS(n) != WAVEFLAG2) {
      WVCELLC(l) *= 0.5f;
      return;
    }
}

f64 wave_celerity(f64 omega, f64 depth) {
  const f64 y = omega * omega * depth / 9.8;
  return std::sqrt(9.81 * depth /
                   (y + 1.0 / (1.0 + 0.6522 * y + 0.4622 * y * y + 0.0864 * y * y * y * y +
                               0.0675 * y * y * y * y * y)));
}

f32 wave_friction_factor(f32 re, f32 r) {
  if (re <= 5e5f) return 2.0f / std::sqrt(re);
  if (r > 1.57f) return 0.09f * std::pow(re, -0.2f);
  return std::min(0.3f, std::exp(5.2f * std::pow(r, -0.19f) - 6.0f));
}

void WINDWAVECAL() {
  // One mean depth for every cell, summed in cell order on this thread.
  f32 sum = 0.0f;
  for (i32 l = 2; l <= LA; ++l) sum += HP(l);
  const f64 havg = sum / static_cast<f32>(LA - 1);
  parallel_region([&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l)
        if (WAVEMASK(l)) grow_waves(l, havg);
    });
  });
}

void WINDWAVETUR() {
  ++WVCALLS;
  WINDWAVECAL();
  parallel_region([&] {
    // The damping reads the classes of the neighbours only, never their heights.
    if (VEGOPTION > 0)
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
        for (i32 l = b.first; l <= b.last; ++l)
          if (WAVEMASK(l)) wave_vegetation_rule(l);
      });
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l)
        if (WAVEMASK(l)) bed_stress(l);
    });
  });
  if (ISWAVE == 4) W_WAVESXY();
  if (SNAPSHOT_INDEX >= 1 && SNAPSHOT_INDEX <= SNAPSHOT_TIMES.extent(1) &&
      SNAPSHOT_TIMES(SNAPSHOT_INDEX) <= TIMEDAY)
    append_tauw_block();
}

}  // namespace kova
