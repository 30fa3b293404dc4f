// Scalars of the bed updates of the sediment step: the outcome of the negative-depth check of
// the morphology update.
#pragma once

#include "common/types.hpp"

namespace kova {

inline i32 MORPHFLAG = 0;  // 1 when the morphology update left a cell too deep below 0 [switch]
inline i32 MORPHCELLS =
    0;  // cells the morphology update left with a negative depth beyond the tolerance [count]

}  // namespace kova
