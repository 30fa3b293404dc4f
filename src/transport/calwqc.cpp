// CALWQC: the water-quality constituents through one hydrodynamic step: the Courant check of
// the step, then the active ones are advected by the standard transport step, handed out one
// at a time to the threads; then, with more than one layer and kinetics options 1 to 3, all of
// them are mixed over the depth by the implicit vertical diffusion, block by block. Called by
// the water-quality driver every step.
#include <vector>

#include "common/blocks.hpp"
#include "common/run.hpp"
#include "input/input.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {
namespace {

// The constituent fields of the vertical diffusion and their remainders; made once, kept while
// the array stays.
struct WqFields {
  std::vector<LayerField> fields;
  std::vector<RemField> rems;
};
state::RunWork<WqFields> kept{"CALWQC"};

WqFields& wq_fields() {
  WqFields& f = *kept;
  // Cleared, they keep their capacity: no allocation after the first call.
  f.fields.clear();
  f.rems.clear();
  for (i32 nw = 1; nw <= NWQCONST; ++nw) {
    f.fields.emplace_back(WQCONC, nw);
    f.rems.emplace_back(WQCONCREM, nw);
  }
  return f;
}

}  // namespace

void CALWQC(const i32& istl, const i32& is2tl) {
  // The three-level loop moves water quality every second step, whatever the time level.
  if (TIMELOOPOPT <= 0)
    DTSTEP = DTTWICE;
  else
    DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;

  // The explicit transport is stable only while no cell's outflow over the step passes its
  // water: the check names the first cell that does, as for the other constituents, which make
  // it in their own transport of the step when they are transported. On the three-level loop
  // the step is 2 DT, so the bound falls at half the flow speed of the two-level loop.
  bool checked = false;
  for (i32 g = GRP_SAL; g <= GRP_SND; ++g) checked = checked || ISTRAN(g) == 1;
  if (!checked) courant_check(istl);

  {
    const ScopedTimer timer(TWQADVTRAN);
    const i32 nwq = NWQCONST;
    parallel_region(THREADCOUNT, [&] {
      items_dynamic(nwq, [&](int nw) {
        if (IWQACT(nw) != 1) return;
        const LayerField c(WQCONC, nw);
        const RemField r(WQCONCREM, nw);
        CALTRAN(istl, is2tl, 8, nw, c, c, thread_slab(), r, r);
      });
    });
  }

  if (KC == 1) return;
  if (IWQKINOPT < 1 || IWQKINOPT > 3) return;

  const ScopedTimer timer(TWQVERTDIF);
  const WqFields& f = wq_fields();
  const std::span<const LayerField> all(f.fields.data(), f.fields.size());
  const std::span<const RemField> rems(f.rems.data(), f.rems.size());
  VerticalDiffusion v;
  v.dt = DTSTEP;
  // The layers are mixed over the depth the transport has just formed their values against: on
  // the three-level loop HP of the leapfrog's new level, not the depth of the two-step flows
  // (HWQSTEP), which follows flows the dry test does not limit and in a cell that dries and
  // wets fell below 0, where the mixing turned into an unmixing that blew up within a day.
  const bool three_level = TIMELOOPOPT <= 0;
  v.hinv = three_level ? &HPAUX : &HWQSTEPI;
  parallel_region(THREADCOUNT, [&] {
    blocks_dynamic(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      if (!three_level)
        for (i32 l = b.first; l <= b.last; ++l) HWQSTEPI(l) = 1.0f / HWQSTEP(l);
      vertical_diffusion(v, b, all, rems);
    });
  });
}

}  // namespace kova
