// CALEXP: the explicit momentum terms of the three-time-level scheme for the step DTSTEP [s]:
// advective fluxes of momentum [m4/s2] in four variants, withdrawal/return jets, rotation and
// curvature, boundary scaling, vegetation and device drag, horizontal diffusion, added forcing,
// non-hydrostatic and wave terms, their depth integrals for the external step, the baroclinic
// interface terms and the internal-shear sources. Serial; once per pass before the forcing.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Withdrawal/return momentum sources of the U and V faces and the vertical gradient of the
// non-hydrostatic pressure; made and zeroed on the first call of a run.
struct Work {
  // Both source arrays are added to the flux divergence of their face in divergence_and_boundary,
  // so they carry the same scaling per layer as MOMFX and MOMFY.
  FArray<f32, 2> WRMOMU{"WRMOMU"};
  FArray<f32, 2> WRMOMV{"WRMOMV"};
  // Derivative with respect to the relative height of the column, not per metre; the face terms
  // rely on that when they multiply by a height difference without dividing by the depth.
  FArray<f32, 2> NHVGRAD{"NHVGRAD"};
};

state::RunWork<Work> kept{"CALEXP"};

Work& work() {
  Work& w = *kept;
  return w;
}

// Upwind choice: a when the flow f is positive, b when negative, nothing when zero.
inline f32 up(f32 f, f32 a, f32 b) { return std::max(f, 0.0f) * a + std::min(f, 0.0f) * b; }

// The divisor of a withdrawal/return pair's momentum: it must be positive.
void check_divisor(f32 v, i32 nwr, int value) {
  // A NaN fails this comparison as well and so ends in the stop.
  if (v > 0.0f) return;
  // The card position is one above the number in the field's name: value 11 reports WRREAL10,
  // value 12 reports WRREAL11.
  fatal_stop("KOVA.INP CARD C33 VALUE " + std::to_string(value) + ": WRREAL" +
             std::to_string(value - 1) + " = " + std::to_string(v) + " OF WITHDRAWAL/RETURN PAIR " +
             std::to_string(nwr) + " MUST BE ABOVE 0: THE MOMENTUM OF THE PAIR IS DIVIDED BY IT");
}

// Codes 1 and 2 address the cell's own U and V face, codes 3 and 4 the opposite faces, which are
// stored under the next cell in each direction. The value is assigned, not added, so of two pairs
// on the same face and layer the later one stands. Any other code is ignored.
void put_source(Work& w, i32 face, i32 l, i32 k, f32 m) {
  switch (face) {
    case 1:
      w.WRMOMU(l, k) = m;
      break;
    case 2:
      w.WRMOMV(l, k) = m;
      break;
    case 3:
      w.WRMOMU(l + 1, k) = m;
      break;
    case 4:
      w.WRMOMV(LJPLUS(l), k) = m;
      break;
    default:
      break;
  }
}

void withdrawal_sources(Work& w) {
  for (i32 nwr = 1; nwr <= NWRCELL; ++nwr) {
    const f32 q = WRFLOW(WRSERID(nwr));
    if (WRINT8(nwr) >= 1) {
      check_divisor(WRREAL10(nwr), nwr, 11);
      // The sign of the flow picks the end of the pair whose cell and layer take the source; a
      // zero flow counts as positive.
      const bool out = q >= 0.0f;
      const i32 l = LIJ(out ? WR_IU(nwr) : WR_ID(nwr), out ? WRIUP(nwr) : WRIDN(nwr));
      const i32 k = out ? WRJUP(nwr) : WRJDN(nwr);
      const f32 a = std::fabs(q) + WRCARD(nwr);
      // LAYERFRAC enters squared because the depth integral later multiplies by it once, which
      // leaves one layer thickness in the divisor. With q = -2, WRCARD = 0.5, depth 2, fraction
      // 0.5 and WRREAL10 = 5, a is 2.5 and m = 6.25 / (2 * 0.25 * 5) = 2.5.
      const f32 m = a * a / (H1P(l) * LAYERFRAC(k) * LAYERFRAC(k) * WRREAL10(nwr));
      put_source(w, WRINT8(nwr), l, k, -m);
    }
    if (WRINT9(nwr) >= 1) {
      check_divisor(WRREAL11(nwr), nwr, 12);
      const i32 l = LIJ(WR_ID(nwr), WRIDN(nwr));
      const i32 k = WRJDN(nwr);
      const f32 a = WRCARD(nwr) + q;
      const f32 m = a * a / (H1P(l) * LAYERFRAC(k) * LAYERFRAC(k) * WRREAL11(nwr));
      put_source(w, WRINT9(nwr), l, k, m);
    }
  }
}

// Horizontal fluxes through the centre and the corner of every cell from the flows qx, qy and
// the carried velocities u, v; upwind, or centred (the sum of the two velocities).
void horizontal_fluxes(const FArray<f32, 2>& qx, const FArray<f32, 2>& qy, const FArray<f32, 2>& u,
                       const FArray<f32, 2>& v, f32 c, bool upwind) {
  // TURBCOEFB and TURBCOEFC are fluxes through the cell centre, TURBCOEFA and TURBCOEFD through
  // the corner shared with the west and south neighbours. The factor c has to fit the variant:
  // flows 2 and 4 with velocities 1 and 2 give 0.5 * 6 * 1 = 3 upwind, and 0.25 * 6 * 3 = 4.5
  // centred, which is mean flow 3 times mean velocity 1.5.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ln = LJPLUS(l), ls = LJMINUS(l);
      const f32 fb = c * (qx(l, k) + qx(l + 1, k));
      const f32 fa = c * (qy(l, k) + qy(l - 1, k));
      const f32 fc = c * (qy(l, k) + qy(ln, k));
      const f32 fd = c * (qx(l, k) + qx(ls, k));
      if (upwind) {
        // The lower-index side must come first in each call, since a positive flow comes from
        // there.
        TURBCOEFB(l, k) = up(fb, u(l, k), u(l + 1, k));
        TURBCOEFA(l, k) = up(fa, u(ls, k), u(l, k));
        TURBCOEFC(l, k) = up(fc, v(l, k), v(ln, k));
        TURBCOEFD(l, k) = up(fd, v(l - 1, k), v(l, k));
      } else {
        TURBCOEFB(l, k) = fb * (u(l, k) + u(l + 1, k));
        TURBCOEFA(l, k) = fa * (u(ls, k) + u(l, k));
        TURBCOEFC(l, k) = fc * (v(l, k) + v(ln, k));
        TURBCOEFD(l, k) = fd * (v(l - 1, k) + v(l, k));
      }
    }
}

void vertical_fluxes(const FArray<f32, 2>& wv, const FArray<f32, 2>& u, const FArray<f32, 2>& v,
                     f32 c, bool upwind) {
  // Only interfaces 1 to KS are written here. The vertical divergence in waves_and_integrals also
  // reads interfaces 0 and KC, so those entries have to be zero already.
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 fa = c * AREAU(l) * (wv(l, k) + wv(l - 1, k));
      const f32 fb = c * AREAV(l) * (wv(l, k) + wv(LJMINUS(l), k));
      if (upwind) {
        TRANCOEFA(l, k) = up(fa, u(l, k), u(l, k + 1));
        TRANCOEFB(l, k) = up(fb, v(l, k), v(l, k + 1));
      } else {
        TRANCOEFA(l, k) = fa * (u(l, k) + u(l, k + 1));
        TRANCOEFB(l, k) = fb * (v(l, k) + v(l, k + 1));
      }
    }
}

void advective_fluxes(Work& w, const i32& ntimelevel) {
  // A two-level call overrides MOMOPT, and a MOMOPT outside 0 to 2 falls back to the same
  // time-averaged variant.
  const bool two = ntimelevel == 2 || MOMOPT < 0 || MOMOPT > 2;
  if (two) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        QXTRAN(l, k) = 0.5f * (QXLAY1(l, k) + QXLAY(l, k));
        QYTRAN(l, k) = 0.5f * (QYLAY1(l, k) + QYLAY(l, k));
        // Left as a sum, unlike the two flows above: the factor 0.25 passed to vertical_fluxes
        // takes the mean over both time levels and both cells. With 0.2 and 0.4 in both cells,
        // 0.25 * (0.6 + 0.6) = 0.3.
        QZTRAN(l, k) = WVEL1(l, k) + WVEL(l, k);
      }
    horizontal_fluxes(QXTRAN, QYTRAN, UVEL1, VVEL1, 0.5f, true);
    if (NWRCELL >= 1) withdrawal_sources(w);
    vertical_fluxes(QZTRAN, UVEL1, VVEL1, 0.25f, true);
  } else if (MOMOPT == 0) {
    // Upwinding acts like diffusion, which a leapfrog step tolerates only when taken at the old
    // time level, hence UVEL1 and VVEL1; the centred variant below can use the current velocities.
    horizontal_fluxes(QXLAY, QYLAY, UVEL1, VVEL1, 0.5f, true);
    if (NWRCELL >= 1) withdrawal_sources(w);
    vertical_fluxes(WVEL, UVEL1, VVEL1, 0.5f, true);
  } else if (MOMOPT == 1) {
    horizontal_fluxes(QXLAY, QYLAY, UVEL, VVEL, 0.25f, false);
    vertical_fluxes(WVEL, UVEL, VVEL, 0.25f, false);
  } else {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        // These arrays hold sums of velocities of two time levels here, not flows. The factor 0.25
        // halves both this sum and the sum of the two flows.
        QXLAYFACE(l, k) = UVEL1(l, k) + UVEL(l, k);
        QYLAYFACE(l, k) = VVEL1(l, k) + VVEL(l, k);
      }
    horizontal_fluxes(QXLAY, QYLAY, QXLAYFACE, QYLAYFACE, 0.25f, true);
    vertical_fluxes(WVEL, QXLAYFACE, QYLAYFACE, 0.25f, true);
  }
}

// Rotation and curvature: the coefficient of every cell and layer, then the face terms blended
// with their previous values by the pass weights, one-sided at open boundaries of code 2.
void rotation() {
  // Leaving here, or at the threshold below, keeps CORFX and CORFY at their former values; the
  // depth integrals and the shear terms read them all the same.
  if (!MOMSRCLOG) return;
  // The switch tests the size of the coefficients, not their signed sum, so that a grid with a
  // negative rotation parameter (southern hemisphere) still rotates.
  f32 s = 0.0f;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      FXYWORK(l, k) = HP(l) * (EXPTERMG(l) * CELLAREA(l) +
                               0.5f * RAMPFAC * (VVEL(l, k) + VVEL(LJPLUS(l), k)) * GEOMU1(l) -
                               0.5f * RAMPFAC * (UVEL(l, k) + UVEL(l + 1, k)) * GEOMV1(l));
      s += std::fabs(FXYWORK(l, k));
    }
  if (!(s > 1e-7f)) return;
  const f32 c1 = CALEXPC1, c2 = CALEXPC2;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ln = LJPLUS(l), ls = LJMINUS(l);
      // The 0.25 averages over two cells and over the two velocities of each. The old value is
      // read and overwritten in one statement, so a face may be visited only once per call.
      CORFX(l, k) =
          c2 * CORFX(l, k) + 0.25f * c1 * OBCFACB(l) *
                                 ((VVEL(ln, k) + VVEL(l, k)) * FXYWORK(l, k) +
                                  FXYWORK(l - 1, k) * (VVEL(l - 1, k) + VVEL(LIMINUSJPLUS(l), k)));
      CORFY(l, k) =
          c2 * CORFY(l, k) + 0.25f * c1 * OBCFACA(l) *
                                 ((UVEL(l, k) + UVEL(l + 1, k)) * FXYWORK(l, k) +
                                  (UVEL(ls, k) + UVEL(LIPLUSJMINUS(l), k)) * FXYWORK(ls, k));
    }
  for (i32 m = 1; m <= NOBCW; ++m) {
    if (LELBW(m) != 2) continue;
    // The face between a west boundary cell and the interior is stored under the cell to the east,
    // hence the + 1. The one-sided value uses that cell's coefficient alone, so the weight rises
    // from 0.25 to 0.5, and it replaces the blended value outright.
    const i32 e = OBCL2(m) + 1;
    for (i32 k = 1; k <= KC; ++k)
      CORFX(e, k) = 0.5f * OBCFACB(e) * FXYWORK(e, k) * (VVEL(LJPLUS(e), k) + VVEL(e, k));
  }
  for (i32 m = 1; m <= NOBCE; ++m) {
    if (LELBE(m) != 2) continue;
    // On the east side the face belongs to the boundary cell itself, and the interior coefficient
    // is that of b - 1. South and north follow the same pattern through LJPLUS and LJMINUS.
    const i32 b = OBCL3(m);
    for (i32 k = 1; k <= KC; ++k)
      CORFX(b, k) =
          0.5f * OBCFACB(b) * FXYWORK(b - 1, k) * (VVEL(LIMINUSJPLUS(b), k) + VVEL(b - 1, k));
  }
  for (i32 m = 1; m <= NOBCS; ++m) {
    if (LELBS(m) != 2) continue;
    const i32 n = LJPLUS(OBCL1(m));
    for (i32 k = 1; k <= KC; ++k)
      CORFY(n, k) = 0.5f * OBCFACA(n) * FXYWORK(n, k) * (UVEL(n + 1, k) + UVEL(n, k));
  }
  for (i32 m = 1; m <= NOBCN; ++m) {
    if (LELBN(m) != 2) continue;
    const i32 b = OBCL4(m), s2 = LJMINUS(b);
    for (i32 k = 1; k <= KC; ++k)
      CORFY(b, k) = 0.5f * OBCFACA(b) * FXYWORK(s2, k) * (UVEL(s2, k) + UVEL(LIPLUSJMINUS(b), k));
  }
}

void divergence_and_boundary(const Work& w) {
  // This must precede the divergence, which differences the scaled fluxes. The loop starts at cell
  // 1 because the divergence of cell 2 reads TURBCOEFB of cell 1.
  if (BCEXTRAN >= 1)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LA; ++l) {
        TURBCOEFB(l, k) *= CELLFLAGB(l);
        TURBCOEFC(l, k) *= CELLFLAGB(l);
      }
  rotation();
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      // Outflow minus inflow, so a positive value takes momentum away from the face. Centre fluxes
      // of 5 and 3 with corner fluxes of 1 and 2 give 5 - 3 + 1 - 2 = 1. This is an assignment
      // that starts the sum afresh; the later force terms add to it and must follow.
      MOMFX(l, k) = TURBCOEFB(l, k) - TURBCOEFB(l - 1, k) + TURBCOEFA(LJPLUS(l), k) -
                    TURBCOEFA(l, k) + w.WRMOMU(l, k);
      MOMFY(l, k) = TURBCOEFD(l + 1, k) - TURBCOEFD(l, k) + TURBCOEFC(l, k) -
                    TURBCOEFC(LJMINUS(l), k) + w.WRMOMV(l, k);
    }
  // The entries of the channel-link cells name no partner (0): a partner below 1 is the dummy
  // cell 1, as in the two-time-level routine.
  for (i32 m = 1; m <= NBCLIST; ++m) {
    const i32 b = LBCFLAG(m), x = std::max(1, LBCFLAGV(m)), y = std::max(1, LBCFLAGU(m));
    for (i32 k = 1; k <= KC; ++k) {
      // A face reached through more than one entry is scaled each time, which changes nothing for
      // factors of 0 or 1. The wave and vertical-flux terms come after this and therefore carry
      // the factor themselves.
      MOMFX(b, k) = OBCFACD(b) * MOMFX(b, k);
      MOMFY(b, k) = OBCFACC(b) * MOMFY(b, k);
      MOMFX(x, k) = OBCFACD(x) * MOMFX(x, k);
      MOMFY(y, k) = OBCFACC(y) * MOMFY(y, k);
    }
  }
}

void vegetation_drag() {
  if (VEGOPTION < 1) return;
  if (MHKSWITCH) MHKPWRDIS();
  const f32 r = static_cast<f32>(KC);
  for (i32 nd = 1; nd <= NDOMAIN; ++nd) {
    // Cells are taken in blocks starting at 2: with DOMAINSIZE = 100 the second block is 102 to
    // 201, cut off at LC.
    const i32 lf = 2 + (nd - 1) * DOMAINSIZE, ll = std::min(1 + nd * DOMAINSIZE, LC);
    if (ll < lf) continue;
    for (i32 l = lf; l <= ll; ++l) EXPTERMA(l) = EXPTERMB(l) = 0.0f;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = lf; l <= ll; ++l) {
        if (!CELLWET(l)) continue;
        const f32 vb =
            0.25f * (VVEL(l, k) + VVEL(l - 1, k) + VVEL(LJPLUS(l), k) + VVEL(LIMINUSJPLUS(l), k));
        // The coefficient is overwritten by speed times coefficient, so EXPLKB and EXPLKA must
        // hold fresh coefficients before each call; otherwise the speed would be multiplied in
        // again. vb is the mean of the four V velocities around the U face.
        EXPLKB(l, k) = std::sqrt(UVEL(l, k) * UVEL(l, k) + vb * vb) * FACEU(l) * EXPLKB(l, k);
        const f32 ub =
            0.25f * (UVEL(l, k) + UVEL(l + 1, k) + UVEL(LJMINUS(l), k) + UVEL(LIPLUSJMINUS(l), k));
        EXPLKA(l, k) = std::sqrt(ub * ub + VVEL(l, k) * VVEL(l, k)) * FACEV(l) * EXPLKA(l, k);
        EXPTERMB(l) += EXPLKB(l, k) * LAYERFRAC(k);
        EXPTERMA(l) += EXPLKA(l, k) * LAYERFRAC(k);
      }
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = lf; l <= ll; ++l) {
        if (!CELLWET(l)) continue;
        // Only the deviation from the depth mean goes to the layers, so this loop needs the
        // finished sums of the one above. Drags of 3 and 1 in two equal layers have mean 2 and
        // leave +1 and -1 here.
        MOMFX(l, k) += (EXPLKB(l, k) - EXPTERMB(l)) * UVEL(l, k) * AREAU(l);
        MOMFY(l, k) += (EXPLKA(l, k) - EXPTERMA(l)) * VVEL(l, k) * AREAV(l);
      }
    for (i32 l = lf; l <= ll; ++l) {
      // Rescaling has to wait until now, because the loop above still uses the plain mean.
      EXPTERMB(l) = EXPTERMB(l) * VFLOWHD(l) * r;
      EXPTERMA(l) = EXPTERMA(l) * UFLOWHD(l) * r;
    }
    if (MHKSWITCH)
      for (i32 l = lf; l <= ll; ++l) {
        EXPTERMA(l) = MHKDRAGV1(l) * UFLOWHD(l) + EXPTERMA(l) + MHKDRAGV2(l) * UFLOWHD(l);
        EXPTERMB(l) = MHKDRAGU1(l) * VFLOWHD(l) + EXPTERMB(l) + MHKDRAGU2(l) * VFLOWHD(l);
      }
  }
}

void diffusion_forcing_nonhydrostatic(Work& w) {
  if (HDIFFOPT >= 1)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        MOMFX(l, k) -= HDMFLKD(l, k) + HDMFLKC(l, k);
        MOMFY(l, k) -= HDMFLKB(l, k) + HDMFLKA(l, k);
      }
  if (MOMOPT8 == 1) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        MOMFX(l, k) -= YLENU(l) * HU(l) * EXPINPB(l, k);
        MOMFY(l, k) -= XLENV(l) * HV(l) * EXPINPA(l, k);
      }
  } else if (MOMOPT8 == 2) {
    // Dividing by the top layer's fraction makes the depth integral return the whole force: a
    // fraction of 0.2 gives g = 5, and 5 * 0.2 = 1.
    const f32 g = 1.0f / LAYERFRAC(KC);
    for (i32 l = 2; l <= LA; ++l) MOMFY(l, KC) -= XLENV(l) * g * HV(l) * EXPINPA(l, KC);
    for (i32 l = 2; l <= LA; ++l) MOMFX(l, KC) -= YLENU(l) * g * HU(l) * EXPINPB(l, KC);
  }
  if (KC < 2 || NONHYDOPT < 1) return;
  const FArray<f32, 2>& p = EXPLKC;
  // Inverse distance between the centres of two adjacent layers: fractions 0.2 and 0.3 lie 0.25
  // apart, giving 4. The two end layers use this one-sided difference.
  const f32 fb = 2.0f / (LAYERFRAC(1) + LAYERFRAC(2));
  const f32 ft = 2.0f / (LAYERFRAC(KC - 1) + LAYERFRAC(KC));
  for (i32 l = 2; l <= LA; ++l) {
    w.NHVGRAD(l, 1) = (p(l, 2) - p(l, 1)) * fb;
    w.NHVGRAD(l, KC) = (p(l, KC) - p(l, KC - 1)) * ft;
  }
  for (i32 k = 2; k <= KS && KC >= 3; ++k) {
    // Inverse distance between the centres of layers k - 1 and k + 1: fractions 0.2, 0.3 and 0.2
    // give 2 / 1.0 = 2, for a distance of 0.5.
    const f32 f = 2.0f / (2.0f * LAYERFRAC(k) + LAYERFRAC(k + 1) + LAYERFRAC(k - 1));
    for (i32 l = 2; l <= LA; ++l) w.NHVGRAD(l, k) = (p(l, k + 1) - p(l, k - 1)) * f;
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      // The pressure difference along the layer also contains the change with height where the
      // layer slopes. The second part removes it: the height difference of the two layer centres
      // times the mean vertical derivative of both cells.
      MOMFX(l, k) = FACEU(l) * YLENU(l) *
                        ((p(l, k) - p(l - 1, k)) * HU(l) -
                         (BELV(l) - BELV(l - 1) + (HP(l) - HP(l - 1)) * ZCEN(k)) * 0.5f *
                             (w.NHVGRAD(l - 1, k) + w.NHVGRAD(l, k))) +
                    MOMFX(l, k);
      MOMFY(l, k) =
          FACEV(l) * XLENV(l) *
              ((p(l, k) - p(ls, k)) * HV(l) - (BELV(l) - BELV(ls) + (HP(l) - HP(ls)) * ZCEN(k)) *
                                                  0.5f * (w.NHVGRAD(ls, k) + w.NHVGRAD(l, k))) +
          MOMFY(l, k);
    }
}

void waves_and_integrals() {
  if (ISWAVE == 2 || ISWAVE == 4) {
    // The ramp rises smoothly from 0 at step count 0 through 0.5 halfway to 1 at WAVECOUNT, and
    // stays there.
    const f32 f = N + NSTEPSBEFORE < WAVECOUNT
                      ? 0.5f - 0.5f * std::cos(PI * static_cast<f32>(N + NSTEPSBEFORE) /
                                               static_cast<f32>(WAVECOUNT))
                      : 1.0f;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 i = 1; i <= NWAVECELL; ++i) {
        const i32 l = WAVECELL(i);
        MOMFX(l, k) += f * OBCFACD(l) * WAVERADB(l, k);
        MOMFY(l, k) += f * OBCFACC(l) * WAVERADA(l, k);
      }
  }
  // The integrals are taken before the vertical fluxes are added below, so the external step
  // receives none of the momentum exchanged between layers. They accumulate onto sums that CALEXP
  // has set to zero.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      EXPTERMD(l) += MOMFX(l, k) * LAYERFRAC(k);
      EXPTERMC(l) += MOMFY(l, k) * LAYERFRAC(k);
      EXPTERMF(l) += CORFX(l, k) * LAYERFRAC(k);
      EXPTERME(l) += CORFY(l, k) * LAYERFRAC(k);
    }
  if (KC < 2) return;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      MOMFX(l, k) += (TRANCOEFA(l, k) - TRANCOEFA(l, k - 1)) * OBCFACD(l) * DZINTF(k);
      MOMFY(l, k) += (TRANCOEFB(l, k) - TRANCOEFB(l, k - 1)) * OBCFACC(l) * DZINTF(k);
    }
}

// One face of the baroclinic interface term: own cell l, cell m across the face, face depth
// hf, face factor sf; the result is the increment G.
inline f32 interface_form(i32 l, i32 m, i32 k, f32 hf, f32 sf) {
  // v adds the buoyancy steps of both cells across the interface and e is the height difference of
  // the interface, so v * e offsets the difference caused by sloping layers alone. Take buoyancy
  // equal to height, depth 2 in both cells, beds at 1 and 0 and two equal layers: 2 * (0.5 + 0.5)
  // - 2 * 1 = 0, and still water gets no force.
  const f32 d1 = BUOY(l, k + 1) - BUOY(m, k + 1), d0 = BUOY(l, k) - BUOY(m, k);
  const f32 v = BUOY(l, k + 1) - BUOY(l, k) + BUOY(m, k + 1) - BUOY(m, k);
  const f32 e = BELV(l) - BELV(m) + (HP(l) - HP(m)) * ZINTF(k);
  return CALEXPC1 * sf * GBUOY * hf * (hf * (d1 * LAYERFRAC(k + 1) + d0 * LAYERFRAC(k)) - v * e);
}

inline f32 four_layer_form(i32 l, i32 m, i32 k, f32 hf, f32 sf) {
  auto d = [&](i32 j) { return (BUOY(l, j) - BUOY(m, j)) * LAYERFRAC(j); };
  auto v = [&](i32 j) { return BUOY(l, j + 1) - BUOY(l, j) + BUOY(m, j + 1) - BUOY(m, j); };
  auto e = [&](f32 z) { return BELV(l) - BELV(m) + (HP(l) - HP(m)) * z; };
  const bool bottom = k == 1, top = k == KS;
  // Where the stencil would leave the column, the end layer is counted twice: at k = 1 the sum is
  // d(3) + d(2) + d(1) + d(1).
  const f32 dsum = (top ? d(KC) : d(k + 2)) + d(k + 1) + d(k) + (bottom ? d(1) : d(k - 1));
  const f32 above = top ? 0.0f : 0.5f * v(k + 1) * e(ZINTF(k + 1));
  const f32 below = bottom ? 0.0f : 0.5f * v(k - 1) * e(ZINTF(k - 1));
  return CALEXPC1 * sf * GBUOY * hf * (0.5f * hf * dsum - above - below);
}

inline f32 depth_weighted_form(i32 l, i32 m, i32 k, f32 hf, f32 sf) {
  // Each buoyancy is weighted by its own cell's depth before differencing, so the outer factor hf
  // of the other forms is absent. With equal beds and depths the result is the same as that of
  // interface_form.
  auto p = [](i32 c, i32 j) { return HP(c) * BUOY(c, j); };
  return CALEXPC1 * sf * GBUOY *
         (hf * ((p(l, k + 1) - p(m, k + 1)) * LAYERFRAC(k + 1) +
                (p(l, k) - p(m, k)) * LAYERFRAC(k)) -
          (BELV(l) - BELV(m)) * (p(l, k + 1) - p(l, k) + p(m, k + 1) - p(m, k)) -
          (HP(l) - HP(m)) *
              (ZCEN(k + 1) * (p(l, k + 1) + p(m, k + 1)) - ZCEN(k) * (p(l, k) + p(m, k))));
}

template <class Form>
void baroclinic_faces(i32 l, i32 k, Form form) {
  // The forms already include CALEXPC1; the old term is weighted here. Each interface may be
  // passed only once per call, or CALEXPC2 would be applied twice.
  BAROCX(l, k) = CALEXPC2 * BAROCX(l, k) + form(l, l - 1, k, HU(l), WETDRYB(l));
  BAROCY(l, k) = CALEXPC2 * BAROCY(l, k) + form(l, LJMINUS(l), k, HV(l), WETDRYA(l));
}

void baroclinic() {
  // Without buoyancy the stored terms are left unchanged, not cleared, and internal_shear still
  // adds them.
  if (!(BUOYSCALE > 1e-6f) || KC < 2) return;
  if (MOMOPT12 == 0) {
    for (i32 nd = 1; nd <= NDOMAIN; ++nd) {
      const i32 lf = 2 + (nd - 1) * DOMAINSIZE, ll = std::min(1 + nd * DOMAINSIZE, LC);
      for (i32 k = 1; k <= KS; ++k)
        for (i32 l = lf; l <= ll; ++l) baroclinic_faces(l, k, interface_form);
    }
  } else if (MOMOPT12 == 1) {
    // Two layers have one interface, which the four-layer stencil cannot span: the interface
    // form is used there.
    if (KC == 2) {
      for (i32 l = 2; l <= LA; ++l) baroclinic_faces(l, 1, interface_form);
      return;
    }
    // Interfaces 1, KS and those between are disjoint from three layers on, so no term is blended
    // twice.
    for (i32 l = 2; l <= LA; ++l) baroclinic_faces(l, 1, four_layer_form);
    for (i32 l = 2; l <= LA; ++l) baroclinic_faces(l, KS, four_layer_form);
    for (i32 k = 2; k <= KS - 1; ++k)
      for (i32 l = 2; l <= LA; ++l) baroclinic_faces(l, k, four_layer_form);
  } else if (MOMOPT12 == 2) {
    for (i32 k = 1; k <= KS; ++k)
      for (i32 l = 2; l <= LA; ++l) baroclinic_faces(l, k, depth_weighted_form);
  }
}

void internal_shear(const i32& ntimelevel) {
  if (KC < 2) return;
  for (i32 l = 1; l <= LC; ++l) WTEMP(l, KC) = DZAUXLK(l, KC) = 0.0f;
  for (i32 k = 1; k <= KS; ++k) {
    const f32 w = LAYERW8(k);
    for (i32 l = 2; l <= LA; ++l) {
      // MOMFX is a net outflow and enters as lower minus upper layer, the reverse of the velocity
      // difference. CORFX enters as upper minus lower, but CORFY below as lower minus upper,
      // because rotation turns the two components in opposite senses.
      WTEMP(l, k) = w * ((UVEL1(l, k + 1) - UVEL1(l, k)) * H1U(l) * DTSTEPINV +
                         (CORFX(l, k + 1) - CORFX(l, k) + BAROCX(l, k) +
                          (MOMFX(l, k) - MOMFX(l, k + 1)) * RAMPFAC) *
                             AREAUINV(l));
      DZAUXLK(l, k) = w * ((VVEL1(l, k + 1) - VVEL1(l, k)) * H1V(l) * DTSTEPINV +
                           (CORFY(l, k) - CORFY(l, k + 1) + BAROCY(l, k) +
                            (MOMFY(l, k) - MOMFY(l, k + 1)) * RAMPFAC) *
                               AREAVINV(l));
    }
  }
  if (ntimelevel == 2 && NWINDSER >= 1)
    for (i32 l = 2; l <= LA; ++l) {
      // The U-face equation takes WINDSTRY and the V-face equation WINDSTRX; CALEXP2T pairs them
      // the same way.
      WTEMP(l, KS) -= LAYERW2(KS) * WINDSTRY(l);
      DZAUXLK(l, KS) -= LAYERW2(KS) * WINDSTRX(l);
    }
}

}  // namespace

void CALEXP(const i32& ntimelevel) {
  Work& w = work();
  // NHVGRAD is allocated last, so its state stands for all three arrays.
  if (!w.NHVGRAD.allocated()) {
    const i32 lc = std::max(LCDIM, 0), kc = std::max(KCDIM, 0);
    w.WRMOMU.allocate({Dim(lc), Dim(kc)});
    w.WRMOMV.allocate({Dim(lc), Dim(kc)});
    w.NHVGRAD.allocate({Dim(lc), Dim(kc)});
  }
  // Set before any term is computed, since internal_shear divides the old shear by this step
  // through DTSTEPINV.
  DTSTEP = ntimelevel == 2 ? DT : DTTWICE;
  DTSTEPINV = 1.0f / DTSTEP;
  // The debug file is emptied on step 1 and left empty: no record is written to it.
  if (IDEBUG && N == 1) {
    const std::string path = out_path("MFLUX.DIA");
    remove_if_exists(path);
    TextOut out;
    out.open_or_stop(path, FileMode::Append);
  }
  for (i32 l = 1; l <= LC; ++l) EXPTERMC(l) = EXPTERMD(l) = EXPTERME(l) = EXPTERMF(l) = 0.0f;
  // A jet moves to the other cell of its pair when the flow changes sign, so the old entries must
  // be cleared. Without pairs the arrays keep their initial zeros and are still read by the
  // divergence.
  if (NWRCELL >= 1)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) w.WRMOMU(l, k) = w.WRMOMV(l, k) = 0.0f;
  advective_fluxes(w, ntimelevel);
  divergence_and_boundary(w);
  vegetation_drag();
  diffusion_forcing_nonhydrostatic(w);
  waves_and_integrals();
  baroclinic();
  internal_shear(ntimelevel);
}

}  // namespace kova
