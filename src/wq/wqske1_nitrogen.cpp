// Kinetics option 1, nitrogen [g N/m3]: refractory and labile particulate and dissolved
// organic nitrogen from algal metabolism and predation, settling and hydrolysed (refractory
// straight to ammonium, labile to DON, DON mineralised to ammonium); ammonium and nitrate with
// algal uptake split by the ammonium preference, nitrification, denitrification, bed fluxes
// and loads.
#include "state/state.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {

void nitrogen(const CellBlock& b, i32 k) {
  const bool mac = MACALGIDX > 0 && k == 1;
  const i32 m = MACALGIDX;
  const auto released = [&](i32 l, f32 fc, f32 fd, f32 fg, f32 fp, f32 fm, f32 fpm) {
    f32 s = (fc * WQRATE4(l) + fp * WQKIN08(l)) * ANCC * WQCSUM(l, 1) +
            (fd * WQRATE3(l) + fp * WQKIN07(l)) * ANCD * WQCSUM(l, 2) +
            (fg * WQRATE2(l) + fp * WQKIN06(l)) * ANCG * WQCSUM(l, 3);
    if (mac) s += (fm * WQRATE1(l) + fpm * WQKIN05(l)) * ANCM * WQCONCOLD(l, 1, m);
    return s;
  };
  struct Pool {
    i32 n;
    FArray<f32, 2>* settle;  // null: dissolved
  };
  for (const Pool& p : {Pool{11, &WQKIN2A}, Pool{12, &WQKIN2B}, Pool{13, nullptr}}) {
    const i32 n = p.n;
    if (IWQACT(n) != 1) continue;
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, n);
      f32 rate, s;
      if (n == 11) {
        rate = WQKIN18(l) + WQKIN2A(l, 1);
        s = released(l, FNRC, FNRD, FNRG, FNRP, FNRM, FNRPM);
      } else if (n == 12) {
        rate = WQKIN22(l) + WQKIN2B(l, 1);
        s = released(l, FNLC, FNLD, FNLG, FNLP, FNLM, FNLPM);
      } else {
        rate = WQKIN27(l);
        s = released(l, FNDC, FNDD, FNDG, FNDP, FNDM, FNDPM) + WQKIN22(l) * WQCSUM(l, 12);
      }
      WQKIN24(l) = 1.0f / (1.0f + rate * DTWQHALF);
      WQKIN03(l) =
          point_load(l, k, n) * WQCELL6(l) * DTWQACT + c - rate * DTWQHALF * c + s * DTWQHALF;
    }
    if (k < KC && p.settle) {
      for (i32 l = b.first; l <= b.last; ++l)
        WQKIN03(l) += DTWQHALF * (*p.settle)(l, 2) * WQCSUM(l, n);
    } else if (k == KC) {
      for (i32 l = b.first; l <= b.last; ++l)
        if (CELLWET(l))
          WQKIN03(l) += (WQCONCB(l, KC, n) + WQATMLOAD(l, KC, n)) * WQCELL6(l) * DTWQACT;
    }
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, n);
      const f32 cn = WQKIN03(l) * WQKIN24(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c;
      WQCONC(l, k, n) = cn;
      WQCSUM(l, n) = WQCONCOLD(l, k, n) + cn;
    }
  }

  // Loads and the bed flux of ammonium or nitrate, as a rate [g/m3/day].
  const auto load_rate = [&](i32 n, FArray<f32, 1>& benflux) {
    for (i32 l = b.first; l <= b.last; ++l) WQKIN03(l) = point_load(l, k, n) * WQCELL6(l);
    if (k == 1)
      for (i32 l = b.first; l <= b.last; ++l)
        if (CELLWET(l)) WQKIN03(l) += benflux(l) * WQCELL(l);
    if (k == KC)
      for (i32 l = b.first; l <= b.last; ++l)
        if (CELLWET(l)) WQKIN03(l) += (WQCONCB(l, KC, n) + WQATMLOAD(l, KC, n)) * WQCELL6(l);
  };

  if (IWQACT(14) == 1) {
    load_rate(14, BENFLUX2);
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, 14);
      WQKIN24(l) = 1.0f / (1.0f + WQKIN15(l) * DTWQHALF);
      f32 u =
          (FNIC * WQRATE4(l) + FNIP * WQKIN08(l) - WQKIN12(l) * WQCELLA4(l)) * ANCC * WQCSUM(l, 1) +
          (FNID * WQRATE3(l) + FNIP * WQKIN07(l) - WQKIN11(l) * WQCELLA3(l)) * ANCD * WQCSUM(l, 2) +
          (FNIG * WQRATE2(l) + FNIP * WQKIN06(l) - WQKIN10(l) * WQCELLA2(l)) * ANCG * WQCSUM(l, 3);
      if (mac)
        u += (FNIM * WQRATE1(l) + FNIPM * WQKIN05(l) - WQKIN09(l) * WQCELLA1(l)) * ANCM *
             WQCONCOLD(l, 1, m);
      WQKIN03(l) = DTWQACT * WQKIN03(l) + c - WQKIN15(l) * DTWQHALF * c +
                   (u + WQKIN18(l) * WQCSUM(l, 11) + WQKIN27(l) * WQCSUM(l, 13)) * DTWQHALF;
      const f32 cn = WQKIN24(l) * WQKIN03(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c;
      WQCONC(l, k, 14) = cn;
      WQCSUM(l, 14) = WQCONCOLD(l, k, 14) + cn;
    }
  }

  if (IWQACT(15) == 1) {
    load_rate(15, BENFLUX3);
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, 15);
      f32 v = (WQKIN12(l) - 1.0f) * WQCELLA4(l) * ANCC * WQCSUM(l, 1) +
              (WQKIN11(l) - 1.0f) * WQCELLA3(l) * ANCD * WQCSUM(l, 2) +
              (WQKIN10(l) - 1.0f) * WQCELLA2(l) * ANCG * WQCSUM(l, 3);
      if (mac) v += (WQKIN09(l) - 1.0f) * WQCELLA1(l) * ANCM * WQCONCOLD(l, 1, m);
      const f32 cn =
          (DTWQACT * WQKIN03(l) + c +
           (v - NO3PERDOC * WQCELL4(l) * WQCSUM(l, 6) + WQKIN15(l) * WQCSUM(l, 14)) * DTWQHALF) *
              WQBCMASK(l) +
          (1.0f - WQBCMASK(l)) * c;
      WQCONC(l, k, 15) = cn;
      WQCSUM(l, 15) = WQCONCOLD(l, k, 15) + cn;
    }
  }
}

}  // namespace kova::ske1
