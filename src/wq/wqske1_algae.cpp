// Kinetics option 1, the algal carbon of cyanobacteria, diatoms and green algae [g C/m3] and
// the macroalgae of the bottom layer: growth, basal metabolism, predation, settling and
// rising, loads, by a trapezoidal step over DTWQACT.
#include <algorithm>
#include <cmath>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "state/state.hpp"
#include "wq/kinetics.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {
namespace {

struct Group {
  i32 n;
  const char* name;
  FArray<f32, 1>& grow;
  FArray<f32, 1>& met;
  FArray<f32, 1>& pred;
  FArray<f32, 2>& settle;
  FArray<f32, 1>& w;
};

}  // namespace

void macroalgae(const CellBlock& b) {
  const i32 m = MACALGIDX;
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 c = WQCONC(l, 1, m);
    const f32 a = (WQCELLA1(l) - WQRATE1(l) - WQKIN05(l) - WQSETLSCAL * WQCELL(l)) * DTWQHALF;
    if (!(a < 1.0f)) wq_check_half_step_rate(std::isnan(a) ? 1.0f : a, "MACROALGAE", l, 1);
    f32 cn = (c * a + c) * (1.0f / (1.0f - a)) * WQCELL0(l);
    cn = std::max(cn, WQZONEPAR) * WQCELL0(l);
    WQCONC(l, 1, m) = cn;
    WQCSUM(l, m) = WQCONCOLD(l, 1, m) + cn;
  }
}

void algae(const CellBlock& b, i32 k) {
  const Group groups[] = {{1, "CYANOBACTERIA", WQCELLA4, WQRATE4, WQKIN08, WQCELL2D3, WSC},
                          {2, "DIATOMS", WQCELLA3, WQRATE3, WQKIN07, WQCELL2D2, WSD},
                          {3, "GREEN ALGAE", WQCELLA2, WQRATE2, WQKIN06, WQCELL2D1, WSG}};
  for (const Group& g : groups) {
    if (IWQACT(g.n) != 1) continue;
    const i32 n = g.n;
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 a = (g.grow(l) - g.met(l) - g.pred(l) - g.settle(l, 1)) * DTWQHALF;
      if (!(a < 1.0f)) wq_check_half_step_rate(std::isnan(a) ? 1.0f : a, g.name, l, k);
      const f32 c = WQCONC(l, k, n);
      WQKIN24(l) = 1.0f / (1.0f - a);
      WQKIN03(l) = point_load(l, k, n) * WQCELL6(l) * DTWQACT + c + c * a;
    }
    if (k == KC) {
      for (i32 l = b.first; l <= b.last; ++l)
        if (CELLWET(l))
          WQKIN03(l) += (WQCONCB(l, KC, n) + WQATMLOAD(l, KC, n)) * WQCELL6(l) * DTWQACT;
    } else {
      for (i32 l = b.first; l <= b.last; ++l)
        WQKIN03(l) += DTWQHALF * g.settle(l, 2) * WQCSUM(l, n);
    }
    for (i32 l = b.first; l <= b.last; ++l) WQKIN03(l) += rising_change(g.w, l, k, n);
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, n);
      const f32 cn = WQKIN03(l) * WQKIN24(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c;
      WQCONC(l, k, n) = cn;
      WQCSUM(l, n) = WQCONCOLD(l, k, n) + cn;
    }
  }
}

}  // namespace kova::ske1
