// Scalars of the buoyancy, the surface and bottom stresses and the layer velocities that no
// other part of the state declares: the reference density of the buoyancy and the length of the
// wave start-up ramp. The start-up's derived constants these routines read are declared with
// the start-up; until its header exists they are declared here, so no name is declared twice.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 RHOREF = 0;     // density of fresh water at |REFTEM|, the buoyancy reference [kg/m3]
inline i32 WAVECOUNT = 0;  // steps of the cosine start-up ramp of the wave terms [-]

}  // namespace kova

#if __has_include("state/var_startup_a.hpp")
#include "state/var_startup_a.hpp"
#else
namespace kova {
inline i32 CALTBXYFIRST = 0;  // first-call flag of the bottom-stress update, 0 at start [-]
inline f32 QQCONST23 = 0;     // QQCONST^0.667 [-]
inline f32 QQCONST13 = 0;     // QQCONST^0.333 [-]
inline i32 KS = 0;            // interior interfaces: KC - 1, and 1 with one layer [-]
inline f32 DTTWICE = 0;       // 2 DT [s]
inline f32 VVISCBKC = 0;  // (1 - VVISCWT) 2 KC VVISC0: bed part of the vertical viscosity [m2/s]
}  // namespace kova
#endif
