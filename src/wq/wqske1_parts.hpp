// The parts of one kinetic step of option 1, each for the cells of one block in one layer:
// the rates of the layer, then the mass balances of the constituents grouped by element. The
// frame (wqske1.cpp) runs them in their fixed order from the surface layer down.
#pragma once

#include "common/blocks.hpp"
#include "common/select.hpp"
#include "common/types.hpp"

namespace kova::ske1 {

// What the whole step shares: the weighted surface radiation of the call and whether the
// call is lit.
struct Step {
  f32 radw = 0;      // weighted surface radiation for the optimum light [Ly/day]
  bool lit = false;  // RADCURR above the light threshold
};

// The point-source load of constituent n in cell l, layer k, with the withdrawal test of the
// layer applied [g/day].
inline f32 point_load(i32 l, i32 k, i32 n);

// Rates of the layer.
void limits_and_algal_rates(const CellBlock& b, i32 k, const Step& s);  // light, nutrients
void matter_rates(const CellBlock& b, i32 k);                           // hydrolysis ... silica
void oxygen_rates(const CellBlock& b, i32 k);                           // COD, saturation, air

// Mass balances, in their order within a layer.
void macroalgae(const CellBlock& b);  // bottom layer only
void algae(const CellBlock& b, i32 k);
void carbon(const CellBlock& b, i32 k);
void phosphorus(const CellBlock& b, i32 k);
void nitrogen(const CellBlock& b, i32 k);
void silica(const CellBlock& b, i32 k);
void cod_and_oxygen(const CellBlock& b, i32 k);
void metal_bacteria_co2(const CellBlock& b, i32 k);

// Net oxygen-producing carbon rate of an algal group: photosynthesis in daylight, the part of
// the uptake taken as nitrate costing more oxygen, minus respiration, the metabolism not
// excreted at oxygen o [1/day].
f32 net_algal_production(f32 growth, f32 met, f32 pref, f32 rest, f32 half, f32 o);

}  // namespace kova::ske1

// ---- Inline definitions.
#include "state/state.hpp"

namespace kova::ske1 {

inline f32 point_load(i32 l, i32 k, i32 n) { return WQPSLOAD(l, k, n) * WQPSKEEP(l); }

// The point load of constituent n per volume of cell l, layer k [g/m3/day].
inline f64 point_rate(i32 l, i32 k, i32 n) { return f64(point_load(l, k, n)) * f64(WQCELL6(l)); }

// The distributed and atmospheric loads of constituent n per volume of the surface layer of
// cell l [g/m3/day]; a wet cell takes them (plus_if_wet).
inline f64 surface_rate(i32 l, i32 n) {
  return (f64(WQCONCB(l, KC, n)) + f64(WQATMLOAD(l, KC, n))) * f64(WQCELL6(l));
}

// e plus add where cell l is wet, e elsewhere: formed and then chosen, for loops without a
// branch.
inline f64 plus_if_wet(i32 l, f64 e, f64 add) { return keep_if(bool(CELLWET(l)), e + add, e); }

}  // namespace kova::ske1
