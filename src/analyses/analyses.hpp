// The analyses of a run: the harmonic tidal analysis of every cell over windows of two
// reference periods, the least-squares harmonic analysis at chosen cells with its report
// LSHA.OUT, and the shear-dispersion tensor of every type-5 cell over the last reference
// period (two variants: by singular values and by LU factors). Their sub-model record and
// the dense linear algebra they share.
#pragma once

#include "analyses/linalg/linalg.hpp"
#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// ---- The sub-model record.
bool analyses_on();
// Checks of the settings before the loop: bad analysis cells stop the run, settings that
// cannot give a full analysis are warned of.
void analyses_start_up(const StepCall& c);
void analyses_work(Stage s, StepCall& c);

// ---- Harmonic tidal analysis at the reference period: one sample of every cell per call;
// at a window's end the six files SURFAMP, SURFPHA, MAJAXIS, MAJAPHA, TIDELKC, TIDELKB.
void CALHTA();

// ---- Least-squares harmonic analysis: a sample at a sampling call, the fits and LSHA.OUT
// at the final call (HARMFLAG = 1).
void LSQHARM();

// ---- Dispersion analysis over the last reference period. `first_steps` is the number of
// base steps the first call of the period stands for (later calls count the steps since the
// previous call). The call at or past NSTEPTOTAL finishes the period and writes the files;
// dispersion_finish() finishes a period that no call reached the end of.
void CALDISP2(i32 first_steps);
void CALDISP3(i32 first_steps);
void dispersion_finish();

// Model time of the current step as the analyses take it [s]: N DT + the start time, or the
// clock of the dynamic step, in 64 bits.
f64 analysis_time();

// The two counter-rotating components of a tidal-current ellipse from the cosine and sine
// coefficients of its east (uc, us) and north (vc, vs) current; an angle whose two atan2
// arguments are both 0 is 999999.
struct EllipseParts {
  f32 rplus, rminus;    // radii of the anticlockwise and the clockwise component [m/s]
  f32 thplus, thminus;  // their angles [rad]
};
EllipseParts ellipse_parts(f32 uc, f32 us, f32 vc, f32 vs);
// atan2(b, a), or 999999 when both are exactly 0.
f32 harmonic_angle(f32 b, f32 a);

}  // namespace kova
