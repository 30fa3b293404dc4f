// The parts of one kinetic step of options 2 to 4, each for the cells of one block in one
// layer: the rates of the layer, then the balances of the constituents grouped by element,
// then the end of the step. The frame (wqske2.cpp) runs them in their fixed order from the
// surface layer down; the option is a value of the step.
#pragma once

#include <algorithm>

#include "common/blocks.hpp"
#include "common/types.hpp"
#include "state/state.hpp"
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
void metal_source(const CellBlock& b, i32 k);                 // TAM sources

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
  for (i32 l = b.first; l <= b.last; ++l) WQCONCOLD(l, k, n) = 2.0f * WQCONC(l, k, n);
}

// The last step of every update: the new value from WQKIN03 x WQKIN24 where the boundary mask
// is 1, the old value where it is 0; WQCONCOLD then holds old + new.
inline void store(const CellBlock& b, i32 k, i32 n) {
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 c0 = WQCONCOLD(l, k, n);
    const f32 m = WQBCMASK(l);
    const f32 cn = WQKIN03(l) * WQKIN24(l) * m + (1.0f - m) * c0;
    WQCONC(l, k, n) = cn;
    WQCONCOLD(l, k, n) = c0 + cn;
  }
}

// The explicit rising change of constituent n in layer k over the step [g/m3], as option 1 forms
// it: with a negative velocity w of its zone a layer below the surface loses |w| C / thickness
// to the layer above, and gains what rises from the layer below. Both take the donor layer's start value, which
// WQCONCOLD still holds for layers k and k-1 while layer k is updated. The settling columns
// carry only sinking velocities, so rising algae never gain from their own loss.
using ske1::rising_change;

// The trapezoidal update of constituent n: rate(l) its net first-order rate [1/day],
// src(l) its other terms as rates on start-plus-end sums [g/m3/day per 2], up(l) the settling
// input rate from the layer above [1/day] (used below the surface when settles), benflux
// the bed flux of the bottom layer [g/m2/day] or null, rise the velocities [m/day] of a
// constituent that may rise (algae and the biogenic silica of diatoms) or null.
template <class Rate, class Source, class Up>
void advance(const CellBlock& b, i32 k, i32 n, Rate rate, Source src, Up up, bool settles,
             const FArray<f32, 1>* benflux, const FArray<f32, 1>* rise = nullptr) {
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 c = WQCONCOLD(l, k, n);
    const f32 x = DTWQHALF * rate(l);
    WQKIN24(l) = 1.0f / (1.0f - x);
    f32 s = load_rate(l, k, n);
    if (benflux != nullptr && k == 1) s += (*benflux)(l)*WQCELL(l);
    WQKIN03(l) = DTWQACT * s + c + x * c + src(l) * DTWQHALF;
  }
  if (settles && k < KC)
    for (i32 l = b.first; l <= b.last; ++l) WQKIN03(l) += DTWQHALF * up(l) * WQCONCOLD(l, k + 1, n);
  if (rise != nullptr)
    for (i32 l = b.first; l <= b.last; ++l) WQKIN03(l) += rising_change(*rise, l, k, n);
  store(b, k, n);
}

inline f32 no_input(i32) { return 0.0f; }

}  // namespace kova::ske2
