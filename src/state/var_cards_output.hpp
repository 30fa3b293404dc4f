// Settings of the control-file cards C46 to C90 that no pre-scan reads: buoyancy and
// temperature codes, grid origin, dumps, plots, sections, three-dimensional output,
// time series and profiles, and the closing time settings of the run (step count, DT
// and the profile window). Zero when the program starts; the control-file reader sets them.
#pragma once

#include "common/types.hpp"
#include "state/var_global_mod.hpp"

namespace kova {

// ---- Card C46 (derived).
inline i32 BUOYLINEAR = 0;  // 1: buoyancy linear in salinity (BUOYSCALE given as the code 2.0) [-]
inline i32 ISTEMPINI = 0;   // 1: REFTEM was given negative, which also asks for TEMP.INP [-]

// ---- Card C69: cell centres X = C69PAR1 + (I C69PAR2 + C69PAR3)/60, Y likewise with J.
inline f32 C69PAR1 = 0;  // origin of X [coordinate unit]
inline f32 C69PAR2 = 0;  // cell spacing in X [1/60 coordinate unit]
inline f32 C69PAR3 = 0;  // offset in X [1/60 coordinate unit]
inline f32 C69PAR4 = 0;  // origin of Y [coordinate unit]
inline f32 C69PAR5 = 0;  // cell spacing in Y [1/60 coordinate unit]
inline f32 C69PAR6 = 0;  // offset in Y [1/60 coordinate unit]

// ---- Card C70 (dump files).
inline i32 DUMPSW = 0;     // > 0: dumps while the model time is inside HDMTC70V4 .. HDMTC70V5 [-]
inline i32 DUMPOPT2 = 0;   // option of the dump writer [-]
inline i32 C70V3 = 0;      // steps between dumps inside the window [-]
inline f32 HDMTC70V4 = 0;  // start of the dump window [card C8 time unit]
inline f32 HDMTC70V5 = 0;  // end of the dump window [card C8 time unit]
inline i32 DUMPOPT6 = 0;   // surface elevation in the dumps when > 0 [switch]
inline i32 DUMPOPT7 = 0;   // > 0: dump the horizontal velocities UUU and VVV [code]
inline i32 DUMPOPT8 = 0;   // > 0: dump the vertical velocity WWW [code]
inline i32 DUMPOPT9 = 0;   // > 0: dump the constituent and bed fields [switch]
inline i32 DUMPOPT10 =
    0;  // offset added to each encoded integer of the scaled-integer dump records [count]
inline i32 DUMPOPT = 0;  // first-call flag of the dump writer, 1 after card C70 [-]
inline i32 HDMTV3 = 0;   // step counter compared with C70V3, 1 after card C70 [-]

// ---- Card C71 (derived): the water-column snapshot file QV_WC.OUT.
inline i32 QV_WC_FLAG = 0;  // 1: the time loops write QV_WC.OUT [-]
inline i32 QV_WC_NPER = 0;  // snapshots of QV_WC.OUT per reference period [-]

// ---- Card C71A (bed output).
inline i32 BEDPLTSW = 0;  // bed-output schedule switch: 0 off, 1 through the run, 2 last period [-]
inline i32 QV_BED_FLAG = 0;  // >= 1: bed snapshot file QV_BED.OUT (two or more bed layers) [-]
inline i32 C71AV3 = 0;       // bed outputs per reference period [-]
inline i32 C71AV4 = 0;       // read and echoed only [as read]
inline i32 BEDPLTOPT5 = 0;   // at least 1: the bed-plot writer writes BEDBDN.OUT [switch]
inline i32 C71AV6 = 0;       // read and echoed only [as read]
inline i32 BEDPLTOPT7 =
    0;  // at least 1: BEDPOR.OUT is written (only with BEDPLTOPT9 >= 1) [switch]
inline i32 BEDPLTOPT8 =
    0;  // BEDSED.OUT: 1 cohesive class masses, 2 or more volume fractions, <= 0 none [code]
inline i32 BEDPLTOPT9 =
    0;  // BEDSND.OUT: 1 sand class masses, 2 or more volume fractions, <= 0 no sand files [code]
inline i32 BEDPLTOPT10 =
    0;  // at least 1: BEDVDR.OUT is written (only with BEDPLTOPT9 >= 1) [switch]
inline i32 SEDDIAGOPT = 0;  // >= 1: the sediment steps write their diagnostics [-]
inline i32 BEDPLTFLAG = 0;  // first-call flag of the bed-plot writer, 1 after card C71A [-]

// ---- Card C71B (food-chain averaging).
inline i32 IFOODCHAIN = 0;    // >= 1: the toxic steps and the time loop run the averaging [-]
inline i32 FOODCHAINOPT = 0;  // option of the averaging [-]
inline f32 FOODCHAINPAR = 0;  // parameters of the averaging [as read]
inline f32 FOODC71B4 = 0;     // as FOODCHAINPAR [as read]

// ---- Cards C72, C73 (surface-elevation and velocity snapshots).
inline i32 SURFPLTSW = 0;   // surface snapshot schedule switch; 100: times of SNAPSHOTS.INP [-]
inline i32 C72V2 = 0;       // surface snapshots per reference period [-]
inline i32 RSURFPLTSW = 0;  // > 0: residual surface output prepared; 1: written [-]
inline i32 SURFPLTOPT = 0;  // option of the surface writer [-]
inline i32 VELPLTOPT = 0;   // velocity snapshot schedule switch [-]
inline i32 VELPLTV2 = 0;    // velocity snapshots per reference period [-]
inline i32 RVELPLTOPT = 0;  // residual velocity snapshot switch [-]
inline i32 VELPLTV4 = 0;    // option of the velocity snapshot writer [-]

// ---- Cards C74 to C79 (vertical sections; at most 10 of each kind).
inline i32 NSECTSALV = 0;                  // constituent sections (rows of C75) [-]
inline i32 NSECTVELV = 0;                  // velocity sections (rows of C78) [-]
inline i32 C77V2 = 0;                      // velocity-section plots per reference period [-]
inline i32 C77V3 = 0;                      // velocity-section schedule switch [-]
inline i32 C77V4 = 0;                      // > 0: residual velocity sections [-]
inline Table<Text<20>, 1, 10> VSECTTITLE;  // title of each constituent section [text]
inline Table<Text<20>, 1, 10> VVPLTTEXT1;  // title of each velocity section [text]

// ---- Card C80 (derived): call counters of the three-dimensional writers.
inline i32 NCALL3D = 0;  // calls of the three-dimensional writer [-]
inline i32 NRCAL3D = 0;  // calls of the residual three-dimensional writer [-]

// ---- Card C81: per variable its switch (> 0 writes the file), its scaling option (0
// bounds 255 and 0, 1 the field's range, else the two bounds given) and the two bounds of
// its scaling to 0..255, stored in the variables as named, whatever they say.
inline i32 O3DSW1 = 0;    // U velocity (UUU3D) [switch]
inline i32 O3DSW2 = 0;    // V velocity (VVV3D) [switch]
inline i32 O3DSW3 = 0;    // W velocity (WWW3D) [switch]
inline i32 O3DSW4 = 0;    // salinity (SAL3D) [switch]
inline i32 O3DSW5 = 0;    // temperature (TEM3D) [switch]
inline i32 O3DSW6 = 0;    // dye (DYE3D) [switch]
inline i32 O3DSW7 = 0;    // cohesive sediment (SED3D) [switch]
inline i32 O3DSW8 = 0;    // non-cohesive sediment (SND3D) [switch]
inline i32 O3DSW9 = 0;    // toxics (TOX3D) [switch]
inline i32 OUT3DN1 = 0;   // scaling options of the nine variables, same order [-]
inline i32 OUT3DN2 = 0;   // as OUT3DN1 [code]
inline i32 OUT3DN3 = 0;   // as OUT3DN1 [code]
inline i32 OUT3DN4 = 0;   // as OUT3DN1 [code]
inline i32 OUT3DN5 = 0;   // as OUT3DN1 [code]
inline i32 OUT3DN6 = 0;   // as OUT3DN1 [code]
inline i32 OUT3DN7 = 0;   // as OUT3DN1 [code]
inline i32 OUT3DN8 = 0;   // as OUT3DN1 [code]
inline i32 OUT3DN9 = 0;   // as OUT3DN1 [code]
inline f32 UUU3DHI = 0;   // upper bound of U [m/s]
inline f32 UUU3DLO = 0;   // lower bound of U [m/s]
inline f32 VVV3DHI = 0;   // upper bound of V [m/s]
inline f32 VVV3DLO = 0;   // lower bound of V [m/s]
inline f32 WWW3DHI = 0;   // upper bound of W [m/s]
inline f32 WWW3DLO = 0;   // lower bound of W [m/s]
inline f32 OUT3DLO4 = 0;  // upper bound of salinity (row value 4) [psu]
inline f32 OUT3DHI4 = 0;  // lower bound of salinity (row value 5) [psu]
inline f32 TEM3DHI = 0;   // upper bound of temperature [deg C]
inline f32 TEM3DLO = 0;   // lower bound of temperature [deg C]
inline f32 OUT3DLO6 = 0;  // upper bound of dye (row value 4) [g/m3]
inline f32 OUT3DHI6 = 0;  // lower bound of dye (row value 5) [g/m3]
inline f32 OUT3DLO7 = 0;  // upper bound of cohesive sediment (row value 4) [mg/l]
inline f32 OUT3DHI7 = 0;  // lower bound of cohesive sediment (row value 5) [mg/l]
inline f32 SND3DHI = 0;   // upper bound of non-cohesive sediment [mg/l]
inline f32 SND3DLO = 0;   // lower bound of non-cohesive sediment [mg/l]
inline f32 TOX3DHI = 0;   // upper bound of toxics [ug/L]
inline f32 TOX3DLO = 0;   // lower bound of toxics [ug/L]

// ---- Card C84 (derived).
inline i32 TMSRFIRST = 0;  // first-call flag of the time-series writer, 1 after card C84 [-]
inline i32 HDMTV5 = 0;     // step counter compared with TSOUTV5, 1 after card C84 [-]

// ---- Card C88, besides the counts.
inline f32 VSFPTSCALE = 0;  // seconds per unit of the profile times of card C90 [s]
inline f32 VSFPTSHIFT = 0;  // shift added to the profile times before scaling [C90 unit]
inline i32 VSFPFIRST = 0;   // first-call flag of the vertical-profile writer, 1 after C88 [-]

// ---- Closing time settings, after card C90.
inline i32 NSTEPTOTAL = 0;  // steps of the run, NPERIODS x NSTEPSPERIOD (first value) [-]
inline f32 DT = 0;          // time step, NDTMULT x REFPERIOD / NSTEPSPERIOD [s]
inline i32 HDMTV1 = 0;      // first step of the profile window (one before the first profile) [-]
inline i32 HDMTV7 = 0;      // last step of the profile window (one after the last profile) [-]

}  // namespace kova
