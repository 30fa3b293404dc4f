// Higher-order advection scheme 5 of one constituent over one transport step: the upwind
// first pass of the averaged fields, then an antidiffusive pass that sharpens its diffusive
// result, optionally bounded by the flux-corrected-transport limiter so that no cell leaves the
// range of its neighbourhood before and after the first pass, with console diagnostics of the
// cells that still break their bounds. The corrected update is formed in double precision from
// the values with their remainders. Runs serially after the standard transport.
#include <algorithm>
#include <cmath>

#include "common/blocks.hpp"
#include "state/open_sides.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova {

namespace {

// Antidiffusive flux of a face from its numerator a and the values on its minus side (west,
// south, lower) and plus side: the upwinded antidiffusive velocity (form below 2), the full
// numerator (3) or half of it (any other form).
inline f32 antidiffusive_form(i32 ilim, f32 a, f32 cminus, f32 cplus) {
  if (ilim < 2) {
    const f32 u = a / (cplus + cminus + 0.000001f);
    return std::max(u, 0.0f) * cminus + std::min(u, 0.0f) * cplus;
  }
  if (ilim == 3) return a;
  return 0.5f * a;
}

// The depth the update divides by: the new depth, but never below 1e-6 m, as HPAUX.
inline double divisor_depth(double h) { return h < 1e-6 ? 1e-6 : h; }

// The antidiffusive pass on the first-pass result c, with its remainders rc; rprev holds the
// previous level's remainders where it keeps its own (the three-level loop), else it is empty.
void antidiffusive_pass(i32 mvar, const LayerField& c, const LayerField& cprev, const RemField& rc,
                        const RemField& rprev) {
  const i32 kc = KC, la = LA;
  const i32 icorr = ICORRPASS(mvar), ilim = ILIMITPASS(mvar);
  const f32 dt = DTSTEP;
  const LayerField fx(TURBCOEFB), fy(TURBCOEFA), fz(TRANCOEFA);
  const LayerField e(TRNTHRE, 1), d(TRNTHRD, 1);
  // The velocity form divides by the sum of the two values; a field below 0 would make that
  // vanish or change sign, so the form works on the clipped values (unchanged for fields that
  // are never negative).
  const bool clip = ilim < 2;
  auto val = [&](i32 l, i32 k) { return clip ? std::max(c(l, k), 0.0f) : c(l, k); };
  // Rate at which the inflows change cell m beyond carrying its own concentration.
  auto src = [&](i32 m, i32 k) {
    return CELLAREAINV(m) * HPAUX(m) * (e(m, k) - d(m, k) * c(m, k));
  };

  // Antidiffusive fluxes through the west and south faces and the interior interfaces (one
  // layer has none: its only interface is the surface). Each cell writes only its own faces,
  // so the cells may go to any thread.
  const i32 nd = NDOMAIN, ds = DOMAINSIZE;
  parallel_region(THREADCOUNT, [&] {
    blocks_static(nd, ds, la, [&](const CellBlock& b) {
      for (i32 k = 1; k <= kc; ++k) {
        const f32 dz = DZINTF(k);
        for (i32 l = b.first; l <= b.last; ++l) {
          const i32 ls = LJMINUS(l);
          const f32 qx = QXTRAN(l, k), qy = QYTRAN(l, k);
          const f32 aqx = std::fabs(qx), aqy = std::fabs(qy);
          const f32 crx = dt * aqx * AREAUINV(l) * VFLOWHD(l);
          const f32 cry = dt * aqy * AREAVINV(l) * UFLOWHD(l);
          const f32 cw = val(l - 1, k), cs = val(ls, k), cl = val(l, k);
          f32 adx = aqx * (1.0f - crx) * (cl - cw);
          f32 ady = aqy * (1.0f - cry) * (cl - cs);
          if (icorr >= 2) {
            adx += dt * dz * (std::max(qx, 0.0f) * src(l - 1, k) + std::min(qx, 0.0f) * src(l, k));
            ady += dt * dz * (std::max(qy, 0.0f) * src(ls, k) + std::min(qy, 0.0f) * src(l, k));
          }
          fx(l, k) = antidiffusive_form(ilim, adx, cw, cl);
          fy(l, k) = antidiffusive_form(ilim, ady, cs, cl);
        }
      }
      for (i32 k = 1; k <= kc - 1; ++k)
        for (i32 l = b.first; l <= b.last; ++l) {
          const f32 qz = QZTRAN(l, k), aqz = std::fabs(qz);
          const f32 crz = dt * aqz * DZINTFB(k) * HPAUX(l);
          const f32 clo = val(l, k), cup = val(l, k + 1);
          f32 adz = aqz * (1.0f - crz) * (cup - clo);
          if (icorr >= 2)
            adz +=
                dt * HPAUX(l) * CELLAREAINV(l) *
                (std::max(qz, 0.0f) * DZINTFB(k) * (e(l, k) - d(l, k) * c(l, k)) +
                 std::min(qz, 0.0f) * DZINTFB(k + 1) * (e(l, k + 1) - d(l, k + 1) * c(l, k + 1)));
          fz(l, k) = antidiffusive_form(ilim, adz, clo, cup);
        }
    });
  });

  // No antidiffusion round the cells that receive inflowing sources.
  if (icorr == 1)
    for (i32 k = 1; k <= kc; ++k)
      for (i32 l = 2; l <= la; ++l) {
        if (d(l, k) <= 0.0f) {
          CONCSRC(l, k) = 1.0f;
          continue;
        }
        fx(l, k) = fx(l + 1, k) = fy(l, k) = fy(LJPLUS(l), k) = 0.0f;
        fz(l, k - 1) = fz(l, k) = 0.0f;
        CONCSRC(l, k) = 0.0f;
      }

  // Nor through the inner face of a concentration boundary cell.
  for (i32 k = 1; k <= kc; ++k) {
    for (const ConcSide& cs : conc_sides()) {
      const LayerField& flux = is_v_side(cs.side) ? fy : fx;
      for (i32 i = 1; i <= cs.count; ++i) flux(inner_of(cs.side, cs.cell(i)).face, k) = 0.0f;
    }
  }

  const LayerField cmax(TRNTHRC, 1), cmin(TRNTHRB, 1);
  if (ilim != 0) {
    FctFields f;
    f.fx = fx;
    f.fy = fy;
    f.fz = fz;
    f.rin = LayerField(WTEMP);
    f.rout = LayerField(DZAUXLK);
    f.cellmax = LayerField(TRNTHRF, 1);
    f.cellmin = LayerField(TRNTHRG, 1);
    f.cmax = cmax;
    f.cmin = cmin;
    f.c = c;
    f.cold = LayerField(TRNTHRA, 1);
    f.cin = c;  // the room above is measured from the value itself, not its clipped value
    f.dt = dt;
    f.wetdry = false;
    f.team = true;
    parallel_region(THREADCOUNT, [&] { fct_limit(f); });
  }

  // Corrected update of every cell; the elevation boundary cells keep their first-pass value,
  // with its remainder, which their previous level takes as well.
  const bool own_prev = !rprev.empty();
  for (i32 k = 1; k <= kc; ++k)
    for (i32 i = 1; i <= NOPENBC; ++i) {
      const i32 lb = LTRANMASK(i);
      cprev(lb, k) = c(lb, k);
      OBCSAVEREM(i, k, 1) = rc(lb, k);
      if (own_prev) rprev(lb, k) = rc(lb, k);
    }
  // In change form over the one depth of the pass, in double precision from the values with
  // their remainders and the depth with its remainder, the new value rounded into the field and
  // the rest into its remainder: each face gives one cell what it takes from the other, and
  // where the fluxes vanish the cell keeps its value exactly.
  const double fsum = layer_fraction_sum(), dtd = dt;
  parallel_region(THREADCOUNT, [&] {
    blocks_static(nd, ds, la, [&](const CellBlock& b) {
      // In pieces of cells whose 1 / (area x depth) is formed once for all layers.
      constexpr i32 kPiece = 256;
      double iah[kPiece];
      for (i32 first = b.first; first <= b.last; first += kPiece) {
        const i32 last = std::min(b.last, first + kPiece - 1);
#pragma omp simd
        for (i32 l = first; l <= last; ++l)
          iah[l - first] = 1.0 / (static_cast<double>(CELLAREA(l)) *
                                  divisor_depth(static_cast<double>(HP(l)) + HPREM(l)));
        for (i32 k = 1; k <= kc; ++k) {
          const double dzn = 1.0 / layer_share(k, fsum);
#pragma omp simd
          for (i32 l = first; l <= last; ++l) {
            const i32 ln = LJPLUS(l);
            const double mass =
                face_inflow(fx(l, k), fx(l + 1, k), fy(l, k), fy(ln, k)) +
                (static_cast<double>(fz(l, k - 1)) - static_cast<double>(fz(l, k))) * dzn *
                    CELLAREA(l);
            const double t = static_cast<double>(c(l, k)) + rc(l, k) + dtd * mass * iah[l - first];
            const f32 v = static_cast<f32>(t);
            CONHNEW(l, k) = static_cast<f32>(t * (static_cast<double>(HP(l)) + HPREM(l)));
            c(l, k) = v;
            rc(l, k) = t - static_cast<double>(v);
          }
        }
      }
    });
  });
  for (i32 k = 1; k <= kc; ++k)
    for (i32 i = 1; i <= NOPENBC; ++i) {
      c(LTRANMASK(i), k) = cprev(LTRANMASK(i), k);
      rc(LTRANMASK(i), k) = OBCSAVEREM(i, k, 1);
    }

  if (ilim == 99) fct_diagnostics(c, cmax, cmin);
}

}  // namespace

void COSTRAN(const i32& ntimelevel, const i32& twolevel_arg, const i32& mvar, const i32& mcon,
             const LayerField& ccur, const LayerField& cprev, const RemField& rcur,
             const RemField& rprev) {
  higher_order_pass(ntimelevel, twolevel_arg, mvar, mcon, ccur, cprev, rcur, rprev, 5);
  if (ICORRPASS(mvar) != 0)
    antidiffusive_pass(mvar, ccur, cprev, rcur, twolevel_arg != 1 ? rprev : RemField());
  if (mvar == 2) clear_temperature_surface_sources();
}

}  // namespace kova
