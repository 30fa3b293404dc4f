// Kinetics options 2 to 4, organic carbon [g C/m3]: refractory and labile particulate carbon
// from algal predation, settling through the layers and hydrolysed to DOC; dissolved organic
// carbon from algal excretion (a share that grows as oxygen falls), predation and hydrolysis,
// lost by respiration and denitrification.
#include <algorithm>

#include "state/state.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova::ske2 {

void carbon(const CellBlock& b, i32 k) {
  const bool mac = MACALGIDX >= 1 && k == 1;
  const i32 m = MACALGIDX;
  const auto predation = [&](i32 l) {
    return WQKIN08(l) * WQCONCOLD(l, k, 1) + WQKIN07(l) * WQCONCOLD(l, k, 2) +
           WQKIN06(l) * WQCONCOLD(l, k, 3);
  };
  const auto particulate = [&](i32 n, f32 fp, f32 fpm, FArray<f32, 1>& hyd, FArray<f32, 2>& w) {
    if (IWQACT(n) != 1) return hold(b, k, n);
    advance(
        b, k, n, [&](i32 l) { return -(hyd(l) + w(l, 1)); },
        [&](i32 l) {
          f32 s = fp * predation(l);
          if (mac) s += fpm * WQKIN05(l) * WQCONCOLD(l, 1, m);
          return s;
        },
        [&](i32 l) { return w(l, 2); }, true, nullptr);
  };
  particulate(4, FCRP, FCRPM, WQKIN19, WQKIN2A);
  particulate(5, FCLP, FCLPM, WQKIN23, WQKIN2B);
  if (IWQACT(6) != 1) return hold(b, k, 6);
  advance(
      b, k, 6, [](i32 l) { return -(WQKIN25(l) + WQCELL4(l)); },
      [&](i32 l) {
        const f32 d = std::max(WQCONCOLD(l, k, 19), 0.0f);
        f32 s = ((WQRC1PAR1 * KHRC / (KHRC + d + kTiny) + FCDC) * WQRATE4(l) + FCDP * WQKIN08(l)) *
                    WQCONCOLD(l, k, 1) +
                ((WQRC1PAR2 * KHRD / (KHRD + d + kTiny) + FCDD) * WQRATE3(l) + FCDP * WQKIN07(l)) *
                    WQCONCOLD(l, k, 2) +
                ((WQRC1PAR3 * KHRG / (KHRG + d + kTiny) + FCDG) * WQRATE2(l) + FCDP * WQKIN06(l)) *
                    WQCONCOLD(l, k, 3);
        if (mac) {
          const i32 z = WQZONEMAP(l, k);
          s += (((1.0f - FCDM) * KHRM(z) / (KHRM(z) + d + kTiny) + FCDM) * WQRATE1(l) +
                FCDPM * WQKIN05(l)) *
               WQCONCOLD(l, 1, m);
        }
        // A held RPOC or LPOC keeps feeding DOC at its value.
        return s + WQKIN19(l) * WQCONCOLD(l, k, 4) + WQKIN23(l) * WQCONCOLD(l, k, 5);
      },
      no_input, false, nullptr);
}

}  // namespace kova::ske2
