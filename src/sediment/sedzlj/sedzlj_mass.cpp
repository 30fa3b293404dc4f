// What the multi-class bed holds of each class and what its bed load carries across the edge
// of the cells the balances count (WQBCMASK 1), in grams, for the balance and budget reports.
// The bed holds its layers, its bed-load layers and the exchange between the two that the
// last erosion step left for the next bed-load step: mass in transit, in neither store yet.
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova {
namespace zlj {

f64 class_bed_mass(i32 ns) {
  f64 sum = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    f64 m = bedload_mass(l, ns) + ZLJBLNET(l, ns);
    for (i32 k = 1; k <= KB; ++k)
      if (ZLJBEDB(k, l) == 1) m += ZLJBEDA(k, l) * ZLJFRAC(ns, k, l);
    sum += WQBCMASK(l) * 1.0e4 * CELLAREA(l) * m;
  }
  return sum;
}

f64 class_bedload_out(i32 ns) {
  f64 out = 0.0;
  // Each face's mass [g] goes from the cell west (south) of it into cell l: it leaves the
  // counted cells where the first is counted and l is not, and enters them the other way.
  for (i32 l = 2; l <= LA; ++l) {
    const f64 a = 1.0e4 * CELLAREA(l);
    if (ZLJCLSB(l, ns) != 0.0) {
      const i32 lw = LIJ(IL(l) - 1, JL(l));
      out += a * ZLJCLSB(l, ns) * (WQBCMASK(lw) - WQBCMASK(l));
    }
    if (ZLJCLSA(l, ns) != 0.0) out += a * ZLJCLSA(l, ns) * (WQBCMASK(LJMINUS(l)) - WQBCMASK(l));
  }
  return out;
}

}  // namespace zlj
}  // namespace kova
