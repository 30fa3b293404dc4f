// Old over new depth for every transported constituent of a run of cells whose depth the bed
// changed outside the transport step (the moving bed of either bed model), the water-quality
// ones included: each value is scaled with its remainder and the depths are taken with theirs,
// so that every water column keeps its mass to the last place whatever the size of the change.
// The water quality and the larvae move after the sediment step; on the two-level loop their
// transport of the same step follows the morphology and takes its depth before the bed change
// as the old depth, and their scaling is made to suit (rescale_to_step_depth).
#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova {
namespace {

// On the two-level loop the water quality and the larvae have not moved yet when the bed does.
bool moved_after_the_bed() { return TIMELOOPOPT > 0; }

// Applies scale(value, remainder) to every constituent the step moves after the sediment step:
// the larvae, the water-quality constituents the driver moves, and the macroalgae of the bottom
// layer, whose mass is their concentration times the layer's thickness as well. The larvae's
// step ends with its previous level a copy of the current one, from which the three-level
// loop's next leapfrog starts: there both levels are scaled.
template <typename F>
void each_moved_after_sediment(F scale) {
  if (ISTRAN(GRP_SFL) >= 1) {
    scale(SFL, SFLREM);
    if (!moved_after_the_bed()) scale(SFL1, SFL1REM);
  }
  if (ISTRAN(GRP_WQ) < 1) return;
  for (i32 nw = 1; nw <= NWQCONST; ++nw)
    if (IWQACT(nw) == 1) scale(LayerField(WQCONC, nw), RemField(WQCONCREM, nw));
  if (MACALGIDX > 0) scale(LayerField(WQCONC, MACALGIDX), RemField(WQCONCREM, MACALGIDX));
}

}  // namespace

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
  if (ISTRAN(GRP_TOX) >= 1)
    for (i32 nt = 1; nt <= NTOX; ++nt) scale(LayerField(TOX, nt), RemField(TOXREM, nt));
  if (ISTRAN(GRP_SED) >= 1)
    for (i32 ns = 1; ns <= NSED; ++ns) scale(LayerField(SED, ns), RemField(SEDREM, ns));
  if (ISTRAN(GRP_SND) >= 1)
    for (i32 nx = 1; nx <= NSND; ++nx) scale(LayerField(SND, nx), RemField(SNDREM, nx));
  if (!moved_after_the_bed()) each_moved_after_sediment(scale);
}

void rescale_to_step_depth(i32 first, i32 last) {
  if (!moved_after_the_bed()) return;
  const i32 kc = KC;
  each_moved_after_sediment([&](const LayerField& c, const RemField& r) {
    for (i32 k = 1; k <= kc; ++k)
      for (i32 l = first; l <= last; ++l) {
        const f64 start = depth_total_before(l), now = depth_total(l);
        if (start != now && now > 0.0) store_scale(c(l, k), r(l, k), start, now);
      }
  });
}

}  // namespace kova
