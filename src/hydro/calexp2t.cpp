// CALEXP2T: the explicit horizontal momentum terms of the two-time-level scheme, once per step
// before the external mode. Per face and layer (m4/s2): upwind advection of momentum by the layer
// flows, jet momentum of withdrawal/return pairs, Coriolis and grid-curvature forces, vegetation
// and device drag, horizontal diffusion, body, non-hydrostatic and wave forces; their depth sums
// for the external mode; and in layered runs the channel momentum exchange, the baroclinic
// terms at the layer interfaces and the interface shear forcing of the layer velocities.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "common/select.hpp"
#include "grid/neighbour_runs.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Work arrays kept from one call to the next; made and zeroed on the first call of a run.
struct Work {
  bool ready = false;
  FArray<f32, 2> WRMOMX{"WRMOMX"};    // jet momentum at U faces [m4/s2]
  FArray<f32, 2> WRMOMY{"WRMOMY"};    // jet momentum at V faces [m4/s2]
  FArray<f32, 2> CHMOMXD{"CHMOMXD"};  // x-momentum given up by link donor cells [m4/s2]
  FArray<f32, 2> CHMOMYD{"CHMOMYD"};  // y-momentum given up by link donor cells [m4/s2]
  FArray<f32, 2> CHMOMXR{"CHMOMXR"};  // x-momentum taken by link receiving cells [m4/s2]
  FArray<f32, 2> CHMOMYR{"CHMOMYR"};  // y-momentum taken by link receiving cells [m4/s2]
  FArray<f32, 2> NHDPDZ{"NHDPDZ"};    // vertical derivative of the non-hydrostatic pressure
  FArray<f32, 1> CORCOL{"CORCOL"};    // column sum of the Coriolis-curvature coefficient [m3/s]
  // Jet entries written by the last call: face array (1 U, 2 V), cell and layer of each.
  FArray<i32, 2> JETAT{"JETAT"};
  i32 njet = 0;
  FArray<i32, 1> LINKCELL{"LINKCELL"};  // distinct cells of the conducting link types
};

state::RunWork<Work> kept{"CALEXP2T"};

Work& work() {
  Work& w = *kept;
  return w;
}

void first_call(Work& w) {
  w.WRMOMX.allocate(LCDIM, KCDIM);
  w.WRMOMY.allocate(LCDIM, KCDIM);
  w.CHMOMXD.allocate(LCDIM, KCDIM);
  w.CHMOMYD.allocate(LCDIM, KCDIM);
  w.CHMOMXR.allocate(LCDIM, KCDIM);
  w.CHMOMYR.allocate(LCDIM, KCDIM);
  w.NHDPDZ.allocate(LCDIM, KCDIM);
  w.CORCOL.allocate(LCDIM);
  w.JETAT.allocate(3, 2 * std::max(NWRCELL, 1));
  w.njet = 0;
  w.LINKCELL.allocate(2 * std::max(NCHANDIM, 1));
  for (i32 l = 1; l <= LCDIM; ++l) {
    EXPTERMC(l) = 0.0f;
    EXPTERMD(l) = 0.0f;
    EXPTERME(l) = 0.0f;
    EXPTERMF(l) = 0.0f;
  }
  w.ready = true;
}

inline f32 upwind(f32 q, f32 below, f32 above) {
  return std::max(q, 0.0f) * below + std::min(q, 0.0f) * above;
}

// One upwind term of the two-layer form: the correction factor of the layer's side flow q and
// velocity phi, times the part qpart (the positive or the negative part of q), times phi. The
// factor is 0 where phi x q is 0, and then so is the term.
inline f32 corrected(f32 c, f32 q, f32 q1, f32 q2, f32 phi, f32 phi1, f32 phi2, f32 qpart) {
  if (!(std::fabs(phi * q) > 0.0f)) return 0.0f;
  const f32 f = 1.0f + (c * (q2 - q1) * (phi2 - phi1) / q) * phi;
  return f * qpart * phi;
}

// ---- Advection (horizontal fluxes, vertical fluxes, divergence).

template <class R>
void horizontal_fluxes_run(const R& r, i32 k0) {
  for (i32 k = k0; k <= KC; ++k) {
#pragma omp simd
    for (i32 l = r.first; l <= r.last; ++l) {
      const bool wet = CELLWET(l);
      const i32 ln = r.north(l), ls = r.south(l);
      TURBCOEFA(l, k) =
          keep_if(wet, upwind(0.5f * (QYLAY(l, k) + QYLAY(l - 1, k)), UVEL(ls, k), UVEL(l, k)));
      TURBCOEFC(l, k) =
          keep_if(wet, upwind(0.5f * (QYLAY(l, k) + QYLAY(ln, k)), VVEL(l, k), VVEL(ln, k)));
      TURBCOEFB(l, k) =
          keep_if(wet, upwind(0.5f * (QXLAY(l, k) + QXLAY(l + 1, k)), UVEL(l, k), UVEL(l + 1, k)));
      TURBCOEFD(l, k) =
          keep_if(wet, upwind(0.5f * (QXLAY(l, k) + QXLAY(ls, k)), VVEL(l - 1, k), VVEL(l, k)));
    }
  }
}

void horizontal_fluxes_standard(const CellBlock& b, i32 k0) {
  neighbour_runs(b.first, b.last, [&](const auto& r) { horizontal_fluxes_run(r, k0); });
}

// Layers 1 and 2 of a two-layer run with the correction of the layer shear; a dry cell keeps
// its fluxes and jet entries. Layers above 2 take the standard form.
void horizontal_fluxes_twolayer(const CellBlock& b, Work& w) {
  const f32 cb = C11APAR2, cc = C11APAR3, cad = C11APAR4;
  for (i32 l = b.first; l <= b.last; ++l) {
    if (!CELLWET(l)) continue;
    const i32 ln = LJPLUS(l), ls = LJMINUS(l);
    f32 qa[3], qc[3], qbb[3], qd[3];
    for (i32 k = 1; k <= 2; ++k) {
      qa[k] = 0.5f * (QYLAY(l, k) + QYLAY(l - 1, k));
      qc[k] = 0.5f * (QYLAY(l, k) + QYLAY(ln, k));
      qbb[k] = 0.5f * (QXLAY(l, k) + QXLAY(l + 1, k));
      qd[k] = 0.5f * (QXLAY(l, k) + QXLAY(ls, k));
    }
    for (i32 k = 1; k <= 2; ++k) {
      f32 q = qa[k];
      TURBCOEFA(l, k) =
          corrected(cad, q, qa[1], qa[2], UVEL(ls, k), UVEL(ls, 1), UVEL(ls, 2),
                    std::max(q, 0.0f)) +
          corrected(cad, q, qa[1], qa[2], UVEL(l, k), UVEL(l, 1), UVEL(l, 2), std::min(q, 0.0f));
      q = qc[k];
      TURBCOEFC(l, k) =
          corrected(cc, q, qc[1], qc[2], VVEL(l, k), VVEL(l, 1), VVEL(l, 2), std::max(q, 0.0f)) +
          corrected(cc, q, qc[1], qc[2], VVEL(ln, k), VVEL(ln, 1), VVEL(ln, 2), std::min(q, 0.0f));
      q = qbb[k];
      TURBCOEFB(l, k) =
          corrected(cb, q, qbb[1], qbb[2], UVEL(l, k), UVEL(l, 1), UVEL(l, 2), std::max(q, 0.0f)) +
          corrected(cb, q, qbb[1], qbb[2], UVEL(l + 1, k), UVEL(l + 1, 1), UVEL(l + 1, 2),
                    std::min(q, 0.0f));
      q = qd[k];
      TURBCOEFD(l, k) =
          corrected(cad, q, qd[1], qd[2], VVEL(l - 1, k), VVEL(l - 1, 1), VVEL(l - 1, 2),
                    std::max(q, 0.0f)) +
          corrected(cad, q, qd[1], qd[2], VVEL(l, k), VVEL(l, 1), VVEL(l, 2), std::min(q, 0.0f));
      w.WRMOMX(l, k) = 0.0f;
      w.WRMOMY(l, k) = 0.0f;
    }
  }
  if (KC > 2) horizontal_fluxes_standard(b, 3);
}

// Fluxes through the interior interfaces; the bed and the surface pass none.
void vertical_fluxes(const CellBlock& b) {
  for (i32 l = b.first; l <= b.last; ++l) {
    TRANCOEFA(l, 0) = TRANCOEFB(l, 0) = 0.0f;
    TRANCOEFA(l, KC) = TRANCOEFB(l, KC) = 0.0f;
  }
  neighbour_runs(b.first, b.last, [&](const auto& r) {
    for (i32 k = 1; k <= KC - 1; ++k) {
#pragma omp simd
      for (i32 l = r.first; l <= r.last; ++l) {
        const bool wet = CELLWET(l);
        const i32 ls = r.south(l);
        const f32 wu = 0.5f * AREAU(l) * (WVEL(l, k) + WVEL(l - 1, k));
        TRANCOEFA(l, k) = keep_if(wet, upwind(wu, UVEL(l, k), UVEL(l, k + 1)));
        const f32 wv = 0.5f * AREAV(l) * (WVEL(l, k) + WVEL(ls, k));
        TRANCOEFB(l, k) = keep_if(wet, upwind(wv, VVEL(l, k), VVEL(l, k + 1)));
      }
    }
  });
}

void centre_factors(const CellBlock& b) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      TURBCOEFB(l, k) = TURBCOEFB(l, k) * CELLFLAGB(l);
      TURBCOEFC(l, k) = TURBCOEFC(l, k) * CELLFLAGB(l);
    }
}

void divergence(const CellBlock& b, const Work& work_) {
  neighbour_runs(b.first, b.last, [&](const auto& r) {
    const Work& w = work_;  // read once from the capture, so that the loop vectorizes
    for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
      for (i32 l = r.first; l <= r.last; ++l) {
        const bool wet = CELLWET(l);
        const i32 ln = r.north(l), ls = r.south(l);
        FXMOM(l, k) = keep_if(wet, TURBCOEFB(l, k) - TURBCOEFB(l - 1, k) + TURBCOEFA(ln, k) -
                                       TURBCOEFA(l, k) + w.WRMOMX(l, k));
        FYMOM(l, k) = keep_if(wet, TURBCOEFD(l + 1, k) - TURBCOEFD(l, k) + TURBCOEFC(l, k) -
                                       TURBCOEFC(ls, k) + w.WRMOMY(l, k));
      }
  });
}

void boundary_list() {
  for (i32 nb = 1; nb <= NBCLIST; ++nb) {
    const i32 l = LBCFLAG(nb);
    const i32 lv = std::max(1, LBCFLAGV(nb));
    const i32 lu = std::max(1, LBCFLAGU(nb));
    for (i32 k = 1; k <= KC; ++k) {
      FXMOM(l, k) = FXMOM(l, k) * OBCFACD(l);
      FYMOM(l, k) = FYMOM(l, k) * OBCFACC(l);
      FXMOM(lv, k) = FXMOM(lv, k) * OBCFACD(lv);
      FYMOM(lu, k) = FYMOM(lu, k) * OBCFACC(lu);
    }
  }
}

void vertical_divergence(const CellBlock& b) {
  for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      const bool wet = CELLWET(l);
      const f32 fx = FXMOM(l, k), fy = FYMOM(l, k);
      FXMOM(l, k) =
          keep_if(wet, fx + (TRANCOEFA(l, k) - TRANCOEFA(l, k - 1)) * OBCFACD(l) * DZINTF(k), fx);
      FYMOM(l, k) =
          keep_if(wet, fy + (TRANCOEFB(l, k) - TRANCOEFB(l, k - 1)) * OBCFACC(l) * DZINTF(k), fy);
    }
}

// ---- Jets of withdrawal/return pairs.

// Assigns the jet momentum of every pair. The entries of the last call are cleared first: a jet
// that moves to the other cell of its pair (its series flow changed sign) leaves nothing behind.
void jet_momentum(Work& w) {
  for (i32 n = 1; n <= w.njet; ++n) {
    FArray<f32, 2>& a = w.JETAT(1, n) == 1 ? w.WRMOMX : w.WRMOMY;
    a(w.JETAT(2, n), w.JETAT(3, n)) = 0.0f;
  }
  w.njet = 0;
  auto put = [&w](i32 code, i32 l, i32 k, f32 m) {
    i32 which = 0, at = 0;
    switch (code) {
      case 1:
        which = 1, at = l;
        break;
      case 2:
        which = 2, at = l;
        break;
      case 3:
        which = 1, at = l + 1;
        break;
      case 4:
        which = 2, at = LJPLUS(l);
        break;
      default:
        return;
    }
    (which == 1 ? w.WRMOMX : w.WRMOMY)(at, k) = m;
    ++w.njet;
    w.JETAT(1, w.njet) = which;
    w.JETAT(2, w.njet) = at;
    w.JETAT(3, w.njet) = k;
  };
  for (i32 nwr = 1; nwr <= NWRCELL; ++nwr) {
    if (WRINT8(nwr) > 0) {
      const f32 f = WRFLOW(WRSERID(nwr));
      const bool out = f >= 0.0f;
      const i32 i = out ? WR_IU(nwr) : WR_ID(nwr);
      const i32 j = out ? WRIUP(nwr) : WRIDN(nwr);
      const i32 k = out ? WRJUP(nwr) : WRJDN(nwr);
      const f32 q = WRCARD(nwr) + std::fabs(f);
      const i32 l = LIJ(i, j);
      const f32 m = q * q / (H1P(l) * LAYERFRAC(k) * LAYERFRAC(k) * WRREAL10(nwr));
      put(WRINT8(nwr), l, k, m);
    }
    if (WRINT9(nwr) > 0) {
      const i32 k = WRJDN(nwr);
      const i32 l = LIJ(WR_ID(nwr), WRIDN(nwr));
      const f32 q = WRCARD(nwr) + WRFLOW(WRSERID(nwr));
      const f32 m = std::cos(0.017453f * WRREAL12(nwr)) * q * q /
                    (H1P(l) * LAYERFRAC(k) * LAYERFRAC(k) * WRREAL11(nwr));
      put(WRINT9(nwr), l, k, -m);
    }
  }
}

// ---- Coriolis and curvature.

inline f32 coriolis_coefficient(i32 l, i32 ln, i32 k) {
  return (EXPTERMG(l) * CELLAREA(l) + 0.5f * RAMPFAC * (VVEL(ln, k) + VVEL(l, k)) * GEOMU1(l) -
          0.5f * RAMPFAC * (UVEL(l + 1, k) + UVEL(l, k)) * GEOMV1(l)) *
         HP(l);
}

// The coefficient of every layer and its column sum per cell; the whole-domain total is then
// summed over the cells in order, so it does not depend on the block layout.
void coriolis_coefficients(const CellBlock& b, Work& w, bool all) {
  for (i32 l = b.first; l <= b.last; ++l) w.CORCOL(l) = 0.0f;
  // The switch fixed in the loop body and a choice of values in place of a branch: the loop
  // over the cells runs on several at once.
  with_switch(all, [&](auto allc) {
    constexpr bool kAll = decltype(allc)::value;
    neighbour_runs(b.first, b.last, [&](const auto& r) {
      for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
        for (i32 l = r.first; l <= r.last; ++l) {
          const f32 c = keep_if(kAll || CELLWET(l), coriolis_coefficient(l, r.north(l), k));
          FXYWORK(l, k) = c;
          w.CORCOL(l) = w.CORCOL(l) + c;
        }
    });
  });
}

void coriolis_zero(const CellBlock& b) {
  for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) CORCURU(l, k) = CORCURV(l, k) = 0.0f;
}

void coriolis_forces(const CellBlock& b, i32 k0) {
  neighbour_runs(b.first, b.last, [&](const auto& r) {
    for (i32 k = k0; k <= KC; ++k)
#pragma omp simd
      for (i32 l = r.first; l <= r.last; ++l) {
        const bool wet = CELLWET(l);
        const i32 ln = r.north(l), ls = r.south(l);
        const i32 lnw = r.northwest(l), lse = r.southeast(l);
        CORCURU(l, k) = keep_if(wet, 0.25f * OBCFACB(l) *
                                         ((VVEL(ln, k) + VVEL(l, k)) * FXYWORK(l, k) +
                                          (VVEL(lnw, k) + VVEL(l - 1, k)) * FXYWORK(l - 1, k)));
        CORCURV(l, k) = keep_if(wet, 0.25f * OBCFACA(l) *
                                         ((UVEL(l + 1, k) + UVEL(l, k)) * FXYWORK(l, k) +
                                          (UVEL(lse, k) + UVEL(ls, k)) * FXYWORK(ls, k)));
      }
  });
}

// Layers 1 and 2 of a two-layer run with the correction of the layer shear (dry cells are not
// touched); layers above 2 take the standard form.
void coriolis_forces_twolayer(const CellBlock& b) {
  const f32 c8 = C11APAR8, c9 = C11APAR9;
  const i32 last = std::min(b.last, LA);
  for (i32 l = b.first; l <= last; ++l) {
    if (!CELLWET(l)) continue;
    const i32 ln = LJPLUS(l), ls = LJMINUS(l);
    const i32 lnw = LIMINUSJPLUS(l), lse = LIPLUSJMINUS(l);
    f32 s[3], sp[3], t[3], tp[3];
    for (i32 k = 1; k <= 2; ++k) {
      s[k] = VVEL(ln, k) + VVEL(l, k);
      sp[k] = VVEL(lnw, k) + VVEL(l - 1, k);
      t[k] = UVEL(l + 1, k) + UVEL(l, k);
      tp[k] = UVEL(lse, k) + UVEL(ls, k);
    }
    const f32 a = c8 * (FXYWORK(l, 2) - FXYWORK(l, 1)) * (s[2] - s[1]);
    const f32 bb = c8 * (FXYWORK(l - 1, 2) - FXYWORK(l - 1, 1)) * (sp[2] - sp[1]);
    const f32 c = c9 * (FXYWORK(l, 2) - FXYWORK(l, 1)) * (t[2] - t[1]);
    const f32 d = c9 * (FXYWORK(ls, 2) - FXYWORK(ls, 1)) * (tp[2] - tp[1]);
    for (i32 k = 1; k <= 2; ++k) {
      CORCURU(l, k) =
          0.25f * OBCFACB(l) * (s[k] * FXYWORK(l, k) + sp[k] * FXYWORK(l - 1, k) + a + bb);
      CORCURV(l, k) = 0.25f * OBCFACA(l) * (t[k] * FXYWORK(l, k) + tp[k] * FXYWORK(ls, k) + c + d);
    }
  }
  if (KC > 2) coriolis_forces(b, 3);
}

// At a face next to an open boundary of radiation switch 2 the term uses the interior cell only.
void coriolis_one_sided() {
  for (i32 m = 1; m <= NOBCW; ++m) {
    if (LELBW(m) != 2) continue;
    const i32 e = OBCL2(m) + 1;
    for (i32 k = 1; k <= KC; ++k)
      CORCURU(e, k) = 0.5f * OBCFACB(e) * FXYWORK(e, k) * (VVEL(LJPLUS(e), k) + VVEL(e, k));
  }
  for (i32 m = 1; m <= NOBCE; ++m) {
    if (LELBE(m) != 2) continue;
    const i32 l = OBCL3(m), lnw = LIMINUSJPLUS(l);
    for (i32 k = 1; k <= KC; ++k)
      CORCURU(l, k) = 0.5f * OBCFACB(l) * FXYWORK(l - 1, k) * (VVEL(lnw, k) + VVEL(l - 1, k));
  }
  for (i32 m = 1; m <= NOBCS; ++m) {
    if (LELBS(m) != 2) continue;
    const i32 n = LJPLUS(OBCL1(m));
    for (i32 k = 1; k <= KC; ++k)
      CORCURV(n, k) = 0.5f * OBCFACA(n) * FXYWORK(n, k) * (UVEL(n + 1, k) + UVEL(n, k));
  }
  for (i32 m = 1; m <= NOBCN; ++m) {
    if (LELBN(m) != 2) continue;
    const i32 l = OBCL4(m), ls = LJMINUS(l), lse = LIPLUSJMINUS(l);
    for (i32 k = 1; k <= KC; ++k)
      CORCURV(l, k) = 0.5f * OBCFACA(l) * FXYWORK(ls, k) * (UVEL(lse, k) + UVEL(ls, k));
  }
}

// ---- Drag, diffusion, body, non-hydrostatic and wave forces.

// Vegetation drag per face and layer from the face speed; the depth mean goes to the external
// mode as a drag frequency, the deviation from it to the layer terms; devices add their depth
// totals.
void vegetation_drag(const CellBlock& b) {
  for (i32 l = b.first; l <= b.last; ++l) EXPTERMA(l) = EXPTERMB(l) = 0.0f;
  for (i32 k = 1; k <= KC; ++k) {
    const f32 dz = LAYERFRAC(k);
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!CELLWET(l)) continue;
      const i32 ln = LJPLUS(l), ls = LJMINUS(l);
      const f32 vbar =
          0.25f * (VVEL(l, k) + VVEL(l - 1, k) + VVEL(ln, k) + VVEL(LIMINUSJPLUS(l), k));
      EXPLKB(l, k) = std::sqrt(UVEL(l, k) * UVEL(l, k) + vbar * vbar) * FACEU(l) * EXPLKB(l, k);
      const f32 ubar =
          0.25f * (UVEL(l, k) + UVEL(l + 1, k) + UVEL(ls, k) + UVEL(LIPLUSJMINUS(l), k));
      EXPLKA(l, k) = std::sqrt(ubar * ubar + VVEL(l, k) * VVEL(l, k)) * FACEV(l) * EXPLKA(l, k);
      EXPTERMB(l) = EXPTERMB(l) + EXPLKB(l, k) * dz;
      EXPTERMA(l) = EXPTERMA(l) + EXPLKA(l, k) * dz;
    }
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!CELLWET(l)) continue;
      FXMOM(l, k) = FXMOM(l, k) + (EXPLKB(l, k) - EXPTERMB(l)) * UVEL(l, k) * AREAU(l);
      FYMOM(l, k) = FYMOM(l, k) + (EXPLKA(l, k) - EXPTERMA(l)) * VVEL(l, k) * AREAV(l);
    }
  const f32 rkc = static_cast<f32>(KC);
  for (i32 l = b.first; l <= b.last; ++l) {
    EXPTERMB(l) = EXPTERMB(l) * (VFLOWHD(l) * rkc);
    EXPTERMA(l) = EXPTERMA(l) * (UFLOWHD(l) * rkc);
  }
  if (MHKSWITCH) {
    for (i32 l = b.first; l <= b.last; ++l) {
      EXPTERMA(l) = EXPTERMA(l) + (MHKDRAGV1(l) + MHKDRAGV2(l)) * UFLOWHD(l);
      EXPTERMB(l) = EXPTERMB(l) + (MHKDRAGU1(l) + MHKDRAGU2(l)) * VFLOWHD(l);
    }
  }
}

void horizontal_diffusion(const CellBlock& b) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!CELLWET(l)) continue;
      FXMOM(l, k) = FXMOM(l, k) - (HDMFLKD(l, k) + HDMFLKC(l, k));
      FYMOM(l, k) = FYMOM(l, k) - (HDMFLKB(l, k) + HDMFLKA(l, k));
    }
}

void body_force_all_layers() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      FXMOM(l, k) = FXMOM(l, k) - YLENU(l) * HU(l) * EXPINPB(l, k);
      FYMOM(l, k) = FYMOM(l, k) - XLENV(l) * HV(l) * EXPINPA(l, k);
    }
}

void body_force_surface() {
  const f32 r = 1.0f / LAYERFRAC(KC);
  for (i32 l = 2; l <= LA; ++l) {
    FXMOM(l, KC) = FXMOM(l, KC) - r * YLENU(l) * HU(l) * EXPINPB(l, KC);
    FYMOM(l, KC) = FYMOM(l, KC) - r * XLENV(l) * HV(l) * EXPINPA(l, KC);
  }
}

// Gradient of the non-hydrostatic pressure along the layer, corrected for the slope of the layer
// (bed slope plus depth change times the sigma of the layer centre).
void nonhydrostatic(Work& w) {
  for (i32 l = 2; l <= LA; ++l) {
    w.NHDPDZ(l, 1) = (EXPLKC(l, 2) - EXPLKC(l, 1)) * 2.0f / (LAYERFRAC(1) + LAYERFRAC(2));
    w.NHDPDZ(l, KC) =
        (EXPLKC(l, KC) - EXPLKC(l, KC - 1)) * 2.0f / (LAYERFRAC(KC) + LAYERFRAC(KC - 1));
  }
  for (i32 k = 2; k <= KC - 1; ++k)
    for (i32 l = 2; l <= LA; ++l)
      w.NHDPDZ(l, k) = (EXPLKC(l, k + 1) - EXPLKC(l, k - 1)) * 2.0f /
                       (2.0f * LAYERFRAC(k) + LAYERFRAC(k + 1) + LAYERFRAC(k - 1));
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      FXMOM(l, k) = FXMOM(l, k) + FACEU(l) * YLENU(l) *
                                      ((EXPLKC(l, k) - EXPLKC(l - 1, k)) * HU(l) -
                                       (BELV(l) - BELV(l - 1) + (HP(l) - HP(l - 1)) * ZCEN(k)) *
                                           0.5f * (w.NHDPDZ(l, k) + w.NHDPDZ(l - 1, k)));
      FYMOM(l, k) = FYMOM(l, k) + FACEV(l) * XLENV(l) *
                                      ((EXPLKC(l, k) - EXPLKC(ls, k)) * HV(l) -
                                       (BELV(l) - BELV(ls) + (HP(l) - HP(ls)) * ZCEN(k)) * 0.5f *
                                           (w.NHDPDZ(l, k) + w.NHDPDZ(ls, k)));
    }
}

void wave_forces(const CellBlock& b, f32 ramp) {
  const bool wetonly = WETDRY >= 1;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!WAVEMASK(l) || (wetonly && !CELLWET(l))) continue;
      FXMOM(l, k) = FXMOM(l, k) + OBCFACD(l) * ramp * WAVERADB(l, k);
      FYMOM(l, k) = FYMOM(l, k) + OBCFACC(l) * ramp * WAVERADA(l, k);
    }
}

void depth_sums(const CellBlock& b) {
  // A dry cell keeps its sums; the switch fixed in the loop body and a choice of values in
  // place of a branch let the loop over the cells run on several at once.
  with_switch(WETDRY < 1, [&](auto allc) {
    constexpr bool kAll = decltype(allc)::value;
    for (i32 k = 1; k <= KC; ++k) {
      const f32 dz = LAYERFRAC(k);
#pragma omp simd
      for (i32 l = b.first; l <= b.last; ++l) {
        const bool on = kAll || CELLWET(l);
        EXPTERMF(l) = keep_if(on, EXPTERMF(l) + CORCURU(l, k) * dz, EXPTERMF(l));
        EXPTERME(l) = keep_if(on, EXPTERME(l) + CORCURV(l, k) * dz, EXPTERME(l));
        EXPTERMD(l) = keep_if(on, EXPTERMD(l) + FXMOM(l, k) * dz, EXPTERMD(l));
        EXPTERMC(l) = keep_if(on, EXPTERMC(l) + FYMOM(l, k) * dz, EXPTERMC(l));
      }
    }
  });
}

// ---- Subgrid-channel momentum exchange.

// Partner cell of a conducting link type (1 or 2), 0 for any other type.
inline i32 link_partner(i32 n) {
  if (CHANTYPE(n) == 1) return CHANLCHAN(n);
  if (CHANTYPE(n) == 2) return CHANLHOST(n);
  return 0;
}

// The momentum that each link's flow carries out of its donor cell, in the donor's grid
// directions, and the same vector delivered to the receiving cell, turned into the receiver's
// grid directions; then each link cell's momentum shared among its open faces. A positive link
// flow runs from the partner cell into CHANLCHAN2.
void channel_exchange(Work& w) {
  i32 ncell = 0;
  for (i32 n = 1; n <= NCHANCON; ++n) {
    const i32 b = link_partner(n);
    if (b == 0) continue;
    w.LINKCELL(++ncell) = CHANLCHAN2(n);
    w.LINKCELL(++ncell) = b;
  }
  i32* first = w.LINKCELL.data();
  std::sort(first, first + ncell);
  ncell = static_cast<i32>(std::unique(first, first + ncell) - first);
  for (i32 i = 1; i <= ncell; ++i) {
    const i32 l = w.LINKCELL(i);
    for (i32 k = 1; k <= KC; ++k)
      w.CHMOMXD(l, k) = w.CHMOMYD(l, k) = w.CHMOMXR(l, k) = w.CHMOMYR(l, k) = 0.0f;
  }

  for (i32 n = 1; n <= NCHANCON; ++n) {
    const i32 b = link_partner(n);
    if (b == 0) continue;
    const i32 a = CHANLCHAN2(n);
    const f32 q = CHANTYPE(n) == 1 ? CHANFLOWB(n) : CHANFLOWA(n);
    if (q == 0.0f) continue;
    const i32 d = q > 0.0f ? b : a;  // donor
    const i32 r = q > 0.0f ? a : b;  // receiver
    const f32 aq = std::fabs(q);
    const f32 det = ROTUE(r) * ROTVN(r) - ROTUN(r) * ROTVE(r);
    for (i32 k = 1; k <= KC; ++k) {
      const f32 tx = -0.5f * LAYERFRAC(k) * aq * (UVEL(d, k) + UVEL(d + 1, k));
      const f32 ty = -0.5f * LAYERFRAC(k) * aq * (VVEL(d, k) + VVEL(LJPLUS(d), k));
      w.CHMOMXD(d, k) = w.CHMOMXD(d, k) + tx;
      w.CHMOMYD(d, k) = w.CHMOMYD(d, k) + ty;
      const f32 east = ROTUE(d) * tx + ROTVE(d) * ty;
      const f32 north = ROTUN(d) * tx + ROTVN(d) * ty;
      const f32 xr = (ROTVN(r) * east - ROTVE(r) * north) / det;
      const f32 yr = (ROTUE(r) * north - ROTUN(r) * east) / det;
      w.CHMOMXR(r, k) = w.CHMOMXR(r, k) - xr;
      w.CHMOMYR(r, k) = w.CHMOMYR(r, k) - yr;
    }
  }

  // A value subtracted from an outflow-minus-inflow term adds to the momentum of the face.
  auto share_x = [](i32 l, i32 k, f32 x) {
    if (x == 0.0f) return;
    const f32 wt = std::max(FACEU(l) + FACEU(l + 1), 1.0f);
    FXMOM(l, k) = FXMOM(l, k) - FACEU(l) * x / wt;
    FXMOM(l + 1, k) = FXMOM(l + 1, k) - FACEU(l + 1) * x / wt;
  };
  auto share_y = [](i32 l, i32 k, f32 y) {
    if (y == 0.0f) return;
    const i32 ln = LJPLUS(l);
    const f32 wt = std::max(FACEV(l) + FACEV(ln), 1.0f);
    FYMOM(l, k) = FYMOM(l, k) - FACEV(l) * y / wt;
    FYMOM(ln, k) = FYMOM(ln, k) - FACEV(ln) * y / wt;
  };
  for (i32 k = 1; k <= KC; ++k)
    for (i32 i = 1; i <= ncell; ++i) {
      const i32 l = w.LINKCELL(i);
      if (l < 2 || l > LA) continue;
      share_x(l, k, w.CHMOMXR(l, k));
      share_y(l, k, w.CHMOMYR(l, k));
      share_x(l, k, w.CHMOMXD(l, k));
      share_y(l, k, w.CHMOMYD(l, k));
    }
}

// ---- Interface terms for the internal mode.

// Baroclinic pressure-gradient term at interface K of the U face (across = L-1) or the V face
// (across = LJMINUS(L)) of cell L, by the discretisation of MOMOPT12.
struct Face {
  i32 l, n;  // own cell, cell across the face
  f32 g;     // GBUOY x face weight x face depth
  f32 h;     // face depth
};

inline f32 db(Face f, i32 k) { return BUOY(f.l, k) - BUOY(f.n, k); }
inline f32 sj(Face f, i32 k) {
  return BUOY(f.l, k) - BUOY(f.l, k - 1) + BUOY(f.n, k) - BUOY(f.n, k - 1);
}
inline f32 ez(Face f, i32 k) { return BELV(f.l) - BELV(f.n) + (HP(f.l) - HP(f.n)) * ZINTF(k); }

inline f32 baroclinic_interface(Face f, i32 k) {
  return f.g * (f.h * (LAYERFRAC(k + 1) * db(f, k + 1) + LAYERFRAC(k) * db(f, k)) -
                sj(f, k + 1) * ez(f, k));
}

inline f32 baroclinic_bottom(Face f) {
  return f.g * (0.5f * f.h *
                    (2.0f * LAYERFRAC(1) * db(f, 1) + 1.5f * LAYERFRAC(2) * db(f, 2) +
                     0.5f * LAYERFRAC(3) * db(f, 3)) -
                0.25f * sj(f, 3) * ez(f, 2) - 0.5f * sj(f, 2) * ez(f, 1));
}

inline f32 baroclinic_top(Face f) {
  const i32 kc = KC, ks = KC - 1;
  return f.g * (0.5f * f.h *
                    (2.0f * LAYERFRAC(kc) * db(f, kc) + 1.5f * LAYERFRAC(kc - 1) * db(f, kc - 1) +
                     0.5f * LAYERFRAC(kc - 2) * db(f, kc - 2)) -
                0.5f * sj(f, kc) * ez(f, ks) - 0.25f * sj(f, kc - 1) * ez(f, ks - 1));
}

inline f32 baroclinic_inner(Face f, i32 k) {
  return f.g *
         (0.5f * f.h *
              (0.5f * LAYERFRAC(k - 1) * db(f, k - 1) + 1.5f * LAYERFRAC(k) * db(f, k) +
               1.5f * LAYERFRAC(k + 1) * db(f, k + 1) + 0.5f * LAYERFRAC(k + 2) * db(f, k + 2)) -
          0.25f * sj(f, k + 2) * ez(f, k + 1) - 0.5f * sj(f, k + 1) * ez(f, k) -
          0.25f * sj(f, k) * ez(f, k - 1));
}

// Depth-weighted form: the buoyancies weighted by the centre depths, levels at the layer centres.
inline f32 baroclinic_weighted(Face f, f32 wgb, i32 k) {
  auto p = [](i32 c, i32 j) { return HP(c) * BUOY(c, j); };
  auto z = [](i32 c, i32 j) { return HP(c) * ZCEN(j) * BUOY(c, j); };
  const i32 l = f.l, n = f.n;
  return f.g *
             ((p(l, k + 1) - p(n, k + 1)) * LAYERFRAC(k + 1) + (p(l, k) - p(n, k)) * LAYERFRAC(k)) -
         wgb * (BELV(l) - BELV(n)) * (p(l, k + 1) - p(l, k) + p(n, k + 1) - p(n, k)) -
         wgb * (HP(l) - HP(n)) * (z(l, k + 1) - z(l, k) + z(n, k + 1) - z(n, k));
}

inline Face u_face(i32 l) { return Face{l, l - 1, GBUOY * WETDRYB(l) * HU(l), HU(l)}; }
inline Face v_face(i32 l, i32 ls) { return Face{l, ls, GBUOY * WETDRYA(l) * HV(l), HV(l)}; }
inline Face v_face(i32 l) { return v_face(l, LJMINUS(l)); }

// One interface of every cell of a run by the form given. Each cell's term is its own, so the
// loops run on several cells at once (the stores cannot change what the forms read); the forms
// take the face by value, so that it stays in registers and does not stop that.
template <class R, class F>
void baroclinic_pass(const R& r, i32 k, F&& form) {
#pragma omp simd
  for (i32 l = r.first; l <= r.last; ++l) BCLINX(l, k) = form(u_face(l));
#pragma omp simd
  for (i32 l = r.first; l <= r.last; ++l) BCLINY(l, k) = form(v_face(l, r.south(l)));
}

// The baroclinic terms of every interface of the block's cells, by the form of MOMOPT12.
void baroclinic_terms(const CellBlock& b) {
  const i32 ks = KC - 1;
  if (MOMOPT12 == 0 || (MOMOPT12 == 1 && KC == 2)) {
    neighbour_runs(b.first, b.last, [&](const auto& r) {
      for (i32 k = 1; k <= ks; ++k)
        baroclinic_pass(r, k, [k](Face f) { return baroclinic_interface(f, k); });
    });
  } else if (MOMOPT12 == 1) {
    neighbour_runs(b.first, b.last, [&](const auto& r) {
      baroclinic_pass(r, 1, [](Face f) { return baroclinic_bottom(f); });
      baroclinic_pass(r, ks, [](Face f) { return baroclinic_top(f); });
      if (KC >= 4)
        for (i32 k = 2; k <= ks - 1; ++k)
          baroclinic_pass(r, k, [k](Face f) { return baroclinic_inner(f, k); });
    });
  } else if (MOMOPT12 == 2) {
    for (i32 k = 1; k <= ks; ++k) {
      for (i32 l = b.first; l <= b.last; ++l)
        BCLINX(l, k) = baroclinic_weighted(u_face(l), GBUOY * WETDRYB(l), k);
      for (i32 l = b.first; l <= b.last; ++l)
        BCLINY(l, k) = baroclinic_weighted(v_face(l), GBUOY * WETDRYA(l), k);
    }
  }
}

// Right-hand sides of the shear equations of the internal mode at the interior interfaces: the
// shear as a rate, the difference of the layer forces and the baroclinic term, weighted by the
// interface coefficient; the wind stress enters at the uppermost interface.
void interface_shear(const CellBlock& b) {
  const i32 ks = KC - 1;
  for (i32 l = b.first; l <= b.last; ++l) WTEMP(l, KC) = DZAUXLK(l, KC) = 0.0f;
  const f32 rate = DTSTEPINV, ramp = RAMPFAC;
  for (i32 k = 1; k <= ks; ++k) {
    const f32 wk = LAYERW8(k);
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      const bool wet = CELLWET(l);
      WTEMP(l, k) = keep_if(wet, wk * ((UVEL(l, k + 1) - UVEL(l, k)) * HU(l) * rate +
                                       (CORCURU(l, k + 1) - CORCURU(l, k) + BCLINX(l, k) +
                                        (FXMOM(l, k) - FXMOM(l, k + 1)) * ramp) *
                                           AREAUINV(l)));
      DZAUXLK(l, k) = keep_if(wet, wk * ((VVEL(l, k + 1) - VVEL(l, k)) * HV(l) * rate +
                                         (CORCURV(l, k) - CORCURV(l, k + 1) + BCLINY(l, k) +
                                          (FYMOM(l, k) - FYMOM(l, k + 1)) * ramp) *
                                             AREAVINV(l)));
    }
  }
  if (NWINDSER > 0) {
    const f32 w2 = LAYERW2(ks);
    for (i32 l = b.first; l <= b.last; ++l) {
      WTEMP(l, ks) = WTEMP(l, ks) - w2 * WINDSTRY(l);
      DZAUXLK(l, ks) = DZAUXLK(l, ks) - w2 * WINDSTRX(l);
    }
  }
}

}  // namespace

void CALEXP2T() {
  Work& w = work();
  if (!w.ready || w.WRMOMX.extent(1) != LCDIM || w.WRMOMX.extent(2) != KCDIM ||
      w.JETAT.extent(2) < 2 * NWRCELL || w.LINKCELL.extent(1) < 2 * NCHANCON)
    first_call(w);

  DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;
  DTSTEPINV = 1.0f / DTSTEP;
  if (N == 1 && IDEBUG) remove_if_exists(out_path("MFLUX.DIA"));
  const bool waves = ISWAVE == 2 || ISWAVE == 4;
  f32 waveramp = 1.0f;
  if (waves && N + NSTEPSBEFORE < WAVECOUNT)
    waveramp = 0.5f - 0.5f * std::cos(PI * static_cast<f32>(N + NSTEPSBEFORE) /
                                      static_cast<f32>(WAVECOUNT));

  const bool twolayer = MOMFLAG2 == 1 && KC >= 2;
  const bool coriolis = MOMSRCLOG;
  const bool wholedomain = C8OPT6 != 0;
  const bool channels = KC > 1 && NCHANCON > 0 && CHANOPTION == 3;
  const bool buoyant = BUOYSCALE > 1e-6f;
  const i32 run_cells = cache_run_cells(14, KC);
  f32 cortotal = 0.0f;

  parallel_region([&] {
    auto through_lc = [](auto&& body) { blocks_static(NDOMAIN, DOMAINSIZE, LC, body); };
    auto through_la = [](auto&& body) { blocks_static(NDOMAIN, DOMAINSIZE, LA, body); };

    through_lc([](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l)
        EXPTERMC(l) = EXPTERMD(l) = EXPTERME(l) = EXPTERMF(l) = 0.0f;
    });
    if (twolayer)
      through_lc([&w](const CellBlock& b) { horizontal_fluxes_twolayer(b, w); });
    else
      through_lc([](const CellBlock& b) { horizontal_fluxes_standard(b, 1); });
    single_section([&w] { jet_momentum(w); });
    through_la([](const CellBlock& b) { vertical_fluxes(b); });
    if (BCEXTRAN > 0) through_la([](const CellBlock& b) { centre_factors(b); });

    single_section([&cortotal] { cortotal = 0.0f; });
    if (coriolis) {
      through_la([&](const CellBlock& b) { coriolis_coefficients(b, w, wholedomain); });
      single_section([&] {
        f32 total = 0.0f;
        for (i32 l = 2; l <= LA; ++l) total += w.CORCOL(l);
        cortotal = std::fabs(total);
      });
      if (cortotal < 1e-7f) through_la([](const CellBlock& b) { coriolis_zero(b); });
    }
    if (cortotal > 1e-7f) {
      if (twolayer)
        through_lc([](const CellBlock& b) { coriolis_forces_twolayer(b); });
      else
        through_lc([](const CellBlock& b) { coriolis_forces(b, 1); });
    }
    single_section([] { coriolis_one_sided(); });

    through_lc([&w](const CellBlock& b) { divergence(b, w); });
    single_section([] { boundary_list(); });
    if (VEGOPTION > 0) {
      if (MHKSWITCH) single_section([] { MHKPWRDIS(); });
      through_lc([](const CellBlock& b) { vegetation_drag(b); });
    }
    if (HDIFFOPT > 0) through_la([](const CellBlock& b) { horizontal_diffusion(b); });
    if (MOMOPT8 == 1) single_section([] { body_force_all_layers(); });
    if (MOMOPT8 == 2) single_section([] { body_force_surface(); });
    if (KC > 1 && NONHYDOPT > 0) single_section([&w] { nonhydrostatic(w); });
    if (waves) through_la([waveramp](const CellBlock& b) { wave_forces(b, waveramp); });

    // The depth sums, the vertical divergence, the baroclinic terms and the interface shears
    // take no neighbour of what the others write (the baroclinic terms read the buoyancy and
    // the depths across the face, which none of them changes): without the channel exchange
    // between them they run one after the other over runs of cells whose fields (about 14 of
    // the layers) stay in the cache.
    auto interface_terms = [buoyant](const CellBlock& r) {
      if (buoyant) baroclinic_terms(r);
      interface_shear(r);
    };
    if (KC > 1 && !channels) {
      through_lc([&](const CellBlock& b) {
        cache_runs(b, run_cells, [&](const CellBlock& r) {
          depth_sums(r);
          vertical_divergence(r);
          interface_terms(r);
        });
      });
    } else {
      through_lc([](const CellBlock& b) { depth_sums(b); });
      if (KC > 1) {
        through_lc([](const CellBlock& b) { vertical_divergence(b); });
        single_section([&w] { channel_exchange(w); });
        through_lc(interface_terms);
      }
    }
  });
}

LinkMomentum calexp2t_link_momentum() {
  const Work& w = work();
  return {w.CHMOMXD, w.CHMOMYD, w.CHMOMXR, w.CHMOMYR};
}

}  // namespace kova
