// Scalars of the wave models: what the wind-wave model keeps between its calls.
#pragma once

#include "common/types.hpp"

namespace kova {

inline b32 WVRESTARTDONE = false;  // the restart wave field of wvqwcp.inp has been reloaded [switch]
inline i32 WVCALLS = 0;            // calls of the wind-wave step in this run [count]

}  // namespace kova
