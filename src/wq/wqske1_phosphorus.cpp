// Kinetics option 1, phosphorus [g P/m3]: refractory and labile particulate and dissolved
// organic phosphorus from algal metabolism and predation, settling and hydrolysed (refractory
// straight to phosphate, labile to DOP, DOP mineralised to phosphate); total phosphate with
// algal uptake and release, sorbed settling, the bed flux and loads.
#include "common/select.hpp"
#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {

namespace {

template <bool Mac>
void phosphorus_of(const CellBlock& b, i32 k) {
  constexpr bool mac = Mac;  // macroalgae in the layer: a constant of the loops
  const i32 m = MACALGIDX;
  const f64 dt = DTWQACT, hdt = DTWQHALF;
  // Algal phosphorus released into a pool, or taken up (up 1) from phosphate: fractions of
  // metabolism by group, of predation, of macroalgae metabolism and predation, each on the
  // start-plus-end carbon its group's balance lost it from [g/m3/day per 2].
  const auto algal = [&](i32 l, f32 fc, f32 fd, f32 fg, f32 fp, f32 fm, f32 fpm, f64 up) {
    const auto group = [&](f32 f, f32 met, f32 pred, f32 grow, f64 sum) {
      return (f64(f) * f64(met) + f64(fp) * f64(pred) - up * f64(grow)) * sum;
    };
    f64 s = group(fc, WQRATE4(l), WQKIN08(l), WQCELLA4(l), WQCSUMD(l, 1)) +
            group(fd, WQRATE3(l), WQKIN07(l), WQCELLA3(l), WQCSUMD(l, 2)) +
            group(fg, WQRATE2(l), WQKIN06(l), WQCELLA2(l), WQCSUMD(l, 3));
    s *= f64(WQCELL5(l));
    if constexpr (mac)
      s += (f64(fm) * f64(WQRATE1(l)) + f64(fpm) * f64(WQKIN05(l)) - up * f64(WQCELLA1(l))) *
           WQCSUMD(l, m) * f64(WQCELL5(l)) * f64(APCM);
    return s;
  };
  // An organic pool: its first-order loss rate, its algal and hydrolysis source, its
  // settling velocity by zone (null: dissolved).
  const auto organic = [&](i32 n, const FArray<f32, 1>& loss, auto src, const FArray<f32, 1>* w) {
    if (IWQACT(n) != 1) return;
    const auto rate = [&](i32 l, auto) { return -f64(loss(l)); };
    const auto change = [&](i32 l, f64, auto layer) {
      f64 e = point_rate(l, k, n) * dt + src(l) * hdt;
      if constexpr (decltype(layer)::top) e = plus_if_wet(l, e, surface_rate(l, n) * dt);
      return e;
    };
    wqmass::balance_by_zone(b, k, n, rate, change, w);
  };
  organic(
      7, WQKIN17, [&](i32 l) { return algal(l, FPRC, FPRD, FPRG, FPRP, FPRM, FPRPM, 0.0); }, &WSRP);
  organic(
      8, WQKIN21, [&](i32 l) { return algal(l, FPLC, FPLD, FPLG, FPLP, FPLM, FPLPM, 0.0); }, &WSLP);
  organic(
      9, WQKIN26,
      [&](i32 l) {
        return algal(l, FPDC, FPDD, FPDG, FPDP, FPDM, FPDPM, 0.0) + f64(WQKIN21(l)) * WQCSUMD(l, 8);
      },
      nullptr);

  if (IWQACT(10) != 1) return;
  // Total phosphate: release minus uptake of the algae, hydrolysis of RPOP, mineralisation of
  // DOP, the sorbed part settling with its sorbent, loads and the bed flux.
  const f64 bed_dt = wqmass::bed_step();
  const bool every_bed_feeds = IWQBEN == 1;
  wqmass::with_sorption([&](auto srp) {
    wqmass::balance(
        b, k, 10, [](i32, auto) { return -0.0; },  // -0 - ws/h is -(ws/h), a zero's sign kept
        [&](i32 l, f64 h, auto layer) {
          f64 r = point_rate(l, k, 10);
          if constexpr (decltype(layer)::top) r = plus_if_wet(l, r, surface_rate(l, 10));
          f64 e = r * dt + (f64(WQKIN17(l)) * WQCSUMD(l, 7) +
                            algal(l, FPIC, FPID, FPIG, FPIP, FPIM, FPIPM, 1.0) +
                            f64(WQKIN26(l)) * WQCSUMD(l, 9)) *
                               hdt;
          if constexpr (decltype(layer)::bottom)
            e = keep_if(every_bed_feeds | bool(CELLWET(l)), e + f64(BENFLUX5(l)) * bed_dt / h, e);
          return e;
        },
        [&](i32 l, i32 kk) { return wqmass::sorbed_settling<decltype(srp)::value>(KPO4P, l, kk); },
        nullptr, WQCSUM.ptr(b.first, 10));
  });
}

}  // namespace

void phosphorus(const CellBlock& b, i32 k) {
  with_switch(MACALGIDX >= 1 && k == 1,
              [&](auto mac) { phosphorus_of<decltype(mac)::value>(b, k); });
}

}  // namespace kova::ske1
