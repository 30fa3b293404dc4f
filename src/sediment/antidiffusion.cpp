// Anti-diffusion of the implicit upwind settling of one sediment class: from the settling
// velocity and the concentration gradient an upward or downward velocity [m/s] at each
// interior interface counteracts the numerical spreading; the column is advanced once more
// implicitly with these velocities. Used by both the cohesive and the sand step; the implicit
// upwind step with the interface velocities also by the multi-class bed's settling correction.
#include <algorithm>

#include "common/exact_store.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"
#include "transport/settling.hpp"

namespace kova {

void SETTLE_ANTIDIFF(FArray<f32, 3>& conc, FArray<f64, 3>& rem, FArray<f32, 3>& flux, i32 nc,
                     i32 ns, i32 lf, i32 ll) {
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
  SETTLE_UPWIND(conc, rem, flux, nc, ns, lf, ll);
}

void SETTLE_UPWIND(FArray<f32, 3>& conc, FArray<f64, 3>& rem, FArray<f32, 3>& flux, i32 nc, i32 ns,
                   i32 lf, i32 ll) {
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

  // The solution gives the flux through every interior interface, downward positive
  // [g/m2/s]: a downward velocity carries the new value of the layer above, an upward one that
  // of the layer below. Each layer's value with its remainder takes the difference of its two
  // fluxes in double precision, so what one layer gives the next one takes, however small the
  // change against the single-precision value; the interface fluxes add to what settled.
  const f64 dt = DTSTEP;
  for (i32 l = lf; l <= ll; ++l) {
    f64 below = 0.0;  // flux through the interface under the layer
    for (i32 k = 1; k <= KC; ++k) {
      f64 above = 0.0;
      if (k < KC) {
        const f64 wa = SEDKCLS(l, k, ns);
        above = std::max(wa, 0.0) * f64(SCRLK2(l, k + 1)) + std::min(wa, 0.0) * f64(SCRLK2(l, k));
        flux(l, k, nc) = f32(f64(flux(l, k, nc)) - above);
      }
      const f64 h = layer_thickness(l, k);
      store_set_signed(conc(l, k, nc), rem(l, k, nc),
                       store_total(conc(l, k, nc), rem(l, k, nc)) + (above - below) * dt / h);
      below = above;
    }
  }
}

}  // namespace kova
