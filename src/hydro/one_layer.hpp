// A run of one layer: its transport flows are the external flows of the step, and the depth the
// external step sets is the run's depth. The external step sets it as the continuity of many
// layers does (transport/water_column.hpp): the old depth with its remainder plus what the
// transport flows bring over the step, in double precision, the rest kept in HPREM. So the
// water keeps its volume, the surface potential follows the depth as it always did, and the
// transport finds its flows carry exactly the depth change.
#pragma once

#include "common/exact_store.hpp"
#include "common/select.hpp"
#include "state/state.hpp"
#include "transport/water_column.hpp"

namespace kova {

// The transport flow of a face over a two-level step (and a correction pass of the three-level
// loop): the new and old external flows weighted as the external step weights them.
inline f32 two_level_transport_flow(f32 now, f32 before) {
  const f32 w1 = EXTWEIGHT, w0 = 1.0f - EXTWEIGHT;
  return keep_if(EXTWEIGHT == 0.5f, 0.5f * (now + before), w1 * now + w0 * before);
}

// The transport flow of a face over a leapfrog step of one layer: the mean of the external flows
// of levels n+1 and n-1.
inline f32 leapfrog_transport_flow(f32 now, f32 two_back) { return 0.5f * (now + two_back); }

// The sources of the one layer of cell l as the transport will find them: QSUMLK less the
// groundwater's evaporation and seepage, which the end of the external step takes from it in
// this order.
inline f32 one_layer_sources(i32 l) {
  f32 q = QSUMLK(l, 1);
  if (GWEXCHOPT > 0) {
    q = q - DIVEXCELL(l);
    q = q - SEEPCLASS(l);
  }
  return q;
}

// Sets HP and HPREM of cell l from the old depth h0 + h0rem over a step of dt with the face flows
// qw, qe, qs, qn (west, east, south, north, positive towards +I and +J) and the sources.
inline void one_layer_depth(i32 l, f32 h0, f64 h0rem, f64 dt, f32 qw, f32 qe, f32 qs, f32 qn,
                            f32 sources) {
  const double col = 0.0 + layer_volume_inflow(sources, layer_share(1, layer_fraction_sum()),
                                               face_inflow(qw, qe, qs, qn));
  const double v = (static_cast<double>(h0) + h0rem) +
                   dt * (col * (1.0 / static_cast<double>(CELLAREA(l))));
  store_set_signed(HP(l), HPREM(l), v);
}

}  // namespace kova
