// One transport step of one constituent: source and sink mass fluxes, advective fluxes through
// every face and interface (upwind, central or mid-level upwind), horizontal diffusion, the
// finite-volume update of depth x concentration (formed as the change of the concentration, so
// that a uniform field stays uniform), the concentration open boundaries, and an
// optional antidiffusive corrective pass bounded by the flux-corrected-transport limiter.
// Called once per constituent and class: either by one thread (several constituents at once on
// different threads) or by the whole team, which then shares out the cell blocks of every pass.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "common/blocks.hpp"
#include "common/exact_store.hpp"
#include "common/format.hpp"
#include "common/textio.hpp"
#include "grid/neighbour_runs.hpp"
#include "state/open_sides.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova {

namespace {
// Two units in the last place of a single-precision depth, relative to the depth: the
// rounding of a depth formed from sums of single-precision flows.
constexpr double kDepthRounding = 2.0 * 1.1920928955078125e-7;

// The depth an update divides by: the new depth, but never below 1e-6 m (a dry cell's depth
// would divide by zero). A select rather than std::max, so that the loops stay free of branches.
inline double divisor_depth(double hp) { return hp < 1e-6 ? 1e-6 : hp; }

// Settings of one call, fixed at entry.
struct Call {
  i32 istl, is2tl, grp, mcon, it;
  bool cohspec;
  i32 scheme, icorr, ilim;
  f32 dttran, dtcorr;
  bool shiftlev;
  bool team;  // called by every thread of the team
};

// The passes of the step: the cell blocks over the team or on this thread, and the serial
// parts on one thread. A pass reads its neighbours only after the one before has ended.
template <class F>
void each_block(const Call& c, F&& body) {
  blocks_shared(c.team, NDOMAIN, DOMAINSIZE, LA, body);
}

template <class F>
void one_thread(const Call& c, F&& f) {
  single_shared(c.team, f);
}

// Copies cells l0..l1 of every layer of field a into b.
void copy_cells(const LayerField& a, const LayerField& b, i32 l0, i32 l1) {
  if (l1 < l0) return;
  const i32 n = l1 - l0 + 1;
  for (i32 k = a.klb(); k <= a.kub(); ++k) std::memmove(&b(l0, k), &a(l0, k), n * 4);
}

// Copies field a into b over every cell and layer of a: the blocks, then the cells before and
// after them.
void copy_field(const Call& c, const LayerField& a, const LayerField& b) {
  each_block(c, [&](const CellBlock& bl) { copy_cells(a, b, bl.first, bl.last); });
  one_thread(c, [&] {
    copy_cells(a, b, a.llb(), std::min<i32>(1, a.lub()));
    copy_cells(a, b, std::max<i32>(LA + 1, a.llb()), a.lub());
  });
}

// How the faces and interfaces take the value they carry: from the upwind side of a field (the
// old level, or the mid level of the averaged scheme), or as the mean of both sides of the
// current level (the central scheme of the leapfrog step).
enum class FaceValue { kUpwind, kCentral };

template <FaceValue V>
[[gnu::always_inline]] inline double face_value(double q, f32 minus, f32 plus) {
  if constexpr (V == FaceValue::kUpwind)
    return keep_if(q >= 0.0, static_cast<double>(minus), static_cast<double>(plus));
  else
    return 0.5 * (static_cast<double>(minus) + static_cast<double>(plus));
}

// What the update of one call reads and writes.
struct Update {
  LayerField src;   // the field the faces take their values from
  LayerField old;   // the old level of each cell
  LayerField out;   // receives the new level
  LayerField h;     // source and sink mass rates [g/s]
  LayerField dfx;   // diffusive U-face fluxes added by the horizontal diffusion [g/s]
  LayerField dfy;   // diffusive V-face fluxes [g/s]
  RemField rin;     // remainder of the old level
  RemField rout;    // receives the remainder of the new level (may be rin)
  RemField rswap;   // with a level shift, the current level's remainders: swapped with rout
  const FArray<f32, 1>* hold = nullptr;     // old depth [m]
  const FArray<f64, 1>* holdrem = nullptr;  // its remainder [m]
  i32 it = 1;                               // slab of the work columns
  double dt = 0.0;                          // step [s]
  double fraction_sum = 1.0;                // sum of the layer fractions
};

// The new level of the cells of one run in change form, formed in double precision from the
// values with their remainders and the depths with theirs, the new value rounded into the
// field and its remainder into rout: the change is the mass the faces, the interfaces and the
// sources bring, less the old value times the depth change, over the new depth. Each face
// carries its flow times its value, a product that double precision holds exactly, and gives
// one cell what it takes from the other to the last place. The vertical flows are the ones
// that balance each layer's volume against the column's: the single-precision QZTRAN does so
// only to its rounding, which would make or lose mass wherever the layers differ. So a
// uniform field stays uniform wherever the depth changes by the flows alone, a depth change
// the flows do not carry (a bed change, a channel link) dilutes or concentrates every layer
// alike, and every constituent keeps its mass whatever the size of the depths and values.
// On two-level steps with wetting and drying a cell with four dry faces keeps only its
// sources (depth changed) or its content (depth unchanged).
template <bool kWd, bool kCellState, FaceValue kFace, bool kDiff, class R>
void update_run(const Update& u, const R& run) {
  const R r = run;  // a copy of its own, so that the distances stay in registers
  const LayerField src = u.src, old = u.old, out = u.out, h = u.h, dfx = u.dfx, dfy = u.dfy;
  const RemField rin = u.rin, rout = u.rout, rswap = u.rswap;
  const f32* const hold = &(*u.hold)(1);       // element l - 1 is cell l
  const f64* const holdrem = &(*u.holdrem)(1);  // element l - 1 is cell l
  // The work columns of the run: element l - 1 is cell l.
  double* const colv = COLWORKTRAN.ptr(1, 1, u.it);  // the column's volume inflow [m/s]
  double* const ainv = COLWORKTRAN.ptr(1, 2, u.it);  // 1 / area [1/m2]
  double* const iah = COLWORKTRAN.ptr(1, 3, u.it);   // 1 / (area x new depth) [1/m3]
  double* const dha = COLWORKTRAN.ptr(1, 4, u.it);   // area x depth change [m3]
  double* const qzb = COLWORKTRAN.ptr(1, 5, u.it);   // vertical flow below the layer [m/s]
  double* const fzb = COLWORKTRAN.ptr(1, 6, u.it);   // vertical mass flux below it [g/m2/s]
  const double dt = u.dt, fsum = u.fraction_sum;
  const i32 kc = KC, l0 = r.first, l1 = r.last;
  auto on = [](i32 m) { return !kWd || static_cast<bool>(CELLWET(m)); };
  auto flow = [&](bool open, f32 q) { return keep_if(open, static_cast<double>(q), 0.0); };

  // The column's volume inflow, the sums of the continuity.
  for (i32 l = l0; l <= l1; ++l) colv[l - 1] = 0.0;
  for (i32 k = 1; k <= kc; ++k) {
    const double share = layer_share(k, fsum);
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      const i32 ln = r.north(l);
      const double faces = face_inflow(flow(on(l), QXTRAN(l, k)), flow(on(l + 1), QXTRAN(l + 1, k)),
                                       flow(on(l), QYTRAN(l, k)), flow(on(ln), QYTRAN(ln, k)));
      colv[l - 1] += layer_volume_inflow(QSUMLK(l, k), share, faces);
    }
  }
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    const double a = CELLAREA(l);
    const double hn = static_cast<double>(HP(l)) + HPREM(l);
    const double ho = static_cast<double>(hold[l - 1]) + holdrem[l - 1];
    ainv[l - 1] = 1.0 / a;
    colv[l - 1] = colv[l - 1] * ainv[l - 1];
    iah[l - 1] = 1.0 / (a * divisor_depth(hn));
    dha[l - 1] = (hn - ho) * a;
    qzb[l - 1] = 0.0;
    fzb[l - 1] = 0.0;
  }

  for (i32 k = 1; k <= kc; ++k) {
    const double share = layer_share(k, fsum), dzn = 1.0 / share;
    // One loop body for the layers below the surface and one for the surface layer, through
    // whose top nothing passes.
    auto layer = [&](auto topc) {
      constexpr bool kTop = decltype(topc)::value;
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        const i32 ln = r.north(l), ls = r.south(l);
        const double qw = flow(on(l), QXTRAN(l, k)), qe = flow(on(l + 1), QXTRAN(l + 1, k));
        const double qs = flow(on(l), QYTRAN(l, k)), qn = flow(on(ln), QYTRAN(ln, k));
        const f32 own = src(l, k);
        double fluxes = face_inflow(qw * face_value<kFace>(qw, src(l - 1, k), own),
                                    qe * face_value<kFace>(qe, own, src(l + 1, k)),
                                    qs * face_value<kFace>(qs, src(ls, k), own),
                                    qn * face_value<kFace>(qn, own, src(ln, k)));
        if constexpr (kDiff)
          fluxes += face_inflow(dfx(l, k), dfx(l + 1, k), dfy(l, k), dfy(ln, k));
        double qza = 0.0, fza = 0.0;
        if constexpr (!kTop) {
          const double grows =
              layer_volume_inflow(QSUMLK(l, k), share, face_inflow(qw, qe, qs, qn));
          qza = keep_if(on(l), qzb[l - 1] + grows * ainv[l - 1] - share * colv[l - 1], 0.0);
          fza = qza * face_value<kFace>(qza, own, src(l, k + 1));
        }
        const double a = CELLAREA(l);
        const double sources = static_cast<double>(h(l, k)) * dzn;
        const double mass = sources + fluxes + (fzb[l - 1] - fza) * dzn * a;
        const double cold = static_cast<double>(old(l, k)) + rin(l, k);
        double t = cold + (dt * mass - cold * dha[l - 1]) * iah[l - 1];
        if constexpr (kCellState) {
          const i32 state = CELLISTATE(l);
          const double kept = cold + (dt * sources - cold * dha[l - 1]) * iah[l - 1];
          const double still = cold - cold * dha[l - 1] * iah[l - 1];
          t = keep_if(state == 1, kept, keep_if(state == 2, still, t));
        }
        const f32 v = static_cast<f32>(t);
        out(l, k) = v;
        rout(l, k) = t - static_cast<double>(v);
        qzb[l - 1] = qza;
        fzb[l - 1] = fza;
      }
    };
    if (k < kc)
      layer(std::false_type{});
    else
      layer(std::true_type{});
    // With a level shift the new level's remainders, formed in the old level's array, change
    // places with the current level's, which become the old level's.
    if (!rswap.empty())
      for (i32 l = l0; l <= l1; ++l) std::swap(rswap(l, k), rout(l, k));
  }
}

// Runs the update over the cells of one block, in pieces of at most 512 cells: the second sweep
// over the layers of a piece finds the flows the first one read still in the cache.
template <bool kWd, bool kCellState, FaceValue kFace, bool kDiff>
void update_block(const Update& u, const CellBlock& b) {
  constexpr i32 kPiece = 512;
  neighbour_runs(b.first, b.last, [&](const auto& run) {
    for (i32 p = run.first; p <= run.last; p += kPiece) {
      auto part = run;
      part.first = p;
      part.last = std::min(run.last, p + kPiece - 1);
      update_run<kWd, kCellState, kFace, kDiff>(u, part);
    }
  });
}

// The advective flux through face (l, k) of an x face (v false) or a y face (v true) as the
// update forms it, with the field and the face value of the call; the diffusive flux added.
double face_flux(const Update& u, FaceValue fv, bool v, i32 l, i32 k) {
  const bool wd = WETDRYNEG != 0;
  const bool open = !wd || CELLWET(l);
  const f32 q32 = v ? QYTRAN(l, k) : QXTRAN(l, k);
  const double q = open ? static_cast<double>(q32) : 0.0;
  const i32 minus = v ? LJMINUS(l) : l - 1;
  const double value = fv == FaceValue::kUpwind
                           ? face_value<FaceValue::kUpwind>(q, u.src(minus, k), u.src(l, k))
                           : face_value<FaceValue::kCentral>(q, u.src(minus, k), u.src(l, k));
  double f = q * value;
  if (HDIFFOPT == 2) f += v ? u.dfy(l, k) : u.dfx(l, k);
  return f;
}

// Corrective flux of a face from its numerator a, the values on its minus side (west, south,
// lower) and plus side, by the flux form of the group (kRatioForm for limiters 0 and 1,
// kWholeForm for 3, kHalfForm for the others).
enum CorrectiveForm { kRatioForm, kWholeForm, kHalfForm };

inline CorrectiveForm corrective_form_of(i32 ilim) {
  return ilim < 2 ? kRatioForm : (ilim == 3 ? kWholeForm : kHalfForm);
}

template <CorrectiveForm F>
inline f32 corrective_form(f32 a, f32 cminus, f32 cplus) {
  if constexpr (F == kRatioForm) {
    const f32 u = a / (cplus + cminus + 1e-6f);
    return max_of(u, 0.0f) * cminus + min_of(u, 0.0f) * cplus;
  } else if constexpr (F == kWholeForm) {
    return a;
  } else {
    return 0.5f * a;
  }
}

// The antidiffusive corrective pass on the upwind result in cnow: corrective fluxes from the
// relative differences across each face, with cross terms and the effect of the inflows,
// blocked around inflow cells and at the concentration boundaries, optionally limited, then
// applied in a conservative update of the ordinary cells.
void corrective_pass(const Call& c, const LayerField& cnow, const RemField& rnow) {
  const i32 kc = KC, lc = LC, it = c.it;
  const bool wd = WETDRYNEG > 0;
  const f32 dtc = c.dtcorr;
  auto wet = [&](i32 l) { return static_cast<bool>(CELLWET(l)); };
  const LayerField cpos(CPOSTRAN, it), gx(GXTRAN, it), gy(GYTRAN, it), gz(GZTRAN, it);
  const LayerField fx(FXTRAN, it), fy(FYTRAN, it), fz(FZTRAN, it);
  const LayerField e(TRNTHRE, it), d(TRNTHRD, it);

  // The fields of the limiter; the first pass forms the extremes of its blocks' cells.
  const LayerField cmax(TRNTHRC, it), cmin(TRNTHRB, it);
  FctFields fct;
  fct.fx = fx;
  fct.fy = fy;
  fct.fz = fz;
  fct.rin = LayerField(RINTRAN, it);
  fct.rout = LayerField(ROUTTRAN, it);
  fct.cellmax = LayerField(TRNTHRF, it);
  fct.cellmin = LayerField(TRNTHRG, it);
  fct.cmax = cmax;
  fct.cmin = cmin;
  fct.c = cnow;
  fct.cold = LayerField(TRNTHRA, it);
  fct.cin = cpos;
  fct.dt = c.dttran;
  fct.wetdry = wd;
  fct.team = c.team;
  fct.extremes_formed = true;

  // The clipped field and the cross terms, in one pass: the cross terms read the clipped
  // values of the west and south neighbours, which another block may hold, so they form them
  // from the field itself (the same values) while each block stores its own cells'. The loops
  // run over runs of cells with fixed neighbour distances, with the switches of the call fixed
  // in the loop bodies, so that they vectorize.
  with_switch(wd, [&](auto wdc) {
    constexpr bool kWd = decltype(wdc)::value;
    each_block(c, [&](const CellBlock& b) {
      // The dummy cells and the bed and surface carry no cross terms: each block clears those
      // of its own cells, the first and the last block those of the dummy cells next to them.
      auto clear_cell = [&](i32 l) {
        for (i32 k = 1; k <= kc; ++k) gx(l, k) = gy(l, k) = 0.0f;
        gz(l, 0) = gz(l, kc) = 0.0f;
      };
      if (b.first == 2) clear_cell(1);
      if (b.last == LA) clear_cell(lc);
      for (i32 l = b.first; l <= b.last; ++l) gz(l, 0) = gz(l, kc) = 0.0f;
      neighbour_runs(b.first, b.last, [&](const auto& r) {
        auto pos = [&](i32 m, i32 k) { return max_of(cnow(m, k), 0.0f); };
        // Layer by layer, so that each layer is read while it is in the cache: the terms of
        // the faces of layer k, the limiter's extremes of its cells, then the terms of the
        // interface below it.
        for (i32 k = 1; k <= kc; ++k) {
#pragma omp simd
          for (i32 l = r.first; l <= r.last; ++l) {
            const bool on = !kWd || wet(l);
            const f32 own = pos(l, k);
            const f32 x = QXLAYFACE(l, k) * (own - pos(l - 1, k)) * XLENVINV(l);
            const f32 y = QYLAYFACE(l, k) * (own - pos(r.south(l), k)) * YLENVINV(l);
            cpos(l, k) = own;
            gx(l, k) = keep_if(on, x, 0.0f);
            gy(l, k) = keep_if(on, y, 0.0f);
          }
          if (c.ilim != 0) fct_extremes(fct, r.first, r.last, k);
          if (k > 1) {
            const i32 kz = k - 1;  // the interface below layer k
#pragma omp simd
            for (i32 l = r.first; l <= r.last; ++l) {
              const f32 z = QZTRAN(l, kz) * (pos(l, kz + 1) - pos(l, kz)) * HPAUX(l) * DZINTFB(kz);
              gz(l, kz) = keep_if(!kWd || wet(l), z, 0.0f);
            }
          }
        }
      });
    });
  });
  // The six face terms of cell m in layer k, with its east and north neighbours. Both this and
  // the inflow rate are always inlined: a call left in the corrective fluxes' loop keeps it
  // from running on several cells at once.
  auto six = [&](i32 m, i32 east, i32 north, i32 k) __attribute__((always_inline)) {
    return gx(m, k) + gx(east, k) + gy(m, k) + gy(north, k) + gz(m, k - 1) + gz(m, k);
  };
  // Rate at which the inflows change cell m beyond carrying its own concentration.
  auto inflow = [&](i32 m, i32 k) __attribute__((always_inline)) {
    return dtc * DZINTF(k) * CELLAREAINV(m) * HPAUX(m) * (e(m, k) - d(m, k) * cnow(m, k));
  };

  // Both face terms a flux may take are formed and one is chosen, so that the loops carry no
  // branch; the cell's own terms serve its west and south faces alike.
  auto fluxes = [&](auto formc, auto wdc, auto inflowc) {
    constexpr CorrectiveForm kForm = decltype(formc)::value;
    constexpr bool kWd = decltype(wdc)::value, kInflow = decltype(inflowc)::value;
    each_block(c, [&](const CellBlock& b) {
      neighbour_runs(b.first, b.last, [&](const auto& r) {
        // Layer by layer: the horizontal corrective fluxes through the west and south faces of
        // layer k, then the vertical ones through the interface below it, which read the terms
        // of layers k - 1 and k while they are in the cache.
        for (i32 k = 1; k <= kc; ++k) {
#pragma omp simd
          for (i32 l = r.first; l <= r.last; ++l) {
            const i32 ls = r.south(l), ln = r.north(l);
            const f32 qx = QXTRAN(l, k), qy = QYTRAN(l, k);
            f32 ax = std::fabs(qx) * (cpos(l, k) - cpos(l - 1, k));
            f32 ay = std::fabs(qy) * (cpos(l, k) - cpos(ls, k));
            if constexpr (kInflow) {
              const f32 own = inflow(l, k);
              ax += max_of(qx, 0.0f) * inflow(l - 1, k) + min_of(qx, 0.0f) * own;
              ay += max_of(qy, 0.0f) * inflow(ls, k) + min_of(qy, 0.0f) * own;
            }
            const f32 own = six(l, l + 1, ln, k);
            const f32 west = six(l - 1, l, r.northwest(l), k);
            const f32 south = six(ls, r.southeast(l), l, k);
            const f32 sx = keep_if(qx >= 0.0f, west, own);
            const f32 sy = keep_if(qy >= 0.0f, south, own);
            ax -= 0.5f * dtc * qx * sx;
            ay -= 0.5f * dtc * qy * sy;
            const bool on = !kWd || wet(l);
            fx(l, k) = keep_if(on, corrective_form<kForm>(ax, cpos(l - 1, k), cpos(l, k)), 0.0f);
            fy(l, k) = keep_if(on, corrective_form<kForm>(ay, cpos(ls, k), cpos(l, k)), 0.0f);
          }
          if (k > 1) {
            const i32 kz = k - 1;  // the interface below layer k
#pragma omp simd
            for (i32 l = r.first; l <= r.last; ++l) {
              const i32 ln = r.north(l);
              const f32 qz = QZTRAN(l, kz);
              f32 az = std::fabs(qz) * (cpos(l, kz + 1) - cpos(l, kz));
              if constexpr (kInflow) {
                const f32 ck = kWd ? cnow(l, kz) : cpos(l, kz);
                const f32 ck1 = kWd ? cnow(l, kz + 1) : cpos(l, kz + 1);
                az += max_of(qz, 0.0f) * dtc * DZINTFB(kz) * HPAUX(l) * CELLAREAINV(l) *
                          (e(l, kz) - d(l, kz) * ck) +
                      min_of(qz, 0.0f) * dtc * DZINTFB(kz + 1) * HPAUX(l) * CELLAREAINV(l) *
                          (e(l, kz + 1) - d(l, kz + 1) * ck1);
              }
              const f32 below = six(l, l + 1, ln, kz), above = six(l, l + 1, ln, kz + 1);
              const f32 s6 = keep_if(qz >= 0.0f, below, above);
              az -= 0.5f * dtc * qz * s6;
              fz(l, kz) = keep_if(!kWd || wet(l),
                                  corrective_form<kForm>(az, cpos(l, kz), cpos(l, kz + 1)), 0.0f);
            }
          }
        }
      });
    });
  };
  with_switch(wd, [&](auto wdc) {
    with_switch(c.icorr >= 2, [&](auto inflowc) {
      switch (corrective_form_of(c.ilim)) {
        case kRatioForm:
          fluxes(std::integral_constant<CorrectiveForm, kRatioForm>{}, wdc, inflowc);
          break;
        case kWholeForm:
          fluxes(std::integral_constant<CorrectiveForm, kWholeForm>{}, wdc, inflowc);
          break;
        case kHalfForm:
          fluxes(std::integral_constant<CorrectiveForm, kHalfForm>{}, wdc, inflowc);
          break;
      }
    });
  });

  // No correction around the cells that receive inflows (any source or sink when wetting
  // and drying is on). A blocked cell clears faces of its neighbours too, which the thread of
  // the neighbouring block may clear as well: every clearing is a store of 0 that nothing in
  // the pass reads, made as an atomic store so that two of them never race, and the values
  // are those of a scan on one thread.
  // No correction through the inner face of a concentration boundary cell either: with the
  // clearing around the inflow cells, by the first block's thread (every store there is a 0
  // that nothing in the pass reads), otherwise on one thread.
  auto conc_faces = [&](auto&& clear) {
    for (i32 k = 1; k <= kc; ++k) {
      for (const ConcSide& cs : conc_sides()) {
        const Side side = cs.side;
        const LayerField& flux = is_v_side(side) ? fy : fx;
        for (i32 i = 1; i <= cs.count; ++i) clear(flux(inner_of(side, cs.cell(i)).face, k));
      }
    }
  };
  if (c.icorr == 1) {
    auto clear = [](f32& x) { std::atomic_ref<f32>(x).store(0.0f, std::memory_order_relaxed); };
    auto blocked = [&](i32 l, i32 k) {
      return wd ? (wet(l) & (std::fabs(QSUMLK(l, k)) > 1e-12f)) : d(l, k) > 0.0f;
    };
    each_block(c, [&](const CellBlock& b) {
      if (b.first == 2) conc_faces(clear);
      for (i32 k = 1; k <= kc; ++k) {
        // Few cells receive inflows: a layer of the block without any is found on several
        // cells at once and skipped.
        const i32 n = b.last - b.first + 1;
        const f32* const dk = &d(b.first, k);
        const f32* const qk = &QSUMLK(b.first, k);
        const b32* const wk = &CELLWET(b.first);
        i32 any = 0;
        if (wd) {
#pragma omp simd reduction(| : any)
          for (i32 i = 0; i < n; ++i)
            any |= static_cast<i32>(wk[i] != 0) & static_cast<i32>(std::fabs(qk[i]) > 1e-12f);
        } else {
#pragma omp simd reduction(| : any)
          for (i32 i = 0; i < n; ++i) any |= static_cast<i32>(dk[i] > 0.0f);
        }
        if (!any) continue;
        for (i32 l = b.first; l <= b.last; ++l) {
          if (!blocked(l, k)) continue;
          const i32 ln = LJPLUS(l);
          clear(fx(l, k));
          clear(fx(l + 1, k));
          clear(fy(l, k));
          clear(fy(ln, k));
          clear(fz(l, k - 1));
          clear(fz(l, k));
        }
      }
    });
  } else {
    one_thread(c, [&] { conc_faces([](f32& x) { x = 0.0f; }); });
  }

  if (c.ilim != 0) fct_limit(fct);

  // Conservative update of the ordinary cells; concentration boundary cells and dry cells keep
  // their value. In change form over the one depth of the pass, in double precision from the
  // values with their remainders and the depth with its remainder, the new value rounded into
  // the field and the rest into its remainder: where the corrective fluxes vanish the cell
  // keeps its value exactly, and each face gives one cell what it takes from the other. The
  // new value goes straight to the field: nothing reads the work level after the pass.
  const double fsum = layer_fraction_sum();
  with_switch(wd, [&](auto wdc) {
    constexpr bool kWd = decltype(wdc)::value;
    each_block(c, [&](const CellBlock& b) {
      neighbour_runs(b.first, b.last, [&](const auto& r) {
        for (i32 k = 1; k <= kc; ++k) {
          const double dzn = 1.0 / layer_share(k, fsum);
#pragma omp simd
          for (i32 l = r.first; l <= r.last; ++l) {
            const i32 ln = r.north(l);
            const double a = CELLAREA(l);
            const double mass =
                face_inflow(fx(l, k), fx(l + 1, k), fy(l, k), fy(ln, k)) +
                (static_cast<double>(fz(l, k - 1)) - static_cast<double>(fz(l, k))) * dzn * a;
            const double hn = static_cast<double>(HP(l)) + HPREM(l);
            const double cn = static_cast<double>(cnow(l, k)) + rnow(l, k);
            const double t = cn + c.dttran * mass / (a * divisor_depth(hn));
            const f32 v = static_cast<f32>(t);
            // Both tests are made for every cell: a mask read only for wet cells would be a
            // branch.
            const bool dry = kWd && !wet(l), ordinary = WQBCMASK(l) > 0.5f;
            const bool keep = !dry & ordinary;
            rnow(l, k) = keep_if(keep, t - static_cast<double>(v), rnow(l, k));
            cnow(l, k) = keep_if(keep, v, cnow(l, k));
          }
        }
      });
    });
  });

  if (c.ilim == 99) one_thread(c, [&] { fct_diagnostics(cnow, cmax, cmin); });
}

// The settings of one call.
Call settings(const i32& istl, const i32& is2tl, const i32& mvar, const i32& mcon, i32 ithread,
              bool team) {
  Call c;
  c.istl = istl;
  c.is2tl = is2tl;
  c.it = ithread;
  c.cohspec = mvar == 9;
  c.grp = c.cohspec ? 6 : mvar;
  c.mcon = mcon;
  c.scheme = ISADVSCHEME(c.grp);
  c.icorr = ICORRPASS(c.grp);
  c.ilim = ILIMITPASS(c.grp);
  const bool dyn = DYNSTEP_FLAG != 0;
  c.dttran = dyn ? DTDYN : (istl == 3 ? DTTWICE : DT);
  c.dtcorr = dyn ? DTDYN : (istl == 3 ? (c.scheme == 2 ? DT : DTTWICE) : DT);
  c.shiftlev = is2tl == 1 || dyn || (c.scheme != 1 && (istl == 3 || TIMELOOPOPT != 0));
  c.team = team;
  return c;
}

void transport_step(Call c, const i32& mvar, const LayerField& cnow, const LayerField& cprev,
                    const RemField& rnow, const RemField& rprev_in) {
  const i32 istl = c.istl, is2tl = c.is2tl, mcon = c.mcon, ithread = c.it;
  const i32 kc = KC, it = ithread;
  const bool one_array = cnow.same(cprev);
  const bool two_level_copy = is2tl == 1 && c.grp != 8 && !one_array;
  // The old level's remainders: those of the current level where the step starts from it (the
  // two-level loop copies it to the previous level; water quality keeps one array), else those
  // of the previous level.
  const RemField rprev = (two_level_copy || one_array) ? rnow : rprev_in;

  // Two-time-level loop: the step starts from the current level.
  if (two_level_copy) copy_field(c, cnow, cprev);

  one_thread(c, [&] {
    // Entry values of the elevation open-boundary cells.
    for (i32 k = 1; k <= kc; ++k)
      for (i32 i = 1; i <= NOPENBC; ++i) {
        OBCSAVE(i, k, it) = cnow(LTRANMASK(i), k);
        OBCSAVEREM(i, k, it) = rnow(LTRANMASK(i), k);
      }
    CALFQC(istl, is2tl, c.grp, mcon, cnow, cprev, ithread);
  });
  const LayerField h(TRNTHRH, it);
  if (c.cohspec)
    each_block(c, [&](const CellBlock& b) {
      for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
        for (i32 l = b.first; l <= b.last; ++l) h(l, k) = h(l, k) * SEDLKB(l, k);
    });

  const LayerField fx(FXTRAN, it), fy(FYTRAN, it), hc(HCTRAN, it);
  // The horizontal diffusion's fluxes, which the update adds to the advective ones.
  const bool diffusion = HDIFFOPT == 2;
  if (diffusion) {
    each_block(c, [&](const CellBlock& b) {
      for (i32 k = 1; k <= kc; ++k)
        for (i32 l = b.first; l <= b.last; ++l) fx(l, k) = fy(l, k) = 0.0f;
    });
    one_thread(c, [&] {
      for (i32 k = 1; k <= kc; ++k) fx(1, k) = fy(1, k) = fx(LC, k) = fy(LC, k) = 0.0f;
      CALDIFF(istl, mcon, cprev, ithread);
    });
  }

  const bool central = istl == 3 && c.scheme == 1;
  const FaceValue fv = central ? FaceValue::kCentral : FaceValue::kUpwind;
  Update u;
  u.src = central ? cnow : cprev;
  if (istl == 3 && c.scheme == 2) {
    // Mid-level upwind: the mean of the two levels advanced by half a step of the sources.
    const LayerField cmid(CMIDTRAN, it);
    each_block(c, [&](const CellBlock& b) {
      for (i32 k = 1; k <= kc; ++k) {
        const f32 dz = DZINTF(k);
#pragma omp simd
        for (i32 l = b.first; l <= b.last; ++l)
          cmid(l, k) = 0.5f * (cnow(l, k) + cprev(l, k)) +
                       (0.5f * c.dttran * h(l, k) * dz * CELLAREAINV(l)) / H2P(l);
      }
    });
    u.src = cmid;
  }

  // The level the limiter bounds against, saved whenever the limiter will run.
  const bool pass = c.icorr != 0 && c.scheme != 1;
  const bool save = pass && c.ilim != 0;
  const LayerField a(TRNTHRA, it);
  const LayerField& from = (c.scheme == 0 && istl == 3) ? cnow : cprev;
  // A two-level pass of the three-level loop (its correction pass, its cold first step) goes
  // from level n to n+1 and leaves level n as the level before: the leapfrog that follows goes
  // from it with the depth of level n. Shifted to the leapfrog's n+1 it would pair the
  // concentrations of n+1 with the depth of n, and every correction pass of the central and
  // mid-level schemes made or lost salt in a closed basin (2.8e-4 of it in 240 steps).
  const bool three_level_two_level = istl == 2 && TIMELOOPOPT == 0;
  const bool shift =
      c.is2tl == 0 && (c.scheme != 0 || c.shiftlev) && !one_array && !three_level_two_level;
  // The new level goes straight to the current level where the old one is a copy of it (the
  // two-level loop); else to the work level, which replaces the current level once every cell
  // has read its neighbours' values.
  const bool direct = two_level_copy;
  u.old = cprev;
  u.out = direct ? cnow : hc;
  u.h = h;
  u.dfx = fx;
  u.dfy = fy;
  u.rin = rprev;
  u.rout = shift ? rprev : rnow;
  if (shift) u.rswap = rnow;
  u.hold = istl == 2 ? &H1P : &H2P;
  u.holdrem = istl == 2 ? &H1PREM : &H2PREM;
  u.it = it;
  u.dt = c.dttran;
  u.fraction_sum = layer_fraction_sum();
  const bool wd = WETDRYNEG != 0, cellstate = istl == 2 && wd;
  each_block(c, [&](const CellBlock& b) {
    if (save)
      for (i32 k = 1; k <= kc; ++k)
        std::memmove(&a(b.first, k), &from(b.first, k), (b.last - b.first + 1) * 4);
    with_switch(diffusion, [&](auto diffc) {
      constexpr bool kDiff = decltype(diffc)::value;
      if (cellstate)
        update_block<true, true, FaceValue::kUpwind, kDiff>(u, b);
      else if (wd && central)
        update_block<true, false, FaceValue::kCentral, kDiff>(u, b);
      else if (wd)
        update_block<true, false, FaceValue::kUpwind, kDiff>(u, b);
      else if (central)
        update_block<false, false, FaceValue::kCentral, kDiff>(u, b);
      else
        update_block<false, false, FaceValue::kUpwind, kDiff>(u, b);
    });
  });
  // The fluxes of the inner faces of the concentration boundary cells, as the update formed
  // them, for the boundary step; with the central scheme, water leaving the domain there carries
  // the interior cell's previous value instead, and the interior cell takes the difference. The
  // new level's remainders are in rnow now, with or without a level shift.
  bool conc_faces = false;
  for (const ConcSide& cs : conc_sides()) conc_faces = conc_faces || cs.count > 0;
  if (conc_faces) one_thread(c, [&] {
    for (i32 k = 1; k <= kc; ++k)
      for (const ConcSide& cs : conc_sides()) {
        const Side side = cs.side;
        const bool v = is_v_side(side);
        const LayerField& flux = v ? fy : fx;
        const bool low = is_low_side(side);
        for (i32 i = 1; i <= cs.count; ++i) {
          const SideInner in = inner_of(side, cs.cell(i));
          double f = face_flux(u, fv, v, in.face, k);
          if (central) {
            const f32 q = v ? QYTRAN(in.face, k) : QXTRAN(in.face, k);
            if (low ? q < 0.0f : q > 0.0f) {
              const double upwind = static_cast<double>(q) * cprev(in.cell, k);
              const double into_interior = in.face == in.cell ? 1.0 : -1.0;
              const double hn = static_cast<double>(HP(in.cell)) + HPREM(in.cell);
              store_add_signed(u.out(in.cell, k), rnow(in.cell, k),
                               into_interior * c.dttran * (upwind - f) /
                                   (static_cast<double>(CELLAREA(in.cell)) * divisor_depth(hn)));
              f = upwind;
            }
          }
          flux(in.face, k) = static_cast<f32>(f);
        }
      }

  });
  if (!direct)
    each_block(c, [&](const CellBlock& b) {
      const i32 n = b.last - b.first + 1;
      for (i32 k = 1; k <= kc; ++k) {
        if (shift) std::memmove(&cprev(b.first, k), &cnow(b.first, k), n * 4);
        std::memmove(&cnow(b.first, k), &hc(b.first, k), n * 4);
      }
    });

  // Water-quality variables follow the fixed constituents and the classes in the tables.
  const i32 mc = c.grp == 8 ? mcon + NTOX + NSED + NSND + 4 : mcon;
  // The previous level's remainders where it has its own: the three-level loop's.
  const bool own_prev = !two_level_copy && !rprev_in.empty();
  const RemField rprev_own = one_array ? rnow : (own_prev ? rprev_in : RemField());

  one_thread(c, [&] {
    if (c.scheme == 0)
      for (i32 k = 1; k <= kc; ++k)
        for (i32 i = 1; i <= NOPENBC; ++i) {
          cnow(LTRANMASK(i), k) = OBCSAVE(i, k, it);
          rnow(LTRANMASK(i), k) = OBCSAVEREM(i, k, it);
        }
    if (c.shiftlev)
      for (i32 k = 1; k <= kc; ++k)
        for (i32 i = 1; i <= NOPENBC; ++i) {
          cprev(LTRANMASK(i), k) = OBCSAVE(i, k, it);
          if (!rprev_own.empty()) rprev_own(LTRANMASK(i), k) = OBCSAVEREM(i, k, it);
        }

    ConcBoundaryStep b;
    b.c = cnow;
    b.cp = cprev;
    b.rem = rnow;
    b.rem_prev = rprev_own;
    b.fx = fx;
    b.fy = fy;
    b.mcon = mc;
    b.dt = c.dttran;
    b.outflow_only = c.cohspec;
    b.zero_flow_is_inflow = false;
    b.floor_at_zero = true;
    b.shift_on_inflow = c.shiftlev;
    b.shift_on_outflow = istl == 3;
    b.midlevel = istl == 3 && c.scheme == 2;
    conc_open_boundaries(b);
  });

  if (pass) {
    c.mcon = mc;
    corrective_pass(c, cnow, rnow);
  }

  // Rain and evaporation of temperature reach layer KC of every cell; a later constituent on
  // this slab clears only its source cells, so the layer is cleared here.
  if (mvar == 2)
    one_thread(c, [&] {
      const i32 n = LC;
      std::fill(TRNTHRH.ptr(1, kc, it), TRNTHRH.ptr(1, kc, it) + n, 0.0f);
      std::fill(TRNTHRE.ptr(1, kc, it), TRNTHRE.ptr(1, kc, it) + n, 0.0f);
      std::fill(TRNTHRD.ptr(1, kc, it), TRNTHRD.ptr(1, kc, it) + n, 0.0f);
    });
}

}  // namespace

void CALTRAN(const i32& istl, const i32& is2tl, const i32& mvar, const i32& mcon,
             const LayerField& cnow, const LayerField& cprev, const i32& ithread,
             const RemField& rnow, const RemField& rprev) {
  transport_step(settings(istl, is2tl, mvar, mcon, ithread, false), mvar, cnow, cprev, rnow,
                 rprev);
}

void caltran_team(const i32& istl, const i32& is2tl, const i32& mvar, const i32& mcon,
                  const LayerField& cnow, const LayerField& cprev, const RemField& rnow,
                  const RemField& rprev) {
  transport_step(settings(istl, is2tl, mvar, mcon, 1, true), mvar, cnow, cprev, rnow, rprev);
}

}  // namespace kova
