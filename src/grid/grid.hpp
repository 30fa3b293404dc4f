// Grid topology and face masks: the numbering of the water cells with their neighbour
// maps, the second numbering of the linkage writers and the global output grid, and the
// mask file that closes single faces or isolates cells.
#pragma once

namespace kova {

// Numbers the water cells of the cell-type map IJCT (J outer, I inner, from L = 2) and
// builds IL, JL, LCELLTYPE, LIJ, LA, the six neighbour maps with the mapped connections of
// MAPPGNS.INP, the second numbering of IJCTLT and the global-grid map of gcellmp.inp.
// A neighbour position that lies outside the grid or holds no water cell gives the dummy
// cell LC. A count other than LC - 1 stops the run. Called once, by the control-file
// reader, after the cell-type files and before every file that names cells.
void CELLMAP();

// Reads mask.inp and closes the faces it names: type 1 the west face of the cell, 2 its
// south face, 3 both, 4 every face of the cell (which is emptied); other types are read
// and ignored. Closed faces start with no flow or velocity in any layer. Called by SETBCS.
void CELLMASK();

}  // namespace kova
