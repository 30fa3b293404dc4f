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

// Advances the algal carbon of one layer: algae() sends each active row of a group table through
// one shared balance, so the groups differ only in the arrays and the name their rows hold, and
// macroalgae(), called before it in layer 1, steps the bottom growth. Both test the net half-step
// rate first and leave sums in WQCSUM, which the oxygen block of the same layer reads afterwards.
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
    // The negated comparison also sends a NaN to the check. A net gain of 4 per day over a half
    // step of 0.25 day gives a = 1 and is caught.
    if (!(a < 1.0f))
      wq_check_half_step_rate(a, "MACROALGAE", l, 1,
                              {WQCELLA1(l), WQRATE1(l), WQKIN05(l), WQSETLSCAL * WQCELL(l)});
    WQCSUM(l, MACALGIDX) = f32(wqmass::macroalgae_step(l));
  }
}

void algae(const CellBlock& b, i32 k) {
  const Group groups[] = {{1, "CYANOBACTERIA", WQCELLA4, WQRATE4, WQKIN08, WQCELL2D3, WSC},
                          {2, "DIATOMS", WQCELLA3, WQRATE3, WQKIN07, WQCELL2D2, WSD},
                          {3, "GREEN ALGAE", WQCELLA2, WQRATE2, WQKIN06, WQCELL2D1, WSG}};
  const f64 dt = DTWQACT;
  for (const Group& g : groups) {
    if (IWQACT(g.n) != 1) continue;
    const i32 n = g.n;
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 a = (g.grow(l) - g.met(l) - g.pred(l) - g.settle(l, 1)) * DTWQHALF;
      if (!(a < 1.0f))
        wq_check_half_step_rate(a, g.name, l, k, {g.grow(l), g.met(l), g.pred(l), g.settle(l, 1)});
    }
    // This rate omits settling, though the test above includes it: the balance receives the
    // sinking velocity separately and would otherwise count it twice.
    wqmass::balance(
        b, k, n, [&](i32 l, auto) { return f64(g.grow(l)) - f64(g.met(l)) - f64(g.pred(l)); },
        [&](i32 l, f64, auto layer) {
          f64 e = point_rate(l, k, n) * dt;
          if constexpr (decltype(layer)::top) e = plus_if_wet(l, e, surface_rate(l, n) * dt);
          return e;
        },
        [&](i32 l, i32 kk) { return wqmass::sinking(g.w(WQZONEMAP(l, kk))); }, &g.w,
        WQCSUM.ptr(b.first, n));
  }
}

}  // namespace kova::ske1
