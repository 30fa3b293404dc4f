// The sediment oxygen demand of one cell as the root of CSOD + NSOD - SOD, where the demand
// sets the surface transfer s = SOD / O2 of the two-layer ammonium, nitrate and sulfide or
// methane balances [g O2/m2/day] (a dry cell's surface takes no dissolved matter to or from
// the water); and the 2 x 2 solver of every two-layer balance.
#include <cmath>

#include "common/common.hpp"
#include "state/state.hpp"
#include "wq/diagenesis.hpp"

namespace kova {

void SOLVSMBE(f32& x1, f32& x2, f32 a11, f32 a22, f32 a21, f32 a12, f32 b1, f32 b2) {
  const f32 d = a11 * a22 - a12 * a21;
  if (d == 0.0f) {
    console("SINGULAR MATRIX: A11, A12, A21, A22, B11, B22");
    const std::string values = (ListOut() << a11 << -a12 << -a21 << a22 << b1 << b2).str();
    console_text(values);
    fatal_stop(
        "SINGULAR MATRIX IN THE TWO-LAYER SEDIMENT BALANCE (SOLVSMBE): A11, A12, A21, "
        "A22, B11, B22 =" +
        values.substr(0, values.size() - 1));
  }
  const f32 r = 1.0f / d;
  x1 = (b1 * a22 + a12 * b2) * r;
  x2 = (a11 * b2 + a21 * b1) * r;
}

f32 SEDFLUX(SedCell& c, f32 sod) {
  const f32 s = sod / (c.o2 + 1.0e-18f);
  c.s = s;
  // The transfer of dissolved matter between layer 1 and the water: s, or none through a
  // closed surface, where each balance holds its layer-1 matter and takes none from the water.
  const f32 sw = c.closed ? 0.0f : s;
  // Ammonium: nitrification in layer 1 at the rate knit / s.
  const f32 k = c.knit / (s + 1.0e-18f);
  SOLVSMBE(c.nh41, c.nh42, FD1NH4 * sw + c.a21nh4 + k, c.a22nh4, c.a21nh4, c.a12nh4, sw * c.nh40,
           c.b2nh4);
  c.jnit = k * c.nh41;
  // Nitrate: made by nitrification, lost by denitrification in both layers.
  const f32 k1 = c.kdn1 / (s + 1.0e-18f);
  SOLVSMBE(c.no31, c.no32, sw + c.a21no3 + k1, c.a22no3, c.a21no3, c.a12no3, c.jnit + sw * c.no30,
           c.b2no3);
  c.jden = k1 * c.no31 + c.kdn2 * c.no32;
  const f32 left = c.jc - STCDEN * c.jden;
  c.jcr = left > 0.0f ? left : 0.0f;
  if (c.sulfide) {
    const f32 kh = c.kh2s / (s + 1.0e-18f);
    SOLVSMBE(c.h2s1, c.h2s2, c.a21h2s + sw * FD1H2S + kh, c.a22h2s, c.a21h2s, c.a12h2s, c.h2s0,
             c.b2h2s + c.jcr);
    c.jaqh2s = sw * FD1H2S * c.h2s1;
    c.csod = kh * c.h2s1;
    c.jch4aq = 0.0f;
    c.jch4g = 0.0f;
  } else {
    const f32 root = std::sqrt(c.ch4m * c.jcr);
    c.csodmx = root < c.jcr ? root : c.jcr;
    const f32 x = c.kch4 / (s + 1.0e-18f);
    const f32 sech = x < 80.0f ? 2.0f / (std::exp(x) + 1.0f / std::exp(x)) : 0.0f;
    // Through a closed surface the methane that would dissolve into the water leaves with the
    // gas.
    const f32 aq = sech * c.csodmx;
    c.jch4aq = c.closed ? 0.0f : aq;
    c.csod = c.csodmx - aq;
    c.jch4g = c.jcr - c.csodmx + (c.closed ? aq : 0.0f);
    c.jaqh2s = 0.0f;
  }
  c.nsod = STO2NIT * c.jnit;
  return c.csod + c.nsod - sod;
}

f32 ZBRENT(SedCell& c, i32& ierr) {
  const f32 sod = brent_root([&c](f32 x) { return SEDFLUX(c, x); }, 1.0e-4f, 100.0f, ierr);
  // The results stored for the cell belong to the demand returned, whichever evaluation the
  // search made last.
  SEDFLUX(c, sod);
  return sod;
}

}  // namespace kova
