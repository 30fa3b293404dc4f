// Finite-strain (self-weight) consolidation of the bed for one sediment step, shared by both
// consolidation routines. Each layer is a control volume of fixed solids; the pore water moves
// through the faces by a gravity part (conductivity [m/s] times the buoyant specific gravity of
// the solids) and a consolidation part (conductivity times minus the slope of the effective
// stress against void ratio, times the void-ratio difference). The void ratios of a cell's
// layers come from one implicit tridiagonal system; the face discharges follow from its
// solution, each layer's void ratio from the water it loses, and the discharges [m/s] are then
// re-formed from the thickness changes so that every layer's water balance holds.
#include "common/blocks.hpp"
#include "common/tridiag.hpp"
#include "sediment/bed_thickness.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Elevation of the top and middle of every layer from the bed base; above the top layer the
// fields hold the layer's own thickness and half of it.
void layer_elevations(i32 l, i32 t) {
  ZLAYTOP(l, 0) = ZBEDB(l);
  for (i32 k = 1; k <= KB; ++k)
    ZLAYTOP(l, k) = k <= t ? ZLAYTOP(l, k - 1) + HBED(l, k) : HBED(l, k);
  ZBEDSURF(l) = ZLAYTOP(l, t);
  for (i32 k = 1; k <= KB; ++k)
    ZLAYMID(l, k) = k <= t ? 0.5f * (ZLAYTOP(l, k) + ZLAYTOP(l, k - 1)) : 0.5f * ZLAYTOP(l, k);
}

struct Column {
  i32 ng;
  StrainScheme scheme;
  StrainSurface surface;
  FArray<f32, 2>* ksnd;
};

void consolidate_cell(i32 l, const Column& c) {
  const i32 t = KBT(l);
  const f32 dt = DTSTEP;
  const bool mixed = c.ng == 2;
  FArray<f32, 2>& x = mixed ? BEDVOIDAUX : VRDBED;  // the void ratio the system solves for

  // 1. Geometry and solids thicknesses. A layer made this step (no solids at the previous
  // level) takes its current solids in place of the previous ones.
  layer_elevations(l, t);
  for (i32 k = 1; k <= t; ++k) {
    HSOLBED(l, k) = HBED(l, k) / (1.0f + VRDBED(l, k));
    HSOLBED1(l, k) = HBED1(l, k) / (1.0f + VRDBED1(l, k));
    if (!(HSOLBED1(l, k) > 0.0f)) HSOLBED1(l, k) = HSOLBED(l, k);
  }
  // Rows of the system: the layers holding solids, bottom up.
  i32 m = 0;
  for (i32 k = 1; k <= t; ++k)
    if (HSOLBED(l, k) > 0.0f) FSLAYER(l, ++m) = k;
  const bool on_current = c.scheme == StrainScheme::SystemOnCurrentSolids;
  FArray<f32, 2>& zsys = on_current ? HSOLBED : HSOLBED1;  // solids of the system
  FArray<f32, 2>& zupd = on_current ? HSOLBED1 : HSOLBED;  // solids of the update

  // 2, 3. Constitutive values; with both kinds the conductivities of the two fractions in
  // series, the sand term left out where there is no sand.
  for (i32 k = 1; k <= t; ++k) {
    const f32 e = x(l, k);
    SIGEFF(l, k) = FSTRSE(e, BEDCONSP1, BEDCONSP2, BEDCONSP3);
    DSIGEFF(l, k) = FDSTRSE(e, BEDCONSP1, BEDCONSP2, BEDCONSP3);
    KHYDBED(l, k) = FHYDCN(e, BEDCONSP4, BEDCONSP5, BEDCONSP6, ICONSOLFN);
    if (mixed) {
      const f32 es = BEDCONSAUX2(l, k);
      const f32 ns = es / (1.0f + es);
      (*c.ksnd)(l, k) = 2854.0f * ns * ns * BEDLAYA(l, k) * BEDLAYA(l, k);
      f32 resist = BEDLAYH(l, k) / KHYDBED(l, k);
      if (BEDLAYG(l, k) > 0.0f) resist += BEDLAYG(l, k) / (*c.ksnd)(l, k);
      if (resist > 0.0f) KHYDBED(l, k) = 1.0f / resist;
    }
  }
  // 5. Buoyant specific gravity of the solids.
  for (i32 k = 1; k <= KB; ++k) SGBUOY(l, k) = 0.0f;
  for (i32 k = 1; k <= t; ++k) {
    f32 sg = 0.0f;
    if (ISTRAN(6) > 0)
      for (i32 ns = 1; ns <= NSED; ++ns) sg += SEDCLASSP1(ns) * BEDVOLFRAC(l, k, ns);
    if (ISTRAN(7) > 0)
      for (i32 nx = 1; nx <= NSND; ++nx) sg += SEDCLASSP1(NSED + nx) * BEDVOLFRAC(l, k, NSED + nx);
    SGBUOY(l, k) = sg - 1.0f;
  }
  // 4, 6. Face conductivity, diffusivity and coefficients between neighbouring rows (the face
  // sits at the top of the lower row's layer), then the surface face of the top row: half its
  // layer to the surface.
  for (i32 k = 0; k <= KB; ++k) {
    DCONCOEF(l, k) = 0.0f;
    QSELFWT(l, k) = 0.0f;
  }
  for (i32 j = 1; j < m; ++j) {
    const i32 a = FSLAYER(l, j), b = FSLAYER(l, j + 1);
    const f32 za = zsys(l, a), zb = zsys(l, b);
    KHYDIF(l, a) = (za + zb) / (za / KHYDBED(l, a) + zb / KHYDBED(l, b));
    DCONIF(l, a) = (za * DSIGEFF(l, b) + zb * DSIGEFF(l, a)) / (za + zb) * KHYDIF(l, a);
    DCONCOEF(l, a) = 2.0f * DCONIF(l, a) / (za + zb);
    QSELFWT(l, a) = (za * SGBUOY(l, a) + zb * SGBUOY(l, b)) * KHYDIF(l, a) / (za + zb);
  }
  const f32 base = BEDQVS(l) * CELLAREAINV(l);
  QSELFWT(l, 0) = base;
  BEDLAYE(l, 0) = base;
  i32 top = 0;  // layer of the top row
  f32 es = 0.0f;
  bool surface_term = false;
  if (m > 0) {
    top = FSLAYER(l, m);
    KHYDIF(l, top) = KHYDBED(l, top);
    DCONIF(l, top) = DSIGEFF(l, top) * KHYDBED(l, top);
    DCONCOEF(l, top) = 2.0f * DCONIF(l, top) / zsys(l, top);
    QSELFWT(l, top) = SGBUOY(l, top) * KHYDIF(l, top);
    // 8. Surface void ratio. Without a stress slope at the surface there is no diffusive
    // exchange with it, and the zero-stress void ratio is not formed.
    if (c.surface == StrainSurface::FreshDeposit) {
      es = SEDCLASSP2(1);
      surface_term = true;
    } else if (c.surface == StrainSurface::ZeroStress && DSIGEFF(l, top) != 0.0f) {
      es = SIGEFF(l, top) / DSIGEFF(l, top) + x(l, top);
      surface_term = true;
    }
  }

  // 7. The system, row j for layer FSLAYER(l, j): w (u - e) z / dt = q below - q above.
  for (i32 j = 1; j <= m; ++j) {
    const i32 k = FSLAYER(l, j);
    const f32 z = zsys(l, k);
    const f32 w = mixed ? BEDLAYH(l, k) : 1.0f;
    const f32 qbelow = j > 1 ? QSELFWT(l, FSLAYER(l, j - 1)) : QSELFWT(l, 0);
    BEDWORK3(l, j) = j > 1 ? -dt * DCONCOEF(l, FSLAYER(l, j - 1)) / z : 0.0f;
    BEDWORK1(l, j) = j < m ? -dt * DCONCOEF(l, k) / z : 0.0f;
    BEDWORK2(l, j) = w - BEDWORK3(l, j) - BEDWORK1(l, j);
    BEDLAYD(l, j) = w * x(l, k) + dt * (qbelow - QSELFWT(l, k)) / z;
  }
  if (m > 0) {
    BEDWORK2(l, m) += dt * DCONCOEF(l, top) / zsys(l, top);
    if (surface_term) BEDLAYD(l, m) += dt * DCONCOEF(l, top) * es / zsys(l, top);
  }
  for (i32 k = 1; k <= t; ++k) {
    VRDBED1(l, k) = VRDBED(l, k);
    HBED1(l, k) = HBED(l, k);
  }
  // 9. Solve.
  solve_tridiagonal(l, m, BEDWORK3, BEDWORK2, BEDWORK1, BEDLAYD, BEDLAYF, BEDQWAT);

  // 10. Face discharges of the solution. The faces between two rows (and those of layers
  // without solids between them) carry the row face's discharge; the faces below the first
  // row carry the base inflow, those above the top row the surface discharge.
  for (i32 k = 1; k <= KB; ++k) BEDLAYE(l, k) = 0.0f;
  if (m > 0) {
    const i32 first = FSLAYER(l, 1);
    for (i32 k = 1; k < first; ++k) BEDLAYE(l, k) = base;
    for (i32 j = 1; j < m; ++j) {
      const i32 a = FSLAYER(l, j), b = FSLAYER(l, j + 1);
      const f32 q = QSELFWT(l, a) - (BEDQWAT(l, j + 1) - BEDQWAT(l, j)) * DCONCOEF(l, a);
      for (i32 k = a; k < b; ++k) BEDLAYE(l, k) = q;
    }
    f32 qs = 0.0f;
    if (c.surface != StrainSurface::Closed)
      qs = surface_term ? QSELFWT(l, top) - (es - BEDQWAT(l, m)) * DCONCOEF(l, top)
                        : QSELFWT(l, top);
    for (i32 k = top; k <= t; ++k) BEDLAYE(l, k) = qs;
  } else {
    for (i32 k = 1; k <= t; ++k) BEDLAYE(l, k) = base;
  }

  // 11. Void ratio from each layer's water balance. Layers without solids keep their state.
  for (i32 j = 1; j <= m; ++j) {
    const i32 k = FSLAYER(l, j);
    const f32 loss = (BEDLAYE(l, k) - BEDLAYE(l, k - 1)) * dt;
    if (!mixed) {
      VRDBED(l, k) = VRDBED1(l, k) - loss / zupd(l, k);
    } else {
      if (BEDLAYH(l, k) <= 0.0f) {
        BEDVOIDAUX(l, k) = 0.0f;
      } else {
        BEDVOIDAUX(l, k) = BEDVOIDAUX(l, k) - loss / (BEDLAYH(l, k) * zupd(l, k));
        if (BEDVOIDAUX(l, k) <= BEDCONSAUX2(l, k)) BEDVOIDAUX(l, k) = BEDCONSAUX2(l, k);
      }
      VRDBED(l, k) = BEDLAYH(l, k) * BEDVOIDAUX(l, k) + BEDLAYG(l, k) * BEDCONSAUX2(l, k);
    }
  }
  for (i32 k = t + 1; k <= KB; ++k) {
    VRDBED(l, k) = 0.0f;
    HBED(l, k) = 0.0f;
    HBEDREM(l, k) = 0.0;
    if (mixed) BEDVOIDAUX(l, k) = 0.0f;
  }
  // 12. Thickness of each layer with solids at constant solids, in double precision with its
  // remainder, and the discharges from the thickness changes, which close every layer's water
  // balance (a layer without solids keeps its thickness and passes the discharge below it on).
  BEDLAYE(l, 0) = BEDQVS(l) / CELLAREA(l);
  i32 below = 0;
  for (i32 j = 1; j <= m; ++j) {
    const i32 k = FSLAYER(l, j);
    for (i32 kk = below + 1; kk < k; ++kk) BEDLAYE(l, kk) = BEDLAYE(l, kk - 1);
    const f64 h1 = layer_thickness(l, k);
    set_layer_thickness(l, k, (f64(VRDBED(l, k)) + 1.0) * h1 / (f64(VRDBED1(l, k)) + 1.0));
    BEDLAYE(l, k) = BEDLAYE(l, k - 1) - f32(layer_thickness(l, k) - h1) * DTSTEPINV;
    below = k;
  }
  for (i32 k = below + 1; k <= t; ++k) BEDLAYE(l, k) = BEDLAYE(l, k - 1);
  layer_elevations(l, t);
  // 13. Porosity of both levels.
  for (i32 k = 1; k <= t; ++k) {
    HSOLBED(l, k) = HBED(l, k) / (1.0f + VRDBED(l, k));
    PORBED(l, k) = VRDBED(l, k) / (1.0f + VRDBED(l, k));
    PORBED1(l, k) = VRDBED1(l, k) / (1.0f + VRDBED1(l, k));
  }
  for (i32 k = t + 1; k <= KB; ++k) PORBED(l, k) = 0.0f;
}

}  // namespace

void finite_strain_step(i32 ng, StrainScheme scheme, StrainSurfaceOf surface_of,
                        FArray<f32, 2>& ksnd) {
  blocks_parallel(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const StrainSurface s = surface_of(l);
      if (s == StrainSurface::Skip) continue;
      consolidate_cell(l, Column{ng, scheme, s, &ksnd});
    }
  });
}

}  // namespace kova
