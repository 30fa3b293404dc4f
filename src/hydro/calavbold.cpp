// CALAVBOLD: the older vertical eddy viscosity AV and diffusivity AB at the interior layer
// interfaces, divided by the depth [m/s], from q^2, the length scale over depth and the
// stratification (stability number R and two stability functions), with the reciprocal face
// viscosities UVINTF1, UVINTF2 and the turbulence diffusivity QQWORK3 at the layer centres.
// Serial; called at the start of a step when KC >= 2 and IGRPOPT(GRP_FLOW) = 0.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "hydro/closure_limits.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {

void avbold_stability(f32 r, f32& sm, f32& sh) {
  sm = 0.39201f * (1.0f + 7.76005f * r) / ((1.0f + 34.67644f * r) * (1.0f + 6.1272f * r));
  sh = 0.493928f / (1.0f + 34.67644f * r);
}

void CALAVBOLD(const i32& /*ntimelevel*/) {
  // The face reciprocals divide by the sum of two viscosities, which the background keeps
  // positive only when it is positive itself.
  if (!(VVISC0 > 0.0f))
    fatal_stop("KOVA.INP CARD C12 VALUE 3: VVISC0 = " + std::to_string(VVISC0) +
               " MUST BE ABOVE 0 FOR THE OLDER EDDY VISCOSITY (IGRPOPT(0) = 0) OF A LAYERED RUN");
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l)
      if (CELLISTATE(l) == 1) {
        AV(l, k) = VVISC0 * HPAUX(l);
        AB(l, k) = VDIFF0 * HPAUX(l);
      }

  if (AVBOPT4 >= 0 && AVBOPT4 <= 2) {
    for (i32 k = 1; k <= KS; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        if (!CELLWET(l)) continue;
        f32 r = -GBUOY * HP(l) * QQLOWER(l, k) * QQLOWER(l, k) * DZINTFB(k) *
                (BUOY(l, k + 1) - BUOY(l, k)) / TURBQ2(l, k);
        r = std::max(r, kStabilityNumberMin);
        if (ITURBOPT2 > 0) r = std::min(r, QQPAR9);
        f32 sm, sh;
        avbold_stability(r, sm, sh);
        const f32 ql = QQLOWER(l, k) * HP(l) * std::sqrt(TURBQ2(l, k));
        const f32 tm = VVISCWT * sm * ql + VVISC0;
        const f32 th = VVISCWT * sh * ql + VDIFF0;
        if (AVBOPT4 == 0) {
          AV(l, k) = tm * HPAUX(l);
          AB(l, k) = th * WQBCMASK(l) * HPAUX(l);
        } else if (AVBOPT4 == 1) {
          AV(l, k) = 0.5f * (tm * HPAUX(l) + AV(l, k));
          AB(l, k) = 0.5f * WQBCMASK(l) * (th * HPAUX(l) + AB(l, k));
        } else {
          AV(l, k) = std::sqrt(tm * AV(l, k) * HPAUX(l));
          AB(l, k) = std::sqrt(th * AB(l, k) * HPAUX(l)) * WQBCMASK(l);
        }
      }
  }

  // VVISCMIN and VDIFFMIN act as ceilings here, not as floors.
  if (AVBOPT3 > 0)
    for (i32 k = 1; k <= KS; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        AV(l, k) = std::min(AV(l, k), VVISCMIN * HPAUX(l));
        AB(l, k) = std::min(AB(l, k), VDIFFMIN * HPAUX(l));
      }

  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      UVINTF2(l, k) = 2.0f / (AV(l, k) + AV(l - 1, k));
      UVINTF1(l, k) = 2.0f / (AV(l, k) + AV(LJMINUS(l), k));
    }

  for (i32 k = 2; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) QQWORK3(l, k) = 0.205f * (AV(l, k - 1) + AV(l, k));
  for (i32 l = 2; l <= LA; ++l) {
    QQWORK3(l, 1) = 0.205f * AV(l, 1);
    QQWORK3(l, KC) = 0.205f * AV(l, KS);
  }
}

}  // namespace kova
