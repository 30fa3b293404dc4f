// Side-file values that the external mode reads and whose readers declare them in their own
// headers. Each group is declared here only while its reader's header is absent, so no name is
// ever declared twice; a group goes once its reader's header is on main.
#pragma once

#include "common/types.hpp"

#if __has_include("state/var_side_grid.hpp")
#include "state/var_side_grid.hpp"
#else
namespace kova {
// Groundwater exchange (gwater.inp value 1): < 0 no limit, 0 limit only, > 0 store.
inline i32 GWEXCHOPT = 0;
inline f32 PUVPAR2 = 0;  // weight of the new level in the subgrid-channel link flows [-]
inline f32 PUVPAR3 = 0;  // largest seepage rate into the groundwater store [m/s]
inline f32 PUVPAR6 = 0;  // storage fraction of the ground [-]
}  // namespace kova
#endif

#if __has_include("state/var_side_forcing.hpp")
#include "state/var_side_forcing.hpp"
#else
namespace kova {
inline f32 PUVPAR1 = 0;  // ASER.INP factor; negative: evaporation computed from the wind [-]
}  // namespace kova
#endif
