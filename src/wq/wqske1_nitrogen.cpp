// Kinetics option 1, nitrogen [g N/m3]: refractory and labile particulate and dissolved
// organic nitrogen from algal metabolism and predation, settling and hydrolysed (refractory
// straight to ammonium, labile to DON, DON mineralised to ammonium); ammonium and nitrate with
// algal uptake split by the ammonium preference, nitrification, denitrification, bed fluxes
// and loads.
#include "common/select.hpp"
#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {

namespace {

template <bool Mac>
void nitrogen_of(const CellBlock& b, i32 k) {
  constexpr bool mac = Mac;  // macroalgae in the layer: a constant of the loops
  const i32 m = MACALGIDX;
  const f64 dt = DTWQACT, hdt = DTWQHALF;
  // Algal nitrogen released into a pool by the pool's fractions, on the start-plus-end carbon
  // of each group [g/m3/day per 2].
  const auto released = [&](i32 l, f32 fc, f32 fd, f32 fg, f32 fp, f32 fm, f32 fpm) {
    f64 s = (f64(fc) * f64(WQRATE4(l)) + f64(fp) * f64(WQKIN08(l))) * f64(ANCC) * WQCSUMD(l, 1) +
            (f64(fd) * f64(WQRATE3(l)) + f64(fp) * f64(WQKIN07(l))) * f64(ANCD) * WQCSUMD(l, 2) +
            (f64(fg) * f64(WQRATE2(l)) + f64(fp) * f64(WQKIN06(l))) * f64(ANCG) * WQCSUMD(l, 3);
    if constexpr (mac)
      s += (f64(fm) * f64(WQRATE1(l)) + f64(fpm) * f64(WQKIN05(l))) * f64(ANCM) * WQCSUMD(l, m);
    return s;
  };
  // Algal uptake from ammonium (nh4 true) or nitrate by each group's ammonium preference.
  const auto uptake = [&](i32 l, bool nh4) {
    const auto share = [nh4](f32 pref) { return nh4 ? f64(pref) : 1.0 - f64(pref); };
    f64 u = share(WQKIN12(l)) * f64(WQCELLA4(l)) * f64(ANCC) * WQCSUMD(l, 1) +
            share(WQKIN11(l)) * f64(WQCELLA3(l)) * f64(ANCD) * WQCSUMD(l, 2) +
            share(WQKIN10(l)) * f64(WQCELLA2(l)) * f64(ANCG) * WQCSUMD(l, 3);
    if constexpr (mac) u += share(WQKIN09(l)) * f64(WQCELLA1(l)) * f64(ANCM) * WQCSUMD(l, m);
    return u;
  };
  // Loads and surface loads over the step, and the bed flux, of constituent n [g/m3].
  const f64 bed_dt = wqmass::bed_step();
  const bool every_bed_feeds = IWQBEN == 1;
  const auto loads = [&](i32 l, i32 n, f64 h, auto layer, const FArray<f32, 1>* benflux) {
    f64 r = point_rate(l, k, n);
    if constexpr (decltype(layer)::top) r = plus_if_wet(l, r, surface_rate(l, n));
    r *= dt;
    if constexpr (decltype(layer)::bottom)
      if (benflux != nullptr)
        r = keep_if(every_bed_feeds | bool(CELLWET(l)), r + f64((*benflux)(l)) * bed_dt / h, r);
    return r;
  };
  // An organic pool: its first-order loss rate, its algal and hydrolysis source, its
  // settling velocity by zone (null: dissolved).
  const auto organic = [&](i32 n, const FArray<f32, 1>& loss, auto src, const FArray<f32, 1>* w) {
    if (IWQACT(n) != 1) return;
    const auto rate = [&](i32 l, auto) { return -f64(loss(l)); };
    const auto change = [&](i32 l, f64 h, auto layer) {
      return loads(l, n, h, layer, nullptr) + src(l) * hdt;
    };
    wqmass::balance_by_zone(b, k, n, rate, change, w);
  };
  organic(
      11, WQKIN18, [&](i32 l) { return released(l, FNRC, FNRD, FNRG, FNRP, FNRM, FNRPM); }, &WSRP);
  organic(
      12, WQKIN22, [&](i32 l) { return released(l, FNLC, FNLD, FNLG, FNLP, FNLM, FNLPM); }, &WSLP);
  organic(
      13, WQKIN27,
      [&](i32 l) {
        return released(l, FNDC, FNDD, FNDG, FNDP, FNDM, FNDPM) + f64(WQKIN22(l)) * WQCSUMD(l, 12);
      },
      nullptr);

  if (IWQACT(14) == 1) {
    wqmass::balance(
        b, k, 14, [](i32 l, auto) { return -f64(WQKIN15(l)); },
        [&](i32 l, f64 h, auto layer) {
          const f64 s = released(l, FNIC, FNID, FNIG, FNIP, FNIM, FNIPM) - uptake(l, true) +
                        f64(WQKIN18(l)) * WQCSUMD(l, 11) + f64(WQKIN27(l)) * WQCSUMD(l, 13);
          return loads(l, 14, h, layer, &BENFLUX2) + s * hdt;
        },
        wqmass::no_settling, nullptr, WQCSUM.ptr(b.first, 14));
  }

  if (IWQACT(15) == 1) {
    wqmass::balance(
        b, k, 15, [](i32, auto) { return 0.0; },
        [&](i32 l, f64 h, auto layer) {
          const f64 s = -uptake(l, false) - f64(NO3PERDOC) * f64(WQCELL4(l)) * WQCSUMD(l, 6) +
                        f64(WQKIN15(l)) * WQCSUMD(l, 14);
          return loads(l, 15, h, layer, &BENFLUX3) + s * hdt;
        },
        wqmass::no_settling, nullptr, WQCSUM.ptr(b.first, 15));
  }
}

}  // namespace

void nitrogen(const CellBlock& b, i32 k) {
  with_switch(MACALGIDX >= 1 && k == 1, [&](auto mac) { nitrogen_of<decltype(mac)::value>(b, k); });
}

}  // namespace kova::ske1
