// Heat option 1, the term-by-term surface heat balance: long wave in and out, evaporation and
// conduction give the net surface flux [W/m2]; the solar short wave goes into the surface
// layer or spreads over the layers with one or two extinction bands; the bottom layer
// exchanges heat with the bed, whose temperature evolves; dry cells take the air temperature.
// Runs serially inside CALHEAT.
#include <algorithm>
#include <cmath>

#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {
namespace {

// 1 / (density x specific heat of water) [m3 degC / J]: W/m2 into degC m/s.
constexpr f32 kRhoCpInv = 2.393e-7f;

inline f32 pow4(f32 x) { return x * x * x * x; }
inline f32 pow6(f32 x) { return x * x * x * x * x * x; }

// Share of the surface short wave that reaches the height ZINTF(k) of the depth h.
inline f32 transmission(i32 k, f32 h, bool two) {
  if (two)
    return HEATPAR2 * std::exp(LIGHTPAR1 * (ZINTF(k) - 1.0f) * h) +
           (1.0f - HEATPAR2) * std::exp(LIGHTPAR2 * (ZINTF(k) - 1.0f) * h);
  return std::exp(LIGHTPAR1 * (ZINTF(k) - 1.0f) * h);
}

}  // namespace

void heat_balance_terms() {
  const i32 kc = KC, la = LA;
  for (i32 l = 2; l <= la; ++l) HPPOS(l) = std::max(HP(l), 0.0f);

  for (i32 l = 2; l <= la; ++l) {
    const f32 ts = TEM(l, kc), ta = HEATCELL2(l), c = HEATAUX(l), w = WINDSPD(l);
    const f32 es = std::pow(10.0f, (0.7859f + 0.03477f * ts) / (1.0f + 0.00412f * ts));  // [mb]
    const f32 fw = 9.2f + 0.46f * w * w;
    const f32 lwin = 5.153154e-13f * pow6(ta + 273.15f) * (1.0f + 0.17f * c * c);
    const f32 lwout = 5.443e-8f * pow4(ts + 273.15f);
    const f32 evap = (es - WINDDIR(l)) * fw;
    const f32 cond = 0.47f * fw * (ts - ta);
    HEATFLUXK(l, kc) = ((lwin - lwout) - evap) - cond;
  }

  if (ASERHDRI != 0) {
    // All short wave into the surface layer; the layers below and the bed are left alone.
    const f32 g = DTSTEP * DZINTF(kc) * kRhoCpInv;
    for (i32 l = 2; l <= la; ++l) {
      HEATFLUXK(l, kc) = HEATFLUXK(l, kc) + SOLARCELL(l);
      TEM(l, kc) = TEM(l, kc) + g * HPAUX(l) * HEATFLUXK(l, kc);
    }
  } else {
    const bool two = HEATPAR2 < 1.0f;
    for (i32 l = 2; l <= la; ++l) {
      const f32 sw = SOLARCELL(l), h = HPPOS(l);
      const f32 below = transmission(kc - 1, h, two);
      const f32 asurf = two ? sw * (transmission(kc, h, two) - below) : sw * (1.0f - below);
      HEATFLUXK(l, kc) = HEATFLUXK(l, kc) + asurf;
      SWRTOP(l, kc) = sw;
      SWRBOT(l, kc) = sw - asurf;
      if (kc >= 2) {
        for (i32 k = 1; k <= kc - 1; ++k)
          HEATFLUXK(l, k) = sw * (transmission(k, h, two) - transmission(k - 1, h, two));
        for (i32 k = kc - 1; k >= 1; --k) {
          SWRTOP(l, k) = SWRBOT(l, k + 1);
          SWRBOT(l, k) = SWRTOP(l, k) - HEATFLUXK(l, k);
        }
      }
      SWRTOP(l, 0) = SWRBOT(l, 1);
    }

    const bool evolves = HEATPAR80 > 0.0f;
    for (i32 l = 2; l <= la; ++l) {
      const f32 u = 0.5f * (UVEL(l, 1) + UVEL(l + 1, 1));
      const f32 v = 0.5f * (VVEL(l, 1) + VVEL(LJPLUS(l), 1));
      const f32 tb = BEDTEMP(l);
      const f32 qb = (std::sqrt(u * u + v * v) * HEATPAR6 + HEATPAR7) * (TEM(l, 1) - tb);
      HEATFLUXK(l, 1) = HEATFLUXK(l, 1) - qb / kRhoCpInv;
      if (evolves) {
        // The share of the short wave that reaches the bed; one band has no factor HEATPAR2
        // (it is 1 or more there and would give the bed more than reaches it).
        const f32 sb = transmission(0, HPPOS(l), two);
        BEDTEMP(l) = tb + (qb + SOLARCELL(l) * kRhoCpInv * sb) * DTSTEP / BEDTHICK(l);
      }
    }

    for (i32 k = 1; k <= kc; ++k) {
      const f32 g = DTSTEP * DZINTF(k) * kRhoCpInv;
      for (i32 l = 2; l <= la; ++l) TEM(l, k) = TEM(l, k) + g * HPAUX(l) * HEATFLUXK(l, k);
    }
  }

  // A dry cell takes the air temperature: the value is set anew, and the remainder that
  // belonged to the old one goes with it.
  if (WETDRY > 0)
    for (i32 l = 2; l <= la; ++l)
      if (!CELLWET(l)) {
        const f32 t = std::max(HEATCELL2(l), ICEPARAM);
        for (i32 k = 1; k <= kc; ++k) {
          TEM(l, k) = t;
          TEMREM(l, k) = 0.0;
        }
        BEDTEMP(l) = t;
      }
}

}  // namespace kova
