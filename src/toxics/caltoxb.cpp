// Bed toxic step: every toxic moves through the active bed layers of each cell by pore-water
// flow [m/s], pore-water diffusion and particle mixing [m2/s], and exchanges with the bottom
// water layer, in one implicit solve of the mobile concentrations [mg/m3] per cell; the
// column's toxic mass is then kept and the bed-to-water flux TOXBEDFLX [mg/m2/s] recorded.
// Runs in the sediment step after consolidation and morphology, before the decay.
#include <algorithm>
#include <array>
#include <cmath>

#include "common/exact_store.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"
#include "toxics/toxics.hpp"
#include "transport/settling.hpp"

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
  // The bottom water layer's thickness from the depth with its remainder, as the transport
  // counts its mass [m].
  const f64 hwx = layer_thickness(l, 1);
  const f32 hw = f32(hwx);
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
  // Which rows move is asked a dozen times a row below: it is formed once, as are the masses
  // before the step, in arrays of the largest bed a run may have (no allocation in the step).
  const bool dry = !CELLWET(l);
  std::array<bool, scan::kMaxBedLayers + 2> moving;
  for (i32 j = 1; j <= n; ++j) moving[j] = bed_row_moves(l, j, nt);
  moving[n + 1] = !dry && 1.0f - pw > 0.0f;
  auto moves = [&](i32 j) { return moving[j]; };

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

  // The masses before the step, with their remainders [mg/m2].
  std::array<f64, scan::kMaxBedLayers + 1> before;
  for (i32 k = 1; k <= n; ++k) before[k] = store_total(TOXB(l, k, nt), TOXBREM(l, k, nt));
  auto held = [&](i32 k) { return before[k]; };
  f64 bmass0 = 0.0;
  for (i32 k = 1; k <= n; ++k) bmass0 += held(k);
  const f64 wmass0 = hwx * store_total(cw, TOXREM(l, 1, nt));
  TOXBMASS0(l) = f32(bmass0);
  TOXWMASS0(l) = f32(wmass0);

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

  // Step 7: back to the bottom water concentration and the layer masses, as masses moved through
  // the faces. Each face's flux is formed once from the solution, taken from the row on one side
  // and given to the row on the other, in double precision with the remainders of the masses
  // and of the depth: the column keeps its toxic to the last place but for what the groundwater
  // of the base brought or took. The row's new mass S x / r is the same in exact arithmetic,
  // but formed from the concentration it would take the rounding of that division every step:
  // the bottom water would drift where nothing passes the bed surface, toxic would move between
  // layers that exchange nothing, and a restart, whose printed digits give other roundings,
  // would drift apart from the run it continues.
  auto flux = [&](i32 j) -> f64 {  // upward through face j, j = 0 the base of layer 1 [mg/m2/s]
    if (j == 0)
      return moves(1) ? f64(std::max(q(0), 0.0f)) * f64(cg) +
                            f64(std::min(q(0), 0.0f)) * f64(BEDQWAT(l, 1))
                      : 0.0;
    if (!face_open(j)) return 0.0;
    const f64 below = BEDQWAT(l, j), above = BEDQWAT(l, j + 1);
    return f64(up(j)) * below + f64(down(j)) * above + f64(conductance(j)) * (below - above);
  };
  const f64 dt = 1.0 / f64(r);
  // The layers in order from the base, each face's flux formed once per pass: layer k takes
  // what enters through face k - 1 and gives what leaves through face k.
  const f64 base = flux(0);
  f64 b = 0.0, below = base;
  for (i32 k = 1; k <= n; ++k) {
    const f64 above = flux(k);
    b += held(k) + (below - above) * dt;
    below = above;
  }
  f64 wgain = below * dt;  // the water's gain through the bed surface [mg/m2]
  const f64 w = wmass0 + wgain;
  TOXBMASS1(l) = f32(b);
  TOXWMASS1(l) = f32(w);

  // Step 8: the column keeps its mass. What the groundwater changed is taken back in proportion
  // to the new masses (a dry cell's water took no part: the bed gives it all back), and the flux
  // into the water is what the bottom layer gained. Without toxic in the bed the solved masses
  // stay.
  const bool corrected = b + w > 0.0 && b > 0.0;
  const f64 dmass = corrected ? base * dt : 0.0;
  const f64 total = dry ? b : b + w;
  below = base;
  for (i32 k = 1; k <= n; ++k) {
    const f64 above = flux(k);
    f64 m = held(k) + (below - above) * dt;
    below = above;
    if (corrected) {
      TOXBLAYFR(k) = f32(m / b);
      m -= dmass * (m / total);
    }
    if (m == held(k)) continue;  // nothing passed: the pair stays as it is
    // A layer emptied to the last places holds what they leave below 0 as its remainder; one
    // whose mobile concentration is below 0, as the water's may be, keeps the sign.
    if (m < 0.0 && BEDQWAT(l, k) < 0.0f)
      store_set_signed(TOXB(l, k, nt), TOXBREM(l, k, nt), m);
    else
      store_set(TOXB(l, k, nt), TOXBREM(l, k, nt), m);
  }
  if (corrected && !dry) wgain -= dmass * (w / total);
  if (wgain != 0.0 && hwx > 0.0) store_add_signed(TOX(l, 1, nt), TOXREM(l, 1, nt), wgain / hwx);
  TOXBEDFLX(l, nt) = f32(wgain * f64(r));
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
