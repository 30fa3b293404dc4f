// CALQQ2TOLD: the older turbulence closure of the two-time-level scheme. Advances q^2 (TURBQ2,
// m2/s2) and q^2 l/H (TURBQ2L) at the interior interfaces by one step: upwind advection, no
// turbulence carried in through open boundaries, shear, buoyancy and wave production, an
// implicit vertical solve with diffusion and dissipation, floors, the stratification cap of
// the length scale and the open-boundary copy. Serial; at the end of a step, KC >= 2.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Vertical upwind fluxes of q^2 and of q^2 l/H at the layer centres; kept for the run.
struct Work {
  FArray<f32, 2> FLUXZ{"QQ2TOLDFLUXZ"};
  FArray<f32, 2> LFLUXZ{"QQ2TOLDLFLUXZ"};
};

state::RunWork<Work> kept{"CALQQ2TOLD"};

Work& work() {
  Work& w = *kept;
  if (!w.FLUXZ.allocated() || w.FLUXZ.extent(1) != LCDIM || w.FLUXZ.extent(2) != KCDIM + 1) {
    w.FLUXZ.allocate({Dim(LCDIM), Dim(KCDIM + 1)});
    w.LFLUXZ.allocate({Dim(LCDIM), Dim(KCDIM + 1)});
  }
  return w;
}

}  // namespace

void closure_constants_check() {
  auto stop = [](const char* name, int value, f32 v) {
    fatal_stop(std::string("KOVA.INP CARD C13 VALUE ") + std::to_string(value) + ": " + name +
               " = " + std::to_string(v) +
               " MUST BE ABOVE 0: THE TURBULENCE CLOSURE DIVIDES BY IT");
  };
  if (!(QQCONST > 0.0f)) stop("QQCONST", 2, QQCONST);
  if (!(QQMIN > 0.0f)) stop("QQMIN", 10, QQMIN);
  // The length scale divides the dissipation; it is at least QQPAR12, or QQLMIN over q^2.
  if (!(QQPAR12 > 0.0f) && !(QQLMIN > 0.0f)) stop("QQPAR12", 12, QQPAR12);
}

void CALQQ2TOLD(const i32& /*ntimelevel*/) {
  closure_constants_check();
  Work& w = work();
  DTSTEP = DYNSTEP_FLAG == 0 ? DT : DTDYN;
  DTSTEPINV = 1.0f / DTSTEP;
  const f32 dt = DTSTEP;
  const bool drycells = WETDRYNEG != 0;
  auto wet = [&](i32 l) { return !drycells || CELLWET(l); };

  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      TURBQ2B(l, k) = 2.0f * TURBQ2(l, k);
      TURBQ2LB(l, k) = 2.0f * TURBQ2L(l, k);
    }
  for (i32 l = 1; l <= LC; ++l) {
    TURBCOEFA(l, KC) = TURBCOEFB(l, KC) = TURBCOEFC(l, KC) = TURBCOEFD(l, KC) = 0.0f;
    QQADVX(l, KC) = QQADVY(l, KC) = 0.0f;
  }
  // The fluxes of the dummy cells stand for the edges of the grid: nothing crosses there,
  // whatever another user of these shared arrays left.
  for (i32 k = 1; k <= KC; ++k)
    for (const i32 l : {1, LC}) {
      TURBCOEFA(l, k) = TURBCOEFB(l, k) = TURBCOEFC(l, k) = TURBCOEFD(l, k) = 0.0f;
      w.FLUXZ(l, k) = w.LFLUXZ(l, k) = 0.0f;
    }

  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 ww = 0.5f * CELLAREA(l) * (QZTRAN(l, k - 1) + QZTRAN(l, k));
      if (!wet(l)) {
        w.FLUXZ(l, k) = w.LFLUXZ(l, k) = 0.0f;
        continue;
      }
      w.FLUXZ(l, k) = std::max(ww, 0.0f) * TURBQ2(l, k - 1) + std::min(ww, 0.0f) * TURBQ2(l, k);
      w.LFLUXZ(l, k) = std::max(ww, 0.0f) * TURBQ2L(l, k - 1) + std::min(ww, 0.0f) * TURBQ2L(l, k);
    }
  for (i32 l = 2; l <= LA; ++l) w.FLUXZ(l, KC + 1) = w.LFLUXZ(l, KC + 1) = 0.0f;
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (!wet(l)) {
        TURBCOEFA(l, k) = TURBCOEFB(l, k) = TURBCOEFC(l, k) = TURBCOEFD(l, k) = 0.0f;
        continue;
      }
      const i32 ls = LJMINUS(l);
      const f32 uhk = 0.5f * (QXTRAN(l, k) + QXTRAN(l, k + 1));
      const f32 vhk = 0.5f * (QYTRAN(l, k) + QYTRAN(l, k + 1));
      const f32 up = std::max(uhk, 0.0f), un = std::min(uhk, 0.0f);
      const f32 vp = std::max(vhk, 0.0f), vn = std::min(vhk, 0.0f);
      TURBCOEFB(l, k) = up * TURBQ2(l - 1, k) + un * TURBQ2(l, k);
      TURBCOEFD(l, k) = up * TURBQ2L(l - 1, k) + un * TURBQ2L(l, k);
      TURBCOEFA(l, k) = vp * TURBQ2(ls, k) + vn * TURBQ2(l, k);
      TURBCOEFC(l, k) = vp * TURBQ2L(ls, k) + vn * TURBQ2L(l, k);
    }
  turbulence_inflow_cut();

  // Sources. Every cell (every wet cell with dry cells on) takes the plain form; with
  // prescribed waves (ISWAVE 2 or 4) the wave cells take the form with the wave source.
  const bool waves = ISWAVE == 2 || ISWAVE == 4;
  const f32 ramp = N + NSTEPSBEFORE < WAVECOUNT
                       ? 0.5f - 0.5f * std::cos(PI * (static_cast<f32>(N + NSTEPSBEFORE) /
                                                      static_cast<f32>(WAVECOUNT)))
                       : 1.0f;
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const bool wavecell = waves && WAVEMASK(l);
      if (wavecell) SCRLK4(l, k) = WVPROFB(k) * WVLAYER(l, k) + WVPROFA(k) * WVLAYER(l, k + 1);
      const i32 ln = LJPLUS(l);
      const f32 cai = CELLAREAINV(l);
      const f32 divq = TURBCOEFB(l, k) - TURBCOEFB(l + 1, k) + TURBCOEFA(l, k) - TURBCOEFA(ln, k) +
                       (w.FLUXZ(l, k) - w.FLUXZ(l, k + 1)) * DZINTFB(k);
      const f32 divl = TURBCOEFD(l, k) - TURBCOEFD(l + 1, k) + TURBCOEFC(l, k) - TURBCOEFC(ln, k) +
                       (w.LFLUXZ(l, k) - w.LFLUXZ(l, k + 1)) * DZINTFB(k);
      const f32 du = UVEL(l + 1, k + 1) - UVEL(l + 1, k) + UVEL(l, k + 1) - UVEL(l, k);
      const f32 dv = VVEL(ln, k + 1) - VVEL(ln, k) + VVEL(l, k + 1) - VVEL(l, k);
      const f32 ps = AV(l, k) * DZVARB(k) * du * du + AV(l, k) * DZVARB(k) * dv * dv;
      const f32 pb = AB(l, k) * GBUOY * HP(l) * DZINTFB(k) * (BUOY(l, k + 1) - BUOY(l, k));
      if (wavecell) {
        const f32 pw = ramp * SCRLK4(l, k);
        QQADVX(l, k) =
            H1P(l) * TURBQ2(l, k) + dt * cai * std::max(0.0f, divq) + 2.0f * dt * (ps + pb + pw);
        QQADVY(l, k) = H1P(l) * TURBQ2L(l, k) + dt * cai * std::max(0.0f, divl) +
                       dt * QQLOWER(l, k) * (QQPAR6 * pb + QQPAR4 * (ps + pw));
      } else if (!wet(l)) {
        QQADVX(l, k) = QQADVY(l, k) = 0.0f;
      } else {
        const f32 p = (pb + ps) * dt;
        QQADVX(l, k) = std::max(0.0f, H1P(l) * TURBQ2(l, k) + dt * cai * divq) + 2.0f * p;
        QQADVY(l, k) =
            std::max(0.0f, H1P(l) * TURBQ2L(l, k) + dt * cai * divl) + QQPAR4 * QQLOWER(l, k) * p;
      }
    }

  // Vertical solve per cell: tridiagonal systems of q^2 H and q^2 l with the bed and surface
  // values of q^2 at the ends and zero length-scale quantity there.
  auto cl = [&](i32 l, i32 k) { return -dt * LAYERW1(k) * QQWORK3(l, k) * HPAUX(l); };
  auto cu = [&](i32 l, i32 k) { return -dt * LAYERW7(k) * QQWORK3(l, k + 1) * HPAUX(l); };
  auto g = [&](i32 l, i32 k) { return dt * TURBQ(l, k) / (QQWORK2(l, k) * QQLOWER(l, k) * HP(l)); };
  auto dq = [&](i32 l, i32 k) { return 1.0f - cl(l, k) - cu(l, k) + 2.0f * g(l, k); };
  auto dl = [&](i32 l, i32 k) {
    return 1.0f - cl(l, k) - cu(l, k) +
           g(l, k) * (1.0f + QQPAR7 * QQLOWER(l, k) * QQLOWER(l, k) * LAYERTURB(k));
  };
  FArray<f32, 2>& f2 = QQWORK4;  // elimination factors of the length-scale system
  if (KC == 2) {
    for (i32 l = 2; l <= LA; ++l) {
      if (!wet(l)) continue;
      const f32 d = dq(l, 1), e = dl(l, 1);
      QQWORK1(l, 1) = cu(l, 1) / d;
      f2(l, 1) = cu(l, 1) / e;
      QQADVX(l, 1) =
          (QQADVX(l, 1) - cl(l, 1) * HP(l) * TURBQ2(l, 0) - cu(l, 1) * HP(l) * TURBQ2(l, KC)) / d;
      QQADVY(l, 1) = QQADVY(l, 1) / e;
    }
  } else {
    for (i32 l = 2; l <= LA; ++l) {
      if (!wet(l)) continue;
      const f32 p = 1.0f / dq(l, 1), pl = 1.0f / dl(l, 1);
      QQWORK1(l, 1) = cu(l, 1) * p;
      f2(l, 1) = cu(l, 1) * pl;
      QQADVY(l, 1) = QQADVY(l, 1) * pl;
      QQADVX(l, 1) = (QQADVX(l, 1) - cl(l, 1) * HP(l) * TURBQ2(l, 0)) * p;
      QQADVX(l, KS) = QQADVX(l, KS) - cu(l, KS) * HP(l) * TURBQ2(l, KC);
    }
    for (i32 k = 2; k <= KS; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        if (!wet(l)) continue;
        const f32 c = cl(l, k);
        const f32 p = 1.0f / (dq(l, k) - QQWORK1(l, k - 1) * c);
        QQWORK1(l, k) = cu(l, k) * p;
        const f32 pl = 1.0f / (dl(l, k) - f2(l, k - 1) * c);
        f2(l, k) = cu(l, k) * pl;
        QQADVX(l, k) = (QQADVX(l, k) - QQADVX(l, k - 1) * c) * p;
        QQADVY(l, k) = (QQADVY(l, k) - c * QQADVY(l, k - 1)) * pl;
      }
    for (i32 k = KS - 1; k >= 1; --k)
      for (i32 l = 2; l <= LA; ++l) {
        if (!wet(l)) continue;
        QQADVX(l, k) = QQADVX(l, k) - QQWORK1(l, k) * QQADVX(l, k + 1);
        QQADVY(l, k) = QQADVY(l, k) - f2(l, k) * QQADVY(l, k + 1);
      }
  }

  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (!wet(l)) continue;
      TURBQ2P(l, k) = TURBQ2(l, k);
      TURBQ2(l, k) = std::max(QQADVX(l, k) * HPAUX(l), QQMIN);
    }
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (!wet(l)) continue;
      TURBQ2LP(l, k) = TURBQ2L(l, k);
      TURBQ2L(l, k) = std::max(QQADVY(l, k) * HPAUX(l), QQLMIN);
      const f32 ratio = std::max(TURBQ2L(l, k) / TURBQ2(l, k), QQPAR12);
      const f32 db = BUOY(l, k) - BUOY(l, k + 1);
      if (db > 1e-12f && ITURBOPT2 == 2) {
        const f32 lim =
            std::sqrt(QQPAR9) * std::sqrt(TURBQ2(l, k) / (GRAV * HP(l) * DZINTFB(k) * db));
        QQLOWER(l, k) = std::min(lim, ratio);
        TURBQ2L(l, k) = TURBQ2(l, k) * QQLOWER(l, k);
      } else {
        QQLOWER(l, k) = ratio;
      }
      bound_length_scale(l, k);
    }

  turbulence_open_boundary_copy(KS);
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 1; l <= LC; ++l) TURBQ(l, k) = std::sqrt(TURBQ2(l, k));
}

}  // namespace kova
