// The light field of the water column: the extinction coefficient [1/m] of each cell and
// layer from the base value, suspended solids and, with water quality, the zone's base value,
// organic carbon and chlorophyll; the short wave [W/m2] at every interface of a cell and the
// share absorbed in every layer; and the chlorophyll [mg/m3] from the algal carbon. The heat
// step computes the chlorophyll each call; option 4 sets the light of every wet cell by day.
#include <algorithm>
#include <cmath>

#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {
namespace {

inline f32 extinction(i32 l, i32 k) {
  const f32 s =
      (ISTRAN(GRP_SED) > 0 || ISTRAN(GRP_SND) > 0) ? WQLIGHT(l, k) + SNDCONC0(l, k) : 0.0f;
  if (ISTRAN(GRP_WQ) <= 0) return s * LIGHTPAR2 + LIGHTPAR1;
  // The zone of the layer itself; a zone outside the table (no zone map read) takes zone 1.
  i32 z = WQZONEMAP(l, k);
  if (z < 1 || z > EXTBASE.ubound(1)) z = 1;
  // A negative chlorophyll has no real power: it counts as none.
  const f32 chl = std::max(LIGHTEXT(l, k), 0.0f);
  const f32 kchl = KECHL < 0.0f ? 0.054f * std::pow(chl, 0.6667f) + 0.0088f * chl
                                : KECHL * std::pow(chl, KECHLE);
  return s * KETSS + EXTBASE(z) + (WQCONC(l, k, 4) + WQCONC(l, k, 5)) * KEPOM +
         KEFIFTH * WQCONC(l, k, 6) + kchl;
}

}  // namespace

void GET_EXT_COEFF(const i32& l, const i32& k) { WQLIGHTB(l, k) = extinction(l, k); }

void SET_LIGHT(const i32& l) {
  const i32 kc = KC;
  if (SOLARCELL(l) < 0.1f) {
    for (i32 k = 1; k <= kc; ++k) SWRTOP(l, k) = SWRBOT(l, k) = HEATFLUXK(l, k) = 0.0f;
    return;
  }
  f32 b = SOLARCELL(l);
  for (i32 k = kc; k >= 1; --k) {
    SWRTOP(l, k) = b;
    const f32 ke = extinction(l, k);
    WQLIGHTB(l, k) = ke;
    f32 tr = std::exp(-(ke * HP(l) * LAYERFRAC(k)));
    // At least the share HEATPAR2 stays in the surface layer of a cell that is not nearly dry.
    if (k == kc && tr > 1.0f - HEATPAR2 && HP(l) > HDRYMIN + HDRYMIN) tr = 1.0f - HEATPAR2;
    SWRBOT(l, k) = tr * SWRTOP(l, k);
    HEATFLUXK(l, k) = SWRTOP(l, k) - SWRBOT(l, k);
    b = SWRBOT(l, k);
  }
  SWRTOP(l, 0) = b;
}

void chlorophyll_from_carbon() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      LIGHTEXT(l, k) = WQCONC(l, k, 1) * CCHLC + WQCONC(l, k, 2) * CCHLD + WQCONC(l, k, 3) * CCHLG;
}

}  // namespace kova
