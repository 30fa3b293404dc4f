// Kinetics options 2 to 4, nitrogen [g N/m3]: refractory and labile particulate and dissolved
// organic nitrogen from algal metabolism and predation, the particulate pools settling and
// hydrolysed to DON, DON mineralised to ammonium; ammonium nitrified to nitrate; both taken up
// by the algae by their ammonium preference; nitrate lost by denitrification; bed fluxes.
#include "common/select.hpp"
#include "state/state.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova::ske2 {

namespace {

template <bool Mac>
void nitrogen_of(const CellBlock& b, i32 k) {
  constexpr bool mac = Mac;  // macroalgae in the layer: a constant of the loops
  const i32 m = MACALGIDX;
  // Algal nitrogen released into a pool, by the pool's shares, on the start-plus-end carbon of
  // each group.
  const auto released = [&](i32 l, f32 fc, f32 fd, f32 fg, f32 fm, f32 fp, f32 fpm) {
    f64 a = (f64(fc) * f64(WQRATE4(l)) + f64(fp) * f64(WQKIN08(l))) * f64(ANCC) * WQCSUMD(l, 1) +
            (f64(fd) * f64(WQRATE3(l)) + f64(fp) * f64(WQKIN07(l))) * f64(ANCD) * WQCSUMD(l, 2) +
            (f64(fg) * f64(WQRATE2(l)) + f64(fp) * f64(WQKIN06(l))) * f64(ANCG) * WQCSUMD(l, 3);
    if constexpr (mac)
      a += (f64(fm) * f64(WQRATE1(l)) + f64(fpm) * f64(WQKIN05(l))) * f64(ANCM) * WQCSUMD(l, m);
    return a;
  };
  // Algal uptake of ammonium (nh4 true) or nitrate by the ammonium preference.
  const auto uptake = [&](i32 l, bool nh4) {
    const auto f = [&](f32 pref) { return nh4 ? f64(pref) : 1.0 - f64(pref); };
    f64 g = f(WQKIN12(l)) * f64(WQCELLA4(l)) * f64(ANCC) * WQCSUMD(l, 1) +
            f(WQKIN11(l)) * f64(WQCELLA3(l)) * f64(ANCD) * WQCSUMD(l, 2) +
            f(WQKIN10(l)) * f64(WQCELLA2(l)) * f64(ANCG) * WQCSUMD(l, 3);
    if constexpr (mac) g += f(WQKIN09(l)) * f64(WQCELLA1(l)) * f64(ANCM) * WQCSUMD(l, m);
    return g;
  };
  const auto particulate = [&](i32 n, const FArray<f32, 1>& hyd, const FArray<f32, 1>& w, f32 fc,
                               f32 fd, f32 fg, f32 fm, f32 fp, f32 fpm) {
    if (IWQACT(n) != 1) return hold(b, k, n);
    advance(
        b, k, n, [&](i32 l) { return -f64(hyd(l)); },
        [&](i32 l) { return released(l, fc, fd, fg, fm, fp, fpm); },
        [&](i32 l, i32 kk) { return f64(w(WQZONEMAP(l, kk))); }, nullptr);
  };
  particulate(11, WQKIN18, WSRP, FNRC, FNRD, FNRG, FNRM, FNRP, FNRPM);
  particulate(12, WQKIN22, WSLP, FNLC, FNLD, FNLG, FNLM, FNLP, FNLPM);
  if (IWQACT(13) != 1) {
    hold(b, k, 13);
  } else {
    advance(
        b, k, 13, [](i32 l) { return -f64(WQKIN27(l)); },
        [&](i32 l) {
          return released(l, FNDC, FNDD, FNDG, FNDM, FNDP, FNDPM) +
                 f64(WQKIN18(l)) * WQCSUMD(l, 11) + f64(WQKIN22(l)) * WQCSUMD(l, 12);
        },
        no_settling, nullptr);
  }
  if (IWQACT(14) != 1) {
    hold(b, k, 14);
  } else {
    advance(
        b, k, 14, [](i32 l) { return -f64(WQKIN15(l)); },
        [&](i32 l) {
          return released(l, FNIC, FNID, FNIG, FNIM, FNIP, FNIPM) - uptake(l, true) +
                 f64(WQKIN27(l)) * WQCSUMD(l, 13);
        },
        no_settling, &BENFLUX2);
  }
  if (IWQACT(15) != 1) return hold(b, k, 15);
  advance(
      b, k, 15, [](i32) { return 0.0; },
      [&](i32 l) {
        return f64(WQKIN15(l)) * WQCSUMD(l, 14) - uptake(l, false) -
               f64(NO3PERDOC) * f64(WQCELL4(l)) * WQCSUMD(l, 6);
      },
      no_settling, &BENFLUX3);
}

}  // namespace

void nitrogen(const CellBlock& b, i32 k) {
  with_switch(MACALGIDX >= 1 && k == 1, [&](auto mac) { nitrogen_of<decltype(mac)::value>(b, k); });
}

}  // namespace kova::ske2
