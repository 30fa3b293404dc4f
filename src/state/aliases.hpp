// Other names of state objects: where a routine's own text knows a registry array or a
// scalar under another name, that name is a reference to the one object here, never a second
// object. The line after each name says what the object holds.
#pragma once

#include "state/var_extsolver.hpp"
#include "state/var_global_mod.hpp"

namespace kova {

inline FArray<f32, 1>& VFLOWHD = HUINV;        // 1 / HU, the U-face depth [1/m]
inline FArray<f32, 1>& UFLOWHD = HVINV;        // 1 / HV, the V-face depth [1/m]
inline FArray<f32, 1>& OBCELEVB = FRICIMPU;    // implicit friction factor of the U face [-]
inline FArray<f32, 1>& OBCELEVA = FRICIMPV;    // implicit friction factor of the V face [-]
inline FArray<f32, 1>& DIVEXCELL = QEVAPCELL;  // evaporation from the water surface [m3/s]
inline FArray<f32, 1>& WINDSTRY = WINDSTRU;    // kinematic surface stress on the U face [m2/s2]
inline FArray<f32, 1>& WINDSTRX = WINDSTRV;    // kinematic surface stress on the V face [m2/s2]
inline FArray<f32, 1>& BOTROUGHY = BOTDRAGU;   // bottom drag coefficient of the U face [-]
inline FArray<f32, 1>& BOTROUGHX = BOTDRAGV;   // bottom drag coefficient of the V face [-]
inline FArray<f32, 1>& RAINCELL = PATMCELL;    // atmospheric pressure over the cell [hPa]
inline FArray<f32, 1>& WINDDIR = VAPCELL;      // vapour pressure of the air over the cell [hPa]
inline i32& TSERPAR264 = NICEPTS;
inline i32& NTSSETDIM = NTSWLISTDIM;
inline i32& NVSFPDIM = VSFPPTDIM;
inline Table<f32, 1, 7>& SALPLTVFIX = VELPLTVFIX2;
inline FArray<f32, 1>& SEDONE = SEDROUGHZ0;
inline FArray<i32, 1>& CONCLOC_L = CONCLOCOPT;
inline FArray<i32, 1>& CONCLOC_V = CONCREFI;
inline FArray<i32, 1>& CONCMAPK = CONCREFJ;
inline FArray<f32, 2>& FXMOM = MOMFX;    // explicit x-momentum term of the U face and layer [m4/s2]
inline FArray<f32, 2>& FYMOM = MOMFY;    // explicit y-momentum term of the V face and layer [m4/s2]
inline FArray<f32, 2>& CORCURU = CORFX;  // Coriolis-curvature force of the U face and layer [m4/s2]
inline FArray<f32, 2>& CORCURV = CORFY;  // Coriolis-curvature force of the V face and layer [m4/s2]
inline FArray<f32, 2>& BAROCX = BCLINX;  // baroclinic term of the U face at interface K [m4/s2]
inline FArray<f32, 2>& BAROCY = BCLINY;  // baroclinic term of the V face at interface K [m4/s2]
inline FArray<f32, 2>& WQLIGHT = SEDCONC0;  // total cohesive suspended concentration [g/m3]
inline FArray<f32, 2>& SNDBLFLUXY = QSBDLDX;  // bed-load transport, west (U) face [g/s]
inline FArray<f32, 2>& SNDBLFLUXX = QSBDLDY;  // bed-load transport, south (V) face [g/s]
inline FArray<f32, 2>& LIGHTEXT = WQCHL;    // chlorophyll of cell L, layer K [mg/m3]
inline FArray<f32, 2>& TURBLEN = TURBQ;     // q = square root of TURBQ2 at the interfaces [m/s]
inline FArray<f32, 2>& QQLWORK1 = QQWORK4;  // forward-sweep factors of the length-scale system [-]

}  // namespace kova
