// CALQQ2T: one step of the two-equation turbulence closure of the two-time-level scheme. It
// advances q^2 [m2/s2] and q^2 l/H at the interior layer interfaces by upwind advection, shear,
// buoyancy, wave, vegetation and device production, then an implicit vertical solve with
// diffusion, dissipation and sinks; floors, the stratification cap of the length scale, the
// open-boundary copy and the velocity scale q close the step. Runs at the end of each step.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "common/select.hpp"
#include "grid/neighbour_runs.hpp"
#include "hydro/hydro.hpp"
#include "state/open_sides.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Vegetation and device terms of the interfaces, kept from the first call; rebuilt in every
// call that has vegetation, so they carry nothing from one call to the next.
struct Work {
  FArray<f32, 2> QQVEGSNK{"QQVEGSNK"};    // vegetation sink coefficient [m/s]
  FArray<f32, 2> QQVEGPRD{"QQVEGPRD"};    // vegetation production [m3/s3]
  FArray<f32, 2> QQMHKSNK1{"QQMHKSNK1"};  // sink coefficient of the device rotors [m/s]
  FArray<f32, 2> QQMHKPRD1{"QQMHKPRD1"};  // production by the device rotors [m3/s3]
  FArray<f32, 2> QQMHKSNK2{"QQMHKSNK2"};  // sink coefficient of the device supports [m/s]
  FArray<f32, 2> QQMHKPRD2{"QQMHKPRD2"};  // production by the device supports [m3/s3]
  // The vertical upwind fluxes through the layer above the interface whose right-hand side is
  // being formed, carried to the next interface up, where they are the fluxes from below.
  FArray<f32, 1> QQFLUXUP{"QQFLUXUP"};    // of q^2 [m5/s3]
  FArray<f32, 1> QQLFLUXUP{"QQLFLUXUP"};  // of q^2 l/H times the old depth [m6/s3]
};

state::RunWork<Work> kept{"CALQQ2T"};

Work& work() {
  Work& w = *kept;
  return w;
}

// Made and zeroed on the first call; made anew only when the state is made with other
// dimensions (a new model state in the same process).
void prepare(Work& w) {
  if (w.QQVEGSNK.allocated() && w.QQVEGSNK.ubound(1) == LCDIM && w.QQVEGSNK.ubound(2) == KCDIM)
    return;
  for (FArray<f32, 2>* a :
       {&w.QQVEGSNK, &w.QQVEGPRD, &w.QQMHKSNK1, &w.QQMHKPRD1, &w.QQMHKSNK2, &w.QQMHKPRD2})
    a->allocate(LCDIM, KCDIM);
  w.QQFLUXUP.allocate(LCDIM);
  w.QQLFLUXUP.allocate(LCDIM);
}

// What the stages of one call share.
struct Call {
  i32 ks;           // interior interfaces
  f32 ts;           // step length [s]
  f32 ldiff;        // factor on the vertical diffusion of the length-scale equation
  f32 waveramp;     // start-up ramp of the wave source
  bool drytest;     // dry cells are skipped or zeroed
  bool vegetation;  // the vegetation and device terms exist
  bool wave;        // wave cells take the wave source
};

// Whether cell l takes part, with the dry test of the call fixed. The cell loops below form
// their values in every cell and keep them, or the old ones, by this: they run without
// branches and vectorize, and every value is the one the branch would give.
template <bool kDry>
inline bool takes_part(i32 l) {
  return !kDry || CELLWET(l);
}

// Calls f with the dry test and the vegetation switch of the call fixed in its body.
template <class F>
void with_switches(const Call& c, F&& f) {
  with_switch(c.drytest,
              [&](auto dryc) { with_switch(c.vegetation, [&](auto vegc) { f(dryc, vegc); }); });
}

// 1. Doubled levels for the sediment and toxics routines.
void doubled_levels(const Call& c, const CellBlock& b) {
  for (i32 k = 1; k <= c.ks; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      TURBQ2B(l, k) = 2.0f * TURBQ2(l, k);
      TURBQ2LB(l, k) = 2.0f * TURBQ2L(l, k);
    }
}

// 2. Horizontal upwind fluxes through the west and south faces of the interior interfaces; a
// closed face carries no flow. The surface layer's entries and right-hand sides are cleared:
// nothing writes them, and other users of these shared arrays read them as zero.
template <bool kDry>
void horizontal_fluxes(const Call& c, const CellBlock& b) {
  neighbour_runs(b.first, b.last, [&](const auto& r) {
    for (i32 k = 1; k <= c.ks; ++k)
#pragma omp simd
      for (i32 l = r.first; l <= r.last; ++l) {
        const bool on = takes_part<kDry>(l);
        const i32 ls = r.south(l);
        const f32 uhk = 0.5f * (QXTRAN(l, k) + QXTRAN(l, k + 1));
        const f32 vhk = 0.5f * (QYTRAN(l, k) + QYTRAN(l, k + 1));
        const f32 up = max_of(uhk, 0.0f), un = min_of(uhk, 0.0f);
        const f32 vp = max_of(vhk, 0.0f), vn = min_of(vhk, 0.0f);
        TURBCOEFB(l, k) = keep_if(on, up * TURBQ2(l - 1, k) + un * TURBQ2(l, k));
        TURBCOEFA(l, k) = keep_if(on, vp * TURBQ2(ls, k) + vn * TURBQ2(l, k));
        TURBCOEFD(l, k) =
            keep_if(on, up * TURBQ2L(l - 1, k) * H1P(l - 1) + un * TURBQ2L(l, k) * H1P(l));
        TURBCOEFC(l, k) = keep_if(on, vp * TURBQ2L(ls, k) * H1P(ls) + vn * TURBQ2L(l, k) * H1P(l));
      }
  });
  for (i32 l = b.first; l <= b.last; ++l) {
    TURBCOEFA(l, KC) = TURBCOEFB(l, KC) = TURBCOEFC(l, KC) = TURBCOEFD(l, KC) = 0.0f;
    QQADVX(l, KC) = QQADVY(l, KC) = 0.0f;
  }
}

// 3. Vertical upwind fluxes through the centre of layer k (1..KC) of cell l: of q^2, and of
// the length-scale quantity times the old depth; none in a dry cell. Formed where the
// divergence reads them.
struct VerticalFlux {
  f32 q, ql;
};

template <bool kDry>
[[gnu::always_inline]] inline VerticalFlux vertical_flux(i32 l, i32 k) {
  const f32 ww = 0.5f * CELLAREA(l) * (QZTRAN(l, k - 1) + QZTRAN(l, k));
  const f32 up = max_of(ww, 0.0f), dn = min_of(ww, 0.0f);
  const bool on = takes_part<kDry>(l);
  return {keep_if(on, up * TURBQ2(l, k - 1) + dn * TURBQ2(l, k)),
          keep_if(on, (up * TURBQ2L(l, k - 1) + dn * TURBQ2L(l, k)) * H1P(l))};
}

inline f32 sq(f32 x) { return x * x; }

// 6. Vegetation sink and production from the drag of the four faces around the interface (two
// layers each); device terms from the cell's own faces only, zero elsewhere.
void vegetation_and_devices(const Call& c, Work& w, const CellBlock& b) {
  for (FArray<f32, 2>* a :
       {&w.QQVEGSNK, &w.QQVEGPRD, &w.QQMHKSNK1, &w.QQMHKPRD1, &w.QQMHKSNK2, &w.QQMHKPRD2})
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = b.first; l <= b.last; ++l) (*a)(l, k) = 0.0f;
  for (i32 k = 1; k <= c.ks; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 ln = LJPLUS(l), k1 = k + 1;
      const f32 sb = EXPLKB(l, k) + EXPLKB(l, k1) + EXPLKB(l + 1, k) + EXPLKB(l + 1, k1);
      const f32 sa = EXPLKA(l, k) + EXPLKA(l, k1) + EXPLKA(ln, k) + EXPLKA(ln, k1);
      w.QQVEGSNK(l, k) = 0.25f * (sb + sa);
      w.QQVEGPRD(l, k) =
          1.275f *
          (EXPLKB(l, k) * sq(UVEL(l, k)) + EXPLKB(l, k1) * sq(UVEL(l, k1)) +
           EXPLKB(l + 1, k) * sq(UVEL(l + 1, k)) + EXPLKB(l + 1, k1) * sq(UVEL(l + 1, k1)) +
           EXPLKA(l, k) * sq(VVEL(l, k)) + EXPLKA(l, k1) * sq(VVEL(l, k1)) +
           EXPLKA(ln, k) * sq(VVEL(ln, k)) + EXPLKA(ln, k1) * sq(VVEL(ln, k1)));
      if (VEGCLASS(l) <= 90) continue;
      w.QQMHKSNK1(l, k) =
          QQ2TPAR1 * 0.5f * (MHKFXD(l, k) + MHKFXD(l, k1) + MHKFXB(l, k) + MHKFXB(l, k1));
      w.QQMHKPRD1(l, k) = QQ2TPAR2 * 0.5f *
                          (MHKFXD(l, k) * sq(UVEL(l, k)) + MHKFXD(l, k1) * sq(UVEL(l, k1)) +
                           MHKFXB(l, k) * sq(VVEL(l, k)) + MHKFXB(l, k1) * sq(VVEL(l, k1)));
      w.QQMHKSNK2(l, k) = 0.5f * (MHKFXC(l, k) + MHKFXC(l, k1) + MHKFXA(l, k) + MHKFXA(l, k1));
      w.QQMHKPRD2(l, k) = 2.55f * (MHKFXC(l, k) * sq(UVEL(l, k)) + MHKFXC(l, k1) * sq(UVEL(l, k1)) +
                                   MHKFXA(l, k) * sq(VVEL(l, k)) + MHKFXA(l, k1) * sq(VVEL(l, k1)));
    }
}

// The explicit terms of interface k of cell l that both forms of the right-hand side share.
struct Sources {
  f32 divq, divl;  // advective flux divergences of q^2 and of the length-scale quantity
  f32 ps, pb, c3;  // shear and buoyancy production, buoyancy weight of the length scale
  f32 veg, mhk1, mhk2;
};

template <bool kVeg>
[[gnu::always_inline]] inline Sources sources(const Work& w, i32 l, i32 ln, i32 k, f32 dq,
                                              f32 dql) {
  const i32 k1 = k + 1;
  Sources s;
  s.divq =
      TURBCOEFB(l, k) - TURBCOEFB(l + 1, k) + TURBCOEFA(l, k) - TURBCOEFA(ln, k) + dq * DZINTFB(k);
  s.divl =
      TURBCOEFD(l, k) - TURBCOEFD(l + 1, k) + TURBCOEFC(l, k) - TURBCOEFC(ln, k) + dql * DZINTFB(k);
  const f32 du = UVEL(l + 1, k1) - UVEL(l + 1, k) + UVEL(l, k1) - UVEL(l, k);
  const f32 dv = VVEL(ln, k1) - VVEL(ln, k) + VVEL(l, k1) - VVEL(l, k);
  s.ps = AV(l, k) * DZVARB(k) * (du * du + dv * dv);
  // Negative in stable stratification (lighter water above).
  s.pb = AB(l, k) * GBUOY * HP(l) * DZINTFB(k) * (BUOY(l, k1) - BUOY(l, k));
  s.c3 = keep_if(BUOY(l, k) - BUOY(l, k1) < 0.0f, QQPAR4, QQPAR6);
  if constexpr (kVeg) {
    s.veg = w.QQVEGPRD(l, k);
    s.mhk1 = w.QQMHKPRD1(l, k);
    s.mhk2 = w.QQMHKPRD2(l, k);
  } else {
    s.veg = s.mhk1 = s.mhk2 = 0.0f;
  }
  return s;
}

// 7. Right-hand sides without a wave source: the advected values are clamped at 0, then the
// sources are added (buoyancy destruction may make them negative). Dry cells take zeros.
template <bool kDry, bool kVeg>
[[gnu::always_inline]] inline void plain_rhs(const Call& c, const Work& w, i32 l, i32 ln, i32 k,
                                             f32 dq, f32 dql) {
  const Sources s = sources<kVeg>(w, l, ln, k, dq, dql);
  const f32 ts = c.ts, h1 = H1P(l);
  const f32 x = max_of(0.0f, h1 * TURBQ2(l, k) + ts * CELLAREAINV(l) * s.divq);
  const f32 y = max_of(0.0f, h1 * h1 * TURBQ2L(l, k) + ts * CELLAREAINV(l) * s.divl);
  const bool on = takes_part<kDry>(l);
  QQADVX(l, k) = keep_if(on, x + 2.0f * ts * (s.ps + s.pb + s.veg + s.mhk1 + s.mhk2));
  QQADVY(l, k) = keep_if(
      on, y + ts * h1 * QQLOWER(l, k) *
                  (s.c3 * s.pb + QQPAR4 * s.ps + 0.9f * s.veg + QQ2TPAR3 * s.mhk1 + 0.9f * s.mhk2));
}

// 8. Right-hand sides of a wave cell: the wave source joins the shear production, and a net
// advective outflow is dropped instead of clamping the advected value. Dry wave cells take
// zeros.
template <bool kVeg>
void wave_rhs(const Call& c, const Work& w, i32 l, i32 ln, i32 k, f32 dq, f32 dql) {
  SCRLK4(l, k) = WVPROFB(k) * WVLAYER(l, k) + WVPROFA(k) * WVLAYER(l, k + 1);
  if (!CELLWET(l)) {
    QQADVX(l, k) = QQADVY(l, k) = 0.0f;
    return;
  }
  const f32 pw = SCRLK4(l, k) * c.waveramp;
  const Sources s = sources<kVeg>(w, l, ln, k, dq, dql);
  const f32 ts = c.ts, h1 = H1P(l);
  QQADVX(l, k) = h1 * TURBQ2(l, k) + ts * CELLAREAINV(l) * std::max(0.0f, s.divq) +
                 2.0f * ts * (s.ps + s.pb + pw + s.veg + s.mhk1 + s.mhk2);
  QQADVY(l, k) =
      h1 * h1 * TURBQ2L(l, k) + ts * CELLAREAINV(l) * std::max(0.0f, s.divl) +
      ts * h1 * QQLOWER(l, k) *
          (s.c3 * s.pb + QQPAR4 * (s.ps + pw) + 0.9f * s.veg + QQ2TPAR3 * s.mhk1 + 0.9f * s.mhk2);
}

// The right-hand sides of interface k over the cells of a run without wave cells, the
// vertical fluxes of the layer below in fluxup and lfluxup (element l - 1 is cell l), which
// take those of the layer above. The loop over the cells vectorizes.
template <bool kDry, bool kVeg, class R>
void plain_interface(const Call& c, const Work& w, const R& r, i32 k, f32* fluxup, f32* lfluxup) {
#pragma omp simd
  for (i32 l = r.first; l <= r.last; ++l) {
    const f32 bq = fluxup[l - 1], bql = lfluxup[l - 1];
    const VerticalFlux above = vertical_flux<kDry>(l, k + 1);
    fluxup[l - 1] = above.q;
    lfluxup[l - 1] = above.ql;
    plain_rhs<kDry, kVeg>(c, w, l, r.north(l), k, bq - above.q, bql - above.ql);
  }
}

// The same with wave cells, which take the wave form.
template <bool kDry, bool kVeg, class R>
void wave_interface(const Call& c, const Work& w, const R& r, i32 k, f32* fluxup, f32* lfluxup) {
  for (i32 l = r.first; l <= r.last; ++l) {
    const f32 bq = fluxup[l - 1], bql = lfluxup[l - 1];
    const VerticalFlux above = vertical_flux<kDry>(l, k + 1);
    fluxup[l - 1] = above.q;
    lfluxup[l - 1] = above.ql;
    if (WAVEMASK(l))
      wave_rhs<kVeg>(c, w, l, r.north(l), k, bq - above.q, bql - above.ql);
    else
      plain_rhs<kDry, kVeg>(c, w, l, r.north(l), k, bq - above.q, bql - above.ql);
  }
}

// The right-hand sides of every interface, from the bed up, the vertical fluxes of the layer
// above each interface carried to the next one; over runs of cells whose north neighbours lie
// at a fixed distance.
template <bool kDry, bool kVeg>
void right_hand_sides(const Call& c, Work& w, const CellBlock& b) {
  f32* const fluxup = w.QQFLUXUP.ptr(1);  // element l - 1 is cell l
  f32* const lfluxup = w.QQLFLUXUP.ptr(1);
  neighbour_runs(b.first, b.last, [&](const auto& r) {
    for (i32 l = r.first; l <= r.last; ++l) {
      const VerticalFlux bed = vertical_flux<kDry>(l, 1);
      fluxup[l - 1] = bed.q;
      lfluxup[l - 1] = bed.ql;
    }
    for (i32 k = 1; k <= c.ks; ++k) {
      if (c.wave)
        wave_interface<kDry, kVeg>(c, w, r, k, fluxup, lfluxup);
      else
        plain_interface<kDry, kVeg>(c, w, r, k, fluxup, lfluxup);
    }
  });
}

// One row of the two vertical systems of cell l at interface k.
struct Row {
  f32 cl, cu;  // couplings to the interfaces below and above (zero or negative)
  f32 sq, sl;  // the diagonals' sinks beyond 1 - couplings: dissipation, vegetation, devices
  f32 d, e;    // diagonals of the q^2 and of the length-scale system
};

template <bool kVeg>
[[gnu::always_inline]] inline Row row(const Call& c, const Work& w, i32 l, i32 k) {
  const f32 ts = c.ts, hi = HPAUX(l), lq = QQLOWER(l, k);
  Row r;
  r.cl = -ts * LAYERW1(k) * QQWORK3(l, k) * hi;
  r.cu = -ts * LAYERW7(k) * QQWORK3(l, k + 1) * hi;
  // Dissipation, linearised about the old q and l.
  const f32 g = ts * TURBLEN(l, k) / (QQWORK2(l, k) * lq * HP(l));
  r.sq = 2.0f * g;
  r.sl = g * (1.0f + QQPAR7 * (lq * lq) * LAYERTURB(k));
  if constexpr (kVeg) {
    r.sq = r.sq + ts * hi * (w.QQVEGSNK(l, k) + w.QQMHKSNK1(l, k) + w.QQMHKSNK2(l, k));
    r.sl = r.sl +
           ts * hi *
               (0.9f * w.QQVEGSNK(l, k) + QQ2TPAR3 * w.QQMHKSNK1(l, k) + 0.9f * w.QQMHKSNK2(l, k));
  }
  r.d = 1.0f - r.cl - r.cu + r.sq;
  r.e = 1.0f - c.ldiff * r.cl - c.ldiff * r.cu + r.sl;
  return r;
}

// The present H q^2 and H^2 q^2 l of interface k (0..KC) of cell l: the level the two systems
// are solved about. The length-scale quantity is 0 at the bed and at the surface.
inline f32 x_now(i32 l, i32 k) { return HP(l) * TURBQ2(l, k); }
inline f32 y_now(i32 l, i32 k) {
  return keep_if(k != 0 && k != KC, (HP(l) * HP(l)) * TURBQ2L(l, k));
}

// 9. The two tridiagonal systems of every wet cell, by elimination without pivoting, row by row
// over the cells of the block; a dry cell keeps what it held. The bed and surface values of q^2
// are known; those of the length-scale quantity are 0. Each system is solved for the change of
// its quantity from the present level, with the residual of the present level as right-hand
// side: the differences across the interfaces make that residual exactly zero where diffusion
// alone acts on a uniform column, so such a column comes back bit for bit instead of moving by
// a few units in the last place every step.
template <bool kDry, bool kVeg>
void vertical_solve(const Call& c, const Work& w, const CellBlock& b) {
  const f32 f = c.ldiff;
  const i32 ks = c.ks;
  // The residuals of the present level, in place of the right-hand sides, eliminated upwards
  // as each is formed: the residual of a row reads the present level only.
  const auto residual = [&](const Row& r, i32 l, i32 k, f32& rx, f32& ry) {
    const f32 x = x_now(l, k), y = y_now(l, k);
    rx = QQADVX(l, k) - x - r.cl * (x_now(l, k - 1) - x) - r.cu * (x_now(l, k + 1) - x) - r.sq * x;
    ry = QQADVY(l, k) - y - f * r.cl * (y_now(l, k - 1) - y) - f * r.cu * (y_now(l, k + 1) - y) -
         r.sl * y;
  };
  // Entry (l, k) of a takes v where the cell takes part.
  const auto set = [](FArray<f32, 2>& a, i32 l, i32 k, bool on, f32 v) {
    a(l, k) = keep_if(on, v, a(l, k));
  };
  if (ks == 1) {
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      const bool on = takes_part<kDry>(l);
      const Row r = row<kVeg>(c, w, l, 1);
      f32 rx, ry;
      residual(r, l, 1, rx, ry);
      set(QQWORK1, l, 1, on, r.cu / r.d);
      set(QQLWORK1, l, 1, on, f * r.cu / r.e);
      set(QQADVX, l, 1, on, x_now(l, 1) + rx / r.d);
      set(QQADVY, l, 1, on, y_now(l, 1) + ry / r.e);
    }
    return;
  }
#pragma omp simd
  for (i32 l = b.first; l <= b.last; ++l) {
    const bool on = takes_part<kDry>(l);
    const Row r = row<kVeg>(c, w, l, 1);
    f32 rx, ry;
    residual(r, l, 1, rx, ry);
    const f32 p = 1.0f / r.d, pl = 1.0f / r.e;
    set(QQWORK1, l, 1, on, r.cu * p);
    set(QQLWORK1, l, 1, on, f * r.cu * pl);
    set(QQADVX, l, 1, on, rx * p);
    set(QQADVY, l, 1, on, ry * pl);
  }
  for (i32 k = 2; k <= ks; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      const bool on = takes_part<kDry>(l);
      const Row r = row<kVeg>(c, w, l, k);
      f32 rx, ry;
      residual(r, l, k, rx, ry);
      const f32 p = 1.0f / (r.d - r.cl * QQWORK1(l, k - 1));
      set(QQWORK1, l, k, on, r.cu * p);
      set(QQADVX, l, k, on, (rx - r.cl * QQADVX(l, k - 1)) * p);
      const f32 pl = 1.0f / (r.e - f * r.cl * QQLWORK1(l, k - 1));
      set(QQLWORK1, l, k, on, f * r.cu * pl);
      set(QQADVY, l, k, on, (ry - f * r.cl * QQADVY(l, k - 1)) * pl);
    }
  // Back substitution of the changes, each interface taking its new level, the present one
  // plus its change, once the interface below has read the change.
  for (i32 k = ks - 1; k >= 1; --k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      const bool on = takes_part<kDry>(l);
      set(QQADVX, l, k, on, QQADVX(l, k) - QQWORK1(l, k) * QQADVX(l, k + 1));
      set(QQADVY, l, k, on, QQADVY(l, k) - QQLWORK1(l, k) * QQADVY(l, k + 1));
      set(QQADVX, l, k + 1, on, x_now(l, k + 1) + QQADVX(l, k + 1));
      set(QQADVY, l, k + 1, on, y_now(l, k + 1) + QQADVY(l, k + 1));
    }
#pragma omp simd
  for (i32 l = b.first; l <= b.last; ++l) {
    const bool on = takes_part<kDry>(l);
    set(QQADVX, l, 1, on, x_now(l, 1) + QQADVX(l, 1));
    set(QQADVY, l, 1, on, y_now(l, 1) + QQADVY(l, 1));
  }
}

// 10. New values with their floors, and the length scale, capped where the water is stably
// stratified when the cap is on, then bounded as bound_length_scale bounds it; a dry cell keeps
// what it held.
template <bool kDry>
void update_and_limits(const Call& c, const CellBlock& b) {
  const bool cap = ITURBOPT2 == 2;
  const f32 threshold = c.drytest ? 1e-8f : 0.0f;
  const f32 root9 = std::sqrt(QQPAR9);
  for (i32 k = 1; k <= c.ks; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      const bool on = takes_part<kDry>(l);
      const f32 hi = HPAUX(l);
      const f32 q2 = max_of(QQADVX(l, k) * hi, QQMIN);
      f32 q2l = max_of(QQADVY(l, k) * (hi * hi), QQLMIN);
      const f32 ratio = max_of(q2l / q2, QQPAR12);
      const f32 db = BUOY(l, k) - BUOY(l, k + 1);
      // Squared buoyancy frequency times the squared depth.
      const f32 nh = GRAV * HP(l) * DZINTFB(k) * db;
      const f32 lim = root9 * std::sqrt(q2 / nh);
      const bool capped = cap & (db > threshold);
      f32 lower = keep_if(capped, min_of(ratio, lim), ratio);
      q2l = keep_if(capped, q2 * lower, q2l);
      const bool over = lower > 1.0f;
      lower = keep_if(over, 1.0f, lower);
      q2l = keep_if(over, q2, q2l);
      TURBQ2P(l, k) = keep_if(on, TURBQ2(l, k), TURBQ2P(l, k));
      TURBQ2LP(l, k) = keep_if(on, TURBQ2L(l, k), TURBQ2LP(l, k));
      TURBQ2(l, k) = keep_if(on, q2, TURBQ2(l, k));
      TURBQ2L(l, k) = keep_if(on, q2l, TURBQ2L(l, k));
      QQLOWER(l, k) = keep_if(on, lower, QQLOWER(l, k));
    }
}

}  // namespace

void bound_length_scale(i32 l, i32 k) {
  if (!(QQLOWER(l, k) > 1.0f)) return;
  QQLOWER(l, k) = 1.0f;
  TURBQ2L(l, k) = TURBQ2(l, k);
}

// Open-boundary cells take the turbulence of their interior neighbour, interfaces 1..ks.
void turbulence_open_boundary_copy(i32 ks) {
  const auto copy = [](i32 l, i32 from, i32 k) {
    TURBQ2(l, k) = TURBQ2(from, k);
    TURBQ2L(l, k) = TURBQ2L(from, k);
    QQLOWER(l, k) = QQLOWER(from, k);
  };
  for (const ConcSide& cs : conc_sides())
    for (i32 k = 1; k <= ks; ++k)
      for (i32 i = 1; i <= cs.count; ++i) copy(cs.cell(i), inner_of(cs.side, cs.cell(i)).cell, k);
}

// Turbulence carried into the grid through a concentration open boundary is dropped from the
// advective face terms TURBCOEFA..D; outflow stays. Shared by every closure.
void turbulence_inflow_cut() {
  for (i32 k = 1; k <= KC; ++k) {
    for (const ConcSide& cs : conc_sides()) {
      // The flux and the second term of the face across which the side meets the interior.
      const bool v = is_v_side(cs.side), low = is_low_side(cs.side);
      FArray<f32, 2>& flux = v ? TURBCOEFA : TURBCOEFB;
      FArray<f32, 2>& other = v ? TURBCOEFC : TURBCOEFD;
      for (i32 i = 1; i <= cs.count; ++i) {
        const i32 f = inner_of(cs.side, cs.cell(i)).face;
        if (low ? flux(f, k) > 0.0f : flux(f, k) < 0.0f) flux(f, k) = other(f, k) = 0.0f;
      }
    }
  }
}

void CALQQ2T(const i32& /*ntimelevel*/) {
  Work& w = work();
  prepare(w);
  DTSTEP = DYNSTEP_FLAG == 0 ? DT : DTDYN;
  DTSTEPINV = 1.0f / DTSTEP;
  WSEDPAR1 = 0.0f;

  Call c;
  c.ks = KC - 1;
  c.ts = DTSTEP;
  c.ldiff = IGRPOPT(GRP_FLOW) == 3 ? 0.60031843f : 1.0f;
  c.drytest = WETDRYNEG != 0;
  c.vegetation = VEGOPTION > 0;
  c.wave = ISWAVE == 2 || ISWAVE == 4;
  c.waveramp = 1.0f;
  if (c.wave && N + NSTEPSBEFORE < WAVECOUNT)
    c.waveramp =
        0.5f -
        0.5f * std::cos(PI * (static_cast<f32>(N + NSTEPSBEFORE) / static_cast<f32>(WAVECOUNT)));

  // The face fluxes of the missing neighbour LC (and of cell 1) are read as zero; other users
  // of these shared arrays may have left values there.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l : {1, LC})
      TURBCOEFA(l, k) = TURBCOEFB(l, k) = TURBCOEFC(l, k) = TURBCOEFD(l, k) = 0.0f;

  // Steps 6 to 10 and 12 read and write only the cell's own column once the face fluxes are
  // in: they run over runs of cells whose fields (about 30 of the layers) stay in the cache.
  const i32 run_cells = cache_run_cells(30, KC);
  parallel_region([&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      doubled_levels(c, b);
      with_switch(c.drytest, [&](auto dryc) { horizontal_fluxes<decltype(dryc)::value>(c, b); });
    });
    single_section(turbulence_inflow_cut);  // 5.
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      cache_runs(b, run_cells, [&](const CellBlock& r) {
        if (c.vegetation) vegetation_and_devices(c, w, r);
        with_switches(c, [&](auto dryc, auto vegc) {
          constexpr bool kDry = decltype(dryc)::value, kVeg = decltype(vegc)::value;
          right_hand_sides<kDry, kVeg>(c, w, r);
          vertical_solve<kDry, kVeg>(c, w, r);
          update_and_limits<kDry>(c, r);
        });
        // 12. The velocity scale; the open-boundary cells take theirs after the copy.
        for (i32 k = 1; k <= c.ks; ++k)
          for (i32 l = r.first; l <= r.last; ++l) TURBLEN(l, k) = std::sqrt(TURBQ2(l, k));
      });
    });
    // 11. The open-boundary copy, then the velocity scale of the copied cells and of the
    // dummies 1 and LC; the region's end is the closing barrier.
    single_nowait([&] {
      turbulence_open_boundary_copy(c.ks);
      for (const ConcSide& cs : conc_sides())
        for (i32 i = 1; i <= cs.count; ++i)
          for (i32 k = 1; k <= c.ks; ++k) TURBLEN(cs.cell(i), k) = std::sqrt(TURBQ2(cs.cell(i), k));
      for (i32 k = 1; k <= c.ks; ++k)
        for (i32 l : {1, LC}) TURBLEN(l, k) = std::sqrt(TURBQ2(l, k));
    });
  });
}

}  // namespace kova
