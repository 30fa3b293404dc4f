// Limits the eddy-viscosity routines hold the turbulence closure to.
#pragma once

#include "common/common.hpp"

namespace kova {

// Lowest stability number (l N / q)^2 of the eddy-viscosity routines, where the water is
// unstably stratified. The stability functions of the closure hold only down to -0.0233: below
// it their common denominator 1 + A R falls toward 0 (0.001 at -0.999 / A, the former limit),
// the diffusivity function grows to about 494 and a column stirred a hair unstable by the
// sigma-layer advection flips between a diffusivity of 0.04 and one of 46 m2/s from one step to
// the next. At -0.0233 the functions stay below 2.6 (diffusivity) and 2.0 (viscosity).
constexpr f32 kStabilityNumberMin = -0.0233f;

}  // namespace kova
