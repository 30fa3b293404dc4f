// CALHDMF: horizontal momentum diffusion. Per cell and layer the horizontal eddy viscosity
// AHCELL (m2/s: background, a deformation part from the velocity gradients, wave mixing) and the
// four diffusion terms HDMFLKA..HDMFLKD (face length x depth x viscosity x velocity gradient
// differences, m4/s2) that the explicit momentum routines subtract; with HDIFFOPT = 2 closed
// side walls add a log-law drag. Called by the time loop before it and after each step. The
// terms are explicit: the step they act over must keep within their limit, which is checked here.
#include <algorithm>
#include <cmath>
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
  FArray<f32, 1> LIMITBLK{"LIMITBLK"};    // largest share of the explicit limit in each block [-]
  FArray<i32, 1> LIMITAT{"LIMITAT"};      // its cell L
  FArray<i32, 1> LIMITFACE{"LIMITFACE"};  // and its face: K for the U face, -K for the V face
  bool warned = false;                    // the run has been told that the limit is near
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
  }
  if (!w.LIMITBLK.allocated() || w.LIMITBLK.extent(1) != std::max(NDOMAIN, 0)) {
    w.LIMITBLK.allocate(std::max(NDOMAIN, 0));
    w.LIMITAT.allocate(std::max(NDOMAIN, 0));
    w.LIMITFACE.allocate(std::max(NDOMAIN, 0));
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

// The terms are explicit in the velocities: over a step tau they are stable while tau times the
// largest rate of the diffusion operator stays within 2. That rate is bounded by the sum of the
// magnitudes of the coefficients with which a face's terms take the velocities (the operator is
// dissipative, its eigenvalues real and not positive): a face's share of the limit is tau over 2
// times that sum over the face's momentum (its area times its depth). The walls' drag counts
// with its linear coefficient.

// Sum of the magnitudes of the coefficients of the corner shear of L in the velocities [1/m].
inline f32 corner_sum(const Work& w, i32 l, f32 wallfac, bool walls) {
  const i32 ls = LJMINUS(l);
  f32 s = 0.0f;
  const i32 tu = w.CORNTYPEU(l), tv = w.CORNTYPEV(l);
  if (tu == 1)
    s += 4.0f * FACEV(l) * FACEV(ls) / (YLENU(l) + YLENU(ls));
  else if (walls && tu == 2)
    s += std::fabs(wall(YLENU(ls), 1.0f, wallfac));
  else if (walls && tu == 3)
    s += std::fabs(wall(YLENU(l), 1.0f, wallfac));
  if (tv == 1)
    s += 4.0f * FACEU(l) * FACEU(l - 1) / (XLENV(l) + XLENV(l - 1));
  else if (walls && tv == 2)
    s += std::fabs(wall(XLENV(l - 1), 1.0f, wallfac));
  else if (walls && tv == 3)
    s += std::fabs(wall(XLENV(l), 1.0f, wallfac));
  return s;
}

// Share of the limit of the U face (x-momentum) of L in layer K over the step tau [-].
f32 share_u(const Work& w, const Level& lv, i32 l, i32 k, f32 tau, f32 wallfac, bool walls) {
  if (!(FACEU(l) > 0.5f) || !(lv.hu(l) > 0.0f)) return 0.0f;
  const i32 ln = LJPLUS(l);
  // Normal stress between the centres of L - 1 and L: each conductance takes two velocities.
  const f32 east = DYCELL(l) * lv.hp(l) * AHCELL(l, k) * FACEU(l + 1) / DXCELL(l);
  const f32 west = DYCELL(l - 1) * lv.hp(l - 1) * AHCELL(l - 1, k) * FACEU(l - 1) / DXCELL(l - 1);
  f32 sum = 4.0f * (east + west);
  if (walls && FACESW3(ln) < 0.5f) {
    sum += XLENU(l) * lv.hp(l) * AHCELL(l, k) *
           (std::fabs(wall(YLENU(l), 1.0f, wallfac)) + corner_sum(w, l, wallfac, walls));
  } else if (FACEV(ln) > 0.5f) {
    sum += XLENU(ln) * lv.hu(ln) * AHCELL(ln, k) * corner_sum(w, ln, wallfac, walls) +
           XLENU(l) * lv.hu(l) * AHCELL(l, k) * corner_sum(w, l, wallfac, walls);
  }
  return 0.5f * tau * sum / (AREAU(l) * lv.hu(l));
}

// Share of the limit of the V face (y-momentum) of L in layer K over the step tau [-].
f32 share_v(const Work& w, const Level& lv, i32 l, i32 k, f32 tau, f32 wallfac, bool walls) {
  if (!(FACEV(l) > 0.5f) || !(lv.hv(l) > 0.0f)) return 0.0f;
  const i32 ln = LJPLUS(l), ls = LJMINUS(l);
  const f32 north = DXCELL(l) * lv.hp(l) * AHCELL(l, k) * FACEV(ln) / DYCELL(l);
  const f32 south = DXCELL(ls) * lv.hp(ls) * AHCELL(ls, k) * FACEV(ls) / DYCELL(ls);
  f32 sum = 4.0f * (north + south);
  if (walls && FACESW2(l + 1) < 0.5f) {
    sum += YLENV(l) * lv.hp(l) * AHCELL(l, k) *
           (std::fabs(wall(XLENV(l), 1.0f, wallfac)) + corner_sum(w, l, wallfac, walls));
  } else if (FACEU(l + 1) > 0.5f) {
    sum += YLENV(l + 1) * lv.hv(l + 1) * AHCELL(l + 1, k) * corner_sum(w, l + 1, wallfac, walls) +
           YLENV(l) * lv.hv(l) * AHCELL(l, k) * corner_sum(w, l, wallfac, walls);
  }
  return 0.5f * tau * sum / (AREAV(l) * lv.hv(l));
}

// The largest share of the block, the first face of the block to hold it (in K, then L, U face
// before V face), so that the choice does not depend on the threads.
void limit_of_block(const CellBlock& b, Work& w, const Level& lv, f32 tau, f32 wallfac,
                    bool walls) {
  f32 most = 0.0f;
  i32 at = 0, face = 0;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 su = share_u(w, lv, l, k, tau, wallfac, walls);
      if (su > most) most = su, at = l, face = k;
      const f32 sv = share_v(w, lv, l, k, tau, wallfac, walls);
      if (sv > most) most = sv, at = l, face = -k;
    }
  w.LIMITBLK(b.nd) = most;
  w.LIMITAT(b.nd) = at;
  w.LIMITFACE(b.nd) = face;
}

// Above this share of its limit the run is told once; above 1 it stops before the momentum
// grows without bound.
constexpr f32 kNearLimit = 0.8f;

void check_limit(Work& w, f32 tau, bool leapfrog) {
  f32 most = 0.0f;
  i32 l = 0, face = 0;
  for (i32 nd = 1; nd <= NDOMAIN; ++nd)
    if (w.LIMITBLK(nd) > most) most = w.LIMITBLK(nd), l = w.LIMITAT(nd), face = w.LIMITFACE(nd);
  if (!(most > kNearLimit)) return;
  if (most <= 1.0f && w.warned) return;
  const bool v = face < 0;
  const i32 k = v ? -face : face;
  const f32 a = AHCELL(l, k);
  Fmt f("(3A,ES10.3,A,3I5,3A,F6.3,A,F9.2,3A,ES10.3,A,ES10.3,A,ES10.3)");
  Fmt when(N >= 1 ? "(A,I10)" : "(A)");
  if (N >= 1)
    when << " AT STEP N =" << N;
  else
    when << " BEFORE THE FIRST STEP";
  std::string at_step = when.str();
  while (!at_step.empty() && at_step.back() == '\n') at_step.pop_back();
  f << "  CALHDMF:" << at_step << " THE HORIZONTAL EDDY VISCOSITY" << a
    << " M2/S OF CELL I,J,K =" << IL(l) << JL(l) << k << " (ITS " << (v ? "SOUTH" : "WEST")
    << " FACE) REACHES" << most
    << " OF THE EXPLICIT LIMIT OF THE MOMENTUM DIFFUSION OVER THE STEP OF" << tau << " S ("
    << (leapfrog ? "2 DT, THE LEAPFROG STEP" : "DT") << "): THE LIMIT THERE IS"
    << (most > 0.0f ? a / most : 0.0f) << " M2/S; CARD C12 VALUE 1 (HVISC0) =" << HVISC0
    << ", VALUE 2 (HVISCCOEF) =" << HVISCCOEF;
  std::string what = f.str();
  while (!what.empty() && what.back() == '\n') what.pop_back();
  if (most > 1.0f)
    fatal_stop(what + ": LOWER THEM, OR SHORTEN THE STEP (MORE STEPS PER PERIOD, CARD C7 VALUE 2)");
  w.warned = true;
  log_warning(what + ": THE RUN GOES ON", true);
}

}  // namespace

void CALHDMF() { CALHDMF(false); }

void CALHDMF(bool from_step_start) {
  Work& w = work();
  // The leapfrog step of the three-level loop goes from level n-1 over 2 DT. Terms formed from
  // its centre level n would make an explicit diffusion that no step keeps stable (its
  // computational mode grows by more than 1 + the diffusion number every step); formed from the
  // level it starts from, it is a forward step over 2 DT, stable within the limit.
  const Level lv =
      from_step_start ? Level{UVEL1, VVEL1, H1P, H1U, H1V} : Level{UVEL, VVEL, HP, HU, HV};
  const f32 tau = from_step_start ? DTTWICE : (DYNSTEP_FLAG != 0 ? DTDYN : DT);
  const f32 wallfac = HVISCCOEF > 0.0f ? 0.5f / std::sqrt(HVISCCOEF) : 1.0f;
  const bool walls = HDIFFOPT == 2;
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
    blocks([&](const CellBlock& b) { viscosity(b, w, lv, waves, ramp, wavemix); });
    blocks([&](const CellBlock& b) {
      diffusion_terms(b, w, lv, wallfac, walls);
      limit_of_block(b, w, lv, tau, wallfac, walls);
    });
  });
  check_limit(w, tau, from_step_start);

  for (i32 i = 1; i <= NBCLIST; ++i) {
    const i32 l = LBCFLAG(i);
    for (i32 k = 1; k <= KC; ++k)
      HDMFLKA(l, k) = HDMFLKB(l, k) = HDMFLKC(l, k) = HDMFLKD(l, k) = 0.0f;
  }
}

}  // namespace kova
