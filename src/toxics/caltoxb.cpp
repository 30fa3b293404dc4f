// Bed toxic step: every toxic moves through the active bed layers of each cell by pore-water
// flow [m/s], pore-water diffusion and particle mixing [m2/s], and exchanges with the bottom
// water layer, in one implicit solve of the mobile concentrations [mg/m3] per cell; the
// column's toxic mass is then kept and the bed-to-water flux TOXBEDFLX [mg/m2/s] recorded.
// Runs in the sediment step after consolidation and morphology, before the decay.
#include <algorithm>
#include <cmath>

#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "toxics/toxics.hpp"

namespace kova {
namespace {

// A row takes part in the solve when its layer holds water and toxic that can move: a bed
// layer with pore water and a mobile fraction, a bottom water layer with a mobile fraction.
bool bed_row_moves(i32 l, i32 k, i32 nt) {
  return PORBED(l, k) * HBED(l, k) > 0.0f && 1.0f - TOXBFPART(l, k, nt) > 0.0f;
}

// Steps 3 to 8 for toxic nt and cell l with n = KBT(l) >= 1 active layers.
void balance_cell(i32 l, i32 nt) {
  const i32 n = KBT(l);
  const f32 r = DTSTEPINV;
  const f32 dp = TOXBPAR3(nt);
  // A negative card value marks the toxic for particle mixing; its size is the coefficient.
  const f32 dm = std::fabs(TOXCARDC(nt));
  const f32 zm = TOXBPAR1(nt);
  const f32 hw = LAYERFRAC(1) * HP(l);
  const f32 pw = TOXWFPART(l, 1, nt);
  const f32 cw = TOX(l, 1, nt);
  const f32 cg = CQSADD(l, 4 + nt);

  // Step 3: mixing at the faces within the mixed depth, over the mean mobile fraction.
  f32 z = 0.0f;
  for (i32 k = n - 1; k >= 1; --k) {
    z += HBED(l, k + 1);
    BMIXCOEF(l, k) =
        z < zm ? 2.0f * dm / (2.0f - TOXBFPART(l, k + 1, nt) - TOXBFPART(l, k, nt)) : 0.0f;
  }

  // Rows without pore water or mobile toxic stay out of the system: their faces carry
  // nothing and their masses are kept. Row n + 1 is the bottom water layer; a dry cell's stays
  // out too, so that its bed exchanges nothing with its water and keeps its toxic.
  const bool dry = !CELLWET(l);
  auto moves = [&](i32 j) { return j <= n ? bed_row_moves(l, j, nt) : !dry && 1.0f - pw > 0.0f; };

  // Step 5: assembly. Face j is the top face of row j (j = n: the bed surface).
  auto q = [&](i32 k) { return BEDLAYE(l, k); };
  const f32 g = TOXC44I(nt) == 1 ? 1.0f : (HBED(l, n) > 0.0f ? 2.0f / HBED(l, n) : 0.0f);
  const f32 e = g * WBEXCOEF(l) * PORBED(l, n);
  auto face_open = [&](i32 j) { return moves(j) && moves(j + 1); };
  auto conductance = [&](i32 j) {  // diffusive conductance of face j [m/s]
    if (!face_open(j)) return 0.0f;
    if (j == n) return e;
    const f32 hsum = HBED(l, j) + HBED(l, j + 1);
    return hsum > 0.0f ? (dp + BMIXCOEF(l, j)) * (PORBED(l, j) + PORBED(l, j + 1)) / hsum : 0.0f;
  };
  auto up = [&](i32 j) { return face_open(j) ? std::max(q(j), 0.0f) : 0.0f; };
  auto down = [&](i32 j) { return face_open(j) ? std::min(q(j), 0.0f) : 0.0f; };

  f32 bmass0 = 0.0f;
  f64 held0 = 0.0;  // the layers' toxic with their remainders [mg/m2]
  for (i32 k = 1; k <= n; ++k) {
    bmass0 += TOXB(l, k, nt);
    held0 += store_total(TOXB(l, k, nt), TOXBREM(l, k, nt));
  }
  TOXBMASS0(l) = bmass0;
  TOXWMASS0(l) = hw * cw;

  for (i32 j = 1; j <= n + 1; ++j) {
    if (!moves(j)) {
      // Identity row: the solution is the present mobile concentration, unused below.
      BEDWORK3(l, j) = 0.0f;
      BEDWORK2(l, j) = 1.0f;
      BEDWORK1(l, j) = 0.0f;
      BEDLAYD(l, j) = 0.0f;
      continue;
    }
    const f32 below_t = j > 1 ? conductance(j - 1) : 0.0f;
    const f32 top_t = j <= n ? conductance(j) : 0.0f;
    const f32 s = j <= n ? r * HBED(l, j) * PORBED(l, j) / (1.0f - TOXBFPART(l, j, nt))
                         : r * hw / (1.0f - pw);
    // The base of layer 1: groundwater enters upwards, pore water leaves downwards.
    const f32 qin = j == 1 ? std::max(q(0), 0.0f) : up(j - 1);
    const f32 qout_down = j == 1 ? std::min(q(0), 0.0f) : down(j - 1);
    BEDWORK3(l, j) = j > 1 ? -up(j - 1) - below_t : 0.0f;
    BEDWORK2(l, j) = s - qout_down + below_t + (j <= n ? up(j) + top_t : 0.0f);
    BEDWORK1(l, j) = j <= n ? down(j) - top_t : 0.0f;
    BEDLAYD(l, j) = j <= n ? r * TOXB(l, j, nt) : r * hw * cw;
    if (j == 1) BEDLAYD(l, j) += qin * cg;
  }

  // Step 6: elimination without pivoting (Thomas); BEDQWAT holds y and then x.
  BEDQWAT(l, 1) = BEDLAYD(l, 1) / BEDWORK2(l, 1);
  f32 beta = BEDWORK2(l, 1);
  for (i32 j = 2; j <= n + 1; ++j) {
    BEDLAYF(l, j) = BEDWORK1(l, j - 1) / beta;
    beta = BEDWORK2(l, j) - BEDWORK3(l, j) * BEDLAYF(l, j);
    BEDQWAT(l, j) = (BEDLAYD(l, j) - BEDWORK3(l, j) * BEDQWAT(l, j - 1)) / beta;
  }
  for (i32 j = n; j >= 1; --j)
    BEDQWAT(l, j) = BEDQWAT(l, j) - BEDLAYF(l, j + 1) * BEDQWAT(l, j + 1);

  // Step 7: back to the bottom water concentration and the layer masses. A layer's new mass
  // h phi x / (1 - p) = S x / r is taken from its row as its old mass and what its faces and
  // its source carried in the step, S x = d - a x(below) - (b - S) x - c x(above): the same
  // value, but one that a layer through whose faces nothing passes keeps to the bit. Formed from
  // the concentration it would take the rounding of that division every step, which moves
  // toxic between layers that exchange nothing and lets a restart, whose printed digits give
  // other roundings, drift the buried layers apart from the run it continues.
  if (moves(n + 1)) TOX(l, 1, nt) = BEDQWAT(l, n + 1) / (1.0f - pw);
  TOXWMASS1(l) = hw * TOX(l, 1, nt);
  f32 bmass1 = 0.0f;
  for (i32 k = 1; k <= n; ++k) {
    if (moves(k)) {
      const f32 s = r * HBED(l, k) * PORBED(l, k) / (1.0f - TOXBFPART(l, k, nt));
      const f32 source = k == 1 ? std::max(q(0), 0.0f) * cg : 0.0f;
      const f32 below = k > 1 ? BEDWORK3(l, k) * BEDQWAT(l, k - 1) : 0.0f;
      const f32 carried = source - below - (BEDWORK2(l, k) - s) * BEDQWAT(l, k) -
                          BEDWORK1(l, k) * BEDQWAT(l, k + 1);
      // A layer all but emptied keeps the concentration's form, which is never below 0.
      const f32 next = TOXB(l, k, nt) + carried / r;
      TOXB(l, k, nt) = next >= 0.0f ? next : s * BEDQWAT(l, k) / r;
    }
    bmass1 += TOXB(l, k, nt);
  }
  TOXBMASS1(l) = bmass1;

  // Step 8: the column keeps its mass; the change is taken back in proportion to the new
  // masses, and the flux into the water is what the bottom layer gained.
  const f32 b = bmass1, w = TOXWMASS1(l);
  if (b + w <= 0.0f || b <= 0.0f) {
    TOXBEDFLX(l, nt) = 0.0f;
    return;
  }
  // A dry cell's water took no part: the bed's rounding stays in the bed.
  const f32 dmass = b + w - TOXBMASS0(l) - TOXWMASS0(l);
  const f32 dmb = dry ? dmass : dmass * b / (b + w);
  const f32 dmw = dmass - dmb;
  if (hw > 0.0f) TOX(l, 1, nt) -= dmw / hw;
  f64 sum = 0.0;
  for (i32 k = 1; k <= n; ++k) {
    TOXBLAYFR(k) = TOXB(l, k, nt) / b;
    TOXB(l, k, nt) -= TOXBLAYFR(k) * dmb;
    sum += f64(TOXB(l, k, nt));
  }
  // The layers together hold exactly what they held less what the water gained: the
  // single-precision sums above keep the column only to the spacing of the bed's toxic, which
  // may be far more than the step's exchange. The difference goes to the layers by their
  // shares, kept with their remainders.
  const f64 gained = f64(HP(l)) * f64(LAYERFRAC(1)) * (f64(TOX(l, 1, nt)) - f64(cw));
  const f64 miss = held0 - gained - sum;
  for (i32 k = 1; k <= n; ++k) {
    const f64 v = f64(TOXB(l, k, nt));
    store_set(TOXB(l, k, nt), TOXBREM(l, k, nt), sum > 0.0 ? v + miss * (v / sum) : v);
  }
  if (!(sum > 0.0)) TOXBREM(l, n, nt) += miss;
  TOXBEDFLX(l, nt) = (hw * TOX(l, 1, nt) - TOXWMASS0(l)) * r;
}

}  // namespace

void CALTOXB() {
  if (!WBEXCOEF.allocated()) {
    state::find_array("WBEXCOEF")->allocate();
    state::find_array("BMIXCOEF")->allocate();
  }
  bed_toxic_partition();
  bed_toxic_finish();
  if (ISTRAN(GRP_TOX) <= 0 || NTOX < 1 || LA < 2) return;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    for (i32 l = 2; l <= LA; ++l) WBEXCOEF(l) = CELLWET(l) ? TOXBPAR2(nt) : 0.0f;
    for (i32 l = 2; l <= LA; ++l)
      if (KBT(l) >= 1) balance_cell(l, nt);
  }
}

}  // namespace kova
