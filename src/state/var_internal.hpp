// Scalars of the buoyancy, the surface and bottom stresses and the layer velocities that no
// other part of the state declares: the reference density of the buoyancy and the length of the
// wave start-up ramp.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 RHOREF = 0;     // density of fresh water at |REFTEM|, the buoyancy reference [kg/m3]
inline i32 WAVECOUNT = 0;  // steps of the cosine start-up ramp of the wave terms [-]

}  // namespace kova
