// CALAVB: vertical eddy viscosity AV and diffusivity AB at the layer interfaces [m2/s, stored
// divided by the depth] from the turbulence state q, q^2 and l/H left by the closure, through
// the stability functions of the Richardson number; from AV the reciprocal face viscosities
// UVINTF2 (west) and UVINTF1 (south) and the diffusivity QQWORK3 of the turbulence quantities
// at the layer centres. Runs early in each step of a layered run, before the momentum terms.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "hydro/closure_limits.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Constants of the stability functions SM = 0.39201 (1 + B R) / ((1 + A R)(1 + C R)) and
// SH = D / (1 + A R), one set per turbulence variant 1..3.
struct StabilitySet {
  f32 a, b, c, d;
};
constexpr StabilitySet kSets[3] = {
    {34.67644f, 7.76005f, 6.1272f, 0.493928f},
    {30.192f, 8.67979f, 6.1272f, 0.493928f},
    {24.3883f, 14.5091f, 3.2364f, 0.490025f},
};

// What the steps of one call share.
struct Call {
  StabilitySet s;
  f32 rimin;       // lowest Richardson number
  bool cap;        // ITURBOPT2 > 0: R also at most QQPAR9
  i32 ks;          // interior interfaces
  int fresh_form;  // 0 fresh, 1 arithmetic mean, 2 geometric mean, -1 none
};

// Richardson number of interface k of a wet cell, held between its limits.
inline f32 richardson(const Call& c, i32 l, i32 k) {
  const f32 lq = QQLOWER(l, k);
  f32 r = -(GBUOY * HP(l) * (lq * lq) * DZINTFB(k) * (BUOY(l, k + 1) - BUOY(l, k))) / TURBQ2(l, k);
  r = std::max(r, c.rimin);
  if (c.cap) r = std::min(r, QQPAR9);
  return r;
}

// Steps 2 to 4: the new coefficients of the interior interfaces, fresh or blended with the
// values of the previous call; dry cells take the backgrounds.
void interface_coefficients(const Call& c, const CellBlock& b) {
  const StabilitySet& s = c.s;
  for (i32 k = 1; k <= c.ks; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 hi = HPAUX(l);
      if (!CELLWET(l)) {
        AV(l, k) = VVISC0 * hi;
        AB(l, k) = VDIFF0 * hi;
        continue;
      }
      const f32 r = richardson(c, l, k);
      const f32 sm = 0.39201f * (1.0f + s.b * r) / ((1.0f + s.a * r) * (1.0f + s.c * r));
      const f32 sh = s.d / (1.0f + s.a * r);
      const f32 lq = QQLOWER(l, k), h = HP(l), q = TURBLEN(l, k);
      const f32 av = sm * VVISCWT * lq * h * q + VVISC0;  // [m2/s]
      const f32 ab = sh * VVISCWT * lq * h * q + VDIFF0;
      const f32 m = WQBCMASK(l);
      switch (c.fresh_form) {
        case 0:
          AV(l, k) = av * hi;
          AB(l, k) = ab * m * hi;
          break;
        case 1:
          AV(l, k) = 0.5f * (av * hi + AV(l, k));
          AB(l, k) = 0.5f * m * (ab * hi + AB(l, k));
          break;
        default:
          AV(l, k) = std::sqrt(av * AV(l, k) * hi);
          AB(l, k) = m * std::sqrt(ab * AB(l, k) * hi);
          break;
      }
    }
}

// Step 7: the diffusivity of the turbulence quantities at the layer centres from AV.
void diffusivity_from_viscosity(i32 ks, const CellBlock& b) {
  for (i32 l = b.first; l <= b.last; ++l) QQWORK3(l, 1) = 0.205f * AV(l, 1);
  for (i32 k = 2; k <= ks; ++k)
    for (i32 l = b.first; l <= b.last; ++l) QQWORK3(l, k) = 0.205f * (AV(l, k - 1) + AV(l, k));
  for (i32 l = b.first; l <= b.last; ++l) QQWORK3(l, ks + 1) = 0.205f * AV(l, ks);
}

// Step 8: the same from q and l. Under the arithmetic mean after the first step it replaces the
// value; otherwise it is averaged with the value there (step 7's, or the previous call's).
void diffusivity_from_turbulence(i32 ks, bool replace, const CellBlock& b) {
  const auto put = [replace](i32 l, i32 k, f32 x) {
    QQWORK3(l, k) = replace ? x : 0.5f * x + 0.5f * QQWORK3(l, k);
  };
  const auto p = [](i32 l, i32 k) { return QQLOWER(l, k) * TURBLEN(l, k); };
  for (i32 l = b.first; l <= b.last; ++l) put(l, 1, 0.314f * p(l, 1) + VVISC0 * HPAUX(l));
  for (i32 k = 2; k <= ks; ++k)
    for (i32 l = b.first; l <= b.last; ++l)
      put(l, k, 0.314f * (p(l, k - 1) + p(l, k)) + VVISC0 * HPAUX(l));
  for (i32 l = b.first; l <= b.last; ++l) put(l, ks + 1, 0.314f * p(l, ks + 1) + VVISC0 * HPAUX(l));
}

}  // namespace

void CALAVB(const i32& /*ntimelevel*/) {
  // The card reader admits only the variants with a constant set; this guards other callers.
  if (IGRPOPT(GRP_FLOW) < 1 || IGRPOPT(GRP_FLOW) > 3)
    fatal_stop("CARD C12A VALUE 1 (THE TURBULENCE VARIANT) = " + std::to_string(IGRPOPT(GRP_FLOW)) +
                   ": THE EDDY VISCOSITY HAS STABILITY CONSTANTS FOR THE VARIANTS 1 TO 3 ONLY",
               true);
  Call c;
  c.s = kSets[IGRPOPT(GRP_FLOW) - 1];
  c.rimin = kStabilityNumberMin;
  c.cap = ITURBOPT2 > 0;
  c.ks = KC - 1;
  if (AVBOPT4 == 0 || N == 1)
    c.fresh_form = 0;
  else if (AVBOPT4 == 1)
    c.fresh_form = 1;
  else if (AVBOPT4 == 2)
    c.fresh_form = 2;
  else
    c.fresh_form = -1;
  const bool from_viscosity = IGRPOPT(GRP_FLOW) <= 2 || AVBOPT2 == 0;
  const bool from_turbulence = IGRPOPT(GRP_FLOW) == 3 || AVBOPT2 == 1;
  const bool replace = AVBOPT4 == 1 && N > 1;

  parallel_region([&] {
    // 1. Cells that dried with a changing depth fall back to the backgrounds, surface included.
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = b.first; l <= b.last; ++l)
          if (CELLISTATE(l) == 1) {
            AV(l, k) = VVISC0 * HPAUX(l);
            AB(l, k) = VDIFF0 * HPAUX(l);
          }
    });
    if (c.fresh_form >= 0)
      blocks_static(NDOMAIN, DOMAINSIZE, LA,
                    [&](const CellBlock& b) { interface_coefficients(c, b); });
    // 5. Upper limits of both coefficients.
    if (AVBOPT3 > 0)
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
        for (i32 k = 1; k <= c.ks; ++k)
          for (i32 l = b.first; l <= b.last; ++l) {
            AV(l, k) = std::min(AV(l, k), VVISCMIN * HPAUX(l));
            AB(l, k) = std::min(AB(l, k), VDIFFMIN * HPAUX(l));
          }
      });
    // 6. Reciprocal face viscosities: the mean of both cells through an open face, the cell's
    // own value through a closed one. Reads AV of neighbours in other blocks.
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 k = 1; k <= c.ks; ++k) {
        for (i32 l = b.first; l <= b.last; ++l) {
          const f32 su = FACEU(l);
          UVINTF2(l, k) = (1.0f + su) / (su * AV(l - 1, k) + AV(l, k));
        }
        for (i32 l = b.first; l <= b.last; ++l) {
          const f32 sv = FACEV(l);
          UVINTF1(l, k) = (1.0f + sv) / (sv * AV(LJMINUS(l), k) + AV(l, k));
        }
      }
    });
    if (from_viscosity)
      blocks_static(NDOMAIN, DOMAINSIZE, LA,
                    [&](const CellBlock& b) { diffusivity_from_viscosity(c.ks, b); });
    if (from_turbulence)
      blocks_static(NDOMAIN, DOMAINSIZE, LA,
                    [&](const CellBlock& b) { diffusivity_from_turbulence(c.ks, replace, b); });
  });
}

}  // namespace kova
