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
#include "common/format.hpp"
#include "common/textio.hpp"
#include "grid/neighbour_runs.hpp"
#include "state/open_sides.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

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

// Upwind fluxes of src through the west and south faces and the interfaces, the upwind cells
// and layers taken from the tables of the step. The team's step runs right after the transport
// driver built the tables from the flows of the step (caltran_team), so a wet cell's entries are
// the upwind sides of those flows: there a block whose cells are all wet chooses them from the
// signs of the flows instead, reading its neighbours over runs at fixed distances rather than
// through the tables. A block with a dry cell reads the tables; with wetting and drying on, the
// faces and interfaces of a dry cell carry no flux, whatever its entries kept from its last wet
// step.
void upwind_fluxes(const Call& c, const LayerField& src, const LayerField& fx, const LayerField& fy,
                   const LayerField& fz) {
  const i32 kc = KC;
  const bool wd = WETDRYNEG != 0;
  auto from_tables = [&](const CellBlock& b) {
    const i32 l0 = b.first, l1 = b.last;
    for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        const f32 ux = QXTRAN(l, k) * src(UPCELLX(l, k), k);
        const f32 uy = QYTRAN(l, k) * src(UPCELLY(l, k), k);
        const bool on = !wd || CELLWET(l);
        fx(l, k) = on ? ux : 0.0f;
        fy(l, k) = on ? uy : 0.0f;
      }
    for (i32 k = 1; k <= kc - 1; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        const f32 uz = QZTRAN(l, k) * src(l, UPLAYERZ(l, k));
        fz(l, k) = (!wd || CELLWET(l)) ? uz : 0.0f;
      }
  };
  auto from_signs = [&](const CellBlock& b) {
    neighbour_runs(b.first, b.last, [&](const auto& run) {
      const auto r = run;  // a copy of its own, so that the distances stay in registers
      const LayerField s = src, x = fx, y = fy, z = fz;
      for (i32 k = 1; k <= kc; ++k) {
#pragma omp simd
        for (i32 l = r.first; l <= r.last; ++l) {
          const f32 qx = QXTRAN(l, k), qy = QYTRAN(l, k);
          x(l, k) = qx * keep_if(qx >= 0.0f, s(l - 1, k), s(l, k));
          y(l, k) = qy * keep_if(qy >= 0.0f, s(r.south(l), k), s(l, k));
        }
        if (k < kc)
#pragma omp simd
          for (i32 l = r.first; l <= r.last; ++l) {
            const f32 qz = QZTRAN(l, k);
            z(l, k) = qz * keep_if(qz >= 0.0f, s(l, k), s(l, k + 1));
          }
      }
    });
  };
  each_block(c, [&](const CellBlock& b) {
    i32 dry = 0;
    if (c.team) {
      const b32* const wet = &CELLWET(b.first);
#pragma omp simd reduction(| : dry)
      for (i32 i = 0; i <= b.last - b.first; ++i)
        dry |= static_cast<i32>(!static_cast<bool>(wet[i]));
    }
    if (c.team && !dry)
      from_signs(b);
    else
      from_tables(b);
  });
}

// Central fluxes of the current level, upwind from the previous level where a concentration
// boundary face carries flow out of the domain. The surface carries no flux.
void central_fluxes(const Call& c, const LayerField& cnow, const LayerField& cprev,
                    const LayerField& fx, const LayerField& fy, const LayerField& fz) {
  const i32 kc = KC;
  each_block(c, [&](const CellBlock& b) {
    const i32 l0 = b.first, l1 = b.last;
    for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        fx(l, k) = 0.5f * QXTRAN(l, k) * (cnow(l - 1, k) + cnow(l, k));
        fy(l, k) = 0.5f * QYTRAN(l, k) * (cnow(LJMINUS(l), k) + cnow(l, k));
      }
    for (i32 k = 1; k <= kc - 1; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) fz(l, k) = 0.5f * QZTRAN(l, k) * (cnow(l, k) + cnow(l, k + 1));
  });
  one_thread(c, [&] {
    for (i32 k = 1; k <= kc; ++k) {
      // Water leaving the domain through the inner face of a boundary cell carries the
      // interior cell's previous value.
      for (const ConcSide& cs : conc_sides()) {
        const Side side = cs.side;
        const bool v = is_v_side(side);
        const LayerField& flux = v ? fy : fx;
        const FArray<f32, 2>& qtran = v ? QYTRAN : QXTRAN;
        const bool low = is_low_side(side);
        for (i32 i = 1; i <= cs.count; ++i) {
          const SideInner in = inner_of(side, cs.cell(i));
          const f32 q = qtran(in.face, k);
          if (low ? q < 0.0f : q > 0.0f) flux(in.face, k) = q * cprev(in.cell, k);
        }
      }
    }
  });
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
void corrective_pass(const Call& c, const LayerField& cnow) {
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
  // their value. The new value goes straight to the field: nothing reads the work level after
  // the pass.
  with_switch(wd, [&](auto wdc) {
    constexpr bool kWd = decltype(wdc)::value;
    each_block(c, [&](const CellBlock& b) {
      neighbour_runs(b.first, b.last, [&](const auto& r) {
        for (i32 k = 1; k <= kc; ++k) {
          const f32 dz = DZINTF(k);
#pragma omp simd
          for (i32 l = r.first; l <= r.last; ++l) {
            const i32 ln = r.north(l);
            // In change form over the one depth of the pass, in double precision and rounded
            // once: where the corrective fluxes vanish the cell keeps its value exactly.
            const double div =
                (static_cast<double>(fx(l, k)) - fx(l + 1, k) + fy(l, k) -
                 static_cast<double>(fy(ln, k))) *
                    CELLAREAINV(l) +
                (static_cast<double>(fz(l, k - 1)) - fz(l, k)) * static_cast<double>(dz);
            const double cn = cnow(l, k);
            const f32 v = static_cast<f32>(cn + c.dttran * div / divisor_depth(HP(l)));
            // Both tests are made for every cell: a mask read only for wet cells would be a
            // branch.
            const bool dry = kWd && !wet(l), ordinary = WQBCMASK(l) > 0.5f;
            cnow(l, k) = keep_if(!dry & ordinary, v, cnow(l, k));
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

void transport_step(Call c, const i32& mvar, const LayerField& cnow, const LayerField& cprev) {
  const i32 istl = c.istl, is2tl = c.is2tl, mcon = c.mcon, ithread = c.it;
  const i32 kc = KC, it = ithread;
  const bool one_array = cnow.same(cprev);

  // Two-time-level loop: the step starts from the current level.
  if (is2tl == 1 && c.grp != 8 && !one_array) copy_field(c, cnow, cprev);

  one_thread(c, [&] {
    // Entry values of the elevation open-boundary cells.
    for (i32 k = 1; k <= kc; ++k)
      for (i32 i = 1; i <= NOPENBC; ++i) OBCSAVE(i, k, it) = cnow(LTRANMASK(i), k);
    CALFQC(istl, is2tl, c.grp, mcon, cnow, cprev, ithread);
  });
  const LayerField h(TRNTHRH, it);
  if (c.cohspec)
    each_block(c, [&](const CellBlock& b) {
      for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
        for (i32 l = b.first; l <= b.last; ++l) h(l, k) = h(l, k) * SEDLKB(l, k);
    });

  const LayerField fx(FXTRAN, it), fy(FYTRAN, it), fz(FZTRAN, it), hc(HCTRAN, it);
  if (istl == 3 && c.scheme == 1) {
    central_fluxes(c, cnow, cprev, fx, fy, fz);
  } else if (istl == 3 && c.scheme == 2) {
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
    upwind_fluxes(c, cmid, fx, fy, fz);
  } else {
    upwind_fluxes(c, cprev, fx, fy, fz);
  }

  if (HDIFFOPT == 2) one_thread(c, [&] { CALDIFF(istl, mcon, cprev, ithread); });

  // The new level in change form: the mass the fluxes and sources bring, less what the same
  // volume fluxes would bring at the cell's own old value, over the new depth, formed in double
  // precision and rounded once. A uniform field then comes back unchanged wherever the depth
  // changes by the volume fluxes alone; the part of the depth change the fluxes do not carry
  // (a bed change, seepage, a channel link) dilutes or concentrates every layer of the cell as
  // a division of its content by the new depth would. That part is taken as none when it lies
  // within the rounding of the single-precision depth, which the continuity forms from the same
  // fluxes: otherwise that rounding alone moves a uniform field by units in the last place a
  // step, with no volume behind it. On two-level steps with wetting and drying a cell with four
  // dry faces keeps only its sources (depth changed) or its content (depth unchanged). Then the
  // level the limiter bounds against, saved whenever the limiter will run, the level shift and
  // the new level: each of these touches its own cell only.
  const FArray<f32, 1>& hold = istl == 2 ? H1P : H2P;
  const bool cellstate = istl == 2 && WETDRYNEG != 0;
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
  // The loops run over runs of cells with fixed neighbour distances, the wetting and drying
  // and the cell-state switches fixed in their bodies, so that they vectorize.
  auto update = [&](auto wdc, auto cellstatec, const CellBlock& b) {
    constexpr bool kWd = decltype(wdc)::value, kCellState = decltype(cellstatec)::value;
    auto on = [](i32 m) { return !kWd || CELLWET(m) ? 1.0 : 0.0; };
    const LayerField cprev_ = cprev, h_ = h, fx_ = fx, fy_ = fy, fz_ = fz, hc_ = hc;
    const LayerField a_ = a, from_ = from, cnow_ = cnow;
    double* const rest_ = DEPTHRESTTRAN.ptr(1, it);
    const f32* const hold_ = &hold(1);
    auto piece = [&](const auto& run) {
      // Copies of their own in this frame of the run, the views, the steps, the old depth and
      // the column of the depth rest: the loops' stores cannot be taken to move them, so they
      // stay in registers and the loops vectorize.
      const auto r = run;
      const LayerField cprev = cprev_, h = h_, fx = fx_, fy = fy_, fz = fz_, hc = hc_;
      const LayerField a = a_, from = from_, cnow = cnow_;
      double* const rest_col = rest_;     // element l - 1 is cell l
      const f32* const hold_col = hold_;  // element l - 1 is cell l
      const double dt = c.dttran;
      const f32 dttran = c.dttran;
      const i32 l0 = r.first, l1 = r.last;
      // The depth change the volume fluxes and sources of the column carry; the vertical flows
      // cancel over the column.
      for (i32 l = l0; l <= l1; ++l) rest_col[l - 1] = 0.0;
      for (i32 k = 1; k <= kc; ++k) {
        const double frac = LAYERFRAC(k);
#pragma omp simd
        for (i32 l = l0; l <= l1; ++l) {
          const i32 ln = r.north(l);
          rest_col[l - 1] +=
              QSUMLK(l, k) + frac * (on(l) * QXTRAN(l, k) - on(l + 1) * QXTRAN(l + 1, k) +
                                     on(l) * QYTRAN(l, k) - on(ln) * QYTRAN(ln, k));
        }
      }
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        const double hp = HP(l);
        const double rest = (hp - hold_col[l - 1]) - dt * rest_col[l - 1] * CELLAREAINV(l);
        rest_col[l - 1] = keep_if(std::fabs(rest) <= kDepthRounding * hp, 0.0, rest);
      }
      for (i32 k = 1; k <= kc; ++k) {
        const f32 dz = DZINTF(k);
        const double dzd = dz;
        const bool below = k > 1, above = k < kc;
#pragma omp simd
        for (i32 l = l0; l <= l1; ++l) {
          const i32 ln = r.north(l);
          auto change_form = [&] {
            const double old = cprev(l, k), ainv = CELLAREAINV(l);
            const double mass =
                (static_cast<double>(h(l, k)) * dzd + fx(l, k) - static_cast<double>(fx(l + 1, k)) +
                 fy(l, k) - static_cast<double>(fy(ln, k))) *
                    ainv +
                (static_cast<double>(fz(l, k - 1)) - fz(l, k)) * dzd;
            // The volume fluxes of the faces whose mass fluxes the step carries.
            const double qb = keep_if(below, on(l) * QZTRAN(l, k - 1), 0.0);
            const double qa = keep_if(above, on(l) * QZTRAN(l, k), 0.0);
            const double vol =
                (static_cast<double>(QSUMLK(l, k)) * dzd + on(l) * QXTRAN(l, k) -
                 on(l + 1) * QXTRAN(l + 1, k) + on(l) * QYTRAN(l, k) - on(ln) * QYTRAN(ln, k)) *
                    ainv +
                (qb - qa) * dzd;
            const double grow = dt * vol + rest_col[l - 1];
            return static_cast<f32>(old + (dt * mass - old * grow) / divisor_depth(HP(l)));
          };
          f32 v;
          if constexpr (kCellState) {
            if (CELLISTATE(l) == 1)
              v = (cprev(l, k) * H1P(l) + dttran * (h(l, k) * dz * CELLAREAINV(l))) * HPAUX(l);
            else if (CELLISTATE(l) == 2)
              v = cprev(l, k) * H1P(l) * HPAUX(l);
            else
              v = change_form();
          } else {
            v = change_form();
          }
          hc(l, k) = v;
        }
        // The saved level, the shift and the new level of this layer of the run, while the
        // layer is in the cache: the layers below were done already and the layers above read
        // only their own values.
        if (save)
#pragma omp simd
          for (i32 l = l0; l <= l1; ++l) a(l, k) = from(l, k);
        if (shift)
#pragma omp simd
          for (i32 l = l0; l <= l1; ++l) cprev(l, k) = cnow(l, k);
        std::memmove(&cnow(l0, k), &hc(l0, k), (l1 - l0 + 1) * 4);
      }
    };
    // Long runs go in pieces of 512 cells: the second sweep over the layers of a piece finds the
    // flows the first one read still in the cache.
    constexpr i32 kPiece = 512;
    neighbour_runs(b.first, b.last, [&](const auto& run) {
      for (i32 p = run.first; p <= run.last; p += kPiece) {
        auto part = run;
        part.first = p;
        part.last = std::min(run.last, p + kPiece - 1);
        piece(part);
      }
    });
  };
  each_block(c, [&](const CellBlock& b) {
    with_switch(WETDRYNEG != 0, [&](auto wdc) {
      with_switch(cellstate, [&](auto cellstatec) { update(wdc, cellstatec, b); });
    });
  });

  // Water-quality variables follow the fixed constituents and the classes in the tables.
  const i32 mc = c.grp == 8 ? mcon + NTOX + NSED + NSND + 4 : mcon;

  one_thread(c, [&] {
    if (c.scheme == 0)
      for (i32 k = 1; k <= kc; ++k)
        for (i32 i = 1; i <= NOPENBC; ++i) cnow(LTRANMASK(i), k) = OBCSAVE(i, k, it);
    if (c.shiftlev)
      for (i32 k = 1; k <= kc; ++k)
        for (i32 i = 1; i <= NOPENBC; ++i) cprev(LTRANMASK(i), k) = OBCSAVE(i, k, it);

    ConcBoundaryStep b;
    b.c = cnow;
    b.cp = cprev;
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
    corrective_pass(c, cnow);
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
             const LayerField& cnow, const LayerField& cprev, const i32& ithread) {
  transport_step(settings(istl, is2tl, mvar, mcon, ithread, false), mvar, cnow, cprev);
}

void caltran_team(const i32& istl, const i32& is2tl, const i32& mvar, const i32& mcon,
                  const LayerField& cnow, const LayerField& cprev) {
  transport_step(settings(istl, is2tl, mvar, mcon, 1, true), mvar, cnow, cprev);
}

}  // namespace kova
