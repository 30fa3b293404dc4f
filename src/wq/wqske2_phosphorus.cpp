// Kinetics options 2 to 4, phosphorus [g P/m3]: refractory and labile particulate and
// dissolved organic phosphorus from algal metabolism and predation, the particulate pools
// settling and hydrolysed to DOP, DOP mineralised to phosphate; total phosphate with algal
// uptake and release, sorbed settling, the bed flux and loads.
#include "common/select.hpp"
#include "state/state.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova::ske2 {

namespace {

template <bool Mac>
void phosphorus_of(const CellBlock& b, i32 k) {
  constexpr bool mac = Mac;  // macroalgae in the layer: a constant of the loops
  const i32 m = MACALGIDX;
  // Algal phosphorus into a pool: shares of metabolism by group (fc, fd, fg, fm), of algal
  // predation (fp) and of macroalgal predation (fpm); minus growth (uptake) for phosphate; on
  // the start-plus-end carbon each group's balance lost it from.
  const auto algal = [&](i32 l, f32 fc, f32 fd, f32 fg, f32 fm, f32 fp, f32 fpm, f64 up) {
    const auto group = [&](f32 f, f32 met, f32 pred, f32 grow, f64 sum) {
      return (f64(f) * f64(met) + f64(fp) * f64(pred) - up * f64(grow)) * sum;
    };
    f64 a = (group(fc, WQRATE4(l), WQKIN08(l), WQCELLA4(l), WQCSUMD(l, 1)) +
             group(fd, WQRATE3(l), WQKIN07(l), WQCELLA3(l), WQCSUMD(l, 2)) +
             group(fg, WQRATE2(l), WQKIN06(l), WQCELLA2(l), WQCSUMD(l, 3))) *
            f64(WQCELL5(l));
    if constexpr (mac)
      a += (f64(fm) * f64(WQRATE1(l)) + f64(fpm) * f64(WQKIN05(l)) - up * f64(WQCELLA1(l))) *
           WQCSUMD(l, m) * f64(WQCELL5(l)) * f64(APCM);
    return a;
  };
  const auto particulate = [&](i32 n, const FArray<f32, 1>& hyd, const FArray<f32, 1>& w, f32 fc,
                               f32 fd, f32 fg, f32 fm, f32 fp, f32 fpm) {
    if (IWQACT(n) != 1) return hold(b, k, n);
    advance(
        b, k, n, [&](i32 l) { return -f64(hyd(l)); },
        [&](i32 l) { return algal(l, fc, fd, fg, fm, fp, fpm, 0.0); },
        [&](i32 l, i32 kk) { return f64(w(WQZONEMAP(l, kk))); }, nullptr);
  };
  particulate(7, WQKIN17, WSRP, FPRC, FPRD, FPRG, FPRM, FPRP, FPRPM);
  particulate(8, WQKIN21, WSLP, FPLC, FPLD, FPLG, FPLM, FPLP, FPLPM);
  if (IWQACT(9) != 1) {
    hold(b, k, 9);
  } else {
    advance(
        b, k, 9, [](i32 l) { return -f64(WQKIN26(l)); },
        [&](i32 l) {
          return algal(l, FPDC, FPDD, FPDG, FPDM, FPDP, FPDPM, 0.0) +
                 f64(WQKIN17(l)) * WQCSUMD(l, 7) + f64(WQKIN21(l)) * WQCSUMD(l, 8);
        },
        no_settling, nullptr);
  }
  if (IWQACT(10) != 1) return hold(b, k, 10);
  // Total phosphate: the sorbed part settles with its sorbent, its only implicit loss.
  wqmass::with_sorption([&](auto srp) {
    advance(
        b, k, 10, [](i32) { return 0.0; },
        [&](i32 l) {
          return f64(WQKIN26(l)) * WQCSUMD(l, 9) +
                 algal(l, FPIC, FPID, FPIG, FPIM, FPIP, FPIPM, 1.0);
        },
        [](i32 l, i32 kk) { return wqmass::sorbed_settling<decltype(srp)::value>(KPO4P, l, kk); },
        &BENFLUX5);
  });
}

}  // namespace

void phosphorus(const CellBlock& b, i32 k) {
  with_switch(MACALGIDX >= 1 && k == 1,
              [&](auto mac) { phosphorus_of<decltype(mac)::value>(b, k); });
}

}  // namespace kova::ske2
