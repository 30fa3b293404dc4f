// The pieces of the sand step that its tests reach one by one: the grain properties of the
// top bed layer, the limit of the outgoing bed load and the listing of negative sand values.
#pragma once

#include "common/types.hpp"

namespace kova {

// First call of the sand step: the phi size of every sand class, the start values of the
// sorting and the hiding and exposure factors, and the largest sand grain in BEDSCAL38.
void sand_grain_prepare();
// Sorting (phi spread) and hiding and exposure factors of the top bed layer of every cell,
// as the equilibrium and bed-load options of the sand classes ask for them.
void sand_grain_statistics();
// Critical Shields parameter of the mean sand grain of the top layer of every cell.
void sand_critical_shields();

struct CellBlock;
// Net bed-load loss SNDEQCONC of the wet cells of block b from the face and connection rates.
void bedload_net_loss(const CellBlock& b, i32 nx);
// The receiving cells of the bed-load connections take the rates their source cells send.
void bedload_connections_in(i32 nx);

}  // namespace kova
