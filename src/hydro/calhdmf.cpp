// CALHDMF: horizontal momentum diffusion. Per cell and layer the horizontal eddy viscosity
// AHCELL (m2/s: background, a deformation part from the velocity gradients, wave mixing) and the
// four diffusion terms HDMFLKA..HDMFLKD (face length x depth x viscosity x velocity gradient
// differences, m4/s2) that the explicit momentum routines subtract; with HDIFFOPT = 2 closed
// side walls add a log-law drag. Called by the time loop before it and after each step. The
// terms are explicit: the step they act over must keep within their limit, which is checked here.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/common.hpp"
#include "common/select.hpp"
#include "grid/neighbour_runs.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct Work {
  FArray<i32, 1> CORNTYPEU{"CORNTYPEU"};  // corner type of L seen from the U faces of L and LS
  FArray<i32, 1> CORNTYPEV{"CORNTYPEV"};  // corner type of L seen from the V faces of L and L-1
  FArray<f32, 2> DUDXC{"DUDXC"};          // x gradient of UVEL at the cell centre [1/s]
  FArray<f32, 2> DVDYC{"DVDYC"};          // y gradient of VVEL at the cell centre [1/s]
  FArray<f32, 2> DUDYCORN{"DUDYCORN"};    // y gradient of UVEL at the corner [1/s]
  FArray<f32, 2> DVDXCORN{"DVDXCORN"};    // x gradient of VVEL at the corner [1/s]
  FArray<f32, 2> SHEARCORN{"SHEARCORN"};  // corner shear DUDYCORN + DVDXCORN [1/s]
  // The explicit limit (below): weights, unit rows and their references, per cell.
  FArray<f64, 1> ZU{"HDMFZU"};        // weight of the U face of L in the bound of the rate [-]
  FArray<f64, 1> ZV{"HDMFZV"};        // weight of the V face of L [-]
  FArray<f64, 1> RU{"HDMFRU"};        // row of the U face of L at unit viscosity [1/m2]
  FArray<f64, 1> RV{"HDMFRV"};        // row of the V face of L at unit viscosity [1/m2]
  FArray<f64, 1> TU{"HDMFTU"};        // weight of the U face in the products of a search [-]
  FArray<f64, 1> TV{"HDMFTV"};        // weight of the V face in the products of a search [-]
  FArray<f64, 1> QU{"HDMFQU"};        // row of the U face in a search [1/s]
  FArray<f64, 1> QV{"HDMFQV"};        // row of the V face in a search [1/s]
  FArray<f32, 1> GCELL{"HDMFGCELL"};  // largest unit row that takes the viscosity of L [1/m2]
  FArray<f32, 1> FUREF{"HDMFFUREF"};  // FACEU when the rows were formed [switch]
  FArray<f32, 1> FVREF{"HDMFFVREF"};  // FACEV when the rows were formed [switch]
  FArray<f32, 1> HPINV{"HDMFHPINV"};  // 1 / the centre depth then [1/m]
  FArray<f32, 1> HUINV{"HDMFHUINV"};  // 1 / the U face depth then (1e30: no row) [1/m]
  FArray<f32, 1> HVINV{"HDMFHVINV"};  // 1 / the V face depth then (1e30: no row) [1/m]
  FArray<i32, 1> FIXED{"HDMFFIXED"};  // 1: a cell of the boundary list, its terms zeroed [switch]
  // Per block: the gate's values and a search's peak.
  FArray<f32, 1> BLKAG{"HDMFBLKAG"};        // largest viscosity x GCELL [1/s]
  FArray<f32, 1> BLKHI{"HDMFBLKHI"};        // largest depth over its depth then [-]
  FArray<f32, 1> BLKLO{"HDMFBLKLO"};        // least face depth over its depth then [-]
  FArray<i32, 1> BLKMOVED{"HDMFBLKMOVED"};  // a face opened or closed since [switch]
  FArray<f64, 1> BLKSHARE{"HDMFBLKSHARE"};  // largest share of the limit [-]
  FArray<i32, 1> BLKL{"HDMFBLKL"};          // its cell L
  FArray<i32, 1> BLKV{"HDMFBLKV"};          // 1: its V face, 0: its U face [switch]
  bool formed = false;                      // the rows are formed
  f32 gmax = 0.0f;                          // largest GCELL [1/m2]
  bool warned = false;                      // the run has been told that the limit is near
};

// The velocities and depths the terms are formed from: the current level, or on the leapfrog
// step of the three-level loop the level the step starts from.
struct Level {
  const FArray<f32, 2>& u;
  const FArray<f32, 2>& v;
  const FArray<f32, 1>& hp;
  const FArray<f32, 1>& hu;
  const FArray<f32, 1>& hv;
};

state::RunWork<Work> kept{"CALHDMF"};

Work& work() {
  Work& w = *kept;
  if (!w.CORNTYPEU.allocated() || w.DUDXC.extent(1) != LCDIM || w.DUDXC.extent(2) != KCDIM) {
    w.CORNTYPEU.allocate(LCDIM);
    w.CORNTYPEV.allocate(LCDIM);
    w.DUDXC.allocate(LCDIM, KCDIM);
    w.DVDYC.allocate(LCDIM, KCDIM);
    w.DUDYCORN.allocate(LCDIM, KCDIM);
    w.DVDXCORN.allocate(LCDIM, KCDIM);
    w.SHEARCORN.allocate(LCDIM, KCDIM);
    for (FArray<f64, 1>* a : {&w.ZU, &w.ZV, &w.RU, &w.RV, &w.TU, &w.TV, &w.QU, &w.QV})
      a->allocate(LCDIM);
    for (FArray<f32, 1>* a : {&w.GCELL, &w.FUREF, &w.FVREF, &w.HPINV, &w.HUINV, &w.HVINV})
      a->allocate(LCDIM);
    w.FIXED.allocate(LCDIM);
    w.formed = false;
  }
  const i32 nd = std::max(NDOMAIN, 0);
  if (!w.BLKAG.allocated() || w.BLKAG.extent(1) != nd) {
    for (FArray<f32, 1>* a : {&w.BLKAG, &w.BLKHI, &w.BLKLO}) a->allocate(nd);
    for (FArray<i32, 1>* a : {&w.BLKMOVED, &w.BLKL, &w.BLKV}) a->allocate(nd);
    w.BLKSHARE.allocate(nd);
  }
  return w;
}

// Gradient of the log-law drag of a wall along a face of length d for the velocity u next to it.
inline f32 wall(f32 d, f32 u, f32 wallfac) {
  const f32 lambda = std::log(0.5f * d / WALLRDIV + 1.0f);
  return std::sqrt(0.16f / (lambda * lambda)) * wallfac * 2.0f * u / d;
}

// 0 both faces closed, 1 both open, 2 only the second open, 3 only the first open.
inline i32 corner_type(f32 a, f32 b) {
  if (a < 0.5f && b < 0.5f) return 0;
  if (a > 0.5f && b > 0.5f) return 1;
  if (a < 0.5f && b > 0.5f) return 2;
  if (a > 0.5f && b < 0.5f) return 3;
  return 0;
}

void corner_types(const CellBlock& b, Work& w) {
  for (i32 l = b.first; l <= b.last; ++l) {
    w.CORNTYPEU(l) = corner_type(FACEU(l), FACEU(LJMINUS(l)));
    i32 t = corner_type(FACEV(l), FACEV(l - 1));
    // Both V faces open but the U face of L closed: the corner is a wall end.
    if (t == 1 && FACEU(l) < 0.5f) t = 3;
    w.CORNTYPEV(l) = t;
  }
}

// Without wall drag a corner that is not open has no gradient: the same values as below, in a
// form without branches that the cells share.
void gradients_open(const CellBlock& b, Work& w, const Level& lv, bool shear) {
  neighbour_runs(b.first, b.last, [&](const auto& r) {
    // The velocities through references of this frame, taken once, as the work fields below.
    const FArray<f32, 2>& uvel = lv.u;
    const FArray<f32, 2>& vvel = lv.v;
    for (i32 k = 1; k <= KC; ++k) {
#pragma omp simd
      for (i32 l = r.first; l <= r.last; ++l) {
        const i32 ln = r.north(l), ls = r.south(l);
        w.DUDXC(l, k) = FACEU(l + 1) * FACEU(l) * (uvel(l + 1, k) - uvel(l, k)) / DXCELL(l);
        w.DVDYC(l, k) = FACEV(ln) * FACEV(l) * (vvel(ln, k) - vvel(l, k)) / DYCELL(l);
        const f32 dudy =
            2.0f * FACEV(l) * FACEV(ls) * (uvel(l, k) - uvel(ls, k)) / (YLENU(l) + YLENU(ls));
        w.DUDYCORN(l, k) = keep_if(w.CORNTYPEU(l) == 1, dudy);
        const f32 dvdx = 2.0f * FACEU(l) * FACEU(l - 1) * (vvel(l, k) - vvel(l - 1, k)) /
                         (XLENV(l) + XLENV(l - 1));
        w.DVDXCORN(l, k) = keep_if(w.CORNTYPEV(l) == 1, dvdx);
      }
      if (shear)
#pragma omp simd
        for (i32 l = r.first; l <= r.last; ++l)
          w.SHEARCORN(l, k) = w.DUDYCORN(l, k) + w.DVDXCORN(l, k);
    }
  });
}

void gradients(const CellBlock& b, Work& w, const Level& lv, f32 wallfac, bool walls, bool shear) {
  if (!walls) {
    gradients_open(b, w, lv, shear);
    return;
  }
  const FArray<f32, 2>& uvel = lv.u;
  const FArray<f32, 2>& vvel = lv.v;
  for (i32 k = 1; k <= KC; ++k) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 ln = LJPLUS(l), ls = LJMINUS(l);
      w.DUDXC(l, k) = FACEU(l + 1) * FACEU(l) * (uvel(l + 1, k) - uvel(l, k)) / DXCELL(l);
      w.DVDYC(l, k) = FACEV(ln) * FACEV(l) * (vvel(ln, k) - vvel(l, k)) / DYCELL(l);
      f32 dudy = 0.0f;
      const i32 tu = w.CORNTYPEU(l);
      if (tu == 1) {
        dudy = 2.0f * FACEV(l) * FACEV(ls) * (uvel(l, k) - uvel(ls, k)) / (YLENU(l) + YLENU(ls));
      } else if (walls) {
        if (tu == 2) dudy = -wall(YLENU(ls), uvel(ls, k), wallfac);
        if (tu == 3) dudy = wall(YLENU(l), uvel(l, k), wallfac);
      }
      w.DUDYCORN(l, k) = dudy;
      f32 dvdx = 0.0f;
      const i32 tv = w.CORNTYPEV(l);
      if (tv == 1) {
        dvdx = 2.0f * FACEU(l) * FACEU(l - 1) * (vvel(l, k) - vvel(l - 1, k)) /
               (XLENV(l) + XLENV(l - 1));
      } else if (walls) {
        if (tv == 2) dvdx = -wall(XLENV(l - 1), vvel(l - 1, k), wallfac);
        if (tv == 3) dvdx = wall(XLENV(l), vvel(l, k), wallfac);
      }
      w.DVDXCORN(l, k) = dvdx;
    }
    if (shear)
      for (i32 l = b.first; l <= b.last; ++l)
        w.SHEARCORN(l, k) = w.DUDYCORN(l, k) + w.DVDXCORN(l, k);
  }
}

// The active cell and layer of every withdrawal/return pair has no gradients of its own.
void pair_cells(Work& w) {
  for (i32 i = 1; i <= NWRCELL; ++i) {
    const bool out = WRFLOW(WRSERID(i)) >= 0.0f;
    const i32 l = out ? LIJ(WR_IU(i), WRIUP(i)) : LIJ(WR_ID(i), WRIDN(i));
    const i32 k = out ? WRJUP(i) : WRJDN(i);
    w.DUDXC(l, k) = w.DVDYC(l, k) = w.DUDYCORN(l, k) = w.DVDXCORN(l, k) = 0.0f;
  }
}

void viscosity(const CellBlock& b, const Work& w, const Level& lv, bool waves, f32 ramp,
               bool wavemix) {
  const FArray<f32, 1>& hp = lv.hp;
  // The coefficients are copies of this frame: the stores to AHCELL cannot be taken to change
  // them, so the loop over the cells vectorizes.
  const f32 coef = HVISCCOEF, base = HVISC0;
  for (i32 k = 1; k <= KC; ++k) {
    if (coef > 0.0f) {
#pragma omp simd
      for (i32 l = b.first; l <= b.last; ++l) {
        const f32 a = w.DUDXC(l, k), c = w.DVDYC(l, k), s = w.SHEARCORN(l, k);
        AHCELL(l, k) =
            coef * DXCELL(l) * DYCELL(l) * std::sqrt(a * a + c * c + 0.5f * s * s) + base;
      }
    } else if (N < 10 || waves) {
      for (i32 l = b.first; l <= b.last; ++l) AHCELL(l, k) = base;
    }
  }
  if (!wavemix) return;
  const bool wetonly = WETDRY > 0;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!WAVEMASK(l) || (wetonly && !CELLWET(l))) continue;
      const f32 wv = WVLAYER(l, k);
      const f32 c = wv > 0.0f ? std::pow(wv, 0.3333f) : 0.0f;
      const f32 period = 2.0f * PI / WVCELLB(l);
      AHCELL(l, k) += ramp * (WAVEC14B4 * c * hp(l) + WAVEC14B5 * (period * period) * wv / hp(l));
    }
}

void diffusion_terms(const CellBlock& b, const Work& work_, const Level& lv, f32 wallfac,
                     bool walls) {
  const Work& w = work_;
  const FArray<f32, 2>& uvel = lv.u;
  const FArray<f32, 2>& vvel = lv.v;
  const FArray<f32, 1>& hp = lv.hp;
  neighbour_runs(b.first, b.last, [&](const auto& r) {
    // The work fields and the level through references of this frame, taken once: read
    // through the capture, the loop would not vectorize.
    const Work& w = work_;
    const FArray<f32, 1>& hp = lv.hp;
    const FArray<f32, 1>& hu = lv.hu;
    const FArray<f32, 1>& hv = lv.hv;
    for (i32 k = 1; k <= KC; ++k) {
#pragma omp simd
      for (i32 l = r.first; l <= r.last; ++l) {
        const i32 ln = r.north(l), ls = r.south(l);
        HDMFLKD(l, k) = 2.0f * FACEU(l) *
                        (DYCELL(l) * hp(l) * AHCELL(l, k) * w.DUDXC(l, k) -
                         DYCELL(l - 1) * hp(l - 1) * AHCELL(l - 1, k) * w.DUDXC(l - 1, k));
        HDMFLKC(l, k) = FACEV(ln) * (XLENU(ln) * hu(ln) * AHCELL(ln, k) * w.SHEARCORN(ln, k) -
                                     XLENU(l) * hu(l) * AHCELL(l, k) * w.SHEARCORN(l, k));
        HDMFLKA(l, k) = 2.0f * FACEV(l) *
                        (DXCELL(l) * hp(l) * AHCELL(l, k) * w.DVDYC(l, k) -
                         DXCELL(ls) * hp(ls) * AHCELL(ls, k) * w.DVDYC(ls, k));
        HDMFLKB(l, k) =
            FACEU(l + 1) * (YLENV(l + 1) * hv(l + 1) * AHCELL(l + 1, k) * w.SHEARCORN(l + 1, k) -
                            YLENV(l) * hv(l) * AHCELL(l, k) * w.SHEARCORN(l, k));
      }
    }
  });
  if (!walls) return;
  // Closed north and east faces: the wall drag replaces the shear flux, weighted with the
  // centre depth.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (FACESW3(LJPLUS(l)) < 0.5f)
        HDMFLKC(l, k) = XLENU(l) * hp(l) * AHCELL(l, k) *
                        (-wall(YLENU(l), uvel(l, k), wallfac) - w.SHEARCORN(l, k));
      if (FACESW2(l + 1) < 0.5f)
        HDMFLKB(l, k) = YLENV(l) * hp(l) * AHCELL(l, k) *
                        (-wall(XLENV(l), vvel(l, k), wallfac) - w.SHEARCORN(l, k));
    }
}

// ---- The explicit limit.
//
// The terms are explicit in the velocities: over a step tau the face velocities go as
// u + tau B u, with B the diffusion operator of the faces, walls, depths and viscosity, and the
// step is stable while tau times B's largest rate stays within 2. Every coefficient of B is a
// viscosity times a piece of the geometry and the depths, and its signs follow the cells'
// checkerboard: a face takes the faces across its cell and its corners of its own kind with one
// sign and the other kind's faces of its corners with a sign that alternates the same way. So
// -B has the eigenvalues of |B|, the matrix of the coefficients' magnitudes, and for any
// positive weights z of the faces
//   rate <= max over the faces i of (sum over j of |b_ij| z_j) / z_i,
// with equality at |B|'s leading eigenvector. Weights of the face widths (YLENU at a U face,
// XLENV at a V face) make the bound exact on a uniform open grid, 8 A (1/dx2 + 1/dy2); where the
// grid needs other weights (a channel two cells wide: 8 A / dx2 with weights that let its V
// faces fall away, against 8 A / dx2 + 2 A / (dx dy) with the widths) the rows multiply the
// weights by |B|, which never raises the bound and brings it down to the rate.
//
// Each step costs next to nothing: the rows of unit viscosity are formed once, with the faces
// and depths of that step (again when a face opens or closes); a cell's unit rate G is the
// largest of the rows that take its viscosity, so the rate is at most the largest viscosity
// times G, which the viscosity's loop gives, times the largest change of a depth over a face
// depth since the rows were formed. Only when that gate reaches the margin are the rows formed
// anew and the face searched for.

// A face's velocity takes part when the face is open with water over it, outside the cells of
// the boundary list (whose terms are zeroed, below).
inline bool u_row(const Work& w, const Level& lv, i32 l) {
  return FACEU(l) > 0.5f && lv.hu(l) > 0.0f && w.FIXED(l) == 0;
}
inline bool v_row(const Work& w, const Level& lv, i32 l) {
  return FACEV(l) > 0.5f && lv.hv(l) > 0.0f && w.FIXED(l) == 0;
}

// The wall drag's coefficient of the velocity beside a wall of length d [1/m].
inline f64 wall_rate(f32 d, f32 wallfac) { return std::fabs(wall(d, 1.0f, wallfac)); }

// The viscosity the rows are formed with: 1 (the unit rows), the uniform viscosity of a run
// without a deformation or wave part, or that of layer K [m2/s].
struct Visc {
  i32 k = 0;        // 0: the uniform value below
  f64 value = 1.0;  // the uniform value
  f64 operator()(i32 l) const { return k == 0 ? value : std::fabs(f64(AHCELL(l, k))); }
};

// Sum of |coefficient| x weight of the velocities in the corner shear of L [1/m].
inline f64 corner_row(const Work& w, i32 l, const FArray<f64, 1>& zu, const FArray<f64, 1>& zv,
                      f32 wallfac, bool walls) {
  const i32 ls = LJMINUS(l);
  f64 s = 0.0;
  const i32 tu = w.CORNTYPEU(l), tv = w.CORNTYPEV(l);
  if (tu == 1)
    s += 2.0 * f64(FACEV(l) * FACEV(ls)) / f64(YLENU(l) + YLENU(ls)) * (zu(l) + zu(ls));
  else if (walls && tu == 2)
    s += wall_rate(YLENU(ls), wallfac) * zu(ls);
  else if (walls && tu == 3)
    s += wall_rate(YLENU(l), wallfac) * zu(l);
  if (tv == 1)
    s += 2.0 * f64(FACEU(l) * FACEU(l - 1)) / f64(XLENV(l) + XLENV(l - 1)) * (zv(l) + zv(l - 1));
  else if (walls && tv == 2)
    s += wall_rate(XLENV(l - 1), wallfac) * zv(l - 1);
  else if (walls && tv == 3)
    s += wall_rate(XLENV(l), wallfac) * zv(l);
  return s;
}

// Row of the U face (x-momentum) of L: sum of |b_ij| z_j over z_i [1/s]. The normal stress
// between the centres of L - 1 and L, each conductance on two velocities, and the shear of the
// corners of LN and L, or with the wall drag of a closed north face that of L and the wall.
template <class Z>
f64 row_u(const Work& w, const Level& lv, i32 l, const Visc& a, const Z& zu, const Z& zv,
          f32 wallfac, bool walls) {
  const i32 ln = LJPLUS(l);
  const f64 east = f64(DYCELL(l)) * lv.hp(l) * a(l) * FACEU(l + 1) / DXCELL(l);
  const f64 west = f64(DYCELL(l - 1)) * lv.hp(l - 1) * a(l - 1) * FACEU(l - 1) / DXCELL(l - 1);
  f64 sum = 2.0 * east * (zu(l + 1) + zu(l)) + 2.0 * west * (zu(l) + zu(l - 1));
  if (walls && FACESW3(ln) < 0.5f)
    sum += f64(XLENU(l)) * lv.hp(l) * a(l) *
           (wall_rate(YLENU(l), wallfac) * zu(l) + corner_row(w, l, zu, zv, wallfac, walls));
  else if (FACEV(ln) > 0.5f)
    sum += f64(XLENU(ln)) * lv.hu(ln) * a(ln) * corner_row(w, ln, zu, zv, wallfac, walls) +
           f64(XLENU(l)) * lv.hu(l) * a(l) * corner_row(w, l, zu, zv, wallfac, walls);
  return sum / (f64(AREAU(l)) * lv.hu(l) * zu(l));
}

// Row of the V face (y-momentum) of L [1/s]: the normal stress between the centres of LS and L,
// and the shear of the corners of L + 1 and L, or the wall drag of a closed east face.
template <class Z>
f64 row_v(const Work& w, const Level& lv, i32 l, const Visc& a, const Z& zu, const Z& zv,
          f32 wallfac, bool walls) {
  const i32 ln = LJPLUS(l), ls = LJMINUS(l);
  const f64 north = f64(DXCELL(l)) * lv.hp(l) * a(l) * FACEV(ln) / DYCELL(l);
  const f64 south = f64(DXCELL(ls)) * lv.hp(ls) * a(ls) * FACEV(ls) / DYCELL(ls);
  f64 sum = 2.0 * north * (zv(ln) + zv(l)) + 2.0 * south * (zv(l) + zv(ls));
  if (walls && FACESW2(l + 1) < 0.5f)
    sum += f64(YLENV(l)) * lv.hp(l) * a(l) *
           (wall_rate(XLENV(l), wallfac) * zv(l) + corner_row(w, l, zu, zv, wallfac, walls));
  else if (FACEU(l + 1) > 0.5f)
    sum +=
        f64(YLENV(l + 1)) * lv.hv(l + 1) * a(l + 1) * corner_row(w, l + 1, zu, zv, wallfac, walls) +
        f64(YLENV(l)) * lv.hv(l) * a(l) * corner_row(w, l, zu, zv, wallfac, walls);
  return sum / (f64(AREAV(l)) * lv.hv(l) * zv(l));
}

// The face of the largest share, the first of equal shares in K, then L, U face before V face,
// whatever the blocks, so that the message does not depend on the threads.
struct Peak {
  f64 share = 0.0;  // tau / 2 x the bound of the rate [-]
  i32 l = 0, k = 0;
  bool v = false;
};
inline bool before(const Peak& a, const Peak& b) {
  if (a.share != b.share) return a.share > b.share;
  if (a.k != b.k) return a.k < b.k;
  if (a.l != b.l) return a.l < b.l;
  return !a.v && b.v;
}

// Least weight of a face that takes part: the weights far from the fastest pattern fall by the
// ratio of their rows to the largest at every product, and stay positive.
constexpr f64 kLeastWeight = 1e-200;

// One product of the rows of viscosity a with the weights zu, zv: each face's row into qu, qv
// and the block's peak into the block arrays.
void rows_of_block(const CellBlock& b, Work& w, const Level& lv, const Visc& a,
                   const FArray<f64, 1>& zu, const FArray<f64, 1>& zv, FArray<f64, 1>& qu,
                   FArray<f64, 1>& qv, f64 half_tau, f32 wallfac, bool walls) {
  Peak p;
  for (i32 l = b.first; l <= b.last; ++l) {
    qu(l) = u_row(w, lv, l) ? row_u(w, lv, l, a, zu, zv, wallfac, walls) : 0.0;
    qv(l) = v_row(w, lv, l) ? row_v(w, lv, l, a, zu, zv, wallfac, walls) : 0.0;
    const Peak pu{half_tau * qu(l), l, a.k, false}, pv{half_tau * qv(l), l, a.k, true};
    if (before(pu, p)) p = pu;
    if (before(pv, p)) p = pv;
  }
  w.BLKSHARE(b.nd) = p.share;
  w.BLKL(b.nd) = p.l;
  w.BLKV(b.nd) = p.v ? 1 : 0;
}

Peak peak_of_blocks(const Work& w, i32 k) {
  Peak p;
  for (i32 nd = 1; nd <= NDOMAIN; ++nd) {
    const Peak q{w.BLKSHARE(nd), w.BLKL(nd), k, w.BLKV(nd) != 0};
    if (q.l > 0 && before(q, p)) p = q;
  }
  return p;
}

// The rows of unit viscosity with the weights ZU, ZV, the unit rate of each cell and the faces
// and depths they were formed with. New faces take the weights of their widths.
void form_rows(Work& w, const Level& lv, f32 wallfac, bool walls) {
  if (!w.formed) {
    for (i32 l = 1; l <= LCDIM; ++l) {
      w.FIXED(l) = 0;
      w.ZU(l) = w.ZV(l) = 0.0;
    }
    for (i32 i = 1; i <= NBCLIST; ++i) w.FIXED(LBCFLAG(i)) = 1;
  }
  const Visc unit;
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const bool u = u_row(w, lv, l), v = v_row(w, lv, l);
      w.ZU(l) = u ? (w.ZU(l) > 0.0 ? w.ZU(l) : f64(YLENU(l))) : 0.0;
      w.ZV(l) = v ? (w.ZV(l) > 0.0 ? w.ZV(l) : f64(XLENV(l))) : 0.0;
    }
  });
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    rows_of_block(b, w, lv, unit, w.ZU, w.ZV, w.RU, w.RV, 1.0, wallfac, walls);
    for (i32 l = b.first; l <= b.last; ++l) {
      w.FUREF(l) = FACEU(l);
      w.FVREF(l) = FACEV(l);
      // A face that takes no part has no reference: should it take part without a change of
      // its switch, its depth ratio is huge and the rows are formed again.
      w.HPINV(l) = 1.0f / std::max(lv.hp(l), 1e-30f);
      w.HUINV(l) = u_row(w, lv, l) ? 1.0f / lv.hu(l) : 1e30f;
      w.HVINV(l) = v_row(w, lv, l) ? 1.0f / lv.hv(l) : 1e30f;
    }
  });
  f32 most = 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    // The rows that take the viscosity of L: those of its faces, of the U face east of it, of
    // the U face whose north corner it holds and of the V faces north of it and west of it.
    const f64 g =
        std::max({w.RU(l), w.RU(l + 1), w.RU(LJMINUS(l)), w.RV(l), w.RV(LJPLUS(l)), w.RV(l - 1)});
    w.GCELL(l) = f32(g);
    most = std::max(most, w.GCELL(l));
  }
  w.gmax = most;
  w.formed = true;
}

// Largest viscosity times the unit rate of its cell over the block's cells and layers [1/s].
f32 viscosity_peak(const CellBlock& b, const Work& work_) {
  const Work& w = work_;
  f32 most = 0.0f;
  for (i32 k = 1; k <= KC; ++k)
#pragma omp simd reduction(max : most)
    for (i32 l = b.first; l <= b.last; ++l)
      most = std::max(most, std::fabs(AHCELL(l, k)) * w.GCELL(l));
  return most;
}

// How far the depths have gone from those of the rows: the largest ratio of a depth, over the
// least ratio of a face depth; and whether a face has opened or closed since.
void depth_drift(const CellBlock& b, Work& w, const Level& lv) {
  f32 hi = 0.0f, lo = 1e30f;
  i32 moved = 0;
  for (i32 l = b.first; l <= b.last; ++l) {
    moved |= (FACEU(l) != w.FUREF(l)) | (FACEV(l) != w.FVREF(l));
    hi = std::max(hi, lv.hp(l) * w.HPINV(l));
    if (FACEU(l) > 0.5f && w.FIXED(l) == 0) {
      const f32 r = lv.hu(l) * w.HUINV(l);
      hi = std::max(hi, r);
      lo = std::min(lo, r);
    }
    if (FACEV(l) > 0.5f && w.FIXED(l) == 0) {
      const f32 r = lv.hv(l) * w.HVINV(l);
      hi = std::max(hi, r);
      lo = std::min(lo, r);
    }
  }
  w.BLKHI(b.nd) = hi;
  w.BLKLO(b.nd) = lo;
  w.BLKMOVED(b.nd) = moved;
}

// Multiplies the weights (ZU, ZV to start) by |B| of viscosity a until the share falls to the
// target or stops falling; the weights end in TU, TV and the peak is that of their rows.
Peak refine(Work& w, const Level& lv, const Visc& a, f64 half_tau, f64 target, f32 wallfac,
            bool walls) {
  for (i32 l = 1; l <= LCDIM; ++l) {
    w.TU(l) = w.ZU(l);
    w.TV(l) = w.ZV(l);
  }
  // The bound falls at every product; it has stopped when 50 products take off less than 1e-4
  // of it (on the upwelling basin after some 500 products, 0.015 % above the rate, 2.7 % below
  // the bound of the face widths).
  constexpr int kMostProducts = 1000, kSpan = 50;
  f64 history[kSpan] = {};
  Peak p;
  for (int n = 0;; ++n) {
    blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      rows_of_block(b, w, lv, a, w.TU, w.TV, w.QU, w.QV, half_tau, wallfac, walls);
    });
    p = peak_of_blocks(w, a.k);
    const bool stalled = n >= kSpan && p.share > history[n % kSpan] * (1.0 - 1e-4);
    if (p.share <= target || stalled || n >= kMostProducts || !(p.share > 0.0)) break;
    history[n % kSpan] = p.share;
    const f64 scale = half_tau / p.share;
    blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        w.TU(l) = w.TU(l) > 0.0 ? std::max(w.QU(l) * w.TU(l) * scale, kLeastWeight) : 0.0;
        w.TV(l) = w.TV(l) > 0.0 ? std::max(w.QV(l) * w.TV(l) * scale, kLeastWeight) : 0.0;
      }
    });
  }
  return p;
}

// The face of the largest share of the step, from rows just formed with the step's faces and
// depths: over the layers whose viscosity differs (one for a uniform viscosity), each brought
// down to the target by products of its rows where its bound is above it. The weights of the
// largest share are kept and the rows formed with them, so that the gate of the next steps is
// as close.
Peak search(Work& w, const Level& lv, bool uniform, f64 half_tau, f64 target, f32 wallfac,
            bool walls) {
  Peak best;
  bool kept = false;
  const i32 first = uniform ? 0 : 1, last = uniform ? 0 : KC;
  for (i32 k = first; k <= last; ++k) {
    const Visc a{k, std::fabs(f64(HVISC0))};
    blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      rows_of_block(b, w, lv, a, w.ZU, w.ZV, w.QU, w.QV, half_tau, wallfac, walls);
    });
    Peak p = peak_of_blocks(w, k);
    const bool refined = p.share > target;
    if (refined) p = refine(w, lv, a, half_tau, target, wallfac, walls);
    if (best.l == 0 || before(p, best)) {
      best = p;
      if (refined) {
        for (i32 l = 1; l <= LCDIM; ++l) {
          w.ZU(l) = w.TU(l);
          w.ZV(l) = w.TV(l);
        }
        kept = true;
      }
    }
  }
  if (kept) form_rows(w, lv, wallfac, walls);
  if (uniform) best.k = 1;  // every layer alike: named as the bottom layer
  return best;
}

// Above this share of its limit the run is told once: the step's other explicit terms take part
// of what is left (the salt wedge's pressure gradient in the sediment channel took 2 % of it on
// the two-level loop and 11 % on the three-level loop); above 1 it stops before the momentum
// grows without bound.
constexpr f64 kNearLimit = 0.85;

// The share with the digits that tell it from 1 where it is above 1.
std::string share_text(f64 s) {
  std::string t;
  for (int d = 3; d <= 16; ++d) {
    Fmt f("(F" + std::to_string(d + 4) + "." + std::to_string(d) + ")");
    f << s;
    t = f.str();
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    t.erase(0, t.find_first_not_of(' '));
    if (!(s > 1.0) || std::strtod(t.c_str(), nullptr) > 1.0) break;
  }
  return t;
}

// A share beyond the margin is told once, one beyond 1 stops the run.
void report(Work& w, const Peak& p, f32 tau, bool leapfrog) {
  if (!(p.share > kNearLimit) || (p.share <= 1.0 && w.warned)) return;
  const f32 a = AHCELL(p.l, p.k);
  Fmt when(N >= 1 ? "(A,I10)" : "(A)");
  if (N >= 1)
    when << " AT STEP N =" << N;
  else
    when << " BEFORE THE FIRST STEP";
  Fmt cell("(A,ES10.3,A,3I5,3A)");
  cell << " THE HORIZONTAL EDDY VISCOSITY" << a << " M2/S OF CELL I,J,K =" << IL(p.l) << JL(p.l)
       << p.k << " (ITS " << (p.v ? "SOUTH" : "WEST") << " FACE) REACHES ";
  Fmt rest("(A,F9.2,3A,ES10.3,A,ES10.3,A,ES10.3)");
  rest << " OF THE EXPLICIT LIMIT OF THE MOMENTUM DIFFUSION OVER THE STEP OF" << tau << " S ("
       << (leapfrog ? "2 DT, THE LEAPFROG STEP" : "DT") << "): THE LIMIT THERE IS"
       << f32(f64(a) / p.share)
       << " M2/S, THE VISCOSITY OF THAT CELL AT WHICH THE STEP REACHES THE LIMIT WITH EVERY "
          "VISCOSITY SCALED ALIKE; CARD C12 VALUE 1 (HVISC0) ="
       << HVISC0 << ", VALUE 2 (HVISCCOEF) =" << HVISCCOEF;
  std::string what = "  CALHDMF:";
  for (const Fmt* part : {&when, &cell}) {
    std::string t = part->str();
    while (!t.empty() && t.back() == '\n') t.pop_back();
    what += t;
  }
  what += share_text(p.share);
  std::string t = rest.str();
  while (!t.empty() && t.back() == '\n') t.pop_back();
  what += t;
  if (p.share > 1.0)
    fatal_stop(what + ": LOWER THEM, OR SHORTEN THE STEP (MORE STEPS PER PERIOD, CARD C7 VALUE 2)");
  w.warned = true;
  log_warning(what +
                  ": THE RUN GOES ON, BUT THE OTHER EXPLICIT TERMS OF THE STEP (THE PRESSURE "
                  "GRADIENT OF THE DENSITY, THE MOMENTUM ADVECTION) MAY TAKE IT BEYOND THE LIMIT",
              true);
}

// What the check of a call reads: the level, its step and the options.
struct Setup {
  Level lv;
  f32 tau;
  f32 wallfac;
  bool walls, uniform, leapfrog;
};

Setup setup(bool from_step_start) {
  const bool waves = ISWAVE == 2 || ISWAVE == 4;
  const bool wavemix = waves && (WAVEC14B4 > 0.0f || WAVEC14B5 > 0.0f);
  // The leapfrog step of the three-level loop goes from level n-1 over 2 DT. Terms formed from
  // its centre level n would make an explicit diffusion that no step keeps stable (its
  // computational mode grows by more than 1 + the diffusion number every step); formed from the
  // level it starts from, it is a forward step over 2 DT, stable within the limit.
  return Setup{from_step_start ? Level{UVEL1, VVEL1, H1P, H1U, H1V} : Level{UVEL, VVEL, HP, HU, HV},
               from_step_start ? DTTWICE : (DYNSTEP_FLAG != 0 ? DTDYN : DT),
               HVISCCOEF > 0.0f ? 0.5f / std::sqrt(HVISCCOEF) : 1.0f,
               HDIFFOPT == 2,
               !(HVISCCOEF > 0.0f) && !wavemix,
               from_step_start};
}

// The gate of the step from the largest viscosity x unit rate of the step's loop (the block
// values of a viscosity that differs) and the drift of the depths; the rows formed anew when
// the faces have changed or the gate reaches the margin, and then the search and the report.
void check_limit(Work& w, const Setup& s) {
  const f64 half_tau = 0.5 * f64(s.tau);
  const f64 target = w.warned ? 1.0 : kNearLimit;
  bool fresh = !w.formed;
  f64 drift = 1.0;
  if (!fresh) {
    blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA,
                          [&](const CellBlock& b) { depth_drift(b, w, s.lv); });
    f32 hi = 0.0f, lo = 1e30f;
    for (i32 nd = 1; nd <= NDOMAIN; ++nd) {
      hi = std::max(hi, w.BLKHI(nd));
      lo = std::min(lo, w.BLKLO(nd));
      fresh = fresh || w.BLKMOVED(nd) != 0;
    }
    drift = f64(hi) / f64(lo);
  }
  const auto gate = [&] {
    f64 most = 0.0;
    if (s.uniform) {
      most = std::fabs(f64(HVISC0)) * f64(w.gmax);
    } else {
      if (fresh)
        blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA,
                              [&](const CellBlock& b) { w.BLKAG(b.nd) = viscosity_peak(b, w); });
      for (i32 nd = 1; nd <= NDOMAIN; ++nd) most = std::max(most, f64(w.BLKAG(nd)));
    }
    return half_tau * most * (fresh ? 1.0 : drift);
  };
  if (fresh) form_rows(w, s.lv, s.wallfac, s.walls);
  if (!(gate() > target)) return;
  if (!fresh) {
    fresh = true;
    form_rows(w, s.lv, s.wallfac, s.walls);
    if (!(gate() > target)) return;
  }
  report(w, search(w, s.lv, s.uniform, half_tau, target, s.wallfac, s.walls), s.tau, s.leapfrog);
}

}  // namespace

void CALHDMF() { CALHDMF(false); }

void CALHDMF(bool from_step_start) {
  Work& w = work();
  const Setup s = setup(from_step_start);
  const Level& lv = s.lv;
  const f32 wallfac = s.wallfac;
  const bool walls = s.walls;
  const bool waves = ISWAVE == 2 || ISWAVE == 4;
  const bool wavemix = waves && (WAVEC14B4 > 0.0f || WAVEC14B5 > 0.0f);
  f32 ramp = 1.0f;
  if (ISWAVE == 2 && N + NSTEPSBEFORE < WAVECOUNT)
    ramp = 0.5f -
           0.5f * std::cos(static_cast<f32>(N + NSTEPSBEFORE) / static_cast<f32>(WAVECOUNT) * PI);
  const bool classify = WETDRY > 0 || N < 5;
  const bool pairs = NWRCELL > 0;

  parallel_region([&] {
    auto blocks = [](auto&& body) { blocks_static(NDOMAIN, DOMAINSIZE, LA, body); };
    if (classify) blocks([&w](const CellBlock& b) { corner_types(b, w); });
    blocks([&](const CellBlock& b) { gradients(b, w, lv, wallfac, walls, !pairs); });
    if (pairs) {
      single_section([&w] { pair_cells(w); });
      blocks([&w](const CellBlock& b) {
        for (i32 k = 1; k <= KC; ++k)
          for (i32 l = b.first; l <= b.last; ++l)
            w.SHEARCORN(l, k) = w.DUDYCORN(l, k) + w.DVDXCORN(l, k);
      });
    }
    blocks([&](const CellBlock& b) {
      viscosity(b, w, lv, waves, ramp, wavemix);
      // The gate's largest viscosity x unit rate, while the block's viscosity is at hand.
      if (!s.uniform) w.BLKAG(b.nd) = viscosity_peak(b, w);
    });
    blocks([&](const CellBlock& b) { diffusion_terms(b, w, lv, wallfac, walls); });
  });
  check_limit(w, s);

  for (i32 i = 1; i <= NBCLIST; ++i) {
    const i32 l = LBCFLAG(i);
    for (i32 k = 1; k <= KC; ++k)
      HDMFLKA(l, k) = HDMFLKB(l, k) = HDMFLKC(l, k) = HDMFLKD(l, k) = 0.0f;
  }
}

void momentum_diffusion_check(bool from_step_start) { check_limit(work(), setup(from_step_start)); }

DiffusionLimit momentum_diffusion_limit(bool from_step_start) {
  Work& w = work();
  const Setup s = setup(from_step_start);
  form_rows(w, s.lv, s.wallfac, s.walls);
  const Peak p = search(w, s.lv, s.uniform, 0.5 * f64(s.tau), 0.0, s.wallfac, s.walls);
  return DiffusionLimit{p.share, p.l, p.k, p.v};
}

}  // namespace kova
