// Kinetics option 1, the last blocks of a layer: total active metal [mol/m3], settling in its
// particulate part; fecal coliform bacteria [count per volume], dying off at first order; and
// carbon dioxide [g CO2/m3] from respiration, taken up by photosynthesis and exchanged with
// the air at the surface.
#include <algorithm>

#include "common/select.hpp"
#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {

void metal_bacteria_co2(const CellBlock& b, i32 k) {
  if (IWQACT(20) == 1 && IWQSRP == 1) {
    // The whole metal settles, Crank-Nicolson over the step like every settling constituent;
    // the dissolved part at the start of the step, which does not settle, is given back
    // explicitly, and taken off again from what the layer below gains.
    const f64 dt = DTWQACT;
    wqmass::balance(
        b, k, 20, [](i32, auto) { return -0.0; },  // -0 - ws/h is -(ws/h), a zero's sign kept
        [&](i32 l, f64 h, auto layer) {
          const f64 ws = WSS(WQZONEMAP(l, k));
          f64 r = point_rate(l, k, 20) + (f64(WQCONCOLD(l, k, 20)) - f64(WQCELLK3(l, k))) * ws / h;
          if constexpr (decltype(layer)::bottom)
            r = plus_if_wet(l, r,
                            f64(WQTTAB01(WQTEMPIDX(l))) / h / f64(TAMHALFDO + WQKINE(l) + 1e-18f));
          if constexpr (decltype(layer)::top) r = plus_if_wet(l, r, surface_rate(l, 20));
          return r * dt;
        },
        [](i32 l, i32 kk) { return f64(WSS(WQZONEMAP(l, kk))); }, nullptr, WQCSUM.ptr(b.first, 20),
        [&](i32 l, f64 h) {
          return (f64(WQCONCOLD(l, k + 1, 20)) - f64(WQCELLK3(l, k + 1))) *
                 f64(WSS(WQZONEMAP(l, k + 1))) / h * dt;
        });
  }

  if (IWQACT(21) == 1 && IWQFCBSW == 1) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 t = WQTEMPIDX(l);
      const f32 c = WQCONC(l, k, 21);
      WQKIN24(l) = WQTTAB14(t);
      f32 s = (WQCONCB(l, k, 21) + point_load(l, k, 21)) * WQCELL6(l);
      if (k == KC && CELLWET(l)) s += WQATMLOAD(l, KC, 21) * WQCELL6(l) * SVKFCB(k);
      WQKIN03(l) = c * WQTTAB15(t) + s * DTWQACT;
      WQCONC(l, k, 21) = WQKIN24(l) * WQKIN03(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c;
    }
  }

  if (IWQACT(22) != 1) return;
  for (i32 l = b.first; l <= b.last; ++l) {
    WQKIN03(l) = point_load(l, k, 22) * WQCELL6(l);
    WQKIN24(l) = 1.0f;
  }
  if (k == KC)
    for (i32 l = b.first; l <= b.last; ++l)
      if (CELLWET(l)) {
        WQKIN24(l) = 1.0f / (1.0f - DTWQHALF * WQCO2REA(l));
        WQKIN03(l) =
            (WQATMLOAD(l, KC, 22) + WQCONCB(l, KC, 22)) * WQCELL6(l) + WQKIN03(l) + WQCO2RSRC(l);
      }
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 c = WQCONC(l, k, 22);
    const f32 o = WQKINE(l);
    const f32 q1 = net_algal_production(WQCELLA4(l), WQRATE4(l), WQKIN12(l), WQRC1PAR1, KHRC, o);
    const f32 q2 = net_algal_production(WQCELLA3(l), WQRATE3(l), WQKIN11(l), WQRC1PAR2, KHRD, o);
    const f32 q3 = net_algal_production(WQCELLA2(l), WQRATE2(l), WQKIN10(l), WQRC1PAR3, KHRG, o);
    const f32 s = (WQKIN25(l) + WQCELL4(l)) * WQCSUM(l, 6) * 3.67f -
                  (q1 * WQCSUM(l, 1) + q2 * WQCSUM(l, 2) + q3 * WQCSUM(l, 3)) * 3.67f +
                  WQCO2REA(l) * c;
    WQKIN03(l) = DTWQACT * WQKIN03(l) + c + s * DTWQHALF;
    WQCONC(l, k, 22) =
        std::max(WQKIN24(l) * WQKIN03(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c, 0.0f);
  }
}

}  // namespace kova::ske1
