// Scalars of the internal-flow list that the CE-QUAL-ICM and RCA linkage writers share: the
// count of the list and the dump cell read from the writer's control file.
#pragma once

#include "common/types.hpp"

namespace kova {

inline i32 NINTFL =
    0;  // internal flows listed in flwmap.inp, recounted at every period end [count]
inline i32 IDUMP =
    0;  // I (row) index of the dump cell that stands for the outside of the grid [index]
inline i32 JDUMP = 0;  // J (column) index of the dump cell [index]

}  // namespace kova
