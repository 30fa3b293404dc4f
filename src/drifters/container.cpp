// Cell location of a drifter after each move of the tracking step: the release cell, the
// nine-cell search, the bounce off closed faces and corners, the mapped connections, the
// open boundaries, sinks, withdrawal/return pairs and structures, and the bottom, depth [m]
// and layer at the new position. Every routine writes only its own drifter's entries.
#include <algorithm>
#include <cmath>

#include "drifters/drifter_stencil.hpp"
#include "drifters/drifters.hpp"
#include "input/input.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

bool water(i32 l) { return l >= 2 && l <= LA; }

// The cell of grid position (i, j), or 0 off the grid or without a water cell.
i32 grid_cell(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return 0;
  const i32 l = LIJ(i, j);
  return water(l) ? l : 0;
}

// The cell of 2..LA whose centroid is nearest to (x, y); the lowest on equal distances.
i32 nearest_centroid(f64 x, f64 y) {
  i32 best = 2;
  f64 dbest = HUGE_VAL;
  for (i32 l = 2; l <= LA; ++l) {
    const f64 dx = x - CORNX(l, 5), dy = y - CORNY(l, 5);
    const f64 d = dx * dx + dy * dy;
    if (d < dbest) {
      dbest = d;
      best = l;
    }
  }
  return best;
}

bool in_list(const FArray<i32, 1>& list, i32 n, i32 l) {
  for (i32 m = 1; m <= n; ++m)
    if (list(m) == l) return true;
  return false;
}

bool open_boundary_cell(i32 l) {
  return in_list(OBCL1, NOBCS, l) || in_list(OBCL2, NOBCW, l) || in_list(OBCL3, NOBCE, l) ||
         in_list(OBCL4, NOBCN, l);
}

// Takes drifter ni out of the domain at its step-start position, with the console line the
// drifter step prints after its loop.
void set_drifter_out(i32 ni, f64 x0, f64 y0, f64 z0, i32 note) {
  DRX(ni) = x0;
  DRY(ni) = y0;
  DRZ(ni) = z0;
  DRL(ni) = 1;
  DRNOTE(ni) = note;
}

void move_to_centroid(i32 ni, i32 l) {
  DRL(ni) = l;
  DRX(ni) = CORNX(l, 5);
  DRY(ni) = CORNY(l, 5);
}

// Step 4 of the search: a withdrawal/return pair of cell l carries the drifter in its layer
// to the other end, the way the pair flows. True when l belongs to a pair (transfer or not).
bool pair_transfer(i32 ni, i32 l, bool& relocated) {
  const i32 i = IL(l), j = JL(l);
  bool member = false;
  for (i32 n = 1; n <= NWRCELL; ++n)
    member = member || (i == WR_IU(n) && j == WRIUP(n)) || (i == WR_ID(n) && j == WRIDN(n));
  if (!member) return false;
  for (i32 n = 1; n <= NWRCELL; ++n) {
    const bool reversed = WRFLOW(WRSERID(n)) < 0.0f;
    i32 dest = 0, layer = 0;
    if (reversed && i == WR_ID(n) && j == WRIDN(n) && DRK(ni) == WRJDN(n)) {
      dest = grid_cell(WR_IU(n), WRIUP(n));
      layer = WRJUP(n);
    } else if (!reversed && i == WR_IU(n) && j == WRIUP(n) && DRK(ni) == WRJUP(n)) {
      dest = grid_cell(WR_ID(n), WRIDN(n));
      layer = WRJDN(n);
    }
    if (dest == 0 || layer < 1 || layer > KC) continue;
    move_to_centroid(ni, dest);
    DRZ(ni) = static_cast<f64>(ZCEN(layer)) * DRHP(ni) + DRBELV(ni);
    relocated = true;
    break;
  }
  return true;
}

// Step 4 of the search at the upstream cell l of a structure: the first structure of l with
// a downstream cell takes the drifter there at mid-depth; without one the drifter leaves.
// False when l is no upstream cell.
bool structure_transfer(i32 ni, i32 l, f64 x0, f64 y0, f64 z0, bool& relocated) {
  const i32 i = IL(l), j = JL(l);
  bool member = false;
  for (i32 n = 1; n <= NSTRUCT; ++n) member = member || (i == STRUCT_IU(n) && j == STRV1(n));
  if (!member) return false;
  for (i32 n = 1; n <= NSTRUCT; ++n) {
    if (i != STRUCT_IU(n) || j != STRV1(n) || STRUCT_ID(n) <= 0) continue;
    const i32 dest = grid_cell(STRUCT_ID(n), STRV3(n));
    if (dest == 0) continue;
    move_to_centroid(ni, dest);
    DRZ(ni) = 0.5 * DRHP(ni) + DRBELV(ni);
    relocated = true;
    return true;
  }
  set_drifter_out(ni, x0, y0, z0, 3);
  return true;
}

// Face and corner test of a moving drifter found in cell lc at stencil entry n of its
// step-start cell l0.
void face_test(i32 ni, i32 l0, i32 lc, i32 n, f64 x0, f64 y0, f64 z0, bool& relocated) {
  if (n == 5) {
    DRL(ni) = lc;
    return;
  }
  const bool w = FACEU(l0) < 0.5f, e = FACEU(l0 + 1) < 0.5f;
  const bool s = FACEV(l0) < 0.5f, nn = FACEV(LJPLUS(l0)) < 0.5f;
  auto is = [n](std::initializer_list<i32> set) {
    return std::find(set.begin(), set.end(), n) != set.end();
  };
  const bool left = is({1, 4, 7}), right = is({3, 6, 9}), up = is({1, 2, 3}), down = is({7, 8, 9});
  const bool blocked_i = (right && FACEU(lc) < 0.5f) || (left && FACEU(lc + 1) < 0.5f);
  const bool blocked_j = (up && FACEV(lc) < 0.5f) || (down && FACEV(LJPLUS(lc)) < 0.5f);
  i32 code = 0;
  if (e && nn && is({2, 3, 6}))
    code = 5;
  else if (w && nn && is({1, 2, 4}))
    code = 6;
  else if (w && s && is({4, 7, 8}))
    code = 7;
  else if (e && s && is({6, 8, 9}))
    code = 8;
  else if (blocked_i)
    code = 1;
  else if (blocked_j)
    code = 2;
  if (code == 0) {
    DRL(ni) = lc;
    return;
  }
  EDGEMOVE(l0, ni, IL(l0), JL(l0), code, 1.0, relocated, x0, y0, z0);
}

// The bounce code of a drifter that left the stencil of l0, from the neighbours l0 has.
i32 edge_code(i32 l0, const std::array<i32, 10>& st) {
  const bool w = st[4] != 0, e = st[6] != 0, n = water(LJPLUS(l0)), s = water(LJMINUS(l0));
  if (w && e && n && s) return 0;
  if (w && e) return 2;
  if (n && s) return 1;
  if (e && s && !w && !n) return 6;
  if (w && s && !e && !n) return 5;
  if (e && n && !w && !s) return 7;
  if (w && n && !e && !s) return 8;
  return 0;
}

}  // namespace

std::array<i32, 10> drifter_stencil(i32 l) {
  std::array<i32, 10> st{};
  st[1] = LIMINUSJPLUS(l);
  st[2] = LJPLUS(l);
  st[3] = LIPLUSJPLUS(l);
  st[4] = (l - 1 >= 2 && JL(l - 1) == JL(l) && IL(l - 1) == IL(l) - 1) ? l - 1 : 0;
  st[5] = l;
  st[6] = (l + 1 <= LA && JL(l + 1) == JL(l) && IL(l + 1) == IL(l) + 1) ? l + 1 : 0;
  st[7] = LIMINUSJMINUS(l);
  st[8] = LJMINUS(l);
  st[9] = LIPLUSJMINUS(l);
  for (i32& c : st)
    if (!water(c)) c = 0;
  return st;
}

i32 SIGNV(f64 x) { return x >= 0.0 ? 1 : -1; }

void CONTAINER(i32 ni, f64 x0, f64 y0, f64 z0, bool& relocated) {
  const bool release = DRNEW(ni) != 0;
  const f64 x = DRX(ni), y = DRY(ni);
  const i32 l0 = release ? nearest_centroid(x, y) : DRL(ni);
  const std::array<i32, 10> st = drifter_stencil(l0);
  bool found = false;
  for (i32 n = 1; n <= 9 && !found; ++n) {
    const i32 lc = st[n];
    if (lc == 0) continue;
    if (INSIDECELL(lc, x, y)) {
      if (release)
        DRL(ni) = lc;
      else
        face_test(ni, l0, lc, n, x0, y0, z0, relocated);
      found = true;
    } else if (!release && DRMAPFLAG(l0) > 0 && DRMAPFLAG(lc) > 0 &&
               ((lc == LJPLUS(l0) && FACEV(lc) > 0.5f) ||
                (lc == LJMINUS(l0) && FACEV(l0) > 0.5f))) {
      // A mapped connection: the drifter jumps when the surface current of l0 points to lc.
      const f32 ue = ROTUE(l0) * UVEL(l0, KC) + ROTVE(l0) * VVEL(l0, KC);
      const f32 vn = ROTUN(l0) * UVEL(l0, KC) + ROTVN(l0) * VVEL(l0, KC);
      if (ue * (CORNX(lc, 5) - CORNX(l0, 5)) + vn * (CORNY(lc, 5) - CORNY(l0, 5)) > 0.0) {
        move_to_centroid(ni, lc);
        found = true;
      }
    }
  }
  if (!found) {
    if (release) {
      DRL(ni) = 1;
      return;
    }
    EDGEMOVE(l0, ni, IL(l0), JL(l0), edge_code(l0, st), 1.0, relocated, x0, y0, z0);
    const i32 ll = DRL(ni);
    if (open_boundary_cell(ll)) {
      set_drifter_out(ni, x0, y0, z0, 1);
      return;
    }
    if (in_list(QSIJL, NQSIJ, ll) && QSUMLK(ll, DRK(ni)) < 0.0f) {
      set_drifter_out(ni, x0, y0, z0, 2);
      return;
    }
    if (!pair_transfer(ni, ll, relocated) && structure_transfer(ni, ll, x0, y0, z0, relocated) &&
        DRL(ni) == 1)
      return;
  }
  if (DRL(ni) > 1) DRIFTERWDEP(DRL(ni), ni);
  if (release) {
    if (DRDEPOPT == 1.0)
      DRZ(ni) = DRHP(ni) + DRBELV(ni) - DRDEP(ni);
    else
      DRDEP(ni) = std::max(0.0, DRHP(ni) + DRBELV(ni) - DRZ(ni));
  }
  if (DRL(ni) > 1) DRIFTERLAYER(DRL(ni), ni);
}

void EDGEMOVE(i32 l, i32 ni, i32 i, i32 j, i32 code, f64 factor, bool& relocated, f64 x0, f64 y0,
              f64 z0) {
  const i32 k = std::clamp(DRK(ni), 1, KC);
  const f64 u = 0.5 * CELLFLAGB(l) *
                (BCWGTE(l) * static_cast<f64>(UVEL1(l + 1, k)) + BCWGTW(l) * UVEL1(l, k));
  const f64 v = 0.5 * CELLFLAGB(l) *
                (BCWGTN(l) * static_cast<f64>(VVEL1(LJPLUS(l), k)) + BCWGTS(l) * VVEL1(l, k));
  const f64 s = std::max({std::fabs(u), std::fabs(v), 0.01}) * factor;
  // The grid lines next to (i, j); a candidate off the grid or without water is none.
  const i32 iw = i - 1, ie = i + 1, js = j - 1, jn = j + 1;
  auto bounce = [&](f64 bu, f64 bv, std::initializer_list<i32> cands) {
    DRX(ni) = x0 + (ROTUE(l) * bu + ROTVE(l) * bv) * DRDT;
    DRY(ni) = y0 + (ROTUN(l) * bu + ROTVN(l) * bv) * DRDT;
    for (i32 c : cands)
      if (c != 0 && INSIDECELL(c, DRX(ni), DRY(ni))) {
        DRL(ni) = c;
        relocated = true;
        return true;
      }
    return false;
  };
  const f64 su = SIGNV(u), sv = SIGNV(v);
  bool done = false;
  switch (code) {
    case 1:
      done = bounce(-su * s, v, {grid_cell(i, jn), grid_cell(i, js)}) ||
             bounce(su * s, v, {grid_cell(i, jn), grid_cell(i, js)});
      break;
    case 2:
      done = bounce(u, -sv * s, {grid_cell(iw, j), grid_cell(ie, j)}) ||
             bounce(u, sv * s, {grid_cell(iw, j), grid_cell(ie, j)});
      break;
    case 5:
      done = bounce(-s, -s, {grid_cell(iw, j), l, grid_cell(iw, js), grid_cell(i, js)});
      break;
    case 6:
      done = bounce(s, -s, {l, grid_cell(ie, j), grid_cell(i, js), grid_cell(ie, js)});
      break;
    case 7:
      done = bounce(s, s, {grid_cell(i, jn), grid_cell(ie, jn), l, grid_cell(ie, j)});
      break;
    case 8:
      done = bounce(-s, s, {grid_cell(iw, jn), grid_cell(i, jn), grid_cell(iw, j), l});
      break;
    default:
      break;
  }
  if (done) return;
  DRX(ni) = x0;
  DRY(ni) = y0;
  DRZ(ni) = z0;
  DRL(ni) = l;
}

void DRIFTERWDEP(i32 l, i32 ni) {
  const std::array<i32, 10> st = drifter_stencil(l);
  f64 sw = 0.0, swb = 0.0;
  for (i32 n = 1; n <= 9; ++n) {
    const i32 c = st[n];
    if (c == 0) continue;
    const f64 dx = DRX(ni) - CORNX(c, 5), dy = DRY(ni) - CORNY(c, 5);
    const f64 w = 1.0 / std::max(dx * dx + dy * dy, 1e-8);
    sw += w;
    swb += w * BELV(c);
  }
  DRBELV(ni) = swb / sw;
  DRHP(ni) = static_cast<f64>(HP(l)) + BELV(l) - DRBELV(ni);
}

void DRIFTERLAYER(i32 l, i32 ni) {
  if (KC == 1) {
    DRK(ni) = 1;
    return;
  }
  if (l < 2) return;
  // A dry position (no depth) counts as the bed.
  f64 a = DRHP(ni) > 0.0 ? (DRZ(ni) - DRBELV(ni)) / DRHP(ni) : 0.0;
  a = std::max(std::min(a, 1.0), 0.0);
  DRZ(ni) = DRHP(ni) * a + DRBELV(ni);
  f32 top = 0.0f;
  for (i32 k = 1; k <= KC; ++k) {
    top += LAYERFRAC(k);
    if (a <= top) {
      DRK(ni) = k;
      return;
    }
  }
  // The layer fractions may add up to just below 1 in 32 bits: the surface is the top layer.
  DRK(ni) = KC;
}

}  // namespace kova
