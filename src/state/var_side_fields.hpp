// Scalars that the readers of the initial-field, bed-layer and series side files set: the
// kind codes of the three bed-layer files and the constituent position of the concentration
// series file being read. Zero until the side files are read.
#pragma once

#include "common/types.hpp"

namespace kova {

inline i32 BEDFILEOPT3 =
    0;  // BEDLAY.INP option: > 0 records follow; 1 mm, 2 cm, 3 m thickness [code]
inline i32 BEDFILEOPT1 = 0;  // BEDBDN.INP option: > 0 records follow; kind of the values [code]
inline i32 BEDFILEOPT2 =
    0;  // BEDDDN.INP option: > 0 records follow; 1, 2, 3 kind of the values [code]
inline i32 NSERINDEX =
    0;  // constituent position of the concentration-series file being read [index]

}  // namespace kova
