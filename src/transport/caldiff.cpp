// Horizontal turbulent diffusion of one constituent: adds to the advective mass fluxes of every
// open U (west) and V (south) face the Fickian flux face width x face depth x mean eddy
// diffusivity AHCELL [m2/s] x concentration difference / centre distance, driven by the
// previous level. Runs inside the advection step, between its fluxes and its update.
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

void CALDIFF(const i32& istl, const i32& mcon, const LayerField& cprev, const i32& ithread) {
  (void)istl;
  (void)mcon;
  if (KC < 1 || LA < 2) return;
  const LayerField fx(FXTRAN, ithread), fy(FYTRAN, ithread);
  for (i32 k = 1; k <= KC; ++k) {
    // Two branch-free passes; the face switch is a multiplier.
    for (i32 l = 2; l <= LA; ++l)
      fx(l, k) = fx(l, k) + 0.5f * FACEU(l) * YLENU(l) * HU(l) * (AHCELL(l, k) + AHCELL(l - 1, k)) *
                                (cprev(l - 1, k) - cprev(l, k)) * XLENVINV(l);
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      fy(l, k) = fy(l, k) + 0.5f * FACEV(l) * XLENV(l) * HV(l) * (AHCELL(l, k) + AHCELL(ls, k)) *
                                (cprev(ls, k) - cprev(l, k)) * YLENVINV(l);
    }
  }
}

}  // namespace kova
