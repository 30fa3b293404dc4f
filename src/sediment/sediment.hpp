// The sediment bed and its sub-model: what src/sediment offers to the program and to the
// later sediment step. The bed state itself lives in the model state (arrays_bed.def).
#pragma once

#include <string>

#include "common/blocks.hpp"
#include "common/farray.hpp"
#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// ---- Bed-property functions of one bed layer. Bulk densities in kg/m3, void ratios [-];
// stresses kinematic [m2/s2], erosion rates [g/m2/s]. Pure functions, single precision.

// Critical stress for surface erosion of a cohesive layer by option iopt (1..5; any other
// stops the run). bden bulk density; tauref reference stress; vdrref reference void ratio;
// vdr, vdr2 the layer's void ratio as options 2 and 3 read it; l the caller's cell (unused).
f32 CSEDTAUS(f32 bden, f32 tauref, f32 vdrref, f32 vdr, f32 vdr2, i32 iopt, i32 l);
// Surface erosion rate by option iopt (1..5; any other gives 0); resref reference rate.
f32 CSEDRESS(f32 bden, f32 resref, f32 vdrref, f32 vdr, f32 vdr2, i32 iopt);
// Critical stress for mass erosion by option iopt (1 and 2 alike; any other stops the run).
f32 CSEDTAUB(f32 bden, f32 tauref, f32 vdrref, f32 vdr, f32 vdr2, i32 iopt);
// Mass erosion rate: zero for every input.
f32 CSEDRESB(f32 bden, f32 resref, f32 vdrref, f32 vdr, f32 vdr2, i32 iopt);

// Effective stress of a bed layer of void ratio e, in the unit of s0: s0 * exp(-(e - e0) / de)
// for s0 > 0, else the built-in cubic law in e.
f32 FSTRSE(f32 e, f32 s0, f32 e0, f32 de);
// Magnitude of d FSTRSE / de for the same arguments.
f32 FDSTRSE(f32 e, f32 s0, f32 e0, f32 de);
// Hydraulic conductivity [m/s] of a layer of void ratio e: k0 * exp((e - e0) / de), divided
// by 1 + e when flag is 0, for k0 > 0; else the built-in cubic law in e.
f32 FHYDCN(f32 e, f32 k0, f32 e0, f32 de, i32 flag);

// ---- The sediment sub-model record: on while either sediment kind is transported; its
// work at the sediment-step stage is the sediment-toxic step on its own interval of steps,
// whose length SEDSTEPACC [s] it accumulates.
bool sediment_on();
void sediment_work(Stage, StepCall& c);

// ---- Bed initialisation: gives every bed layer of every cell its starting state from the
// cards, the bed input files, the restart or the multi-class bed model. Called once by the
// start-up, after the starting concentrations, when either sediment kind is transported.
void BEDINIT();

// ---- Run-time bed: top and armour layers, consolidation. Called once per sediment step by
// the sediment step, after the top-layer update; they read and write the bed state.

// Top-layer management (ISNDAL <= 1) or armour parent-layer management (ISNDAL >= 2): splits a
// layer grown thicker than C37PAR4 + the minimum thickness, merges one eroded below the minimum
// into the layer below, frees a slot when the column is full by merging the two bottom layers,
// and recomputes the top layer's bulk density. Every move carries the previous-level partners
// (HBED1, VRDBED1, PORBED1, SEDB1, SNDB1, TOXB1) with their layer. Parallel over cell blocks.
void CALBLAY();

// Consolidation of the bed by IBEDCONSOL: 0 constant porosity of the top layer, 1 relaxation
// to EVOIDFINAL, 99 porosity from the cohesive fraction, 2..97 finite strain; then the layer
// totals, the bulk densities and the reset of the bed-load boundary cells. Sets the upward
// pore-water discharge BEDLAYE [m/s] through every layer face.
void CALBED();

// Consolidation option 9: each cell by its CONSOLMAPFLAG (0 constant porosity of the top
// layer, 1 relaxation, 2 and above finite strain with the surface condition of the mode,
// negative none); then, as CALBED, the totals and bulk densities and the boundary-cell reset.
void CALBED9();

// ---- The finite-strain step both consolidation routines share.

// Where the solids thickness of the start of the step enters: the consolidation of every cell
// forms the system on the current solids and updates the void ratio over those of the
// previous level; the consolidation of mapped cells does the mirror.
enum class StrainScheme : i32 { SystemOnCurrentSolids, SystemOnPreviousSolids };

// The condition at the bed surface of a cell: not consolidated (the cell is skipped), the void
// ratio of fresh deposit SEDCLASSP2(1), the void ratio at which the top layer's effective
// stress extrapolates to zero, or no water through the surface.
enum class StrainSurface : i32 { Skip, FreshDeposit, ZeroStress, Closed };
using StrainSurfaceOf = StrainSurface (*)(i32 l);

// One finite-strain step of every cell whose surface_of(L) is not Skip; ng is the number of
// moving sediment kinds (1 or 2: with both, the cohesive void ratio BEDVOIDAUX is solved and
// the conductivity mixes the kinds, the non-cohesive one kept in ksnd). Layers without solids
// stay out of the system and their faces pass on the discharge from below. Sets VRDBED, HBED,
// PORBED, their previous levels and BEDLAYE. Parallel over cell blocks; cells independent.
void finite_strain_step(i32 ng, StrainScheme scheme, StrainSurfaceOf surface_of,
                        FArray<f32, 2>& ksnd);

// ---- Sediment class steps. Concentrations [g/m3], bed masses [g/m2], fluxes [g/m2/s]
// positive upwards, settling velocities [m/s] positive downwards.

// Cohesive step of one sediment step: settling, resuspension and deposition of every cohesive
// class with the top bed layer; adds each class's bed-surface volumes to BANKFLUXA/B.
void CALSED();

// Settling velocities SEDKCLS(L, 0..KS, ns) of cohesive class ns in cells lf..ll by the
// settling option ICOHSET, weighted by CELLSWITCH and copied to SEDLKC (one block of CALSED).
void SEDSETTLE(i32 ns, i32 lf, i32 ll);

// Anti-diffusion of the settling of one class in the columns of cells lf..ll (KC >= 2): conc
// is SED (nc the cohesive class) or SND (nc the sand index NX) with its remainder rem (SEDREM
// or SNDREM), ns the class's column of SEDKCLS. The interior interfaces of SEDKCLS take the
// anti-diffusion velocities; the column is advanced once more by an implicit upwind step with
// them, which keeps its mass exactly, and the interface fluxes flux (SEDFLUXK or SNDFLUXZ,
// upward) take what crossed. Uses the shared work fields SCRLK1..SCRLK6 and SCRL2 of these
// cells only.
void SETTLE_ANTIDIFF(FArray<f32, 3>& conc, FArray<f64, 3>& rem, FArray<f32, 3>& flux, i32 nc,
                     i32 ns, i32 lf, i32 ll);
// The implicit upwind step of the column of each cell lf..ll (KC >= 2) with the velocities that
// the interior interfaces of SEDKCLS hold (m/s, downward positive, either sign), bed and surface
// closed: each layer's value with its remainder takes the difference of its two interface
// fluxes, so the column keeps its mass exactly, and flux takes what crossed each interface
// (upward). conc, rem, flux, nc and ns as for SETTLE_ANTIDIFF.
void SETTLE_UPWIND(FArray<f32, 3>& conc, FArray<f64, 3>& rem, FArray<f32, 3>& flux, i32 nc, i32 ns,
                   i32 lf, i32 ll);

// ---- The sand step. Units: concentrations [g/m3], bed masses [g/m2], fluxes [g/m2/s]
// positive upwards, face rates [g/s], kinematic stresses [m2/s2].

// Settling, resuspension toward the near-bed equilibrium, deposition and bed load of every
// sand class over one sediment step, after the grain properties of the top bed layer.
void CALSND();

// Bed load of sand class nx (global class index ns = NSED + nx): face and connection rates,
// the limit to the sand of the top layer and the net loss SNDEQCONC of every cell.
void BEDLOAD(i32 nx, i32 ns);

// Dimensionless bed-load coefficient of formula iopt (0 the constant coef, 1..3; others 0).
f32 FSBDLD(f32 dgrain, f32 gdgrain, f32 dmean, f32 hwater, f32 expos, f32 hiding, f32 tcrit,
           f32 coef, i32 iopt);

// ---- The sediment step and its preparation pass.

// One sediment step: the preparation pass, the cohesive and sand class steps, bank erosion, the
// top-layer update, layer management, composition, consolidation and morphology, in that
// order. levels 3 on a three-time-level step; twoloop 1 in the two-time-level loop. The third
// value of the transport driver's call is not used. Adds its CPU time to TSSEDTOX.
void SSEDTOX(const i32& levels, const i32& twoloop, f32 unused);

// The preparation pass over every cell block: bed composition and totals, top-layer erosion
// properties, start-of-step concentrations SEDZLJK/SNDSTP, sand grain statistics, near-bed
// flow, total bed stress and its shares BEDSTRESS2/BEDSTRESS1, total bed thickness HBEDT.
void sediment_prepare();
// The same for the cells of one block (the pass reads no neighbour's result).
void sediment_prepare_block(const CellBlock& b);

// ---- Bed updates of the sediment step, after the class steps. Serial driver calls; the
// passes fork their own parallel regions over the cell blocks.

// Bank erosion: every pair of BEMAP.INP moves its series' rate of each class's share of the
// top layer of its bank cell to the top layer and the bottom water layer of its channel cell,
// pair after pair against the mass the bank layer still holds. Leaves the pair volume rates
// BANKL1..BANKL6 [m/s] for the driver to add to BANKFLUXA/B. Serial.
void BANKEROSED();

// Top bed layer update: applies the step's net solids and pore-water fluxes BANKFLUXB/A [m/s]
// to the thickness and void ratio of the top layer (keeping the old values in HBED1, VRDBED1);
// with armouring (ISNDAL 2) first refills the top layer from the layer beneath it, no class
// of either layer going below 0 (TOXCELLA/B, SEDCLA, SNDBEDFLX the refill fluxes).
void sediment_top_layer();

// Composition of every bed layer after the layer management: solids volume BEDINITA, class
// volume fractions BEDVOLFRAC, cohesive and sand shares BEDLAYH/BEDLAYG and the void ratios
// of the two fractions BEDVOIDAUX/BEDCONSAUX2.
void sediment_layer_composition();

// Morphology of one sediment step (IBEDMORPH > 0 or GWOPTION 2): the bed surface follows the
// new bed thickness and the depth gains what the bed lost (and the groundwater of the step);
// a negative depth beyond the tolerance SEDPAR1 stops the run through morph_depth_stop after
// its lines reach KOVALOG.OUT in cell order; otherwise the concentrations are rescaled by old
// over new depth so that every water column keeps its mass.
void sediment_morphology();

// The two KOVALOG.OUT lines of cell l that a morphology update left too deep below 0: grid
// position and bed change, then L, KBT and the layer thicknesses, twelve to a line.
std::string morph_stop_lines(i32 l);

// The stop of a morphology update that left ncells cells with a negative depth: the given
// log lines to KOVALOG.OUT, the crash restart CRASHST.OUT, DRYLOSS.OUT when dryloss, then
// "NEG DEPTH DUE TO MORPH CHANGE" with the cell count through the fatal stop, and the first
// such cell (first), the step, how far its bed rose and where the sediment can have come from.
[[noreturn]] void morph_depth_stop(const std::string& lines, i32 ncells, bool dryloss, i32 first);

}  // namespace kova
