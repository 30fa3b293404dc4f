// The parts of one kinetic step of options 2 to 4, each for the cells of one block in one
// layer: the rates of the layer, then the balances of the constituents grouped by element,
// then the end of the step. The frame (wqske2.cpp) runs them in their fixed order from the
// surface layer down; the option is a value of the step.
#pragma once

#include <algorithm>

#include "common/blocks.hpp"
#include "common/types.hpp"
#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske2 {

constexpr f32 kTiny = 1e-18f;

// What differs between the options within one step.
struct Step {
  i32 option = 2;
  bool shade = false;  // option 4: light factors times HEATSHADE
  bool ice = false;    // option 3 with ICEOPT 1: no reaeration under ice
};

// Rates of the layer.
void prepare_layer(const CellBlock& b, i32 k);                // geometry, settling, index
void growth_rates(const CellBlock& b, i32 k, const Step& s);  // light, nutrients, metabolism
void matter_rates(const CellBlock& b, i32 k, const Step& s);  // hydrolysis ... reaeration

// Balances, in their order within a layer.
void macroalgae(const CellBlock& b);  // bottom layer only
void algae(const CellBlock& b, i32 k);
void carbon(const CellBlock& b, i32 k);
void phosphorus(const CellBlock& b, i32 k);
void nitrogen(const CellBlock& b, i32 k);
void silica_cod_oxygen(const CellBlock& b, i32 k);
void metal_bacteria(const CellBlock& b, i32 k);

// After the bottom layer: chlorophyll, dissolved fractions and depositional fluxes of the
// block; then, once per call, the diurnal-oxygen and light-extinction files.
void end_of_block(const CellBlock& b);
void diagnostic_files();

// The load rate of constituent n in cell l, layer k: distributed and point sources, and the
// atmospheric load in the surface layer [g/m3/day].
inline f32 load_rate(i32 l, i32 k, i32 n) {
  f32 s = (WQCONCB(l, k, n) + WQPSLOAD(l, k, n)) * WQCELL6(l);
  if (k == KC) s += WQATMLOAD(l, KC, n) * WQCELL6(l);
  return s;
}

// A constituent whose switch is off is not reacted: it keeps its value and the start-plus-end
// sum is twice it, whatever the driver left in WQCONCOLD.
inline void hold(const CellBlock& b, i32 k, i32 n) {
  for (i32 l = b.first; l <= b.last; ++l) {
    WQCONCOLD(l, k, n) = 2.0f * WQCONC(l, k, n);
    WQCSUMD(l, n) = 2.0 * wqmass::conc(l, k, n);
  }
}

// The last step of the update of a constituent that holds no mass (COD, bacteria): the new
// value from WQKIN03 x WQKIN24 where the boundary mask is 1, the old value where it is 0;
// WQCONCOLD then holds old + new.
inline void store(const CellBlock& b, i32 k, i32 n) {
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 c0 = WQCONCOLD(l, k, n);
    const f32 m = WQBCMASK(l);
    const f32 cn = WQKIN03(l) * WQKIN24(l) * m + (1.0f - m) * c0;
    WQCONC(l, k, n) = cn;
    WQCONCOLD(l, k, n) = c0 + cn;
  }
}

// The trapezoidal update of constituent n, in double precision with its remainder (see
// wq/conserved.hpp): rate(l) its net first-order rate without settling [1/day], src(l) its
// other terms as rates on start-plus-end sums [g/m3/day per 2], settle(l, kk) the velocity at
// which it settles out of layer kk of cell l [m/day] (null: it does not settle), benflux the
// bed flux of the bottom layer [g/m2/day] or null, rise the velocities [m/day] of a
// constituent that may rise (algae and the biogenic silica of diatoms) or null. The layer
// above passes on exactly what settled out of it; what settles out of the bottom layer is left
// for the bed in WQSETTLED. WQCONCOLD then holds old + new in single precision, WQCSUMD in
// double.
template <class Rate, class Source, class Settle>
void advance(const CellBlock& b, i32 k, i32 n, Rate rate, Source src, Settle settle,
             const FArray<f32, 1>* benflux, const FArray<f32, 1>* rise = nullptr) {
  // The layer's constants, read once: the stores of the loop might alias a global read in it.
  const f64 dt = DTWQACT, hdt = DTWQHALF;
  const bool top = k == KC, bottom = k == 1, bed = benflux != nullptr && bottom;
  const f64 bed_dt = wqmass::bed_step();
  for (i32 l = b.first; l <= b.last; ++l) {
    const f64 h = wqmass::thickness(l, k);
    const f64 ws = settle(l, k);
    const f64 x = (rate(l) - ws / h) * hdt;
    f64 r = (f64(WQCONCB(l, k, n)) + f64(WQPSLOAD(l, k, n))) * f64(WQCELL6(l));
    if (top) r += f64(WQATMLOAD(l, k, n)) * f64(WQCELL6(l));
    f64 e = dt * r + src(l) * hdt;
    if (bed && wqmass::bed_feeds(l)) e += f64((*benflux)(l)) * bed_dt / h;
    if (!top) e += settle(l, k + 1) * hdt * WQCSUMD(l, n) / h;
    if (rise != nullptr) e += wqmass::rising(*rise, l, k, n, h);
    const f64 sum = wqmass::advance(l, k, n, x, e);
    WQCONCOLD(l, k, n) = f32(sum);
    if (bottom) WQSETTLED(l, n) = f64(WQBCMASK(l)) * ws * sum * 0.5;
  }
}

// A constituent that does not settle.
inline f64 no_settling(i32, i32) { return 0.0; }
inline f64 no_input(i32) { return 0.0; }

}  // namespace kova::ske2
