// Scalars of the CE-QUAL-ICM linkage writer: the switches and counts of kova.icm, read and
// checked at start-up, the time stamp of the call and the weight of the long-period
// transport terms.
#pragma once

#include "common/types.hpp"

namespace kova {

inline i32 ISASCICM =
    0;  // 1: also the text twins of the CE-QUAL-ICM files (kova.icm value 1) [switch]
inline i32 ISHYDICM =
    0;  // above 0: flow map, inflows, internal flows; 1: also hydrology (kova.icm value 2) [switch]
inline i32 ISSTICM = 0;  // 1: salicm.inp and temicm.inp (kova.icm value 3) [switch]
inline i32 NCICM = 0;    // data rows of kova_c_icm.inp (kova.icm value 6) [count]
inline i32 NFICM =
    0;  // horizontal flow faces over all layers, rows of kova_f_icm.inp (kova.icm value 7) [count]
inline i32 ICMREAD = 0;   // 1 once kova.icm and its maps have been read and checked [switch]
inline f32 TIMEICM = 0;   // model time at the call: end of the averaging period [days]
inline f32 TPFACT = 0;    // 1 when the averaging period covers a reference period, else 0 [-]
inline i32 NICMLAST = 0;  // step N of the writer's previous call [-]
inline f64 TICMLAST = 0;  // model time of the writer's previous call [s]

}  // namespace kova
