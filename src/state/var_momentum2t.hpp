// Switches of the start-up that the two-time-level momentum routines read: the Coriolis-curvature
// switch, the cell-type and boundary-list counts of the face set-up and the length of the wave
// start-up ramp. Their owners declare them in headers of their own, included here.
#pragma once

#include "state/var_internal.hpp"
#include "state/var_startup_a.hpp"
#include "state/var_startup_b.hpp"
