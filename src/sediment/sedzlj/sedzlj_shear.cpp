// Bed shear stress ZLJTAU [dyn/cm2] of the multi-class bed model, first in its step: a constant
// stress, the depth-averaged current over a log-profile drag, or the current with waves
// (fetch-limited wind waves, prescribed wave records or the main wave model) by a two-pass
// wave-current friction. Treated cells also hand the stress to the sediment step as the
// kinematic bed stress BEDSTRESS3 [m2/s2] and its shear velocity SNDCELLAUX [m/s].
#include <algorithm>
#include <cmath>

#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr f64 c(float v) { return static_cast<f64>(v); }

// tau [dyn/cm2] = 0.1 Pa; over the reference density 1000 kg/m3 the kinematic stress.
void hand_over(i32 l) {
  BEDSTRESS3(l) = static_cast<f32>(1.0e-4 * ZLJTAU(l));
  SNDCELLAUX(l) = std::sqrt(BEDSTRESS3(l));
}

// Sector angle of the waves from the reversed wind direction h [degrees].
f64 sector(f64 h, i32& sec) {
  static constexpr f64 angle[9] = {0,         c(4.712f),  c(3.927f), c(3.142f), c(2.356f),
                                   c(1.571f), c(0.7854f), 0.0,       c(5.4978f)};
  if (h >= 337.5 || h < 22.5)
    sec = 1;
  else
    sec = 2 + static_cast<i32>((h - 22.5) / 45.0);
  if (sec > 8) sec = 8;
  return angle[sec];
}

// Fetch-limited wind waves from the first wind series. False when the wind is calm: the wave
// arrays are then left alone and the cells take the current-only stress.
bool fetch_waves(f64& sector_angle) {
  const f32 w = WSERPAR(1);
  f32 t;
  if (DYNSTEP_FLAG == 0)
    t = (static_cast<f32>(N) * DT) / w + (TIMEUNITSEC / w) * STARTTIME;
  else
    t = static_cast<f32>(TIME_SECONDS / static_cast<f64>(w));
  const i32 npts = WSERNPTS(1);
  if (npts < 2) return false;
  i32 m = std::min(std::max(1, WINDSERA(1)), npts - 1);
  // The pointer only moves forward; past the last point the wind holds its last value.
  while (m + 1 < npts && t > WSERTAB3(m + 1, 1)) ++m;
  WINDSERA(1) = m;
  const f32 span = WSERTAB3(m + 1, 1) - WSERTAB3(m, 1);
  f64 w2 = span > 0 ? (t - WSERTAB3(m, 1)) / static_cast<f64>(span) : 1.0;
  w2 = std::min(1.0, std::max(0.0, w2));
  const f64 w1 = 1.0 - w2;
  const f64 v = w1 * WSERTAB1(m, 1) + w2 * WSERTAB1(m + 1, 1);
  if (!(v > 1.0)) return false;
  const f64 x = WSERTAB2(m, 1), y = WSERTAB2(m + 1, 1);
  f64 h;
  if (std::fabs(x - y) < 180.0) {
    h = w1 * x + w2 * y;
  } else {
    h = x > y ? w1 * x + w2 * (y + 360.0) : w1 * (x + 360.0) + w2 * y;
    if (h >= 360.0) h -= 360.0;
  }
  h = h <= 180.0 ? h + 180.0 : h - 180.0;
  if (h == 360.0) h = 0.0;
  i32 sec = 1;
  sector_angle = sector(h, sec);
  f32 sum = 0.0f;
  for (i32 l = 2; l <= LA; ++l) sum += HP(l);
  const f64 dbar = sum / static_cast<f64>(LA - 1);
  const f64 u2 = v * v;
  const f64 g = c(9.8f);
  const f32 twopi = PI + PI;
  for (i32 l = 2; l <= LA; ++l) {
    const f64 f = ZLJWAVE2(l, sec);
    const f64 hl = HP(l);
    const f64 a1 = std::tanh(c(0.53f) * std::pow(g * dbar / u2, c(0.75f)));
    const f64 hw =
        (u2 / g) * c(0.283f) * a1 * std::tanh(c(0.0125f) * std::pow(g * f / u2, c(0.42f)) / a1);
    ZLJHWAV(l) = std::min(hl, hw);
    const f64 a2 = std::tanh(c(0.833f) * std::pow(g * dbar / u2, c(0.375f)));
    const f64 b2 = std::tanh(c(0.077f) * std::pow(g * f / u2, c(0.25f)) / a2);
    const f64 tp = (v / g) * c(7.54f) * a2 * b2;
    ZLJWAVE1(l) = tp;
    ZLJWFREQ(l) = tp > 0 ? twopi / tp : 0.0;
    f64 lw = tp * std::sqrt(static_cast<f64>(9.8f * HP(l)) / b2);
    lw = std::max(1.0, lw);
    const f64 s = std::sinh(static_cast<f64>(twopi * HP(l)) / lw);
    ZLJUBW(l) = tp > 0 && s > 0 ? std::max(c(0.01f), PI * ZLJHWAV(l) / (tp * s)) : 0.0;
  }
  return true;
}

// Prescribed wave records: the first at the first call, then one every ZLJWINT steps of DT
// (elapsed seconds counted in double precision); the last stays in force.
void record_waves() {
  if (ZLJNWREC <= 0) return;
  const f64 interval = static_cast<f64>(ZLJWINT) * static_cast<f64>(DT);
  bool due = false;
  if (ZLJWREC == 0) {
    due = true;
  } else {
    ZLJWELAPSED += static_cast<f64>(DTSTEP);
    due = ZLJWELAPSED >= interval * (1.0 - 1.0e-9);
  }
  if (!due || ZLJWREC >= ZLJNWREC) return;
  ZLJWREC += 1;
  ZLJWELAPSED = 0.0;
  const i32 r = ZLJWREC;
  const f32 twopi = PI + PI;
  for (i32 l = 2; l <= LA; ++l) {
    const f64 tp = ZLJWVPER(l, r);
    if (tp > 0 && CELLDRYI(l) == 0) {
      ZLJWFREQ(l) = twopi / tp;
      ZLJHWAV(l) = std::min(static_cast<f64>(HP(l)), ZLJWVHT(l, r));
      const f64 g = c(9.8f);
      const f64 lw = (g * tp * tp / twopi) *
                     std::sqrt(std::tanh(static_cast<f64>(4.0f * PI * PI * HP(l)) / (g * tp * tp)));
      const f64 k = twopi / lw;
      ZLJUBW(l) = std::max(c(0.01f), ZLJHWAV(l) / (2.0 * std::sinh(k * HP(l))) * ZLJWFREQ(l));
      ZLJWANG(l) = ZLJWVDIR(l, r);
    } else {
      ZLJWFREQ(l) = 0;
      ZLJWANG(l) = 0;
      ZLJUBW(l) = 0;
    }
  }
}

}  // namespace

void SEDZLJ_SHEAR() {
  if (ZLJTAUCONST != 0.0) {
    for (i32 l = 2; l <= LA; ++l) {
      ZLJTAU(l) = ZLJTAUCONST;
      hand_over(l);
    }
    return;
  }
  f64 sector_angle = 0.0;
  bool wind = false;
  if (ZLJWAVE == 1 && NWINDSER >= 1) wind = fetch_waves(sector_angle);
  if (ZLJWAVE == 2) record_waves();

  for (i32 l = 2; l <= LA; ++l) {
    f64 z0 = ROUGHCELL(l);
    if (ZLJMODE > 0) {
      if (ZLJZ0 > 0)
        z0 = ZLJZ0 / 1.0e6;
      else if (ZLJZ0 == 0)
        z0 = std::max(ZLJDIAM(1), ZLJCELLA(l)) / 1.0e6;
    }
    ZLJZ0WORK(l) = z0;
  }

  const f32 twopi = PI + PI;
  f64 theta = 0.0;  // current direction, carried from cell to cell
  for (i32 l = 2; l <= LA; ++l) {
    if (!CELLWET(l) || !(HP(l) > 0.5f)) continue;
    f64 z0 = ZLJZ0WORK(l);
    if (ISWAVE == 2) z0 = c(1.0e-4f);
    ZLJKS(l) = 30.0 * z0;
    const i32 ln = LJPLUS(l);
    const f32 uc = 100.0f * CELLFLAGB(l) * (UEXT(l + 1) + UEXT(l)) / (HU(l + 1) + HU(l)) + 1.0e-12f;
    const f32 vc = 100.0f * CELLFLAGB(l) * (VEXT(ln) + VEXT(l)) / (HV(ln) + HV(l));
    const f64 speed = std::sqrt(static_cast<f64>(uc) * uc + static_cast<f64>(vc) * vc);
    const f64 lnz = std::log(HP(l) / (2.0 * z0));
    ZLJCD(l) = (c(0.42f) / lnz) * (c(0.42f) / lnz);
    const f64 current_only = speed * speed * ZLJCD(l);

    bool waves = !(ISWAVE == 0 || (ZLJWAVE == 0 && WAVEQTY2(l) == 0.0f));
    f64 ub = 0, om = 0, ang = 0;
    if (waves) {
      if (ISWAVE < 0) {
        if (ZLJWAVE == 1) {
          if (wind) ZLJWANG(l) = sector_angle;
          waves = wind;
        }
        ub = ZLJUBW(l);
        om = ZLJWFREQ(l);
        ang = ZLJWANG(l);
      } else {
        ZLJUBW(l) = std::sqrt(WAVEQTY2(l));
        ZLJWANG(l) = WAVEQTY1(l);
        ZLJWFREQ(l) = WVCELLB(l);
        ub = ZLJUBW(l);
        om = ZLJWFREQ(l);
        ang = ZLJWANG(l);
      }
      if (!(ub > 0) || !(om > 0)) waves = false;
    }
    if (!waves) {
      ZLJTAU(l) = current_only;
      hand_over(l);
      continue;
    }
    if (uc > 0 && vc > 0)
      theta = std::atan(static_cast<f64>(vc) / uc);
    else if (uc > 0 && vc < 0)
      theta = std::atan(static_cast<f64>(vc) / uc) + twopi;
    else if (uc > 0)
      theta = 0.0;
    else if (uc < 0)
      theta = std::atan(static_cast<f64>(vc) / uc) + PI;
    else
      theta = vc < 0 ? -PI / 2.0 : PI / 2.0;

    const f64 ks = ZLJKS(l);
    ZLJFW(l) = 2.0 * std::pow(c(0.0747f) * ks * om / ub, c(0.66f));
    const f64 ratio = (speed / (100.0 * ub)) * (speed / (100.0 * ub));
    const f64 mu = (ZLJCD(l) / ZLJFW(l)) * ratio;
    const f64 cosd = std::fabs(std::cos(theta - ang));
    const f64 c1 = std::sqrt(mu * mu + 1.0 + 2.0 * mu * cosd);
    const f64 y = (ub / (ks * om)) * std::sqrt(ZLJFW(l) * c1 * 0.5);
    ZLJFW(l) = c(0.15f) * c1 / y;
    const f64 d1 = ks * c(0.273f) * std::sqrt(y);
    const f64 delta = 30.0 * d1 * std::exp(c(-5.62f) * (d1 / ks) * std::sqrt(mu / c1));
    const f64 a1 = std::log(static_cast<f64>(30.0f * HP(l)) / (c(2.718f) * ks));
    const f64 a2 = std::log(delta / ks);
    const f64 inv = 1.0 / (c(2.38f) * a1 - c(2.38f) * a2);
    ZLJCD(l) = 2.0 * inv * inv;
    const f64 mu2 = (ZLJCD(l) / ZLJFW(l)) * ratio;
    const f64 c2 = std::sqrt(mu2 * mu2 + 1.0 + 2.0 * mu2 * cosd);
    ZLJFW(l) = c(0.15f) * c2 / ((ub / (ks * om)) * std::sqrt(ZLJFW(l) * c2 * 0.5));
    ZLJTAU(l) = ZLJFW(l) * 0.5 * ub * ub * 10000.0 * c2;
    hand_over(l);
  }
}

}  // namespace kova
