// First-order loss of every toxic over one sediment step, implicit in time: the water
// column by the rate of card C43 for the water [1/s], every bed layer by that for the bed,
// the layers' toxic with its remainder, so that a slow loss from a large store is kept.
// Runs in the sediment step after the bed toxic step.
#include <string>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "toxics/toxics.hpp"

namespace kova {
namespace {

// 1 / (1 + dt k); a rate that makes the divisor zero or negative would give an infinite or
// negative amount, so it stops the run.
f32 decay_factor(f32 rate, i32 nt, const char* where) {
  const f32 d = 1.0f + DTSTEP * rate;
  if (!(d > 0.0f))
    card_value_stop("C43", "TOXIC " + std::to_string(nt) + ": THE " + where + " LOSS RATE " +
                               std::to_string(rate) + " 1/S GIVES 1 + DT K = " + std::to_string(d) +
                               " <= 0 WITH THE SEDIMENT STEP DT = " + std::to_string(DTSTEP) +
                               " S");
  return 1.0f / d;
}

}  // namespace

void TOXCHEM() {
  if (ISTRAN(GRP_TOX) <= 0) return;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const f32 fw = decay_factor(TOXCARDA(nt), nt, "WATER-COLUMN");
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) TOX(l, k, nt) = fw * TOX(l, k, nt);
    const f32 fb = decay_factor(TOXCARDB(nt), nt, "BED");
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l)
        store_set(TOXB(l, k, nt), TOXBREM(l, k, nt),
                  f64(fb) * store_total(TOXB(l, k, nt), TOXBREM(l, k, nt)));
  }
}

}  // namespace kova
