// Scalars of the multi-class bed-erosion model read from bed.sdf, erate.sdf and stwave.inp,
// and the clock of its prescribed wave records.
#pragma once

#include "common/types.hpp"

namespace kova {

inline i32 ZLJBEDLOAD = 0;   // 1 runs the bed load of the coarse classes (bed.sdf card 1) [switch]
inline i32 ZLJMORPH = 0;     // 1 lets the bed change move the bed and the water depth [switch]
inline i32 ZLJWAVE = 0;      // wave input: 1 fetch.inp, 2 stwave.inp, other values none [code]
inline f64 ZLJZ0 = 0;        // roughness size: > 0 that size, 0 from the bed, < 0 ROUGHCELL [um]
inline f64 ZLJTAUCONST = 0;  // bed shear stress of every cell when not 0 [dyn/cm2]
inline i32 ZLJSLOPE = 0;     // lowest bit 1 runs the bed-slope factors [switch]
inline i32 ZLJNCORE = 0;     // sediment cores of erate.sdf (1 in the single-core layout) [count]
inline i32 ZLJNWREC = 0;     // prescribed wave records of stwave.inp [count]
inline i32 ZLJWINT = 0;      // steps between two prescribed wave records (stwave.inp) [count]
inline i32 ZLJWREC = 0;      // prescribed wave record in force, 0 before the first [index]
inline f64 ZLJWELAPSED = 0;  // model time since the wave record in force was taken [s]

}  // namespace kova
