// Scalars of the start-up's grid and initial-field steps: the boundary-list counts of the face
// switch set-up, the size of the area-volume table and the initial water-surface elevation and
// area read from it. Zero until start-up sets them.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- Boundary face switches.
inline i32 BCEXTRAN = 0;  // 1 when some water cell has type 1 to 4 (open on two sides only) [-]
inline i32 NBCLIST = 0;   // entries of the boundary-cell list LBCFLAG, LBCFLAGU, LBCFLAGV [-]

// ---- Area-volume-elevation table.
inline i32 HDMTFLAG2 = 0;  // cells taking part in the table (CELLSWITCH not 0); rows 1..+1 [-]
inline f32 HDMTPAR54 = 0;  // water-surface elevation that holds the initial volume [m]
inline f32 STEPPAR2 = 0;   // wetted plan area at that elevation [m2]

// ---- Sediment bed.
inline f32 BEDSCAL38 = 0;  // running maximum over the non-cohesive classes of a class property
                           // of the non-cohesive step; 0 at the start of a run [varies]

}  // namespace kova
