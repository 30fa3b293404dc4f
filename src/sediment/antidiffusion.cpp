// Anti-diffusion of the implicit upwind settling of one sediment class: from the settling
// velocity and the concentration gradient an upward or downward velocity [m/s] at each
// interior interface counteracts the numerical spreading; the column is advanced once more
// implicitly with these velocities. Used by both the cohesive and the sand step.
#include <algorithm>

#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {

void SETTLE_ANTIDIFF(FArray<f32, 3>& conc, i32 nc, i32 ns, i32 lf, i32 ll) {
  // Velocities, layer by layer with the cells inside.
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = lf; l <= ll; ++l) {
      const f32 w = SEDKCLS(l, k, ns);
      const f32 su = conc(l, k + 1, nc);
      const f32 sl = conc(l, k, nc);
      const f32 courant1 = 1.0f + DTSTEP * w * HPAUX(l) * DZINTF(k + 1);
      SEDKCLS(l, k, ns) =
          -(courant1 * LAYERFRAC(k + 1) * w * ((su - sl) / (LAYERFRAC(k + 1) + LAYERFRAC(k)))) /
          ((su + sl + 1e-16f) * 0.5f);
    }

  // Implicit upwind system of the column: a downward velocity carries the layer above, an
  // upward one the layer below; bed and surface closed.
  for (i32 l = lf; l <= ll; ++l) {
    SCRLK3(l, 1) = 0.0f;
    SCRLK6(l, KC) = 0.0f;
  }
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = lf; l <= ll; ++l) {
      const f32 wa = SEDKCLS(l, k, ns);
      SCRLK3(l, k + 1) = std::min(wa, 0.0f);
      SCRLK6(l, k) = -std::max(wa, 0.0f);
    }
  for (i32 l = lf; l <= ll; ++l) {
    SCRLK4(l, 1) = DTSTEPINV * LAYERFRAC(1) * HP(l) - std::min(SEDKCLS(l, 1, ns), 0.0f);
    SCRLK4(l, KC) = DTSTEPINV * LAYERFRAC(KC) * HP(l) + std::max(SEDKCLS(l, KS, ns), 0.0f);
  }
  for (i32 k = 2; k <= KS; ++k)
    for (i32 l = lf; l <= ll; ++l)
      SCRLK4(l, k) = DTSTEPINV * LAYERFRAC(k) * HP(l) + std::max(SEDKCLS(l, k - 1, ns), 0.0f) -
                     std::min(SEDKCLS(l, k, ns), 0.0f);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = lf; l <= ll; ++l) SCRLK5(l, k) = DTSTEPINV * LAYERFRAC(k) * HP(l) * conc(l, k, nc);

  // Thomas elimination: the matrix is diagonally dominant by the layer volumes, so no pivots.
  for (i32 l = lf; l <= ll; ++l) {
    SCRL2(l) = SCRLK4(l, 1);
    SCRLK2(l, 1) = SCRLK5(l, 1) / SCRL2(l);
  }
  for (i32 k = 2; k <= KC; ++k)
    for (i32 l = lf; l <= ll; ++l) {
      SCRLK1(l, k) = SCRLK6(l, k - 1) / SCRL2(l);
      SCRL2(l) = SCRLK4(l, k) - SCRLK3(l, k) * SCRLK1(l, k);
      SCRLK2(l, k) = (SCRLK5(l, k) - SCRLK3(l, k) * SCRLK2(l, k - 1)) / SCRL2(l);
    }
  for (i32 k = KC - 1; k >= 1; --k)
    for (i32 l = lf; l <= ll; ++l)
      SCRLK2(l, k) = SCRLK2(l, k) - SCRLK1(l, k + 1) * SCRLK2(l, k + 1);

  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = lf; l <= ll; ++l) conc(l, k, nc) = SCRLK2(l, k);
}

}  // namespace kova
