// Old over new depth for every transported constituent of a run of cells whose depth the bed
// changed outside the transport step (the moving bed of either bed model): each value is scaled
// with its remainder and the depths are taken with theirs, so that every water column keeps its
// mass to the last place whatever the size of the change.
#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova {

void rescale_by_depth(i32 first, i32 last) {
  const i32 kc = KC;
  auto scale = [&](const LayerField& c, const RemField& r) {
    for (i32 k = 1; k <= kc; ++k)
      for (i32 l = first; l <= last; ++l) {
        const f64 before = depth_total_before(l), after = depth_total(l);
        if (before != after) store_scale(c(l, k), r(l, k), before, after);
      }
  };
  if (ISTRAN(GRP_SAL) >= 1) scale(SAL, SALREM);
  if (ISTRAN(GRP_TEM) >= 1) scale(TEM, TEMREM);
  if (ISTRAN(GRP_DYE) >= 1) scale(DYE, DYEREM);
  if (ISTRAN(GRP_SFL) >= 1) scale(SFL, SFLREM);
  if (ISTRAN(GRP_TOX) >= 1)
    for (i32 nt = 1; nt <= NTOX; ++nt) scale(LayerField(TOX, nt), RemField(TOXREM, nt));
  if (ISTRAN(GRP_SED) >= 1)
    for (i32 ns = 1; ns <= NSED; ++ns) scale(LayerField(SED, ns), RemField(SEDREM, ns));
  if (ISTRAN(GRP_SND) >= 1)
    for (i32 nx = 1; nx <= NSND; ++nx) scale(LayerField(SND, nx), RemField(SNDREM, nx));
}

}  // namespace kova
