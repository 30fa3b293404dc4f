// The toxic contaminants: what src/toxics offers to the sediment step and to the program.
// Toxic in the water is a total concentration of all phases [ug/L = mg/m3], in the bed a
// mass per unit bed area of each layer [mg/m2]; carriers sorb by partition coefficients
// [m3/g] times carrier amounts [g/m3 in the water, g/m2 in the bed]. Fluxes are positive
// upward (from the bed into the water).
#pragma once

#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// ---- The toxics sub-model record: on while toxics are transported; its end of run writes
// the last, incomplete food-chain period of the two-time-level loop.
bool toxics_on();
void toxics_end(const StepCall& c);

// ---- Organic carbon of the bed classes (POCBOPT 4): the carbon fraction FPOCBEDCL of the
// first four sediment classes of each bed layer from the class volume fractions, scaled to
// the layer's bulk fraction FPOCTAB. Mode 0 every layer up to the top one, mode 1 the top
// layer only, any other mode nothing. Classes beyond NSED + NSND count as empty and are not
// written.
void SETFPOCB(i32 mode);

// ---- Bed partition of every toxic in every bed layer among its carriers. The partition
// fills TOXINT1, the carrier fractions TOXFPB and the dissolved and DOC-complexed fractions
// TOXBAUX1/2, and leaves the total carrier weight [m] in TOXBFPART; the finish turns that
// into the particulate fraction. Layers of zero thickness, or with no pore water and no
// carrier, get zero fractions.
void bed_toxic_partition();
void bed_toxic_finish();
// The class factor of the bed (FPOCBEDCL) or water (FPOCWCL) partition for toxic nt: the
// organic-carbon fraction of the class for a toxic that partitions on organic carbon,
// 1 for one that does not (TOXC44OPT <= 0).
bool toxic_uses_carbon(i32 nt);

// ---- Water-column toxic step of one sediment step: phases in water and bed, settling,
// deposition, resuspension, bed-load and bank-pair transport, the implicit update of the
// water column with the top bed layer, and the armour-layer exchange. Needs ISTRAN(5) > 0.
void CALTOX();

// ---- Bed toxic step: pore-water flow, diffusion and particle mixing through the active bed
// layers, exchange with the bottom water layer, the column mass kept; TOXBEDFLX [mg/m2/s].
void CALTOXB();

// ---- First-order loss of every toxic over one sediment step, in the water and in the bed.
// A rate with 1 + DTSTEP k <= 0 stops the run naming card C43.
void TOXCHEM();

// ---- Food-chain means by zone and period (mode 0: one sediment step; mode 1: the end of
// the run, which closes the open period), appended to FOODCHAIN.OUT with debug on.
void FOODCHAIN(i32 mode);

// ---- Particle-mixing coefficients PMIXDIFF of the bed-layer faces for toxic nt (marked by
// PMIXTOX); no step calls it.
void PARTMIX(i32 nt);

}  // namespace kova
