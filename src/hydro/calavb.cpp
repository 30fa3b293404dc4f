// CALAVB: vertical eddy viscosity AV and diffusivity AB at the layer interfaces [m2/s, stored
// divided by the depth] from the turbulence state q, q^2 and l/H left by the closure, through
// the stability functions of the Richardson number; from AV the reciprocal face viscosities
// UVINTF2 (west) and UVINTF1 (south) and the diffusivity QQWORK3 of the turbulence quantities
// at the layer centres. Runs early in each step of a layered run, before the momentum terms.
#include <cmath>
#include <string>
#include <type_traits>

#include "common/common.hpp"
#include "common/select.hpp"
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

// Step 1: cells that dried with a changing depth fall back to the backgrounds, surface
// included. Such cells are few: the flag is read once per cell and only theirs are written.
void dried_cells(const CellBlock& b) {
  for (i32 l = b.first; l <= b.last; ++l)
    if (CELLISTATE(l) == 1)
      for (i32 k = 1; k <= KC; ++k) {
        AV(l, k) = VVISC0 * HPAUX(l);
        AB(l, k) = VDIFF0 * HPAUX(l);
      }
}

// Richardson number of interface k of a cell, held between its limits; rimin is the lowest
// value, rimax the highest when kCap holds.
template <bool kCap>
[[gnu::always_inline]] inline f32 richardson(f32 gbuoy, f32 rimin, f32 rimax, i32 l, i32 k) {
  const f32 lq = QQLOWER(l, k);
  f32 r = -(gbuoy * HP(l) * (lq * lq) * DZINTFB(k) * (BUOY(l, k + 1) - BUOY(l, k))) / TURBQ2(l, k);
  r = max_of(r, rimin);
  if constexpr (kCap) r = min_of(r, rimax);
  return r;
}

// Steps 2 to 4: the new coefficients of the interior interfaces, fresh (kForm 0) or blended
// with the values of the previous call by the arithmetic (1) or geometric (2) mean; dry cells
// take the backgrounds. With kLimit the upper limits of step 5 follow in the same pass. The
// values are formed in every cell and the backgrounds kept by a select, so the cell loop runs
// without branches; the scalars of the call are held in locals, which no store to the arrays
// can change.
template <int kForm, bool kCap, bool kLimit>
void interface_coefficients(const Call& c, const CellBlock& b) {
  const f32 sa = c.s.a, sb = c.s.b, sc = c.s.c, sd = c.s.d;
  const f32 rimin = c.rimin, rimax = QQPAR9, gbuoy = GBUOY, wt = VVISCWT;
  const f32 vvisc0 = VVISC0, vdiff0 = VDIFF0, vviscmax = VVISCMIN, vdiffmax = VDIFFMIN;
  const i32 first = b.first, last = b.last;
  for (i32 k = 1; k <= c.ks; ++k)
#pragma omp simd
    for (i32 l = first; l <= last; ++l) {
      const f32 hi = HPAUX(l);
      const bool wet = CELLWET(l);
      const f32 r = richardson<kCap>(gbuoy, rimin, rimax, l, k);
      const f32 sm = 0.39201f * (1.0f + sb * r) / ((1.0f + sa * r) * (1.0f + sc * r));
      const f32 sh = sd / (1.0f + sa * r);
      const f32 lq = QQLOWER(l, k), h = HP(l), q = TURBLEN(l, k);
      const f32 av = sm * wt * lq * h * q + vvisc0;  // [m2/s]
      const f32 ab = sh * wt * lq * h * q + vdiff0;
      const f32 m = WQBCMASK(l);
      f32 avn, abn;
      if constexpr (kForm == 0) {
        avn = av * hi;
        abn = ab * m * hi;
      } else if constexpr (kForm == 1) {
        avn = 0.5f * (av * hi + AV(l, k));
        abn = 0.5f * m * (ab * hi + AB(l, k));
      } else {
        avn = std::sqrt(av * AV(l, k) * hi);
        abn = m * std::sqrt(ab * AB(l, k) * hi);
      }
      avn = keep_if(wet, avn, vvisc0 * hi);
      abn = keep_if(wet, abn, vdiff0 * hi);
      if constexpr (kLimit) {
        avn = min_of(avn, vviscmax * hi);
        abn = min_of(abn, vdiffmax * hi);
      }
      AV(l, k) = avn;
      AB(l, k) = abn;
    }
}

// Calls f with the blending form, the cap of the Richardson number and the upper limits of
// the call fixed in its body, each as a constant.
template <class F>
void with_interface_form(const Call& c, bool limit, F&& f) {
  with_switch(c.cap, [&](auto cap) {
    with_switch(limit, [&](auto lim) {
      switch (c.fresh_form) {
        case 0:
          f(std::integral_constant<int, 0>{}, cap, lim);
          break;
        case 1:
          f(std::integral_constant<int, 1>{}, cap, lim);
          break;
        default:
          f(std::integral_constant<int, 2>{}, cap, lim);
          break;
      }
    });
  });
}

// Step 5 alone, where no new coefficients are formed: upper limits of both coefficients.
void upper_limits(i32 ks, const CellBlock& b) {
  const f32 vviscmax = VVISCMIN, vdiffmax = VDIFFMIN;
  const i32 first = b.first, last = b.last;
  for (i32 k = 1; k <= ks; ++k)
#pragma omp simd
    for (i32 l = first; l <= last; ++l) {
      AV(l, k) = min_of(AV(l, k), vviscmax * HPAUX(l));
      AB(l, k) = min_of(AB(l, k), vdiffmax * HPAUX(l));
    }
}

// Step 6: reciprocal face viscosities, the mean of both cells through an open face, the cell's
// own value through a closed one. Reads AV of neighbours in other blocks.
void face_viscosities(i32 ks, const CellBlock& b) {
  const i32 first = b.first, last = b.last;
  for (i32 k = 1; k <= ks; ++k) {
#pragma omp simd
    for (i32 l = first; l <= last; ++l) {
      const f32 su = FACEU(l);
      UVINTF2(l, k) = (1.0f + su) / (su * AV(l - 1, k) + AV(l, k));
    }
#pragma omp simd
    for (i32 l = first; l <= last; ++l) {
      const f32 sv = FACEV(l);
      UVINTF1(l, k) = (1.0f + sv) / (sv * AV(LJMINUS(l), k) + AV(l, k));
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

  const bool limit = AVBOPT3 > 0;

  parallel_region([&] {
    // Steps 1 to 5 read and write the cell's own values only: one pass over each block.
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      dried_cells(b);
      if (c.fresh_form >= 0)
        with_interface_form(c, limit, [&](auto form, auto cap, auto lim) {
          interface_coefficients<form(), cap(), lim()>(c, b);
        });
      else if (limit)
        upper_limits(c.ks, b);
    });
    // Steps 6 to 8 read the coefficients of neighbours in other blocks, after the barrier.
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      face_viscosities(c.ks, b);
      if (from_viscosity) diffusivity_from_viscosity(c.ks, b);
      if (from_turbulence) diffusivity_from_turbulence(c.ks, replace, b);
    });
  });
}

}  // namespace kova
