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

#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "transport/settling.hpp"

namespace kova::wqmass {

// Thickness of layer k of cell l as the mass of the layer is counted [m]: that of the
// settling cascade, from the depth with its remainder as the transport counts it.
inline f64 thickness(i32 l, i32 k) { return layer_thickness(l, k); }

// Concentration of constituent n in cell l, layer k with its remainder [g/m3].
inline f64 conc(i32 l, i32 k, i32 n) { return store_total(WQCONC(l, k, n), WQCONCREM(l, k, n)); }

// The trapezoidal step of constituent n in cell l, layer k: x its net first-order rate times
// the half step (negative for a loss), e its other change over the step [g/m3]. A boundary cell
// (mask 0) keeps its value. Leaves the start-plus-end sum in WQCSUMD(l, n) and returns it.
inline f64 advance(i32 l, i32 k, i32 n, f64 x, f64 e) {
  const f64 c = conc(l, k, n);
  const f64 cn = WQBCMASK(l) != 0.0f ? (c + x * c + e) / (1.0 - x) : c;
  store_set_signed(WQCONC(l, k, n), WQCONCREM(l, k, n), cn);
  WQCSUMD(l, n) = c + cn;
  return c + cn;
}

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
// bed_step is the length of step the flux is taken over [s].
inline f64 bed_step() { return IWQBEN == 1 ? f64(SMFLUXDT) : f64(DTWQACT); }
inline f64 bed_gain(f32 f, f64 h) { return f64(f) * bed_step() / h; }

// Whether the bottom layer of cell l takes the benthic fluxes, one rule for every kinetics
// option: a dry cell's bed feeds no water. The diagenesis model gives a cell that is dry when
// it steps none and keeps the matter in its bed (its fluxes are 0 there), so its fluxes are
// taken wherever they are, whatever the cell's state at the next kinetic step, and the water
// takes exactly what the bed gave; fluxes of the control file or the benthic-flux file come
// from no bed and are taken by wet cells only.
inline bool bed_feeds(i32 l) { return IWQBEN == 1 || CELLWET(l); }

// The downward velocity of a settling constituent [m/day]: a rising one (negative) moves up
// explicitly and settles nothing.
inline f64 sinking(f32 w) { return w >= 0.0f ? f64(w) : 0.0; }

// What settles into layer k of cell l over the step from the layer above, whose start-plus-end
// sum the balance of constituent n left in WQCSUMD(l, n), at velocity w [g/m3].
inline f64 settled_in(i32 l, i32 k, i32 n, f64 w, f64 h) {
  return k < KC ? w * f64(DTWQHALF) * WQCSUMD(l, n) / h : 0.0;
}

// Rising change of constituent n in layer k (thickness h) over the step [g/m3]: with a
// negative velocity w of its zone a layer below the surface gives |w| C dt to the layer above,
// and takes what rises from the layer below, both at the donor layer's start value WQCONCOLD.
inline f64 rising(const FArray<f32, 1>& w, i32 l, i32 k, i32 n, f64 h) {
  const f64 dt = DTWQACT;
  f64 d = 0.0;
  if (k < KC) {
    const f32 wk = w(WQZONEMAP(l, k));
    if (wk < 0.0f) d += f64(wk) * f64(WQCONCOLD(l, k, n)) * dt;
  }
  if (k > 1) {
    const f32 wb = w(WQZONEMAP(l, k - 1));
    if (wb < 0.0f) d -= f64(wb) * f64(WQCONCOLD(l, k - 1, n)) * dt;
  }
  return d / h;
}

// Sorbed share of phosphate (kp = KPO4P) or silica (KSAP) in layer k of cell l by the sorption
// option: on the particulate metal (1) or the suspended solids (2), else none [-].
inline f32 sorbed_share(f32 kp, i32 l, i32 k) {
  if (IWQSRP == 1) return kp * WQCELLK3(l, k) / (1.0f + kp * WQCELLK3(l, k));
  if (IWQSRP == 2) return kp * WQLIGHT(l, k) / (1.0f + kp * WQLIGHT(l, k));
  return 0.0f;
}

// Settling velocity of the sorbent in zone z [m/day]: the particulate metal's, or sediment
// class 1's (given in m/s); none without sorption.
inline f64 sorbent_velocity(i32 z) {
  if (IWQSRP == 1) return WSS(z);
  if (IWQSRP == 2) return f64(86400.0f * SEDCLSP4(1));
  return 0.0;
}

}  // namespace kova::wqmass
