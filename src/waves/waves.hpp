// Waves: the internal wind-wave model, which grows waves from the wind over each cell's
// fetch and gives the bed its wave stress and the momentum equations their radiation-stress
// forcing; the wave dispersion table; and the sub-model record through which the time loops
// reach them.
#pragma once

#include <string_view>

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

// ---- The prescribed wave field with radiation stresses (ISWAVE 2), and the pieces it shares
// with the radiation stresses of the wind waves.

// The prescribed wave model: at its first call the wave field of wave.inp ("WAVE: READING
// WAVE.INP"; its header replaces the values of card C14B) and the face depths, fixed for the
// run; then at every NWVINT-th call (every call for NWVINT 1 or less) a pass with the current
// depths: kh, the layer shares of the stresses, the wave bed stresses and the face forcing. The
// first pass of a restarted run takes the bed stresses of wvqwcp.inp.
void WAVESXY();
// Which model the face forcing serves: the wind waves force their wave cells and take kh at
// the faces from their own wavelength; the prescribed field forces every cell, and a cell
// without waves keeps its face kh.
enum class WaveForcing { WindWaves, Prescribed };
// kh at the faces, the face factors and vertical profile terms, and the forcing of every layer
// on the U faces (WAVERADB) and V faces (WAVERADA) [m4/s2] from the layer shares of the
// stresses and of their isotropic part and from the depths HWVCELL. Both cells of a mapped
// connection get none.
void wave_face_forcing(WaveForcing model);
// Area-weighted depths HWVU, HWVV [m] of the west and south faces of cell l from HWVCELL.
void wave_face_depths(i32 l);
// A denominator kept at least 1e-8 away from 0, its sign kept (+ for 0).
f32 wave_guarded(f32 d);
// The interface weights WVPROFA, WVPROFB of the wave energy flux from WAVEC14B3.
void wave_profile_weights();
// The wave bed stresses a restart snapshot saved: wvqwcp.inp, one record per cell in cell
// order (I, J, then WAVEPER, WAVEHGT, WAVEVARA, WAVEVARC, WAVEVARB), after the progress line
// on the console. Records short of LA - 1 or naming another cell stop the run.
void read_wave_restart(std::string_view progress);

}  // namespace kova
