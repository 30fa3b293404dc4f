// Kinetics option 1, nitrogen [g N/m3]: refractory and labile particulate and dissolved
// organic nitrogen from algal metabolism and predation, settling and hydrolysed (refractory
// straight to ammonium, labile to DON, DON mineralised to ammonium); ammonium and nitrate with
// algal uptake split by the ammonium preference, nitrification, denitrification, bed fluxes
// and loads.
#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {

void nitrogen(const CellBlock& b, i32 k) {
  const bool mac = MACALGIDX > 0 && k == 1;
  const i32 m = MACALGIDX;
  const f64 dt = DTWQACT, hdt = DTWQHALF;
  // Algal nitrogen released into a pool by the pool's fractions, on the start-plus-end carbon
  // of each group [g/m3/day per 2].
  const auto released = [&](i32 l, f32 fc, f32 fd, f32 fg, f32 fp, f32 fm, f32 fpm) {
    f64 s = (f64(fc) * f64(WQRATE4(l)) + f64(fp) * f64(WQKIN08(l))) * f64(ANCC) * WQCSUMD(l, 1) +
            (f64(fd) * f64(WQRATE3(l)) + f64(fp) * f64(WQKIN07(l))) * f64(ANCD) * WQCSUMD(l, 2) +
            (f64(fg) * f64(WQRATE2(l)) + f64(fp) * f64(WQKIN06(l))) * f64(ANCG) * WQCSUMD(l, 3);
    if (mac)
      s += (f64(fm) * f64(WQRATE1(l)) + f64(fpm) * f64(WQKIN05(l))) * f64(ANCM) * WQCSUMD(l, m);
    return s;
  };
  // Algal uptake from ammonium (nh4 true) or nitrate by each group's ammonium preference.
  const auto uptake = [&](i32 l, bool nh4) {
    const auto share = [nh4](f32 pref) { return nh4 ? f64(pref) : 1.0 - f64(pref); };
    f64 u = share(WQKIN12(l)) * f64(WQCELLA4(l)) * f64(ANCC) * WQCSUMD(l, 1) +
            share(WQKIN11(l)) * f64(WQCELLA3(l)) * f64(ANCD) * WQCSUMD(l, 2) +
            share(WQKIN10(l)) * f64(WQCELLA2(l)) * f64(ANCG) * WQCSUMD(l, 3);
    if (mac) u += share(WQKIN09(l)) * f64(WQCELLA1(l)) * f64(ANCM) * WQCSUMD(l, m);
    return u;
  };
  // Loads and surface loads over the step, and the bed flux, of constituent n [g/m3].
  const auto loads = [&](i32 l, i32 n, f64 h, const FArray<f32, 1>* benflux) {
    f64 r = f64(point_load(l, k, n)) * f64(WQCELL6(l));
    if (k == KC && CELLWET(l))
      r += (f64(WQCONCB(l, KC, n)) + f64(WQATMLOAD(l, KC, n))) * f64(WQCELL6(l));
    r *= dt;
    if (benflux != nullptr && k == 1 && wqmass::bed_feeds(l))
      r += wqmass::bed_gain((*benflux)(l), h);
    return r;
  };
  struct Pool {
    i32 n;
    const FArray<f32, 1>* w;  // settling velocity by zone; null: dissolved
  };
  for (const Pool& p : {Pool{11, &WSRP}, Pool{12, &WSLP}, Pool{13, nullptr}}) {
    const i32 n = p.n;
    if (IWQACT(n) != 1) continue;
    for (i32 l = b.first; l <= b.last; ++l) {
      const f64 h = wqmass::thickness(l, k);
      f64 rate, s;
      if (n == 11) {
        rate = WQKIN18(l);
        s = released(l, FNRC, FNRD, FNRG, FNRP, FNRM, FNRPM);
      } else if (n == 12) {
        rate = WQKIN22(l);
        s = released(l, FNLC, FNLD, FNLG, FNLP, FNLM, FNLPM);
      } else {
        rate = WQKIN27(l);
        s = released(l, FNDC, FNDD, FNDG, FNDP, FNDM, FNDPM) + f64(WQKIN22(l)) * WQCSUMD(l, 12);
      }
      const f64 ws = p.w != nullptr ? f64((*p.w)(WQKINI3(l))) : 0.0;
      const f64 x = -(rate + ws / h) * hdt;
      f64 e = loads(l, n, h, nullptr) + s * hdt;
      if (k < KC && p.w != nullptr)
        e += wqmass::settled_in(l, k, n, (*p.w)(WQZONEMAP(l, k + 1)), h);
      const f64 sum = wqmass::advance(l, k, n, x, e);
      WQCSUM(l, n) = f32(sum);
      if (p.w != nullptr && k == 1) WQSETTLED(l, n) = f64(WQBCMASK(l)) * ws * sum * 0.5;
    }
  }

  if (IWQACT(14) == 1) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const f64 h = wqmass::thickness(l, k);
      const f64 x = -f64(WQKIN15(l)) * hdt;
      const f64 s = released(l, FNIC, FNID, FNIG, FNIP, FNIM, FNIPM) - uptake(l, true) +
                    f64(WQKIN18(l)) * WQCSUMD(l, 11) + f64(WQKIN27(l)) * WQCSUMD(l, 13);
      const f64 sum = wqmass::advance(l, k, 14, x, loads(l, 14, h, &BENFLUX2) + s * hdt);
      WQCSUM(l, 14) = f32(sum);
    }
  }

  if (IWQACT(15) == 1) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const f64 h = wqmass::thickness(l, k);
      const f64 s = -uptake(l, false) - f64(NO3PERDOC) * f64(WQCELL4(l)) * WQCSUMD(l, 6) +
                    f64(WQKIN15(l)) * WQCSUMD(l, 14);
      const f64 sum = wqmass::advance(l, k, 15, 0.0, loads(l, 15, h, &BENFLUX3) + s * hdt);
      WQCSUM(l, 15) = f32(sum);
    }
  }
}

}  // namespace kova::ske1
