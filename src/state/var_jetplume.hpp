// Scalars of the jet/plume model: the ambient state at one elevation that ACON returns, the
// discharge of one port of the source being computed, the results of that source kept for
// its messages, and the model's call count and output switch.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- Ambient state at one elevation (ACON).
inline f32 ZAMB = 0;    // elevation at which ACON gives the ambient state [m]
inline f32 UAMB = 0;    // ambient east velocity there [m/s]
inline f32 VAMB = 0;    // ambient north velocity there [m/s]
inline f32 WAMB = 0;    // ambient vertical velocity there [m/s]
inline f32 SALAMB = 0;  // ambient salinity there [psu]
inline f32 TEMAMB = 0;  // ambient temperature there [degC]
inline f32 DYEAMB = 0;  // ambient dye there [g/m3]
inline f32 SFLAMB = 0;  // ambient shellfish larvae there [as read]
inline i32 KCAMB = 0;   // layers of the ambient column (KC) [count]

// ---- Discharge of one port of the source being computed.
inline f32 QVJET = 0;  // discharge flow of one port [m3/s]
inline f32 SALJ0 = 0;  // discharge salinity [psu]
inline f32 TEMJ0 = 0;  // discharge temperature [degC]
inline f32 DYEJ0 = 0;  // discharge dye [g/m3]
inline f32 SFLJ0 = 0;  // discharge shellfish larvae [as read]

// ---- Results of the source last computed, and the model's own counters.
inline f32 QVJTOT =
    0;                 // plume volume flux at the end of the chain: discharge plus entrained [m3/s]
inline i32 KFLAG = 0;  // how the chain ended: 0 normally, 1 at the iteration limit [code]
inline i32 NJPCALL = 0;       // calls of the jet/plume model so far [count]
inline bool JPOUTON = false;  // some source has an output switch JPPARI6 of 1 or more [switch]

}  // namespace kova
