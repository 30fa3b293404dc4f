// Kinetics options 2 to 4, organic carbon [g C/m3]: refractory and labile particulate carbon
// from algal predation, settling through the layers and hydrolysed to DOC; dissolved organic
// carbon from algal excretion (a share that grows as oxygen falls), predation and hydrolysis,
// lost by respiration and denitrification.
#include <algorithm>

#include "common/select.hpp"
#include "state/state.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova::ske2 {

namespace {

template <bool Mac>
void carbon_of(const CellBlock& b, i32 k) {
  constexpr bool mac = Mac;  // macroalgae in the layer: a constant of the loops
  const i32 m = MACALGIDX;
  const auto predation = [&](i32 l) {
    return f64(WQKIN08(l)) * WQCSUMD(l, 1) + f64(WQKIN07(l)) * WQCSUMD(l, 2) +
           f64(WQKIN06(l)) * WQCSUMD(l, 3);
  };
  const auto particulate = [&](i32 n, f32 fp, f32 fpm, FArray<f32, 1>& hyd,
                               const FArray<f32, 1>& w) {
    if (IWQACT(n) != 1) return hold(b, k, n);
    advance(
        b, k, n, [&](i32 l) { return -f64(hyd(l)); },
        [&](i32 l) {
          f64 s = f64(fp) * predation(l);
          if constexpr (mac) s += f64(fpm) * f64(WQKIN05(l)) * WQCSUMD(l, m);
          return s;
        },
        [&](i32 l, i32 kk) { return f64(w(WQZONEMAP(l, kk))); }, nullptr);
  };
  particulate(4, FCRP, FCRPM, WQKIN19, WSRP);
  particulate(5, FCLP, FCLPM, WQKIN23, WSLP);
  if (IWQACT(6) != 1) return hold(b, k, 6);
  advance(
      b, k, 6, [](i32 l) { return -(f64(WQKIN25(l)) + f64(WQCELL4(l))); },
      [&](i32 l) {
        const f32 d = std::max(WQCONCOLD(l, k, 19), 0.0f);
        const f32 e1 =
            (WQRC1PAR1 * KHRC / (KHRC + d + kTiny) + FCDC) * WQRATE4(l) + FCDP * WQKIN08(l);
        const f32 e2 =
            (WQRC1PAR2 * KHRD / (KHRD + d + kTiny) + FCDD) * WQRATE3(l) + FCDP * WQKIN07(l);
        const f32 e3 =
            (WQRC1PAR3 * KHRG / (KHRG + d + kTiny) + FCDG) * WQRATE2(l) + FCDP * WQKIN06(l);
        f64 s = f64(e1) * WQCSUMD(l, 1) + f64(e2) * WQCSUMD(l, 2) + f64(e3) * WQCSUMD(l, 3);
        if constexpr (mac) {
          const i32 z = WQZONEMAP(l, k);
          s += f64(((1.0f - FCDM) * KHRM(z) / (KHRM(z) + d + kTiny) + FCDM) * WQRATE1(l) +
                   FCDPM * WQKIN05(l)) *
               WQCSUMD(l, m);
        }
        // A held RPOC or LPOC keeps feeding DOC at its value.
        return s + f64(WQKIN19(l)) * WQCSUMD(l, 4) + f64(WQKIN23(l)) * WQCSUMD(l, 5);
      },
      no_settling, nullptr);
}

}  // namespace

void carbon(const CellBlock& b, i32 k) {
  with_switch(MACALGIDX >= 1 && k == 1, [&](auto mac) { carbon_of<decltype(mac)::value>(b, k); });
}

}  // namespace kova::ske2
