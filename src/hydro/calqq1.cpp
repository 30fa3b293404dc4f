// CALQQ1: the turbulence closure of the three-time-level scheme. Advances q^2 (TURBQ2, m2/s2)
// and q^2 l/H (TURBQ2L) at the interior interfaces over 2 DT (leapfrog) or DT (correction):
// advective fluxes, no inflow of turbulence at open boundaries, shear, buoyancy and wave
// production, an implicit vertical solve with diffusion, dissipation and the wall function,
// floors, the stratification limit of the length scale and the open-boundary copy. Serial.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

inline f32 pos(f32 x) { return std::max(x, 0.0f); }
inline f32 neg(f32 x) { return std::min(x, 0.0f); }

// Advective fluxes of q^2 (upwind values q) and of the length-scale quantity (values ql times the
// depth h of their cell, or without a depth in the older form) with factor c.
void upwind_fluxes(const FArray<f32, 2>& q, const FArray<f32, 2>& ql, const FArray<f32, 1>& h,
                   f32 c, bool older) {
  auto hd = [&](i32 l) { return older ? 1.0f : h(l); };
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 w = c * CELLAREA(l) * (QZTRAN(l, k - 1) + QZTRAN(l, k));
      TURBCOEFE(l, k) = pos(w) * q(l, k - 1) + neg(w) * q(l, k);
      TURBCOEFF(l, k) = pos(w) * ql(l, k - 1) * hd(l) + neg(w) * ql(l, k) * hd(l);
    }
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      const f32 u = c * (QXTRAN(l, k) + QXTRAN(l, k + 1));
      const f32 v = c * (QYTRAN(l, k) + QYTRAN(l, k + 1));
      TURBCOEFB(l, k) = pos(u) * q(l - 1, k) + neg(u) * q(l, k);
      TURBCOEFD(l, k) = pos(u) * ql(l - 1, k) * hd(l - 1) + neg(u) * ql(l, k) * hd(l);
      TURBCOEFA(l, k) = pos(v) * q(ls, k) + neg(v) * q(l, k);
      TURBCOEFC(l, k) = pos(v) * ql(ls, k) * hd(ls) + neg(v) * ql(l, k) * hd(l);
    }
}

void centred_fluxes(bool older) {
  auto hd = [&](i32 l) { return older ? 1.0f : H1P(l); };
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 w = 0.25f * CELLAREA(l) * (QZTRAN(l, k - 1) + QZTRAN(l, k));
      TURBCOEFE(l, k) = (TURBQ2(l, k - 1) + TURBQ2(l, k)) * w;
      TURBCOEFF(l, k) = w * hd(l) * (TURBQ2L(l, k - 1) + TURBQ2L(l, k));
    }
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      const f32 u = 0.25f * (QXTRAN(l, k) + QXTRAN(l, k + 1));
      const f32 v = 0.25f * (QYTRAN(l, k) + QYTRAN(l, k + 1));
      TURBCOEFB(l, k) = (TURBQ2(l - 1, k) + TURBQ2(l, k)) * u;
      TURBCOEFD(l, k) = u * (TURBQ2L(l - 1, k) * hd(l - 1) + TURBQ2L(l, k) * hd(l));
      TURBCOEFA(l, k) = (TURBQ2(ls, k) + TURBQ2(l, k)) * v;
      TURBCOEFC(l, k) = v * (TURBQ2L(ls, k) * hd(ls) + TURBQ2L(l, k) * hd(l));
    }
}

struct Terms {
  f32 dq, dql, pb, ps;
};

inline Terms terms(i32 l, i32 k) {
  const i32 ln = LJPLUS(l);
  Terms t;
  t.dq = TURBCOEFB(l, k) - TURBCOEFB(l + 1, k) + TURBCOEFA(l, k) - TURBCOEFA(ln, k) +
         (TURBCOEFE(l, k) - TURBCOEFE(l, k + 1)) * DZINTFB(k);
  t.dql = TURBCOEFD(l, k) - TURBCOEFD(l + 1, k) + TURBCOEFC(l, k) - TURBCOEFC(ln, k) +
          (TURBCOEFF(l, k) - TURBCOEFF(l, k + 1)) * DZINTFB(k);
  t.pb = AB(l, k) * GBUOY * HP(l) * DZINTFB(k) * (BUOY(l, k + 1) - BUOY(l, k));
  const f32 du = UVEL(l + 1, k + 1) - UVEL(l + 1, k) + UVEL(l, k + 1) - UVEL(l, k);
  const f32 dv = VVEL(ln, k + 1) - VVEL(ln, k) + VVEL(l, k + 1) - VVEL(l, k);
  t.ps = AV(l, k) * DZVARB(k) * du * du + AV(l, k) * DZVARB(k) * dv * dv;
  return t;
}

}  // namespace

void qq1_step(const i32& ntimelevel, bool older) {
  closure_constants_check();
  const bool two = ntimelevel == 2;
  if (two) {
    DTSTEP = DT;
    WSEDPAR1 = 1.0f;
    WSEDPAR2 = 0.0f;
  } else {
    WSEDPAR1 = 0.0f;
    WSEDPAR2 = 1.0f;
    DTSTEP = DTTWICE;
    if (ntimelevel == 3)
      for (i32 k = 1; k <= KS; ++k)
        for (i32 l = 2; l <= LA; ++l) {
          const bool sum = ISADVSCHEME(GRP_FLOW) == 2;
          TURBQ2B(l, k) = TURBQ2P(l, k) + (sum ? TURBQ2(l, k) : TURBQ2P(l, k));
          TURBQ2LB(l, k) = TURBQ2LP(l, k) + (sum ? TURBQ2L(l, k) : TURBQ2LP(l, k));
        }
  }
  const f32 dt = DTSTEP;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      TURBCOEFB(l, k) = TURBCOEFD(l, k) = TURBCOEFA(l, k) = TURBCOEFC(l, k) = 0.0f;
      QQADVX(l, k) = QQADVY(l, k) = 0.0f;
    }
  // The vertical fluxes through the top of the surface layer and those of the dummy cells are
  // zero, whatever another user of these shared arrays left.
  for (i32 l = 1; l <= LC; ++l) TURBCOEFE(l, KC + 1) = TURBCOEFF(l, KC + 1) = 0.0f;
  const f32 fl = !older && IGRPOPT(GRP_FLOW) == 3 ? 0.6003184f : 1.0f;

  if (two)
    upwind_fluxes(TURBQ2P, TURBQ2LP, H1P, 0.5f, older);
  else if (ISADVSCHEME(GRP_FLOW) == 1)
    centred_fluxes(older);
  else
    upwind_fluxes(TURBQ2B, TURBQ2LB, H2P, 0.25f, older);
  turbulence_inflow_cut();

  // Every wet cell takes the plain form; with prescribed waves (ISWAVE 2 or 4) the cells of the
  // wave list then take the form with the wave source in its place.
  const FArray<f32, 1>& hs = two ? H1P : H2P;
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (!CELLWET(l)) continue;
      const Terms t = terms(l, k);
      const f32 h = hs(l);
      QQADVX(l, k) = TURBQ2P(l, k) * h + t.dq * dt * CELLAREAINV(l);
      QQADVY(l, k) = TURBQ2LP(l, k) * h * (older ? 1.0f : h) + t.dql * dt * CELLAREAINV(l);
      if (older) {
        QQADVX(l, k) = std::max(QQADVX(l, k), 0.0f);
        QQADVY(l, k) = std::max(QQADVY(l, k), 0.0f);
        const f32 p = (t.pb + t.ps) * dt;
        QQADVX(l, k) += 2.0f * p;
        QQADVY(l, k) += QQPAR4 * QQLOWER(l, k) * p;
      } else {
        const f32 cb = BUOY(l, k) < BUOY(l, k + 1) ? QQPAR4 : QQPAR6;
        QQADVX(l, k) += 2.0f * dt * (t.ps + t.pb);
        QQADVY(l, k) += dt * h * (cb * t.pb + QQPAR4 * t.ps) * QQLOWER(l, k);
      }
    }
  if (ISWAVE == 2 || ISWAVE == 4) {
    const f32 ramp = N + NSTEPSBEFORE < WAVECOUNT
                         ? 0.5f - 0.5f * std::cos(PI * (static_cast<f32>(N + NSTEPSBEFORE) /
                                                        static_cast<f32>(WAVECOUNT)))
                         : 1.0f;
    for (i32 k = 1; k <= KS; ++k)
      for (i32 l = 2; l <= LA; ++l)
        if (WAVEMASK(l)) SCRLK4(l, k) = WVPROFB(k) * WVLAYER(l, k) + WVPROFA(k) * WVLAYER(l, k + 1);
    for (i32 k = 1; k <= KS; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        if (!WAVEMASK(l)) continue;
        const Terms t = terms(l, k);
        const f32 h = hs(l), e = (t.ps + t.pb + ramp * SCRLK4(l, k)) * dt;
        if (older) {
          QQADVX(l, k) = TURBQ2P(l, k) * h + t.dq * dt * CELLAREAINV(l) + 2.0f * e;
          QQADVY(l, k) =
              TURBQ2LP(l, k) * h + t.dql * dt * CELLAREAINV(l) + QQPAR4 * QQLOWER(l, k) * e;
        } else {
          QQADVX(l, k) = TURBQ2(l, k) * h + pos(t.dq) * dt * CELLAREAINV(l) + 2.0f * e;
          QQADVY(l, k) =
              TURBQ2L(l, k) * h * h + pos(t.dql) * dt * CELLAREAINV(l) + QQPAR4 * QQLOWER(l, k) * e;
        }
      }
  }

  // Vertical solve per column, block by block, for the change of each quantity from its present
  // level, with the residual of the present level as right-hand side: the differences across
  // the interfaces make that residual exactly zero where diffusion alone acts on a uniform
  // column, which then comes back bit for bit.
  auto cl = [&](i32 l, i32 k) { return -(dt * LAYERW1(k) * QQWORK3(l, k) * HPAUX(l)); };
  auto cu = [&](i32 l, i32 k) { return -(dt * LAYERW7(k) * QQWORK3(l, k + 1) * HPAUX(l)); };
  auto r = [&](i32 l, i32 k) { return TURBQ(l, k) / (QQWORK2(l, k) * QQLOWER(l, k) * HP(l)); };
  auto wall = [&](i32 l, i32 k) {
    return r(l, k) * dt * (1.0f + QQPAR7 * QQLOWER(l, k) * QQLOWER(l, k) * LAYERTURB(k));
  };
  // The present H q^2 and H^2 q^2 l (H q^2 l in the older form), 0 at the bed and the surface
  // for the length-scale quantity.
  auto xn = [&](i32 l, i32 k) { return HP(l) * TURBQ2(l, k); };
  auto yn = [&](i32 l, i32 k) {
    return k == 0 || k == KC ? 0.0f : HP(l) * (older ? 1.0f : HP(l)) * TURBQ2L(l, k);
  };
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 c = cl(l, k), u = cu(l, k), x = xn(l, k), y = yn(l, k);
      QQADVX(l, k) = QQADVX(l, k) - x - c * (xn(l, k - 1) - x) - u * (xn(l, k + 1) - x) -
                     2.0f * dt * r(l, k) * x;
      QQADVY(l, k) = QQADVY(l, k) - y - fl * c * (yn(l, k - 1) - y) - fl * u * (yn(l, k + 1) - y) -
                     wall(l, k) * y;
    }
  for (i32 nd = 1; nd <= NDOMAIN; ++nd) {
    const i32 lf = 2 + (nd - 1) * DOMAINSIZE, ll = std::min(LA, 1 + nd * DOMAINSIZE);
    for (i32 l = lf; l <= ll; ++l) {
      const f32 c = cl(l, 1), u = cu(l, 1);
      const f32 p = 1.0f / (1.0f - c - u + 2.0f * dt * r(l, 1));
      const f32 pl = 1.0f / (1.0f - fl * c - fl * u + wall(l, 1));
      QQWORK1(l, 1) = u * p;
      QQADVX(l, 1) = QQADVX(l, 1) * p;
      QQWORK4(l, 1) = fl * u * pl;
      QQADVY(l, 1) = QQADVY(l, 1) * pl;
    }
    for (i32 k = 2; k <= KS; ++k)
      for (i32 l = lf; l <= ll; ++l) {
        const f32 c = cl(l, k), u = cu(l, k);
        const f32 p = 1.0f / (1.0f - c - u + 2.0f * dt * r(l, k) - QQWORK1(l, k - 1) * c);
        QQWORK1(l, k) = u * p;
        QQADVX(l, k) = (QQADVX(l, k) - c * QQADVX(l, k - 1)) * p;
        const f32 pl = 1.0f / (1.0f - fl * c - fl * u + wall(l, k) - QQWORK4(l, k - 1) * fl * c);
        QQWORK4(l, k) = fl * u * pl;
        QQADVY(l, k) = (QQADVY(l, k) - fl * c * QQADVY(l, k - 1)) * pl;
      }
    for (i32 k = KS - 1; k >= 1; --k)
      for (i32 l = lf; l <= ll; ++l) {
        QQADVX(l, k) = QQADVX(l, k) - QQWORK1(l, k) * QQADVX(l, k + 1);
        QQADVY(l, k) = QQADVY(l, k) - QQWORK4(l, k) * QQADVY(l, k + 1);
      }
    for (i32 k = 1; k <= KS; ++k)
      for (i32 l = lf; l <= ll; ++l) {
        QQADVX(l, k) = xn(l, k) + QQADVX(l, k);
        QQADVY(l, k) = yn(l, k) + QQADVY(l, k);
      }
  }

  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      TURBQ2P(l, k) = WSEDPAR1 * TURBQ2P(l, k) + WSEDPAR2 * TURBQ2(l, k);
      TURBQ2(l, k) = std::max(QQADVX(l, k) * HPAUX(l), QQMIN);
    }
  const f32 threshold = older ? 1e-12f : 0.0f;
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      TURBQ2LP(l, k) = WSEDPAR1 * TURBQ2LP(l, k) + WSEDPAR2 * TURBQ2L(l, k);
      TURBQ2L(l, k) = std::max(QQADVY(l, k) * HPAUX(l), QQLMIN) * (older ? 1.0f : HPAUX(l));
      const f32 d = std::max(TURBQ2L(l, k) / TURBQ2(l, k), QQPAR12);
      const f32 db = BUOY(l, k) - BUOY(l, k + 1);
      if (db > threshold && ITURBOPT2 == 2) {
        const f32 g =
            std::sqrt(QQPAR9) * std::sqrt(TURBQ2(l, k) / (GRAV * HP(l) * DZINTFB(k) * db));
        QQLOWER(l, k) = std::min(g, d);
        TURBQ2L(l, k) = TURBQ2(l, k) * QQLOWER(l, k);
      } else {
        QQLOWER(l, k) = d;
      }
      bound_length_scale(l, k);
    }

  turbulence_open_boundary_copy(KS);
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 1; l <= LC; ++l) TURBQ(l, k) = std::sqrt(TURBQ2(l, k));
}

void CALQQ1(const i32& ntimelevel) { qq1_step(ntimelevel, false); }

}  // namespace kova
