// Sediment formula functions: mixture viscosity, cohesive settling and deposition
// probability, sand settling velocity, critical Shields parameter, hindered settling,
// near-bed equilibrium concentration and height, and the suspended/bed-load split.
// All are single precision and carry their own constants (gravity 9.82 or 9.8 m/s2,
// kinematic viscosity 1e-6 m2/s), not the model's GRAV.
#pragma once

#include "common/types.hpp"

namespace kova {

// Kinematic viscosity of the water-sediment mixture [m2/s] at cohesive concentration
// c [mg/L]; 1e-6 at c = 0, unclipped for negative c.
f32 CSEDVIS(f32 c);

// Cohesive settling velocity [m/s, down] at concentration sed [mg/L] by flocculation
// option isopt (1..7; any other gives 0). shear is the option's shear measure: none
// (1), shear rate [1/s] (2, 5), kinematic stress [m2/s2] (3, 4, 6, 7). l is the
// caller's cell; the result does not depend on it.
f32 CSEDSET(i32 l, f32 sed, f32 shear, i32 isopt);

// Probability of deposition (0..1) at bed stress taub above the critical deposition
// stress taud (both kinematic, m2/s2).
f32 FPROBDEP(f32 taud, f32 taub);

// Settling velocity [m/s] of a grain of diameter d [m] and specific gravity sg.
f32 SETSTVEL(f32 d, f32 sg);

// Critical Shields parameter thetac of a grain of diameter d [m] and specific gravity
// sg, with the critical kinematic stress taucr [m2/s2], the dimensionless diameter
// dstar and the critical shear velocity ustarc [m/s].
void SETSHLD(f32& taucr, f32& thetac, f32 d, f32 sg, f32& dstar, f32& ustarc);

// Hindered-settling factor (1 - vfac * c)^nexp of concentration c [g/m3].
f32 CSNDSET(f32 c, f32 vfac, i32 nexp);

// Near-bed equilibrium concentration [g/m3] of a sand class by option iopt (1..5;
// any other stops the run). d, d50 grain and bed mean diameters [m]; ws settling
// velocity [m/s]; taucr, tau critical and bed stress [m2/s2]; sigphi bed sorting on
// the phi scale; zrel reference height / depth; voidr bed void ratio; ihide > 0
// turns hiding on.
f32 CSNDEQC(f32 d, f32 sg, f32 ws, f32 taucr, f32 tau, f32 d50, f32 sigphi, f32 zrel, f32 voidr,
            i32 iopt, i32 ihide);

// Reference height of the equilibrium concentration as a fraction of depth h [m] by
// option iopt (1..5; any other stops the run). gpd = (sg - 1) * gravity * d [m2/s2].
f32 CSNDZEQ(f32 d, f32 gpd, f32 taucr, f32 tau, f32 d50, f32 h, i32 iopt, f32 sg, f32 ws);

// Share (0..1) of a sand class moving in suspension (ibl != 1) or as bed load
// (ibl == 1) by split mode 0..4 (others give 0); isel 0 takes shear velocity ustar1,
// any other ustar2; rcrit is the threshold of shear velocity / settling velocity.
f32 FSEDMODE(f32 ws, f32 ustar1, f32 ustar2, f32 rcrit, i32 mode, i32 isel, i32 ibl);

}  // namespace kova
