// The bed's thicknesses as the layers hold them, each with its double-precision remainder: a
// step's deposit or erosion is often far below the spacing of a thick layer's single-precision
// thickness, and the pair keeps it, so that the bed surface and the depth follow the bed's
// mass. Also the solids volume of a layer [m3/m2] from its class masses and their remainders.
#pragma once

#include "common/exact_store.hpp"
#include "state/state.hpp"

namespace kova {

// Thickness of layer k of cell l [m].
inline f64 layer_thickness(i32 l, i32 k) { return store_total(HBED(l, k), HBEDREM(l, k)); }

// Sets the thickness of layer k of cell l to h [m].
inline void set_layer_thickness(i32 l, i32 k, f64 h) {
  store_set_signed(HBED(l, k), HBEDREM(l, k), h);
}

// Thickness of the bed of cell l, the layers up to the top one added upwards [m].
inline f64 bed_thickness(i32 l) {
  f64 h = 0.0;
  for (i32 k = 1; k <= KBT(l); ++k) h += layer_thickness(l, k);
  return h;
}

// Solids volume per unit dry mass of class c [m3/g], 1 / (1e6 SSG) from the specific gravity of
// card C39 or C41 value 4: the bed's one conversion from mass to volume, the same value the
// class steps turn their bed fluxes into volume fluxes with. The specific volume of value 3
// (SEDCLASPA) serves the water column only (the mixture density, hindered settling): a bed
// built, eroded and deposited by one density and consolidated by another would gain or lose
// thickness, and pore water, every step.
inline f32 solids_volume_per_mass(i32 c) { return 1.0f / (1e6f * SEDCLASSP1(c)); }

// Solids volume per unit area of layer k of cell l [m]: the masses of the transported classes
// (with their remainders) times their solids volumes per unit mass, as the bed was built.
inline f64 layer_solids(i32 l, i32 k) {
  f64 v = 0.0;
  if (ISTRAN(6) > 0)
    for (i32 ns = 1; ns <= NSED; ++ns)
      v += f64(solids_volume_per_mass(ns)) * store_total(SEDB(l, k, ns), SEDBREM(l, k, ns));
  if (ISTRAN(7) > 0)
    for (i32 nx = 1; nx <= NSND; ++nx)
      v += f64(solids_volume_per_mass(NSED + nx)) * store_total(SNDB(l, k, nx), SNDBREM(l, k, nx));
  return v;
}

}  // namespace kova
