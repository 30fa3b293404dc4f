// Kinetics option 0, the reduced oxygen model over DTWQACT [day]: dissolved organic carbon
// and ammonium decay at first order (respiration, nitrification) and dissolved oxygen follows
// with reaeration at the surface, the bed flux at the bottom and the loads [g/m3].
#include <algorithm>
#include <cmath>

#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/kinetics.hpp"

namespace kova {
namespace {

constexpr f32 kTiny = 1e-18f;

void layer(const CellBlock& b, i32 k) {
  const f32 h = DTWQHALF;
  const f32 dt = DTWQACT;
  for (i32 l = b.first; l <= b.last; ++l) {
    WQCELL7(l) = TEM(l, k);
    WQCELL8(l) = std::max(SAL(l, k), 0.0f);
    WQCELL(l) = 1.0f / (LAYERFRAC(k) * HP(l));
    WQCELL6(l) = WQCELL(l) / CELLAREA(l);
    WQKINI3(l) = WQZONEMAP(l, k);
    WQTEMPIDX(l) = wq_temperature_index(WQCELL7(l));
  }
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 z = WQKINI3(l);
    const i32 i = WQTEMPIDX(l);
    const f32 bt = WQCONCOLD(l, k, 1) + WQCONCOLD(l, k, 2) + WQCONCOLD(l, k, 3);
    WQRATE4(l) = WQKPAR4(z) * WQTTAB05(i);
    const f32 m = (MACALGIDX >= 1 && k == 1) ? KDCALGM(z) * WQCONCOLD(l, k, MACALGIDX) : 0.0f;
    const f32 d = std::max(WQCONCOLD(l, k, 19), 0.0f);
    const f32 a = std::max(WQCONCOLD(l, k, 14), 0.0f);
    WQKIN25(l) = d * (KDCALG * bt + KDC(z) + m) * WQTTAB07(i) / (KHORDO + d + kTiny);
    WQKIN15(l) = WQTTAB06(i) * d / ((KHNITDO + d) * (KHNITN + a) + kTiny);
    // Oxygen saturation, the Benson-Krause formula for fresh and saline water.
    WQCELL3(l) = wq_oxygen_saturation(WQCELL7(l), WQCELL8(l));
    WQCMPACC20(l, k) += WQCELL3(l) * dt * LAYERFRAC(k) * HP(l);
  }
  // Reaeration of the surface layer, its option from the zone of the surface layer.
  for (i32 l = b.first; l <= b.last; ++l) {
    if (k != KC) {
      WQKIN13(l) = 0.0f;
      continue;
    }
    const i32 z = WQZONEMAP(l, KC);
    const i32 i = WQTEMPIDX(l);
    const f32 w = WINDSPD(l);
    f32 wt = 0.728f * std::sqrt(w) + (0.0372f * w - 0.317f) * w;
    const f32 hp = HP(l);
    const auto signed_max_speed = [&] {
      const f32 u = std::max(UVEL(l, k), UVEL(l + 1, k));
      const f32 v = std::max(VVEL(l, k), VVEL(LJPLUS(l), k));
      return std::sqrt(u * u + v * v);
    };
    f32 k0;
    switch (IWQKA(z)) {
      case 1:
        k0 = KRO(z);
        break;
      case 2: {
        const f32 u = 0.5f * (UVEL(l, k) + UVEL(l + 1, k));
        const f32 v = 0.5f * (VVEL(l, k) + VVEL(LJPLUS(l), k));
        k0 = KRO(z) * std::sqrt(std::sqrt(u * u + v * v)) / std::sqrt(hp);
        break;
      }
      case 3:
        k0 = KRO(z) * std::pow(signed_max_speed(), 0.67f) / std::pow(hp, 1.85f);
        break;
      case 4: {
        const f32 he = 3.0f * hp * (1.0f - hp / (hp + 0.1524f));
        k0 = KRO(z) * std::pow(signed_max_speed(), 0.67f) / std::pow(he, 1.85f);
        break;
      }
      case 5:
        k0 = 3.7f * signed_max_speed();
        break;
      default:  // 0, and any value the reader would have refused: constant reaeration
        k0 = KRO(z);
        wt = 0.0f;
        break;
    }
    const f32 ka = WQKAOPT(z) * (k0 + wt) * WQTTABZ1(i, z) * WQCELL(l);
    WQKIN13(l) = -ka;
    WQKIN20(l) = ka * WQCELL3(l);
  }
  // DOC and ammonium: trapezoidal first-order decay with the loads over the whole step.
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 m = WQBCMASK(l);
    for (const i32 n : {6, 14}) {
      const f32 r = n == 6 ? WQKIN25(l) : WQKIN15(l);
      const f32 c = WQCONCOLD(l, k, n);
      const f32 p = dt * WQCELL6(l) * (WQCONCB(l, k, n) + WQPSLOAD(l, k, n));
      const f32 cn = m * (c - h * r * c + p) / (1.0f + h * r) + (1.0f - m) * c;
      WQCONC(l, k, n) = cn;
      WQCONCOLD(l, k, n) = c + cn;
    }
    WQKIN24(l) = 1.0f / (1.0f - h * WQKIN13(l));
    WQKIN03(l) = WQCELL6(l) * (WQCONCB(l, k, 19) + WQPSLOAD(l, k, 19));
  }
  if (k == KC)
    for (i32 l = b.first; l <= b.last; ++l) WQKIN03(l) += WQKIN20(l);
  if (k == 1)
    for (i32 l = b.first; l <= b.last; ++l)
      if (wqmass::bed_feeds(l)) WQKIN03(l) += BENFLUX4(l) * WQCELL(l);
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 m = WQBCMASK(l);
    const f32 c = WQCONCOLD(l, k, 19);
    const f32 r = c + dt * WQKIN03(l) +
                  h * (WQKIN13(l) * c - DOCRESP * WQKIN25(l) * WQCONCOLD(l, k, 6) -
                       DOPERNIT * WQKIN15(l) * WQCONCOLD(l, k, 14));
    WQKIN03(l) = r;
    const f32 cn = std::max(m * r * WQKIN24(l) + (1.0f - m) * c, 0.0f);
    WQCONC(l, k, 19) = cn;
    WQCONCOLD(l, k, 19) = c + cn;
    WQCMPACC28(l, k) += LAYERFRAC(k) * HP(l);
  }
}

}  // namespace

void WQSKE0() {
  wq_check_temperatures(WqTempReport::kOption0);
  wq_kinetic_blocks([](const CellBlock& b) {
    for (i32 k = KC; k >= 1; --k) layer(b, k);
  });
  wq_count_kinetic_step();
}

}  // namespace kova
