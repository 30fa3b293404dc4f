// Courant numbers of the explicit constituent transport over the step it actually takes (DT, or
// 2 DT on the three-level steps, or the dynamic step): per cell and layer the outflow through
// the side faces, and apart from it through the layer interfaces, times the step over the
// layer's water volume. The first time a cell passes 1 one line names it; a later stop of the
// run repeats the last such line. Nothing here changes the results.
#include <string>

#include "common/blocks.hpp"
#include "common/common.hpp"
#include "common/format.hpp"
#include "common/select.hpp"
#include "state/run_work.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {
namespace {

struct LastLine {
  std::string text;
};
state::RunWork<LastLine> kept_last{"COURANT_CHECK"};

std::string last_courant_line() { return kept_last->text; }

// Largest of the horizontal and vertical Courant numbers of each cell of the block over its
// layers; the layer of the largest, negative when it is vertical. A dry cell and a cell without
// water keep 0. The numbers are formed in every cell and kept by a select, so the cell loop runs
// without branches; a cell left out divides by 1 in place of its depth, which may be 0. Layer by
// layer the horizontal number is compared before the vertical one, and a later one replaces the
// largest only when it is strictly larger, as the layers come from the bed up.
void courant_of_block(const CellBlock& b, f32 dt, const f32* hold) {
  const i32 kc = KC;
  for (i32 l = b.first; l <= b.last; ++l) {
    COURANTNUM(l) = 0.0f;
    COURANTLAY(l) = 0;
  }
  for (i32 k = 1; k <= kc; ++k) {
    const f32 dz = DZINTF(k);
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 hw = keep_if(CELLWET(l), hold[l - 1], 0.0f);
      const bool on = hw > 0.0f;
      const f32 h = keep_if(on, hw, 1.0f);
      const i32 ln = LJPLUS(l);
      const f32 outh = max_of(QXTRAN(l + 1, k), 0.0f) + max_of(-QXTRAN(l, k), 0.0f) +
                       max_of(QYTRAN(ln, k), 0.0f) + max_of(-QYTRAN(l, k), 0.0f);
      const f32 outv = max_of(QZTRAN(l, k), 0.0f) + max_of(-QZTRAN(l, k - 1), 0.0f);
      const f32 ch = dt * outh * CELLAREAINV(l) / h;
      const f32 cv = dt * outv * dz / h;
      const f32 num = COURANTNUM(l);
      const i32 lay = COURANTLAY(l);
      const bool th = on & (ch > num);
      const f32 numh = keep_if(th, ch, num);
      const i32 layh = th ? k : lay;
      const bool tv = on & (cv > numh);
      COURANTNUM(l) = keep_if(tv, cv, numh);
      COURANTLAY(l) = tv ? -k : layh;
    }
  }
}

}  // namespace

void courant_check(i32 istl) {
  const f32 dt = DTSTEP;
  // The depth before the step, read through a pointer taken once: element l - 1 is cell l.
  const f32* const hold = istl == 2 ? &H1P(1) : &H2P(1);
  parallel_region(THREADCOUNT, [&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA,
                  [&](const CellBlock& b) { courant_of_block(b, dt, hold); });
  });
  // One line a step at most, for the largest number among the cells not reported yet, the
  // first such cell in cell order on a tie: the same on any thread count.
  i32 worst = 0;
  for (i32 l = 2; l <= LA; ++l)
    if (COURANTSEEN(l) == 0 && COURANTNUM(l) > 1.0f &&
        (worst == 0 || COURANTNUM(l) > COURANTNUM(worst)))
      worst = l;
  if (worst == 0) return;
  COURANTSEEN(worst) = 1;
  const i32 k = COURANTLAY(worst);
  Fmt f("(2A,1X,F8.3,A,3I5,A,I8)");
  f << (k < 0 ? "  VERTICAL" : "  HORIZONTAL") << " COURANT NUMBER" << COURANTNUM(worst)
    << " OF THE CONSTITUENT TRANSPORT ABOVE 1 AT I,J,K =" << IL(worst) << JL(worst)
    << (k < 0 ? -k : k) << ", STEP N =" << N;
  std::string line = f.str();
  if (!line.empty() && line.back() == '\n') line.pop_back();
  kept_last->text = line;
  set_stop_note(last_courant_line);
  log_warning(line, true);
}

}  // namespace kova
