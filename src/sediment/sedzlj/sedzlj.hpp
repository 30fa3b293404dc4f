// The multi-class bed-erosion model: a layered bed built from measured sediment cores, eroded
// layer by layer at tabulated rates, with an armouring active layer, bed load of the coarse
// classes, settling through the water column and optional bed change. Its start-up reader,
// its step driver and the routines the driver calls, each testable on its own.
#pragma once

#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// The sub-model record's switch: the bed-model card value 98 or 99.
bool sedzlj_on();

// Start-up: reads bed.sdf, erate.sdf, core_field.sdf (core-map layout only) and the wave file,
// builds the bed of every cell and its mirror in the default bed, prints the summary.
void SEDIC();

// The bed in the restart: SEDZLJRST.OUT at every restart write (the sub-model record's restart
// part), read back from sedzljrst.inp in a restarted run's loop start-up in place of the bed
// SEDIC built from the cores.
void sedzlj_restart();
void sedzlj_start_up(const StepCall& call);

// One sediment step of the model (both variants), in place of the cohesive step.
void SEDZLJ_MAIN();

// Bed shear stress ZLJTAU of every wet cell deeper than 0.5 m [dyn/cm2].
void SEDZLJ_SHEAR();
// Bed-slope factors of the critical stress and of the bed load.
void SEDZLJ_SLOPE();
// Bed load of the coarse classes: flags, suspension fractions, layer and fluxes.
void BEDLOADJ();
// Deposition, active layer, layer erosion and exchange of one wet cell.
void SEDZLJ(i32 l);
// Bed elevation and depth from the bed change; stops the run on a negative wet depth.
void MORPHJ();

namespace zlj {

// The table lookups of the erosion step.
struct SizeBracket {
  i32 lo = 1, hi = 2;
  f64 s_lo = 0, s_hi = 0;  // the bracketing sizes truncated to whole micrometres
  f64 d = 0;               // the mean size, clamped to the ends of the table
};
struct StressBracket {
  i32 lo = 1, hi = 2;
  f64 w_lo = 0, w_hi = 0;
};
f64 mean_size(i32 k, i32 l);  // mass-weighted mean grain size of layer K of cell L [um]
SizeBracket size_bracket(f64 d);
StressBracket stress_bracket(f64 tau);
f64 critical_stress(i32 k, i32 l, const SizeBracket& s);        // [dyn/cm2]
f64 erosion_rate(i32 k, i32 l, f64 tau, const SizeBracket& s);  // [g/cm2/s], >= 0

// Probability of deposition of class k at stress tau: linear for fine classes, of
// error-function form for classes of 200 um and more [-].
f64 deposition_probability(i32 k, f64 tau);
// The error function by its rational approximation, odd in x.
f64 erf_approx(f64 x);

// The pieces of SEDZLJ(L), in their order; deposit results per class.
struct Deposits {
  f64 dsus[64] = {};
  f64 dbl[64] = {};
  f64 total = 0;
};
void deposition_step(i32 l, Deposits& dep);
void active_layer_step(i32 l);

// The water-column settling of class ns over every cell: the cascade from layer KC down to
// layer `lowest` (2 in variant 1, 1 in variant 2) and the settling correction with its column
// solve. Each layer's concentration is SED with its remainder SEDREM: what a layer loses the
// next one (or the bed) takes exactly, and the interior fluxes SEDFLUXK(L, 1..KC-1) are what
// crossed each interface over the step, the change of the mass above it. What settles into
// layer 1 from layer 2 (variant 1) is left in SETTLEOUT(L, NS) for the bed exchange.
void settle_cascade(i32 ns, i32 lowest);
void settle_correction(i32 ns);

// Mass per unit area of one bed-load class now in the bed-load layer of cell L [g/cm2].
f64 bedload_mass(i32 l, i32 ns);

// What the bed holds of class ns in the cells the balances count (weighted by WQBCMASK):
// its layers, its bed-load layers and the exchange between them the last erosion step left
// for the next bed-load step [g].
f64 class_bed_mass(i32 ns);
// Mass of class ns the last bed-load step carried out of those cells, into cells the balances
// leave out (the concentration open boundaries); negative when more came in [g].
f64 class_bedload_out(i32 ns);

}  // namespace zlj
}  // namespace kova
