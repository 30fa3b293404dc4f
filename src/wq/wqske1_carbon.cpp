// Kinetics option 1, organic carbon [g C/m3]: refractory and labile particulate organic carbon
// from algal predation, settling through the layers and hydrolysed (labile to DOC); dissolved
// organic carbon from algal excretion and labile hydrolysis, lost by respiration and
// denitrification. Refractory hydrolysis is a direct oxidation: no carbon pool receives it.
#include "state/state.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {
namespace {

constexpr f32 kTiny = 1e-18f;

// The carbon block of constituent n: first-order loss rate k, source s (a rate times a
// start-plus-end sum) and, for particulate carbon, the settling gain rate from above.
template <class Loss, class Source>
void carbon_block(const CellBlock& b, i32 k, i32 n, bool particulate, Loss loss, Source src,
                  FArray<f32, 2>* settle) {
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 c = WQCONC(l, k, n);
    const f32 f = loss(l) * DTWQHALF;
    WQKIN24(l) = 1.0f / (1.0f + f);
    if (particulate)
      WQKIN03(l) = point_load(l, k, n) * WQCELL6(l) * DTWQACT + c + src(l) * DTWQHALF - f * c;
    else
      WQKIN03(l) = point_load(l, k, n) * WQCELL6(l) * DTWQACT + c - f * c + src(l) * DTWQHALF;
  }
  if (k < KC && particulate) {
    for (i32 l = b.first; l <= b.last; ++l) WQKIN03(l) += DTWQHALF * (*settle)(l, 2) * WQCSUM(l, n);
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

}  // namespace

void carbon(const CellBlock& b, i32 k) {
  const bool mac = MACALGIDX > 0 && k == 1;
  const i32 m = MACALGIDX;
  // Carbon of predated algae into a particulate pool by fractions fp (algae) and fpm
  // (macroalgae).
  const auto predated = [&](f32 fp, f32 fpm) {
    return [=](i32 l) {
      f32 s =
          fp * (WQKIN08(l) * WQCSUM(l, 1) + WQKIN07(l) * WQCSUM(l, 2) + WQKIN06(l) * WQCSUM(l, 3));
      if (mac) s += fpm * WQKIN05(l) * WQCONCOLD(l, 1, m);
      return s;
    };
  };
  if (IWQACT(4) == 1)
    carbon_block(
        b, k, 4, true, [](i32 l) { return WQKIN19(l) + WQKIN2A(l, 1); }, predated(FCRP, FCRPM),
        &WQKIN2A);
  if (IWQACT(5) == 1)
    carbon_block(
        b, k, 5, true, [](i32 l) { return WQKIN23(l) + WQKIN2B(l, 1); }, predated(FCLP, FCLPM),
        &WQKIN2B);
  if (IWQACT(6) == 1) {
    // Excretion: the share of metabolised carbon released as DOC rises from F to 1 as the
    // oxygen falls.
    const auto excreted = [&](i32 l) {
      const f32 o = WQKINE(l);
      const f32 e1 =
          (KHRC / (KHRC + o + kTiny) * WQRC1PAR1 + FCDC) * WQRATE4(l) + FCDP * WQKIN08(l);
      const f32 e2 =
          (KHRD / (KHRD + o + kTiny) * WQRC1PAR2 + FCDD) * WQRATE3(l) + FCDP * WQKIN07(l);
      const f32 e3 =
          (KHRG / (KHRG + o + kTiny) * WQRC1PAR3 + FCDG) * WQRATE2(l) + FCDP * WQKIN06(l);
      f32 e = e1 * WQCSUM(l, 1) + e2 * WQCSUM(l, 2) + e3 * WQCSUM(l, 3);
      if (mac) {
        const i32 z = WQKINI3(l);
        e += (((1.0f - FCDM) * KHRM(z) / (KHRM(z) + o + kTiny) + FCDM) * WQRATE1(l) +
              FCDPM * WQKIN05(l)) *
             WQCONCOLD(l, 1, m);
      }
      return e + WQKIN23(l) * WQCSUM(l, 5);
    };
    carbon_block(
        b, k, 6, false, [](i32 l) { return WQKIN25(l) + WQCELL4(l); }, excreted, nullptr);
  }
}

}  // namespace kova::ske1
