// Kinetics options 2 to 4, the rates of a layer: nutrient, light, temperature, salinity,
// velocity and density limitation and the growth rates of the algae and macroalgae, their
// metabolism and predation [1/day]; hydrolysis, mineralisation, denitrification, the P:C
// ratio, sorbed settling, ammonium preference, nitrification, COD oxidation, oxygen
// saturation [g/m3] and reaeration.
#include <algorithm>
#include <cmath>
#include <limits>

#include "state/state.hpp"
#include "wq/kinetics.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova::ske2 {
namespace {

f32 velocity_limit(i32 l, i32 k) {
  // The larger signed value of the two faces in each direction.
  const f32 u = std::max(UVEL(l, k), UVEL(l + 1, k));
  const f32 v = std::max(VVEL(l, k), VVEL(LJPLUS(l), k));
  const f32 s = std::sqrt(u * u + v * v);
  if (IWQVELLIM == 1)
    return s > WQCELLP1(l) ? s / (s + WQCELLP7(l)) : WQCELLP1(l) / (WQCELLP1(l) + WQCELLP7(l));
  if (IWQVELLIM == 2)
    return WQCELLP3(l) + (WQCELLP6(l) - WQCELLP3(l)) /
                             std::pow(1.0f + std::pow(s / WQCELLP4(l), WQCELLP5(l)), WQCELLP2(l));
  return 1.0f;
}

}  // namespace

void growth_rates(const CellBlock& b, i32 k, const Step& s) {
  const bool mac = MACALGIDX >= 1 && k == 1;
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 t = WQTEMPIDX(l);
    const i32 z = WQKINI3(l);
    // Nutrients.
    const f32 nh4 = std::max(WQCONCOLD(l, k, 14), 0.0f);
    const f32 no3 = std::max(WQCONCOLD(l, k, 15), 0.0f);
    WQKINB(l) = nh4;
    WQKINA(l) = no3;
    WQKIND(l) = std::max(WQCELLK2(l, k), 0.0f);
    WQKINC(l) = nh4 + no3;
    if (s.option == 4 && l == LA && k == 1) {
      WQSKE4PAR1 = nh4;
      WQSKE4PAR2 = no3;
    }
    const f32 n = WQKINC(l);
    const f32 p = WQKIND(l);
    const f32 fnc = n / (n + KHNC + kTiny);
    const f32 fnd = n / (n + KHND + kTiny);
    const f32 fng = n / (n + KHNG + kTiny);
    const f32 fpc = p / (p + KHPC + kTiny);
    const f32 fpd = p / (p + KHPD + kTiny);
    const f32 fpg = p / (p + KHPG + kTiny);
    WQCMPACC13(l, k) += fnc;
    WQCMPACC12(l, k) += fnd;
    WQCMPACC11(l, k) += fng;
    WQCMPACC09(l, k) += fpc;
    WQCMPACC08(l, k) += fpd;
    WQCMPACC07(l, k) += fpg;
    f32 fnpm = 0.0f;
    if (mac) {
      const f32 fnm = n / (KHNM + n + kTiny);
      const f32 fpm = p / (KHPM + p + kTiny);
      WQCMPACC10(l, k) += fnm;
      WQCMPACC06(l, k) += fpm;
      fnpm = std::min(fnm, fpm);
    }
    const f32 fnpc = std::min(fnc, fpc);
    const f32 fnpg = std::min(fng, fpg);
    f32 fnpd;
    if (IWQSIL == 1) {
      const f32 si = std::max(WQCELLK1(l, k), 0.0f);
      fnpd = std::min(fnd, std::min(fpd, si / (KHS + si + kTiny)));
    } else {
      fnpd = std::min(fnd, fpd);
    }

    // Light. WQCELL1 is the light at the top of the layer: the factors are the layer means of
    // the Steele curve from there down, and the light leaving the layer is passed on. The
    // solar light of a cell stays with that cell: RADCURR is not changed.
    f32 rad = RADCURR;
    f32 fic = 0.0f, fid = 0.0f, fig = 0.0f, fim = 0.0f;
    f32 ia = 0.0f, ke = 0.0f, tau = 0.0f;
    const bool lit = SOLARCELL(l) >= 0.001f;
    const f32 shade = s.shade ? std::max(HEATSHADE(l), 0.0f) : 1.0f;
    if (lit) {
      if (ASEROPT4) rad = WQSOLARPAR * 2.065f * SOLARCELL(l);
      ke = WQLIGHTB(l, k);
      WQLAYK1(l, k) = ke;
      ia = IWQSOLAR == 2 ? RADWT0 * RADPREV1 + RADWT1 * RADPREV2 + RADWT2 * RADPREV3
                         : RADWT0 * rad + RADWT1 * RADPREV1 + RADWT2 * RADPREV2;
      const f32 isc = std::max(ia * std::exp(-ke * DOPTC), RADOPTMIN);
      const f32 isd = std::max(ia * std::exp(-ke * DOPTD), RADOPTMIN);
      const f32 isg = std::max(ia * std::exp(-ke * DOPTG), RADOPTMIN);
      tau = ke / WQCELL(l);
      const f32 eb = std::exp(-tau);
      const f32 top = WQCELL1(l) / (FD + kTiny);
      const auto factor = [&](f32 is) {
        const f32 xt = top / (is + kTiny);
        return FD * wq_light_factor(xt, xt * eb, tau, 2.718f) * shade;
      };
      fic = factor(isc);
      fid = factor(isd);
      fig = factor(isg);
      WQCMPACC17(l, k) += fic;
      WQCMPACC16(l, k) += fid;
      WQCMPACC15(l, k) += fig;
      WQCELL1(l) = WQCELL1(l) * eb;
    }

    if (mac) {
      // Macroalgae on the bed: the light leaving the bottom layer, with the depths of the
      // layer's top and bottom measured from the surface.
      if (lit) {
        const f32 zt = WQLAYPAR(k) * HP(l);
        const f32 et = std::exp(-ke * zt);
        const f32 ebm = std::exp(-ke * (zt + 1.0f / WQCELL(l)));
        const f32 ism = std::max(ia * std::exp(-ke * WQKPAR0(z)), RADOPTMIN);
        const f32 top = WQCELL1(l) / (FD + kTiny) / (ism + kTiny);
        fim = FD * wq_light_factor(top * et, top * ebm, tau, 2.718f) * shade;
      }
      const f32 fv = velocity_limit(l, k);
      const f32 fs =
          WQCELLP8(l) / (WQCONCOLD(l, k, MACALGIDX) * LAYERFRAC(k) * HP(l) + WQCELLP8(l));
      WQCELLA1(l) = PMM(z) * std::min(fv, fnpm) * fim * WQTTAB10(t) * fs;
      WQCMPACC01(l, k) += fv;
      WQCMPACC18(l, k) += fs;
      WQCMPACC14(l, k) += fim;
      WQCMPACC02(l, k) += WQTTAB10(t);
    }

    WQCMPACC05(l, k) += WQTTAB13(t);
    WQCMPACC04(l, k) += WQTTAB12(t);
    WQCMPACC03(l, k) += WQTTAB11(t);
    f32 pc = fic * fnpc * PMC(z) * WQTTAB13(t);
    if (IWQSALTOX == 1) {
      const f32 sal = WQCELL8(l);
      pc *= SALHALFMIC / (sal * sal + SALHALFMIC + 1e-12f);
    }
    const f32 pd = fid * fnpd * PMD(z) * WQTTAB12(t);
    const f32 pg = fig * fnpg * PMG(z) * WQTTAB11(t);
    if (IWQSOLAR == 2 && rad <= 0.001f) {
      WQCELLA4(l) = WQCELLA3(l) = WQCELLA2(l) = 0.0f;
      if (mac) WQCELLA1(l) = 0.0f;
    } else {
      WQCELLA4(l) = pc;
      WQCELLA3(l) = pd;
      WQCELLA2(l) = pg;
    }

    // Basal metabolism and predation.
    WQRATE4(l) = WQKPAR4(z) * WQTTAB05(t);
    WQKIN08(l) = PRRC(z) * WQTTAB05(t);
    WQRATE3(l) = WQKPAR3(z) * WQTTAB04(t) * WQTTAB09(t);
    WQKIN07(l) = PRRD(z) * WQTTAB04(t) * WQTTAB09(t);
    WQRATE2(l) = WQKPAR2(z) * WQTTAB03(t);
    WQKIN06(l) = PRRG(z) * WQTTAB03(t);
    if (mac) {
      WQRATE1(l) = WQKPAR1(z) * WQTTAB02(t);
      WQKIN05(l) = PRRM(z) * WQTTAB02(t);
    }
  }
}

void matter_rates(const CellBlock& b, i32 k, const Step& s) {
  const bool mac = MACALGIDX >= 1 && k == 1;
  // Carbon.
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 t = WQTEMPIDX(l);
    const i32 z = WQKINI3(l);
    const f32 bt = WQCONCOLD(l, k, 1) + WQCONCOLD(l, k, 2) + WQCONCOLD(l, k, 3);
    WQCELLLC(l) = bt;
    WQKIN19(l) = (KRCALG * bt + KRC) * WQTTAB08(t);
    WQKIN23(l) = (KLCALG * bt + KLC) * WQTTAB08(t);
    const f32 dox = std::max(WQCONCOLD(l, k, 19), 0.0f);
    WQKINE(l) = dox;
    const f32 m = mac ? KDCALGM(z) * WQCONCOLD(l, k, MACALGIDX) : 0.0f;
    const f32 r = (KDCALG * bt + KDC(z) + m) * WQTTAB07(t) / (KHORDO + dox + kTiny);
    WQKIN25(l) = dox * r;
    WQCELL4(l) = AANOX * r * WQKINA(l) / (KHDNN + WQKINA(l) + kTiny);
  }
  // Phosphorus.
  const f32 khp = (KHPC + KHPD + KHPG) / 3.0f;
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 t = WQTEMPIDX(l);
    const f32 e = std::exp(-CPPRM3 * WQKIND(l));
    WQCELL5(l) = 1.0f / (e * CPPRM2 + CPPRM1);
    const f32 x = khp / (WQKIND(l) + khp + kTiny) * WQCELLLC(l);
    WQKIN17(l) = (KRPALG * x + KRP) * WQTTAB08(t);
    WQKIN21(l) = (KLPALG * x + KLP) * WQTTAB08(t);
    WQKIN26(l) = (KDPALG * x + KDP) * WQTTAB07(t);
  }
  // Sorbed phosphate and silica settle with their sorbent: the loss rate of this layer (zero
  // or negative) and the input rate from the layer above.
  const auto sorbed = [&](f32 kp, FArray<f32, 1>& loss, FArray<f32, 1>& gain) {
    for (i32 l = b.first; l <= b.last; ++l) {
      if (IWQSRP == 1) {
        const f32 f = kp * WQCELLK3(l, k);
        loss(l) = -(WQSETL2(l, 1) * f / (f + 1.0f));
        if (k < KC) {
          const f32 g = kp * WQCELLK3(l, k + 1);
          gain(l) = WQSETL2(l, 2) * g / (g + 1.0f);
        }
      } else if (IWQSRP == 2) {
        const f32 w = wq_sorbent_settling();
        const f32 f = kp * WQLIGHT(l, k);
        loss(l) = -(w * f * WQCELL(l) / (f + 1.0f));
        if (k < KC) {
          const f32 g = kp * WQLIGHT(l, k + 1);
          gain(l) = w * g * WQCELL(l) / (g + 1.0f);
        }
      } else {
        loss(l) = 0.0f;
        gain(l) = 0.0f;
      }
    }
  };
  sorbed(KPO4P, WQCELL2, WQKIN02);
  // Nitrogen, ammonium preference and nitrification.
  const f32 khn = (KHNC + KHND + KHNG) / 3.0f;
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 t = WQTEMPIDX(l);
    const f32 din = WQKINC(l);
    const f32 y = khn / (din + khn + kTiny) * WQCELLLC(l);
    WQKIN18(l) = (KRNALG * y + KRN) * WQTTAB08(t);
    WQKIN22(l) = (KLNALG * y + KLN) * WQTTAB08(t);
    WQKIN27(l) = (KDNALG * y + KDN) * WQTTAB07(t);
    const f32 nh4 = WQKINB(l);
    const f32 no3 = WQKINA(l);
    const auto pref = [&](f32 kh) {
      return nh4 / (kh + no3 + kTiny) * (no3 / (kh + nh4 + kTiny) + kh / (din + kTiny));
    };
    if (din != 0.0f) {
      WQKIN12(l) = pref(KHNC);
      WQKIN11(l) = pref(KHND);
      WQKIN10(l) = pref(KHNG);
      WQKIN09(l) = pref(KHNM);
    } else {
      WQKIN12(l) = WQKIN11(l) = WQKIN10(l) = WQKIN09(l) = 0.0f;
    }
    const f32 dox = WQKINE(l);
    WQKIN15(l) = dox * WQTTAB06(t) / ((KHNITDO + dox) * (KHNITN + nh4) + kTiny);
  }
  if (IWQSIL == 1) sorbed(KSAP, WQKIN16, WQKIN01);
  // COD, oxygen saturation and reaeration; the wind is not capped.
  constexpr f32 kNoCap = std::numeric_limits<f32>::infinity();
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 t = WQTEMPIDX(l);
    const i32 z = WQKINI3(l);
    const f32 dox = WQKINE(l);
    WQKIN14(l) = -(DTWQHALF * WQTTABZ2(t, z) * dox / (KHCOD(z) + dox + kTiny));
    WQCELL3(l) = wq_oxygen_saturation(WQCELL7(l), WQCELL8(l));
    WQCMPACC20(l, k) += WQCELL3(l) * DTWQACT * LAYERFRAC(k) * HP(l);
    if (k < KC) {
      WQKIN13(l) = 0.0f;
      continue;
    }
    WQKIN13(l) = -(wq_reaeration_velocity(l, z, kNoCap) * WQCELL(l) * WQTTABZ1(t, z));
    WQKIN20(l) = -(WQCELL3(l) * WQKIN13(l));
  }
  // Option 3: an ice-covered cell takes up no oxygen from the air.
  if (s.ice)
    for (i32 l = b.first; l <= b.last; ++l) {
      WQKIN13(l) *= 1.0f - ICECELL(l);
      WQKIN20(l) *= 1.0f - ICECELL(l);
    }
}

}  // namespace kova::ske2
