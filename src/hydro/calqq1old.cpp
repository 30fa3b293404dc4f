// CALQQ1OLD: the older form of the three-time-level turbulence closure, q^2 (TURBQ2, m2/s2) and
// q^2 l/H (TURBQ2L) at the interior interfaces: the length-scale quantity is carried with one
// depth factor and no diffusion factor, the explicit update is clipped at zero before the
// production (one coefficient for shear and buoyancy), and the wave form starts from the
// earlier level. Serial; once per pass when KC >= 2 and IGRPOPT(GRP_FLOW) = 0.
#include "hydro/hydro.hpp"

namespace kova {

void CALQQ1OLD(const i32& ntimelevel) { qq1_step(ntimelevel, true); }

}  // namespace kova
