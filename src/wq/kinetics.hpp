// The water-column kinetics: one kinetic step of the reactions of the water-quality
// constituents in every cell and layer, after their transport. Option 0 reacts DOC, ammonium
// and oxygen only; option 1 is the full eutrophication kinetics. The temperature-table index
// with its out-of-table report is shared by every option.
#pragma once

#include "common/blocks.hpp"
#include "common/types.hpp"
#include "state/state.hpp"

namespace kova {

// Kinetics option 0 over DTWQACT: DOC, NH4 and DO of every cell and layer.
void WQSKE0();
// Kinetics option 1 over DTWQACT: every active constituent, layer by layer from the surface.
void WQSKE1();
// Kinetics options 2, 3 and 4 over DTWQACT: the full kinetics of every constituent, layer by
// layer from the surface; 3 without reaeration under ice, 4 over the option's cell blocks with
// canopy shading and each cell's own solar light.
void WQSKE2();
void WQSKE3();
void WQSKE4();
// The one implementation of options 2, 3 and 4, the option given.
void wq_full_kinetics(i32 option);

// How an option reports a wet (option 0: any) cell whose temperature lies outside the tables.
enum class WqTempReport {
  kOption0,      // every cell: ERROR.LOG record with E fields, console F13.4
  kOption1,      // wet cells: ERROR.LOG record with TIMEDAY and both temperatures, console E13.4
  kOption2,      // wet cells: ERROR.LOG record with E fields, console F13.4
  kConsoleOnly,  // wet cells: the console line of option 2 alone (options 3 and 4)
};

// Index of the temperature table entry nearest to t, NINT((t - TEMTBLMIN)/TEMTBLSTEP) + 1,
// halves away from zero, not yet limited to the table. The quotient is limited to
// -1 .. NWQTEMP + 1 in floating point first, so any finite t gives an index in
// 0 .. NWQTEMP + 2 and the conversion cannot overflow.
i32 wq_temperature_entry(f32 t);

// The same, limited to 1 .. NWQTEMP.
inline i32 wq_temperature_index(f32 t) {
  const i32 i = wq_temperature_entry(t);
  return i < 1 ? 1 : (i > NWQTEMP ? NWQTEMP : i);
}

// Checks the temperatures of every layer (surface first) and cell in the order a kinetic step
// meets them: a temperature that is not finite stops the run naming I, J, K and the step; one
// outside the tables is reported as the option does. The kinetics run it once per step before
// their cell loops, so the reports keep their order whatever the thread count.
void wq_check_temperatures(WqTempReport how);

// ---- Pieces every full kinetics option shares.

// Mean over a layer of e x exp(-x) for the light falling from xt at the layer top to xb at its
// bottom, both divided by the optimum light, tau the optical thickness of the layer
// (extinction times thickness) [-]. Below a tau of 1e-4 the mean is its limit, the value at
// the top: the difference quotient loses its digits there and is 0/0 with no extinction.
f32 wq_light_factor(f32 xt, f32 xb, f32 tau, f32 e);

// Surface reaeration rate of cell l in zone z before the inverse thickness and temperature
// factor: the zone's flow formula IWQKA(z) on the surface-layer velocities and depth plus the
// wind term, both times the zone multiplier WQKAOPT(z) [m/day]. The wind speed is capped at
// wind_cap [m/s]; formula 0 has no wind term.
f32 wq_reaeration_velocity(i32 l, i32 z, f32 wind_cap);

// Benson-Krause oxygen saturation at temperature tc [degC] and salinity s [psu] [g/m3].
f32 wq_oxygen_saturation(f32 tc, f32 s);

// The parts of an algal group's net growth rate in a cell [1/day]: growth, basal metabolism,
// predation and settling out of the layer.
struct WqGrowthParts {
  f32 growth, metabolism, predation, settling;
};

// Stops the run when an algal group's net growth rate times half the kinetic step, a, is 1 or
// more: the implicit factor 1/(1 - a) is then infinite or negative, and the message says what
// step would take it. When a is not a number (a field of the water gone to overflow makes it) no
// step would: the message names the parts of the rate that are not numbers and the state of the
// cell and layer the kinetics read that is not one (a concentration, the light, the depth, the
// flow). The message names a by the option's symbol for it.
void wq_check_half_step_rate(f32 a, const char* group, i32 l, i32 k, const WqGrowthParts& parts,
                             const char* symbol = "A");

// Settling velocity of the suspended solids on which phosphate and silica sorb (IWQSRP 2)
// [m/day]: that of sediment class 1, which the control file gives in m/s.
inline f32 wq_sorbent_settling() { return 86400.0f * SEDCLSP4(1); }

// After the bottom layer: the dissolved phosphate and silica and the particulate metal of
// every layer that the next step's limitation and sorption read, then (diagenesis on) the
// depositional fluxes of the block's cells from the new bottom-layer values [g/m2/day].
void wq_dissolved_and_deposition(const CellBlock& b);

// The output counters of one kinetic step: the steps and the sum of their model times in
// time-series units.
void wq_count_kinetic_step();

// The cell blocks of a kinetic step, each block running its cells through every layer; a
// team only when the cell-layers are enough to pay for it. Without blocks set up (a state
// made by hand) the cells form one block.
template <class F>
void wq_kinetic_blocks(F&& body) {
  const i32 nd = NDOMAIN >= 1 ? NDOMAIN : 1;
  const i32 size = NDOMAIN >= 1 ? DOMAINSIZE : (LA > 1 ? LA - 1 : 1);
  parallel_region_if(team_pays(static_cast<long>(LA - 1) * KC),
                     [&] { blocks_static(nd, size, LA, body); });
}

}  // namespace kova
