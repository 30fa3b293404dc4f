// Kinetics option 1, organic carbon [g C/m3]: refractory and labile particulate organic carbon
// from algal predation, settling through the layers and hydrolysed (labile to DOC); dissolved
// organic carbon from algal excretion and labile hydrolysis, lost by respiration and
// denitrification. Refractory hydrolysis is a direct oxidation: no carbon pool receives it.
#include "common/select.hpp"
#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {
namespace {

constexpr f32 kTiny = 1e-18f;

// The carbon block of constituent n: first-order loss rate loss [1/day], source src (a rate
// times start-plus-end sums) [g/m3/day per 2] and, for particulate carbon, its settling
// velocity w (per zone) [m/day].
template <class Loss, class Source>
void carbon_block(const CellBlock& b, i32 k, i32 n, Loss loss, Source src,
                  const FArray<f32, 1>* w) {
  const f64 dt = DTWQACT, hdt = DTWQHALF;
  const auto rate = [&](i32 l, auto) { return -loss(l); };
  const auto change = [&](i32 l, f64, auto layer) {
    f64 e = point_rate(l, k, n) * dt + src(l) * hdt;
    if constexpr (decltype(layer)::top) e = plus_if_wet(l, e, surface_rate(l, n) * dt);
    return e;
  };
  wqmass::balance_by_zone(b, k, n, rate, change, w);
}

}  // namespace

namespace {

template <bool Mac>
void carbon_of(const CellBlock& b, i32 k) {
  constexpr bool mac = Mac;  // macroalgae in the layer: a constant of the loops
  const i32 m = MACALGIDX;
  // Carbon of predated algae into a particulate pool by fractions fp (algae) and fpm
  // (macroalgae).
  const auto predated = [&](f32 fp, f32 fpm) {
    return [=](i32 l) {
      f64 s = f64(fp) * (f64(WQKIN08(l)) * WQCSUMD(l, 1) + f64(WQKIN07(l)) * WQCSUMD(l, 2) +
                         f64(WQKIN06(l)) * WQCSUMD(l, 3));
      if constexpr (mac) s += f64(fpm) * f64(WQKIN05(l)) * WQCSUMD(l, m);
      return s;
    };
  };
  if (IWQACT(4) == 1)
    carbon_block(
        b, k, 4, [](i32 l) { return f64(WQKIN19(l)); }, predated(FCRP, FCRPM), &WSRP);
  if (IWQACT(5) == 1)
    carbon_block(
        b, k, 5, [](i32 l) { return f64(WQKIN23(l)); }, predated(FCLP, FCLPM), &WSLP);
  if (IWQACT(6) == 1) {
    // Excretion: the share of metabolised carbon released as DOC rises from F to 1 as the
    // oxygen falls.
    const auto excreted = [&](i32 l) {
      const f32 o = WQKINE(l);
      const f32 e1 =
          (KHRC / (KHRC + o + kTiny) * WQRC1PAR1 + FCDC) * WQRATE4(l) + FCDP * WQKIN08(l);
      const f32 e2 =
          (KHRD / (KHRD + o + kTiny) * WQRC1PAR2 + FCDD) * WQRATE3(l) + FCDP * WQKIN07(l);
      const f32 e3 =
          (KHRG / (KHRG + o + kTiny) * WQRC1PAR3 + FCDG) * WQRATE2(l) + FCDP * WQKIN06(l);
      f64 e = f64(e1) * WQCSUMD(l, 1) + f64(e2) * WQCSUMD(l, 2) + f64(e3) * WQCSUMD(l, 3);
      if constexpr (mac) {
        const i32 z = WQKINI3(l);
        e += f64(((1.0f - FCDM) * KHRM(z) / (KHRM(z) + o + kTiny) + FCDM) * WQRATE1(l) +
                 FCDPM * WQKIN05(l)) *
             WQCSUMD(l, m);
      }
      return e + f64(WQKIN23(l)) * WQCSUMD(l, 5);
    };
    carbon_block(
        b, k, 6, [](i32 l) { return f64(WQKIN25(l)) + f64(WQCELL4(l)); }, excreted, nullptr);
  }
}

}  // namespace

void carbon(const CellBlock& b, i32 k) {
  with_switch(MACALGIDX >= 1 && k == 1, [&](auto mac) { carbon_of<decltype(mac)::value>(b, k); });
}

}  // namespace kova::ske1
