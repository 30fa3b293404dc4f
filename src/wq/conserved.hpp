// The balances of the constituents that hold mass through the kinetics (algal and organic
// carbon, phosphorus, nitrogen, silica and the metal) in double precision. Each concentration
// is WQCONC with its remainder WQCONCREM: a step's change of a pool is often below the spacing
// of its single-precision value (a deep layer settling ws dt / h of it, a pool near its
// balance gaining and losing nearly as much), and the single-precision value alone would round
// it away or up while the pools it trades with keep theirs. Every flux between two pools or two
// layers is formed once, from the rates and the double start-plus-end sum WQCSUMD, and both
// sides take it; a layer's mass is its concentration times its thickness in double precision.
#pragma once

#include <algorithm>
#include <type_traits>

#include "common/blocks.hpp"
#include "common/exact_store.hpp"
#include "common/select.hpp"
#include "state/state.hpp"
#include "transport/settling.hpp"

namespace kova::wqmass {

// Thickness of layer k of cell l as the mass of the layer is counted [m]: that of the
// settling cascade, from the depth with its remainder as the transport counts it.
inline f64 thickness(i32 l, i32 k) { return layer_thickness(l, k); }

// Concentration of constituent n in cell l, layer k with its remainder [g/m3].
inline f64 conc(i32 l, i32 k, i32 n) { return store_total(WQCONC(l, k, n), WQCONCREM(l, k, n)); }

// The macroalgae of cell l's bottom layer over the step: they live where their map puts them
// (WQCELL0 1) and never fall below their floor there, and carry no boundary mask. Leaves the
// start-plus-end sum in WQCSUMD and what the layer lost to the bed, as a flux, in WQSETTLED;
// returns the sum.
inline f64 macroalgae_step(i32 l) {
  const i32 m = MACALGIDX;
  const f64 h = thickness(l, 1);
  const f64 c = conc(l, 1, m);
  const f64 x =
      (f64(WQCELLA1(l)) - f64(WQRATE1(l)) - f64(WQKIN05(l)) - f64(WQSETLSCAL) / h) * f64(DTWQHALF);
  const f64 map = WQCELL0(l);
  const f64 cn = std::max((c + x * c) / (1.0 - x) * map, f64(WQZONEPAR)) * map;
  store_set_signed(WQCONC(l, 1, m), WQCONCREM(l, 1, m), cn);
  WQCSUMD(l, m) = c + cn;
  WQSETTLED(l, m) = f64(WQSETLSCAL) * (c + cn) * 0.5;
  return c + cn;
}

// What the bed gives the bottom layer (thickness h) of a cell over the step at the benthic flux
// f [g/m3]: the diagenesis model's flux over the step it gave it in (SMFLUXDT), so the water
// takes what the bed lost whatever the length of this step; a flux of the control file or the
// benthic-flux file over this step.
// bed_step is the length of step the flux is taken over [s]; the layer gains f x bed_step / h.
inline f64 bed_step() { return IWQBEN == 1 ? f64(SMFLUXDT) : f64(DTWQACT); }

// Whether the bottom layer of cell l takes the benthic fluxes, one rule for every kinetics
// option: a dry cell's bed feeds no water. The diagenesis model gives a cell that is dry when
// it steps none and keeps the matter in its bed (its fluxes are 0 there), so its fluxes are
// taken wherever they are, whatever the cell's state at the next kinetic step, and the water
// takes exactly what the bed gave; fluxes of the control file or the benthic-flux file come
// from no bed and are taken by wet cells only.
inline bool bed_feeds(i32 l) { return IWQBEN == 1 || CELLWET(l); }

// The downward velocity of a settling constituent [m/day]: a rising one (negative) moves up
// explicitly and settles nothing. Converted first and then chosen, so a cell loop runs it
// without a branch.
inline f64 sinking(f32 w) { return keep_if(w >= 0.0f, f64(w), 0.0); }

// Rising change of constituent n in layer k (thickness h) over the step [g/m3]: with a
// negative velocity w of its zone a layer below the surface gives |w| C dt to the layer above,
// and takes what rises from the layer below, both at the donor layer's start value WQCONCOLD.
// Every term is formed and then kept or dropped, which gives the sums of the branches.
template <bool Top, bool Bottom>
inline f64 rising(const FArray<f32, 1>& w, i32 l, i32 k, i32 n, f64 h) {
  const f64 dt = DTWQACT;
  f64 d = 0.0;
  if constexpr (!Top) {
    const f32 wk = w(WQZONEMAP(l, k));
    d = keep_if(wk < 0.0f, d + f64(wk) * f64(WQCONCOLD(l, k, n)) * dt, d);
  }
  if constexpr (!Bottom) {
    const f32 wb = w(WQZONEMAP(l, k - 1));
    d = keep_if(wb < 0.0f, d - f64(wb) * f64(WQCONCOLD(l, k - 1, n)) * dt, d);
  }
  return d / h;
}

// Calls f with the sorption option IWQSRP as a constant (0 for none), so that the loops of the
// sorbed constituents carry no test of it per cell.
template <class F>
inline void with_sorption(F&& f) {
  if (IWQSRP == 1)
    f(std::integral_constant<int, 1>{});
  else if (IWQSRP == 2)
    f(std::integral_constant<int, 2>{});
  else
    f(std::integral_constant<int, 0>{});
}

// Sorbed share of phosphate (kp = KPO4P) or silica (KSAP) in layer k of cell l by the sorption
// option: on the particulate metal (1) or the suspended solids (2), else none [-].
template <int Srp>
inline f32 sorbed_share(f32 kp, i32 l, i32 k) {
  if constexpr (Srp == 1) return kp * WQCELLK3(l, k) / (1.0f + kp * WQCELLK3(l, k));
  if constexpr (Srp == 2) return kp * WQLIGHT(l, k) / (1.0f + kp * WQLIGHT(l, k));
  return 0.0f;
}

// Settling velocity of the sorbent in zone z [m/day]: the particulate metal's, or sediment
// class 1's (given in m/s); none without sorption.
template <int Srp>
inline f64 sorbent_velocity(i32 z) {
  if constexpr (Srp == 1) return WSS(z);
  if constexpr (Srp == 2) return f64(86400.0f * SEDCLSP4(1));
  return 0.0;
}

// The velocity at which sorbed phosphate or silica (share kp) settles out of layer kk of cell
// l [m/day].
template <int Srp>
inline f64 sorbed_settling(f32 kp, i32 l, i32 kk) {
  return sorbent_velocity<Srp>(WQZONEMAP(l, kk)) * f64(sorbed_share<Srp>(kp, l, kk));
}

// ---- The balance step of a constituent that holds mass, one for every kinetics option.

// The settling velocity of a constituent that does not settle: its balance takes no settling
// terms at all.
struct NoSettling {
  f64 operator()(i32, i32) const { return 0.0; }
};
inline constexpr NoSettling no_settling{};

// What a balance takes off what settles into a layer: nothing, for every constituent but the
// metal of option 1.
struct NoLess {
  f64 operator()(i32, f64) const { return 0.0; }
};

// Tags of the layer being computed: the surface layer, the bottom layer.
template <bool Top, bool Bottom>
struct Layer {
  static constexpr bool top = Top;
  static constexpr bool bottom = Bottom;
};

// Calls f with the Layer tag of layer k.
template <class F>
inline void with_layer(i32 k, F&& f) {
  with_switch(k == KC, [&](auto top) {
    with_switch(k == 1,
                [&](auto bottom) { f(Layer<decltype(top)::value, decltype(bottom)::value>{}); });
  });
}

// The terms of the balance of constituent n in layer k over m cells from first into the rows
// x, e and w (see balance). The rows are restrict parameters: the compiler then knows they
// hold none of what the loop reads, and the loop runs over whole vectors, gathers included,
// without run-time tests of every pair.
template <bool Top, bool Bottom, bool Rises, class Rate, class Change, class Settle, class Less>
[[gnu::noinline, gnu::flatten]] void balance_terms(i32 first, i32 m, f64* __restrict x,
                                                   f64* __restrict ex, f64* __restrict w, i32 k,
                                                   i32 n, Rate& rate, Change& change,
                                                   Settle& settle, const FArray<f32, 1>* rise,
                                                   Less& less) {
  constexpr bool sinks = !std::is_same_v<std::decay_t<Settle>, NoSettling>;
  const Layer<Top, Bottom> layer;
  const f64 hdt = DTWQHALF;
  for (i32 i = 0; i < m; ++i) {
    const i32 l = first + i;
    const f64 h = thickness(l, k);
    const f64 ws = settle(l, k);
    x[i] = (rate(l, layer) - ws / h) * hdt;
    f64 e = change(l, h, layer);
    if constexpr (!Top && sinks) {
      const f64 in = settle(l, k + 1) * hdt * WQCSUMD(l, n) / h;
      if constexpr (std::is_same_v<std::decay_t<Less>, NoLess>)
        e += in;
      else
        e += in - less(l, h);
    }
    if constexpr (Rises) e += rising<Top, Bottom>(*rise, l, k, n, h);
    ex[i] = e;
    if constexpr (Bottom && sinks) w[i] = ws;
  }
}

// The step itself over m cells: c the pairs of WQCONC (cv) and WQCONCREM (cr), x and e the
// rows, mask WQBCMASK; sd and ss take the start-plus-end sums in double and single precision.
[[gnu::noinline]] inline void balance_step(i32 m, f32* __restrict cv, f64* __restrict cr,
                                           f64* __restrict sd, f32* __restrict ss,
                                           const f32* __restrict mask, const f64* __restrict xr,
                                           const f64* __restrict er) {
  for (i32 i = 0; i < m; ++i) {
    const f64 c = store_total(cv[i], cr[i]);
    const f64 x = xr[i];
    const f64 stepped = (c + x * c + er[i]) / (1.0 - x);
    const f64 cn = keep_if(mask[i] != 0.0f, stepped, c);
    const f32 v = f32(cn);
    cv[i] = v;
    cr[i] = cn - f64(v);
    sd[i] = c + cn;
    ss[i] = f32(c + cn);
  }
}

// What settles out of the bottom layer over m cells, the bed's share [g/m2/day]: mask x
// velocity w x the start-plus-end sum sd / 2.
[[gnu::noinline]] inline void balance_settled(i32 m, f64* __restrict out,
                                              const f32* __restrict mask, const f64* __restrict w,
                                              const f64* __restrict sd) {
  for (i32 i = 0; i < m; ++i) out[i] = f64(mask[i]) * w[i] * sd[i] * 0.5;
}

// The trapezoidal step of constituent n over the cells of block b in layer k, in double
// precision with its remainder, the terms formed first over the block in the work rows and the
// step then taken over them:
// - rate(l, layer) its net first-order rate without settling [1/day];
// - change(l, h, layer) its change over the step from loads, sources and the bed, in layer
//   thickness h [g/m3];
// - settle(l, kk) the velocity at which it settles out of layer kk of cell l [m/day]: the layer
//   above passes on exactly what settled out of it, what settles out of the bottom layer is left
//   for the bed in WQSETTLED;
// - rise the zone velocities of a constituent that may rise (algae and the biogenic silica of
//   diatoms) or null;
// - sums the row, from b.first, that takes the start-plus-end sum in single precision (WQCONCOLD
//   of the layer for options 2 to 4, WQCSUM for option 1); WQCSUMD takes it in double;
// - less(l, h) what is taken off what settles in from the layer above, before it is added
//   [g/m3].
// A constituent that does not settle (no_settling) leaves WQSETTLED alone: the bed reads it
// for settling constituents only.
// The layer is a Layer tag: the switches of the layer and the call are constants of the loops.
// A boundary cell (mask 0) keeps its value: the new value is formed in every cell and then
// chosen, so the loops run without a branch.
template <class Rate, class Change, class Settle, class Less = NoLess>
void balance(const CellBlock& b, i32 k, i32 n, Rate&& rate, Change&& change, Settle&& settle,
             const FArray<f32, 1>* rise, f32* sums, Less&& less = {}) {
  const i32 first = b.first, m = b.last - b.first + 1;
  f64* const x = WQBALX.ptr(first);
  f64* const e = WQBALE.ptr(first);
  f64* const w = WQBALW.ptr(first);
  with_layer(k, [&](auto layer) {
    constexpr bool top = decltype(layer)::top, bottom = decltype(layer)::bottom;
    with_switch(rise != nullptr, [&](auto rises) {
      balance_terms<top, bottom, decltype(rises)::value>(first, m, x, e, w, k, n, rate, change,
                                                         settle, rise, less);
    });
  });
  const f32* mask = WQBCMASK.ptr(first);
  balance_step(m, WQCONC.ptr(first, k, n), WQCONCREM.ptr(first, k, n), WQCSUMD.ptr(first, n), sums,
               mask, x, e);
  constexpr bool sinks = !std::is_same_v<std::decay_t<Settle>, NoSettling>;
  if (sinks && k == 1) balance_settled(m, WQSETTLED.ptr(first, n), mask, w, WQCSUMD.ptr(first, n));
}

// The balance of a constituent that settles at the velocity of its zone from w (by WQZONEMAP),
// or with w null does not settle; its sums go to WQCSUM column n.
template <class Rate, class Change>
void balance_by_zone(const CellBlock& b, i32 k, i32 n, Rate&& rate, Change&& change,
                     const FArray<f32, 1>* w) {
  if (w != nullptr)
    balance(
        b, k, n, rate, change, [&](i32 l, i32 kk) { return f64((*w)(WQZONEMAP(l, kk))); },
        nullptr, WQCSUM.ptr(b.first, n));
  else
    balance(b, k, n, rate, change, no_settling, nullptr, WQCSUM.ptr(b.first, n));
}

}  // namespace kova::wqmass
