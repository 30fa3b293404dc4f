// Kinetics options 2 to 4, phosphorus [g P/m3]: refractory and labile particulate and
// dissolved organic phosphorus from algal metabolism and predation, the particulate pools
// settling and hydrolysed to DOP, DOP mineralised to phosphate; total phosphate with algal
// uptake and release, sorbed settling, the bed flux and loads.
#include "state/state.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova::ske2 {

void phosphorus(const CellBlock& b, i32 k) {
  const bool mac = MACALGIDX >= 1 && k == 1;
  const i32 m = MACALGIDX;
  // Algal phosphorus into a pool: shares of metabolism by group (fc, fd, fg, fm), of algal
  // predation (fp) and of macroalgal predation (fpm); minus growth (uptake) for phosphate.
  const auto algal = [&](i32 l, f32 fc, f32 fd, f32 fg, f32 fm, f32 fp, f32 fpm, f32 up) {
    f32 a = ((fc * WQRATE4(l) + fp * WQKIN08(l) - up * WQCELLA4(l)) * WQCONCOLD(l, k, 1) +
             (fd * WQRATE3(l) + fp * WQKIN07(l) - up * WQCELLA3(l)) * WQCONCOLD(l, k, 2) +
             (fg * WQRATE2(l) + fp * WQKIN06(l) - up * WQCELLA2(l)) * WQCONCOLD(l, k, 3)) *
            WQCELL5(l);
    if (mac)
      a += (fm * WQRATE1(l) + fpm * WQKIN05(l) - up * WQCELLA1(l)) * WQCONCOLD(l, 1, m) *
           WQCELL5(l) * APCM;
    return a;
  };
  if (IWQACT(7) != 1) {
    hold(b, k, 7);
  } else {
    advance(
        b, k, 7, [](i32 l) { return -(WQKIN17(l) + WQKIN2A(l, 1)); },
        [&](i32 l) { return algal(l, FPRC, FPRD, FPRG, FPRM, FPRP, FPRPM, 0.0f); },
        [](i32 l) { return WQKIN2A(l, 2); }, true, nullptr);
  }
  if (IWQACT(8) != 1) {
    hold(b, k, 8);
  } else {
    advance(
        b, k, 8, [](i32 l) { return -(WQKIN21(l) + WQKIN2B(l, 1)); },
        [&](i32 l) { return algal(l, FPLC, FPLD, FPLG, FPLM, FPLP, FPLPM, 0.0f); },
        [](i32 l) { return WQKIN2B(l, 2); }, true, nullptr);
  }
  if (IWQACT(9) != 1) {
    hold(b, k, 9);
  } else {
    advance(
        b, k, 9, [](i32 l) { return -WQKIN26(l); },
        [&](i32 l) {
          return algal(l, FPDC, FPDD, FPDG, FPDM, FPDP, FPDPM, 0.0f) +
                 WQKIN17(l) * WQCONCOLD(l, k, 7) + WQKIN21(l) * WQCONCOLD(l, k, 8);
        },
        no_input, false, nullptr);
  }
  if (IWQACT(10) != 1) return hold(b, k, 10);
  // Total phosphate: sorbed settling is its only implicit loss.
  advance(
      b, k, 10, [](i32 l) { return WQCELL2(l); },
      [&](i32 l) {
        return WQKIN26(l) * WQCONCOLD(l, k, 9) +
               algal(l, FPIC, FPID, FPIG, FPIM, FPIP, FPIPM, 1.0f);
      },
      [](i32 l) { return WQKIN02(l); }, true, &BENFLUX5);
}

}  // namespace kova::ske2
