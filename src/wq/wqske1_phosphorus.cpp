// Kinetics option 1, phosphorus [g P/m3]: refractory and labile particulate and dissolved
// organic phosphorus from algal metabolism and predation, settling and hydrolysed (refractory
// straight to phosphate, labile to DOP, DOP mineralised to phosphate); total phosphate with
// algal uptake and release, sorbed settling, the bed flux and loads.
#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {

void phosphorus(const CellBlock& b, i32 k) {
  const bool mac = MACALGIDX > 0 && k == 1;
  const i32 m = MACALGIDX;
  const f64 dt = DTWQACT, hdt = DTWQHALF;
  // Algal phosphorus released into a pool, or taken up (up 1) from phosphate: fractions of
  // metabolism by group, of predation, of macroalgae metabolism and predation, each on the
  // start-plus-end carbon its group's balance lost it from [g/m3/day per 2].
  const auto algal = [&](i32 l, f32 fc, f32 fd, f32 fg, f32 fp, f32 fm, f32 fpm, f64 up) {
    const auto group = [&](f32 f, f32 met, f32 pred, f32 grow, f64 sum) {
      return (f64(f) * f64(met) + f64(fp) * f64(pred) - up * f64(grow)) * sum;
    };
    f64 s = group(fc, WQRATE4(l), WQKIN08(l), WQCELLA4(l), WQCSUMD(l, 1)) +
            group(fd, WQRATE3(l), WQKIN07(l), WQCELLA3(l), WQCSUMD(l, 2)) +
            group(fg, WQRATE2(l), WQKIN06(l), WQCELLA2(l), WQCSUMD(l, 3));
    s *= f64(WQCELL5(l));
    if (mac)
      s += (f64(fm) * f64(WQRATE1(l)) + f64(fpm) * f64(WQKIN05(l)) - up * f64(WQCELLA1(l))) *
           WQCSUMD(l, m) * f64(WQCELL5(l)) * f64(APCM);
    return s;
  };
  struct Pool {
    i32 n;
    const FArray<f32, 1>* w;  // settling velocity by zone; null: dissolved
  };
  for (const Pool& p : {Pool{7, &WSRP}, Pool{8, &WSLP}, Pool{9, nullptr}}) {
    const i32 n = p.n;
    if (IWQACT(n) != 1) continue;
    for (i32 l = b.first; l <= b.last; ++l) {
      const f64 h = wqmass::thickness(l, k);
      f64 rate, s;
      if (n == 7) {
        rate = WQKIN17(l);
        s = algal(l, FPRC, FPRD, FPRG, FPRP, FPRM, FPRPM, 0.0);
      } else if (n == 8) {
        rate = WQKIN21(l);
        s = algal(l, FPLC, FPLD, FPLG, FPLP, FPLM, FPLPM, 0.0);
      } else {
        rate = WQKIN26(l);
        s = algal(l, FPDC, FPDD, FPDG, FPDP, FPDM, FPDPM, 0.0) + f64(WQKIN21(l)) * WQCSUMD(l, 8);
      }
      const f64 ws = p.w != nullptr ? f64((*p.w)(WQKINI3(l))) : 0.0;
      const f64 x = -(rate + ws / h) * hdt;
      f64 e = f64(point_load(l, k, n)) * f64(WQCELL6(l)) * dt + s * hdt;
      if (k == KC) {
        if (CELLWET(l))
          e += (f64(WQCONCB(l, KC, n)) + f64(WQATMLOAD(l, KC, n))) * f64(WQCELL6(l)) * dt;
      } else if (p.w != nullptr) {
        e += wqmass::settled_in(l, k, n, (*p.w)(WQZONEMAP(l, k + 1)), h);
      }
      const f64 sum = wqmass::advance(l, k, n, x, e);
      WQCSUM(l, n) = f32(sum);
      if (p.w != nullptr && k == 1) WQSETTLED(l, n) = f64(WQBCMASK(l)) * ws * sum * 0.5;
    }
  }

  if (IWQACT(10) != 1) return;
  // Total phosphate: release minus uptake of the algae, hydrolysis of RPOP, mineralisation of
  // DOP, the sorbed part settling with its sorbent, loads and the bed flux.
  for (i32 l = b.first; l <= b.last; ++l) {
    const f64 h = wqmass::thickness(l, k);
    const i32 z = WQKINI3(l);
    const f64 ws = wqmass::sorbent_velocity(z) * f64(wqmass::sorbed_share(KPO4P, l, k));
    const f64 x = -ws / h * hdt;
    f64 r = f64(point_load(l, k, 10)) * f64(WQCELL6(l));
    if (k == KC && CELLWET(l))
      r += (f64(WQCONCB(l, KC, 10)) + f64(WQATMLOAD(l, KC, 10))) * f64(WQCELL6(l));
    f64 e = r * dt +
            (f64(WQKIN17(l)) * WQCSUMD(l, 7) + algal(l, FPIC, FPID, FPIG, FPIP, FPIM, FPIPM, 1.0) +
             f64(WQKIN26(l)) * WQCSUMD(l, 9)) *
                hdt;
    if (k == 1 && wqmass::bed_feeds(l)) e += wqmass::bed_gain(BENFLUX5(l), h);
    if (k < KC) {
      const f64 wa = wqmass::sorbent_velocity(WQZONEMAP(l, k + 1)) *
                     f64(wqmass::sorbed_share(KPO4P, l, k + 1));
      e += wqmass::settled_in(l, k, 10, wa, h);
    }
    const f64 sum = wqmass::advance(l, k, 10, x, e);
    WQCSUM(l, 10) = f32(sum);
    if (k == 1) WQSETTLED(l, 10) = f64(WQBCMASK(l)) * ws * sum * 0.5;
  }
}

}  // namespace kova::ske1
