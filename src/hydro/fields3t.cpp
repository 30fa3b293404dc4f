// Field updates the three-time-level loop makes itself between the physics calls: velocities
// interpolated onto the faces of the other component [m/s], bottom stresses of both levels
// [m2/s2], the bed and surface turbulence values [m2/s2], the level-1 surface stresses, the top-
// interface wind correction, the level shift of stresses and turbulence, and the two-step flows
// and depth [m] handed to the water-quality and larvae transport. All loops are serial.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// U interpolated onto the south face of l, from the depths h and the layer-1 velocities u.
inline f32 u_on_v_face(const FArray<f32, 1>& h, const FArray<f32, 2>& u, i32 l) {
  const i32 ls = LJMINUS(l);
  return 0.25f * (h(ls) * (u(LIPLUSJMINUS(l), 1) + u(ls, 1)) + h(l) * (u(l + 1, 1) + u(l, 1)));
}

// V interpolated onto the west face of l.
inline f32 v_on_u_face(const FArray<f32, 1>& h, const FArray<f32, 2>& v, i32 l) {
  const i32 ln = LJPLUS(l);
  return 0.25f * (h(l - 1) * (v(LIMINUSJPLUS(l), 1) + v(l - 1, 1)) + h(l) * (v(ln, 1) + v(l, 1)));
}

// Bed and surface values of one level: bottom stresses tx (U faces), ty (V faces), surface
// stresses sx, sy, layer-1 velocities u, v, into q. Both levels weigh the faces of the stress
// at the centre by the face weights.
void boundary_values(FArray<f32, 2>& q, const FArray<f32, 1>& tx, const FArray<f32, 1>& ty,
                     const FArray<f32, 1>& sx, const FArray<f32, 1>& sy, const FArray<f32, 2>& u,
                     const FArray<f32, 2>& v, bool level1) {
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ln = LJPLUS(l);
    SCRL1(l) = sx(l + 1);
    SCRL2(l) = sy(ln);
    SCRL3(l) = ty(ln);
    SCRL4(l) = tx(l + 1);
  }
  for (i32 l = 2; l <= LA; ++l) {
    // The face weights give a dead-end cell (a source or structure cell whose flow leaves
    // through one face) the stress of its open face, not half of it, as on the two-level loop.
    const f32 bx = BCWGTW(l) * tx(l) + BCWGTE(l) * SCRL4(l);
    const f32 by = BCWGTS(l) * ty(l) + BCWGTN(l) * SCRL3(l);
    if (ISWAVE == 0) {
      const f32 ssx = BCWGTW(l) * sx(l) + BCWGTE(l) * SCRL1(l);
      const f32 ssy = BCWGTS(l) * sy(l) + BCWGTN(l) * SCRL2(l);
      q(l, 0) = 0.5f * QQCONST23 * std::sqrt(bx * bx + by * by);
      q(l, KC) = 0.5f * QQCONST23 * std::sqrt(ssx * ssx + ssy * ssy);
      if (!level1) TURBQ(l, 0) = std::sqrt(q(l, 0));
      continue;
    }
    const f32 ssx = sx(l) + SCRL1(l), ssy = sy(l) + SCRL2(l);
    const f32 surface = 0.5f * QQCONST23 * std::sqrt(ssx * ssx + ssy * ssy);
    const f32 tc = 0.5f * std::sqrt(bx * bx + by * by);
    SEDSTEPAUX(l) = tc;
    const f32 w = CELLFLAGB(l);
    const f32 theta = std::atan2(0.5f * w * (v(l, 1) + v(LJPLUS(l), 1)),
                                 0.5f * w * (u(l, 1) + u(l + 1, 1)) + 1e-12f) -
                      WAVEQTY1(l);
    const f32 tw = WAVEPER(l);
    q(l, 0) =
        QQCONST23 * std::sqrt(std::max(0.0f, tc * tc + tw * tw + 2.0f * tc * tw * std::cos(theta)));
    q(l, KC) = surface;
  }
}

}  // namespace

void face_interpolation_level0() {
  for (i32 l = 2; l <= LA; ++l) {
    EXTCOEFA(l) = u_on_v_face(HP, UVEL, l) * UFLOWHD(l);
    EXTCOEFB(l) = v_on_u_face(HP, VVEL, l) * VFLOWHD(l);
  }
}

void bottom_stress_level1() {
  for (i32 l = 2; l <= LA; ++l) {
    const f32 uo = UVEL1(l, 1), vo = VVEL1(l, 1);
    HDMTACC2(l) =
        (VVISCBKC * H1UAUX(l) + BOTROUGHY(l) * std::sqrt(uo * uo + VVELBOT(l) * VVELBOT(l))) * uo;
    HDMTACC4(l) =
        (VVISCBKC * H1VAUX(l) + BOTROUGHX(l) * std::sqrt(vo * vo + UVELBOT(l) * UVELBOT(l))) * vo;
  }
}

void turbulence_boundary_3t(bool level1) {
  if (ISWAVE < 0) return;
  // A restarted run starts from the old level its snapshot holds, which the run that wrote it
  // shifted from its own previous step; formed again here it would differ.
  if (level1 && started_from_snapshot()) return;
  if (level1)
    boundary_values(TURBQ2P, HDMTACC2, HDMTACC4, HDMTWRK2, HDMTWRK1, UVEL1, VVEL1, true);
  else
    boundary_values(TURBQ2, HDMTACC3, HDMTACC1, WINDSTRY, WINDSTRX, UVEL, VVEL, false);
}

void bed_shear_from_turbulence() {
  // A cold start only, as in the two-time-level loop: a restart keeps the start values.
  if (started_from_snapshot()) return;
  for (i32 l = 2; l <= LA; ++l) BEDSTRESS1(l) = BEDSTRESS2(l) = TURBQ2(l, 0) / QQCONST23;
}

void surface_stress_level1() {
  for (i32 l = 2; l <= LA; ++l) {
    HDMTWRK1(l) = WINDSTRX(l);
    HDMTWRK2(l) = WINDSTRY(l);
  }
}

void top_interface_wind_correction() {
  if (KS < 1 || KC < 2) return;
  for (i32 l = 2; l <= LA; ++l) {
    WTEMP(l, KS) -= LAYERW2(KS) * WINDSTRY(l);
    DZAUXLK(l, KS) -= LAYERW2(KS) * WINDSTRX(l);
  }
}

void level_shift_stress_turbulence() {
  for (i32 l = 2; l <= LA; ++l) {
    HDMTACC2(l) = HDMTACC3(l);
    HDMTACC4(l) = HDMTACC1(l);
  }
  for (const i32 k : {0, KC}) {
    for (i32 l = 2; l <= LA; ++l) {
      // The store of level 2 is filled from the old level 1 before level 1 is overwritten.
      if (MOMOPT == 2)
        TURBQ2B(l, k) = TURBQ2(l, k) + TURBQ2P(l, k);
      else
        TURBQ2B(l, k) = 2.0f * TURBQ2P(l, k);
      TURBQ2P(l, k) = TURBQ2(l, k);
    }
  }
}

void two_step_transport_fields() {
  for (i32 l = 2; l <= LA; ++l) {
    QXEXTAUX(l) = 0.0f;
    QYEXTAUX(l) = 0.0f;
    HWQSTEP(l) = 0.25f * (2.0f * H1P(l) + H2P(l) + HP(l));
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      UVEL2(l, k) = 0.5f * (QXLAY1(l, k) + QXTRAN(l, k));
      VVEL2(l, k) = 0.5f * (QYLAY1(l, k) + QYTRAN(l, k));
      SFTAUX2(l, k) = 0.5f * (UVEL1(l, k) + QXLAYFACE(l, k));
      SFTAUX1(l, k) = 0.5f * (VVEL1(l, k) + QYLAYFACE(l, k));
      QXEXTAUX(l) += LAYERFRAC(k) * UVEL2(l, k);
      QYEXTAUX(l) += LAYERFRAC(k) * VVEL2(l, k);
    }
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ln = LJPLUS(l);
      DEPTHAVGK(l, k) =
          FACESW1(l) * (DEPTHAVGK(l, k - 1) -
                        LAYERFRAC(k) * CELLAREAINV(l) *
                            (UVEL2(l + 1, k) - UVEL2(l, k) - QXEXTAUX(l + 1) + QXEXTAUX(l) +
                             VVEL2(ln, k) - VVEL2(l, k) - QYEXTAUX(ln) + QYEXTAUX(l))) +
          FACESW1(l) * (QSUMLK(l, k) - LAYERFRAC(k) * QSUMCELL(l)) * CELLAREAINV(l);
    }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ln = LJPLUS(l);
    const f32 h = HWQSTEP0(l) +
                  DTTWICE * CELLAREAINV(l) *
                      (QSUMCELL(l) - (QXEXTAUX(l + 1) - QXEXTAUX(l) + QYEXTAUX(ln) - QYEXTAUX(l)));
    HWQSTEP(l) = CELLSWITCH(l) * h + (1.0f - CELLSWITCH(l)) * HWQSTEP(l);
  }
  auto a = [](i32 c) { return DTTWICE * CELLAREAINV(c); };
  for (i32 n = 1; n <= NCHANCON; ++n) {
    const i32 c2 = CHANLCHAN2(n), c = CHANLCHAN(n), host = CHANLHOST(n);
    switch (CHANTYPE(n)) {
      case 1:
        HWQSTEP(c2) += a(c2) * CHANFLOWB(n);
        HWQSTEP(c) -= a(c) * CHANFLOWB(n);
        break;
      case 2:
        HWQSTEP(c2) += a(c2) * CHANFLOWA(n);
        HWQSTEP(host) -= a(host) * CHANFLOWA(n);
        break;
      case 3:
        HWQSTEP(c2) += a(c2) * (CHANFLOWB(n) + CHANFLOWA(n));
        HWQSTEP(c) -= a(c) * CHANFLOWB(n);
        HWQSTEP(host) -= a(host) * CHANFLOWA(n);
        break;
      default:
        break;
    }
  }
}

void two_step_transport_done() {
  for (i32 l = 2; l <= LA; ++l) HWQSTEP0(l) = HWQSTEP(l);
}

}  // namespace kova
