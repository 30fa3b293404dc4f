// CALHDMF: horizontal momentum diffusion. Per cell and layer the horizontal eddy viscosity
// AHCELL (m2/s: background, a deformation part from the velocity gradients, wave mixing) and the
// four diffusion terms HDMFLKA..HDMFLKD (face length x depth x viscosity x velocity gradient
// differences, m4/s2) that the explicit momentum routines subtract; with HDIFFOPT = 2 closed
// side walls add a log-law drag. Called by the time loop before it and after each step.
#include <algorithm>
#include <cmath>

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
void gradients_open(const CellBlock& b, Work& w, bool shear) {
  neighbour_runs(b.first, b.last, [&](const auto& r) {
    for (i32 k = 1; k <= KC; ++k) {
#pragma omp simd
      for (i32 l = r.first; l <= r.last; ++l) {
        const i32 ln = r.north(l), ls = r.south(l);
        w.DUDXC(l, k) = FACEU(l + 1) * FACEU(l) * (UVEL(l + 1, k) - UVEL(l, k)) / DXCELL(l);
        w.DVDYC(l, k) = FACEV(ln) * FACEV(l) * (VVEL(ln, k) - VVEL(l, k)) / DYCELL(l);
        const f32 dudy =
            2.0f * FACEV(l) * FACEV(ls) * (UVEL(l, k) - UVEL(ls, k)) / (YLENU(l) + YLENU(ls));
        w.DUDYCORN(l, k) = keep_if(w.CORNTYPEU(l) == 1, dudy);
        const f32 dvdx = 2.0f * FACEU(l) * FACEU(l - 1) * (VVEL(l, k) - VVEL(l - 1, k)) /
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

void gradients(const CellBlock& b, Work& w, f32 wallfac, bool walls, bool shear) {
  if (!walls) {
    gradients_open(b, w, shear);
    return;
  }
  for (i32 k = 1; k <= KC; ++k) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 ln = LJPLUS(l), ls = LJMINUS(l);
      w.DUDXC(l, k) = FACEU(l + 1) * FACEU(l) * (UVEL(l + 1, k) - UVEL(l, k)) / DXCELL(l);
      w.DVDYC(l, k) = FACEV(ln) * FACEV(l) * (VVEL(ln, k) - VVEL(l, k)) / DYCELL(l);
      f32 dudy = 0.0f;
      const i32 tu = w.CORNTYPEU(l);
      if (tu == 1) {
        dudy = 2.0f * FACEV(l) * FACEV(ls) * (UVEL(l, k) - UVEL(ls, k)) / (YLENU(l) + YLENU(ls));
      } else if (walls) {
        if (tu == 2) dudy = -wall(YLENU(ls), UVEL(ls, k), wallfac);
        if (tu == 3) dudy = wall(YLENU(l), UVEL(l, k), wallfac);
      }
      w.DUDYCORN(l, k) = dudy;
      f32 dvdx = 0.0f;
      const i32 tv = w.CORNTYPEV(l);
      if (tv == 1) {
        dvdx = 2.0f * FACEU(l) * FACEU(l - 1) * (VVEL(l, k) - VVEL(l - 1, k)) /
               (XLENV(l) + XLENV(l - 1));
      } else if (walls) {
        if (tv == 2) dvdx = -wall(XLENV(l - 1), VVEL(l - 1, k), wallfac);
        if (tv == 3) dvdx = wall(XLENV(l), VVEL(l, k), wallfac);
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

void viscosity(const CellBlock& b, const Work& w, bool waves, f32 ramp, bool wavemix) {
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
      AHCELL(l, k) += ramp * (WAVEC14B4 * c * HP(l) + WAVEC14B5 * (period * period) * wv / HP(l));
    }
}

void diffusion_terms(const CellBlock& b, const Work& work_, f32 wallfac, bool walls) {
  const Work& w = work_;
  neighbour_runs(b.first, b.last, [&](const auto& r) {
    // The work fields through a reference of this frame, taken once: read through the
    // capture, the loop would not vectorize.
    const Work& w = work_;
    for (i32 k = 1; k <= KC; ++k) {
#pragma omp simd
      for (i32 l = r.first; l <= r.last; ++l) {
        const i32 ln = r.north(l), ls = r.south(l);
        HDMFLKD(l, k) = 2.0f * FACEU(l) *
                        (DYCELL(l) * HP(l) * AHCELL(l, k) * w.DUDXC(l, k) -
                         DYCELL(l - 1) * HP(l - 1) * AHCELL(l - 1, k) * w.DUDXC(l - 1, k));
        HDMFLKC(l, k) = FACEV(ln) * (XLENU(ln) * HU(ln) * AHCELL(ln, k) * w.SHEARCORN(ln, k) -
                                     XLENU(l) * HU(l) * AHCELL(l, k) * w.SHEARCORN(l, k));
        HDMFLKA(l, k) = 2.0f * FACEV(l) *
                        (DXCELL(l) * HP(l) * AHCELL(l, k) * w.DVDYC(l, k) -
                         DXCELL(ls) * HP(ls) * AHCELL(ls, k) * w.DVDYC(ls, k));
        HDMFLKB(l, k) =
            FACEU(l + 1) * (YLENV(l + 1) * HV(l + 1) * AHCELL(l + 1, k) * w.SHEARCORN(l + 1, k) -
                            YLENV(l) * HV(l) * AHCELL(l, k) * w.SHEARCORN(l, k));
      }
    }
  });
  if (!walls) return;
  // Closed north and east faces: the wall drag replaces the shear flux, weighted with the
  // centre depth.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (FACESW3(LJPLUS(l)) < 0.5f)
        HDMFLKC(l, k) = XLENU(l) * HP(l) * AHCELL(l, k) *
                        (-wall(YLENU(l), UVEL(l, k), wallfac) - w.SHEARCORN(l, k));
      if (FACESW2(l + 1) < 0.5f)
        HDMFLKB(l, k) = YLENV(l) * HP(l) * AHCELL(l, k) *
                        (-wall(XLENV(l), VVEL(l, k), wallfac) - w.SHEARCORN(l, k));
    }
}

}  // namespace

void CALHDMF() {
  Work& w = work();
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
    blocks([&](const CellBlock& b) { gradients(b, w, wallfac, walls, !pairs); });
    if (pairs) {
      single_section([&w] { pair_cells(w); });
      blocks([&w](const CellBlock& b) {
        for (i32 k = 1; k <= KC; ++k)
          for (i32 l = b.first; l <= b.last; ++l)
            w.SHEARCORN(l, k) = w.DUDYCORN(l, k) + w.DVDXCORN(l, k);
      });
    }
    blocks([&](const CellBlock& b) { viscosity(b, w, waves, ramp, wavemix); });
    blocks([&](const CellBlock& b) { diffusion_terms(b, w, wallfac, walls); });
  });

  for (i32 i = 1; i <= NBCLIST; ++i) {
    const i32 l = LBCFLAG(i);
    for (i32 k = 1; k <= KC; ++k)
      HDMFLKA(l, k) = HDMFLKB(l, k) = HDMFLKC(l, k) = HDMFLKD(l, k) = 0.0f;
  }
}

}  // namespace kova
