// Scalars of the WASP linkage writers: the values of the control file KOVA.WSP (read at
// start-up; WDEPMULT, WEXSCAL, WEXCONV, WFLSCAL and WFLCONV are overwritten while the first
// call writes), the weight of the correction terms, the counts of the lists and the times of
// the period window.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- KOVA.WSP record 1: volume data.
inline i32 WVOLOPT = 0;   // volume option of the external model [code]
inline i32 WBEDOPT = 0;   // bed-volume option of the external model [code]
inline f32 WVOLSCAL = 0;  // volume scale factor [-]
inline f32 WVOLCONV = 0;  // volume unit-conversion factor [-]
inline f32 WVELMULT = 0;  // velocity multiplier of the hydraulic geometry [-]
inline f32 WVELEXPO = 0;  // velocity exponent of the hydraulic geometry [-]
inline f32 WDEPMULT = 0;  // depth multiplier; versions 6 and 7 overwrite it with segment depths [m]
inline f32 WDEPEXPO = 0;  // depth exponent of the hydraulic geometry [-]
// ---- Record 2: exchanges.
inline i32 WNEXCH = 0;   // number of exchange fields [count]
inline f32 WEXSCAL = 0;  // exchange scale factor; 1 once the benthic field is written [-]
inline f32 WEXCONV = 0;  // exchange unit-conversion factor; 1 once the benthic field is written [-]
inline i32 WHORZEX = 0;  // 1: horizontal exchanges are written (version 5 on) [switch]
// ---- Record 3: flows.
inline i32 WFLOWOPT = 0;  // flow option; 3 formatted, 4 unformatted hydrodynamic file [code]
inline i32 WNFLOW = 0;    // number of flow fields [count]
inline f32 WFLSCAL = 0;   // flow scale factor; 1 once the settling fields are written [-]
inline f32 WFLCONV =
    0;  // flow unit-conversion factor; 1/86400 once the settling fields are written [-]
inline Text<20>
    WHYDNAME;  // hydrodynamic file name as read: 12 characters, 20 in version 7 EPA [name]
inline i32 WDOUTSW = 0;    // 1: the flow file WASPD.OUT is written (version 5 on) [switch]
inline i32 WDHDSW = 0;     // 1: the readable copy WASPDHD.OUT is written (version 5 on) [switch]
inline i32 WDELAYPER = 0;  // start delay of version 7 EPA [reference periods]
// ---- Record 4: bed.
inline f32 WBENDEP = 0;   // thickness of the benthic segments [m]
inline f32 WVOLPAR = 0;   // third value of the volume-data header (version 5 on) [-]
inline f32 WBENDIFF = 0;  // water-to-bed diffusion coefficient (version 5 on) [m2/s]
inline f32 WSETVEL1 = 0;  // settling velocity of solids class 1 (version 6 on) [as read]
inline f32 WSETVEL2 = 0;  // settling velocity of solids class 2 (version 6 on) [as read]
inline f32 WSETVEL3 = 0;  // settling velocity of solids class 3 (version 6 on) [as read]

// ---- Per call.
inline f32 PERIODFAC = 0;  // 1 when the averaging period spans a reference period, else 0 [-]
inline i32 IWSEG = 0;      // segment last written [index]
inline i32 NQPATH = 0;     // entries of the flow list just built [count]
inline i32 NHEXCH = 0;     // horizontal exchanges of one layer [count]
inline i32 NVEXCH = 0;     // cells with vertical and bed exchange [count]
inline i32 NEXPATH = 0;    // entries of the water-column exchange list [count]
// Period window, in double so that the 0.00001-day ramps keep their place late in a year.
inline f64 TPBEGD = 0;  // start of the averaging period just ended [d]
inline f64 TPENDD = 0;  // end of the averaging period just ended [d]
inline f64 TRBEGD = 0;  // start of the run [d]
inline f64 TRENDD = 0;  // end of the run [d]

}  // namespace kova
