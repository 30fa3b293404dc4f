// Kinetics options 2 to 4, silica [g Si/m3], chemical oxygen demand and dissolved oxygen
// [g O2/m3]: particulate silica from diatoms, settling and dissolving into available silica,
// which diatoms take up; COD oxidised at a rate that falls with oxygen; oxygen from
// reaeration and photosynthesis, used by respiration, DOC, nitrification, COD and the bed;
// and the oxygen components of the component output [g O2/m2 per step].
#include <algorithm>
#include <cmath>

#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova::ske2 {
namespace {

void silica(const CellBlock& b, i32 k) {
  if (IWQACT(16) != 1) {
    hold(b, k, 16);
  } else if (IWQSIL == 1) {
    advance(
        b, k, 16, [](i32 l) { return -f64(WQTTAB16(WQTEMPIDX(l))); },
        [&](i32 l) {
          return (f64(FSPD) * f64(WQRATE3(l)) + f64(FSPP) * f64(WQKIN07(l))) * f64(SICRATIO) *
                 WQCSUMD(l, 2);
        },
        [](i32 l, i32 kk) { return wqmass::sinking(WSD(WQZONEMAP(l, kk))); }, nullptr,
        &WSD);  // rises with diatoms
  }
  if (IWQACT(17) != 1) {
    hold(b, k, 17);
  } else if (IWQSIL == 1) {
    wqmass::with_sorption([&](auto srp) {
      advance(
          b, k, 17, [](i32) { return 0.0; },
          [&](i32 l) {
            const f64 p =
                (f64(FSID) * f64(WQRATE3(l)) + f64(FSIP) * f64(WQKIN07(l)) - f64(WQCELLA3(l))) *
                f64(SICRATIO) * WQCSUMD(l, 2);
            return f64(WQTTAB16(WQTEMPIDX(l))) * WQCSUMD(l, 16) + p;
          },
          [](i32 l, i32 kk) { return wqmass::sorbed_settling<decltype(srp)::value>(KSAP, l, kk); },
          &BENFLUX6);
    });
  }
}

void cod(const CellBlock& b, i32 k) {
  if (IWQACT(18) != 1) return hold(b, k, 18);
  // WQKIN14 already holds the half step.
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 c = WQCONCOLD(l, k, 18);
    f32 s = load_rate(l, k, 18);
    if (k == 1 && wqmass::bed_feeds(l)) s += BENFLUX1(l) * WQCELL(l);
    WQKIN24(l) = 1.0f / (1.0f - WQKIN14(l));
    WQKIN03(l) = DTWQACT * s + c + WQKIN14(l) * c;
  }
  store(b, k, 18);
}

void oxygen(const CellBlock& b, i32 k) {
  if (IWQACT(19) != 1) return hold(b, k, 19);
  const f32 h = DTWQHALF;
  const f32 dt = DTWQACT;
  // Loads and the source terms of the surface and the bed. The accumulators take the point
  // and distributed loads and the bed flux without its temperature factor.
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 lt = LAYERFRAC(k) * HP(l);
    const f32 s = (WQCONCB(l, k, 19) + WQPSLOAD(l, k, 19)) * WQCELL6(l);
    WQKIN03(l) = s;
    WQKIN24(l) = 1.0f / (1.0f - h * WQKIN13(l));
    const f32 a = dt * s * lt;
    WQCMPACC23(l, k) += a;
    DOTRANSACC2(l, k) += a;
    if (k == KC) WQKIN03(l) += WQATMLOAD(l, KC, 19) * WQCELL6(l);
  }
  if (k == KC)
    for (i32 l = b.first; l <= b.last; ++l) WQKIN03(l) += WQKIN20(l);
  if (k == 1)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!wqmass::bed_feeds(l)) continue;
      const f32 f = std::pow(WQCARDV7, TEM(l, 1) - 20.0f);
      WQKIN03(l) += f * BENFLUX4(l) * WQCELL(l);
      WQCMPACC19(l, k) += BENFLUX4(l) * dt;
      DOTRANSACC2(l, k) += BENFLUX4(l) * dt;
    }
  const bool mac = MACALGIDX >= 1 && k == 1;
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 lt = LAYERFRAC(k) * HP(l);
    const f32 d0 = WQCONCOLD(l, k, 19);
    const f32 dp = std::max(d0, 0.0f);
    WQKINE(l) = dp;
    const f32 s1 = WQCONCOLD(l, k, 1), s2 = WQCONCOLD(l, k, 2), s3 = WQCONCOLD(l, k, 3);
    // Gross production with the photosynthetic quotient 1.3 - 0.3 x ammonium preference.
    const f32 pc = (1.3f - 0.3f * WQKIN12(l)) * WQCELLA4(l);
    const f32 pd = (1.3f - 0.3f * WQKIN11(l)) * WQCELLA3(l);
    const f32 pg = (1.3f - 0.3f * WQKIN10(l)) * WQCELLA2(l);
    const f32 g = s1 * pc + s2 * pd + s3 * pg;
    WQCMPACC25(l, k) += g * DOCRESP * h * lt;
    // The respired share of basal metabolism.
    const f32 rc = WQRC1PAR1 * dp * WQRATE4(l) / (KHRC + dp + kTiny);
    const f32 rd = WQRC1PAR2 * dp * WQRATE3(l) / (KHRD + dp + kTiny);
    const f32 rg = WQRC1PAR3 * dp * WQRATE2(l) / (KHRG + dp + kTiny);
    const f32 r1 = s1 * rc * DOCRESP * h * lt;
    const f32 r2 = s2 * rd * DOCRESP * h * lt;
    const f32 r3 = s3 * rg * DOCRESP * h * lt;
    DOTRANSACC2(l, k) += g * DOCRESP * h * lt - r1 - r2 - r3;
    WQCMPACC22(l, k) -= r1;
    WQCMPACC22(l, k) -= r2;
    WQCMPACC22(l, k) -= r3;
    f32 a = ((pc - rc) * s1 + (pd - rd) * s2 + (pg - rg) * s3) * DOCRESP;
    if (mac) {
      const i32 z = WQKINI3(l);
      const f32 pm = (1.3f - 0.3f * WQKIN09(l)) * WQCELLA1(l);
      const f32 mm = WQCONCOLD(l, 1, MACALGIDX);
      const f32 rm = (1.0f - FCDM) * dp * WQRATE1(l) / (KHRM(z) + dp + kTiny);
      a += mm * pm * DOCMACPHO - mm * rm * DOCMACRES;
      const f32 p = mm * pm * DOCMACPHO * h * lt;
      const f32 q = mm * rm * DOCMACRES * h * lt;
      WQCMPACC24(l, k) += p;
      DOTRANSACC2(l, k) += p - q;
      WQCMPACC21(l, k) -= q;
    }
    WQKIN03(l) = dt * WQKIN03(l) + d0 +
                 (a - DOCRESP * WQKIN25(l) * WQCONCOLD(l, k, 6) -
                  DOPERNIT * WQKIN15(l) * WQCONCOLD(l, k, 14) + WQKIN13(l) * d0) *
                     h +
                 WQKIN14(l) * WQCONCOLD(l, k, 18);
    const f32 m = WQBCMASK(l);
    const f32 c = std::max(WQKIN03(l) * WQKIN24(l) * m + (1.0f - m) * d0, 0.0f);
    WQCONC(l, k, 19) = c;
    WQCONCOLD(l, k, 19) = d0 + c;
    WQCMPACC30(l, k) += (WQCELL3(l) - c) * dt * lt;
    if (k == KC) {
      const f32 r = WQKIN20(l) * dt * lt + WQKIN13(l) * (d0 + c) * h * lt;
      WQCMPACC27(l, k) += r;
      DOTRANSACC2(l, k) += r;
    }
    const f32 dd = DOCRESP * WQKIN25(l) * WQCONCOLD(l, k, 6) * h * lt;
    const f32 dn = DOPERNIT * WQKIN15(l) * WQCONCOLD(l, k, 14) * h * lt;
    const f32 dc = WQKIN14(l) * WQCONCOLD(l, k, 18) * lt;
    WQCMPACC29(l, k) -= dd;
    WQCMPACC26(l, k) -= dn;
    DOTRANSACC2(l, k) += -dd - dn + dc;
    WQCMPACC31(l, k) += dc;
    WQCMPACC28(l, k) += lt;
  }
}

}  // namespace

void silica_cod_oxygen(const CellBlock& b, i32 k) {
  silica(b, k);
  cod(b, k);
  oxygen(b, k);
}

void metal_bacteria(const CellBlock& b, i32 k) {
  if (IWQACT(20) != 1) {
    hold(b, k, 20);
  } else if (IWQSRP == 1) {
    // The whole metal settles; the dissolved part at the start of the step, which does not
    // settle, is given back explicitly and taken off again from what the layer below gains.
    const auto give_back = [](i32 l, i32 kk, f64 start) {
      return (start - f64(WQCELLK3(l, kk))) * f64(WSS(WQZONEMAP(l, kk)));
    };
    wqmass::with_layer(k, [&](auto layer) {
      constexpr bool top = decltype(layer)::top, bottom = decltype(layer)::bottom;
      advance(
          b, k, 20, [](i32) { return 0.0; },
          [&](i32 l) {
            const f64 h = wqmass::thickness(l, k);
            // Release from the bed, anoxic release x TAMHALFDO/(TAMHALFDO + DO).
            f64 s = give_back(l, k, wqmass::conc(l, k, 20)) / h;
            if constexpr (bottom)
              s += f64(WQTTAB01(WQTEMPIDX(l))) / h / f64(TAMHALFDO + WQKINE(l) + kTiny);
            if constexpr (!top)
              s -= give_back(l, k + 1, WQCSUMD(l, 20) - wqmass::conc(l, k + 1, 20)) / h;
            return 2.0 * s;  // a change over the whole step, where the sums take its half
          },
          [](i32 l, i32 kk) { return f64(WSS(WQZONEMAP(l, kk))); }, nullptr);
    });
  }
  if (IWQACT(21) != 1) {
    hold(b, k, 21);
  } else if (IWQFCBSW == 1) {
    // First-order die-off, its two trapezoidal factors from the tables.
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 t = WQTEMPIDX(l);
      WQKIN24(l) = WQTTAB14(t);
      WQKIN03(l) = WQCONCOLD(l, k, 21) * WQTTAB15(t) + DTWQACT * load_rate(l, k, 21);
    }
    store(b, k, 21);
  }
}

}  // namespace kova::ske2
