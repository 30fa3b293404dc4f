// Higher-order advection of one constituent over one transport step (scheme 4, and the first
// pass of scheme 5): three one-dimensional upwind operators applied in all six orders, the
// fields each direction's operator acts on averaged, face fluxes of those means (superbee-limited
// Lax-Wendroff for scheme 4, plain upwind for scheme 5), the finite-volume update of depth x
// concentration with the sources, and the concentration open boundaries. The fluxes and the
// update are formed in double precision from the values with their remainders and the depths
// with theirs, so that the constituent keeps its mass to the last place. Runs after the
// parallel standard transport of the other constituents.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/blocks.hpp"
#include "common/select.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova {

namespace {

// Clears layers 1..KC of cells 1..LC.
void clear_cells(FArray<f32, 2>& a) {
  for (i32 k = 1; k <= KC; ++k) std::memset(a.ptr(1, k), 0, sizeof(f32) * LC);
}
void clear_cells(FArray<f32, 3>& a, i32 slab) {
  for (i32 k = 1; k <= KC; ++k) std::memset(a.ptr(1, k, slab), 0, sizeof(f32) * LC);
}

// The depth the update divides by: the new depth, but never below 1e-6 m, as HPAUX (a dry
// cell's depth would divide by zero).
inline double divisor_depth(double h) { return h < 1e-6 ? 1e-6 : h; }

// Differences of f: x and y at the west and south face of each cell, z at the interior
// interfaces.
void diff_x(const LayerField& f, const CellBlock& b) {
  for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) DCONX(l, k) = f(l, k) - f(l - 1, k);
}
void diff_y(const LayerField& f, const CellBlock& b) {
  for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) DCONY(l, k) = f(l, k) - f(LJMINUS(l), k);
}
void diff_z(const LayerField& f, const CellBlock& b) {
  for (i32 k = 1; k <= KC - 1; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) DCONZ(l, k) = f(l, k + 1) - f(l, k);
}

// The one-dimensional upwind operators in advective form, from the differences of f. The
// coefficient signs make each an explicit first-order upwind step; where the flow across the
// cell converges or diverges the flag is 0 and f comes back unchanged.
void op_x(const LayerField& f, FArray<f32, 2>& out, const CellBlock& b) {
  for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l)
      out(l, k) = f(l, k) + COSTRANLKC(l, k) * (ADVWORK5(l, k) * DCONX(l, k) +
                                                ADVWORK6(l + 1, k) * DCONX(l + 1, k));
}
void op_y(const LayerField& f, FArray<f32, 2>& out, const CellBlock& b) {
  for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 ln = LJPLUS(l);
      out(l, k) = f(l, k) + COSTRANLKB(l, k) *
                                (ADVWORK3(l, k) * DCONY(l, k) + ADVWORK4(ln, k) * DCONY(ln, k));
    }
}
// The bed has no lower and the surface no upper interface; one layer has no vertical step.
void op_z(const LayerField& f, FArray<f32, 2>& out, const CellBlock& b) {
  const i32 kc = KC;
  if (kc == 1) {
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) out(l, 1) = f(l, 1);
    return;
  }
#pragma omp simd
  for (i32 l = b.first; l <= b.last; ++l)
    out(l, 1) = f(l, 1) + COSTRANLKA(l, 1) * (ADVWORK2(l, 1) * DCONZ(l, 1));
  for (i32 k = 2; k <= kc - 1; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l)
      out(l, k) = f(l, k) + COSTRANLKA(l, k) * (ADVWORK1(l, k - 1) * DCONZ(l, k - 1) +
                                                ADVWORK2(l, k) * DCONZ(l, k));
#pragma omp simd
  for (i32 l = b.first; l <= b.last; ++l)
    out(l, kc) = f(l, kc) + COSTRANLKA(l, kc) * (ADVWORK1(l, kc - 1) * DCONZ(l, kc - 1));
}

// Superbee-limited Lax-Wendroff value of a face from its upstream, downstream and
// second-upstream values and its Courant number. Without the limiter (receiving cell on a
// concentration boundary) the face is first-order upwind; without the ratio (second-upstream
// face closed) the limiter keeps its start value. The value w c_up + (1 - w) (c_up + c_dn) / 2,
// with w = 1 - phi (1 - |Cr|), is formed in double precision as the upwind value plus its
// correction: a face between equal values carries that value exactly.
inline double face_value(f32 cup, f32 cdn, f32 cuu, f32 cr, bool limit, bool ratio) {
  const f32 a = cup - cuu, d = cdn - cup;
  f32 phi = a == d ? 1.0f : 0.0f;
  if (!limit) {
    phi = 0.0f;
  } else if (ratio && std::fabs(d) >= 1.0e-23f) {
    const f32 r = a / d;
    phi = std::max(0.0f, std::max(std::min(2.0f * r, 1.0f), std::min(r, 2.0f)));
  }
  const double up = cup;
  return up + 0.5 * static_cast<double>(phi) * (1.0 - std::fabs(static_cast<double>(cr))) *
                  (static_cast<double>(cdn) - up);
}

// The vertical flows of the step through the interior interfaces of the block's cells, per unit
// area [m/s], into HOQZ: those that balance each layer's volume against the column's in double
// precision, from the layer flows of the faces and the sources, as the standard step forms
// them. The single-precision QZTRAN balances them only to its rounding, which would move a
// uniform field wherever the layers differ. The bed and the surface carry none.
void balanced_vertical_flows(const CellBlock& b, double fsum) {
  const i32 kc = KC, l0 = b.first, l1 = b.last;
  for (i32 l = l0; l <= l1; ++l) HOQZ(l, 0) = HOQZ(l, kc) = 0.0;
  if (kc == 1) return;
  auto grows = [&](i32 l, i32 k, double share) {
    return layer_volume_inflow(
        QSUMLK(l, k), share,
        face_inflow(QXTRAN(l, k), QXTRAN(l + 1, k), QYTRAN(l, k), QYTRAN(LJPLUS(l), k)));
  };
  // The inflow of each layer below the surface layer, and the column's in the surface entry;
  // then the interfaces from the bed up, over the area, each passing on what the layers below
  // it take beyond their share of the column's.
  for (i32 k = 1; k <= kc; ++k) {
    const double share = layer_share(k, fsum);
    if (k < kc) {
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        const double g = grows(l, k, share);
        HOQZ(l, k) = g;
        HOQZ(l, kc) += g;
      }
    } else {
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) HOQZ(l, kc) += grows(l, k, share);
    }
  }
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) HOQZ(l, kc) *= 1.0 / static_cast<double>(CELLAREA(l));
  for (i32 k = 1; k <= kc - 1; ++k) {
    const double share = layer_share(k, fsum);
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l)
      HOQZ(l, k) = HOQZ(l, k - 1) + HOQZ(l, k) * (1.0 / static_cast<double>(CELLAREA(l))) -
                   share * HOQZ(l, kc);
  }
  for (i32 l = l0; l <= l1; ++l) HOQZ(l, kc) = 0.0;
}

// Scheme 4: limited fluxes of the means through the west and south faces and the interior
// interfaces, each formed once in double precision from its flow and its face value into
// HOFLUXX, HOFLUXY and HOFLUXZ, and rounded into TURBCOEFB, TURBCOEFA and TRANCOEFA for the open
// boundaries. One layer carries no vertical flux: its only interface is the surface.
void limited_fluxes(const CellBlock& b) {
  const i32 kc = KC;
  const f32 dt = DTSTEP;
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 qx = QXTRAN(l, k);
      double fx = 0.0;
      if (qx != 0.0f) {
        const f32 cr = dt * qx * AREAUINV(l) * VFLOWHD(l);
        if (qx > 0.0f) {
          const bool open2 = FACEU(l - 1) > 0.5f;
          const i32 uu = open2 ? l - 2 : l - 1;
          fx = qx * face_value(CONAVX(l - 1, k), CONAVX(l, k), CONAVX(uu, k), cr,
                               WQBCMASK(l) > 0.5f, open2);
        } else {
          const bool open2 = FACEU(l + 1) > 0.5f;
          const i32 uu = open2 ? l + 1 : l;
          fx = qx * face_value(CONAVX(l, k), CONAVX(l - 1, k), CONAVX(uu, k), cr,
                               WQBCMASK(l - 1) > 0.5f, open2);
        }
      }
      HOFLUXX(l, k) = fx;
      TURBCOEFB(l, k) = static_cast<f32>(fx);

      const f32 qy = QYTRAN(l, k);
      double fy = 0.0;
      if (qy != 0.0f) {
        const i32 ls = LJMINUS(l);
        const f32 cr = dt * qy * AREAVINV(l) * UFLOWHD(l);
        if (qy > 0.0f) {
          const bool open2 = FACEV(ls) > 0.5f;
          const i32 uu = open2 ? LJMINUS(ls) : ls;
          fy = qy * face_value(CONAVY(ls, k), CONAVY(l, k), CONAVY(uu, k), cr, WQBCMASK(l) > 0.5f,
                               open2);
        } else {
          const i32 ln = LJPLUS(l);
          const bool open2 = FACEV(ln) > 0.5f;
          const i32 uu = open2 ? ln : l;
          fy = qy * face_value(CONAVY(l, k), CONAVY(ls, k), CONAVY(uu, k), cr, WQBCMASK(ls) > 0.5f,
                               open2);
        }
      }
      HOFLUXY(l, k) = fy;
      TURBCOEFA(l, k) = static_cast<f32>(fy);
    }
  const i32 ks = KS;
  for (i32 k = 1; k <= kc - 1; ++k) {
    const f32 dz = DZINTF(k);
    for (i32 l = b.first; l <= b.last; ++l) {
      const double qz = HOQZ(l, k);
      double fz = 0.0;
      if (qz != 0.0) {
        const f32 cr = dt * static_cast<f32>(qz) * dz * HPAUX(l);
        if (qz > 0.0) {
          const i32 uu = k == 1 ? k : k - 1;
          fz = qz * face_value(CONAVZ(l, k), CONAVZ(l, k + 1), CONAVZ(l, uu), cr, true, k >= 2);
        } else {
          const i32 uu = k >= ks ? k + 1 : k + 2;
          fz = qz * face_value(CONAVZ(l, k + 1), CONAVZ(l, k), CONAVZ(l, uu), cr, true, k < ks);
        }
      }
      HOFLUXZ(l, k) = fz;
      TRANCOEFA(l, k) = static_cast<f32>(fz);
    }
  }
}

// Scheme 5, first pass: upwind fluxes of the means; no limiter, Courant number or mask. Each
// flux is the product of a single-precision flow and value, which double precision holds
// exactly; the vertical ones carry the balanced flows.
void upwind_fluxes(const CellBlock& b) {
  const i32 kc = KC;
  for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 ls = LJMINUS(l);
      const double qx = QXTRAN(l, k), qy = QYTRAN(l, k);
      const double fx = std::max(qx, 0.0) * CONAVX(l - 1, k) + std::min(qx, 0.0) * CONAVX(l, k);
      const double fy = std::max(qy, 0.0) * CONAVY(ls, k) + std::min(qy, 0.0) * CONAVY(l, k);
      HOFLUXX(l, k) = fx;
      HOFLUXY(l, k) = fy;
      TURBCOEFB(l, k) = static_cast<f32>(fx);
      TURBCOEFA(l, k) = static_cast<f32>(fy);
    }
  for (i32 k = 1; k <= kc - 1; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      const double qz = HOQZ(l, k);
      const double fz = std::max(qz, 0.0) * CONAVZ(l, k) + std::min(qz, 0.0) * CONAVZ(l, k + 1);
      HOFLUXZ(l, k) = fz;
      TRANCOEFA(l, k) = static_cast<f32>(fz);
    }
}

// Settings of one call.
struct Call {
  i32 ntl;
  bool shift;      // the previous level takes the current one
  bool keep_prev;  // scheme 5 with the limiter: the current level is kept for its bounds
  bool own_prev;   // the previous level keeps remainders of its own (the three-level loop's)
  LayerField ccur, cprv;
  RemField rcur, rprv;
  double fraction_sum;
};

// New level in change form from the old level with its remainder, the face fluxes and the
// sources, formed in double precision: the mass the faces, the interfaces and the sources bring,
// less the old value times the depth change, over the new depth, both depths with their
// remainders; the new value is rounded into the field and the rest kept in its remainder. Each
// face's flux leaves one cell and enters the other whole, so the constituent keeps its mass,
// and a uniform field stays uniform wherever the depth changes by the flows alone. Then the
// level shift, with the remainders, and the new level of the ordinary cells: concentration
// boundary cells keep both levels for the boundary stage.
void update(const Call& c, const CellBlock& b) {
  const LayerField cc = c.ccur, cp = c.cprv;
  const RemField rc = c.rcur, rp = c.rprv;
  // The old level's remainders: the current level's where the two-level step copied it.
  const RemField rin = c.own_prev ? rp : rc;
  const FArray<f32, 1>& hold = c.ntl == 2 ? H1P : H2P;
  const FArray<f64, 1>& holdrem = c.ntl == 2 ? H1PREM : H2PREM;
  const double dt = DTSTEP;
  const bool shift = c.shift, keep_prev = c.keep_prev, shift_rem = c.shift && c.own_prev;
  const LayerField h(TRNTHRH, 1), a(TRNTHRA, 1);
  // In pieces of cells whose columns' area x depth change and 1 / (area x new depth) are formed
  // once for all layers.
  constexpr i32 kPiece = 256;
  double dha[kPiece], iah[kPiece];
  for (i32 first = b.first; first <= b.last; first += kPiece) {
    const i32 last = std::min(b.last, first + kPiece - 1);
#pragma omp simd
    for (i32 l = first; l <= last; ++l) {
      const double area = CELLAREA(l);
      const double hn = static_cast<double>(HP(l)) + HPREM(l);
      const double ho = static_cast<double>(hold(l)) + holdrem(l);
      dha[l - first] = (hn - ho) * area;
      iah[l - first] = 1.0 / (area * divisor_depth(hn));
    }
    for (i32 k = 1; k <= KC; ++k) {
      const double dzn = 1.0 / layer_share(k, c.fraction_sum);
#pragma omp simd
      for (i32 l = first; l <= last; ++l) {
        const i32 ln = LJPLUS(l);
        const double mass =
            static_cast<double>(h(l, k)) * dzn +
            face_inflow(HOFLUXX(l, k), HOFLUXX(l + 1, k), HOFLUXY(l, k), HOFLUXY(ln, k)) +
            (HOFLUXZ(l, k - 1) - HOFLUXZ(l, k)) * dzn * CELLAREA(l);
        const double cold = static_cast<double>(cp(l, k)) + rin(l, k);
        const double t = cold + (dt * mass - cold * dha[l - first]) * iah[l - first];
        const f32 v = static_cast<f32>(t);
        CONHNEW(l, k) = static_cast<f32>(t * (static_cast<double>(HP(l)) + HPREM(l)));
        if (keep_prev) a(l, k) = cc(l, k);
        const bool inner = WQBCMASK(l) > 0.5f;
        if (shift_rem) rp(l, k) = keep_if(inner, rc(l, k), rp(l, k));
        if (shift) cp(l, k) = keep_if(inner, cc(l, k), cp(l, k));
        rc(l, k) = keep_if(inner, t - static_cast<double>(v), rc(l, k));
        cc(l, k) = keep_if(inner, v, cc(l, k));
        CONCSRC(l, k) = 0.0f;
      }
    }
  }
}

}  // namespace

void higher_order_pass(i32 ntimelevel, i32 twolevel_arg, i32 mvar, i32 mcon, const LayerField& ccur,
                       const LayerField& cprev, const RemField& rcur, const RemField& rprev,
                       i32 scheme) {
  const i32 kc = KC, lc = LC;
  bool shift;
  if (DYNSTEP_FLAG != 0) {
    DTSTEP = DTDYN;
    shift = false;
  } else if (ntimelevel == 3) {
    DTSTEP = DTTWICE;
    shift = true;
  } else {
    DTSTEP = DT;
    shift = false;
  }

  for (FArray<f32, 2>* a : {&TURBCOEFA, &TURBCOEFB, &TURBCOEFC, &TURBCOEFD, &QQADVX, &QQADVY})
    clear_cells(*a);
  // Neither the bed nor the surface carries a flux, nor the faces of the dummy cells.
  for (i32 l = 1; l <= lc; ++l) {
    TRANCOEFA(l, 0) = TRANCOEFA(l, kc) = 0.0f;
    HOFLUXZ(l, 0) = HOFLUXZ(l, kc) = 0.0;
  }
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l : {1, lc}) HOFLUXX(l, k) = HOFLUXY(l, k) = 0.0;
  if (scheme == 5) {
    clear_cells(WTEMP);
    clear_cells(DZAUXLK);
    for (i32 l = 1; l <= lc; ++l) TRANCOEFB(l, 0) = TRANCOEFB(l, kc) = 0.0f;
  }

  if (twolevel_arg == 1) {
    for (i32 k = 1; k <= kc; ++k)
      for (i32 l = 1; l <= lc; ++l) cprev(l, k) = ccur(l, k);
    shift = true;
  }

  clear_cells(CONCSRC);
  if (scheme == 5) {
    clear_cells(TRNTHRB, 1);
    clear_cells(TRNTHRC, 1);
  }
  CALFQC(ntimelevel, twolevel_arg, mvar, mcon, ccur, cprev, 1);

  Call c;
  c.ntl = ntimelevel;
  c.shift = shift;
  // The limiter's bounds need the level from before the update whenever it runs.
  c.keep_prev = scheme == 5 && ILIMITPASS(mvar) != 0;
  c.own_prev = twolevel_arg != 1;
  c.ccur = ccur;
  c.cprv = cprev;
  c.rcur = rcur;
  c.rprv = rprev;
  c.fraction_sum = layer_fraction_sum();

  // Every sweep reads only what earlier sweeps wrote, so the cells of a sweep may go to any
  // thread; the barrier at the end of each sweep orders them.
  const LayerField p = cprev;
  const LayerField conx(CONX), cony(CONY), conz(CONZ);
  const i32 nd = NDOMAIN, ds = DOMAINSIZE, la = LA;
  parallel_region(THREADCOUNT, [&] {
    blocks_static(nd, ds, la, [&](const CellBlock& b) {
      diff_x(p, b);
      diff_y(p, b);
      diff_z(p, b);
    });
    blocks_static(nd, ds, la, [&](const CellBlock& b) {
      op_x(p, CONX, b);
      op_y(p, CONY, b);
      op_z(p, CONZ, b);
    });
    blocks_static(nd, ds, la, [&](const CellBlock& b) {
      diff_y(conx, b);
      diff_z(conx, b);
    });
    blocks_static(nd, ds, la, [&](const CellBlock& b) {
      op_y(conx, CONXY, b);
      op_z(conx, CONXZ, b);
    });
    blocks_static(nd, ds, la, [&](const CellBlock& b) {
      diff_x(cony, b);
      diff_z(cony, b);
    });
    blocks_static(nd, ds, la, [&](const CellBlock& b) {
      op_x(cony, CONYX, b);
      op_z(cony, CONYZ, b);
    });
    blocks_static(nd, ds, la, [&](const CellBlock& b) {
      diff_x(conz, b);
      diff_y(conz, b);
    });
    blocks_static(nd, ds, la, [&](const CellBlock& b) {
      op_x(conz, CONZX, b);
      op_y(conz, CONZY, b);
      // Each mean (2 F + F1 + F2 + F3 + F4) / 6 as F plus the mean departure of the other four
      // from it: six equal values give that value exactly.
      for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
        for (i32 l = b.first; l <= b.last; ++l) {
          const f32 own = p(l, k);
          auto mean = [own](f32 f1, f32 f2, f32 f3, f32 f4) {
            return own + ((f1 - own) + (f2 - own) + (f3 - own) + (f4 - own)) / 6.0f;
          };
          CONAVY(l, k) = mean(CONZ(l, k), CONZX(l, k), CONX(l, k), CONXZ(l, k));
          CONAVZ(l, k) = mean(CONY(l, k), CONYX(l, k), CONX(l, k), CONXY(l, k));
          CONAVX(l, k) = mean(CONY(l, k), CONYZ(l, k), CONZ(l, k), CONZY(l, k));
        }
      balanced_vertical_flows(b, c.fraction_sum);
    });
    if (scheme == 4)
      blocks_static(nd, ds, la, limited_fluxes);
    else
      blocks_static(nd, ds, la, upwind_fluxes);
    blocks_static(nd, ds, la, [&](const CellBlock& b) { update(c, b); });
  });

  ConcBoundaryStep s;
  s.c = ccur;
  s.cp = cprev;
  s.rem = rcur;
  if (c.own_prev) s.rem_prev = rprev;
  s.fx = LayerField(TURBCOEFB);
  s.fy = LayerField(TURBCOEFA);
  s.mcon = mcon;
  s.dt = DTSTEP;
  s.outflow_only = false;
  s.zero_flow_is_inflow = true;  // unlike the standard step: a still face takes the inflow value
  s.floor_at_zero = false;       // nor are the outflow and the ramp floored
  s.shift_on_inflow = shift;
  s.shift_on_outflow = ntimelevel != 2;
  s.midlevel = false;
  conc_open_boundaries(s);
}

// Rain and evaporation of temperature reach layer KC of every cell of slab 1; a later
// constituent on slab 1 clears only its source cells, so the layer is cleared here, as the
// standard step does.
void clear_temperature_surface_sources() {
  const i32 kc = KC;
  std::fill(TRNTHRH.ptr(1, kc, 1), TRNTHRH.ptr(1, kc, 1) + LC, 0.0f);
  std::fill(TRNTHRE.ptr(1, kc, 1), TRNTHRE.ptr(1, kc, 1) + LC, 0.0f);
  std::fill(TRNTHRD.ptr(1, kc, 1), TRNTHRD.ptr(1, kc, 1) + LC, 0.0f);
}

void COSTRANW(const i32& ntimelevel, const i32& twolevel_arg, const i32& mvar, const i32& mcon,
              const LayerField& ccur, const LayerField& cprev, const RemField& rcur,
              const RemField& rprev) {
  higher_order_pass(ntimelevel, twolevel_arg, mvar, mcon, ccur, cprev, rcur, rprev, 4);
  if (mvar == 2) clear_temperature_surface_sources();
}

}  // namespace kova
