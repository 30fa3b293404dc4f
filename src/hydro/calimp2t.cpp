// CALIMP2T: the explicit half of the two-time-level semi-implicit momentum step. Per face and
// layer a predictor of the layer flow (m2/s per unit layer fraction) with the vertical stress
// divergence and the surface slope at half the step (their other half is implicit, in the
// external mode and the layer-velocity solve), and the wave stress, upwind advection,
// Coriolis-curvature force and baroclinic gradient at the full step, as nothing implicit adds to
// them; its depth integral times the face width (m3/s) for the external mode, and the right-hand
// sides of the interface shear equations for the layer velocities. Runs on the calling thread,
// once per step before the external mode.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The mean of two flows as a quarter of twice the one plus twice the other.
inline f32 mean(f32 a, f32 b) { return 0.25f * (2.0f * a + 2.0f * b); }

inline f32 upwind(f32 q, f32 below, f32 above) {
  return std::max(q, 0.0f) * below + std::min(q, 0.0f) * above;
}

// Interior interfaces that carry fluxes: none with one layer, where interface 1 is the surface.
inline i32 interior() { return KC - 1; }

// Upwind divergence of the x-momentum flux of the U control volumes into MOMFX.
void advect_u() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l)
      QXTRAN(l, k) = QYTRAN(l, k) = TURBCOEFA(l, k) = TURBCOEFB(l, k) = 0.0f;
  for (i32 k = 0; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) QZTRAN(l, k) = TRANCOEFA(l, k) = 0.0f;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      QXTRAN(l, k) = mean(QXLAY(l, k), QXLAY(l + 1, k));
      QYTRAN(l, k) = mean(QYLAY(l, k), QYLAY(l - 1, k));
    }
  if (BCEXTRAN >= 1)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        QXTRAN(l, k) = QXTRAN(l, k) * CELLFLAGB(l);
        QYTRAN(l, k) = QYTRAN(l, k) * CELLFLAGB(l);
      }
  for (i32 k = 1; k <= interior(); ++k)
    for (i32 l = 2; l <= LA; ++l)
      QZTRAN(l, k) = mean(WVEL(l, k) * CELLAREA(l), WVEL(l - 1, k) * CELLAREA(l - 1));
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      TURBCOEFB(l, k) = upwind(QXTRAN(l, k), UVEL(l, k), UVEL(l + 1, k));
      TURBCOEFA(l, k) = upwind(QYTRAN(l, k), UVEL(LJMINUS(l), k), UVEL(l, k));
    }
  for (i32 k = 1; k <= interior(); ++k)
    for (i32 l = 2; l <= LA; ++l)
      TRANCOEFA(l, k) = upwind(QZTRAN(l, k), UVEL(l, k), UVEL(l, k + 1));
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      MOMFX(l, k) =
          TURBCOEFB(l, k) - TURBCOEFB(l - 1, k) + TURBCOEFA(LJPLUS(l), k) - TURBCOEFA(l, k);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      MOMFX(l, k) = MOMFX(l, k) + (TRANCOEFA(l, k) - TRANCOEFA(l, k - 1)) * DZINTF(k);
}

// Upwind divergence of the y-momentum flux of the V control volumes into MOMFY.
void advect_v() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l)
      QXTRAN(l, k) = QYTRAN(l, k) = TURBCOEFC(l, k) = TURBCOEFD(l, k) = 0.0f;
  for (i32 k = 0; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) QZTRAN(l, k) = TRANCOEFB(l, k) = 0.0f;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      QYTRAN(l, k) = CELLFLAGB(l) * mean(QYLAY(l, k), QYLAY(LJPLUS(l), k));
      QXTRAN(l, k) = mean(QXLAY(l, k), QXLAY(LJMINUS(l), k));
    }
  for (i32 k = 1; k <= interior(); ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      QZTRAN(l, k) = mean(WVEL(l, k) * CELLAREA(l), WVEL(ls, k) * CELLAREA(ls));
    }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      TURBCOEFD(l, k) = upwind(QXTRAN(l, k), VVEL(l - 1, k), VVEL(l, k));
      TURBCOEFC(l, k) = upwind(QYTRAN(l, k), VVEL(l, k), VVEL(LJPLUS(l), k));
    }
  for (i32 k = 1; k <= interior(); ++k)
    for (i32 l = 2; l <= LA; ++l)
      TRANCOEFB(l, k) = upwind(QZTRAN(l, k), VVEL(l, k), VVEL(l, k + 1));
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      MOMFY(l, k) = TURBCOEFD(l + 1, k) - TURBCOEFD(l, k) + TURBCOEFC(l, k) -
                    TURBCOEFC(LJMINUS(l), k) + (TRANCOEFB(l, k) - TRANCOEFB(l, k - 1)) * DZINTF(k);
}

}  // namespace

void CALIMP2T() {
  DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;
  DTSTEPINV = 1.0f / DTSTEP;
  const f32 half = 0.5f * DTSTEP;
  const i32 ks = interior();  // with one layer no interface terms are formed

  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l)
      SCRLK1(l, k) = SCRLK2(l, k) = SCRLK3(l, k) = SCRLK4(l, k) = SCRLK5(l, k) = SCRLK6(l, k) =
          SCRLK7(l, k) = SCRLK8(l, k) = 0.0f;
  for (i32 l = 1; l <= LC; ++l) {
    SCRL1(l) = SCRL2(l) = SCRL3(l) = SCRL4(l) = 0.0f;
    EXPTERMC(l) = EXPTERMD(l) = EXPTERME(l) = EXPTERMF(l) = 0.0f;
  }

  // Turbulent stress at the bottom and the top of every layer: bed stress, interface shear
  // stresses, surface stress.
  for (i32 l = 2; l <= LA; ++l) {
    SCRLK7(l, 1) = HDMTACC3(l);
    SCRLK1(l, 1) = HDMTACC1(l);
    SCRLK8(l, KC) = WINDSTRY(l);
    SCRLK2(l, KC) = WINDSTRX(l);
  }
  for (i32 k = 1; k <= ks; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SCRLK8(l, k) = (UVEL(l, k + 1) - UVEL(l, k)) * DZINTFB(k) / UVINTF2(l, k);
      SCRLK2(l, k) = (VVEL(l, k + 1) - VVEL(l, k)) * DZINTFB(k) / UVINTF1(l, k);
    }
  for (i32 k = 1; k <= KC - 1; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SCRLK7(l, k + 1) = SCRLK8(l, k);
      SCRLK1(l, k + 1) = SCRLK2(l, k);
    }

  for (i32 k = 1; k <= KC; ++k) {
    const f32 d = half * DZINTF(k);
    for (i32 l = 2; l <= LA; ++l) {
      SCRLK4(l, k) = FACEFACU(l) * QXLAY(l, k) + (SCRLK8(l, k) - SCRLK7(l, k)) * d;
      SCRLK3(l, k) = FACEFACV(l) * QYLAY(l, k) + (SCRLK2(l, k) - SCRLK1(l, k)) * d;
    }
  }
  if (ISWAVE == 2 || ISWAVE == 4) {
    f32 r = 1.0f;
    if (N + NSTEPSBEFORE < WAVECOUNT)
      r = 0.5f -
          0.5f * std::cos(PI * static_cast<f32>(N + NSTEPSBEFORE) / static_cast<f32>(WAVECOUNT));
    const f32 wt = r * DTSTEP;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        SCRLK4(l, k) = SCRLK4(l, k) + OBCFACD(l) * wt * AREAUINV(l) * WAVERADB(l, k);
        SCRLK3(l, k) = SCRLK3(l, k) + OBCFACC(l) * wt * AREAVINV(l) * WAVERADA(l, k);
      }
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SCRLK4(l, k) = SCRLK4(l, k) * FACEU(l);
      SCRLK3(l, k) = SCRLK3(l, k) * FACEV(l);
    }

  // GBUOY times the buoyancy integrated from the surface to the centre of each layer (SCRLK5),
  // and that plus the layer buoyancy times the height of the layer centre (SCRLK6).
  for (i32 l = 2; l <= LA; ++l) SCRLK5(l, KC) = LAYERFRAC(KC) * BUOY(l, KC);
  for (i32 k = KC - 1; k >= 1; --k)
    for (i32 l = 2; l <= LA; ++l) SCRLK5(l, k) = LAYERFRAC(k) * BUOY(l, k) + SCRLK5(l, k + 1);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SCRLK5(l, k) = SCRLK5(l, k) - LAYERFRAC(k) * 0.5f * BUOY(l, k);
      SCRLK6(l, k) = SCRLK5(l, k) + (ZINTF(k) + ZINTF(k - 1)) * 0.5f * BUOY(l, k);
      SCRLK6(l, k) = SCRLK6(l, k) * GBUOY;
      SCRLK5(l, k) = SCRLK5(l, k) * GBUOY;
    }

  // The column buoyancy adds g x B to the gravity of the surface slope. That share goes with
  // the surface gradient into the face conductance (here the old half, in the external mode
  // the new half), not into the explicit predictor, where at long steps it grows every short
  // wave: BUOYFACU and BUOYFACV are 1 + the depth mean of SCRLK6 over the face, by GRAV.
  const bool baroclinic = BUOYSCALE > 1e-6f;
  if (baroclinic) {
    for (i32 l = 2; l <= LA; ++l) SCRL3(l) = SCRL4(l) = 0.0f;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const i32 ls = LJMINUS(l);
        SCRL3(l) = SCRL3(l) + LAYERFRAC(k) * 0.5f * (SCRLK6(l, k) + SCRLK6(l - 1, k));
        SCRL4(l) = SCRL4(l) + LAYERFRAC(k) * 0.5f * (SCRLK6(l, k) + SCRLK6(ls, k));
      }
    for (i32 l = 2; l <= LA; ++l) {
      BUOYFACU(l) = 1.0f + SCRL3(l) / GRAV;
      BUOYFACV(l) = 1.0f + SCRL4(l) / GRAV;
    }
  }

  for (i32 l = 2; l <= LA; ++l) {
    SCRL1(l) = half * FACEU(l) * HU(l) * XLENVINV(l) * BUOYFACU(l);
    SCRL2(l) = half * FACEV(l) * HV(l) * YLENVINV(l) * BUOYFACV(l);
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SCRLK4(l, k) = SCRLK4(l, k) - (P(l) - P(l - 1)) * SCRL1(l);
      SCRLK3(l, k) = SCRLK3(l, k) - (P(l) - P(LJMINUS(l))) * SCRL2(l);
    }

  for (i32 l = 2; l <= LA; ++l) {
    SCRL1(l) = DTSTEP * FACEU(l) * HU(l) * AREAUINV(l) * WETDRYB(l);
    SCRL2(l) = DTSTEP * FACEV(l) * HV(l) * AREAVINV(l) * WETDRYA(l);
  }
  if (!baroclinic) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const i32 ls = LJMINUS(l);
        SCRLK4(l, k) =
            SCRLK4(l, k) -
            SCRL1(l) * ((SCRLK5(l, k) - SCRLK5(l - 1, k)) * HU(l) +
                        GBUOY * 0.5f * (BUOY(l, k) + BUOY(l - 1, k)) * (BELV(l) - BELV(l - 1)) +
                        0.5f * (SCRLK6(l, k) + SCRLK6(l - 1, k)) * (HP(l) - HP(l - 1)));
        SCRLK3(l, k) =
            SCRLK3(l, k) -
            SCRL2(l) * ((SCRLK5(l, k) - SCRLK5(ls, k)) * HV(l) +
                        GBUOY * 0.5f * (BUOY(l, k) + BUOY(ls, k)) * (BELV(l) - BELV(ls)) +
                        0.5f * (SCRLK6(l, k) + SCRLK6(ls, k)) * (HP(l) - HP(ls)));
      }
  } else {
    // Each layer takes half the baroclinic force (the interface terms below give the shear its
    // other half) less the depth mean of its surface-slope share, which the conductance holds.
    // The depth integral of what is left, kept in BAROCLAYU and BAROCLAYV, is added once more
    // to the external predictor, so that the column feels the whole force: without it a salinity
    // front tilts the surface by only half its hydrostatic balance.
    for (i32 l = 2; l <= LA; ++l) BAROCLAYU(l) = BAROCLAYV(l) = 0.0f;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const i32 ls = LJMINUS(l);
        const f32 mu = SCRL3(l) * ((HP(l) + BELV(l)) - (HP(l - 1) + BELV(l - 1)));
        const f32 mv = SCRL4(l) * ((HP(l) + BELV(l)) - (HP(ls) + BELV(ls)));
        const f32 fu =
            SCRL1(l) * ((SCRLK5(l, k) - SCRLK5(l - 1, k)) * HU(l) +
                        GBUOY * 0.5f * (BUOY(l, k) + BUOY(l - 1, k)) * (BELV(l) - BELV(l - 1)) +
                        0.5f * (SCRLK6(l, k) + SCRLK6(l - 1, k)) * (HP(l) - HP(l - 1)) - mu);
        const f32 fv =
            SCRL2(l) * ((SCRLK5(l, k) - SCRLK5(ls, k)) * HV(l) +
                        GBUOY * 0.5f * (BUOY(l, k) + BUOY(ls, k)) * (BELV(l) - BELV(ls)) +
                        0.5f * (SCRLK6(l, k) + SCRLK6(ls, k)) * (HP(l) - HP(ls)) - mv);
        SCRLK4(l, k) = SCRLK4(l, k) - fu;
        SCRLK3(l, k) = SCRLK3(l, k) - fv;
        BAROCLAYU(l) = BAROCLAYU(l) + LAYERFRAC(k) * fu;
        BAROCLAYV(l) = BAROCLAYV(l) + LAYERFRAC(k) * fv;
      }
  }

  const f32 adv = DTSTEP * RAMPFAC;
  advect_u();
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      SCRLK4(l, k) = SCRLK4(l, k) - FACEU(l) * adv * AREAUINV(l) * OBCFACD(l) * MOMFX(l, k);
  advect_v();
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      SCRLK3(l, k) = SCRLK3(l, k) - FACEV(l) * adv * AREAVINV(l) * OBCFACC(l) * MOMFY(l, k);

  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      FXYWORK(l, k) = HP(l) * (EXPTERMG(l) * CELLAREA(l) +
                               0.5f * RAMPFAC * (VVEL(LJPLUS(l), k) + VVEL(l, k)) * GEOMU1(l) -
                               0.5f * RAMPFAC * (UVEL(l + 1, k) + UVEL(l, k)) * GEOMV1(l));
  for (i32 k = 1; k <= KC; ++k) {
    const f32 dz = LAYERFRAC(k);
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      CORFY(l, k) = OBCFACA(l) * 0.25f *
                    ((UVEL(l + 1, k) + UVEL(l, k)) * FXYWORK(l, k) +
                     (UVEL(LIPLUSJMINUS(l), k) + UVEL(ls, k)) * FXYWORK(ls, k));
      CORFX(l, k) = OBCFACB(l) * 0.25f *
                    ((VVEL(LJPLUS(l), k) + VVEL(l, k)) * FXYWORK(l, k) +
                     (VVEL(LIMINUSJPLUS(l), k) + VVEL(l - 1, k)) * FXYWORK(l - 1, k));
      SCRLK3(l, k) = SCRLK3(l, k) - FACEV(l) * DTSTEP * AREAVINV(l) * CORFY(l, k);
      SCRLK4(l, k) = SCRLK4(l, k) + FACEU(l) * DTSTEP * AREAUINV(l) * CORFX(l, k);
      EXPTERMC(l) = EXPTERMC(l) + XLENV(l) * SCRLK3(l, k) * dz;
      EXPTERMD(l) = EXPTERMD(l) + YLENU(l) * SCRLK4(l, k) * dz;
    }
  }
  for (i32 l = 2; l <= LA; ++l) {
    EXPTERMC(l) = EXPTERMC(l) + half * FACEV(l) * XLENV(l) * (WINDSTRX(l) - HDMTACC4(l));
    EXPTERMD(l) = EXPTERMD(l) + half * FACEU(l) * YLENU(l) * (WINDSTRY(l) - HDMTACC2(l));
  }
  if (baroclinic)
    for (i32 l = 2; l <= LA; ++l) {
      EXPTERMC(l) = EXPTERMC(l) - XLENV(l) * BAROCLAYV(l);
      EXPTERMD(l) = EXPTERMD(l) - YLENU(l) * BAROCLAYU(l);
    }

  // Interface terms for the layer velocities.
  for (i32 k = 1; k <= ks; ++k) {
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      BAROCX(l, k) = WETDRYB(l) * GBUOY * HU(l) *
                     (HU(l) * ((BUOY(l, k + 1) - BUOY(l - 1, k + 1)) * LAYERFRAC(k + 1) +
                               (BUOY(l, k) - BUOY(l - 1, k)) * LAYERFRAC(k)) -
                      (BUOY(l, k + 1) - BUOY(l, k) + BUOY(l - 1, k + 1) - BUOY(l - 1, k)) *
                          (BELV(l) - BELV(l - 1) + (HP(l) - HP(l - 1)) * ZINTF(k)));
      BAROCY(l, k) = WETDRYA(l) * GBUOY * HV(l) *
                     (HV(l) * ((BUOY(l, k + 1) - BUOY(ls, k + 1)) * LAYERFRAC(k + 1) +
                               (BUOY(l, k) - BUOY(ls, k)) * LAYERFRAC(k)) -
                      (BUOY(l, k + 1) - BUOY(l, k) + BUOY(ls, k + 1) - BUOY(ls, k)) *
                          (BELV(l) - BELV(ls) + (HP(l) - HP(ls)) * ZINTF(k)));
    }
    for (i32 l = 2; l <= LA; ++l) {
      WTEMP(l, k) =
          ((SCRLK4(l, k + 1) - SCRLK4(l, k)) * 2.0f * DTSTEPINV + AREAUINV(l) * BAROCX(l, k)) *
          LAYERW8(k);
      DZAUXLK(l, k) =
          ((SCRLK3(l, k + 1) - SCRLK3(l, k)) * 2.0f * DTSTEPINV + AREAVINV(l) * BAROCY(l, k)) *
          LAYERW8(k);
    }
  }
  if (NWINDSER >= 1 && ks >= 1) {
    for (i32 l = 2; l <= LA; ++l) {
      WTEMP(l, ks) = WTEMP(l, ks) - LAYERW2(ks) * WINDSTRY(l);
      DZAUXLK(l, ks) = DZAUXLK(l, ks) - LAYERW2(ks) * WINDSTRX(l);
    }
  }
}

}  // namespace kova
