// Settings of the surface-forcing side files: the header values of ASER.INP and WSER.INP
// (site position, heat-budget and light constants, anemometer height, the wind-stress-off
// window), the shellfish-larvae series header, the vegetation-device header of MHK.INP and
// the turbulence constants that follow its device types. Zero (false) until the reader runs.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- ASER.INP header lines 30 to 33.
inline b32 COMPUTESOLRAD;  // solar radiation computed from position and time, not read [switch]
inline f32 HEATPAR4 = 0;   // latitude of the site [deg]
inline f32 HEATPAR5 = 0;   // longitude of the site [deg]
inline b32 ASEROPT4;       // option of the heat and water-quality routines [switch]

// ---- ASER.INP series headers: single values, the last series' header stays.
inline f32 ASERRAINF = 0;  // rain factor of the last series [-]
inline f32 PUVPAR1 = 0;    // evaporation factor of the last series [-]
inline i32 ASERHDRI = 0;   // switch of the heat routine [switch]
inline f32 WINDPAR2 = 0;   // constants of the surface-stress computation [-]
inline f32 WINDPAR1 = 0;   // as WINDPAR2 [-]
inline f32 LIGHTPAR1 = 0;  // first light-extinction coefficient [1/m]
inline f32 LIGHTPAR2 = 0;  // second light-extinction coefficient [1/m]
inline f32 HEATPAR2 = 0;   // fraction taking the first coefficient; below 1 the second comes in [-]
inline f32 HEATPAR1 = 0;   // constant thickness of the heat routine when positive [m]
inline f32 HEATPAR80 = 0;  // bed temperature: |value| is the start value, the sign a switch [deg C]
inline f32 HEATPAR6 = 0;   // bed heat exchange, part proportional to the bottom velocity [as read]
inline f32 HEATPAR7 = 0;   // bed heat exchange, constant part [as read]
inline f32 HEATPAR3 = 0;   // bed coefficient of the heat routine (heat options 4 and 14) [as read]

// ---- WSER.INP header lines 13 to 15.
inline f32 HEATPARCC = 0;   // anemometer height [m]
inline f64 HDMTPAR348 = 0;  // start of the window without surface wind stress [day]
inline f64 HDMTPAR350 = 0;  // end of that window [day]

// ---- SFBSER.INP header (shellfish-larvae behaviour series).
inline i32 SFBNPTS = 0;    // points of the series (at most 100) [count]
inline f32 CSERPAR90 = 0;  // seconds per time unit of the series [s]
inline f32 SFBSERV3 = 0;   // third header value; stored only [as read]
inline f32 SFTPARF4 = 0;   // parameters of the larvae routine [as read]
inline f32 SFTPARF8 = 0;   // as SFTPARF4 [as read]
inline i32 SFTOPT = 0;     // options of the larvae routine [code]
inline i32 SFTFLAG = 0;    // as SFTOPT [switch]
inline f32 FQCPAR60 = 0;   // parameter of the source-flux routine [as read]

// ---- MHK.INP header and the constants after its device types.
inline i32 MHKOPT = 0;      // option of the device routine [code]
inline i32 TECPLOTOPT = 0;  // option of the device plot writer [code]
inline f32 QQ2TPAR2 = 0;    // constants of the turbulence routine near devices [-]
inline f32 QQ2TPAR1 = 0;    // as QQ2TPAR2 [-]
inline f32 QQ2TPAR3 = 0;    // as QQ2TPAR2 [-]

}  // namespace kova
