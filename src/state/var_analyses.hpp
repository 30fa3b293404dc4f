// Scalars the harmonic tidal, least-squares harmonic and dispersion analyses keep between
// their calls: the window clock of the tidal analysis when it samples by model time, the
// time sums of the least-squares fit, and the period state of the dispersion analysis.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- Harmonic tidal analysis sampled by model time (NDTMULT > 1 or the dynamic step).
inline f64 HTASUMCC = 0;     // sum of cos2 of the window's samples [-]
inline f64 HTASUMSS = 0;     // sum of sin2 of the window's samples [-]
inline f64 HTASUMCS = 0;     // sum of cos x sin of the window's samples [-]
inline f64 HTAWINSTART = 0;  // model time of the window's first sample [s]
inline f64 HTALASTTIME = 0;  // model time of the previous sample [s]
inline f32 HTACOS = 0;       // cosine of the phase of the current sample [-]
inline f32 HTASIN = 0;       // sine of the phase of the current sample [-]
inline i32 HTAFILES = 0;     // 1 once the six files have been started this run [switch]

// ---- Least-squares harmonic analysis.
inline f64 LSQNSAMP = 0;  // samples taken [count]
inline f64 LSQTREF = 0;   // model time of the first sample, the origin of t [s]
inline f64 LSQSUMT = 0;   // sum of t, the time since the first sample [s]
inline f64 LSQSUMTT = 0;  // sum of t2 [s2]

// ---- Dispersion analysis over the last reference period.
inline i32 DISPSTATE = 0;   // 0 the period has not begun, 1 under way, 2 finished [code]
inline i32 DISPNCALLS = 0;  // calls made in the period [count]
inline i32 DISPLASTN = 0;   // step N of the period's last call [-]

}  // namespace kova
