// Old over new depth for every transported constituent of a run of cells whose depth the bed
// changed outside the transport step (the moving bed of either bed model), the water-quality
// ones included: each value is scaled with its remainder and the depths are taken with theirs,
// so that every water column keeps its mass to the last place whatever the size of the change.
// The water quality and the larvae move after the sediment step; on the two-level loop their
// transport of the same step follows the morphology and takes its depth before the bed change
// as the old depth, and their scaling is made to suit (rescale_to_step_depth). The macroalgae,
// which no transport moves, are scaled at every water-quality transport step from the depth
// they were last scaled to, whatever changed it since, flows or bed (rescale_macroalgae).
#include "common/blocks.hpp"
#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova {
namespace {

// On the two-level loop the water quality and the larvae have not moved yet when the bed does.
bool moved_after_the_bed() { return TIMELOOPOPT > 0; }

// Applies scale(value, remainder) to every constituent the step moves after the sediment step:
// the larvae and the water-quality constituents the driver moves. The larvae's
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

void rescale_macroalgae(const i32& istl) {
  if (MACALGIDX <= 0) return;
  // Before the first step (and the first after a restart) the concentration holds for the old
  // depth of the transport of the call: the previous level on the two-level loop, the level
  // before it on the leapfrog of the three-level loop. Later it holds for the depth it was last
  // scaled to, which the levels need not keep: a correction pass of the three-level loop
  // changes the depth after the step's transport, a bed change moves it outside the flows.
  const FArray<f32, 1>& hold = istl == 2 ? H1P : H2P;
  const FArray<f64, 1>& holdrem = istl == 2 ? H1PREM : H2PREM;
  const LayerField c(WQCONC, MACALGIDX);
  const RemField r(WQCONCREM, MACALGIDX);
  // They live in the bottom layer alone. A depth of 0 or less (a cell the check of the
  // continuity reports) is not divided by: the value keeps the depth it holds for until the
  // cell has water again. A small depth of a drying cell is divided by as it is, so its mass
  // per area stays exact and comes back whole when the cell wets again.
  blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const f64 was = MALGDEPTH(l) > 0.0 ? MALGDEPTH(l) : f64(hold(l)) + holdrem(l);
      const f64 now = depth_total(l);
      if (now <= 0.0) {
        MALGDEPTH(l) = was;
        continue;
      }
      if (was > 0.0 && was != now) store_scale(c(l, 1), r(l, 1), was, now);
      MALGDEPTH(l) = now;
    }
  });
}

}  // namespace kova
