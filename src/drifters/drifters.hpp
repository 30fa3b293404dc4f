// Lagrangian drifters: drifters released from drifter.inp ride the computed currents by a
// four-stage Runge-Kutta step with optional settling, gradient drift and random walk; they
// bounce off closed edges, leave at open boundaries and sinks, pass through withdrawal/return
// pairs and structures, and are written to #output/QV_DRIFTER.OUT.
#pragma once

#include <cstdint>

#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// Reads drifter.inp: the tracking options, the window and output interval, the settling
// groups and the start of every drifter; creates the drifter arrays, marks the cells of the
// mapped connections and, with a random walk, restarts the random generator. Needs the cell
// map and the mapped connections.
void DRIFTERINP();

// One drifter step at the output stage of a time step: release, four Runge-Kutta stages
// with a cell search after each, the random walk, and the QV_DRIFTER.OUT record when due.
void DRIFTERC();

// Velocity [m/s] at drifter ni in cell l, layer k, east, north and up, of the previous level
// (1) and the current one (2): inverse-distance weights over the open cells around l of the
// cell-centre velocities, interpolated in sigma. Clamps DRZ(ni) into the water column.
struct DrifterVelocity {
  f64 east1, north1, up1, east2, north2, up2;
};
DrifterVelocity DRIFVELCAL(i32 l, i32 k, i32 ni);
// Drift [m/s] from the gradients of the diffusivities of cell l, layer k: AHCELL in x and y
// (east and north), the vertical mixing in z.
void DIFGRAD(i32 l, i32 k, f64& gx, f64& gy, f64& gz);
// The random walk of drifter ni with the diffusivities of cell l, layer k: uniform
// displacements on +-sqrt(6 K dt), which spread a cloud with variance 2 K t; draws taken
// from seed (x, then y, then z).
void RANDCAL(i32 l, i32 k, i32 ni, i32& seed);

// The random generator of the walk: the minimal-standard Lehmer generator, multiplier 48271,
// modulus 2^31 - 1. One draw (0 < r < 1) advances the state; a jump gives the state n draws on.
f64 drifter_draw(i32& seed);
i32 drifter_jump(i32 seed, std::int64_t n);

// Cell location after a move of drifter ni from the step-start position (x0, y0, z0): the
// nearest-centroid start of a release, the nine-cell search, closed faces and corners,
// mapped connections, open boundaries, sinks, withdrawal/return pairs and structures, then
// the depth and layer at the new position. relocated is set when the drifter was put
// elsewhere than its move led (a bounce that found a cell, a transfer).
void CONTAINER(i32 ni, f64 x0, f64 y0, f64 z0, bool& relocated);
// The bounce of drifter ni off the edges of cell l at grid position (i, j): code 1 a closed
// face in I, 2 in J, 5 to 8 the closed NE, NW, SW, SE corner; any other code, or a bounce
// that finds no cell, puts the drifter back at the step-start position in cell l.
void EDGEMOVE(i32 l, i32 ni, i32 i, i32 j, i32 code, f64 factor, bool& relocated, f64 x0, f64 y0,
              f64 z0);
// Bottom elevation and water depth at the position of drifter ni in cell l.
void DRIFTERWDEP(i32 l, i32 ni);
// Clamps DRZ(ni) into the water column of cell l and sets the layer DRK(ni).
void DRIFTERLAYER(i32 l, i32 ni);
// +1 for x >= 0, else -1: the sign rule of the bounces.
i32 SIGNV(f64 x);

// The sub-model record of the drifters (the table in src/main takes its line).
bool drifters_on();
void drifters_work(Stage s, StepCall& c);
void drifters_read_input();
// Loop start-up: a restarted run says that its drifters start again from drifter.inp.
void drifters_start_up(const StepCall& c);

}  // namespace kova
