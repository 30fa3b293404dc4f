// Courant numbers of the explicit constituent transport over the step it actually takes (DT, or
// 2 DT on the three-level steps, or the dynamic step): per cell and layer the outflow through
// the side faces, and apart from it through the layer interfaces, times the step over the
// layer's water volume. The first time a cell passes 1 one line names it; a later stop of the
// run repeats the last such line. Nothing here changes the results.
#include <algorithm>
#include <string>

#include "common/blocks.hpp"
#include "common/common.hpp"
#include "common/format.hpp"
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
// layers; the layer of the largest, negative when it is vertical.
void courant_of_block(const CellBlock& b, f32 dt, const FArray<f32, 1>& hold) {
  const i32 kc = KC;
  for (i32 l = b.first; l <= b.last; ++l) {
    COURANTNUM(l) = 0.0f;
    COURANTLAY(l) = 0;
  }
  for (i32 k = 1; k <= kc; ++k) {
    const f32 dz = DZINTF(k);
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!CELLWET(l) || hold(l) <= 0.0f) continue;
      const i32 ln = LJPLUS(l);
      const f32 outh = std::max(QXTRAN(l + 1, k), 0.0f) + std::max(-QXTRAN(l, k), 0.0f) +
                       std::max(QYTRAN(ln, k), 0.0f) + std::max(-QYTRAN(l, k), 0.0f);
      const f32 outv = std::max(QZTRAN(l, k), 0.0f) + std::max(-QZTRAN(l, k - 1), 0.0f);
      const f32 ch = dt * outh * CELLAREAINV(l) / hold(l);
      const f32 cv = dt * outv * dz / hold(l);
      if (ch > COURANTNUM(l)) {
        COURANTNUM(l) = ch;
        COURANTLAY(l) = k;
      }
      if (cv > COURANTNUM(l)) {
        COURANTNUM(l) = cv;
        COURANTLAY(l) = -k;
      }
    }
  }
}

}  // namespace

void courant_check(i32 istl) {
  const f32 dt = DTSTEP;
  const FArray<f32, 1>& hold = istl == 2 ? H1P : H2P;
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
  Fmt f("(2A,F8.3,A,3I5,A,I8)");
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
