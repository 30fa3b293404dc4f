// Kinetics options 2 to 4, nitrogen [g N/m3]: refractory and labile particulate and dissolved
// organic nitrogen from algal metabolism and predation, the particulate pools settling and
// hydrolysed to DON, DON mineralised to ammonium; ammonium nitrified to nitrate; both taken up
// by the algae by their ammonium preference; nitrate lost by denitrification; bed fluxes.
#include "state/state.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova::ske2 {

void nitrogen(const CellBlock& b, i32 k) {
  const bool mac = MACALGIDX >= 1 && k == 1;
  const i32 m = MACALGIDX;
  // Algal nitrogen released into a pool, by the pool's shares.
  const auto released = [&](i32 l, f32 fc, f32 fd, f32 fg, f32 fm, f32 fp, f32 fpm) {
    f32 a = (fc * WQRATE4(l) + fp * WQKIN08(l)) * ANCC * WQCONCOLD(l, k, 1) +
            (fd * WQRATE3(l) + fp * WQKIN07(l)) * ANCD * WQCONCOLD(l, k, 2) +
            (fg * WQRATE2(l) + fp * WQKIN06(l)) * ANCG * WQCONCOLD(l, k, 3);
    if (mac) a += (fm * WQRATE1(l) + fpm * WQKIN05(l)) * ANCM * WQCONCOLD(l, 1, m);
    return a;
  };
  // Algal uptake of ammonium (nh4 true) or nitrate by the ammonium preference.
  const auto uptake = [&](i32 l, bool nh4) {
    const auto f = [&](f32 pref) { return nh4 ? pref : 1.0f - pref; };
    f32 g = f(WQKIN12(l)) * WQCELLA4(l) * ANCC * WQCONCOLD(l, k, 1) +
            f(WQKIN11(l)) * WQCELLA3(l) * ANCD * WQCONCOLD(l, k, 2) +
            f(WQKIN10(l)) * WQCELLA2(l) * ANCG * WQCONCOLD(l, k, 3);
    if (mac) g += f(WQKIN09(l)) * WQCELLA1(l) * ANCM * WQCONCOLD(l, 1, m);
    return g;
  };
  if (IWQACT(11) != 1) {
    hold(b, k, 11);
  } else {
    advance(
        b, k, 11, [](i32 l) { return -(WQKIN18(l) + WQKIN2A(l, 1)); },
        [&](i32 l) { return released(l, FNRC, FNRD, FNRG, FNRM, FNRP, FNRPM); },
        [](i32 l) { return WQKIN2A(l, 2); }, true, nullptr);
  }
  if (IWQACT(12) != 1) {
    hold(b, k, 12);
  } else {
    advance(
        b, k, 12, [](i32 l) { return -(WQKIN22(l) + WQKIN2B(l, 1)); },
        [&](i32 l) { return released(l, FNLC, FNLD, FNLG, FNLM, FNLP, FNLPM); },
        [](i32 l) { return WQKIN2B(l, 2); }, true, nullptr);
  }
  if (IWQACT(13) != 1) {
    hold(b, k, 13);
  } else {
    advance(
        b, k, 13, [](i32 l) { return -WQKIN27(l); },
        [&](i32 l) {
          return released(l, FNDC, FNDD, FNDG, FNDM, FNDP, FNDPM) +
                 WQKIN18(l) * WQCONCOLD(l, k, 11) + WQKIN22(l) * WQCONCOLD(l, k, 12);
        },
        no_input, false, nullptr);
  }
  if (IWQACT(14) != 1) {
    hold(b, k, 14);
  } else {
    advance(
        b, k, 14, [](i32 l) { return -WQKIN15(l); },
        [&](i32 l) {
          return released(l, FNIC, FNID, FNIG, FNIM, FNIP, FNIPM) - uptake(l, true) +
                 WQKIN27(l) * WQCONCOLD(l, k, 13);
        },
        no_input, false, &BENFLUX2);
  }
  if (IWQACT(15) != 1) return hold(b, k, 15);
  advance(
      b, k, 15, [](i32) { return 0.0f; },
      [&](i32 l) {
        return WQKIN15(l) * WQCONCOLD(l, k, 14) - uptake(l, false) -
               NO3PERDOC * WQCELL4(l) * WQCONCOLD(l, k, 6);
      },
      no_input, false, &BENFLUX3);
}

}  // namespace kova::ske2
