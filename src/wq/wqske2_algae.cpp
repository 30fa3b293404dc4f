// Kinetics options 2 to 4, algal carbon [g C/m3]: cyanobacteria, diatoms and green algae grow,
// respire, are grazed and settle (or rise) through the layers; the macroalgae of the bottom layer
// grow, respire, are grazed and settle onto the bed, never below their floor in a mapped cell.

#include "state/state.hpp"
#include "wq/kinetics.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova::ske2 {
namespace {

// A half-step net growth rate D of 1 or more makes the implicit factor 1/(1 - D) infinite or
// negative: the run stops and asks for a shorter step; one that is not a number stops it too.
void check(f32 d, const char* group, i32 l, i32 k, const WqGrowthParts& parts) {
  if (!(d < 1.0f)) wq_check_half_step_rate(d, group, l, k, parts, "D");
}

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
    const f32 d = (WQCELLA1(l) - WQRATE1(l) - WQKIN05(l) - WQSETLSCAL * WQCELL(l)) * DTWQHALF;
    check(d, "MACROALGAE", l, 1, {WQCELLA1(l), WQRATE1(l), WQKIN05(l), WQSETLSCAL * WQCELL(l)});
    WQCONCOLD(l, 1, MACALGIDX) = f32(wqmass::macroalgae_step(l));
  }
}

void algae(const CellBlock& b, i32 k) {
  const Group groups[] = {{1, "CYANOBACTERIA", WQCELLA4, WQRATE4, WQKIN08, WQCELL2D3, WSC},
                          {2, "DIATOMS", WQCELLA3, WQRATE3, WQKIN07, WQCELL2D2, WSD},
                          {3, "GREEN ALGAE", WQCELLA2, WQRATE2, WQKIN06, WQCELL2D1, WSG}};
  for (const Group& g : groups) {
    if (IWQACT(g.n) != 1) {
      hold(b, k, g.n);
      continue;
    }
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 d = (g.grow(l) - g.met(l) - g.pred(l) - g.settle(l, 1)) * DTWQHALF;
      check(d, g.name, l, k, {g.grow(l), g.met(l), g.pred(l), g.settle(l, 1)});
    }
    advance(
        b, k, g.n, [&](i32 l) { return f64(g.grow(l)) - f64(g.met(l)) - f64(g.pred(l)); }, no_input,
        [&](i32 l, i32 kk) { return wqmass::sinking(g.w(WQZONEMAP(l, kk))); }, nullptr, &g.w);
  }
}

}  // namespace kova::ske2
