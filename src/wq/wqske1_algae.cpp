// Kinetics option 1, the algal carbon of cyanobacteria, diatoms and green algae [g C/m3] and
// the macroalgae of the bottom layer: growth, basal metabolism, predation, settling and
// rising, loads, by a trapezoidal step over DTWQACT.
#include <algorithm>
#include <cmath>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "state/state.hpp"
#include "wq/conserved.hpp"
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
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 a = (WQCELLA1(l) - WQRATE1(l) - WQKIN05(l) - WQSETLSCAL * WQCELL(l)) * DTWQHALF;
    if (!(a < 1.0f)) wq_check_half_step_rate(std::isnan(a) ? 1.0f : a, "MACROALGAE", l, 1);
    WQCSUM(l, MACALGIDX) = f32(wqmass::macroalgae_step(l));
  }
}

void algae(const CellBlock& b, i32 k) {
  const Group groups[] = {{1, "CYANOBACTERIA", WQCELLA4, WQRATE4, WQKIN08, WQCELL2D3, WSC},
                          {2, "DIATOMS", WQCELLA3, WQRATE3, WQKIN07, WQCELL2D2, WSD},
                          {3, "GREEN ALGAE", WQCELLA2, WQRATE2, WQKIN06, WQCELL2D1, WSG}};
  const f64 dt = DTWQACT, hdt = DTWQHALF;
  for (const Group& g : groups) {
    if (IWQACT(g.n) != 1) continue;
    const i32 n = g.n;
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 a = (g.grow(l) - g.met(l) - g.pred(l) - g.settle(l, 1)) * DTWQHALF;
      if (!(a < 1.0f)) wq_check_half_step_rate(std::isnan(a) ? 1.0f : a, g.name, l, k);
      const f64 h = wqmass::thickness(l, k);
      const f64 ws = wqmass::sinking(g.w(WQKINI3(l)));
      const f64 x = (f64(g.grow(l)) - f64(g.met(l)) - f64(g.pred(l)) - ws / h) * hdt;
      f64 e = f64(point_load(l, k, n)) * f64(WQCELL6(l)) * dt;
      if (k == KC) {
        if (CELLWET(l))
          e += (f64(WQCONCB(l, KC, n)) + f64(WQATMLOAD(l, KC, n))) * f64(WQCELL6(l)) * dt;
      } else {
        e += wqmass::settled_in(l, k, n, wqmass::sinking(g.w(WQZONEMAP(l, k + 1))), h);
      }
      e += wqmass::rising(g.w, l, k, n, h);
      const f64 sum = wqmass::advance(l, k, n, x, e);
      WQCSUM(l, n) = f32(sum);
      if (k == 1) WQSETTLED(l, n) = f64(WQBCMASK(l)) * ws * sum * 0.5;
    }
  }
}

}  // namespace kova::ske1
