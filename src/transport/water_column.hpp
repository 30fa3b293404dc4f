// The water a cell's faces and sources bring it over a step, as the continuity sets the new
// depth from it and the transport moves the constituents with it: the same sums in the same
// order, in double precision, so that the depth the continuity leaves and the depth change the
// transport's flows carry agree to the last place. A uniform field then stays uniform and every
// constituent keeps its mass, whatever the size of the depths and flows.
#pragma once

#include "state/state.hpp"

namespace kova {

// Sum of the layer fractions LAYERFRAC, in double precision [-].
inline double layer_fraction_sum() {
  double s = 0.0;
  for (i32 j = 1; j <= KC; ++j) s += static_cast<double>(LAYERFRAC(j));
  return s;
}

// Share of the depth taken by layer k: its fraction over the sum of the fractions, so that the
// shares add up to 1 to the last place (single-precision thirds add up to 1 + 3e-8) [-].
inline double layer_share(i32 k, double fraction_sum) {
  return static_cast<double>(LAYERFRAC(k)) / fraction_sum;
}

// Net inflow of one layer through the four faces of a cell, per unit of layer share [m3/s]:
// the flows of its west, east, south and north faces (QXTRAN, QYTRAN), positive towards +I and
// +J.
inline double face_inflow(double west, double east, double south, double north) {
  return west - east + south - north;
}

// One layer's part of the volume a column gains per second [m3/s]: its sources QSUMLK and its
// share of the face inflow.
inline double layer_volume_inflow(double sources, double share, double faces) {
  return sources + share * faces;
}

// The volume the faces and sources of the step bring cell l per second, over its area [m/s]:
// the sums of the continuity and of the transport, for one cell.
inline double column_inflow_rate(i32 l, double fraction_sum) {
  const i32 ln = LJPLUS(l);
  double col = 0.0;
  for (i32 k = 1; k <= KC; ++k)
    col += layer_volume_inflow(
        QSUMLK(l, k), layer_share(k, fraction_sum),
        face_inflow(QXTRAN(l, k), QXTRAN(l + 1, k), QYTRAN(l, k), QYTRAN(ln, k)));
  return col * (1.0 / static_cast<double>(CELLAREA(l)));
}

// The depth of cell l with its remainder [m]: HP + HPREM.
inline double depth_total(i32 l) { return static_cast<double>(HP(l)) + HPREM(l); }

// The same for the previous level H1P + H1PREM [m]: the depth before a bed change of the step.
inline double depth_total_before(i32 l) { return static_cast<double>(H1P(l)) + H1PREM(l); }

// The surface potential of a depth over a bed elevation, and of cell l, GRAV times the surface
// elevation [m2/s2]: from the depth with its remainder, in double precision and rounded once. The surface over a deep bed is a small
// difference of two large numbers; formed in single precision it would carry the rounding of the
// depth (5e-7 m at 8 m), which over a stepped bed drives currents in a lake at rest.
inline f32 surface_potential_of(double depth, f32 belv) {
  return static_cast<f32>((depth + static_cast<double>(belv)) * static_cast<double>(GRAV));
}
inline f32 surface_potential(i32 l) { return surface_potential_of(depth_total(l), BELV(l)); }

}  // namespace kova
