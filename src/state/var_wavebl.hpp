// Scalars of the prescribed-wave boundary layer (wave option 1): the values of wavebl.inp that
// only it reads, and the wave file last read. NWVINT, NWVCALL and IWVDIAG, which the prescribed
// wave field shares, are declared with the other wave scalars.
#pragma once

#include "common/types.hpp"

namespace kova {

inline f32 WVHSCALE = 0;  // factor on every wave height of the wave files [-]
inline i32 IWVDEFER = 0;  // not 0: the first wave file is read at the first update [switch]
inline i32 NWVREC = 0;    // number of the wave file last read, 0 before any [count]
inline Text<9> FNWAVE;    // name of the wave file last read, blank before any [name]

}  // namespace kova
