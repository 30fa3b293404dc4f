// Kinetics option 1, chemical oxygen demand and dissolved oxygen [g O2/m3]: COD oxidised at a
// rate that falls with oxygen; oxygen from reaeration, photosynthesis, loads and the bed flux,
// consumed by algal respiration, COD, DOC respiration, refractory carbon hydrolysis and
// nitrification; and the oxygen components of the component output [g O2/m2 per step].
#include <algorithm>
#include <cmath>

#include "state/state.hpp"
#include "wq/conserved.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova::ske1 {
namespace {

// Closes the COD and then the oxygen balance of one layer. COD goes first because its
// start-plus-end sum enters the oxygen balance, as do the sums of algae, carbon and nitrogen,
// whose blocks WQSKE1 calls earlier. Both balances gather sources in WQKIN03 and the implicit
// factor in WQKIN24, so the second refills what the first used. With DOCOMPSW positive, oxygen
// terms are also accumulated per unit area.
constexpr f32 kTiny = 1e-18f;

}  // namespace

// Photosynthesis counts only in light and yields 1.3 per unit of growth at pref 0 but 1.0 at pref
// 1; pref 0.5 gives 1.15. Respiration scales with o / (half + o), so it halves at o = half, and
// kTiny keeps the quotient finite when both are zero.
f32 net_algal_production(f32 growth, f32 met, f32 pref, f32 rest, f32 half, f32 o) {
  const f32 photo = RADCURR > 0.001f ? (1.3f - 0.3f * pref) * growth : 0.0f;
  return photo - rest * o * met / (half + o + kTiny);
}

void cod_and_oxygen(const CellBlock& b, i32 k) {
  if (IWQACT(18) == 1) {
    for (i32 l = b.first; l <= b.last; ++l) {
      // WQKIN14 already contains the half step, so neither this factor nor the explicit part below
      // multiplies it by DTWQHALF.
      WQKIN24(l) = 1.0f / (1.0f - WQKIN14(l));
      WQKIN03(l) = point_load(l, k, 18) * WQCELL6(l);
    }
    if (k == 1)
      for (i32 l = b.first; l <= b.last; ++l)
        if (wqmass::bed_feeds(l)) WQKIN03(l) = BENFLUX1(l) * WQCELL(l) + WQKIN03(l);
    if (k == KC)
      for (i32 l = b.first; l <= b.last; ++l)
        if (CELLWET(l))
          WQKIN03(l) = (WQCONCB(l, KC, 18) + WQATMLOAD(l, KC, 18)) * WQCELL6(l) + WQKIN03(l);
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 c = WQCONC(l, k, 18);
      WQKIN03(l) = DTWQACT * WQKIN03(l) + c + WQKIN14(l) * c;
      const f32 cn = WQKIN24(l) * WQKIN03(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c;
      WQCONC(l, k, 18) = cn;
      WQCSUM(l, 18) = WQCONCOLD(l, k, 18) + cn;
    }
  }

  if (IWQACT(19) != 1) return;
  const bool comp = DOCOMPSW > 0;
  for (i32 l = b.first; l <= b.last; ++l) {
    WQKIN03(l) = point_load(l, k, 19) * WQCELL6(l);
    if (comp) {
      // Rate times step times thickness gives an amount per area: 2 g/m3/day over 0.1 day in 0.5 m
      // adds 0.1 g/m2.
      const f32 p = WQKIN03(l) * DTWQACT * SVLAYH(l);
      WQCMPACC23(l, k) += p;
      DOTRANSACC2(l, k) += p;
    }
  }
  if (k == KC) {
    for (i32 l = b.first; l <= b.last; ++l) {
      if (CELLWET(l)) {
        // Implicit half of the reaeration; the explicit half is WQKIN13 * c in s. With WQKIN13 =
        // -2 and a half step of 0.05 the factor is 1 / 1.1.
        WQKIN24(l) = 1.0f / (1.0f - DTWQHALF * WQKIN13(l));
        WQKIN03(l) += (WQCONCB(l, KC, 19) + WQATMLOAD(l, KC, 19)) * WQCELL6(l);
      } else {
        WQKIN24(l) = 1.0f;
      }
      WQKIN03(l) += WQKIN20(l);
    }
  } else {
    for (i32 l = b.first; l <= b.last; ++l) WQKIN24(l) = 1.0f;
  }
  if (k == 1) {
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!wqmass::bed_feeds(l)) continue;
      WQKIN03(l) += std::pow(WQCARDV7, TEM(l, 1) - 20.0f) * BENFLUX4(l) * WQCELL(l);
      if (comp) {
        // The component keeps the base 1.065 whatever the balance uses.
        const f32 bf = std::pow(1.065f, TEM(l, 1) - 20.0f) * BENFLUX4(l) * DTWQACT;
        WQCMPACC19(l, 1) += bf;
        DOTRANSACC2(l, 1) += bf;
      }
    }
  }
  const bool mac = MACALGIDX > 0 && k == 1;
  const i32 m = MACALGIDX;
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 c = WQCONC(l, k, 19);
    const f32 o = WQKINE(l);
    const f32 q1 = net_algal_production(WQCELLA4(l), WQRATE4(l), WQKIN12(l), WQRC1PAR1, KHRC, o);
    const f32 q2 = net_algal_production(WQCELLA3(l), WQRATE3(l), WQKIN11(l), WQRC1PAR2, KHRD, o);
    const f32 q3 = net_algal_production(WQCELLA2(l), WQRATE2(l), WQKIN10(l), WQRC1PAR3, KHRG, o);
    f32 a = (q1 * WQCSUM(l, 1) + q2 * WQCSUM(l, 2) + q3 * WQCSUM(l, 3)) * DOCRESP;
    if (mac) {
      const i32 z = WQKINI3(l);
      // Rebuilds the sum from the stored concentrations, replacing the value macroalgae() left
      // here.
      WQCSUM(l, m) = WQCONCOLD(l, 1, m) + WQCONC(l, 1, m);
      a += WQCSUM(l, m) * (1.3f - 0.3f * WQKIN09(l)) * WQCELLA1(l) * DOCMACPHO -
           WQCSUM(l, m) * (1.0f - FCDM) * o * WQRATE1(l) / (KHRM(z) + o + kTiny) * DOCMACRES;
    }
    const f32 s = a - DOCRESP * WQKIN19(l) * WQCSUM(l, 4) - DOCRESP * WQKIN25(l) * WQCSUM(l, 6) -
                  DOPERNIT * WQKIN15(l) * WQCSUM(l, 14) + WQKIN13(l) * c;
    // Loads take the full step, while s takes the half step because its sums hold start plus end:
    // values 2 and 4 over a step of 0.1 give 6 * 0.05 = 0.3, the mean 3 times the step.
    WQKIN03(l) = DTWQACT * WQKIN03(l) + c + WQKIN14(l) * WQCSUM(l, 18) + s * DTWQHALF;
    // A mask of 0 keeps the old value c; the floor at zero comes after the blend, and the
    // components below use the floored result.
    const f32 cn = std::max(WQKIN24(l) * WQKIN03(l) * WQBCMASK(l) + (1.0f - WQBCMASK(l)) * c, 0.0f);
    WQCONC(l, k, 19) = cn;
    if (!comp) continue;
    const f32 h = SVLAYH(l);
    WQCSUM(l, 19) = WQCONCOLD(l, k, 19) + cn;
    WQCMPACC30(l, k) += (WQCELL3(l) - cn) * DTWQACT * h;
    if (k == KC) {
      const f32 r = WQKIN20(l) * DTWQACT * h + DTWQHALF * h * WQKIN13(l) * WQCSUM(l, 19);
      WQCMPACC27(l, k) += r;
      DOTRANSACC2(l, k) += r;
    }
    const f32 d = DTWQHALF * h * DOCRESP * WQKIN25(l) * WQCSUM(l, 6);
    WQCMPACC29(l, k) -= d;
    const f32 mn = DTWQHALF * h * DOPERNIT * WQKIN15(l) * WQCSUM(l, 14);
    WQCMPACC26(l, k) -= mn;
    const f32 cd = WQKIN14(l) * WQCSUM(l, 18) * h;
    WQCMPACC31(l, k) -= cd;
    DOTRANSACC2(l, k) -= d;
    DOTRANSACC2(l, k) -= mn;
    DOTRANSACC2(l, k) -= cd;
    WQCMPACC28(l, k) += h;
  }
}

}  // namespace kova::ske1
