// The nine-cell stencil of the drifter routines, shared by the cell search, the bottom
// interpolation and the velocity sampling.
#pragma once

#include <array>

#include "common/types.hpp"

namespace kova {

// Entries 1..9 of cell l: NW, N, NE, W, the cell itself, E, SW, S, SE; 0 where an entry
// does not count (a cell outside 2..LA). The W and E entries are the cells l - 1 and l + 1
// only when they are the grid neighbours in the same row: at the end of a row they belong to
// another row and count as missing.
std::array<i32, 10> drifter_stencil(i32 l);

}  // namespace kova
