// Scalars of the start-up's grid and initial-field steps: the boundary-list counts of the face
// switch set-up, the size of the area-volume table and the initial water-surface elevation and
// area read from it. Zero until start-up sets them.
#pragma once

#include "common/types.hpp"

// Values that the start-up reads and whose owners declare them in headers of their own: the
// volume accumulators of the external mode, and the grid side-file values of the cell map and
// the groundwater file. Each is declared here only while its owner's header is absent, so no
// name is ever declared twice.
#if __has_include("state/var_extsolver.hpp")
#include "state/var_extsolver.hpp"
#else
namespace kova {
inline f32 PUVFACA4 = 0;  // initial water volume of the cells taking part in the table [m3]
inline f32 PUVFAC44 = 0;  // its copy kept by the wet/dry bookkeeping [m3]
}  // namespace kova
#endif

#if __has_include("state/var_side_grid.hpp")
#include "state/var_side_grid.hpp"
#else
#if __has_include("state/var_extsolver_pending.hpp")
#include "state/var_extsolver_pending.hpp"
#else
namespace kova {
inline i32 GWEXCHOPT = 0;  // groundwater exchange switch (groundwater file) [-]
}  // namespace kova
#endif
namespace kova {
inline i32 GRIDFLAG = 0;  // mapped connections read from MAPPGNS.INP [-]
inline f32 AINITPAR = 0;  // depth of the groundwater layer bottom below the bed [m]
}  // namespace kova
#endif

#if __has_include("state/var_side_forcing.hpp")
#include "state/var_side_forcing.hpp"
#else
namespace kova {
inline f32 LIGHTPAR1 = 0;  // light-extinction value of the atmospheric series file [1/m]
}  // namespace kova
#endif

namespace kova {

// ---- Boundary face switches.
inline i32 BCEXTRAN = 0;  // 1 when some water cell has type 1 to 4 (open on two sides only) [-]
inline i32 NBCLIST = 0;   // entries of the boundary-cell list LBCFLAG, LBCFLAGU, LBCFLAGV [-]

// ---- Area-volume-elevation table.
inline i32 HDMTFLAG2 = 0;  // cells taking part in the table (CELLSWITCH not 0); rows 1..+1 [-]
inline f32 HDMTPAR54 = 0;  // water-surface elevation that holds the initial volume [m]
inline f32 STEPPAR2 = 0;   // wetted plan area at that elevation [m2]

}  // namespace kova
