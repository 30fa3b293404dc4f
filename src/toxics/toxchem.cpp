// First-order loss of every toxic over one sediment step, implicit in time: the water
// column by the rate of card C43 for the water [1/s], every bed layer by that for the bed,
// each layer's toxic with its remainder, so that a slow loss from a large store is kept.
// Runs in the sediment step after the bed toxic step.
#include <string>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "toxics/toxics.hpp"

namespace kova {
namespace {

// 1 / (1 + dt k), formed in double precision: a slow rate over a short step is below the
// spacing of a single-precision 1 + dt k. A rate that makes the divisor zero or negative (as the
// card's single-precision values give it) would give an infinite or negative amount, so it stops
// the run.
f64 decay_factor(f32 rate, i32 nt, const char* where) {
  const f32 d = 1.0f + DTSTEP * rate;
  if (!(d > 0.0f))
    card_value_stop("C43", "TOXIC " + std::to_string(nt) + ": THE " + where + " LOSS RATE " +
                               std::to_string(rate) + " 1/S GIVES 1 + DT K = " + std::to_string(d) +
                               " <= 0 WITH THE SEDIMENT STEP DT = " + std::to_string(DTSTEP) +
                               " S");
  return 1.0 / (1.0 + f64(DTSTEP) * f64(rate));
}

}  // namespace

void TOXCHEM() {
  if (ISTRAN(GRP_TOX) <= 0) return;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const f64 fw = decay_factor(TOXCARDA(nt), nt, "WATER-COLUMN");
    if (fw != 1.0)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l)
          store_set_signed(TOX(l, k, nt), TOXREM(l, k, nt),
                           fw * store_total(TOX(l, k, nt), TOXREM(l, k, nt)));
    const f64 fb = decay_factor(TOXCARDB(nt), nt, "BED");
    if (fb != 1.0)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l)
          store_set(TOXB(l, k, nt), TOXBREM(l, k, nt),
                    fb * store_total(TOXB(l, k, nt), TOXBREM(l, k, nt)));
  }
}

}  // namespace kova
