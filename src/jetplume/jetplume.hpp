// The jet/plume discharge model: each submerged source of cards C27-C31 is followed as a
// buoyant jet, element by element, to its neutral level, the surface or the bottom; the water
// it entrains leaves its layers of the host cell and re-enters with the discharge in the layer
// where the plume ends. It runs inside the volume-source update, serially on the main thread.
#pragma once

#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// One computation of every source: discharge, ambient column, integration, layer flows
// JP_LAYER_FLOW, their total JETAUX and the release layer JETL, and the output files.
void JPKOVA();
// The ambient state at the elevation ZAMB from the column of the source being computed
// (column is always 1): UAMB ... SNDAMB.
void ACON(i32& column);
// Density of sea water [kg/m3] from salinity [psu], suspended sediment [g/m3] and
// temperature [degC], one-atmosphere equation of state, single precision.
f32 FUNDEN(f32& s, f32& c, f32& t);
// The same equation in double precision, for the element arithmetic.
f64 funden64(f64 s, f64 c, f64 t);

// The layer of cell l that holds elevation z [m]: 1..KC, 0 below the bed, KC + 1 at or above
// the surface.
i32 jet_layer_of(i32 l, f64 z);

// The element of the final slot of the chain last computed, and what it carried.
struct JetElementView {
  f64 xj, yj, zj, sig, rad, len;  // position, path length, radius, length [m]
  f64 uj, vj, wj;                 // velocity [m/s]
  f64 rhoj, rma;                  // density [kg/m3], mass [kg]
  f64 salj, temj, dyej;           // salinity [psu], temperature [degC], dye [g/m3]
  f64 qvj;                        // plume volume flux at the element [m3/s]
  i32 ne;                         // element counter at the end of the chain [count]
};
JetElementView jet_last_element();

// The sub-model record (the table in src/main takes its line).
bool jetplume_on();
void jetplume_work(Stage s, StepCall& c);

}  // namespace kova
