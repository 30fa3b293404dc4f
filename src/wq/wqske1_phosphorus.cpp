// Kinetics option 1, phosphorus [g P/m3]: refractory and labile particulate and dissolved
// organic phosphorus from algal metabolism and predation, settling and hydrolysed (refractory
// straight to phosphate, labile to DOP, DOP mineralised to phosphate); total phosphate with
// algal uptake and release, sorbed settling, the bed flux and loads.
#include "state/state.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {

void phosphorus(const CellBlock& b, i32 k) {
  const bool mac = MACALGIDX > 0 && k == 1;
  const i32 m = MACALGIDX;
  // Algal phosphorus released into an organic pool: fractions of metabolism by group, of
  // predation, of macroalgae metabolism and predation.
  const auto released = [&](i32 l, f32 fc, f32 fd, f32 fg, f32 fp, f32 fm, f32 fpm) {
    f32 s = WQCELL5(l) * ((fc * WQRATE4(l) + fp * WQKIN08(l)) * WQCSUM(l, 1) +
                          (fd * WQRATE3(l) + fp * WQKIN07(l)) * WQCSUM(l, 2) +
                          (fg * WQRATE2(l) + fp * WQKIN06(l)) * WQCSUM(l, 3));
    if (mac) s += (fm * WQRATE1(l) + fpm * WQKIN05(l)) * WQCONCOLD(l, 1, m) * WQCELL5(l) * APCM;
    return s;
  };
  struct Pool {
    i32 n;
    FArray<f32, 2>* settle;  // null: dissolved
  };
  for (const Pool& p : {Pool{7, &WQKIN2A}, Pool{8, &WQKIN2B}, Pool{9, nullptr}}) {
    const i32 n = p.n;
    if (IWQACT(n) != 1) continue;
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, n);
      f32 rate, s;
      if (n == 7) {
        rate = WQKIN17(l) + WQKIN2A(l, 1);
        s = released(l, FPRC, FPRD, FPRG, FPRP, FPRM, FPRPM);
      } else if (n == 8) {
        rate = WQKIN21(l) + WQKIN2B(l, 1);
        s = released(l, FPLC, FPLD, FPLG, FPLP, FPLM, FPLPM);
      } else {
        rate = WQKIN26(l);
        s = released(l, FPDC, FPDD, FPDG, FPDP, FPDM, FPDPM) + WQKIN21(l) * WQCSUM(l, 8);
      }
      const f32 f = rate * DTWQHALF;
      WQKIN24(l) = 1.0f / (1.0f + f);
      if (p.settle)
        WQKIN03(l) = point_load(l, k, n) * WQCELL6(l) * DTWQACT + c + s * DTWQHALF - f * c;
      else
        WQKIN03(l) = point_load(l, k, n) * WQCELL6(l) * DTWQACT + c - f * c + s * DTWQHALF;
    }
    if (k < KC && p.settle) {
      for (i32 l = b.first; l <= b.last; ++l)
        WQKIN03(l) += DTWQHALF * (*p.settle)(l, 2) * WQCSUM(l, n);
    } else if (k == KC) {
      for (i32 l = b.first; l <= b.last; ++l)
        if (CELLWET(l))
          WQKIN03(l) += (WQCONCB(l, KC, n) + WQATMLOAD(l, KC, n)) * WQCELL6(l) * DTWQACT;
    }
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, n);
      const f32 cn = WQKIN03(l) * WQKIN24(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c;
      WQCONC(l, k, n) = cn;
      WQCSUM(l, n) = WQCONCOLD(l, k, n) + cn;
    }
  }

  if (IWQACT(10) != 1) return;
  for (i32 l = b.first; l <= b.last; ++l) {
    // Algal release to phosphate minus uptake by growth.
    f32 a = WQCELL5(l) * ((FPIC * WQRATE4(l) + FPIP * WQKIN08(l) - WQCELLA4(l)) * WQCSUM(l, 1) +
                          (FPID * WQRATE3(l) + FPIP * WQKIN07(l) - WQCELLA3(l)) * WQCSUM(l, 2) +
                          (FPIG * WQRATE2(l) + FPIP * WQKIN06(l) - WQCELLA2(l)) * WQCSUM(l, 3));
    if (mac)
      a += (FPIM * WQRATE1(l) + FPIP * WQKIN05(l) - WQCELLA1(l)) * WQCONCOLD(l, 1, m) * WQCELL5(l) *
           APCM;
    WQKIN24(l) = a;
    WQKIN03(l) = point_load(l, k, 10) * WQCELL6(l);
  }
  if (k == 1)
    for (i32 l = b.first; l <= b.last; ++l)
      if (CELLWET(l)) WQKIN03(l) += BENFLUX5(l) * WQCELL(l);
  if (k == KC)
    for (i32 l = b.first; l <= b.last; ++l)
      if (CELLWET(l)) WQKIN03(l) += (WQCONCB(l, KC, 10) + WQATMLOAD(l, KC, 10)) * WQCELL6(l);
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 c = WQCONC(l, k, 10);
    WQKIN03(l) = DTWQACT * WQKIN03(l) + c + WQCELL2(l) * c +
                 (WQKIN17(l) * WQCSUM(l, 7) + WQKIN24(l) + WQKIN26(l) * WQCSUM(l, 9)) * DTWQHALF;
  }
  if (k < KC)
    for (i32 l = b.first; l <= b.last; ++l) WQKIN03(l) += DTWQHALF * WQKIN02(l) * WQCSUM(l, 10);
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 c = WQCONC(l, k, 10);
    const f32 cn =
        (1.0f / (1.0f - WQCELL2(l))) * WQKIN03(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c;
    WQCONC(l, k, 10) = cn;
    WQCSUM(l, 10) = WQCONCOLD(l, k, 10) + cn;
  }
}

}  // namespace kova::ske1
