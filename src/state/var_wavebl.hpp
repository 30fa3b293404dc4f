// Scalars of the prescribed-wave boundary layer (wave option 1): the values of wavebl.inp and
// the count of its calls between two wave files.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 WVHSCALE = 0;  // factor on every wave height of the wave files [-]
inline i32 NWVINT = 0;    // calls from one wave file to the next; 0 or less: no next file [count]
inline i32 IWVDIAG = 0;   // above 0: WVTAB.OUT and WAVEBL.DIA at every new wave field [switch]
inline i32 IWVDEFER = 0;  // not 0: the first wave file is read at the first update [switch]
inline i32 NWVCALL = 0;   // calls since the last new wave field [count]
inline i32 NWVREC = 0;    // number of the wave file last read, 0 before any [count]
inline Text<9> FNWAVE;    // name of the wave file last read, blank before any [name]

}  // namespace kova
