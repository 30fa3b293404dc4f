// Scalar settings of the sediment, bed and toxic cards of the control file (C36A to C42A)
// and the values derived from them, each with its start value and meaning. The counts and
// the options the pre-scans also read live with the global state.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- Card C36A (roughness and sediment-step placement; values 1 and 6 with the global state).
inline i32 ISEDOPT36A2 = 0;  // option of the sediment step (0 and 1 differ) [-]
inline i32 SEDSTEPOPT = 0;   // 1 or more moves the sediment step within the two-level step [-]
inline f32 SEDROUGHPAR =
    0;                    // roughness parameter of the sediment and bottom-stress steps [as read]
inline f32 SEDC36A5 = 0;  // second roughness parameter of the sediment step [as read]

// ---- Card C36B (armouring and bed load).
inline i32 C36BOPT1 = 0;     // stored, not used [-]
inline i32 ISNDAL = 0;       // sand armouring: 2 active armour layer, below 2 plain top layer [-]
inline i32 SSEDOPT3 = 0;     // option of the sediment step [-]
inline i32 IALSTUP = 0;      // armour start-up: above 0 with ISNDAL = 2 checks bed thickness [-]
inline i32 BEDLDFORM = 0;    // bed-load formula option (1, 2) [-]
inline f32 ACTLAYERTHK = 0;  // active-layer thickness [m]
inline f32 BEDLOADPAR1 = 0;  // bed-load parameter of the bed-load and sand steps [-]
inline f32 BEDLOADPAR2 = 0;  // second bed-load parameter [-]

// ---- Card C37 (sediment step, consolidation, porosity and void ratios).
inline i32 NSEDSTEP = 0;  // hydrodynamic steps per sediment step [-]
inline i32 IBEDCONSOL =
    0;  // consolidation: 0 none, 1 simple, 9 mapped, 99 power law, else finite [code]
inline i32 IBEDMORPH = 0;   // bed morphology: the bed elevation follows bed change [-]
inline f32 C37PAR4 = 0;     // bed-layer parameter of the bed-layer step [-]
inline f32 C37PAR5 = 0;     // porosity of the sand bed, 0 <= n < 1 [-]
inline f32 C37PAR6 = 0;     // sqrt(C37PAR6 * C37PAR7): concentration of certain deposition [mg/L]
inline f32 C37PAR7 = 0;     // see C37PAR6 [mg/L]
inline f32 C37PAR8 = 0;     // void ratio of newly deposited cohesive bed [-]
inline f32 EVOIDFINAL = 0;  // final void ratio of consolidation; C37PAR8 when IBEDCONSOL = 0 [-]
inline f32 CONSOLRATE = 0;  // consolidation rate [as read]
inline i32 SEDSTEPCNT = 0;  // hydrodynamic steps since the last sediment step [-]
inline f32 BEDSCAL3C = 0;   // void ratio of the sand bed, C37PAR5 / (1 - C37PAR5) [-]

// ---- Card C38 (consolidation constitutive functions).
inline i32 ICONSOLFN = 0;  // constitutive option of consolidation stress and conductivity [-]
inline f32 BEDCONSP1 =
    0;  // consolidation parameter 1 (a of a x^b + c for IBEDCONSOL = 99) [as read]
inline f32 BEDCONSP2 = 0;  // consolidation parameter 2 (b) [as read]
inline f32 BEDCONSP3 = 0;  // consolidation parameter 3 (c) [as read]
inline f32 BEDCONSP4 = 0;  // consolidation parameter 4 [as read]
inline f32 BEDCONSP5 = 0;  // consolidation parameter 5 [as read]
inline f32 BEDCONSP6 = 0;  // consolidation parameter 6 [as read]

// ---- Cards C39 to C42A (sediment classes).
inline f32 SEDPAR1 = 0;      // morphology step reports a negative depth at least this large [m]
inline f32 TBXYPAR78 = 0;    // smallest sand critical stress, 1000 without sand [m2/s2]
inline i32 IBEDLOAD = 0;     // above 0 the sand step runs the bed load (last C42A row) [-]
inline i32 BEDLOADOPT = 0;   // bed-load option (last C42A row) [-]
inline f32 BEDLOADPAR3 = 0;  // bed-load parameter (last C42A row) [-]

}  // namespace kova
