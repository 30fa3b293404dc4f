// Waves: the internal wind-wave model, which grows waves from the wind over each cell's
// fetch and gives the bed its wave stress and the momentum equations their radiation-stress
// forcing; the wave dispersion table; and the sub-model record through which the time loops
// reach them.
#pragma once

#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// ---- The record of the sub-model table.
bool waves_on();
void waves_start_up(const StepCall& call);
void waves_work(Stage s, StepCall& call);

// ---- Fetch geometry and wave cells.

// Direction sector 1..16 of a direction in degrees clockwise from north: sector k is centred
// on 22.5 (k - 1); 1 takes above 348.75 or at most 11.25. 0 when none applies (NaN).
i32 FETZONE(const f64& angle);
// The same with 8 sectors of 45 degrees.
i32 FETZONE8(const f64& angle);
// Fetch [m] of every wave cell in the 16 sectors: rays of steps a quarter of the smallest
// cell size from the centroid, upwind, until a probe leaves the water, meets a face that
// mask.inp closes, or passes the size of the grid. Into ZLJWAVE2, then FETCH.OUT. Stops on a
// cell size of 0 or less.
void FETCH();
// Start-up of the wind-wave model: every cell a wave cell, "COMPUTING FETCH", the fetch,
// LIJXY.OUT, an empty TAUW.OUT, the wave arrays at their start values and the layer weights
// of the wave profile.
void WINDWAVEINIT();
// Start values of the wave arrays of every cell and layer.
void ZEROWAVE();
// wavecells.inp: the wave cells, replacing the list of all cells. Cells it does not list get
// the values of no waves.
void READWAVECELLS();

// ---- Growth, bed stress and radiation stresses.

// Fetch-limited height, period, wavelength, kh, orbital velocity and direction of every wave
// cell from the wind of the step.
void WINDWAVECAL();
// The step of the wind-wave model: WINDWAVECAL, vegetation damping, the wave bed stress, the
// radiation stresses (ISWAVE 4) and a block of TAUW.OUT at snapshot times.
void WINDWAVETUR();
// Radiation stresses of the wind waves, their layer shares and the face forcing WAVERADB
// (U faces) and WAVERADA (V faces); reloads wvqwcp.inp at the first call of a restarted run.
void W_WAVESXY();
// Phase speed [m/s] of waves of angular frequency omega [rad/s] in water of that depth [m],
// from an explicit approximation of the linear dispersion relation.
f64 wave_celerity(f64 omega, f64 depth);
// Wave friction factor fw [-] of the wave Reynolds number re and the relative excursion r
// (orbital excursion over bed roughness): laminar up to re 5e5, then smooth turbulent for r
// above 1.57 and rough turbulent (at most 0.3) below.
f32 wave_friction_factor(f32 re, f32 r);

// ---- Dispersion table.

// Fills the table: WVTABX(i) = 0.02 + (i - 1) 0.00998, WVTABY = x tanh x, in 32 bits.
void wave_dispersion_table();
// Interpolates x tanh x in the table: x² at or below 0.02, x from 10 on. An argument that no
// interval holds stops the run.
f32 VALKH(const f32& x);

// ---- Prescribed waves with a wave boundary layer (ISWAVE 1).

// The vegetation rule of the wave heights WVCELLC: no waves in a cell whose vegetation class
// is not WAVEFLAG2, half the height next to such a cell (the grid neighbours east, west,
// south and north, the dummy cell LC where there is none). The wind waves use it too.
void wave_vegetation_rule(i32 l);
// The prescribed-wave boundary layer: the first call reads wavebl.inp and, unless deferred,
// wv001.inp; then every NWVINT-th call reads the next numbered wave file. After each read the
// height as read passes the depth and vegetation rules, and the orbital velocity, friction
// factor and wave bed stress of every cell follow. Other calls change nothing.
void WAVEBL();

}  // namespace kova
