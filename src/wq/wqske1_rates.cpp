// Kinetics option 1, the rates of a layer: light and nutrient limitation, algal growth,
// metabolism and predation [1/day]; hydrolysis, mineralisation, respiration, denitrification,
// ammonium preference, nitrification and sorbed settling; COD oxidation, oxygen and CO2
// saturation [g/m3] and reaeration.
#include <algorithm>
#include <cmath>

#include "hydro/hydro.hpp"
#include "state/state.hpp"
#include "wq/kinetics.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {
namespace {

// Added to denominators that can reach zero, so that 0 / (0 + 0 + 1e-18) gives 0 and not a NaN.
// Beside a concentration of ordinary size it is lost in f32 rounding and changes nothing.
constexpr f32 kTiny = 1e-18f;
// Mean over a layer of (I/Is) exp(1 - I/Is) for light falling from itop to ibot, x the
// optical thickness of the layer. A tiny term keeps a zero optimum light finite.
f32 light_factor(f32 itop, f32 ibot, f32 x, f32 iopt) {
  const f32 is = iopt + kTiny;
  return wq_light_factor(itop / is, ibot / is, x, 2.7182817f);
}

// Macroalgae light: from the bed light, with the depth of the layer top measured from the
// surface [-].
f32 macroalgae_light(i32 l, f32 kess, f32 radw) {
  const i32 z = WQZONEMAP(l, 1);
  const f32 d = WQLAYPAR(1) * HP(l);
  const f32 h = 1.0f / WQCELL(l);
  const f32 ioptm = std::max(radw * std::exp(-kess * DOPTM(z)), RADOPTMIN);
  const f32 a = -(SVIBOT(l) / (FD + kTiny)) / (ioptm + kTiny);
  // The closed form below divides a difference of two nearly equal exponentials by kess, which
  // loses its digits in a thin or clear layer. Below an optical thickness of 1e-4 its limit u
  // exp(-u) is used instead, which peaks at u = 1, where the factor is about FD.
  if (kess * SVLAYH(l) < 1e-4f) {
    const f32 u = -a * std::exp(-kess * d);
    return 2.718f * FD * u * std::exp(-u);
  }
  return 2.718f * FD * WQCELL(l) / kess *
         (std::exp(a * std::exp(-kess * (d + h))) - std::exp(a * std::exp(-kess * d)));
}

// Growth factor from the current speed at the centre of the bottom cell, each component averaged
// from its two opposite faces. The result joins the nutrient minimum of the macroalgae, so 1 means
// no limit.
f32 velocity_limit(i32 l) {
  const f32 u = (UVEL(l, 1) + UVEL(l + 1, 1)) * 0.5f;
  const f32 v = (VVEL(l, 1) + VVEL(LJPLUS(l), 1)) * 0.5f;
  const f32 s = std::sqrt(u * u + v * v);
  // Below KMVMIN the speed is held at KMVMIN, so still water keeps some growth and the curve has
  // no jump there. With KMV 0.2 and KMVMIN 0.05 the factor never falls below 0.05 / 0.25 = 0.2.
  if (IWQVELLIM == 1) return s > KMVMIN(l) ? s / (s + KMV(l)) : KMVMIN(l) / (KMV(l) + KMVMIN(l));
  // A logistic curve that, for positive exponents, runs from KMVA in still water to KMVD in fast
  // water. With KMVA 1, KMVD 0 and KMVE 1 it is 0.5 at s = KMVC.
  if (IWQVELLIM == 2)
    return (KMVA(l) - KMVD(l)) / std::pow(std::pow(s / KMVC(l), KMVB(l)) + 1.0f, KMVE(l)) + KMVD(l);
  return 1.0f;
}

}  // namespace

// Must run before matter_rates, which reads the clamped nutrients left here, and from the surface
// layer down, since each lit layer starts from the light and optimum left by the one above.
void limits_and_algal_rates(const CellBlock& b, i32 k, const Step& s) {
  const bool co2 = IWQACT(22) > 0;
  const bool mac = MACALGIDX > 0 && k == 1;
  for (i32 l = b.first; l <= b.last; ++l) {
    // The clamped nutrients are formed before the dry-cell test because matter_rates uses them in
    // dry cells too.
    WQKINB(l) = std::max(WQCONC(l, k, 14), 0.0f);
    WQKINA(l) = std::max(WQCONC(l, k, 15), 0.0f);
    WQKIND(l) = std::max(WQCELLK2(l, k), 0.0f);
    // Summed from the clamped values: ammonium -0.1 and nitrate 0.3 give 0.3, not 0.2.
    WQKINC(l) = WQKINB(l) + WQKINA(l);
    if (!CELLWET(l)) {
      // A dry cell has no growth, metabolism or predation; zeros are written because the work
      // arrays would otherwise keep the values of an earlier layer.
      WQCELLA4(l) = WQCELLA3(l) = WQCELLA2(l) = 0.0f;
      WQRATE4(l) = WQRATE3(l) = WQRATE2(l) = 0.0f;
      WQKIN08(l) = WQKIN07(l) = WQKIN06(l) = 0.0f;
      if (mac) WQCELLA1(l) = WQRATE1(l) = WQKIN05(l) = 0.0f;
      continue;
    }
    const i32 t = WQTEMPIDX(l);
    const i32 z = WQKINI3(l);
    const f32 din = WQKINC(l);
    const f32 p = WQKIND(l);
    const f32 xnc = din / (KHNC + din + kTiny);
    const f32 xnd = din / (KHND + din + kTiny);
    const f32 xng = din / (KHNG + din + kTiny);
    const f32 xpc = p / (KHPC + p + kTiny);
    const f32 xpd = p / (KHPD + p + kTiny);
    const f32 xpg = p / (KHPG + p + kTiny);
    f32 cdx = 0.0f, xco2c = 0.0f, xco2d = 0.0f, xco2g = 0.0f;
    if (co2) {
      cdx = std::max(WQCONC(l, k, 22), 0.0f);
      WQCO2POS(l) = cdx;
      xco2c = cdx / (cdx + KHCO2C + kTiny);
      xco2d = cdx / (cdx + KHCO2D + kTiny);
      xco2g = cdx / (cdx + KHCO2G + kTiny);
    }
    WQCMPACC13(l, k) += xnc;
    WQCMPACC12(l, k) += xnd;
    WQCMPACC11(l, k) += xng;
    WQCMPACC09(l, k) += xpc;
    WQCMPACC08(l, k) += xpd;
    WQCMPACC07(l, k) += xpg;
    f32 nlimm = 0.0f;
    if (mac) {
      const f32 xnm = din / (KHNM + din + kTiny);
      const f32 xpm = p / (KHPM + p + kTiny);
      nlimm = co2 ? std::min(xnm, std::min(xpm, cdx / (KHCO2M + cdx + kTiny))) : std::min(xnm, xpm);
      WQCMPACC10(l, k) += xnm;
      WQCMPACC06(l, k) += xpm;
    }
    // The scarcest nutrient alone sets the limit, the factors are not multiplied: 0.8 for nitrogen
    // and 0.5 for phosphorus give 0.5.
    const f32 nlimc = co2 ? std::min(xnc, std::min(xpc, xco2c)) : std::min(xnc, xpc);
    f32 nlimd;
    if (IWQSIL == 1) {
      const f32 sad = std::max(WQCELLK1(l, k), 0.0f);
      nlimd = std::min(xnd, std::min(xpd, sad / (KHS + sad + kTiny)));
    } else {
      nlimd = std::min(xnd, xpd);
    }
    if (co2) nlimd = std::min(nlimd, xco2d);
    const f32 nlimg = co2 ? std::min(xng, std::min(xpg, xco2g)) : std::min(xng, xpg);

    // Light at the top and bottom of the layer and its limitation; the light factors are
    // accumulated every step, 0 at night, so their average over the output interval is a mean.
    f32 fic = 0.0f, fid = 0.0f, fig = 0.0f;
    const f32 kess = WQLIGHTB(l, k);
    if (s.lit) {
      if (k == KC) {
        // The optimum is the weighted radiation at the group's depth DOPTC, not below RADOPTMIN.
        // It is set in the surface layer only and reused in the layers beneath.
        SVIOPTC(l) = std::max(s.radw * std::exp(-kess * DOPTC), RADOPTMIN);
        SVIOPTD(l) = std::max(s.radw * std::exp(-kess * DOPTD), RADOPTMIN);
        SVIOPTG(l) = std::max(s.radw * std::exp(-kess * DOPTG), RADOPTMIN);
        WQITOP(l, KC) = SVISURF(l);
        SVIBOT(l) = std::exp(-kess * SVLAYH(l)) * SVISURF(l);
      } else {
        // SVIBOT still holds the light leaving the layer above; it must be read here before the
        // next line overwrites it with this layer's bottom light.
        WQITOP(l, k) = SVIBOT(l);
        SVIBOT(l) = std::exp(-kess * SVLAYH(l)) * WQITOP(l, k);
      }
      const f32 x = kess * SVLAYH(l);
      fic = light_factor(WQITOP(l, k), SVIBOT(l), x, SVIOPTC(l));
      fid = light_factor(WQITOP(l, k), SVIBOT(l), x, SVIOPTD(l));
      fig = light_factor(WQITOP(l, k), SVIBOT(l), x, SVIOPTG(l));
      WQCMPACC17(l, k) += fic;
      WQCMPACC16(l, k) += fid;
      WQCMPACC15(l, k) += fig;
    } else {
      SVIBOT(l) = 0.0f;
      // The zero top light also stops macroalgae growth further down, where WQITOP is tested.
      WQITOP(l, k) = 0.0f;
    }

    WQCMPACC05(l, k) += WQTTAB13(t);
    WQCMPACC04(l, k) += WQTTAB12(t);
    WQCMPACC03(l, k) += WQTTAB11(t);
    WQCELLA4(l) = fic * nlimc * PMC(z) * WQTTAB13(t);
    if (IWQSALTOX == 1) {
      const f32 sal = WQCELL8(l);
      // SALHALFMIC is compared with the salinity squared: a value of 4 halves cyanobacteria growth
      // at salinity 2.
      WQCELLA4(l) *= SALHALFMIC / (sal * sal + SALHALFMIC + 1e-12f);
    }
    WQCELLA3(l) = fid * nlimd * PMD(z) * WQTTAB12(t);
    WQCELLA2(l) = fig * nlimg * PMG(z) * WQTTAB11(t);
    // Metabolism and predation do not depend on light, so they go on at night.
    WQRATE4(l) = BMRC(z) * WQTTAB05(t);
    WQKIN08(l) = PRRC(z) * WQTTAB05(t);
    WQRATE3(l) = BMRD(z) * WQTTAB04(t) * WQTTAB09(t);
    WQKIN07(l) = PRRD(z) * WQTTAB04(t) * WQTTAB09(t);
    WQRATE2(l) = BMRG(z) * WQTTAB03(t);
    WQKIN06(l) = PRRG(z) * WQTTAB03(t);

    if (mac) {
      WQCELLA1(l) = 0.0f;
      if (WQITOP(l, 1) > kTiny) {
        const f32 fim = macroalgae_light(l, kess, s.radw);
        const f32 vlimm = velocity_limit(l);
        nlimm = std::min(vlimm, nlimm);
        const f32 malg = WQCONC(l, 1, MACALGIDX);
        // Crowding by the biomass per bed area, concentration times layer thickness: 10 g/m3 in
        // 0.5 m with KBP 5 gives 5 / (5 + 5) = 0.5.
        const f32 sm = KBP(l) / (malg * SVLAYH(l) + KBP(l));
        WQCMPACC01(l, 1) += vlimm;
        WQCMPACC18(l, 1) += sm;
        WQCMPACC14(l, 1) += fim;
        WQCMPACC02(l, 1) += WQTTAB10(t);
        WQCELLA1(l) = fim * PMM(z) * nlimm * WQTTAB10(t) * sm;
      }
      WQRATE1(l) = BMRM(z) * WQTTAB02(t);
      WQKIN05(l) = PRRM(z) * WQTTAB02(t);
    }
  }
}

void matter_rates(const CellBlock& b, i32 k) {
  const bool mac = MACALGIDX > 0 && k == 1;
  const f32 khp = (KHPC + KHPD + KHPG) / 3.0f;
  const f32 khn = (KHNC + KHND + KHNG) / 3.0f;
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 t = WQTEMPIDX(l);
    const i32 z = WQKINI3(l);
    // Carbon.
    const f32 alg = WQCONC(l, k, 1) + WQCONC(l, k, 2) + WQCONC(l, k, 3);
    // Kept for the nitrogen loop below.
    WQCELLLC(l) = alg;
    const f32 mt = mac ? KDCALGM(z) * WQCONC(l, 1, MACALGIDX) : 0.0f;
    WQKIN19(l) = (KRCALG * alg + KRC) * WQTTAB08(t);
    WQKIN23(l) = (KLCALG * alg + KLC) * WQTTAB08(t);
    const f32 dox = std::max(WQCONC(l, k, 19), 0.0f);
    WQKINE(l) = dox;
    // Shared by respiration and denitrification. With KHORDO 0.5 the divisor is 5 at oxygen 4.5
    // but 0.5 at zero oxygen, so as oxygen runs out respiration goes to 0 while the
    // denitrification rate rises tenfold.
    const f32 kdoc = (mt + KDCALG * alg + KDC(z)) * WQTTAB07(t) / (KHORDO + dox + kTiny);
    WQKIN25(l) = dox * kdoc;
    const f32 no3 = WQKINA(l);
    WQCELL4(l) = AANOX * kdoc * no3 / (KHDNN + no3 + kTiny);
    // Phosphorus.
    const f32 p = WQKIND(l);
    // Phosphorus to carbon ratio of the algae, read later by the phosphorus balance. It rises with
    // phosphate from 1 / (CPPRM1 + CPPRM2) at none towards 1 / CPPRM1: with 40 and 80, from 1/120
    // to 1/40.
    WQCELL5(l) = 1.0f / (std::exp(-CPPRM3 * p) * CPPRM2 + CPPRM1);
    // Scarce phosphate speeds up the algal part of the rates: in full at p = 0, by half at p =
    // khp.
    const f32 xp = khp / (p + khp + kTiny) * alg;
    WQKIN17(l) = (KRPALG * xp + KRP) * WQTTAB08(t);
    WQKIN21(l) = (KLPALG * xp + KLP) * WQTTAB08(t);
    WQKIN26(l) = (KDPALG * xp + KDP) * WQTTAB07(t);
  }
  // Sorbed phosphate and silica settle with their sorbent.
  const auto sorbed = [&](f32 kp, FArray<f32, 1>& loss, FArray<f32, 1>& gain) {
    for (i32 l = b.first; l <= b.last; ++l) {
      if (IWQSRP == 1) {
        // Sorbed fraction at equilibrium: kp 0.2 and sorbent 5 give 1 / (1 + 1) = 0.5. The gain
        // uses the fraction of the layer above, from which the material comes.
        const f32 fk = kp * WQCELLK3(l, k) / (1.0f + kp * WQCELLK3(l, k));
        loss(l) = -(WQSETL2(l, 1) * fk);
        if (k < KC)
          gain(l) = WQSETL2(l, 2) * (kp * WQCELLK3(l, k + 1) / (1.0f + kp * WQCELLK3(l, k + 1)));
      } else if (IWQSRP == 2) {
        const f32 gk = kp * WQLIGHT(l, k) / (1.0f + kp * WQLIGHT(l, k));
        loss(l) = -(wq_sorbent_settling() * gk * WQCELL(l));
        if (k < KC)
          gain(l) = wq_sorbent_settling() *
                    (kp * WQLIGHT(l, k + 1) / (1.0f + kp * WQLIGHT(l, k + 1))) * WQCELL(l);
      } else {
        loss(l) = 0.0f;
        gain(l) = 0.0f;
      }
      // Only the loss is stored negative and times the half step; the gain stays a positive rate
      // per day.
      loss(l) = loss(l) * DTWQHALF;
    }
  };
  sorbed(KPO4P, WQCELL2, WQKIN02);
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 t = WQTEMPIDX(l);
    // Nitrogen.
    const f32 alg = WQCELLLC(l);
    const f32 din = WQKINC(l);
    const f32 xn = khn / (khn + din + kTiny) * alg;
    WQKIN18(l) = (KRNALG * xn + KRN) * WQTTAB08(t);
    WQKIN22(l) = (KLNALG * xn + KLN) * WQTTAB08(t);
    WQKIN27(l) = (KDNALG * xn + KDN) * WQTTAB07(t);
    // Ammonium preference of each group, and nitrification.
    const f32 nh4 = WQKINB(l);
    const f32 no3 = WQKINA(l);
    const f32 dox = WQKINE(l);
    // Share of the uptake taken as ammonium: 1 without nitrate, 0 without ammonium, and 0.5 when
    // both equal h, from (0.5 + 0.5) * h / 2h.
    const auto pref = [&](f32 h) {
      return (no3 / (h + nh4 + kTiny) + h / (din + kTiny)) * nh4 / (h + no3 + kTiny);
    };
    if (din != 0.0f) {
      WQKIN12(l) = pref(KHNC);
      WQKIN11(l) = pref(KHND);
      WQKIN10(l) = pref(KHNG);
      WQKIN09(l) = pref(KHNM);
    } else {
      WQKIN12(l) = WQKIN11(l) = WQKIN10(l) = WQKIN09(l) = 0.0f;
    }
    // Ammonium appears only in the divisor, so the coefficient falls as it rises: with KHNITN 1,
    // going from 0 to 1 g/m3 halves it. Without oxygen it is 0.
    WQKIN15(l) = dox * WQTTAB06(t) / ((KHNITDO + dox) * (KHNITN + nh4) + kTiny);
  }
  if (IWQSIL == 1) sorbed(KSAP, WQKIN16, WQKIN01);
}

void oxygen_rates(const CellBlock& b, i32 k) {
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 t = WQTEMPIDX(l);
    const i32 z = WQKINI3(l);
    const f32 dox = WQKINE(l);
    // Stored negative and already times the half step. The oxygen is the clamped value from
    // matter_rates, which must have run for this layer.
    WQKIN14(l) = -(DTWQHALF * WQTTABZ2(t, z) * dox / (KHCOD(z) + dox + kTiny));
    // Oxygen saturation: the Garcia-Gordon fit in micromol per kg of water, times 0.032 g/mmol
    // and the density of the water [kg/m3] / 1000 for g/m3 (2.7 % more in sea water).
    const f32 tc = WQCELL7(l);
    const f32 sal = WQCELL8(l);
    // Scaled temperature of the fit, zero at 12.5 degrees C. Fresh water then holds exp(5.80818),
    // about 333 micromol/kg, or some 10.7 g/m3.
    const f32 ts = std::log((298.15f - tc) / (273.15f + tc));
    const f32 ts2 = ts * ts, ts3 = ts2 * ts, ts4 = ts3 * ts, ts5 = ts4 * ts;
    const f32 lnc =
        5.80818f + 3.20684f * ts + 4.1189f * ts2 + 4.93845f * ts3 + 1.01567f * ts4 +
        1.41575f * ts5 +
        sal * (-7.01211e-3f - 7.25958e-3f * ts - 7.93334e-3f * ts2 - 5.54491e-3f * ts3) -
        1.32412e-7f * sal * sal;
    WQCELL3(l) = 0.032f * std::exp(lnc) * (water_density(tc, sal) * 1.0e-3f);
    WQCMPACC20(l, k) += DTWQACT * WQCELL3(l) * SVLAYH(l);
    // CO2 saturation at a partial pressure of 10^-3.45 atm, mol/l to g/m3 by 44000.
    const f32 tk = tc + 273.15f;
    // Minus the decimal logarithm of the CO2 solubility: about 1.47 at 25 degrees C, which gives a
    // saturation near 0.53 g/m3.
    WQKHCO2(l) = 14.0184f - 2385.73f / tk - 0.0152642f * tk;
    WQCO2SAT(l) = 44000.0f * std::pow(10.0f, -3.45f - WQKHCO2(l));
    if (k != KC) {
      // Only the surface layer exchanges gas with the air; the others need explicit zeros, as the
      // arrays are shared by all layers.
      WQKIN13(l) = WQKIN20(l) = WQCO2REA(l) = WQCO2RSRC(l) = 0.0f;
      continue;
    }
    // Option 1 caps the wind at 11 m/s.
    WQKIN13(l) = -(wq_reaeration_velocity(l, z, 11.0f) * WQCELL(l) * WQTDKR(t, z));
    // The rate is negative, so this source is positive; the two balance when the oxygen is at
    // saturation.
    WQKIN20(l) = -(WQCELL3(l) * WQKIN13(l));
    WQCO2REA(l) = 0.9234733f * WQKIN13(l);
    WQCO2RSRC(l) = -(WQCO2SAT(l) * WQCO2REA(l));
  }
  // An ice-covered surface takes up no oxygen; its CO2 exchange goes on.
  if (ICEOPT == 1 && k == KC && ICECELL.allocated())
    for (i32 l = b.first; l <= b.last; ++l) {
      // Rate and source shrink by the same open-water fraction, so the saturation they aim at is
      // unchanged: a cover of 0.25 leaves 0.75 of each. This follows the CO2 terms, which are
      // derived from the unreduced rate.
      WQKIN13(l) *= 1.0f - ICECELL(l);
      WQKIN20(l) *= 1.0f - ICECELL(l);
    }
}

}  // namespace kova::ske1
