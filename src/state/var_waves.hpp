// Scalars of the wave models: what they keep between their calls.
#pragma once

#include "common/types.hpp"

namespace kova {

inline b32 WVRESTARTDONE =
    false;               // the restart wave field of wvqwcp.inp has been reloaded [switch]
inline i32 WVCALLS = 0;  // calls of the wind-wave step in this run [count]
inline i32 NWVINT = 0;  // calls of the prescribed-wave routine per pass over the wave field [count]
inline i32 NWVCALL = 0;  // calls of the prescribed-wave routine since its last pass [count]
inline i32 IWVDIAG =
    0;  // > 0 asks the prescribed-wave routines for their diagnostic files [switch]

}  // namespace kova
