// Scalars the main program sets at start-up and reads at the run end: the derived time and
// layer constants, the component timers of the run summary, the first due steps and
// first-write flags of the periodic writers, the snapshot-time cursor, the console monitor's
// settings, the harmonic-analysis normalisers and the Coriolis-curvature switch.
#pragma once

#include "common/types.hpp"
#include "state/var_global_mod.hpp"

// The step, clock and ramp factor of the time loop and the conjugate-gradient timer belong to
// the external-mode state; the larvae-transport flag to the surface-forcing files.
#include "state/var_extsolver.hpp"
#include "state/var_side_forcing.hpp"

namespace kova {

// ---- Derived time constants (NSP = NSTEPSPERIOD, NDT = NDTMULT).
inline f32 CALEXPPAR = 0;      // card C8 value 4 as the explicit-term routines read it [as read]
inline i32 NWINSTARTSTEP = 0;  // first step of the analysis window: NWINSTART NSP [-]
inline i32 NWINENDSTEP = 0;    // last step of the analysis window: NSP (NWINSTART + NWINLEN) [-]
inline i32 NBALWIN = 0;        // steps of the balance window: C7V8 NSP [-]
inline i32 NSTEP2PER = 0;      // steps of two reference periods: 2 NSP / NDT [-]
inline i32 NLASTPERSTART = 0;  // first step of the last period's dispersion analysis [-]
inline f32 DISPPARE4 = 0;      // NSP as a real: samples of one period [-]
inline i32 NBALCOUNT = 0;      // steps since the last two-level correction step, 1 at start [count]
inline i32 MMTCOUNT = 0;  // step counter of the mean-mass-transport averaging, 1 at start [count]
inline i32 NMMTLAST =
    0;  // step N at the close of the previous averaging period, 0 before the first [count]
inline i32 BAL5COUNT =
    0;  // steps into the balance interval (main set of the three-level one) [count]
inline i32 CBALEVCOUNT =
    0;  // steps into the interval of the even-step set of the three-level balance [count]
inline i32 CBALODCOUNT =
    0;  // steps into the interval of the odd-step set of the three-level balance [count]
inline i32 BUD5COUNT = 0;  // steps into the budget period, 1 at start [count]
inline i32 HTACOUNT =
    0;  // sample of the harmonic tidal analysis within its window, 1 at start [count]
inline i32 HDMTFLAG = 0;      // first-step flag of the time loops, 0 at start [-]
inline f32 STEPPAR3 = 0;      // 1.0e-9, small number of the time loops [-]
inline f32 STEPPAR4 = 0;      // 1000, large number of the time loops [-]
inline f32 STEPPAR5 = 0;      // GRAV x BUOYSCALE, 9.81 x the buoyancy scale [m/s2]
inline i32 CSERFLAG = 0;      // first-call flag of the concentration series update, 1 at start [-]
inline i32 CALTBXYFIRST = 0;  // first-call flag of the bottom-stress update, 0 at start [-]

// ---- Derived layer, gravity and step constants.
inline f32 QQCONST23 = 0;    // QQCONST^0.667 [-]
inline f32 QQCONST13 = 0;    // QQCONST^0.333 [-]
inline i32 KS = 0;           // interior interfaces: KC - 1, and 1 with one layer [-]
inline f32 RKC = 0;          // KC as a real [-]
inline f32 RKCINV = 0;       // 1 / KC [-]
inline f32 GRAVHALFINV = 0;  // 0.5 / GRAV [s2/m]
inline f32 DTTWICE = 0;      // 2 DT [s]
inline f32 DTINV = 0;        // 1 / DT [1/s]
inline f32 DTMIN = 0;        // smallest step of the dynamic stepping, DT at start [s]
inline f32 VVISCBKC = 0;     // (1 - VVISCWT) 2 KC VVISC0: bed part of the vertical viscosity [m2/s]

// ---- Component timers of the run summary: CPU seconds per thread until the run end
// turns them into hours (TCONGGRAD belongs to the external mode).
inline f64 THDMT = 0;       // the time loops [s]
inline f64 TPUVVELS = 0;    // external mode and velocities [s]
inline f64 TEXPLICIT = 0;   // explicit momentum terms [s]
inline f64 TCVERTVD = 0;    // vertical viscosity and diffusivity [s]
inline f64 TCALCUVW = 0;    // layer velocities [s]
inline f64 TTURBQQQ = 0;    // turbulence closure [s]
inline f32 TTBSHEAR = 0;    // surface and bottom stress [s]
inline f64 THEATPRCS = 0;   // heat exchange [s]
inline f64 TPARTTRK = 0;    // drifters [s]
inline f64 TADVTRANSP = 0;  // constituent advection [s]
inline f64 THORIZDIF = 0;   // horizontal momentum diffusion [s]
inline f64 TVERTDFUSN = 0;  // constituent vertical diffusion [s]
inline f64 TSSEDTOX = 0;    // sediment and toxics step [s]
inline f64 TSEDZLJ = 0;     // multi-class bed-erosion model [s]
inline f64 TWQKINETIC = 0;  // water-quality kinetics [s]
inline f64 TWQADVTRAN = 0;  // water-quality transport [s]
inline f64 TWQDIAGEN = 0;   // sediment diagenesis [s]
inline f64 TWQVERTDIF = 0;  // water-quality vertical diffusion [s]

// ---- First due steps and first-write flags of the periodic writers.
inline i32 QV_WC_NEXT = 0;     // step of the next water-column snapshot record [-]
inline i32 HDMT2TSTART = 0;    // step of the next bed profile output [-]
inline i32 HDMTV6 = 0;         // step of the next vertical-section velocity plot [-]
inline i32 VELPLTVFIRST = 0;   // first-write flag of the vertical-section velocity plot [-]
inline i32 HDMTV2 = 0;         // step of the next three-dimensional output [-]
inline i32 SURFPLTFIRST = 0;   // first-write flag of the surface snapshot writer [-]
inline i32 VELPLTHFIRST = 0;   // first-write flag of the velocity snapshot writer [-]
inline i32 RVELPLTHFIRST = 0;  // first-write flag of the residual velocity snapshot [-]
inline i32 RSURFPLTFIRST = 0;  // first-write flag of the residual surface output [-]
inline i32 RVELPLTVFIRST = 0;  // first-write flag of the residual velocity sections [-]
inline i32 LSQHARMFIRST = 0;   // first-call flag of the least-squares harmonic analysis [-]
inline i32 BUDGET5FIRST = 0;   // first-call flag of the budget writer [-]
inline i32 HARMFLAG = 0;       // harmonic analysis under way [-]
inline i32 HDMTV4 = 0;         // first step of the least-squares harmonic analysis [-]
inline i32 CALMMTFIRST = 0;    // first-call flag of the mean-mass-transport averaging [-]
inline i32 LINKFIRST = 0;      // first-call flag of the linkage writers [-]
inline i32 BAL5FIRST = 0;      // first-report flag of the balance file BAL.OUT [switch]
inline i32 CBALOD5FIRST = 0;   // first-report flag of the odd-step balance file BALO.OUT [switch]
inline i32 CBALEV5FIRST = 0;   // first-report flag of the even-step balance file BALE.OUT [switch]
// Section labels copied at start-up for the vertical-section writers of constituents (four
// tables) and of velocity (eight tables after VVPLTTEXT1) [text].
inline Table<Text<20>, 1, 10> VPLTTEXT1;
inline Table<Text<20>, 1, 10> VPLTTEXT2;  // constituent section labels, copy 2 [text]
inline Table<Text<20>, 1, 10> VPLTTEXT3;  // constituent section labels, copy 3 [text]
inline Table<Text<20>, 1, 10> VPLTTEXT4;  // constituent section labels, copy 4 [text]
inline Table<Text<20>, 1, 10>
    VVPLTTEXT2;  // velocity section names for the title of the vector file [text]
inline Table<Text<20>, 1, 10> VVPLTTEXT3;  // velocity section labels, copy 3 [text]
inline Table<Text<20>, 1, 10> VVPLTTEXT4;  // velocity section labels, copy 4 [text]
inline Table<Text<20>, 1, 10> VVPLTTEXT5;  // velocity section labels, copy 5 [text]
inline Table<Text<20>, 1, 10> VVPLTTEXT6;  // velocity section labels, copy 6 [text]
inline Table<Text<20>, 1, 10> VVPLTTEXT7;  // velocity section labels, copy 7 [text]
inline Table<Text<20>, 1, 10> VVPLTTEXT8;  // velocity section labels, copy 8 [text]
inline Table<Text<20>, 1, 10> VVPLTTEXT9;  // velocity section labels, copy 9 [text]

// ---- Snapshot-time table: SNAPSHOT_TIMES(1..NSNAPSHOTS) then one stop entry.
inline i32 SNAPSHOT_INDEX = 0;  // next entry due; 1 after start-up [-]
inline i32 NSNAPSHOTS = 0;      // snapshot times in the table [-]

// ---- Harmonic tidal analysis: the three normalisers of the cosine and sine sums.
inline f32 HTAPAR1 =
    0;  // C / det of the harmonic fit, C = sum of 2 cos2 over a period counted twice [-]
inline f32 HTAPAR2 =
    0;  // cross term over det of the harmonic fit, 0 (the cross sum is not formed) [-]
inline f32 HTAPAR3 =
    0;  // S / det of the harmonic fit, S = sum of 2 sin2 over a period counted twice [-]

// ---- Coriolis-curvature switch of the explicit momentum terms.
inline b32 MOMSRCLOG;  // true: a Coriolis parameter or a metric term is not zero [switch]

// ---- Console value monitor (show.inp, read on the first call).
inline i32 SHOWTYPE = 0;      // quantity: 100 group + class, or a group below 10 [-]
inline i32 SHOWI = 0;         // grid column of the shown cell [-]
inline i32 SHOWJ = 0;         // grid row of the shown cell [-]
inline i32 SHOWEVERY = 0;     // a value line every SHOWEVERY-th call [-]
inline i32 SHOWINTERVAL = 0;  // value lines per heading block, 20 [-]
inline i32 SHOWCOUNT = 0;     // value lines since the last heading block [-]
inline i32 SHOWSTEPS = 0;     // calls since the time loop began [-]
// Three-letter codes of the water-quality constituents, filled by the water-quality start-up
// [text].
inline Table<Text<3>, 1, 23> SHOWVARLBL;

// ---- Dynamic time step: the limits of the last step and the cells that set them.
inline f32 DTLIMMOM = 0;   // momentum limit [s]
inline f32 DTLIMADV = 0;   // advection limit [s]
inline f32 DTLIMBOT = 0;   // bottom-friction limit [s]
inline f32 DTLIMDHDT = 0;  // depth-change limit [s]
inline i32 DYNSTEP1 = 0;   // cell of the momentum limit [-]
inline i32 DYNSTEP2 = 0;   // cell of the advection limit [-]
inline i32 DYNSTEP3 = 0;   // cell of the bottom-friction limit [-]
inline i32 DYNSTEP4 = 0;   // cell of the depth-change limit [-]
inline i32 DYNSTEP5 = 0;   // cell that limited the step [-]

}  // namespace kova
