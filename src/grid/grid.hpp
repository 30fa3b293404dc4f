// Grid topology and face masks: the numbering of the water cells with their neighbour
// maps, the second numbering of the linkage writers and the global output grid, and the
// mask file that closes single faces or isolates cells; the initial state of all time
// levels and the boundary set-up; the restart files and their three readers.
#pragma once

#include "common/types.hpp"
#include "input/input.hpp"

namespace kova {

// Reads mask.inp and closes the faces it names: type 1 the west face of the cell, 2 its
// south face, 3 both, 4 every face of the cell (which is emptied); other types are read
// and ignored. Closed faces start with no flow or velocity in any layer. Called by SETBCS.
void CELLMASK();

// ---- Initial state and boundary set-up, called once each by the main program's start-up.

// Start values of every time level: dummy-cell geometry, face lengths and face depths,
// depths, reciprocal depths and surface potential, switches open, turbulence and eddy
// viscosity, constant temperature, sediment and toxic concentrations, bed masses, channel
// widths and organic carbon. Stops on a water cell with a size or depth of 0 and on the
// card values the reciprocals need (C11 value 5, C12 value 3 with two or more layers).
void AINIT();
// Open and closed faces from the cell types, mapped connections, open boundaries,
// structures and mask.inp; face lengths of closed faces; the open-boundary, source,
// concentration-boundary and boundary-cell lists with NOPENBC and NBCLIST; face weights and
// momentum factors; SETBC.DIA under the debug switch. Stops on a card position that is no
// water cell and on lists longer than the cell table.
void SETBCS();
// Smooths the starting salinity layer by layer: 1 to 10 passes of neighbour averaging, or
// 11 and more passes of a diffusion fill from the cells of positive initial salinity, which
// writes the result to newsalt.inp in the output folder.
void SALTSMTH();

// ---- Restart files: the snapshot writers and the readers of the three layouts.

// The restart snapshot, kind 0 "RESTART.OUT" (with the console line "Restart Snapshot @
// Timeday: ") or kind 1 "CRASHST.OUT", in the output folder, then its side files (wave field,
// SALT.RST, TEMP.RST, RSTWD.OUT, DATAASM.OUT, the sediment-bed files) by their switches.
// Groups are written by card C6 column 10. With RESTARTOUTMODE = -11 the regular snapshot
// holds a still, level water body; the run's state is not changed. Every file is replaced
// whole: a failed write keeps the old file and stops the run naming it.
void RESTOUT(const i32& kind);
// The end-of-run snapshot "RESTART.OUT" of the half-layer reader's record order without the
// cells that "restmod.inp" lists (a count, then I, J of each cell); five groups, group 4 the
// first cohesive class, group 5 the shellfish larvae. A listed position outside the grid or
// without a water cell, or a list shorter than its count, stops the run.
void RESTMOD();

}  // namespace kova
