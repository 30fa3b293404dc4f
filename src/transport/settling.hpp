// The settling of one constituent through the water column over one sediment step [s],
// implicit from the surface down: each layer loses its own settling flux ws c at its new value
// c and takes what the layer above passed on. The cohesive classes, the sand, the classes of
// the multi-class bed and the toxics settle by this one cascade; each keeps the bed exchange of
// its bottom layer to itself. The water-quality constituents settle within their trapezoidal
// kinetic balance instead (wq/conserved.hpp): a layer's settling there is one term of the step
// that solves its reactions, its value between the old and the new, so it cannot be split off.
#pragma once

#include <algorithm>

#include "common/exact_store.hpp"
#include "common/select.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova {

// Thickness of layer k of cell l [m]: the depth with its remainder times the layer's fraction,
// as the transport counts the layer's mass, so that the mass a settling or a bed exchange moves
// is the mass the transport keeps (in the depth alone a bed exchange would differ from what the
// water takes by the depth's rounding, up to 3e-8 of it).
inline f64 layer_thickness(i32 l, i32 k) { return depth_total(l) * f64(LAYERFRAC(k)); }

// What the cascade does with a layer whose value with its remainder starts the step below 0
// (the transport may leave one).
enum class NegativeStart {
  kSettles,     // it settles as it is (a toxic, whose values may be negative)
  kPassedDown,  // it starts from 0 and its deficit goes down with what settles out of it, so
                // the layer below (in the end the bed) makes it up and no mass is made; the
                // value is then never below 0 but for its rounding
  kLent,        // as kPassedDown, where a layer starts below 0 or the deficit passed down to
                // it leaves it below 0; a layer that stays at or above 0 holds its implicit
                // value, and its interior flux is the change of the mass above it
};

// The column of one constituent. value and rem are its layers' single-precision values and
// their double-precision remainders (C(L, K) = value + rem); flux, when not empty, takes the
// flux through every interface it settles (F(L, K), K = 0..KC, positive upward [mass/m2/s]);
// the layers KC down to lowest settle: 2 leaves the bottom layer to the bed exchange, 1 lets
// it settle onto the bed. The flux that the last layer settled passes on to the layer below
// (or the bed) is left in column `out` of SETTLEOUT.
struct SettlingColumn {
  LayerField value;
  RemField rem;
  LayerField flux;
  i32 lowest = 2;
  i32 out = 1;
};

// Every cell of the range settles.
struct EveryCell {
  bool operator()(i32) const { return true; }
};

// The cascade over cells first..last. speed(l, k) is the settling speed out of the bottom of
// layer k [m/s, downward], active(l) whether cell l settles (a cell that does not keeps its
// layers, passes nothing on and has no interface flux).
//
// A layer's concentration is its value with its remainder, and the step works on their sum in
// double precision: in a deep layer a step's change is often below the spacing of the
// single-precision value, which would round it away or up, and what a layer loses would differ
// from what the next one takes. The layer holds its new value c exactly, and the layer below
// takes exactly the flux ws c that it gave, which SETTLEOUT carries down in double precision.
// The flux through an interior interface is the change of the mass above it over the step, a
// deficit lent from below included; the flux through the bed surface (lowest 1) is what the
// bottom layer settled onto it.
template <NegativeStart kNegative, class Speed, class Active = EveryCell>
void settle_column(const SettlingColumn& col, i32 first, i32 last, Speed speed,
                   Active active = {}) {
  const i32 kc = KC, n = col.out;
  const f64 dt = DTSTEP;
  // Nothing settles into the surface layer, and nothing crosses the surface.
  for (i32 l = first; l <= last; ++l) SETTLEOUT(l, n) = 0.0;
  with_switch(!col.flux.empty(), [&](auto fluxes) {
    constexpr bool kFluxes = decltype(fluxes)::value;
    if constexpr (kFluxes)
      for (i32 l = first; l <= last; ++l) col.flux(l, kc) = 0.0f;
    for (i32 k = kc; k >= col.lowest; --k) {
      const bool interior = k > 1;
      for (i32 l = first; l <= last; ++l) {
        if (!active(l)) {
          if constexpr (kFluxes) col.flux(l, k - 1) = 0.0f;
          continue;
        }
        const f64 h = layer_thickness(l, k);
        const f64 start = store_total(col.value(l, k), col.rem(l, k));
        const f64 into = SETTLEOUT(l, n);  // from the layer above [mass/m2/s]
        const f64 keep = kNegative == NegativeStart::kSettles ? start : std::max(start, 0.0);
        const f64 ws = speed(l, k);
        const f64 c = (keep * h + into * dt) / (h + ws * dt);
        f64 passed = ws * c;
        const bool lends = kNegative == NegativeStart::kPassedDown ||
                           (kNegative == NegativeStart::kLent && (keep != start || c < 0.0));
        if (lends) {
          // What settles out, less the upward flux that makes up the start's deficit, as its
          // interface flux stores it: the layer gives and the layer below takes that flux, and
          // the layer holds c but for its rounding. A layer that the deficit passed down from
          // above leaves below 0 (c < 0) holds 0 and passes on all it lacks: no layer keeps a
          // deficit out of sight in its remainder under a value of 0, and none is raised to 0,
          // which would make the mass it lacked.
          passed = c < 0.0 ? (start * h + into * dt) / dt : passed - (keep - start) * h / dt;
          passed = f64(static_cast<f32>(passed));
          store_set(col.value(l, k), col.rem(l, k), start + (into - passed) * dt / h);
        } else {
          store_set_signed(col.value(l, k), col.rem(l, k), c);
        }
        if constexpr (kFluxes) {
          if (lends) {
            col.flux(l, k - 1) = static_cast<f32>(-passed);
          } else {
            const f32 above = static_cast<f32>(f64(col.flux(l, k)) + (c - start) * h / dt);
            col.flux(l, k - 1) = interior ? above : static_cast<f32>(-passed);
          }
        }
        SETTLEOUT(l, n) = passed;
      }
    }
  });
}

}  // namespace kova
