// Per-cell steps that the two consolidation routines (CALBED, CALBED9) share: the constant
// porosity of the top layer, the relaxation towards a final void ratio with the pore water it
// expels, the layer totals and bulk densities, and the reset of the bed-load boundary cells.
// Private to src/sediment.
#pragma once

#include "common/blocks.hpp"
#include "common/types.hpp"

namespace kova::consolidation {

// Top layer of cell l brought to void ratio e0 keeping its solids; the pore water it gives
// off leaves through the surface (BANKFLUXA, m/s) and the faces below carry the base inflow.
void constant_porosity_top(i32 l, f32 e0);

// The relaxation law CONSOLRATE selects, with its decay factor per step.
enum class Relaxation : i32 { Exponential, AtOnce, ToStored };
Relaxation relaxation(f32& factor);

// Every layer of cell l (ToStored: the top two) relaxed by the law, previous level kept, solids
// kept; then porosities of both levels and the pore-water discharge of every face.
void relax_cell(i32 l, Relaxation law, f32 factor);

// Porosity of both levels of layers 1..KBT(l), and the upward pore-water discharge through
// every face from the base inflow plus the water each layer expels (solids thickness times
// its void-ratio loss, per second).
void porosity_and_expelled_water(i32 l);

// Class totals and bulk density of every layer 1..KB of the cells of block b.
void totals_and_density(const CellBlock& b);

// The beds of the bed-load connection cells back to their initial porosity and void ratio,
// their thickness and bulk density from the solids they hold.
void reset_boundary_cells();

}  // namespace kova::consolidation
