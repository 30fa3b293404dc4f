// Bed load of the coarse size classes of the multi-class bed model, before the erosion of the
// cells: whether a class moves as bed load or in suspension, the thickness of its saltation
// layer [cm] and the particle speed [cm/s], the bed-load velocity along the near-bed current
// (turned and scaled by the bed slope), and the new bed-load concentration [g/cm3] from
// donor-cell face fluxes and the exchange with the bed of the previous step. Mass is kept: each
// face flux leaves the upwind cell as it enters the other, no cell sends out so much that its
// load goes negative, closed faces and grid edges pass nothing, and the load of a layer that
// vanishes settles on the bed.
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

// How a face mass is formed: from the full rates of its donors; the same, adding what each
// donor sends [g] to its ZLJBLSHARE; from their rates at their shares ZLJBLSHARE.
enum class Rates { kFull, kFullSummed, kShared };

// The mass of class k through the west (kWest) or south face of cell l per unit area of l
// [g/cm2], ZLJCLSB or ZLJCLSA: what the neighbour across it sends in and what l sends out. A
// closed face or the grid edge passes nothing.
template <bool kWest, Rates kRates>
[[gnu::always_inline]] inline void face_mass(i32 l, i32 k) {
  FArray<f64, 2>& mass = kWest ? ZLJCLSB : ZLJCLSA;
  const i32 n = kWest ? cell_at(IL(l) - 1, JL(l)) : LJMINUS(l);
  if (n <= 0 || (!kWest && n == LC) || !((kWest ? FACEU(l) : FACEV(l)) > 0.5f)) {
    mass(l, k) = 0.0;
    return;
  }
  const f32 f = DTSTEP / (100.0f * (kWest ? DXCELL(l) : DYCELL(l)));
  const FArray<f64, 2>& vel = kWest ? ZLJCLSD : ZLJCLSC;
  const f64 in = donor_rate(n, k, std::max(vel(n, k), 0.0));
  const f64 out = donor_rate(l, k, std::min(vel(l, k), 0.0));
  if constexpr (kRates == Rates::kShared) {
    mass(l, k) = f * (ZLJBLSHARE(n) * in + ZLJBLSHARE(l) * out);
  } else {
    mass(l, k) = f * (in + out);
  }
  if constexpr (kRates == Rates::kFullSummed) {
    ZLJBLSHARE(n) += f * in * CELLAREA(l);
    ZLJBLSHARE(l) -= f * out * CELLAREA(l);
  }
}

// What the bed-load layer of class k in cell l gains over the step per unit area of l: the
// face masses in and out and the exchange with the bed the last erosion step left [g/cm2].
[[gnu::always_inline]] inline f64 net_mass(i32 l, i32 k) {
  const i32 le = cell_at(IL(l) + 1, JL(l));
  const i32 ln = LJPLUS(l);
  f64 net = ZLJCLSB(l, k) + ZLJCLSA(l, k) + ZLJBLNET(l, k);
  if (le > 0) net -= ZLJCLSB(le, k) * CELLAREA(le) / CELLAREA(l);
  if (ln != LC && ln > 0) net -= ZLJCLSA(ln, k) * CELLAREA(ln) / CELLAREA(l);
  return net;
}

// The new concentration of class k in every cell whose layer stays: whether none of them is
// negative, and whether a layer has vanished.
struct Loads {
  bool kept = true, vanished = false;
};
Loads new_loads(i32 k) {
  Loads r;
  for (i32 l = 2; l <= LA; ++l) {
    if (!(ZLJCLSE(l, k) > 0.0)) {
      r.vanished = true;
      continue;
    }
    const f64 c = ZLJBLFLUX(1, l, k) + net_mass(l, k) / ZLJCLSE(l, k);
    ZLJBLFLUX(2, l, k) = c;
    r.kept = r.kept && c >= 0.0;
  }
  return r;
}

// The faces carry the load of the last bed-load call, but the erosion step since then has
// deposited part of it, or all of it, and booked that in ZLJBLNET, which joins the load only
// after the faces: a cell can send out mass it no longer holds, and where that leaves its load
// negative, clipping it would make mass. Then every cell that sends more than it holds after
// that exchange sends what it holds, the same share of its rate through each of its faces, and
// those faces are formed once more; every other face keeps the mass of its rates.
void limit_to_loads(i32 k) {
  for (i32 l = 2; l <= LA; ++l) ZLJBLSHARE(l) = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    face_mass<true, Rates::kFullSummed>(l, k);
    face_mass<false, Rates::kFullSummed>(l, k);
  }
  for (i32 l = 2; l <= LA; ++l) {
    const f64 sent = ZLJBLSHARE(l);
    const f64 held = (ZLJBLFLUX(1, l, k) * ZLJCLSE(l, k) + ZLJBLNET(l, k)) * CELLAREA(l);
    ZLJBLSHARE(l) = sent > 0.0 && sent > held ? std::max(held, 0.0) / sent : 1.0;
  }
  for (i32 l = 2; l <= LA; ++l) {
    if (ZLJBLSHARE(l) == 1.0) continue;
    face_mass<true, Rates::kShared>(l, k);
    face_mass<false, Rates::kShared>(l, k);
    if (const i32 le = cell_at(IL(l) + 1, JL(l)); le > 0) face_mass<true, Rates::kShared>(le, k);
    if (const i32 ln = LJPLUS(l); ln > 0 && ln != LC) face_mass<false, Rates::kShared>(ln, k);
  }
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
      face_mass<true, Rates::kFull>(l, k);
      face_mass<false, Rates::kFull>(l, k);
    }
    Loads loads = new_loads(k);
    if (!loads.kept) {
      limit_to_loads(k);
      loads = new_loads(k);
    }
    for (i32 l = 2; (!loads.kept || loads.vanished) && l <= LA; ++l) {
      if (ZLJCLSE(l, k) > 0.0) {
        // What rounding leaves below zero.
        if (ZLJBLFLUX(2, l, k) < 0.0) {
          ZLJMASSADJ(l) += -ZLJBLFLUX(2, l, k) * ZLJCLSE(l, k);
          ZLJBLFLUX(2, l, k) = 0.0;
        }
      } else {
        // The layer has vanished: its load and what reached it settle on the bed.
        const f64 m = ZLJBLFLUX(1, l, k) * ZLJHBLOLD(l, k) + net_mass(l, k);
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
