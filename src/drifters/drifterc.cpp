// The drifter step at the output stage of a time step: every drifter in its window moves by
// a four-stage Runge-Kutta step through the velocities [m/s] of the two stored levels, with
// settling, the drift from the gradients of the diffusivities and a random walk, and a cell
// search after every stage; QV_DRIFTER.OUT gets a record at each output interval [day].
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/common.hpp"
#include "drifters/drifter_stencil.hpp"
#include "drifters/drifters.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr std::uint64_t kModulus = 2147483647;  // 2^31 - 1
constexpr std::uint64_t kMultiplier = 48271;

// A team pays off from this many drifters on; the results do not depend on it.
constexpr i32 kTeamDrifters = 64;

// Cell-centre velocity of cell c in layer k, grid components, from the face velocities of a
// level, each face weighted and shut by its switch.
f64 centre_u(const FArray<f32, 2>& uf, i32 c, i32 k) {
  return 0.5 * CELLFLAGB(c) *
         (static_cast<f64>(BCWGTE(c)) * uf(c + 1, k) * FACEU(c + 1) +
          static_cast<f64>(BCWGTW(c)) * uf(c, k) * FACEU(c));
}
f64 centre_v(const FArray<f32, 2>& vf, i32 c, i32 k) {
  const i32 n = LJPLUS(c);
  return 0.5 * CELLFLAGB(c) *
         (static_cast<f64>(BCWGTN(c)) * vf(n, k) * FACEV(n) +
          static_cast<f64>(BCWGTS(c)) * vf(c, k) * FACEV(c));
}

void write_header() {
  BinaryOut out;
  out.open_or_stop(out_path("QV_DRIFTER.OUT"), FileMode::Create);
  out.put(i32{102});
  out.text("PREDICTION OF TRAJECTORIES OF DRIFTERS", 80);
  out.text("METHOD: RUNGE-KUTTA 4", 80);
  out.put(DRIFTERV2);
  out.put(KC);
  out.close();
}

// One record: the model day, the count of drifters in the water, then each of them.
void write_record() {
  i32 n = 0;
  for (i32 ni = 1; ni <= DRIFTERV2; ++ni) n += DRL(ni) >= 2 ? 1 : 0;
  BinaryOut out;
  out.open_or_stop(out_path("QV_DRIFTER.OUT"), FileMode::Append);
  out.put(static_cast<f32>(TIMEDAY));
  out.put(n);
  for (i32 ni = 1; ni <= DRIFTERV2; ++ni) {
    if (DRL(ni) < 2) continue;
    out.put(ni);
    out.put(DRL(ni));
    out.put(DRX(ni));
    out.put(DRY(ni));
    out.put(static_cast<f32>(DRZ(ni)));
  }
  out.close();
}

i32 draws_per_walk() {
  i32 n = 0;
  if (IDRRAND == 1 || IDRRAND == 3) n += 2;
  if (IDRRAND > 1 && IDRVERT == 1) n += 1;
  return n;
}

// Release, window and the four stages of drifter ni, up to its random walk. A drifter whose
// stages all ran keeps in DRLWALK, DRKWALK the cell and layer of its last stage and in
// DRDRAWS the draws its walk takes.
void stages(i32 ni, i32 draws) {
  DRNOTE(ni) = 0;
  DRLWALK(ni) = 0;
  DRDRAWS(ni) = 0;
  bool relocated = false;
  if (DRNEW(ni) == 1 && TIMEDAY >= DRT1(ni)) {
    CONTAINER(ni, DRX(ni), DRY(ni), DRZ(ni), relocated);
    DRNEW(ni) = 0;
  }
  if (DRT1(ni) > TIMEDAY || TIMEDAY > DRT2(ni)) {
    DRL(ni) = 0;
    return;
  }
  const f64 x0 = DRX(ni), y0 = DRY(ni), z0 = DRZ(ni);
  DRX0(ni) = x0;
  DRY0(ni) = y0;
  DRZ0(ni) = z0;
  relocated = false;
  const i32 g = DRGRP(ni);
  if (DRL(ni) < 2 || DRHP(ni) <= 0.0) return;
  f64 kx[5] = {}, ky[5] = {}, kz[5] = {};
  for (i32 s = 1; s <= 4; ++s) {
    const i32 l = DRL(ni), k = DRK(ni);
    const DrifterVelocity vel = DRIFVELCAL(l, k, ni);
    const f64 u = s == 1 ? vel.east1 : vel.east2;
    const f64 v = s == 1 ? vel.north1 : vel.north2;
    const f64 w = s == 1 ? vel.up1 : vel.up2;
    f64 gx = 0.0, gy = 0.0, gz = 0.0;
    if (IDRCONSTK == 0) DIFGRAD(l, k, gx, gy, gz);
    kx[s] = (u + gx) * DRDT;
    ky[s] = (v + gy) * DRDT;
    kz[s] = (w - DRWSET(g) + gz) * DRDT;
    auto advance = [s](const f64* kk, f64 start) {
      switch (s) {
        case 1:
          return start + kk[1] / 2.0;
        case 2:
          return start + kk[2] / 2.0;
        case 3:
          return start + kk[3];
        default:
          return start + (kk[1] + 2.0 * kk[2] + 2.0 * kk[3] + kk[4]) / 6.0;
      }
    };
    DRX(ni) = advance(kx, x0);
    DRY(ni) = advance(ky, y0);
    // Without three-dimensional tracking the drifter keeps its depth below the surface,
    // with the depth and bottom of its position before this stage's move.
    DRZ(ni) = IDRVERT == 1 ? advance(kz, z0) : DRHP(ni) + DRBELV(ni) - DRDEP(ni);
    if (s == 4) {
      DRLWALK(ni) = l;
      DRKWALK(ni) = k;
      DRDRAWS(ni) = draws;
      return;
    }
    CONTAINER(ni, x0, y0, z0, relocated);
    if (DRL(ni) <= 1 || relocated || DRHP(ni) <= 0.0) return;
  }
}

// The random walk of a drifter whose stages all ran, from the generator state its place in
// the draw sequence gives it, then its last cell search.
void walk(i32 ni, i32 seed0) {
  if (DRLWALK(ni) < 2) return;
  if (DRDRAWS(ni) >= 0 && draws_per_walk() > 0) {
    i32 seed = drifter_jump(seed0, DRDRAWS(ni));
    RANDCAL(DRLWALK(ni), DRKWALK(ni), ni, seed);
  }
  bool relocated = false;
  CONTAINER(ni, DRX0(ni), DRY0(ni), DRZ0(ni), relocated);
}

void print_notes() {
  static constexpr const char* kNote[] = {
      "", "OPEN BOUNDARY, DRIFTER IS OUTSIDE:", "WITHDAWAL CELL, DRIFTER IS OUTSIDE:",
      "HYDRAULIC STRUCTURE, DRIFTER IS OUTSIDE:"};
  for (i32 ni = 1; ni <= DRIFTERV2; ++ni)
    if (DRNOTE(ni) >= 1 && DRNOTE(ni) <= 3) console(Fmt("(1X,A,I8)") << kNote[DRNOTE(ni)] << ni);
}

}  // namespace

f64 drifter_draw(i32& seed) {
  seed = static_cast<i32>(kMultiplier * static_cast<std::uint64_t>(seed) % kModulus);
  return static_cast<f64>(seed) / static_cast<f64>(kModulus);
}

i32 drifter_jump(i32 seed, std::int64_t n) {
  std::uint64_t result = static_cast<std::uint64_t>(seed), base = kMultiplier;
  for (std::int64_t e = n; e > 0; e >>= 1) {
    if (e & 1) result = result * base % kModulus;
    base = base * base % kModulus;
  }
  return static_cast<i32>(result);
}

DrifterVelocity DRIFVELCAL(i32 l, i32 k, i32 ni) {
  // Relative height in the water column; a dry position counts as the bed.
  f64 a = DRHP(ni) > 0.0 ? (DRZ(ni) - DRBELV(ni)) / DRHP(ni) : 0.0;
  a = std::clamp(a, 0.0, 1.0);
  DRZ(ni) = DRHP(ni) * a + DRBELV(ni);
  i32 k1 = 0, k2 = 0;
  f64 zlo = 0.0, zhi = 0.0;
  if (a >= ZCEN(k)) {
    k1 = k;
    k2 = std::min(k + 1, KC);
    zlo = DRZC(k);
    zhi = DRZC(k + 1);
  } else {
    k1 = std::max(k - 1, 1);
    k2 = k;
    zlo = DRZC(k - 1);
    zhi = DRZC(k);
  }
  const f64 fz = (a - zlo) / (zhi - zlo);
  const f64 fw = (a - ZINTF(k - 1)) / (static_cast<f64>(ZINTF(k)) - ZINTF(k - 1));
  const std::array<i32, 10> st = drifter_stencil(l);
  f64 sw = 0.0, se1 = 0.0, sn1 = 0.0, sw1 = 0.0, se2 = 0.0, sn2 = 0.0, sw2 = 0.0;
  for (i32 n = 1; n <= 9; ++n) {
    const i32 c = st[n];
    if (c == 0) continue;
    // An entry behind a closed face is shut off.
    if ((n == 3 || n == 6 || n == 9) && FACEU(c) < 0.5f) continue;
    if ((n == 1 || n == 4 || n == 7) && FACEU(c + 1) < 0.5f) continue;
    if ((n == 1 || n == 2 || n == 3) && FACEV(c) < 0.5f) continue;
    if ((n == 7 || n == 8 || n == 9) && FACEV(LJPLUS(c)) < 0.5f) continue;
    const f64 dx = DRX(ni) - CORNX(c, 5), dy = DRY(ni) - CORNY(c, 5);
    const f64 w = 1.0 / std::max(dx * dx + dy * dy, 1e-8);
    const f64 re = ROTUE(c), rve = ROTVE(c), run = ROTUN(c), rvn = ROTVN(c);
    auto level = [&](const FArray<f32, 2>& uf, const FArray<f32, 2>& vf, const FArray<f32, 2>& wf,
                     f64& east, f64& north, f64& up) {
      const f64 u1 = centre_u(uf, c, k1), u2 = centre_u(uf, c, k2);
      const f64 v1 = centre_v(vf, c, k1), v2 = centre_v(vf, c, k2);
      const f64 ui = u1 + (u2 - u1) * fz, vi = v1 + (v2 - v1) * fz;
      east += w * (re * ui + rve * vi);
      north += w * (run * ui + rvn * vi);
      const f64 wlo = wf(c, k - 1);
      up += w * (wlo + (static_cast<f64>(wf(c, k)) - wlo) * fw);
    };
    sw += w;
    level(UVEL1, VVEL1, WVEL1, se1, sn1, sw1);
    level(UVEL, VVEL, WVEL, se2, sn2, sw2);
  }
  if (sw <= 0.0) return DrifterVelocity{};
  return DrifterVelocity{se1 / sw, sn1 / sw, sw1 / sw, se2 / sw, sn2 / sw, sw2 / sw};
}

void DIFGRAD(i32 l, i32 k, f64& gx, f64& gy, f64& gz) {
  const f32 dkx = (AHCELL(l, k) - AHCELL(l - 1, k)) * FACEU(l) / XLENU(l);
  const f32 dky = (AHCELL(l, k) - AHCELL(LJMINUS(l), k)) * FACEV(l) / YLENV(l);
  gx = static_cast<f64>(ROTUE(l)) * dkx + static_cast<f64>(ROTVE(l)) * dky;
  gy = static_cast<f64>(ROTUN(l)) * dkx + static_cast<f64>(ROTVN(l)) * dky;
  // AV is stored divided by the depth, and so is the layer thickness of the difference.
  gz = k == 1 ? 0.0 : (static_cast<f64>(AV(l, k)) - AV(l, k - 1)) / LAYERFRAC(k);
}

void RANDCAL(i32 l, i32 k, i32 ni, i32& seed) {
  // A uniform draw on +-sqrt(6 K dt) has the variance 2 K dt of a diffusion over one step.
  if (IDRRAND == 1 || IDRRAND == 3) {
    const f64 kh = IDRCONSTK != 0 ? DRHDIFF : static_cast<f64>(AHCELL(l, k));
    const f64 ah = std::sqrt(6.0 * kh * DRDT);
    DRX(ni) += (2.0 * drifter_draw(seed) - 1.0) * ah;
    DRY(ni) += (2.0 * drifter_draw(seed) - 1.0) * ah;
  }
  if (IDRRAND > 1 && IDRVERT == 1) {
    // AV is stored divided by the depth: times the depth it is the diffusivity.
    const f64 kv = IDRCONSTK != 0 ? DRVDIFF : static_cast<f64>(AV(l, k)) * static_cast<f64>(HP(l));
    DRZ(ni) += (2.0 * drifter_draw(seed) - 1.0) * std::sqrt(6.0 * kv * DRDT);
  }
}

void DRIFTERC() {
  DRDT = DYNSTEP_FLAG != 0 ? static_cast<f64>(DTDYN) : static_cast<f64>(DT);
  const bool team = DRIFTERV2 >= kTeamDrifters;
  if (DRFIRST == 1) {
    DRZC(0) = ZCEN(0);
    for (i32 k = 1; k <= KC; ++k) DRZC(k) = ZCEN(k);
    DRZC(KC + 1) = ZINTF(KC);
    // The placements are independent of each other: the nearest-centroid scans share out.
    parallel_region_if(team, [] {
      items_static(DRIFTERV2, [](i32 ni) {
        if (DRNEW(ni) != 1 || DRT1(ni) > TIMEDAY || TIMEDAY > DRT2(ni)) return;
        bool relocated = false;
        CONTAINER(ni, DRX(ni), DRY(ni), DRZ(ni), relocated);
        DRNEW(ni) = 0;
      });
    });
    write_header();
    DRFIRST = 0;
    DRNEXTOUT = TIMEDAY + DRDTOUT + 1e-6;
  }

  // The random walk takes its draws in drifter order, as one thread would: the stages count
  // each drifter's draws, the counts become the place of each drifter in the sequence, and
  // each drifter jumps the generator to its place. Any thread count gives the same walk.
  const i32 draws = draws_per_walk();
  const i32 seed0 = DRSEED;
  std::int64_t total = 0;
  parallel_region_if(team, [&] {
    items_static(DRIFTERV2, [draws](i32 ni) { stages(ni, draws); });
    single_section([&] {
      std::int64_t before = 0;
      for (i32 ni = 1; ni <= DRIFTERV2; ++ni) {
        const i32 n = DRDRAWS(ni);
        DRDRAWS(ni) = static_cast<i32>(before % static_cast<std::int64_t>(kModulus - 1));
        before += n;
      }
      total = before;
    });
    items_static(DRIFTERV2, [seed0](i32 ni) { walk(ni, seed0); });
  });
  DRSEED = drifter_jump(seed0, total);
  print_notes();

  if (TIMEDAY >= DRNEXTOUT) {
    write_record();
    DRNEXTOUT += DRDTOUT;
  }
}

}  // namespace kova
