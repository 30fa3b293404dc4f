// Bed load of the coarse size classes of the multi-class bed model, before the erosion of the
// cells: whether a class moves as bed load or in suspension, the thickness of its saltation
// layer [cm] and the particle speed [cm/s], the bed-load velocity along the near-bed current
// (turned and scaled by the bed slope), and the new bed-load concentration [g/cm3] from
// donor-cell face fluxes and the exchange with the bed of the previous step. Mass is kept: each
// face flux leaves the upwind cell as it enters the other, closed faces and grid edges pass
// nothing, and the load of a layer that vanishes settles on the bed.
#include <algorithm>
#include <cmath>

#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr f64 c(float v) { return static_cast<f64>(v); }

// The cell at grid position (i, j), 0 when the position is off the grid or holds no cell.
i32 cell_at(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return 0;
  return LIJ(i, j) > 0 ? LIJ(i, j) : 0;
}

// Mass m [g/cm2] of class ns settles into the active layer of cell l.
void settle_on_bed(i32 l, i32 ns, f64 m) {
  const f64 m1 = ZLJBEDB(1, l) == 1 ? ZLJBEDA(1, l) : 0.0;
  const f64 total = m1 + m;
  for (i32 k = 1; k <= NSEDDIM; ++k) {
    const f64 mk = m1 * ZLJFRAC(k, 1, l) + (k == ns ? m : 0.0);
    ZLJFRAC(k, 1, l) = mk / total;
  }
  ZLJBEDA(1, l) = total;
  ZLJBEDB(1, l) = 1;
}

// Bed-load rate of class ns that cell l sends with velocity component u [g/cm/s]: its
// load concentration times u times its saltation-layer thickness.
f64 donor_rate(i32 l, i32 ns, f64 u) {
  return u == 0.0 ? 0.0 : ZLJBLFLUX(1, l, ns) * u * ZLJCLSE(l, ns);
}

}  // namespace

namespace zlj {
f64 bedload_mass(i32 l, i32 ns) { return ZLJBLFLUX(1, l, ns) * ZLJHBLOLD(l, ns); }
}  // namespace zlj

void BEDLOADJ() {
  const f64 ln4 = std::log(4.0);
  for (i32 l = 2; l <= LA; ++l) {
    for (i32 k = 1; k <= NSEDDIM; ++k) {
      ZLJUSWS(l, k) = std::sqrt(ZLJTAU(l)) / ZLJWSET(k);
      const bool candidate = ZLJDIAM(k) >= 200.0 && ZLJUSWS(l, k) < 4.0;
      const bool rest = ZLJUSWS(l, k) <= 0.0 || ZLJTAU(l) <= ZLJTCRE(k);
      if (candidate && rest) {
        ZLJBLON(l, k) = 0;
        ZLJFSUS(l, k) = 0.0;
      } else if (candidate) {
        ZLJBLON(l, k) = 1;
        const f64 r = std::sqrt(ZLJTCRSUS(k)) / ZLJWSET(k);
        ZLJFSUS(l, k) =
            std::max(0.0, (std::log(ZLJUSWS(l, k)) - std::log(r)) / (ln4 - std::log(r)));
      } else {
        ZLJFSUS(l, k) = 1.0;
        ZLJBLON(l, k) = 0;
      }
    }
  }
  const bool slope = (ZLJSLOPE & 1) != 0;
  const f64 gred = 980.0 * (ZLJRHOS / ZLJPAR168 - 1.0);
  for (i32 k = 1; k <= NSEDDIM; ++k) {
    const f64 dcm = ZLJDIAM(k) / 1.0e4;
    for (i32 l = 2; l <= LA; ++l) {
      const f32 u = UVEL(l, 1), v = VVEL(l, 1);
      ZLJUBWORK(l) = std::sqrt(u * u + v * v);
      const f64 t = std::max(0.0, (ZLJTAU(l) - ZLJTCRE(k)) / ZLJTCRE(k));
      ZLJTSTAGE(l, k) = t;
      ZLJCLSE(l, k) = std::min(static_cast<f64>(100.0f * HP(l)),
                               c(0.3f) * dcm * std::pow(DISTAR(k), c(0.7f)) * std::sqrt(t));
      if (ZLJCLSE(l, k) != 0.0 && ZLJHBLOLD(l, k) != 0.0)
        ZLJBLFLUX(1, l, k) = ZLJBLFLUX(1, l, k) * ZLJHBLOLD(l, k) / ZLJCLSE(l, k);
      ZLJUBL(l, k) = 1.5 * std::pow(t, c(0.6f)) * std::sqrt(gred * dcm);
    }
    for (i32 l = 2; l <= LA; ++l) {
      if (ZLJUBWORK(l) > 0.0) {
        ZLJCLSD(l, k) = UVEL(l, 1) * ZLJUBL(l, k) / ZLJUBWORK(l);
        ZLJCLSC(l, k) = VVEL(l, 1) * ZLJUBL(l, k) / ZLJUBWORK(l);
      } else {
        ZLJCLSD(l, k) = 0.0;
        ZLJCLSC(l, k) = 0.0;
      }
    }
    if (slope) {
      for (i32 l = 2; l <= LA; ++l) {
        const f64 u = ZLJCLSD(l, k), v = ZLJCLSC(l, k);
        const f64 dx = ZLJBLDEVX(l, k), dy = ZLJBLDEVY(l, k);
        const f64 a = ZLJBLFACX(l) * u, b = ZLJBLFACY(l) * v;
        if (a > b) {
          const f64 y1 = b + u * dy;
          const f64 x1 = a - y1 * dy + v * dx;
          ZLJCLSD(l, k) = x1;
          ZLJCLSC(l, k) = y1 - dx * x1;
        } else {
          const f64 x1 = a + v * dx;
          const f64 y1 = b - dx * x1 + u * dy;
          ZLJCLSD(l, k) = x1 - dy * y1;
          ZLJCLSC(l, k) = y1;
        }
      }
    }
    // Face masses per unit area of the cell east (north) of the face [g/cm2]. Each cell sends
    // its load toward the face its bed-load velocity points at, at its own concentration,
    // velocity and layer thickness: a moving cell passes load into a neighbour at rest too,
    // which the velocity of the receiving cell alone would never carry.
    for (i32 l = 2; l <= LA; ++l) {
      const i32 lw = cell_at(IL(l) - 1, JL(l));
      if (lw <= 0 || !(FACEU(l) > 0.5f)) {
        ZLJCLSB(l, k) = 0.0;
      } else {
        const f32 f = DTSTEP / (100.0f * DXCELL(l));
        ZLJCLSB(l, k) = f * (donor_rate(lw, k, std::max(ZLJCLSD(lw, k), 0.0)) +
                             donor_rate(l, k, std::min(ZLJCLSD(l, k), 0.0)));
      }
      const i32 ls = LJMINUS(l);
      if (ls == LC || ls <= 0 || !(FACEV(l) > 0.5f)) {
        ZLJCLSA(l, k) = 0.0;
      } else {
        const f32 f = DTSTEP / (100.0f * DYCELL(l));
        ZLJCLSA(l, k) = f * (donor_rate(ls, k, std::max(ZLJCLSC(ls, k), 0.0)) +
                             donor_rate(l, k, std::min(ZLJCLSC(l, k), 0.0)));
      }
    }
    for (i32 l = 2; l <= LA; ++l) {
      const i32 le = cell_at(IL(l) + 1, JL(l));
      const i32 ln = LJPLUS(l);
      f64 net = ZLJCLSB(l, k) + ZLJCLSA(l, k) + ZLJBLNET(l, k);
      if (le > 0) net -= ZLJCLSB(le, k) * CELLAREA(le) / CELLAREA(l);
      if (ln != LC && ln > 0) net -= ZLJCLSA(ln, k) * CELLAREA(ln) / CELLAREA(l);
      if (ZLJCLSE(l, k) > 0.0) {
        const f64 cnew = ZLJBLFLUX(1, l, k) + net / ZLJCLSE(l, k);
        if (cnew < 0.0) {
          ZLJMASSADJ(l) += -cnew * ZLJCLSE(l, k);
          ZLJBLFLUX(2, l, k) = 0.0;
        } else {
          ZLJBLFLUX(2, l, k) = cnew;
        }
      } else {
        // The layer has vanished: its load and what reached it settle on the bed.
        const f64 m = ZLJBLFLUX(1, l, k) * ZLJHBLOLD(l, k) + net;
        if (m > 0.0)
          settle_on_bed(l, k, m);
        else if (m < 0.0)
          ZLJMASSADJ(l) += -m;
        ZLJBLFLUX(2, l, k) = 0.0;
      }
    }
  }
  for (i32 k = 1; k <= NSEDDIM; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      ZLJBLFLUX(1, l, k) = ZLJBLFLUX(2, l, k);
      ZLJHBLOLD(l, k) = ZLJCLSE(l, k);
      ZLJBLNET(l, k) = 0.0;  // taken up; the erosion step of this step sets it anew
    }
}

}  // namespace kova
